#include "common/text/secrets.h"

#include <gtest/gtest.h>

namespace {

struct MaskCase {
    std::string text;
    std::string expected;
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.text; }

class MaskSecretsTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskSecretsTest, Masks) { EXPECT_EQ(MaskSecrets(GetParam().text), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    ConnectionStrings, MaskSecretsTest,
    ::testing::Values(MaskCase{"DSN=prod;UID=sa;PWD=secret;DATABASE=master",
                               "DSN=prod;UID=sa;PWD=********;DATABASE=master"},
                      MaskCase{"Driver={X};Uid=sa;Pwd=secret", "Driver={X};Uid=sa;Pwd=********"},
                      MaskCase{"uid=sa; pwd = s e c ; db=x", "uid=sa; pwd = ********; db=x"},
                      MaskCase{"PWD={se;c}}ret};SERVER=h", "PWD=********;SERVER=h"},
                      MaskCase{"PWD={unterminated", "PWD=********"},
                      MaskCase{"Server=h;Password=secret", "Server=h;Password=********"},
                      MaskCase{"UID=sa;PWD=;DSN=x", "UID=sa;PWD=;DSN=x"},
                      MaskCase{"NewPwdColumn=3", "NewPwdColumn=3"}));

INSTANTIATE_TEST_SUITE_P(
    CommandLines, MaskSecretsTest,
    ::testing::Values(MaskCase{"isql -Usa -Psecret -SPROD -w8000", "isql -Usa -P******** -SPROD -w8000"},
                      MaskCase{"isql -U sa -P secret -S PROD", "isql -U sa -P ******** -S PROD"},
                      MaskCase{"osql -Usa -P\"my secret\" -Sx", "osql -Usa -P******** -Sx"},
                      MaskCase{"isql -Usa -P -SPROD", "isql -Usa -P -SPROD"},
                      MaskCase{"isql -Usa -P", "isql -Usa -P"},
                      MaskCase{"bcp db..t out f -c -p4 -Psecret", "bcp db..t out f -c -p4 -P********"},
                      MaskCase{"path/to-Pfile", "path/to-Pfile"}));

INSTANTIATE_TEST_SUITE_P(
    OracleLogins, MaskSecretsTest,
    ::testing::Values(MaskCase{"sqlplus scott/tiger@orcl @x.sql", "sqlplus scott/********@orcl @x.sql"},
                      MaskCase{"sqlplus sys/p@ss/w@orcl as sysdba", "sqlplus sys/********@orcl as sysdba"},
                      MaskCase{"connect scott/tiger", "connect scott/********"},
                      MaskCase{"CONNECT scott/tiger;", "CONNECT scott/********;"},
                      MaskCase{"conn scott/tiger", "conn scott/********"},
                      MaskCase{"/opt/sybase/bin/isql -i /tmp/a.sql", "/opt/sybase/bin/isql -i /tmp/a.sql"},
                      MaskCase{"ftp://host/dir/file@2", "ftp://host/dir/file@2"},
                      MaskCase{"ratio 3/4", "ratio 3/4"},
                      // A password in double quotes may hold blanks, "@" and "/": hidden to its quote.
                      MaskCase{"userid=system/\"Sy s@Pw\"@ORCL", "userid=system/\"********\"@ORCL"},
                      MaskCase{"connect system/\"p@ss/w d\"@ORCL as sysdba",
                               "connect system/\"********\"@ORCL as sysdba"},
                      MaskCase{"CONNECT \"Scott\"/\"a b\"", "CONNECT \"Scott\"/\"********\""},
                      // Arithmetic and division by a quoted column are no logins.
                      MaskCase{"select sum(b.size/(1048576/@@maxpagesize)) from sysusages b",
                               "select sum(b.size/(1048576/@@maxpagesize)) from sysusages b"},
                      MaskCase{"select pages/@@maxpagesize, sal/\"Count\" from t",
                               "select pages/@@maxpagesize, sal/\"Count\" from t"},
                      MaskCase{"x = a/b@@c", "x = a/b@@c"}));

INSTANTIATE_TEST_SUITE_P(
    Sql, MaskSecretsTest,
    ::testing::Values(
        MaskCase{"create user joe identified by tiger;", "create user joe identified by ********;"},
        MaskCase{"ALTER USER joe IDENTIFIED BY \"Ti ger\" ACCOUNT UNLOCK",
                 "ALTER USER joe IDENTIFIED BY \"********\" ACCOUNT UNLOCK"},
        MaskCase{"alter user joe identified by values 'F894844C34402B67'",
                 "alter user joe identified by values '********'"},
        MaskCase{"create user ops$joe identified externally", "create user ops$joe identified externally"},
        MaskCase{"exec sp_addlogin @loginame='joe', @passwd='pw1', @defdb='pubs2'",
                 "exec sp_addlogin @loginame='joe', @passwd='********', @defdb='pubs2'"},
        MaskCase{"exec sp_password @caller_pwd = 'old', @new_password = 'new'",
                 "exec sp_password @caller_pwd = '********', @new_password = '********'"},
        MaskCase{"sp_password 'old', 'new'", "sp_password '********', '********'"},
        MaskCase{"exec sp_password NULL, 'n''ew', joe", "exec sp_password NULL, '********', joe"},
        MaskCase{"sp_password old, new", "sp_password ********, ********"},
        MaskCase{"sp_addlogin joe, 'pw'", "sp_addlogin joe, '********'"},
        MaskCase{"exec master..sp_addlogin 'joe', secret, pubs2",
                 "exec master..sp_addlogin 'joe', ********, pubs2"},
        MaskCase{"Procedure sp_password expects parameter '@new_password'.",
                 "Procedure sp_password expects parameter '@new_password'."},
        MaskCase{"select strtobin( '0x1234abcd' ) as pw", "select strtobin( '********' ) as pw"},
        // "password =" hides the rest of its line, as in a connection string.
        MaskCase{"update syslogins set password = strtobin('0x12') where name='joe'",
                 "update syslogins set password = ********"},
        MaskCase{"select @@version, @rows = 3", "select @@version, @rows = 3"},
        MaskCase{"sp_password '', 'x'", "sp_password '', '********'"}));

// Password forms the workbench writes itself, and settings beside them that stay readable.
INSTANTIATE_TEST_SUITE_P(
    PasswordClauses, MaskSecretsTest,
    ::testing::Values(
        MaskCase{"create connection to DS.db\nset username maint\nset password Secr3t\ngo",
                 "create connection to DS.db\nset username maint\nset password ********\ngo"},
        MaskCase{"create user rsuser set password Secr3t", "create user rsuser set password ********"},
        MaskCase{"alter connection to DS.db set password to Secr3t",
                 "alter connection to DS.db set password to ********"},
        MaskCase{"create login b with password Secr3t", "create login b with password ********"},
        MaskCase{"alter login b with password Old1 modify password New2",
                 "alter login b with password ******** modify password ********"},
        MaskCase{"alter login b modify password expiration 30",
                 "alter login b modify password expiration 30"},
        MaskCase{"alter user joe identified by \"A\" replace \"B\"",
                 "alter user joe identified by \"********\" replace \"********\""},
        MaskCase{"The password is wrong; try another password",
                 "The password is wrong; try another password"},
        MaskCase{"exec sp_addlogin 'joe', 'pw', @passwdexp=90, @minpwdlen=6",
                 "exec sp_addlogin 'joe', '********', @passwdexp=90, @minpwdlen=6"},
        MaskCase{"exec sp_password @caller_passwd='a', @new_passwd='b', @loginame='joe'",
                 "exec sp_password @caller_passwd='********', @new_passwd='********', @loginame='joe'"},
        MaskCase{"exec sp_addlinkedsrvlogin 'L', 'false', NULL, 'u', @rmtpassword = 'x'",
                 "exec sp_addlinkedsrvlogin 'L', 'false', NULL, 'u', @rmtpassword = '********'"},
        MaskCase{"select @pwdcount = 3, @password_hint = 'h'",
                 "select @pwdcount = 3, @password_hint = 'h'"}));

// ASE's PASSWD clauses, the positional passwords of the login and role procedures, the old password
// of an alter on a line of its own, and Oracle clients' logins without a service.
INSTANTIATE_TEST_SUITE_P(
    MoreForms, MaskSecretsTest,
    ::testing::Values(
        MaskCase{"dump database pubs2 to '/d/p.dmp' with passwd = 'Dmp1'",
                 "dump database pubs2 to '/d/p.dmp' with passwd = '********'"},
        MaskCase{"load database pubs2 from '/d/p.dmp' with passwd=Dmp1",
                 "load database pubs2 from '/d/p.dmp' with passwd=********"},
        MaskCase{"create role ops with passwd 'R0le'", "create role ops with passwd '********'"},
        MaskCase{"alter role ops add passwd \"R0le\"", "alter role ops add passwd \"********\""},
        MaskCase{"alter role ops drop passwd", "alter role ops drop passwd"},
        MaskCase{"alter role ops set passwd expiration 30", "alter role ops set passwd expiration 30"},
        MaskCase{"alter role ops set min passwd length 8", "alter role ops set min passwd length 8"},
        MaskCase{"exec sp_addexternlogin RS1, joe, rjoe, 'Ext1'",
                 "exec sp_addexternlogin RS1, joe, rjoe, '********'"},
        MaskCase{"sp_addexternlogin 'RS1', 'joe', 'rjoe', Ext1",
                 "sp_addexternlogin 'RS1', 'joe', 'rjoe', ********"},
        MaskCase{"exec sp_addlinkedsrvlogin 'L', 'false', NULL, 'u', 'Lnk1'",
                 "exec sp_addlinkedsrvlogin 'L', 'false', NULL, 'u', '********'"},
        MaskCase{"exec sp_setapprole 'app', 'Ap1'", "exec sp_setapprole 'app', '********'"},
        MaskCase{"exec sp_setapprole 'app', N'A p1'", "exec sp_setapprole 'app', N'********'"},
        MaskCase{"exec sp_setapprole 'app', {Encrypt N 'Ap1'}, 'odbc'",
                 "exec sp_setapprole 'app', {Encrypt N '********'}, 'odbc'"},
        MaskCase{"exec sp_addapprole 'app', 'Ap1'", "exec sp_addapprole 'app', '********'"},
        MaskCase{"alter user rsuser set password New1 verify password Old1",
                 "alter user rsuser set password ******** verify password ********"},
        MaskCase{"ALTER LOGIN joe WITH PASSWORD = 'New1'\nOLD_PASSWORD = 'Old1'",
                 "ALTER LOGIN joe WITH PASSWORD = '********'\nOLD_PASSWORD = '********'"},
        MaskCase{"sqlplus scott/tiger @x.sql", "sqlplus scott/******** @x.sql"},
        MaskCase{"/u01/bin/sqlplus -s scott/tiger as sysdba",
                 "/u01/bin/sqlplus -s scott/******** as sysdba"},
        MaskCase{"exp scott/tiger file=x.dmp owner=scott", "exp scott/******** file=x.dmp owner=scott"},
        MaskCase{"IMP.EXE scott/tiger file=x.dmp", "IMP.EXE scott/******** file=x.dmp"},
        MaskCase{"exp userid=scott/tiger file=x.dmp", "exp userid=scott/******** file=x.dmp"},
        MaskCase{"select exp(a/b), imp from t", "select exp(a/b), imp from t"},
        MaskCase{"grep x/y z", "grep x/y z"}));

// A quoted password is hidden to its closing quote whatever it holds, and what follows it stays.
INSTANTIATE_TEST_SUITE_P(
    QuotedKeywordValues, MaskSecretsTest,
    ::testing::Values(
        MaskCase{"create login joe with password = 'a;b c', default_database = [sales]",
                 "create login joe with password = '********', default_database = [sales]"},
        MaskCase{"alter login joe with password = N'it''s; ok' must_change, check_expiration = on",
                 "alter login joe with password = N'********' must_change, check_expiration = on"},
        MaskCase{"create login joe with password='  x;y  ',check_policy=off",
                 "create login joe with password='********',check_policy=off"},
        MaskCase{"alter login joe with password = 'a;\nb', default_database = master",
                 "alter login joe with password = '********', default_database = master"},
        MaskCase{"backup database s to disk='/b/s.bak' with mediapassword = 'm;p', init",
                 "backup database s to disk='/b/s.bak' with mediapassword = '********', init"},
        MaskCase{"create credential c with identity = 'svc', secret = 'S;e c'",
                 "create credential c with identity = 'svc', secret = '********'"},
        MaskCase{"ALTER CREDENTIAL c WITH IDENTITY = 'svc', SECRET = 'x'",
                 "ALTER CREDENTIAL c WITH IDENTITY = 'svc', SECRET = '********'"},
        MaskCase{"select secret_id from t where secret_code = 1",
                 "select secret_id from t where secret_code = 1"}));

// Tabs and line breaks around "=" are read as the server reads them; a bare word on the line after
// a connection string's "Pwd=" is that line's own.
INSTANTIATE_TEST_SUITE_P(
    SpaceAroundEquals, MaskSecretsTest,
    ::testing::Values(
        MaskCase{"create login joe with password\t=\t'Tab1', check_policy = off",
                 "create login joe with password\t=\t'********', check_policy = off"},
        MaskCase{"CREATE LOGIN joe WITH PASSWORD =\n    N'Brk1',\n    DEFAULT_DATABASE = master",
                 "CREATE LOGIN joe WITH PASSWORD =\n    N'********',\n    DEFAULT_DATABASE = master"},
        MaskCase{"alter login joe with password\r\n= 'Brk2'",
                 "alter login joe with password\r\n= '********'"},
        MaskCase{"backup database s to disk = '/b/s.bak'\nwith mediapassword\n=\n'Med1', init",
                 "backup database s to disk = '/b/s.bak'\nwith mediapassword\n=\n'********', init"},
        MaskCase{"create login h with password =\n0x0200AB HASHED",
                 "create login h with password =\n********"},
        MaskCase{"exec sp_addlogin 'joe',\n@passwd =\n'Prm1'",
                 "exec sp_addlogin 'joe',\n@passwd =\n'********'"},
        MaskCase{"exec sp_password @caller_pwd\t=\told1, @new_password\n= new2",
                 "exec sp_password @caller_pwd\t=\t********, @new_password\n= ********"},
        MaskCase{"dump database pubs2 to '/d/p.dmp'\nwith passwd\n= 'Dmp2'",
                 "dump database pubs2 to '/d/p.dmp'\nwith passwd\n= '********'"},
        MaskCase{"UID=sa;PWD=\nServer=prod", "UID=sa;PWD=\nServer=prod"},
        MaskCase{"UID=sa;PWD\t=\tsecret;DSN=x", "UID=sa;PWD\t=\t********;DSN=x"},
        // ASE gives a column encryption key's password to the session.
        MaskCase{"set encryption passwd 'Key1' for key db.dbo.k1",
                 "set encryption passwd '********' for key db.dbo.k1"},
        MaskCase{"SET ENCRYPTION PASSWD \"Key 2\" FOR COLUMN t.c",
                 "SET ENCRYPTION PASSWD \"********\" FOR COLUMN t.c"},
        MaskCase{"set encryption passwd Key3 for key k", "set encryption passwd ******** for key k"}));

INSTANTIATE_TEST_SUITE_P(
    ClientLogins, MaskSecretsTest,
    ::testing::Values(MaskCase{"isql -Usa -P x -SPROD", "isql -Usa -P ******** -SPROD"},
                      MaskCase{"connect scott/tiger@orcl", "connect scott/********@orcl"},
                      MaskCase{"CONNECT sys/pw@tns as sysdba", "CONNECT sys/********@tns as sysdba"}));

// A value is read whole after "=" in every quoted form the program writes: N'..' (SQL Server's
// form), '..', ".." and 0x.., as after a procedure's argument.
INSTANTIATE_TEST_SUITE_P(
    QuotedParameterValues, MaskSecretsTest,
    ::testing::Values(
        MaskCase{"exec sp_addlogin @loginame=N'joe',@passwd=N'O''Brien 7x',@defdb=N'pubs'",
                 "exec sp_addlogin @loginame=N'joe',@passwd=N'********',@defdb=N'pubs'"},
        MaskCase{"exec sp_addlogin @loginame=N'joe',@passwd=N'Ab\"c d',@defdb=N'pubs'",
                 "exec sp_addlogin @loginame=N'joe',@passwd=N'********',@defdb=N'pubs'"},
        MaskCase{"exec sp_password @caller_pwd = n'a b', @new_password = N'c,\nd)', @loginame = N'joe'",
                 "exec sp_password @caller_pwd = n'********', @new_password = N'********', @loginame = N'joe'"},
        MaskCase{"exec sp_addlogin @loginame='joe', @passwd=\"Ab\"\"c d\", @defdb='pubs'",
                 "exec sp_addlogin @loginame='joe', @passwd=\"********\", @defdb='pubs'"},
        MaskCase{"exec sp_addlogin @loginame='joe', @passwd=0x0200AB, @defdb='pubs'",
                 "exec sp_addlogin @loginame='joe', @passwd=********, @defdb='pubs'"},
        MaskCase{"exec sp_addlogin @loginname='joe'\n,@passwd='a\nb c'\n,@defdb = 'pubs'",
                 "exec sp_addlogin @loginname='joe'\n,@passwd='********'\n,@defdb = 'pubs'"},
        MaskCase{"dump database pubs2 to '/d/p.dmp' with passwd = N'D m''p'",
                 "dump database pubs2 to '/d/p.dmp' with passwd = N'********'"},
        MaskCase{"exec sp_addlogin N'joe', N'a''b c', N'pubs'",
                 "exec sp_addlogin N'joe', N'********', N'pubs'"},
        MaskCase{"alter user joe identified by \"a b\nc\" account unlock",
                 "alter user joe identified by \"********\" account unlock"},
        // An unclosed literal is hidden to the end: nothing of a cut statement's password shows.
        MaskCase{"exec sp_addlogin @loginame=N'joe',@passwd=N'O''Brien 7x",
                 "exec sp_addlogin @loginame=N'joe',@passwd=N'********"}));

// Each login form of each server kind (add, change password, replicate, copy) as the program writes
// it, with `%` where the password literal stands, through a table of passwords: nothing of the
// password is left, and the masked text is the same whatever the password held.
TEST(MaskSecretsTest, EveryLoginFormHidesEveryPasswordWhole) {
    const auto quoted = [](const std::string& pw, char q, const std::string& prefix) {
        std::string out = prefix + q;
        for (char c : pw) {
            out += c;
            if (c == q) out += q;
        }
        return out + q;
    };
    const struct {
        std::string form;
        std::string prefix;
        char quote;
    } forms[] = {
        // ASE: add, change password, replicate (temporary password), copy (explorer and schema).
        {"exec sp_addlogin joe,@passwd=%,@defdb='pubs2',@fullname='Joe',@passwdexp=90", "", '\''},
        {"exec sp_password %,%,joe", "", '\''},
        {"exec sp_addlogin 'joe',%,'pubs2',null,'Joe Bloggs'", "", '\''},
        {"exec sp_addlogin joe,%,pubs2", "", '\''},
        // SQL Server 2000: add, change password (with and without the old one), copy.
        {"exec sp_addlogin @loginame=N'joe',@passwd=%,@defdb=N'pubs'", "N", '\''},
        {"exec sp_password NULL,%,N'joe'", "N", '\''},
        {"exec sp_password %,%,N'joe'", "N", '\''},
        {"exec sp_addlogin @loginname=N'joe'\n,@passwd=%\n,@defdb = 'pubs'", "", '\''},
        // SQL Server 2005 and later: add, change password.
        {"create login  [joe] with password = % ,default_database= [pubs]", "N", '\''},
        {"alter login [joe] with password =%", "N", '\''},
        // Oracle: add, change password, role, database link.
        {"CREATE USER JOE IDENTIFIED BY %\nDEFAULT TABLESPACE USERS", "", '"'},
        {"ALTER USER \"joe\" IDENTIFIED BY %\n;", "", '"'},
        {"CREATE ROLE OPS IDENTIFIED BY %", "", '"'},
        {"CREATE DATABASE LINK L CONNECT TO SCOTT IDENTIFIED BY % USING 'orcl'", "", '"'},
    };
    const std::string passwords[] = {
        "O'Brien 7x",        "Ab\"c d",          "a b", "x\ny z", "it''s, ok;)", "N'q",
        "a WITH PASSWORD b", "q IDENTIFIED BY z"};
    for (const auto& f : forms) {
        const auto write = [&](const std::string& pw) {
            std::string text = f.form;
            for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
                const std::string literal = quoted(pw, f.quote, f.prefix);
                text.replace(at, 1, literal);
                at += literal.size() - 1;
            }
            return text;
        };
        const std::string reference = MaskSecrets(write("Plain"));
        EXPECT_EQ(reference.find("Plain"), std::string::npos) << reference;
        for (const std::string& pw : passwords) {
            // Oracle takes no double quote or line break in a password: its writers refuse one.
            if (f.quote == '"' && pw.find_first_of("\"\n") != std::string::npos) continue;
            EXPECT_EQ(MaskSecrets(write(pw)), reference) << f.form << " with " << pw;
        }
    }
}

// Each password as a DBA writes it, in a script echoed into the message pane or a job's log: the text
// masked, and nothing of the password left in it. sqlplus reads CONN, CONNE and CONNEC as CONNECT;
// a key ending in _PASSWORD is a password key; the system encryption password of sp_encryption is a
// password; a password holding another clause's words is hidden whole.
TEST(MaskSecretsTest, EveryFormOfAPasswordIsHiddenWhole) {
    struct Case {
        std::string text, password, expected;
    };
    const Case cases[] = {
        {"conn scott/tiger", "tiger", "conn scott/********"},
        {"SQL> CONN system/manager as sysdba", "manager", "SQL> CONN system/******** as sysdba"},
        {"conn scott/\"ti ger\"", "ti ger", "conn scott/\"********\""},
        {"Conne scott/tiger;", "tiger", "Conne scott/********;"},
        {"connec scott/tiger", "tiger", "connec scott/********"},
        {"expdp system/manager DIRECTORY=dp DUMPFILE=a.dmp ENCRYPTION_PASSWORD=Enc1secret", "Enc1secret",
         "expdp system/******** DIRECTORY=dp DUMPFILE=a.dmp ENCRYPTION_PASSWORD=********"},
        {"ENCRYPTION_PASSWORD=\"Enc 2 secret\"", "Enc 2 secret", "ENCRYPTION_PASSWORD=\"********\""},
        {"encryption_password = 'Enc;3', x=1", "Enc;3", "encryption_password = '********', x=1"},
        {"exec sp_encryption system_encr_passwd, 'SysEnc1'", "SysEnc1",
         "exec sp_encryption system_encr_passwd, '********'"},
        {"exec sp_encryption system_encr_passwd, \"SysEnc1\"", "SysEnc1",
         "exec sp_encryption system_encr_passwd, \"********\""},
        {"sp_encryption 'system_encr_passwd', 'New 1', 'Old 1'", "Old 1",
         "sp_encryption 'system_encr_passwd', '********', '********'"},
        {"ALTER LOGIN [joe] WITH PASSWORD = 'a WITH PASSWORD b' OLD_PASSWORD = 'a WITH PASSWORD b'",
         "a WITH PASSWORD b", "ALTER LOGIN [joe] WITH PASSWORD = '********' OLD_PASSWORD = '********'"},
        {"ALTER LOGIN [joe] WITH PASSWORD = 'q IDENTIFIED BY z' OLD_PASSWORD = 'q IDENTIFIED BY z'",
         "q IDENTIFIED BY z", "ALTER LOGIN [joe] WITH PASSWORD = '********' OLD_PASSWORD = '********'"},
        {"create login a with password = 'p'' WITH PASSWORD q', check_policy = off", "PASSWORD q",
         "create login a with password = '********', check_policy = off"},
        // Controls: the forms that were hidden before, and words that carry no password.
        {"connect scott/tiger", "tiger", "connect scott/********"},
        {"Server=h;PASSWORD=pw1;Database=x", "pw1", "Server=h;PASSWORD=********;Database=x"},
        {"con scott/tiger", "", "con scott/tiger"},
        {"reconn scott/tiger", "", "reconn scott/tiger"},
        {"sp_encryption help, k1", "", "sp_encryption help, k1"},
        {"select @new_password_hint = 'h'", "", "select @new_password_hint = 'h'"},
    };
    for (const Case& c : cases) {
        const std::string masked = MaskSecrets(c.text);
        EXPECT_EQ(masked, c.expected) << c.text;
        if (!c.password.empty()) EXPECT_EQ(masked.find(c.password), std::string::npos) << c.text;
    }
}

// A password the caller knows (a request file's password line) is hidden wherever it stands alone.
TEST(MaskSecretsTest, KnownSecretsAndMarkedLines) {
    EXPECT_EQ(MaskSecrets("rs_configure 'x','y' as sa pw9 on REP1", {"pw9", ""}),
              "rs_configure 'x','y' as sa ******** on REP1");
    EXPECT_EQ(MaskSecrets("pw9x and xpw9 stay", {"pw9"}), "pw9x and xpw9 stay");
    EXPECT_EQ(MaskSecrets("login failed for p@ss!", {"p@ss!"}), "login failed for ********");
    const std::vector<std::string> confval = {"max memory", "0",      "1024", "dynamic", "2048", "REP",
                                              "REP1",       "Config", "sa",   "s3cret",  "rssd"};
    std::vector<std::string> masked = MaskSecretLines(confval, {9});
    EXPECT_EQ(masked[9], "********");
    EXPECT_EQ(masked[8], "sa");
    EXPECT_EQ(MaskSecretLines({"use s3cret", "s3cret"}, {1}),
              (std::vector<std::string>{"use ********", "********"}));
    EXPECT_EQ(MaskSecretLines({"a", ""}, {1, 7}), (std::vector<std::string>{"a", ""}));
}

// Every pass walks the line once: a megabyte of slashes (a quadratic scan needs minutes for it), a
// megabyte of base64-like text with slashes, "-P" and SQL words, and a megabyte of short logins.
TEST(MaskSecretsTest, LongLinesAreMaskedInOnePass) {
    std::string slashes(1 << 20, '/');
    EXPECT_EQ(MaskSecrets(slashes), slashes);
    std::string mixed;
    const std::string piece = "QUJD/ZGVm+R2hp/a-Pb=identified 'x@@sp_password set  password";
    while (mixed.size() < (1u << 20)) mixed += piece;
    EXPECT_EQ(MaskSecrets(mixed), mixed);
    std::string logins, expected;
    for (int i = 0; i < (1 << 20) / 6; ++i) {
        logins += "u/p@h ";
        expected += "u/********@******** ";
    }
    EXPECT_EQ(MaskSecrets(logins, {"h"}), expected);
}

TEST(MaskSecretsTest, MasksEverySecretInOneText) {
    EXPECT_EQ(MaskSecrets("Unable to Execute isql -Usa -Pa1 -Sx,Error: failed; PWD=a1\r\nsys/a1@db"),
              "Unable to Execute isql -Usa -P******** -Sx,Error: failed; PWD=********\r\nsys/********@db");
}

}  // namespace
