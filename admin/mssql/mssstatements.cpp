#include "admin/mssql/mssstatements.h"

#include <algorithm>

#include "admin/common/adminlist.h"
#include "admin/common/adminsql.h"
#include "common/session/roles.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"
#include "schema/users.h"

namespace {

std::string DeviceTypeWord(MssDeviceType type) {
    switch (type) {
        case MssDeviceType::Disk:
            return "disk";
        case MssDeviceType::Tape:
            return "tape";
        case MssDeviceType::Pipe:
            break;
    }
    return "pipe";
}

// The first box whose text would break the statement list, as the message that stops the action.
std::string FirstBoxProblem(const std::vector<std::pair<std::string, std::string>>& boxes) {
    for (const auto& [caption, text] : boxes) {
        std::string problem = BoxTextProblem(caption, text);
        if (!problem.empty()) return problem;
    }
    return {};
}

std::string Cell(const std::vector<std::vector<std::string>>& grid, size_t row, size_t col) {
    if (row >= grid.size() || col >= grid[row].size()) return {};
    return grid[row][col];
}

}  // namespace

MssVersionForm MssForm(int sessionVersion) {
    if (sessionVersion > 20000) return MssVersionForm::Y2005;
    if (sessionVersion > 200) return MssVersionForm::Y2000;
    return MssVersionForm::Y70;
}

std::string MssArg(const std::string& name) {
    return QuoteIdentifier("SQL", name) == name ? name : SqlLiteral("SQL", name);
}

std::string MssName(const std::string& name) { return QuoteIdentifier("SQL", name); }

std::string MssOrderBy(const std::string& sort) { return sort.empty() ? "order by 1" : "order by " + sort; }

// ---- Device tab ------------------------------------------------------------------------------------

std::string MssDeviceCode(MssDeviceType type) {
    switch (type) {
        case MssDeviceType::Disk:
            return "2";
        case MssDeviceType::Tape:
            return "5";
        case MssDeviceType::Pipe:
            break;
    }
    return "6";
}

std::vector<std::string> MssDeviceListSql(MssVersionForm form, MssDeviceType type,
                                          const std::string& sort) {
    if (form == MssVersionForm::Y2005)
        return {"select 'name'=" + WholeNameSql("SQL", "name") +
                    ",'Physical_Name'=convert(varchar(90),physical_name)",
                "from sys.backup_devices", "where type = " + MssDeviceCode(type), MssOrderBy(sort)};
    return {"select 'name'=" + WholeNameSql("SQL", "name") + ",'PhyName'=convert(varchar(90),phyname)",
            "from master..sysdevices", "where cntrltype = " + MssDeviceCode(type), MssOrderBy(sort)};
}

std::vector<std::string> MssDeviceNamesSql(MssVersionForm form, MssDeviceType type) {
    const std::string from = form == MssVersionForm::Y2005 ? "from sys.backup_devices where type = "
                                                           : "from master..sysdevices where cntrltype = ";
    return {"select distinct 'name'=convert(sysname,name) ", from + MssDeviceCode(type), "order by 1"};
}

std::vector<std::string> MssDevicePhysicalSql(MssVersionForm form, MssDeviceType type,
                                              const std::string& name) {
    if (form == MssVersionForm::Y2005)
        return {"select physical_name", "from sys.backup_devices where name = " + SqlLiteral("SQL", name),
                "and type = " + MssDeviceCode(type) + " "};
    return {"select phyname", "from master..sysdevices where name = " + SqlLiteral("SQL", name),
            "and cntrltype = " + MssDeviceCode(type) + " "};
}

AdminAction MssDeviceAction(const MssDeviceInput& in) {
    if (in.logicalName.empty()) return AdminAction::Stop("No Logical Device Name");
    if (in.physicalName.empty()) return AdminAction::Stop("No Physical Device Name");
    std::string problem =
        FirstBoxProblem({{"Logical Name", in.logicalName}, {"Physical Name", in.physicalName}});
    if (!problem.empty()) return AdminAction::Stop(problem);
    AdminAction a;
    // Pipe devices are listed only: nothing is built for them, and OK says so.
    if (in.type == MssDeviceType::Pipe)
        return AdminAction::Stop("Pipe backup devices are listed only; they are not added or dropped here");
    const std::string word = DeviceTypeWord(in.type);
    if (!in.add) {
        a.statements = {"exec sp_dropdevice " + MssArg(in.logicalName)};
        a.caption = word + " device drop ";
        return a;
    }
    if (in.type == MssDeviceType::Disk)
        a.statements = {"exec sp_addumpdevice 'disk'," + SqlLiteral("SQL", in.logicalName) + "," +
                        SqlLiteral("SQL", in.physicalName)};
    else
        a.statements = {"exec sp_addumpdevice 'tape',",
                        MssArg(in.logicalName) + "," + SqlLiteral("SQL", in.physicalName)};
    a.caption = word + " device add";
    return a;
}

// ---- Database tab ----------------------------------------------------------------------------------

std::vector<std::string> MssDatabaseListSql(const std::string& sort) {
    return {"select 'name'=" + WholeNameSql("SQL", "name") + ",dbid from master..sysdatabases ",
            MssOrderBy(sort)};
}

std::vector<std::string> MssDatabaseFilesSql(const std::string& database) {
    // Logical and physical names go back into a create statement: read whole. Sizes are pages of
    // 8 KB: shown in MB (128 pages; a product of pages and 8 would overflow an int past 2 TB), the
    // growth in percent only where the file grows by a percentage (status 0x100000), else in MB or KB.
    return {"select 'Device'=convert(sysname,f.name),'File'=f.filename,'SizeMB'=f.size/128,groupid,",
            "'growth'=case when f.status & 1048576 = 1048576 then convert(varchar(12),f.growth)+'%'",
            "when f.growth % 128 = 0 then convert(varchar(12),f.growth/128)+'MB'",
            "else convert(varchar(12),f.growth*8)+'KB' end,",
            "'maxsize'=case when f.maxsize = -1 then -1 else f.maxsize/128 end",
            "from " + MssName(database) + "..sysfiles f"};
}

std::vector<std::string> MssDatabaseNamesSql() {
    return {"select convert(sysname,name) from master..sysdatabases"};
}

std::vector<std::string> MssDatabaseExistsSql(const std::string& database) {
    return {"Select convert(sysname,name),status from master..sysdatabases where name = " +
            SqlLiteral("SQL", database)};
}

std::vector<std::string> MssMasterFileSql() {
    return {"Select filename from master..sysfiles where fileid=1"};
}

std::string MssLayoutDirectory(const std::string& path) {
    const size_t p = path.find_last_of("\\/");
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::vector<std::vector<std::string>> MssNewLayout(const std::string& name, const std::string& directory) {
    const bool named = !name.empty();
    return {{"device", "filename", "sizeMB", "type", "growth%", "maxsize"},
            {named ? name + "_data" : "", named ? directory + name + "_data.mdf" : "", "10", "data", "10",
             "unlimited"},
            {named ? name + "_log" : "", named ? directory + name + "_log.ldf" : "", "2", "log", "10",
             "unlimited"}};
}

std::vector<std::vector<std::string>> MssFileLayout(const std::vector<std::string>& resultLines) {
    std::vector<std::vector<std::string>> rows{{"Device", "File", "SizeMB", "Type", "growth", "maxsize"}};
    for (size_t i = 1; i < resultLines.size(); ++i) {
        std::vector<std::string> f = SplitAdminFields(resultLines[i]);
        f.resize(6);
        f[3] = Trim(f[3]) == "0" ? "Log" : "Data";
        if (Trim(f[5]) == "-1") f[5] = "Unlimited";
        rows.push_back(f);
    }
    return rows;
}

AdminAction MssDatabaseAction(const MssDatabaseInput& in) {
    if (in.name.empty()) return AdminAction::Stop("No Database Name");
    // Each check names its own cell of row 1: device, file, size, type.
    if (Trim(Cell(in.grid, 1, 0)).empty()) return AdminAction::Stop("No Device Name");
    if (Trim(Cell(in.grid, 1, 1)).empty()) return AdminAction::Stop("No File Name");
    if (Trim(Cell(in.grid, 1, 2)).empty()) return AdminAction::Stop("No Size");
    if (Trim(Cell(in.grid, 1, 3)).empty()) return AdminAction::Stop("No Type");
    std::string problem = FirstBoxProblem({{"Name", in.name}});
    if (!problem.empty()) return AdminAction::Stop(problem);
    AdminAction a;
    if (in.action == MssDatabaseInput::Action::Drop) {
        a.statements = {"drop database " + MssName(in.name)};
        a.caption = "database drop";
        return a;
    }
    if (in.action != MssDatabaseInput::Action::Add) return a;
    std::vector<std::string> data, log;
    for (size_t r = 1; r < in.grid.size(); ++r) {
        const std::string type = UpperCase(Trim(Cell(in.grid, r, 3)));
        // A file row whose type is neither is said, never left out of the database unasked.
        if (type != "DATA" && type != "LOG") {
            if (type.empty() && Trim(Cell(in.grid, r, 0)).empty() && Trim(Cell(in.grid, r, 1)).empty())
                continue;
            return AdminAction::Stop("Type " + Trim(Cell(in.grid, r, 3)) + " of row " + std::to_string(r) +
                                     " must be data or log");
        }
        const std::string name = Cell(in.grid, r, 0), file = Cell(in.grid, r, 1);
        problem = FirstBoxProblem({{"Device", name}, {"File", file}});
        if (!problem.empty()) return AdminAction::Stop(problem);
        // A file of no megabytes, a negative growth or limit is refused before anything is sent.
        auto size = NumberInRange("SizeMB", Cell(in.grid, r, 2), 1, 2147483647LL, problem);
        if (!size) return AdminAction::Stop(problem);
        auto growth = NumberInRange("growth", Cell(in.grid, r, 4), 0, 2147483647LL, problem);
        if (!growth) return AdminAction::Stop(problem);
        std::string maxsize = Trim(Cell(in.grid, r, 5));
        if (UpperCase(maxsize) != "UNLIMITED") {
            auto m = NumberInRange("maxsize", Cell(in.grid, r, 5), 1, 2147483647LL, problem);
            if (!m) return AdminAction::Stop(problem);
            maxsize = IntToStr(*m);
        }
        std::vector<std::string>& group = type == "DATA" ? data : log;
        // Further files of a group follow the first after a comma.
        group.push_back(std::string(group.empty() ? "" : ",") + "( name=" + SqlLiteral("SQL", name) + ",");
        group.push_back("  filename=" + SqlLiteral("SQL", file) + ",");
        group.push_back("  size=" + IntToStr(*size) + "MB,");
        group.push_back("  filegrowth=" + IntToStr(*growth) + "%,");
        group.push_back("  maxsize=" + maxsize + ")");
    }
    a.statements = {"create database " + MssName(in.name)};
    if (!data.empty()) {
        a.statements.push_back("on primary");
        a.statements.insert(a.statements.end(), data.begin(), data.end());
    }
    if (!log.empty()) {
        a.statements.push_back("log on ");
        a.statements.insert(a.statements.end(), log.begin(), log.end());
    }
    if (in.forAttach) a.statements.push_back("for attach");
    a.caption = "database add";
    return a;
}

// ---- Login tab -------------------------------------------------------------------------------------

std::vector<std::string> MssServerRolesSql() {
    return {"select 'Server Role'=convert(sysname,name) from master..spt_values",
            "where type = 'SRV' and low = 0 ", "order by 1"};
}

std::vector<std::string> MssLoginListSql(MssVersionForm form, const std::string& sort) {
    if (form == MssVersionForm::Y2005)
        return {"select name,default_database_name,type_desc,is_disabled,create_date,modify_date",
                "from sys.server_principals", "where type in ('U','S')", MssOrderBy(sort)};
    return {"select 'name'=" + WholeNameSql("SQL", "name") + ",'dbname'=" + WholeNameSql("SQL", "dbname") +
                ",createdate from "
                "master..syslogins ",
            "where name is not null ", MssOrderBy(sort)};
}

std::vector<std::string> MssLoginNamesSql(MssVersionForm form) {
    if (form == MssVersionForm::Y2005)
        return {"select name,default_database_name,type_desc,is_disabled,create_date,modify_date",
                "from sys.server_principals", "where type in ('U','S','G')"};
    return {"select distinct 'name'=convert(sysname,name) from master..syslogins order by name"};
}

std::vector<std::string> MssDefaultDatabasesSql() {
    return {"select 'name'=convert(sysname,name) from master..sysdatabases order by name "};
}

namespace {
std::vector<std::string> SysloginRoleColumns(MssVersionForm form) {
    return {"select convert(sysname,dbname),sysadmin,securityadmin,serveradmin",
            form == MssVersionForm::Y2000 ? ",setupadmin,processadmin,diskadmin,dbcreator,bulkadmin"
                                          : ",setupadmin,processadmin,diskadmin,dbcreator",
            "from master..syslogins"};
}
}  // namespace

std::vector<std::string> MssLoginDefaultDbSql(MssVersionForm form, const std::string& login) {
    if (form == MssVersionForm::Y2005)
        return {"select default_database_name", "from sys.server_principals",
                "where name = " + SqlLiteral("SQL", login)};
    std::vector<std::string> sql = SysloginRoleColumns(MssVersionForm::Y70);
    sql.push_back("where name = " + SqlLiteral("SQL", login));
    return sql;
}

std::vector<std::string> MssLoginRolesSql(MssVersionForm form, const std::string& login) {
    if (form == MssVersionForm::Y2005)
        return {"SELECT SP2.[name] AS 'ServerRole' ",
                "FROM sys.server_principals SP1    ",
                "JOIN sys.server_role_members SRM  ",
                "ON SP1.principal_id = SRM.member_principal_id ",
                "JOIN sys.server_principals SP2                ",
                "ON SRM.role_principal_id = SP2.principal_id   ",
                "AND SP1.[name] = " + SqlLiteral("SQL", login),
                "ORDER BY 1"};
    std::vector<std::string> sql = SysloginRoleColumns(form);
    sql.push_back("where name = " + SqlLiteral("SQL", login));
    return sql;
}

std::vector<std::string> MssHeldServerRoles(MssVersionForm form,
                                            const std::vector<std::string>& resultLines) {
    static const char* const kRoles[] = {"sysadmin",     "securityadmin", "serveradmin", "setupadmin",
                                         "processadmin", "diskadmin",     "dbcreator",   "bulkadmin"};
    std::vector<std::string> held;
    for (const std::string& line : resultLines) {
        const std::vector<std::string> f = SplitAdminFields(line);
        if (form == MssVersionForm::Y2005) {
            if (!f.empty()) held.push_back(Trim(f[0]));
            continue;
        }
        const size_t count = form == MssVersionForm::Y2000 ? 8 : 7;
        for (size_t i = 1; i <= count && i < f.size(); ++i)
            if (Trim(f[i]) == "1") held.push_back(kRoles[i - 1]);
    }
    return held;
}

std::vector<std::string> MssLoginStatusSql(const std::string& login) {
    return {"select is_disabled ", "from sys.server_principals",
            "where name = " + SqlLiteral("SQL", login) + " and is_disabled > 0 "};
}

AdminAction MssLoginAction(MssVersionForm form, const MssLoginInput& in) {
    using A = MssLoginInput::Action;
    const bool y2005 = form == MssVersionForm::Y2005;
    AdminAction a;
    if (in.action == A::None) return a;
    if (in.action != A::Lock && in.login.empty()) return AdminAction::Stop("No Login Name");
    std::string problem = FirstBoxProblem({{"Login", in.login},
                                           {"Password", in.password},
                                           {"Default DB", in.defaultDb},
                                           {"New Pass", in.newPassword}});
    if (!problem.empty()) return AdminAction::Stop(problem);
    switch (in.action) {
        case A::Add:
            if (in.password.empty()) return AdminAction::Stop("No Password Name");
            if (in.defaultDb.empty()) return AdminAction::Stop("No Default database Name");
            if (y2005)
                a.statements = {"create login  " + MssName(in.login) +
                                " with password = " + SqlLiteral("SQL", in.password) +
                                " ,default_database= " + MssName(in.defaultDb)};
            else
                a.statements = {"exec sp_addlogin @loginame=" + SqlLiteral("SQL", in.login) +
                                ",@passwd=" + SqlLiteral("SQL", in.password) +
                                ",@defdb=" + SqlLiteral("SQL", in.defaultDb)};
            a.caption = "Login Add";
            break;
        case A::Modify:
            if (in.defaultDb != in.loadedDefaultDb)
                a.statements = {"exec sp_defaultdb @loginame=" + SqlLiteral("SQL", in.login) +
                                ",@defdb=" + SqlLiteral("SQL", in.defaultDb)};
            a.caption = "Login Modify ";
            break;
        case A::Drop:
            a.statements = {y2005 ? "drop login " + MssName(in.login)
                                  : "exec sp_droplogin " + MssArg(in.login)};
            a.caption = "Login Drop ";
            break;
        case A::ChangePass:
            if (in.newPassword.empty()) return AdminAction::Stop("No New Password ");
            if (y2005) {
                // The box stands for the old password the DBA knows: cleared, the action says so
                // instead of ending without a word.
                if (in.password.empty()) return AdminAction::Stop("No Old Password ");
                a.statements = {"alter login " + MssName(in.login) +
                                " with password =" + SqlLiteral("SQL", in.newPassword)};
            } else if (in.password.empty() || in.password == "*****") {
                // The placeholder stands for a password nobody typed: no old password is sent.
                a.statements = {"exec sp_password NULL," + SqlLiteral("SQL", in.newPassword) + "," +
                                SqlLiteral("SQL", in.login)};
            } else {
                a.statements = {"exec sp_password " + SqlLiteral("SQL", in.password) + "," +
                                SqlLiteral("SQL", in.newPassword) + "," + SqlLiteral("SQL", in.login)};
            }
            a.caption = "Password Change";
            break;
        case A::Lock:
            if (y2005) {
                const bool disable = in.lockCaption == "Disable";
                a.statements = {"alter login " + MssName(in.login) + (disable ? " disable" : " enable")};
                a.caption = disable ? "Account Disabled" : "Account Enabled";
            } else {
                // SQL Server has no sp_locklogin, and no lock of a login before ALTER LOGIN ... DISABLE.
                return AdminAction::Stop(
                    "SQL Server 7.0 and 2000 cannot lock or disable a login; nothing "
                    "is sent (from SQL Server 2005 on it is disabled)");
            }
            break;
        case A::None:
            break;
    }
    return a;
}

std::vector<std::string> MssServerRoleStatements(const std::string& login,
                                                 const std::vector<CheckedRole>& items,
                                                 const std::vector<std::string>& held) {
    std::vector<std::string> out;
    for (const RoleChange& c : DiffCheckedRoles(items, held))
        out.push_back(std::string(c.grant ? "exec sp_addsrvrolemember" : "exec sp_dropsrvrolemember") +
                      " @loginame=" + SqlLiteral("SQL", login) + ",@rolename=" + SqlLiteral("SQL", c.role));
    return out;
}

// ---- Role and User tabs ----------------------------------------------------------------------------

std::vector<std::string> MssRoleListSql(MssVersionForm form, const std::string& database,
                                        const std::string& sort) {
    if (form == MssVersionForm::Y2005)
        return {"select name,create_date", "from sys.database_principals", "where type = 'R' ",
                MssOrderBy(sort)};
    return {"select 'Server Role'=" + WholeNameSql("SQL", "name") + " from " + MssName(database) +
                "..sysusers ",
            "where uid > 16383 or uid = 0 ", MssOrderBy(sort)};
}

std::vector<std::string> MssRoleNamesSql(MssVersionForm form, const std::string& database, bool distinct) {
    if (form == MssVersionForm::Y2005)
        return {"select name ", "from sys.database_principals ", "where type = 'R' ", "order by 1 "};
    return {std::string(distinct ? "select distinct " : "select ") + "'name'=convert(sysname,name) from " +
                MssName(database) + "..sysusers ",
            "where uid > 16383 or uid = 0 ", "order by 1 "};
}

std::vector<std::string> MssRoleLookupSql(MssVersionForm form, const std::string& database,
                                          const std::string& role) {
    if (form == MssVersionForm::Y2005)
        return {"select name ", "from sys.database_principals r ",
                "where type = 'R' and name = " + SqlLiteral("SQL", role)};
    return {"select 'name'=convert(sysname,name) from " + MssName(database) + "..sysusers ",
            "where name = " + SqlLiteral("SQL", role)};
}

AdminAction MssRoleAction(MssVersionForm form, MssVersionForm targetForm, const MssRoleInput& in) {
    using A = MssRoleInput::Action;
    if (in.role.empty()) return AdminAction::Stop("No Role Name");
    std::string problem = FirstBoxProblem({{"Role", in.role}});
    if (!problem.empty()) return AdminAction::Stop(problem);
    AdminAction a;
    a.useMaster = false;
    const bool y2005 = form == MssVersionForm::Y2005;
    switch (in.action) {
        case A::Add:
            a.statements = {y2005 ? "create role " + MssName(in.role)
                                  : "exec sp_addgroup " + MssArg(in.role)};
            a.caption = y2005 ? "Role Add" : "Group Add";
            break;
        case A::Drop:
            a.statements = {y2005 ? "drop role " + MssName(in.role)
                                  : "exec sp_dropgroup " + MssArg(in.role)};
            a.caption = y2005 ? "Role Drop" : "Group Drop";
            break;
        case A::Copy:
            a.statements = {targetForm == MssVersionForm::Y2005
                                ? "create role " + MssName(in.role)
                                : "exec sp_addgroup " + SqlLiteral("SQL", in.role)};
            a.caption = "Role Replicate";
            a.runner = AdminRunner::Target;
            break;
        case A::None:
            break;
    }
    return a;
}

std::vector<std::string> MssUserListSql(MssVersionForm form, int sessionVersion,
                                        const std::string& database, const std::string& sort) {
    const std::string db = MssName(database);
    std::vector<std::string> sql;
    if (form == MssVersionForm::Y2005 && sessionVersion >= 20050)
        sql = {"select u.name, r.name as role,l.name as login", "from sys.database_principals u ",
               "left join (sys.database_role_members m join sys.database_principals r on "
               "m.role_principal_id = "
               "r.principal_id) on u.principal_id = m.member_principal_id  ",
               "left join sys.server_principals l on u.sid = l.sid  ",
               "where u.type <> 'R' and l.name is not NULL"};
    else if (form == MssVersionForm::Y2005)
        sql = {"select 'UserName'=" + WholeNameSql("SQL", "u.name") +
                   ",'Login'=" + WholeNameSql("SQL", "l.name"),
               "from " + db + "..sysusers u , master..syslogins l where u.sid = l.sid ",
               "and (u.uid != 0 and u.uid <= 16383) or issqlrole = 0 "};
    else
        sql = {"select 'UserName'=" + WholeNameSql("SQL", "u.name") + ",'GroupName'=" +
                   WholeNameSql("SQL", "g.name") + ",'Login'=" + WholeNameSql("SQL", "l.name"),
               "from " + db + "..sysusers u, master..syslogins l," + db + "..sysusers g",
               "where u.sid *= l.sid and u.uid != 0 ", "and u.gid *= g.uid and u.uid <= 16383"};
    sql.push_back(MssOrderBy(sort));
    return sql;
}

std::vector<std::string> MssUserLoginsSql(MssVersionForm form) {
    if (form == MssVersionForm::Y2005)
        return {"select name,default_database_name,type_desc,is_disabled,create_date,modify_date",
                "from sys.server_principals", "where type in ('U','S')"};
    return {"select 'lname'=convert(sysname,name) from master..syslogins"};
}

std::vector<std::string> MssUserNamesSql(MssVersionForm form, const std::string& database) {
    if (form == MssVersionForm::Y2005)
        return {"select distinct u.name, r.name as role,l.name as login,l.default_database_name",
                "from sys.database_principals u ",
                "left join (sys.database_role_members m join sys.database_principals r on "
                "m.role_principal_id = "
                "r.principal_id) on u.principal_id = m.member_principal_id  ",
                "left join sys.server_principals l on u.sid = l.sid  ", "where u.type <> 'R' order by 1"};
    const std::string db = MssName(database);
    return {
        "select "
        "'UserName'=convert(sysname,u.name),'Group'=convert(sysname,g.name),'Login'=convert(sysname,l."
        "name)",
        "from " + db + "..sysusers u left outer join master..syslogins l",
        "on u.sid = l.sid ",
        "left outer join " + db + "..sysusers g on u.gid = g.uid ",
        "and u.uid != 0 ",
        "and u.uid <= 16383",
        "order by 1"};
}

std::vector<std::string> MssUserLookupSql(MssVersionForm form, const std::string& database,
                                          const std::string& user) {
    // A user made WITHOUT LOGIN, or whose login is gone, is found too: its sid names no login.
    if (form == MssVersionForm::Y2005)
        return {"select l.name, l.name, u.default_schema_name,",
                "case when u.type = 'S' and l.name is null and datalength(u.sid) > 16 then 1 else 0 end, u.type",
                "from sys.database_principals u left outer join sys.server_principals l",
                "on u.sid = l.sid", "where u.type <> 'R'", "and u.name = " + SqlLiteral("SQL", user)};
    const std::string db = MssName(database);
    return {"select convert(sysname,l.name),convert(sysname,g.name)",
            "from " + db + "..sysusers u, master..syslogins l," + db + "..sysusers g",
            "where u.sid *= l.sid and u.uid != 0 ", "and u.gid *= g.uid and u.uid <= 16383",
            "and u.name = " + SqlLiteral("SQL", user)};
}

std::vector<std::string> MssUserRolesSql(MssVersionForm form, const std::string& user) {
    if (form == MssVersionForm::Y2005) return SqlServerRoleMembershipSql(user);
    return {"select distinct convert(sysname,user_name(groupuid))", "from sysmembers",
            "where memberuid = user_id(" + SqlLiteral("SQL", user) + ")"};
}

std::vector<std::string> MssDatabaseRolesSql(MssVersionForm form) {
    // From 2005 a role made by CREATE ROLE takes an id among the users' (5, 6 ...): its kind tells it.
    if (form == MssVersionForm::Y2005)
        return {"select 'role member'=convert(sysname,name) from sys.database_principals ",
                "where type = 'R' order by 1"};
    return {"select distinct 'role member'=convert(sysname,name) from sysusers ",
            "where uid > 16383 or uid = 0 "};
}

std::vector<std::string> MssTargetMembershipScript(const std::string& database, const std::string& role,
                                                   const std::string& user) {
    return {"use " + MssName(database), "go",
            "exec sp_addrolemember " + SqlLiteral("SQL", role) + "," + SqlLiteral("SQL", user)};
}

AdminAction MssUserAction(MssVersionForm form, MssVersionForm targetForm, const MssUserInput& in) {
    using A = MssUserInput::Action;
    if (in.user.empty()) return AdminAction::Stop("No User Name");
    std::string problem = FirstBoxProblem(
        {{"User", in.user}, {"Login", in.login}, {"Group", in.group}, {"NewGroup", in.newGroup}});
    if (!problem.empty()) return AdminAction::Stop(problem);
    AdminAction a;
    a.useMaster = false;
    const bool y2005 = form == MssVersionForm::Y2005;
    const std::string user = SqlLiteral("SQL", in.user);
    const std::vector<std::string> guardedDrop = {
        "IF EXISTS (select '1' from sysusers Where uid = USER_ID(" + user + "))", "Begin",
        "  exec sp_dropuser " + user, "End"};
    switch (in.action) {
        case A::Add:
            if (y2005) {
                a.statements = {"create user " + MssName(in.user) + " for login " + MssName(in.login)};
            } else {
                // An existing user is refused, never dropped first: the drop would take its rights
                // and its objects' owner with it.
                a.statements = {
                    "IF EXISTS (select '1' from sysusers Where uid = USER_ID(" + user + "))",
                    "  raiserror ('User %s already exists in this database', 16, 1, " + user + ")", "ELSE"};
                a.statements.push_back("exec sp_adduser @loginame=" + SqlLiteral("SQL", in.login));
                a.statements.push_back(",@name_in_db =" + user);
                if (!in.group.empty()) a.statements.push_back(",@grpname =" + SqlLiteral("SQL", in.group));
            }
            a.caption = "User Add";
            break;
        case A::Drop:
            if (y2005) {
                a.statements = {"drop user " + MssName(in.user)};
            } else {
                a.statements = guardedDrop;
                a.statements[2] = "exec sp_dropuser " + user;
            }
            a.caption = "User Drop";
            break;
        case A::ChangeGroup:
            // A procedure after the "use" line of the batch needs its exec.
            a.statements = {y2005 ? "exec sp_addrolemember " + SqlLiteral("SQL", in.newGroup) + "," + user
                                  : "exec sp_changegroup " + MssArg(in.newGroup) + "," + MssArg(in.user)};
            a.caption = "Group / Role Chang";
            break;
        case A::Modify:
            a.caption = "User Modify";
            break;
        case A::Copy:
            if (targetForm == MssVersionForm::Y2005) {
                // As the USER script writes it: its default schema, or WITHOUT LOGIN, kept.
                DatabaseUser copied;
                copied.name = in.user;
                copied.login = in.login;
                copied.defaultSchema = in.defaultSchema;
                copied.withoutLogin = in.withoutLogin;
                copied.kind = in.kind;
                const std::string line = AddUserLine(DdlServer{"SQL", "20050", ""}, copied, true);
                if (line.empty())
                    return AdminAction::Stop("User " + in.user + " is no SQL Server or Windows user: not copied");
                a.statements = {line};
            } else {
                // From a 2005 session the group box holds the login: only an older session's group goes.
                std::string call = "Exec sp_adduser " + SqlLiteral("SQL", in.login) + "," + user;
                if (!y2005 && !in.group.empty()) call += "," + SqlLiteral("SQL", in.group);
                a.statements = {call};
            }
            a.caption = "User replicate";
            a.runner = AdminRunner::Target;
            break;
        case A::None:
            break;
    }
    return a;
}

std::vector<std::string> MssMembershipStatements(const std::string& user,
                                                 const std::vector<CheckedRole>& items,
                                                 const std::vector<std::string>& held) {
    std::vector<std::string> out;
    for (const RoleChange& c : DiffCheckedRoles(items, held))
        out.push_back(std::string(c.grant ? "exec sp_addrolemember " : "exec sp_droprolemember ") +
                      SqlLiteral("SQL", c.role) + "," + SqlLiteral("SQL", user));
    return out;
}

// ---- ObjPermission and CmdPermission tabs ----------------------------------------------------------

namespace {
std::string TypeCode(const std::string& type) {
    if (type == "Table" || type == "Column") return "U";
    if (type == "View") return "V";
    if (type == "SProc") return "P";
    return {};
}
}  // namespace

namespace {
// A permission action with nothing left to send stops with `nothing` and what was left out; one that
// spans several objects, or leaves something out, is confirmed first.
AdminAction NothingLeft(AdminAction a, const std::string& nothing, bool severalObjects) {
    if (a.statements.empty()) return AdminAction::Stop(nothing + AdminNotesText(a.notes));
    a.confirm = severalObjects || !a.notes.empty();
    return a;
}

// An object's owner as the form's servers keep it (the owner rule): its schema from 2005 on.
std::string OwnerOf(MssVersionForm form, const std::string& uid) {
    return ObjectOwnerSql("SQL", form == MssVersionForm::Y2005 ? 20050 : 20000, uid);
}
}  // namespace

std::vector<std::string> MssOwnersSql(MssVersionForm form, const std::string& database) {
    return {"select distinct convert(sysname," + OwnerOf(form, "uid") + ") from " + MssName(database) +
            "..sysobjects order by 1"};
}

std::vector<std::string> MssGranteesSql(MssVersionForm form, const std::string& database) {
    if (form == MssVersionForm::Y2005)
        return {"select convert(sysname,name) from " + MssName(database) +
                ".sys.database_principals order by name"};
    return {"select convert(sysname,name) from " + MssName(database) + "..sysusers order by name"};
}

std::vector<std::string> MssObjectNamesSql(MssVersionForm form, const std::string& database,
                                           const std::string& type, const std::string& owner) {
    const std::string code = TypeCode(type);
    std::string first;
    if (form == MssVersionForm::Y2005) {
        if (code == "U")
            first = "Select 'name'=convert(sysname,name) from sys.tables where type = 'U' ";
        else if (code == "V")
            first = "Select 'name'=convert(sysname,name) from sys.views  where type = 'V' ";
        else if (code == "P")
            first = "Select 'name'=convert(sysname,name) from sys.procedures  where type = 'P' ";
        else
            first = "Select 'name'=convert(sysname,name) from sys.tables  where 1=1";
        return {first, "and schema_name(schema_id) = " + SqlLiteral("SQL", owner), "order by 1"};
    }
    const std::string from =
        "Select 'name'=convert(sysname,name) from " + MssName(database) + "..sysobjects where ";
    first = code.empty() ? from + "1=1" : from + "type = '" + code + "' ";
    return {first, "and " + OwnerOf(form, "uid") + " = " + SqlLiteral("SQL", owner), "order by 1"};
}

std::vector<std::string> MssColumnsSql(MssVersionForm form, const std::string& database,
                                       const std::string& object, const std::string& owner) {
    const std::string db = MssName(database);
    return {"select distinct 'Column'=convert(sysname,a.name)",
            "From " + db + "..syscolumns a,",
            db + "..sysobjects c," + db + "..systypes b",
            "where a.id = c.id and a.usertype = b.usertype",
            "and c.name =" + SqlLiteral("SQL", object),
            "and " + OwnerOf(form, "c.uid") + " = " + SqlLiteral("SQL", owner),
            "order by 1"};
}

std::vector<std::string> MssHeldGrantsSql(MssVersionForm form, const std::string& database,
                                          const std::string& owner, const std::string& type,
                                          const std::string& object, const std::string& grantee) {
    // "ALL" reads every object of the owner (of the type) the statements may act on.
    const bool all = object == "ALL";
    const std::string code = TypeCode(type);
    if (form == MssVersionForm::Y2005) {
        std::vector<std::string> sql = {
            "select p.permission_name,",
            "case when p.minor_id > 0 then col_name(p.major_id, p.minor_id) else '' end,",
            "case p.state when 'W' then 'YES' when 'D' then 'DENY' else 'NO' end,o.name",
            "from sys.database_permissions p, sys.objects o",
            "where p.class = 1 and p.major_id = o.object_id",
            "and p.state in ('G','W','D')",
            "and schema_name(o.schema_id) = " + SqlLiteral("SQL", owner)};
        if (!all) sql.push_back("and o.name = " + SqlLiteral("SQL", object));
        if (all && !code.empty()) sql.push_back("and o.type = '" + code + "'");
        sql.push_back("and user_name(p.grantee_principal_id) = " + SqlLiteral("SQL", grantee));
        sql.push_back("order by 4,1");
        return sql;
    }
    // 204 grant with grant option, 205 grant, 206 deny. A column grant gives one row per column of its
    // mask, so it never comes back as a grant on the whole object.
    const std::string db = MssName(database);
    std::vector<std::string> sql = {
        "select v.name, isnull(col_name(p.id, c.number),''), case p.protecttype when 204 then 'YES' when "
        "206 "
        "then 'DENY' else 'NO' end,o.name",
        "from " + db + "..sysprotects p join " + db + "..sysobjects o on p.id = o.id",
        "join master..spt_values v on v.type = 'T' and v.number = p.action",
        "left join master..spt_values c on c.type = 'P' and c.number != 0",
        " and convert(tinyint,substring(p.columns,c.low,1)) & c.high != 0",
        "where p.protecttype in (204,205,206)",
        "and " + OwnerOf(form, "o.uid") + " = " + SqlLiteral("SQL", owner)};
    if (!all) sql.push_back("and o.name = " + SqlLiteral("SQL", object));
    if (all && !code.empty()) sql.push_back("and o.type = '" + code + "'");
    sql.push_back("and p.uid = user_id(" + SqlLiteral("SQL", grantee) + ")");
    sql.push_back("order by 4,1");
    return sql;
}

std::vector<HeldGrant> MssHeldGrants(const std::vector<std::string>& lines) {
    std::vector<HeldGrant> held;
    for (const std::string& line : lines) {
        std::vector<std::string> f = SplitAdminFields(line);
        f.resize(4);
        held.push_back({{Trim(f[0]), Trim(f[1]), Trim(f[2])}, Trim(f[3])});
    }
    return held;
}

std::vector<std::string> MssPermissionWords(const std::string& type) {
    if (type == "Table") return {"ALL", "Delete", "Insert", "References", "Select", "Update"};
    if (type == "View") return {"ALL", "Delete", "Insert", "Select", "Update"};
    if (type == "Column") return {"ALL", "References", "Select", "Update"};
    if (type == "SProc") return {"Execute"};
    return {};
}

std::vector<std::string> MssGrantObjects(const std::string& object,
                                         const std::vector<std::string>& listedObjects) {
    if (object != "ALL") return {object};
    if (listedObjects.size() < 2) return {};
    return {listedObjects.begin() + 1, listedObjects.end()};
}

std::vector<std::string> MssCommandPermissionsSql(MssVersionForm form, const std::string& database) {
    std::vector<std::string> sql = {"use " + MssName(database), "go"};
    if (form == MssVersionForm::Y2005) {
        sql.push_back("select permission_name from fn_builtin_permissions(default) ");
        sql.push_back("where class_desc='DATABASE'");
    } else {
        sql.push_back("select convert(sysname,name) from master..spt_values where type = 'T' ");
        sql.push_back("and name like 'create%' ");
    }
    sql.push_back("order by 1 ");
    return sql;
}

std::vector<std::string> MssHeldCommandsSql(MssVersionForm form, const std::string& database,
                                            const std::string& grantee) {
    const std::string db = MssName(database);
    // Every database permission the grantee is granted or denied, as the offer lists them: from 2005
    // they are more than the CREATE commands (BACKUP DATABASE, ALTER ANY SCHEMA ...).
    if (form == MssVersionForm::Y2005)
        return {"use " + db,
                "go",
                "select p.permission_name,",
                "case p.state when 'W' then 'YES' when 'D' then 'DENY' else 'NO' end",
                "from sys.database_permissions p",
                "where p.class = 0",
                "and p.grantee_principal_id = database_principal_id(" + SqlLiteral("SQL", grantee) + ")",
                "and p.state in ('G','W','D')",
                "order by 1"};
    return {
        "use " + db,
        "go",
        "select convert(sysname,v.name),case p.protecttype when 204 then 'YES' when 206 then 'DENY' else "
        "'NO' end from " +
            db + "..sysprotects p,master..spt_values v",
        "where p.uid = user_id(" + SqlLiteral("SQL", grantee) + ")",
        "and v.name like 'create%' ",
        "and p.action = v.number",
        "and p.protecttype in (204,205,206)",
        "order by 1"};
}

std::vector<std::string> MssHeldCommandNames(const std::vector<GrantListRow>& held) {
    std::vector<std::string> names;
    for (const GrantListRow& row : held)
        if (StateOf(row) != GrantState::Denied) names.push_back(row.permission);
    return names;
}

AdminAction MssObjectGrantAction(const MssObjectGrantInput& in) {
    if (in.object.empty()) return AdminAction::Stop("No Object Name");
    // Both go into every statement.
    if (in.owner.empty() || in.grantee.empty()) return AdminAction::Stop("No User/Group ");
    std::string problem =
        FirstBoxProblem({{"Owner", in.owner}, {"User/Group/Role", in.grantee}, {"Object Name", in.object}});
    if (!problem.empty()) return AdminAction::Stop(problem);
    std::vector<GrantListRow> rows;
    if (in.grant) {
        if (in.lists.grant.empty()) return AdminAction::Stop("Nothing to Grant ?");
        rows = GrantListRows(in.lists);
    } else {
        if (in.lists.revoke.empty()) return AdminAction::Stop("Nothing to Revoke ");
        rows = in.lists.revoke;
    }
    const std::vector<std::string> objects = MssGrantObjects(in.object, in.listedObjects);
    AdminAction a;
    a.runner = AdminRunner::Own;
    a.useMaster = false;
    a.caption = in.grant ? "Grant" : "Revoke";
    const GrantChange change =
        GrantChangeStatements(rows, in.held, objects, in.owner, in.grantee,
                              in.grant ? GrantMode::Grant : GrantMode::Revoke, "SQL");
    for (const auto& statement : change.statements)
        a.statements.insert(a.statements.end(), statement.begin(), statement.end());
    a.notes = change.skipped;
    return NothingLeft(std::move(a), in.grant ? "Nothing to Grant ?" : "Nothing to Revoke ",
                       objects.size() > 1);
}

AdminAction MssCommandGrantAction(const MssCommandGrantInput& in) {
    if (in.grantee.empty()) return AdminAction::Stop("must select user/group");
    std::string problem = FirstBoxProblem({{"User/Group/Role", in.grantee}});
    if (!problem.empty()) return AdminAction::Stop(problem);
    const auto heldAs = [&in](const std::string& entry) -> const GrantListRow* {
        for (const GrantListRow& h : in.held)
            if (SameText(Trim(h.permission), Trim(entry))) return &h;
        return nullptr;
    };
    AdminAction a;
    a.runner = AdminRunner::Own;
    a.useMaster = false;
    a.caption = in.grant ? "Grant" : "Revoke";
    const std::string who = MssName(in.grantee);
    const std::vector<std::string> entries = in.grant
                                                 ? AddedEntries(in.grants, MssHeldCommandNames(in.held))
                                                 : HeldEntries(in.revokes, MssHeldCommandNames(in.held));
    for (const std::string& e : entries) {
        const GrantListRow* held = heldAs(e);
        if (in.grant) {
            // A grant would lift the DENY: left out, and said.
            if (held && StateOf(*held) == GrantState::Denied) {
                a.notes.push_back(Trim(e) + ": denied to " + Trim(in.grantee) + ", not granted");
                continue;
            }
            a.statements.push_back("GRANT " + e + " TO " + who);
        } else {
            // One held with its grant option goes with CASCADE (Msg 4611 without it).
            const bool option = held && StateOf(*held) == GrantState::WithGrantOption;
            a.statements.push_back("REVOKE " + e + " FROM " + who + (option ? " CASCADE" : ""));
        }
    }
    return NothingLeft(std::move(a), in.grant ? "Nothing to Grant " : "Nothing to Revoke ", false);
}

std::vector<std::string> MssPermissionReportSql(MssVersionForm form, MssReportKind kind,
                                                const std::string& owner, const std::string& type,
                                                const std::string& object, const std::string& grantee) {
    const std::string objType =
        "select 'ObjType'=case o.type when 'U' then 'Table' when 'V' then 'View' when 'P' then 'SProc' "
        "else o.type "
        "end,";
    const bool y2005 = form == MssVersionForm::Y2005;
    const bool columns = kind == MssReportKind::Columns;
    const std::string code = columns ? "U" : TypeCode(type);
    std::vector<std::string> sql;
    if (y2005)
        sql = {objType,
               "'Permission'=p.permission_name,'Object'=o.name,",
               "'Column'=case when p.minor_id > 0 then col_name(p.major_id, p.minor_id) else '' end,",
               "'WithGrantOption'=case p.state when 'W' then 'YES' when 'D' then 'DENY' else 'NO' end,",
               "'grantedto'=user_name(p.grantee_principal_id),'grantor'=user_name(p.grantor_principal_id),",
               "'UserType'=case g.type when 'R' then 'ROLE' when 'A' then 'ROLE' else 'USER' end",
               "from sys.database_permissions p join sys.objects o on p.major_id = o.object_id",
               "join sys.database_principals g on g.principal_id = p.grantee_principal_id"};
    else
        sql = {
            objType,
            "'Permission'=v.name,'Object'=o.name,",
            "'Column'=isnull(col_name(p.id, c.number),''),",
            "'WithGrantOption'=case p.protecttype when 204 then 'YES' when 206 then 'DENY' else 'NO' end,",
            "'grantedto'=user_name(p.uid),'grantor'=user_name(p.grantor),",
            "'UserType'=case when p.uid = 0 or p.uid > 16391 then 'GROUP' when p.uid >= 16384 then "
            "'ROLE' else 'USER' end",
            "from sysprotects p join sysobjects o on p.id = o.id",
            "join master..spt_values v on v.type = 'T' and v.number = p.action",
            "left join master..spt_values c on c.type = 'P' and c.number != 0",
            " and convert(tinyint,substring(p.columns,c.low,1)) & c.high != 0"};
    std::vector<std::string> where;
    if (y2005) where.push_back("p.class = 1");
    // The column report filters on each box only when it is filled; the others always name the owner.
    if (!columns || !owner.empty())
        where.push_back(y2005 ? "schema_name(o.schema_id) = " + SqlLiteral("SQL", owner)
                              : OwnerOf(form, "o.uid") + " = " + SqlLiteral("SQL", owner));
    if (columns) where.push_back(y2005 ? "p.minor_id > 0" : "c.number is not null");
    if (!code.empty()) where.push_back("o.type = '" + code + "'");
    if (kind == MssReportKind::Object || (columns && !object.empty()))
        where.push_back("o.name = " + SqlLiteral("SQL", object));
    if (kind == MssReportKind::Grantee || (columns && !grantee.empty()))
        where.push_back(y2005 ? "user_name(p.grantee_principal_id) = " + SqlLiteral("SQL", grantee)
                              : "p.uid = user_id(" + SqlLiteral("SQL", grantee) + ")");
    for (size_t i = 0; i < where.size(); ++i) sql.push_back((i == 0 ? "where " : "and ") + where[i]);
    sql.push_back("order by 7,3");
    return sql;
}
