// The ObjPermission page of TFODBAdmin: object privileges granted and revoked.
#include <QWidget>

#include "admin/oracle/odbadmin.h"

QWidget* TFODBAdmin::BuildObjPermissionPage() { return new QWidget; }

void TFODBAdmin::ObjPermissionShow() {}

void TFODBAdmin::ObjPermissionGet() {}

AdminAction TFODBAdmin::ObjPermissionSection() { return {}; }
