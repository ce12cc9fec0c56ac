// The SQL Server administration window's statements as exact text, per statement form.
#include "admin/mssql/mssstatements.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/text/secrets.h"
#include "tests/support/passwordtable.h"
#include "tests/support/servernames.h"

namespace {

using Lines = std::vector<std::string>;

// The limits sit just above round numbers: 201 up to 20000 is the Y2000 form, and 20001 is already
// Y2005. Anything from 200 down is Y70. That includes 0, the number MssTargetOf gives for a
// version text such as "new", so an unreadable version gets the oldest statements.
TEST(MssFormTest, VersionsTakeTheirForm) {
    const struct {
        int version;
        MssVersionForm form;
    } cases[] = {
        {20050, MssVersionForm::Y2005}, {20090, MssVersionForm::Y2005}, {20001, MssVersionForm::Y2005},
        {20049, MssVersionForm::Y2005}, {20000, MssVersionForm::Y2000}, {201, MssVersionForm::Y2000},
        {200, MssVersionForm::Y70},     {70, MssVersionForm::Y70},      {0, MssVersionForm::Y70}};
    for (const auto& c : cases) EXPECT_EQ(MssForm(c.version), c.form) << c.version;
}

// The last argument of the list statement is the sort column: empty gives "order by 1", "2" gives
// "order by 2". Column names and the system table differ between the forms, but the tests use the
// same numeric device codes on both sides.
TEST(MssDeviceTest, ListsTakeTheBackupDeviceCodes) {
    // Disk backup devices are 2 in both catalogues: 0 in sysdevices marks database files.
    EXPECT_EQ(MssDeviceListSql(MssForm(20000), MssDeviceType::Disk, ""),
              (Lines{"select 'name'=convert(nvarchar(128),name),'PhyName'=convert(varchar(90),phyname)",
                     "from master..sysdevices", "where cntrltype = 2", "order by 1"}));
    EXPECT_EQ(
        MssDeviceListSql(MssForm(20050), MssDeviceType::Tape, "2"),
        (Lines{
            "select 'name'=convert(nvarchar(128),name),'Physical_Name'=convert(varchar(90),physical_name)",
            "from sys.backup_devices", "where type = 5", "order by 2"}));
    // The names are converted to sysname, which holds 128 characters, because a name picked here
    // goes back into statements that must match it whole. The trailing blank of the first line is
    // part of the compared text.
    EXPECT_EQ(MssDeviceNamesSql(MssForm(20000), MssDeviceType::Disk),
              (Lines{"select distinct 'name'=convert(sysname,name) ",
                     "from master..sysdevices where cntrltype = 2", "order by 1"}));
    EXPECT_EQ(MssDeviceNamesSql(MssForm(20050), MssDeviceType::Pipe),
              (Lines{"select distinct 'name'=convert(sysname,name) ",
                     "from sys.backup_devices where type = 6", "order by 1"}));
    // The name becomes an N'...' literal with its quote doubled, so o'dev is sent as N'o''dev'.
    // Without the doubling the literal would end after the o.
    EXPECT_EQ(
        MssDevicePhysicalSql(MssForm(20050), MssDeviceType::Disk, "o'dev"),
        (Lines{"select physical_name", "from sys.backup_devices where name = N'o''dev'", "and type = 2 "}));
    EXPECT_EQ(
        MssDevicePhysicalSql(MssForm(20000), MssDeviceType::Tape, "T1"),
        (Lines{"select phyname", "from master..sysdevices where name = N'T1'", "and cntrltype = 5 "}));
}

// A logical name that is a plain identifier may stand bare, as D1 and T1 do. "my dev" must become
// N'my dev', and "my'dev" also needs its quote doubled. The disk form of sp_addumpdevice quotes
// even the plain D1, while the tape form leaves T1 bare on a second line.
TEST(MssDeviceTest, Actions) {
    // An empty statement list in a row means the action is refused. The stop field then holds only
    // a part of the expected message, so the full wording can grow without touching the table.
    const struct {
        MssDeviceType type;
        bool add;
        std::string logical, physical;
        Lines statements;
        std::string caption, stop;
    } cases[] = {
        {MssDeviceType::Disk,
         true,
         "D1",
         "C:\\bk\\d1.bak",
         {"exec sp_addumpdevice 'disk',N'D1',N'C:\\bk\\d1.bak'"},
         "disk device add",
         ""},
        {MssDeviceType::Disk, false, "D1", "x", {"exec sp_dropdevice D1"}, "disk device drop ", ""},
        {MssDeviceType::Tape,
         true,
         "T1",
         "\\\\.\\tape0",
         {"exec sp_addumpdevice 'tape',", "T1,N'\\\\.\\tape0'"},
         "tape device add",
         ""},
        {MssDeviceType::Tape,
         false,
         "my dev",
         "x",
         {"exec sp_dropdevice N'my dev'"},
         "tape device drop ",
         ""},
        {MssDeviceType::Tape,
         true,
         "my'dev",
         "x",
         {"exec sp_addumpdevice 'tape',", "N'my''dev',N'x'"},
         "tape device add",
         ""},
        {MssDeviceType::Pipe, true, "P1", "x", {}, "", "listed only"},
        {MssDeviceType::Disk, true, "", "x", {}, "", "No Logical Device Name"},
        {MssDeviceType::Disk, false, "D1", "", {}, "", "No Physical Device Name"},
        {MssDeviceType::Disk, true, "D1", "a\nb", {}, "", "Physical Name"},
    };
    for (const auto& c : cases) {
        const AdminAction a = MssDeviceAction({c.type, c.add, c.logical, c.physical});
        EXPECT_EQ(a.statements, c.statements) << c.logical;
        EXPECT_EQ(a.caption, c.caption) << c.logical;
        // The two branches are needed because find("") succeeds in any string. With the substring
        // check alone, a row that expects no refusal would pass even if the action had stopped
        // with a message.
        if (c.stop.empty())
            EXPECT_EQ(a.stop, "");
        else
            EXPECT_NE(a.stop.find(c.stop), std::string::npos) << a.stop;
        // Runner and useMaster are checked for the refused rows too, so they hold whether or not
        // there is anything to send.
        EXPECT_EQ(a.runner, AdminRunner::Session);
        EXPECT_TRUE(a.useMaster);
    }
}

// The grid has a header in row 0, the data file in row 1 and the log file in row 2. Its columns
// are name, file, size in MB, type, growth and maximum size. The tests below change cells by these
// positions, so a reordered layout would make them alter the wrong cell.
MssDatabaseInput NewSales(bool attach) {
    MssDatabaseInput in;
    in.action = MssDatabaseInput::Action::Add;
    in.name = "sales";
    in.forAttach = attach;
    in.grid = MssNewLayout("sales", MssLayoutDirectory("C:\\MSSQL\\Data\\master.mdf"));
    return in;
}

TEST(MssDatabaseTest, NewLayoutCreatesTheSixteenLineScript) {
    // With forAttach set, the script ends in a separate "for attach" line. The same input with
    // false ends at the last file's maxsize line.
    const AdminAction a = MssDatabaseAction(NewSales(true));
    // "pubs" is passed as the session database but does not appear in the result: because
    // useMaster is true the context becomes "use master". That line and its "go" are the first two
    // of the sixteen; the action itself holds the other fourteen.
    EXPECT_EQ(WithContextLines(a.statements, AdminContextLine("SQL", a.useMaster, "pubs")),
              (Lines{"use master", "go", "create database sales", "on primary", "( name=N'sales_data',",
                     "  filename=N'C:\\MSSQL\\Data\\sales_data.mdf',", "  size=10MB,", "  filegrowth=10%,",
                     "  maxsize=unlimited)", "log on ", "( name=N'sales_log',",
                     "  filename=N'C:\\MSSQL\\Data\\sales_log.ldf',", "  size=2MB,", "  filegrowth=10%,",
                     "  maxsize=unlimited)", "for attach"}));
    EXPECT_EQ(a.caption, "database add");
}

TEST(MssDatabaseTest, LayoutDirectoryEndsAtEitherSlash) {
    EXPECT_EQ(MssLayoutDirectory("C:\\MSSQL\\Data\\master.mdf"), "C:\\MSSQL\\Data\\");
    EXPECT_EQ(MssLayoutDirectory("/var/opt/mssql/data/master.mdf"), "/var/opt/mssql/data/");
    EXPECT_EQ(MssLayoutDirectory("master.mdf"), "");
    // With no database name the name and file cells stay blank instead of becoming "_data" and
    // "C:\_data.mdf". The size, type, growth and limit defaults are still filled in.
    EXPECT_EQ(MssNewLayout("", "C:\\")[1], (Lines{"", "", "10", "data", "10", "unlimited"}));
}

// The new row is added after the log row, yet its file is written before "log on". The script
// gathers files by type, not by grid order, and puts a comma before the second data file. "Data"
// and "data" count as the same type.
TEST(MssDatabaseTest, SeveralFilesOtherTypesAndBadNumbers) {
    MssDatabaseInput in = NewSales(false);
    // Only the database name changes here. The grid was already built for "sales", so the file
    // names stay sales_data and sales_log, while the name with a blank needs brackets.
    in.name = "my db";
    in.grid.push_back({"sales_d2", "D:\\d2.ndf", "5", "Data", "0", "100"});
    AdminAction a = MssDatabaseAction(in);
    EXPECT_EQ(a.statements,
              (Lines{"create database [my db]", "on primary", "( name=N'sales_data',",
                     "  filename=N'C:\\MSSQL\\Data\\sales_data.mdf',", "  size=10MB,", "  filegrowth=10%,",
                     "  maxsize=unlimited)", ",( name=N'sales_d2',", "  filename=N'D:\\d2.ndf',",
                     "  size=5MB,", "  filegrowth=0%,", "  maxsize=100)", "log on ", "( name=N'sales_log',",
                     "  filename=N'C:\\MSSQL\\Data\\sales_log.ldf',", "  size=2MB,", "  filegrowth=10%,",
                     "  maxsize=unlimited)"}));
    // A file row of another type is said, never left out of the database.
    in.grid.push_back({"junk", "x", "1", "index", "1", "1"});
    // Row numbers in messages count the header as row 0. The grid now has the header, data, log,
    // sales_d2 and junk, so junk is row 4.
    EXPECT_EQ(MssDatabaseAction(in).stop, "Type index of row 4 must be data or log");
    in.grid.pop_back();
    // Grid cells are free text that ends up unquoted in the script as "size=...MB". The whole cell
    // must therefore read as an integer; a leading 5 is not enough. Row 3 is sales_d2, since the
    // junk row has just been removed.
    in.grid[3][2] = "5; drop table x";
    a = MssDatabaseAction(in);
    EXPECT_EQ(a.stop, "'5; drop table x' is not a valid integer value");
    // One bad cell empties the whole action. A script without just the offending file would create
    // a database that differs from the grid.
    EXPECT_TRUE(a.statements.empty());
    // Sizes of nothing, negative growths and limits stop naming their column.
    const std::vector<std::pair<int, std::string>> ranges = {{2, "SizeMB must be from 1 to 2147483647"},
                                                             {4, "growth must be from 0 to 2147483647"},
                                                             {5, "maxsize must be from 1 to 2147483647"}};
    // The lower bounds differ by column, which is why the test values do. Zero is refused as a
    // size but accepted as growth, as the "filegrowth=0%" above shows, so growth has to be tried
    // with -1. The upper bound is the largest signed 32-bit number.
    for (const auto& [col, problem] : ranges) {
        in = NewSales(false);
        in.grid[1][static_cast<size_t>(col)] = col == 2 ? "0" : "-1";
        EXPECT_EQ(MssDatabaseAction(in).stop, problem);
    }
}

// Drop uses the database name and ignores the grid, although the input still carries a complete
// layout.
TEST(MssDatabaseTest, ChecksDropAndAlter) {
    MssDatabaseInput in = NewSales(false);
    in.action = MssDatabaseInput::Action::Drop;
    EXPECT_EQ(MssDatabaseAction(in).statements, (Lines{"drop database sales"}));
    EXPECT_EQ(MssDatabaseAction(in).caption, "database drop");
    in.action = MssDatabaseInput::Action::Alter;
    // Alter with a valid name gives neither statements nor a stop text. An empty stop therefore
    // does not mean there is something to run; a caller has to look at the statements as well.
    EXPECT_TRUE(MssDatabaseAction(in).statements.empty());
    EXPECT_EQ(MssDatabaseAction(in).stop, "");
    const struct {
        int row, col;
        std::string stop;
    } checks[] = {{1, 0, "No Device Name"}, {1, 1, "No File Name"}, {1, 2, "No Size"}, {1, 3, "No Type"}};
    // A fresh valid input is built for each check and one cell of the data row is cleared, so the
    // stop can come from that cell alone.
    for (const auto& c : checks) {
        MssDatabaseInput bad = NewSales(false);
        bad.grid[c.row][c.col].clear();
        EXPECT_EQ(MssDatabaseAction(bad).stop, c.stop);
    }
    // The input is still set to Alter here. The missing name is reported although Alter with a
    // name reports nothing, so the name check comes before the choice of action.
    in.name.clear();
    EXPECT_EQ(MssDatabaseAction(in).stop, "No Database Name");
}

// The database and login lists are where a DBA picks what to drop: a long name, and two alike in
// their first 30 characters, are listed as the server reads them and dropped by their whole name.
TEST(MssDatabaseTest, ListedNamesAreDroppedWhole) {
    using servernames::AsTheServerReads;
    // The query text of the list goes into the simulated read, so a conversion that shortens the
    // name there shows up below as a drop statement with a different name.
    const std::string databases = servernames::Joined(MssDatabaseListSql(""));
    for (const std::string& name : servernames::LongNames("sales_history")) {
        MssDatabaseInput in = NewSales(false);
        in.action = MssDatabaseInput::Action::Drop;
        in.name = AsTheServerReads(databases, "name", name);
        EXPECT_EQ(MssDatabaseAction(in).statements, (Lines{"drop database " + name}));
    }
    // The Y2005 login list selects the name without a conversion, as CatalogueReads shows, and is
    // not part of this loop. The two older forms share sp_droplogin.
    for (const MssVersionForm form : {MssVersionForm::Y2000, MssVersionForm::Y70}) {
        const std::string logins = servernames::Joined(MssLoginListSql(form, ""));
        for (const std::string& name : servernames::LongNames("report_reader")) {
            MssLoginInput in;
            in.action = MssLoginInput::Action::Drop;
            in.login = AsTheServerReads(logins, "name", name);
            EXPECT_EQ(MssLoginAction(form, in).statements, (Lines{"exec sp_droplogin " + name}));
        }
    }
}

TEST(MssDatabaseTest, FileRowsOfAnExistingDatabase) {
    // Sizes in sysfiles are counted in pages of 8 KB, so 128 pages make 1 MB. Growth comes back
    // with its unit: 10 with the percent status bit set reads "10%", 256 pages read "2MB", and 8
    // pages, no whole number of megabytes, read "64KB". The percent test must come first, because
    // a percentage is not a page count. A maxsize of -1 is passed on undivided.
    EXPECT_EQ(
        MssDatabaseFilesSql("sales"),
        (Lines{"select 'Device'=convert(sysname,f.name),'File'=f.filename,'SizeMB'=f.size/128,groupid,",
               "'growth'=case when f.status & 1048576 = 1048576 then convert(varchar(12),f.growth)+'%'",
               "when f.growth % 128 = 0 then convert(varchar(12),f.growth/128)+'MB'",
               "else convert(varchar(12),f.growth*8)+'KB' end,",
               "'maxsize'=case when f.maxsize = -1 then -1 else f.maxsize/128 end",
               "from sales..sysfiles f"}));
    // Inside brackets a closing bracket is doubled, so a]b becomes [a]]b]. A single one would end
    // the name after the a.
    EXPECT_EQ(MssDatabaseFilesSql("a]b").back(), "from [a]]b]..sysfiles f");
    // Rows arrive as text with "^" between the cells. The groupid cell turns into the file type, 0
    // into Log and 1 into Data, and its heading becomes Type. A maxsize of -1 becomes Unlimited,
    // while 2560 and the growth cells pass unchanged. The header stays as row 0, the shape
    // MssDatabaseInput's grid uses.
    const auto rows =
        MssFileLayout({"Device^File^SizeMB^groupid^growth^maxsize", "sales_data^C:\\d.mdf^3000^1^10^-1",
                       "sales_log^C:\\l.ldf^1^0^128^2560"});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (Lines{"Device", "File", "SizeMB", "Type", "growth", "maxsize"}));
    EXPECT_EQ(rows[1], (Lines{"sales_data", "C:\\d.mdf", "3000", "Data", "10", "Unlimited"}));
    EXPECT_EQ(rows[2], (Lines{"sales_log", "C:\\l.ldf", "1", "Log", "128", "2560"}));
}

// Both passwords contain a quote so that every statement carrying one also shows the doubling. The
// default database differs from the loaded one; if they were equal, Modify would have nothing to
// send.
MssLoginInput Login(MssLoginInput::Action action) {
    MssLoginInput in;
    in.action = action;
    in.login = "joe";
    in.password = "it's";
    in.defaultDb = "pubs";
    in.loadedDefaultDb = "master";
    in.newPassword = "n'w";
    in.lockCaption = "Lock";
    return in;
}

TEST(MssLoginTest, StatementsInBothForms) {
    using A = MssLoginInput::Action;
    // Changing the password sends the old one only in the 2000 form, as the first argument of
    // sp_password. ALTER LOGIN in the 2005 form carries just the new one. Modify uses sp_defaultdb
    // in the 2005 form too. The doubled blank in "create login  joe" belongs to the exact text.
    const struct {
        int version;
        MssLoginInput in;
        Lines statements;
        std::string caption;
    } cases[] = {
        {20050,
         Login(A::Add),
         {"create login  joe with password = N'it''s' ,default_database= pubs"},
         "Login Add"},
        {20000,
         Login(A::Add),
         {"exec sp_addlogin @loginame=N'joe',@passwd=N'it''s',@defdb=N'pubs'"},
         "Login Add"},
        {20050, Login(A::Modify), {"exec sp_defaultdb @loginame=N'joe',@defdb=N'pubs'"}, "Login Modify "},
        {20050, Login(A::Drop), {"drop login joe"}, "Login Drop "},
        {20000, Login(A::Drop), {"exec sp_droplogin joe"}, "Login Drop "},
        {20050, Login(A::ChangePass), {"alter login joe with password =N'n''w'"}, "Password Change"},
        {20000, Login(A::ChangePass), {"exec sp_password N'it''s',N'n''w',N'joe'"}, "Password Change"},
        {20050, Login(A::Lock), {"alter login joe enable"}, "Account Enabled"},
    };
    for (const auto& c : cases) {
        // The version number is turned into its form first; MssLoginAction never sees the number
        // itself.
        const AdminAction a = MssLoginAction(MssForm(c.version), c.in);
        EXPECT_EQ(a.statements, c.statements) << c.version << " " << c.caption;
        EXPECT_EQ(a.caption, c.caption);
        EXPECT_TRUE(a.useMaster);
    }
}

TEST(MssLoginTest, EdgeCasesOfTheLoginForms) {
    using A = MssLoginInput::Action;
    // When the chosen default database equals the loaded one, Modify has no change to make and
    // returns no statements.
    MssLoginInput in = Login(A::Modify);
    in.defaultDb = in.loadedDefaultDb;
    EXPECT_TRUE(MssLoginAction(MssForm(20000), in).statements.empty());
    // The placeholder shown for a loaded login is no old password.
    in = Login(A::ChangePass);
    in.password = "*****";
    // NULL stands unquoted in the place of the old password. As N'NULL' or N'*****' it would be
    // compared as an actual password.
    EXPECT_EQ(MssLoginAction(MssForm(20000), in).statements,
              (Lines{"exec sp_password NULL,N'n''w',N'joe'"}));
    // On 2000 an emptied box is handled like the placeholder, so the password can be set without
    // the old one.
    in.password.clear();
    EXPECT_EQ(MssLoginAction(MssForm(20000), in).statements,
              (Lines{"exec sp_password NULL,N'n''w',N'joe'"}));
    // From 2005 on the cleared old-password box sends nothing and says what is missing.
    EXPECT_TRUE(MssLoginAction(MssForm(20050), in).statements.empty());
    EXPECT_EQ(MssLoginAction(MssForm(20050), in).stop, "No Old Password ");
    in = Login(A::Lock);
    in.lockCaption = "Disable";
    EXPECT_EQ(MssLoginAction(MssForm(20050), in).statements, (Lines{"alter login joe disable"}));
    // SQL Server never had sp_locklogin, and before 2005 no lock at all: refused, nothing sent.
    for (int version : {20000, 70})
        for (const char* caption : {"Lock", "Unlock"}) {
            in.lockCaption = caption;
            const AdminAction refused = MssLoginAction(MssForm(version), in);
            EXPECT_TRUE(refused.statements.empty()) << version << caption;
            EXPECT_EQ(refused.stop,
                      "SQL Server 7.0 and 2000 cannot lock or disable a login; nothing is sent (from SQL "
                      "Server 2005 on it is disabled)")
                << version << caption;
        }
    in = Login(A::Add);
    in.login = "DOM\\bob";
    EXPECT_EQ(MssLoginAction(MssForm(20050), in).statements,
              (Lines{"create login  [DOM\\bob] with password = N'it''s' ,default_database= pubs"}));
    const struct {
        A action;
        std::string field, stop;
    } stops[] = {{A::Add, "login", "No Login Name"},
                 {A::Add, "password", "No Password Name"},
                 {A::Add, "db", "No Default database Name"},
                 {A::ChangePass, "new", "No New Password "},
                 {A::Drop, "login", "No Login Name"}};
    // Every case starts from a complete login and clears one field, so the message can be traced
    // to that field. The stop texts are compared whole, including the trailing blank of "No New
    // Password ".
    for (const auto& s : stops) {
        MssLoginInput bad = Login(s.action);
        if (s.field == "login") bad.login.clear();
        if (s.field == "password") bad.password.clear();
        if (s.field == "db") bad.defaultDb.clear();
        if (s.field == "new") bad.newPassword.clear();
        EXPECT_EQ(MssLoginAction(MssForm(20050), bad).stop, s.stop);
    }
}

// The search is for the doubled spellings, because the passwords stand in the script as SQL
// literals: it's is written it''s. Looking for the plain form would find nothing even in unmasked
// text. Only the 2000 password change carries both passwords; in the other cases one of the two
// searches has nothing to find.
TEST(MssLoginTest, ConfirmationsHideThePasswords) {
    using A = MssLoginInput::Action;
    for (int v : {20000, 20050}) {
        for (A action : {A::Add, A::ChangePass}) {
            const std::string text = AdminScriptText(MssLoginAction(MssForm(v), Login(action)).statements);
            const std::string masked = MaskSecrets(text);
            EXPECT_EQ(masked.find("it''s"), std::string::npos) << masked;
            EXPECT_EQ(masked.find("n''w"), std::string::npos) << masked;
        }
    }
}

// Add and change password on SQL Server 2000 (sp_addlogin, sp_password with and without the old
// password) and 2005 on (create and alter login): every password hidden whole in the confirmation.
TEST(MssLoginTest, EveryPasswordIsMaskedWholeInEveryForm) {
    using A = MssLoginInput::Action;
    // The loops give eight combinations. The untyped old password matters most for the 2000
    // password change: the first argument is then NULL, and the new password is the first literal
    // after it, so masking cannot rely on a fixed count of literals.
    for (int v : {20000, 20050})
        for (A action : {A::Add, A::ChangePass})
            for (bool oldTyped : {true, false})
                ExpectEveryPasswordMaskedWhole(std::to_string(v), [&](const std::string& password) {
                    MssLoginInput in = Login(action);
                    in.password = oldTyped ? password : "*****";
                    in.newPassword = password;
                    return AdminScriptText(MssLoginAction(MssForm(v), in).statements);
                });
}

TEST(MssLoginTest, CatalogueReads) {
    // Types U and S are Windows logins and SQL logins. Windows groups, server roles and the other
    // principals in this view are left out of the list.
    EXPECT_EQ(MssLoginListSql(MssForm(20050), ""),
              (Lines{"select name,default_database_name,type_desc,is_disabled,create_date,modify_date",
                     "from sys.server_principals", "where type in ('U','S')", "order by 1"}));
    EXPECT_EQ(
        MssLoginListSql(MssForm(20000), ""),
        (Lines{"select "
               "'name'=convert(nvarchar(128),name),'dbname'=convert(nvarchar(128),dbname),createdate from "
               "master..syslogins ",
               "where name is not null ", "order by 1"}));
    // One row holds the default database and then a flag for each server role. MssHeldServerRoles
    // reads these flags by position, so the column order here and the role order there must stay
    // the same.
    EXPECT_EQ(MssLoginRolesSql(MssForm(20000), "joe"),
              (Lines{"select convert(sysname,dbname),sysadmin,securityadmin,serveradmin",
                     ",setupadmin,processadmin,diskadmin,dbcreator,bulkadmin", "from master..syslogins",
                     "where name = N'joe'"}));
    // The 7.0 form ends at dbcreator and does not ask for bulkadmin, which would be an unknown
    // column there.
    EXPECT_EQ(MssLoginRolesSql(MssForm(70), "joe")[1], ",setupadmin,processadmin,diskadmin,dbcreator");
    EXPECT_EQ(MssLoginRolesSql(MssForm(20050), "o'neil")[6], "AND SP1.[name] = N'o''neil'");
    // The first cell is the default database and is skipped. Of the flags that follow, the first,
    // sixth and eighth are 1, which gives sysadmin, diskadmin and bulkadmin.
    EXPECT_EQ(MssHeldServerRoles(MssForm(20000), {"master^1^0^0^0^0^1^0^1"}),
              (Lines{"sysadmin", "diskadmin", "bulkadmin"}));
    // The 7.0 form knows seven roles. The seventh flag gives dbcreator, and the eighth is ignored
    // although it is 1.
    EXPECT_EQ(MssHeldServerRoles(MssForm(70), {"master^0^0^0^0^0^0^1^1"}), (Lines{"dbcreator"}));
    // In the 2005 form the rows are role names, one per row, and not flags.
    EXPECT_EQ(MssHeldServerRoles(MssForm(20050), {"sysadmin", "dbcreator"}),
              (Lines{"sysadmin", "dbcreator"}));
    // The statement returns a row only for a disabled login. No row can mean an enabled login or
    // one that does not exist.
    EXPECT_EQ(MssLoginStatusSql("joe"), (Lines{"select is_disabled ", "from sys.server_principals",
                                               "where name = N'joe' and is_disabled > 0 "}));
}

// The wanted ticks are compared with the roles held, and only differences are sent. sysadmin is
// ticked and not held, so it is added; dbcreator is held and not ticked, so it is dropped;
// diskadmin is both and gives nothing.
TEST(MssLoginTest, ServerRoleChangesAgainstTheHeldRoles) {
    EXPECT_EQ(
        MssServerRoleStatements("joe", {{"sysadmin", true}, {"dbcreator", false}, {"diskadmin", true}},
                                {"dbcreator", "diskadmin"}),
        (Lines{"exec sp_addsrvrolemember @loginame=N'joe',@rolename=N'sysadmin'",
               "exec sp_dropsrvrolemember @loginame=N'joe',@rolename=N'dbcreator'"}));
    // A role that is neither ticked nor held gives nothing, so an unchanged list leads to an empty
    // script.
    EXPECT_TRUE(MssServerRoleStatements("joe", {{"sysadmin", false}}, {}).empty());
}

// Two forms are passed because a copy runs on another server than the session. Add and Drop follow
// the session's form, Copy the target's: from a 2000 session to a 2005 target the text is "create
// role".
TEST(MssRoleTest, StatementsInBothFormsRunInTheSessionDatabase) {
    using A = MssRoleInput::Action;
    const MssVersionForm y05 = MssForm(20050), y00 = MssForm(20000);
    const struct {
        MssVersionForm form, target;
        MssRoleInput in;
        Lines statements;
        std::string caption;
    } cases[] = {
        {y05, y05, {A::Add, "clerks"}, {"create role clerks"}, "Role Add"},
        {y00, y05, {A::Add, "clerks"}, {"exec sp_addgroup clerks"}, "Group Add"},
        {y05, y05, {A::Drop, "my role"}, {"drop role [my role]"}, "Role Drop"},
        {y00, y05, {A::Drop, "my role"}, {"exec sp_dropgroup N'my role'"}, "Group Drop"},
        {y00, y05, {A::Copy, "clerks"}, {"create role clerks"}, "Role Replicate"},
        {y05, y00, {A::Copy, "clerks"}, {"exec sp_addgroup N'clerks'"}, "Role Replicate"},
    };
    for (const auto& c : cases) {
        const AdminAction a = MssRoleAction(c.form, c.target, c.in);
        EXPECT_EQ(a.statements, c.statements);
        EXPECT_EQ(a.caption, c.caption);
        // Roles belong to a database, so the action must not switch to master; it would create or
        // drop the role there.
        EXPECT_FALSE(a.useMaster);
        // The runner has to agree with the form used for the text: Copy is written for the target
        // and must also run there.
        EXPECT_EQ(a.runner, c.in.action == A::Copy ? AdminRunner::Target : AdminRunner::Session);
    }
    EXPECT_EQ(MssRoleAction(y05, y05, {A::Add, ""}).stop, "No Role Name");
    // In sysusers the ids above 16383 belong to roles and groups, and 0 is public. Users have
    // lower ids and are left out.
    EXPECT_EQ(MssRoleListSql(MssForm(70), "pubs", ""),
              (Lines{"select 'Server Role'=convert(nvarchar(128),name) from pubs..sysusers ",
                     "where uid > 16383 or uid = 0 ", "order by 1"}));
    EXPECT_EQ(MssRoleListSql(y00, "pubs", ""), MssRoleListSql(MssForm(70), "pubs", ""));
    // This text does not name pubs. sys.database_principals shows the current database, so the
    // list is right only when the session is already in the wanted one.
    EXPECT_EQ(MssRoleListSql(y05, "pubs", ""),
              (Lines{"select name,create_date", "from sys.database_principals", "where type = 'R' ",
                     "order by 1"}));
}

TEST(MssUserTest, StatementsInBothForms) {
    using A = MssUserInput::Action;
    const MssVersionForm y05 = MssForm(20050), y00 = MssForm(20000);
    // The input lists the action, user, login, group, the group to change to, the default schema
    // and the flag for a user without login. The group line of sp_adduser appears only when a
    // group is given. In the 2000 form the lines after ELSE are one statement spread over several
    // lines, so their order matters.
    const struct {
        MssVersionForm form, target;
        MssUserInput in;
        Lines statements;
        std::string caption;
    } cases[] = {
        {y05, y05, {A::Add, "ann", "ann", "", ""}, {"create user ann for login ann"}, "User Add"},
        {y00,
         y05,
         {A::Add, "ann", "ann", "staff", ""},
         {"IF EXISTS (select '1' from sysusers Where uid = USER_ID(N'ann'))",
          "  raiserror ('User %s already exists in this database', 16, 1, N'ann')", "ELSE",
          "exec sp_adduser @loginame=N'ann'", ",@name_in_db =N'ann'", ",@grpname =N'staff'"},
         "User Add"},
        {y00,
         y05,
         {A::Add, "ann", "DOM\\ann", "", ""},
         {"IF EXISTS (select '1' from sysusers Where uid = USER_ID(N'ann'))",
          "  raiserror ('User %s already exists in this database', 16, 1, N'ann')", "ELSE",
          "exec sp_adduser @loginame=N'DOM\\ann'", ",@name_in_db =N'ann'"},
         "User Add"},
        {y05, y05, {A::Drop, "ann", "", "", ""}, {"drop user ann"}, "User Drop"},
        {y00,
         y05,
         {A::Drop, "ann", "", "", ""},
         {"IF EXISTS (select '1' from sysusers Where uid = USER_ID(N'ann'))", "Begin",
          "exec sp_dropuser N'ann'", "End"},
         "User Drop"},
        {y00,
         y05,
         {A::ChangeGroup, "ann", "", "", "staff"},
         {"exec sp_changegroup staff,ann"},
         "Group / Role Chang"},
        {y05,
         y05,
         {A::ChangeGroup, "ann", "", "", "clerks"},
         {"exec sp_addrolemember N'clerks',N'ann'"},
         "Group / Role Chang"},
        {y05, y05, {A::Modify, "ann", "", "", ""}, {}, "User Modify"},
        {y00,
         y05,
         {A::Copy, "ann", "ann", "staff", ""},
         {"CREATE USER ann FOR LOGIN ann"},
         "User replicate"},
        // As read: the default schema kept, a user without login copied as one.
        {y05,
         y05,
         {A::Copy, "ann", "ann", "ann", "", "staging"},
         {"CREATE USER ann FOR LOGIN ann WITH DEFAULT_SCHEMA = staging"},
         "User replicate"},
        {y05,
         y05,
         {A::Copy, "etl proxy", "", "", "", "etl", true},
         {"CREATE USER [etl proxy] WITHOUT LOGIN WITH DEFAULT_SCHEMA = etl"},
         "User replicate"},
        {y00,
         y00,
         {A::Copy, "ann", "ann", "staff", ""},
         {"Exec sp_adduser N'ann',N'ann',N'staff'"},
         "User replicate"},
        // From a 2005 session the group box holds the login: no group goes to an older target.
        {y05, y00, {A::Copy, "ann", "ann", "ann", ""}, {"Exec sp_adduser N'ann',N'ann'"}, "User replicate"},
    };
    for (const auto& c : cases) {
        // As with roles, Copy takes the target's form. Copying ann with group staff from 2000 to
        // 2005 gives a plain CREATE USER, because that statement has no place for a group; from
        // 2000 to 2000 staff is passed as the third argument.
        const AdminAction a = MssUserAction(c.form, c.target, c.in);
        EXPECT_EQ(a.statements, c.statements) << c.caption;
        EXPECT_EQ(a.caption, c.caption);
        EXPECT_FALSE(a.useMaster);
    }
    EXPECT_EQ(MssUserAction(y05, y05, {A::Add, "", "x", "", ""}).stop, "No User Name");
    // "use pubs" stands in its own batch, closed by "go", so that the procedure runs in that
    // database. The names are quoted literals here, with o'hara doubled.
    EXPECT_EQ(MssTargetMembershipScript("pubs", "clerks", "o'hara"),
              (Lines{"use pubs", "go", "exec sp_addrolemember N'clerks',N'o''hara'"}));
    // The held role is spelled DB_OWNER and the unticked one db_owner. They match without regard
    // to case, otherwise the drop would be missed. The statement uses the spelling of the ticked
    // list.
    EXPECT_EQ(
        MssMembershipStatements("ann", {{"clerks", true}, {"db_owner", false}}, {"DB_OWNER"}),
        (Lines{"exec sp_addrolemember N'clerks',N'ann'", "exec sp_droprolemember N'db_owner',N'ann'"}));
}

// The role names to tick go back into the membership procedures: read whole, not cut to 30.
TEST(MssUserTest, RolesToTickAreReadWhole) {
    // The wider of the two conditions is shared with the role list above: ids over 16383, plus 0
    // for public.
    EXPECT_EQ(MssDatabaseRolesSql(MssVersionForm::Y2000),
              (Lines{"select distinct 'role member'=convert(sysname,name) from sysusers ",
                     "where uid > 16383 or uid = 0 "}));
    // From 2005 a role made by CREATE ROLE has an id among the users' (5, 6 ...): read by its kind.
    EXPECT_EQ(MssDatabaseRolesSql(MssVersionForm::Y2005),
              (Lines{"select 'role member'=convert(sysname,name) from sys.database_principals ",
                     "where type = 'R' order by 1"}));
    // Fixed server roles are read the same way for all versions, so this statement takes no form.
    EXPECT_EQ(MssServerRolesSql(),
              (Lines{"select 'Server Role'=convert(sysname,name) from master..spt_values",
                     "where type = 'SRV' and low = 0 ", "order by 1"}));
}

// "ALL" leads the listed objects because it is a choice in the same box; it is no object and must
// not reach a statement. The permission lists and the held grants start empty, which the "Nothing
// to Grant ?" check below relies on.
MssObjectGrantInput Grant(bool grant) {
    MssObjectGrantInput in;
    in.grant = grant;
    in.owner = "dbo";
    in.grantee = "guest";
    in.object = "authors";
    in.listedObjects = {"ALL", "authors", "titles", "sales"};
    return in;
}

TEST(MssPermissionTest, ObjectGrantsAndRevokes) {
    MssObjectGrantInput in = Grant(true);
    // Permission, column and option are three parallel lists: one index across them makes one row.
    // An empty column means the whole object.
    in.lists.grant = {"Select"};
    in.lists.column = {""};
    in.lists.option = {""};
    AdminAction a = MssObjectGrantAction(in);
    EXPECT_EQ(a.statements, (Lines{"GRANT Select ON dbo.authors TO guest"}));
    // Object grants ask for the Own runner, unlike the device, role and user actions, which ask
    // for Session or Target.
    EXPECT_EQ(a.runner, AdminRunner::Own);
    EXPECT_EQ(a.caption, "Grant");
    in.lists.column = {"au_id"};
    in.lists.option = {"YES"};
    EXPECT_EQ(MssObjectGrantAction(in).statements,
              (Lines{"GRANT Select ON dbo.authors(au_id) TO guest", "WITH GRANT OPTION"}));
    // "ALL": every listed object, the rows in order; a place kept by a moved row gives nothing.
    in = Grant(true);
    in.object = "ALL";
    in.lists.grant = {"Select", "", "Update"};
    in.lists.column = {"", "", ""};
    in.lists.option = {"", "", ""};
    // The permission is the outer loop and the object the inner one. Two filled rows over three
    // objects give six statements, and "ALL" itself gives none.
    EXPECT_EQ(MssObjectGrantAction(in).statements,
              (Lines{"GRANT Select ON dbo.authors TO guest", "GRANT Select ON dbo.titles TO guest",
                     "GRANT Select ON dbo.sales TO guest", "GRANT Update ON dbo.authors TO guest",
                     "GRANT Update ON dbo.titles TO guest", "GRANT Update ON dbo.sales TO guest"}));
    // The grant over "ALL" has to be confirmed; the one on authors alone, further down, does not.
    EXPECT_TRUE(MssObjectGrantAction(in).confirm);
    // What Get read as held is not granted again; a revoke goes where the grant is held.
    in = Grant(true);
    in.lists.grant = {"Select", "Update"};
    in.lists.column = {"", ""};
    in.lists.option = {"", ""};
    // A held grant is the permission, its column and its option, followed by the object. The
    // lower-case "select" still matches the offered "Select"; a case-sensitive comparison would
    // grant it again.
    in.held = {{{"select", "", ""}, "authors"}};
    EXPECT_EQ(MssObjectGrantAction(in).statements, (Lines{"GRANT Update ON dbo.authors TO guest"}));
    EXPECT_FALSE(MssObjectGrantAction(in).confirm);
    in.lists.grant = {"Select"};
    // The only row left is already held, so nothing remains to send. This gives the same stop as
    // an empty list.
    EXPECT_EQ(MssObjectGrantAction(in).stop, "Nothing to Grant ?");
    in = Grant(false);
    in.grantee = "my role";
    // A revoke row carries its option with it. "YES" means the grantee could pass the permission
    // on, so the statement needs CASCADE.
    in.lists.revoke = {{"Update", "", "YES"}};
    in.held = {{{"Update", "", "YES"}, "authors"}};
    EXPECT_EQ(MssObjectGrantAction(in).statements,
              (Lines{"REVOKE Update ON dbo.authors FROM [my role]", "CASCADE"}));
    EXPECT_EQ(MssObjectGrantAction(Grant(true)).stop, "Nothing to Grant ?");
    EXPECT_EQ(MssObjectGrantAction(Grant(false)).stop, "Nothing to Revoke ");
    in = Grant(true);
    // The lists are empty here too, yet the message names the missing object. The boxes are
    // checked before the lists.
    in.object.clear();
    EXPECT_EQ(MssObjectGrantAction(in).stop, "No Object Name");
    in = Grant(true);
    in.owner.clear();
    EXPECT_EQ(MssObjectGrantAction(in).stop, "No User/Group ");
}

// What the grantee holds of the database's permissions, read with its state: a grant, one with its
// grant option (revoked with CASCADE, else Msg 4611) and a DENY, which a grant would lift and is left
// out, said. From 2005 every permission of the database class, as offered, not the CREATE ones alone.
TEST(MssPermissionTest, CommandGrantsAndRevokesByHeldState) {
    struct Case {
        const char* what;
        // The input reads: grant or revoke, the grantee, the permissions to grant, those to
        // revoke, and what is held now.
        MssCommandGrantInput in;
        Lines statements;
        std::string stop;
        Lines notes;
    };
    // The third cell is the state: NO for a plain grant, YES for one with grant option, DENY for a
    // denial. "create table" is in lower case to show that the match ignores case; the statement
    // then uses the spelling of the picked permission.
    const std::vector<GrantListRow> held = {{"ALTER ANY SCHEMA", "", "NO"},
                                            {"BACKUP DATABASE", "", "YES"},
                                            {"CREATE PROCEDURE", "", "DENY"},
                                            {"create table", "", "NO"}};
    // BACKUP DATABASE is held with grant option, so its revoke gets CASCADE and a new grant of it
    // is dropped without a note, since nothing is lost. A grant that meets a DENY is reported. If
    // other statements remain the report goes to the notes; if none do, it is added to the stop
    // text and the notes stay empty.
    const std::vector<Case> cases = {
        {"revokes as held, CASCADE for a grant option",
         {false, "joe", {}, {"BACKUP DATABASE", "ALTER ANY SCHEMA", "CREATE TABLE"}, held},
         {"REVOKE BACKUP DATABASE FROM joe CASCADE", "REVOKE ALTER ANY SCHEMA FROM joe",
          "REVOKE CREATE TABLE FROM joe"},
         "",
         {}},
        {"a DENY is no grant to revoke",
         {false, "joe", {}, {"CREATE PROCEDURE"}, held},
         {},
         "Nothing to Revoke ",
         {}},
        {"a grant of what is not held",
         {true, "joe", {"BACKUP DATABASE", "CREATE VIEW"}, {}, held},
         {"GRANT CREATE VIEW TO joe"},
         "",
         {}},
        {"a grant over a DENY is left out and said",
         {true, "joe", {"CREATE PROCEDURE", "CREATE VIEW"}, {}, held},
         {"GRANT CREATE VIEW TO joe"},
         "",
         {"CREATE PROCEDURE: denied to joe, not granted"}},
        {"nothing but a DENY to grant",
         {true, "joe", {"CREATE PROCEDURE"}, {}, held},
         {},
         "Nothing to Grant \n\nLeft out:\nCREATE PROCEDURE: denied to joe, not granted",
         {}},
        {"no grantee", {true, "", {"x"}, {}, {}}, {}, "must select user/group", {}},
        {"nothing moved", {true, "guest", {}, {}, {}}, {}, "Nothing to Grant ", {}},
        {"a revoke of what is not held", {false, "guest", {"x"}, {}, {}}, {}, "Nothing to Revoke ", {}},
    };
    for (const Case& c : cases) {
        const AdminAction a = MssCommandGrantAction(c.in);
        EXPECT_EQ(a.statements, c.statements) << c.what;
        EXPECT_EQ(a.stop, c.stop) << c.what;
        EXPECT_EQ(a.notes, c.notes) << c.what;
        // Confirmation is asked exactly when something was left out of a script that still runs,
        // so the user sees the gap before it is sent.
        EXPECT_EQ(a.confirm, !c.notes.empty()) << c.what;
    }
    // Class 0 is the database itself, which keeps object and schema permissions out. State W is a
    // grant with grant option, G a plain grant and D a denial. 20130 takes the same form as 20050.
    EXPECT_EQ(MssHeldCommandsSql(MssForm(20130), "pubs", "o'neil"),
              (Lines{"use pubs", "go", "select p.permission_name,",
                     "case p.state when 'W' then 'YES' when 'D' then 'DENY' else 'NO' end",
                     "from sys.database_permissions p", "where p.class = 0",
                     "and p.grantee_principal_id = database_principal_id(N'o''neil')",
                     "and p.state in ('G','W','D')", "order by 1"}));
    // sysprotects uses numbers for the same states: 204 is a grant with grant option, 205 a plain
    // grant and 206 a denial. This older form is limited to names beginning with "create", and the
    // names come from spt_values by the action number.
    EXPECT_EQ(MssHeldCommandsSql(MssForm(20000), "pubs", "joe"),
              (Lines{"use pubs", "go",
                     "select convert(sysname,v.name),case p.protecttype when 204 then 'YES' when 206 then "
                     "'DENY' else 'NO' end from pubs..sysprotects p,master..spt_values v",
                     "where p.uid = user_id(N'joe')", "and v.name like 'create%' ",
                     "and p.action = v.number", "and p.protecttype in (204,205,206)", "order by 1"}));
}

// joe is denied SELECT on dbo.salaries and holds SELECT on dbo.staff: a grant of SELECT over "ALL"
// goes to the other objects, and the DENY stays, said; on salaries alone nothing is sent. Get reads
// grants and denies of every listed object, by object.
TEST(MssPermissionTest, ADenyUnderAllIsKept) {
    // The cells are permission, column, state and object. Nothing between the first two separators
    // means the permission covers the whole object.
    const std::vector<HeldGrant> held = MssHeldGrants({"SELECT^^DENY^salaries", "SELECT^^NO^staff"});
    EXPECT_EQ(held, (std::vector<HeldGrant>{{{"SELECT", "", "DENY"}, "salaries"},
                                            {{"SELECT", "", "NO"}, "staff"}}));
    MssObjectGrantInput in = Grant(true);
    in.grantee = "joe";
    in.object = "ALL";
    in.listedObjects = {"ALL", "orders", "salaries", "staff"};
    in.held = held;
    // The grant list shows what Get read; SELECT is still offered (orders lacks it) and added.
    ShowHeldGrants(in.lists, held);
    // A permission leaves the offer only when all chosen objects have it, granted or denied.
    // SELECT is recorded for salaries and staff but not for orders, so it stays. The "ALL" in the
    // result is the permission of that name, not the choice of objects.
    EXPECT_EQ(
        OfferedPermissions(MssPermissionWords("Table"), held, MssGrantObjects("ALL", in.listedObjects)),
        (Lines{"ALL", "Delete", "Insert", "References", "Select", "Update"}));
    // Only the permission list grows. The new row has no entry in the column and option lists, and
    // the statement below shows it is taken as whole object without grant option.
    in.lists.grant.push_back("Select");
    const AdminAction a = MssObjectGrantAction(in);
    // Of the three objects, staff already holds SELECT and salaries is denied it, so one statement
    // is left. The rows that merely show what is held produce no statements of their own.
    EXPECT_EQ(a.statements, (Lines{"GRANT Select ON dbo.orders TO joe"}));
    // The skipped denial is reported, but the skipped grant on staff is not: there the user
    // already has what was asked for.
    EXPECT_EQ(a.notes, (Lines{"Select on dbo.salaries: denied to joe, not granted"}));
    EXPECT_TRUE(a.confirm);
    // On salaries alone: the DENY shows in the grant list, SELECT is not offered, and a Select added
    // anyway is refused with the reason.
    in.object = "salaries";
    in.held = {held[0]};
    // With salaries as the only object, the denial alone is enough to take Select out of the
    // offer.
    EXPECT_EQ(OfferedPermissions(MssPermissionWords("Table"), in.held, {"salaries"}),
              (Lines{"ALL", "Delete", "Insert", "References", "Update"}));
    // The first row is the denial as displayed, marked by its DENY option; the second is the
    // Select added by hand. The stop names "Select", the added row, and mentions it once.
    in.lists = {};
    in.lists.grant = {"SELECT", "Select"};
    in.lists.option = {"DENY", ""};
    EXPECT_EQ(MssObjectGrantAction(in).stop,
              "Nothing to Grant ?\n\nLeft out:\nSelect on dbo.salaries: denied to joe, not granted");
    // Revoking the DENY row lifts it, as asked.
    in.grant = false;
    // The DENY state of the row matches the held one, so it is found and revoked. No CASCADE
    // follows, because that goes with the "YES" option.
    in.lists.revoke = {{"SELECT", "", "DENY"}};
    EXPECT_EQ(MssObjectGrantAction(in).statements, (Lines{"REVOKE SELECT ON dbo.salaries FROM joe"}));
}

TEST(MssPermissionTest, HeldGrantsAndDeniesByObject) {
    const Lines y05 = MssHeldGrantsSql(MssForm(20050), "pubs", "dbo", "Table", "authors", "guest");
    // A minor_id above 0 is a column number, and 0 means the permission is on the whole object,
    // shown as an empty column. The four result columns are in the order MssHeldGrants splits
    // them: permission, column, state, object.
    EXPECT_EQ(y05, (Lines{"select p.permission_name,",
                          "case when p.minor_id > 0 then col_name(p.major_id, p.minor_id) else '' end,",
                          "case p.state when 'W' then 'YES' when 'D' then 'DENY' else 'NO' end,o.name",
                          "from sys.database_permissions p, sys.objects o",
                          "where p.class = 1 and p.major_id = o.object_id", "and p.state in ('G','W','D')",
                          "and schema_name(o.schema_id) = N'dbo'", "and o.name = N'authors'",
                          "and user_name(p.grantee_principal_id) = N'guest'", "order by 4,1"}));
    // "ALL": every object of the owner and type.
    const Lines all = MssHeldGrantsSql(MssForm(20050), "pubs", "dbo", "View", "ALL", "guest");
    // The type condition takes the place the object name had in the statement above, so the
    // grantee line after it keeps its position. A named object needs no type condition.
    EXPECT_EQ(all[7], "and o.type = 'V'");
    EXPECT_EQ(all[8], "and user_name(p.grantee_principal_id) = N'guest'");
    const Lines y00 = MssHeldGrantsSql(MssForm(20000), "pubs", "dbo", "Table", "o'x", "guest");
    EXPECT_EQ(y00[0],
              "select v.name, isnull(col_name(p.id, c.number),''), case p.protecttype when 204 then 'YES' "
              "when 206 then 'DENY' else 'NO' end,o.name");
    // Column permissions are kept as a bitmap. c.low picks the byte and c.high the bit in it, so
    // the join yields one row for each column whose bit is set.
    EXPECT_EQ(y00[4], " and convert(tinyint,substring(p.columns,c.low,1)) & c.high != 0");
    EXPECT_EQ(y00[5], "where p.protecttype in (204,205,206)");
    EXPECT_EQ(y00[6], "and user_name(o.uid) = N'dbo'");
    EXPECT_EQ(y00[7], "and o.name = N'o''x'");
    EXPECT_EQ(MssPermissionWords("SProc"), (Lines{"Execute"}));
    // An unknown object type offers no permissions instead of falling back to those of a table.
    EXPECT_TRUE(MssPermissionWords("Other").empty());
    // The 2000 form names the database in the statement. The 2005 form reads sys.procedures of the
    // current database, so the session has to be in pubs already.
    EXPECT_EQ(MssObjectNamesSql(MssForm(20000), "pubs", "View", "dbo"),
              (Lines{"Select 'name'=convert(sysname,name) from pubs..sysobjects where type = 'V' ",
                     "and user_name(uid) = N'dbo'", "order by 1"}));
    EXPECT_EQ(MssObjectNamesSql(MssForm(20050), "pubs", "SProc", "dbo"),
              (Lines{"Select 'name'=convert(sysname,name) from sys.procedures  where type = 'P' ",
                     "and schema_name(schema_id) = N'dbo'", "order by 1"}));
}

// The owners offered are those the object lists filter by: from 2005 the schemas objects have (a
// schema made by CREATE SCHEMA owns its objects under no user's id), users before.
TEST(MssPermissionTest, OwnersAndColumnsFollowTheOwnerOfTheVersion) {
    EXPECT_EQ(
        MssOwnersSql(MssForm(20050), "sales"),
        (Lines{"select distinct convert(sysname,schema_name(uid)) from sales..sysobjects order by 1"}));
    EXPECT_EQ(MssOwnersSql(MssForm(20000), "sales"),
              (Lines{"select distinct convert(sysname,user_name(uid)) from sales..sysobjects order by 1"}));
    EXPECT_EQ(MssColumnsSql(MssForm(20080), "sales", "orders", "staging")[5],
              "and schema_name(c.uid) = N'staging'");
    EXPECT_EQ(MssColumnsSql(MssForm(20000), "sales", "orders", "staging")[5],
              "and user_name(c.uid) = N'staging'");
    const Lines report =
        MssPermissionReportSql(MssForm(20000), MssReportKind::Owner, "staging", "Table", "", "");
    // The line is searched for in the whole report, so this check does not depend on where the
    // condition stands. Object and grantee are empty, leaving the owner as the narrowing under
    // test.
    EXPECT_NE(std::find(report.begin(), report.end(), "where user_name(o.uid) = N'staging'"), report.end());
}

TEST(MssPermissionTest, ReportShowsDeniesAndReadsTheObjectsOfTheOwner) {
    // Sorting by 7 and 3 means by grantor and then by object name. The numbers count the select
    // list, so a column added before the grantor would change the sorting silently. The empty
    // grantee adds no condition.
    EXPECT_EQ(
        MssPermissionReportSql(MssForm(20050), MssReportKind::Object, "dbo", "Table", "authors", ""),
        (Lines{
            "select 'ObjType'=case o.type when 'U' then 'Table' when 'V' then 'View' when 'P' then 'SProc' "
            "else o.type end,",
            "'Permission'=p.permission_name,'Object'=o.name,",
            "'Column'=case when p.minor_id > 0 then col_name(p.major_id, p.minor_id) else '' end,",
            "'WithGrantOption'=case p.state when 'W' then 'YES' when 'D' then 'DENY' else 'NO' end,",
            "'grantedto'=user_name(p.grantee_principal_id),'grantor'=user_name(p.grantor_principal_id),",
            "'UserType'=case g.type when 'R' then 'ROLE' when 'A' then 'ROLE' else 'USER' end",
            "from sys.database_permissions p join sys.objects o on p.major_id = o.object_id",
            "join sys.database_principals g on g.principal_id = p.grantee_principal_id",
            "where p.class = 1", "and schema_name(o.schema_id) = N'dbo'", "and o.type = 'U'",
            "and o.name = N'authors'", "order by 7,3"}));
    const Lines older =
        MssPermissionReportSql(MssForm(20000), MssReportKind::Grantee, "dbo", "", "", "guest");
    EXPECT_EQ(
        older[3],
        "'WithGrantOption'=case p.protecttype when 204 then 'YES' when 206 then 'DENY' else 'NO' end,");
    // The order of the two tests matters. Id 16400 is above 16391 and reads GROUP; tested second
    // it would already have matched ROLE. Ids 16384 to 16391 are ROLE, 0 is GROUP, and a low id
    // such as 5 is USER.
    EXPECT_EQ(
        older[5],
        "'UserType'=case when p.uid = 0 or p.uid > 16391 then 'GROUP' when p.uid >= 16384 then 'ROLE' else "
        "'USER' end");
    // Type and object are empty and leave no line behind, so the grantee condition follows the
    // owner directly.
    EXPECT_EQ(Lines(older.end() - 3, older.end()),
              (Lines{"where user_name(o.uid) = N'dbo'", "and p.uid = user_id(N'guest')", "order by 7,3"}));
}

// The column report narrows by each box that is filled, the owner included: an empty owner lists the
// column permissions of every owner.
TEST(MssPermissionTest, ColumnReportFiltersOnTheFilledBoxes) {
    const MssVersionForm y05 = MssForm(20050), y00 = MssForm(20000);
    // The 2005 form has a fixed first condition, so its filters all begin with "and". The older
    // form has none: whichever condition comes first takes the "where", which is the owner if
    // filled and the column test otherwise. The type is 'U' although "Column" is passed, because
    // the columns reported belong to tables.
    const struct {
        MssVersionForm form;
        std::string owner, object, grantee;
        Lines where;
    } cases[] = {
        {y00,
         "dbo",
         "",
         "",
         {"where user_name(o.uid) = N'dbo'", "and c.number is not null", "and o.type = 'U'"}},
        {y00,
         "",
         "",
         "guest",
         {"where c.number is not null", "and o.type = 'U'", "and p.uid = user_id(N'guest')"}},
        {y00,
         "dbo",
         "authors",
         "guest",
         {"where user_name(o.uid) = N'dbo'", "and c.number is not null", "and o.type = 'U'",
          "and o.name = N'authors'", "and p.uid = user_id(N'guest')"}},
        {y05,
         "",
         "authors",
         "",
         {"where p.class = 1", "and p.minor_id > 0", "and o.type = 'U'", "and o.name = N'authors'"}},
        {y05,
         "sales",
         "",
         "o'hara",
         {"where p.class = 1", "and schema_name(o.schema_id) = N'sales'", "and p.minor_id > 0",
          "and o.type = 'U'", "and user_name(p.grantee_principal_id) = N'o''hara'"}},
    };
    for (const auto& c : cases) {
        const Lines sql =
            MssPermissionReportSql(c.form, MssReportKind::Columns, c.owner, "Column", c.object, c.grantee);
        // rfind with position 0 is a test for the prefix. If no line began with "where ", the
        // iterator would be the end and the compared list empty, so the check would fail without
        // reading past the statement.
        const auto where = std::find_if(sql.begin(), sql.end(),
                                        [](const std::string& l) { return l.rfind("where ", 0) == 0; });
        Lines expected = c.where;
        // The sort line is common to all cases and is added here. Comparing through to the end
        // also catches a condition too many, not just a missing one.
        expected.push_back("order by 7,3");
        EXPECT_EQ(Lines(where, sql.end()), expected) << c.owner << "/" << c.object << "/" << c.grantee;
    }
}

}  // namespace
