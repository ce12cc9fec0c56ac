// The SysPermission page of TFODBAdmin: system privileges and roles granted and revoked.
#include <QWidget>

#include "admin/oracle/odbadmin.h"

QWidget* TFODBAdmin::BuildSysPermissionPage() { return new QWidget; }

void TFODBAdmin::SysPermissionShow() {}

void TFODBAdmin::SysPermissionGet() {}

AdminAction TFODBAdmin::SysPermissionSection() { return {}; }
