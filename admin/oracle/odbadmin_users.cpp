// The User page of TFODBAdmin: users, their tablespaces, quotas, profile, account status and roles;
// the copy of users to other servers and the tablespace resets.
#include <QWidget>

#include "admin/oracle/odbadmin.h"

QWidget* TFODBAdmin::BuildUserPage() { return new QWidget; }

void TFODBAdmin::UserShow() { SBGet->setEnabled(false); }

void TFODBAdmin::LoadUserList() {}

AdminAction TFODBAdmin::UserSection() { return {}; }

bool TFODBAdmin::UserAfterRun(const AdminAction&) { return true; }
