// The Alias, Login, Group, User and permission tabs' sections of TFDBAdmin.
#include "admin/ase/dbadmin.h"

AdminAction TFDBAdmin::AliasSection() { return {}; }

AdminAction TFDBAdmin::LoginSection() { return {}; }

void TFDBAdmin::LoginAfterRun(const AdminAction&) {}

AdminAction TFDBAdmin::GroupSection() { return {}; }

AdminAction TFDBAdmin::UserSection() { return {}; }

AdminAction TFDBAdmin::ObjPermissionSection() { return {}; }

AdminAction TFDBAdmin::CmdPermissionSection() { return {}; }
