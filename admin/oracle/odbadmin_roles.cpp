// The Role page of TFODBAdmin: roles created, altered, dropped and copied to other servers.
#include <QWidget>

#include "admin/oracle/odbadmin.h"

QWidget* TFODBAdmin::BuildRolePage() { return new QWidget; }

void TFODBAdmin::RoleShow() { SBGet->setEnabled(false); }

void TFODBAdmin::LoadRoleList() {}

AdminAction TFODBAdmin::RoleSection() { return {}; }
