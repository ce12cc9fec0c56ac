#include "installer/repositoryserver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/files/files.h"
#include "platform/registry/registry.h"
#include "platform/text/datetime.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

std::string Slurp(const std::string& path) {
    std::string text;
    ReadFileText(path, text);
    return text;
}

// Sections of one name in two cases, an auxiliary one, one without a QUERY line followed by another
// server's, and a server whose name holds QUERY.
const std::vector<std::string> kSqlIni = {
    "[DBSRV]",
    "master=tcp,DbHost,5000",
    "query=tcp,DbHost,5000",
    "",
    "[dbsrv_xp]",
    "query=tcp,xphost,5001",
    "[NOQUERY]",
    "master=tcp,nq,4100",
    "[NEXT]",
    "query=tcp,nexthost,4200",
    "[MYQUERYSRV]",
    "query=tcp,MyQ,4300",
};

class Installer : public ::testing::Test {
  protected:
    Installer()
        : tmp_("velmora-repo-server-"),
          registry_("VELMORA_REGISTRY", tmp_ / "registry.ini"),
          stub_({"Adaptive Server Enterprise", "SQL Server", "Oracle in XE", "PostgreSQL Unicode",
                 "MySQL ODBC 8.0 Driver"}) {
        std::ofstream(tmp_ / "sql.ini") << [] {
            std::string t;
            for (const auto& l : kSqlIni) t += l + "\r\n";
            return t;
        }();
        locations_ = {tmp_ / "sql.ini", "", "", "", " ", ""};
        // One library per kind, so a data source's driver tells its kind.
        for (const char* kind : {"ase", "mss", "ora"})
            fs::create_symlink(odbcstub::DriverPath(), tmp_ / (std::string(kind) + ".so"));
    }
    InstallDrivers Drivers(const std::string& aseVersion, const std::string& oraVersion) const {
        return {{"Adaptive Server Enterprise", tmp_ / "ase.so", aseVersion},
                {"SQL Server", tmp_ / "mss.so", ""},
                {"Oracle in XE", tmp_ / "ora.so", oraVersion}};
    }
    std::string UserOdbcIni() const { return Slurp(odbcstub::OdbcIniFolder() + "/odbc.ini"); }

    TempDir tmp_;
    ScopedEnv registry_;
    odbcstub::StubFixture stub_;
    std::vector<std::string> locations_;
};

TEST_F(Installer, DriversComeFromTheInstalledListWithLibraryAndVersion) {
    stub_.SetDriverKey("Adaptive Server Enterprise", "DriverODBCVer", "03.51");
    InstallDrivers d;
    ASSERT_TRUE(DetectInstallDrivers(d).ok());
    const std::string lib = odbcstub::DriverPath();
    EXPECT_EQ(d.ase.name, "Adaptive Server Enterprise");
    EXPECT_EQ(d.ase.file, lib);
    EXPECT_EQ(d.ase.version, "03.51");
    // Neither "PostgreSQL Unicode" nor a MySQL driver listed last takes SQL Server's place.
    EXPECT_EQ(d.mss.name, "SQL Server");
    EXPECT_EQ(d.mss.version, "");
    EXPECT_EQ(d.ora.name, "Oracle in XE");
    EXPECT_EQ(d.ora.version, "03.00");
}

// Each attribute set as the user's odbc.ini holds it, chosen by kind and driver version.
TEST_F(Installer, TheDataSourceTakesTheAttributeSetOfItsKindAndVersion) {
    const std::string ase = tmp_ / "ase.so", mss = tmp_ / "mss.so", ora = tmp_ / "ora.so";
    const std::string s1 =
        "ArraySize=50\nOptimizePrepare=2\nSelectMethod=1\nApplicationUsingThreads=1\n"
        "DefaultLongDataBuffLen=1024\n";
    struct Case {
        std::string type, server, aseVersion, oraVersion, section;
    } cases[] = {
        {"SQLSERVER", "MSSRV", "", "", "Driver=" + mss + "\nServer=MSSRV\nTDS_Version=7.4\n"},
        {"SQLSERVER", std::string(200, 'S') + " select", "", "",
         "Driver=" + mss + "\nServer=" + std::string(200, 'S') + " select\nTDS_Version=7.4\n"},
        {"SYBASE", "DBSRV", "03.70", "",
         "Driver=" + ase + "\n" + s1 +
             "NetworkAddress=DbHost,5000\nNetworkLibraryName=Winsock\nFailoverNetworkLibraryName="
             "Winsock\nTDS_Version=5.0\nEncryptPassword=2\n"},
        {"SYBASE", "MYQUERYSRV", "03.51", "",
         "ansinull=1\napplicationname=\nbuffercachesize=20\ncharset=Serverdefault\nclienthostname=\n"
         "clienthostproc=\nDriver=" +
             ase +
             "\ndsn=MYQUERYSRV\ndynamicprepare=0\nhasession=0\n"
             "logintimeout=10\npacketsize=512\nPort=4300\nserver=MyQ\nserverinitiatedtransactions=1\n"
             "userid=sa \"^\"\nTDS_Version=5.0\nEncryptPassword=2\n"},
        {"SYBASE", "DBSRV", "03.50", "",
         "Driver=" + ase + "\n" + s1 + "ServerName=DBSRV\nTDS_Version=5.0\nEncryptPassword=2\n"},
        {"SYBASE", "DBSRV", "", "",
         "Driver=" + ase + "\n" + s1 + "ServerName=DBSRV\nTDS_Version=5.0\nEncryptPassword=2\n"},
        {"SYBASE", "DBSRV", "x.y", "",
         "Driver=" + ase + "\n" + s1 + "ServerName=DBSRV\nTDS_Version=5.0\nEncryptPassword=2\n"},
        {"ORACLE", "XE", "", "03.51",
         "Application Attributes=T\nAttributes=W\nbatchAutocommitMode=IfAllSuccessful\nBindAsDATE=F\n"
         "CloseCursor=F\nDisableDPM=F\nDisableMTS=T\nDriver=" +
             ora +
             "\nDSN=XE\nEXECSynatx=F\n"
             "FetchBufferSize=64000\nForceWCHAR=F\nLobs=T\nMetadataidDefault=F\nNumericSetting=NLS\n"
             "QueryTimeout=T\nResultSets=T\nServerName=XE\nUserID=sa \"^\"\n"},
        {"ORACLE", "XE", "", "09.00",
         "ServerName=XE\nDriver=" + ora + "\nDSN=XE\nServer=XE\nResultSets=T\nQueryTimeout=T\n"},
    };
    for (const Case& c : cases) {
        odbcstub::RegisterDrivers(
            {{"Adaptive Server Enterprise", ase}, {"SQL Server", mss}, {"Oracle in XE", ora}});
        const RepositoryChoice choice{c.type, c.server, "velmora", "sa \"^\"", "pw"};
        const DataSourcePlan plan =
            PlanOdbcDataSource(choice, Drivers(c.aseVersion, c.oraVersion), kSqlIni);
        ASSERT_TRUE(plan.write) << c.type << " " << c.server;
        std::string expected;
        for (const auto& [name, value] : plan.values) expected += name + "=" + value + "\n";
        EXPECT_EQ(expected, c.section) << c.type << " " << c.aseVersion << c.oraVersion;

        std::string message;
        ASSERT_TRUE(
            RegisterOdbcDataSource(choice, Drivers(c.aseVersion, c.oraVersion), locations_, message).ok());
        EXPECT_EQ(message, "");
        std::string section = "[" + c.server + "]\n";
        for (const auto& [name, value] : plan.values) section += name + "=" + value + "\n";
        EXPECT_EQ(UserOdbcIni(), section + "\n") << c.type;
        Registry reg(RootKey::CurrentUser);
        ASSERT_TRUE(reg.OpenKey("SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources", false).ok());
        const std::string driver = c.type == "SYBASE"      ? "Adaptive Server Enterprise"
                                   : c.type == "SQLSERVER" ? "SQL Server"
                                                           : "Oracle in XE";
        EXPECT_EQ(reg.ReadString(c.server), driver);
        ASSERT_TRUE(reg.OpenKey("SOFTWARE\\ODBC\\ODBC.INI\\" + c.server, false).ok());
        for (const auto& [name, value] : plan.values) EXPECT_EQ(reg.ReadString(name), value) << name;

        // A second run finds the entry and changes nothing.
        const std::string before = UserOdbcIni();
        ASSERT_TRUE(RegisterOdbcDataSource({c.type, c.server, "other", "other", ""},
                                           Drivers("03.80", "03.51"), locations_, message)
                        .ok());
        EXPECT_EQ(UserOdbcIni(), before);
    }
}

// The address comes from the server's own section only; names that would write into another
// section, and kinds without a driver, write nothing.
TEST_F(Installer, ADataSourceIsWrittenOnlyFromItsOwnSection) {
    struct Case {
        RepositoryChoice choice;
        InstallDrivers drivers;
        std::string message;
    } cases[] = {
        {{"SYBASE", "NOQUERY", "", "sa", ""}, Drivers("03.70", ""), ""},
        {{"SYBASE", "dbsrv", "", "sa", ""}, Drivers("03.70", ""), ""},
        {{"SYBASE", "dbsrv_xp", "", "sa", ""}, Drivers("03.70", ""), ""},
        {{"SYBASE", "SYB9", "", "sa", ""}, Drivers("03.70", ""), ""},
        {{"BRISABASE", "BrisaBase", "", "sa", ""}, Drivers("03.70", ""), ""},
        {{"SYBASE", "DBSRV", "", "sa", ""}, {}, "Sybase ODBC Driver not found..."},
        {{"SQLSERVER", "MSSRV", "", "sa", ""}, {}, "SQL Server ODBC Driver not found..."},
        {{"ORACLE", "XE", "", "sa", ""}, {}, "ORACLE ODBC Driver not found..."},
        {{"SQLSERVER", "", "", "sa", ""},
         Drivers("", ""),
         "The server name \"\" cannot name an ODBC data source."},
        {{"ORACLE", "a]\n[b", "", "sa", ""},
         Drivers("", ""),
         "The server name \"a]\n[b\" cannot name an ODBC data source."},
        {{"ORACLE", "x=y", "", "sa", ""},
         Drivers("", ""),
         "The server name \"x=y\" cannot name an ODBC data source."},
    };
    for (const Case& c : cases) {
        std::string message;
        ASSERT_TRUE(RegisterOdbcDataSource(c.choice, c.drivers, locations_, message).ok())
            << c.choice.server;
        EXPECT_EQ(message, c.message) << c.choice.server;
        EXPECT_EQ(UserOdbcIni(), "") << c.choice.server;
    }
    // The test's lookup ignores case and upper-cases the address; a section without one gives "X".
    struct Lookup {
        std::string server, host, port, message;
    } lookups[] = {{"dbsrv", "DBHOST", "5000", ""},
                   {"NOQUERY", "X", "X", ""},
                   {"MYQUERYSRV", "MYQ", "4300", ""},
                   {"SYB9", "X", "X", "Server entry missing "}};
    for (const Lookup& l : lookups) {
        const SybaseAddress a = FindServerAddress(l.server, locations_);
        EXPECT_EQ(a.host + "," + a.port + "," + a.message, l.host + "," + l.port + "," + l.message);
    }
}

TEST_F(Installer, ConnectionStringsAndTestStatementsPerServerType) {
    InstallDrivers drivers = Drivers("", "");
    const SybaseAddress address{"DBHOST", "5000", ""};
    struct Case {
        std::string type, aseDriver, password, connection, statement;
    } cases[] = {
        {"SYBASE", "Sybase ASE ODBC Driver", "pw",
         "Driver={Sybase ASE ODBC "
         "Driver};TDS_Version=5.0;EncryptPassword=2;networkaddress=DBHOST,5000;UID=sa;PWD=pw;database="
         "velmora",
         "select getdate()"},
        {"SYBASE", "FreeTDS", "p;w",
         "Driver={FreeTDS};TDS_Version=5.0;Encryption=request;Server=DBHOST;Port=5000;UID=sa;PWD={p;w};"
         "database=velmora",
         "select getdate()"},
        {"SQLSERVER", "", "pw",
         "Driver={SQL Server};TDS_Version=7.4;Server=MS 1;UID=sa;PWD=pw;database=velmora",
         "select getdate()"},
        {"ORACLE", "", "a=b", "Driver={Oracle in XE};Uid=sa;Dbq=MS 1;Pwd={a=b}",
         "select sysdate from dual;"},
        {"BRISABASE", "", "pw", "", ""},
    };
    for (const Case& c : cases) {
        drivers.ase.name = c.aseDriver;
        const RepositoryChoice choice{c.type, "MS 1", "velmora", "sa", c.password};
        EXPECT_EQ(RepositoryConnectionString(choice, drivers, address), c.connection);
        EXPECT_EQ(ServerTestStatement(c.type), c.statement);
    }
}

TEST_F(Installer, BatchesRunOverOdbcWithTheirRowsOrTheirError) {
    stub_.WriteScript(R"(
connect
  refuse PWD=wrong
  error 28000 4002 [Velmora][Stub]Login failed.
end
match exact select getdate()
  columns VARCHAR(30) | VARCHAR(10) | VARCHAR(10)
  row 2026-12-15 | \N |  a~b\s
  row x | y | z
end
match prefix create
  rowcount 0
end
match any
  error 42000 102 [Velmora][Stub]Incorrect syntax.
end
)");
    const std::string base = "Driver={SQL Server};TDS_Version=7.4;Server=MS1;UID=sa;";
    BatchOutcome ok = RunRepositoryBatch(base + "PWD=right", "SQLSERVER", {"select getdate()"});
    EXPECT_FALSE(ok.failed);
    EXPECT_EQ(ok.lines, (std::vector<std::string>{"2026-12-15~NULL~a~b ", "x~y~z"}));

    BatchOutcome refused = RunRepositoryBatch(base + "PWD=wrong", "SQLSERVER", {"select getdate()"});
    EXPECT_TRUE(refused.failed);
    EXPECT_EQ(refused.lines, std::vector<std::string>{"Login failed."});
    EXPECT_EQ(refused.box, "Login failed.-->select getdate()\r\n");

    // The error box masks what looks like a secret in the statement.
    BatchOutcome bad = RunRepositoryBatch(base + "PWD=right", "SQLSERVER", {"sp_password 'old', 'new'"});
    EXPECT_TRUE(bad.failed);
    EXPECT_EQ(bad.lines, std::vector<std::string>{"Incorrect syntax."});
    EXPECT_EQ(bad.box.find("'new'"), std::string::npos) << bad.box;

    // Oracle: statement by statement, without the closing ";".
    stub_.ClearLog();
    BatchOutcome ora =
        RunRepositoryBatch("Driver={Oracle in XE};Server=XE;UID=s;PWD=p", "ORACLE",
                           {"create table a (x NUMBER(10))", ";", "create table b (y DATE);"});
    EXPECT_FALSE(ora.failed) << ora.box;
    EXPECT_EQ(stub_.Statements(), (std::vector<std::string>{"create table a (x NUMBER(10))\r\n",
                                                            "create table b (y DATE)\r\n"}));
}

TEST(TableScript, OracleTypesBatchesAndTheMarker) {
    const std::vector<std::string> script = {
        "create table QJ_HIST",
        "(",
        "  id\tint   not null,",
        "  name  char(30) null,",
        "  created_on DATETIME default GETDATE() null,",
        "  flag  bit null,",
        "  odd   geometry null,",
        "  pic   image null",
        ")",
        "-- a comment",
        "",
        "Go",
        "go",
        "SYBASE_END",
        "create table BR_DONE (mark varchar(80) null)",
        "stamp datetime default getdate()",
        "GO",
        "left over line",
    };
    std::vector<std::string> scrambled;
    for (const std::string& line : script) {
        scrambled.push_back(ScrambleLine(line));
        EXPECT_EQ(UnscrambleLine(scrambled.back()), line);
    }
    EXPECT_NE(scrambled[0], script[0]);

    const TableScriptBatches ora = BuildTableScript(scrambled, {"ORACLE", "XE", "users", "sa", "p\"^w"});
    const std::vector<std::vector<std::string>> oracle = {
        {"create table QJ_HIST", "(", "id NUMBER(10) not null,", "name VARCHAR2(30) null,",
         "created_on DATE default sysdate null,", "flag BIT null,", "odd geometry null,", "pic image null",
         ")", ";"},
        {"create table BR_DONE (mark varchar(80) null)", "stamp datetime default sysdate", ";"},
        {"insert into BR_DONE values ('dun-****')", ";"},
    };
    EXPECT_EQ(ora.batches, oracle);
    EXPECT_EQ(ora.messages, (std::vector<std::string>{"Mapping not found for datatype geometry",
                                                      "Mapping not found for datatype image"}));

    const TableScriptBatches syb = BuildTableScript(scrambled, {"SYBASE", "DBSRV", "velmora", "sa", "pw"});
    ASSERT_EQ(syb.batches.size(), 3u);
    EXPECT_EQ(syb.batches[0].front(), "use velmora");
    EXPECT_EQ(syb.batches[0][3], "id\tint   not null,");
    EXPECT_EQ(syb.batches[1],
              (std::vector<std::string>{"use velmora", "create table BR_DONE (mark varchar(80) null)",
                                        "stamp datetime default getdate()"}));
    EXPECT_EQ(syb.batches[2],
              (std::vector<std::string>{"use velmora", "insert into BR_DONE values ('dun-**')"}));
    EXPECT_TRUE(syb.messages.empty());

    EXPECT_TRUE(BuildTableScript({}, {"ORACLE", "XE", "", "", "pw"}).batches.empty());
}

TEST(RepositoryPage, ServerListsOfTheInstaller) {
    TempDir tmp("velmora-repo-page-");
    ScopedEnv registry("VELMORA_REGISTRY", tmp / "registry.ini");
    std::ofstream(tmp / "sql.ini") << "[DBSRV]\nquery=tcp,h,1\n[dbsrv_xp]\n[]\n[NEXT]  \n[DBSRV]\n";
    std::ofstream(tmp / "tnsnames.ora")
        << "# orcl = old\nXE =\n  (DESCRIPTION = (ADDRESS = (PORT = 1521)))\n"
           "LISTENER_XE = (x)\nXE=\nlistener_b =\nMY_HTTP =\n";
    const std::vector<std::string> locations = {tmp / "sql.ini", "", tmp / "tnsnames.ora", "", " ", ""};
    struct Case {
        std::string type;
        std::vector<std::string> names;
    } cases[] = {
        {"SYBASE", {"DBSRV", "", "NEXT] "}},
        // The server-entry editor's reader: no comment, each name once, every entry's.
        {"ORACLE", {"XE", "LISTENER_XE", "listener_b", "MY_HTTP"}},
        {"SQLSERVER", {}},
        {"oracle", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> names;
        ASSERT_TRUE(RepositoryServerNames(c.type, locations, names).ok());
        EXPECT_EQ(names, c.names) << c.type;
    }
    Registry reg(RootKey::LocalMachine);
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\MICROSOFT\\MSSQLSERVER\\CLIENT\\TDS", true).ok());
    ASSERT_TRUE(reg.WriteString("MS1", "DBMSSOCN,mshost,1433").ok());
    std::vector<std::string> names;
    ASSERT_TRUE(RepositoryServerNames("SQLSERVER", locations, names).ok());
    EXPECT_EQ(names, std::vector<std::string>{"MS1"});

    EXPECT_EQ(DatabaseCaption("ORACLE", "Database"), "Tablespace");
    EXPECT_EQ(DatabaseCaption("SYBASE", "Tablespace"), "Database");
    EXPECT_EQ(DatabaseCaption("oracle", "Tablespace"), "Tablespace");
    const RepositoryChoice typed{"BRISABASE", "x", "y", "z", "w"};
    const RepositoryChoice brisa = PresetForType("BRISABASE", typed);
    EXPECT_EQ(brisa.server + "/" + brisa.database + "/" + brisa.user + "/" + brisa.password,
              "BrisaBase/dunmere/sa/quelfin");
    EXPECT_EQ(PresetForType("SYBASE", typed).server, "x");
    for (const char* bad : {"a~b", "a\nb", "a\rb"})
        EXPECT_FALSE(CheckRepositoryValues({"ORACLE", "XE", "", "", bad}).ok()) << bad;
    EXPECT_FALSE(CheckRepositoryValues({"ORACLE", std::string("X\0E", 3), "", "", ""}).ok());
    EXPECT_TRUE(CheckRepositoryValues({"ORACLE", "XE", "users", "sa \"^\"", "p'w"}).ok());
}

TEST(ClientTools, BrisaEnvIsDetectedOnceAndKeptAfterwards) {
    TempDir tmp("velmora-brisa-env-");
    fs::create_directories(tmp / "sybase/OCS-16_0/bin");
    std::ofstream(tmp / "sybase/OCS-16_0/bin/isql") << "#!/bin/sh\n";
    fs::permissions(tmp / "sybase/OCS-16_0/bin/isql", fs::perms::owner_all);
    ClientEnvironment env{tmp / "sybase", "OCS-16_0", "", "", ""};
    DiscoveryResult r = DetectInstallClients(tmp.path(), env);
    ASSERT_TRUE(r.proceed);
    EXPECT_EQ(r.lines, (std::vector<std::string>{tmp / "sybase/ini/sql.ini",
                                                 tmp / "sybase/OCS-16_0/bin/isql", "", "", " ", ""}));
    EXPECT_EQ(Slurp(tmp / "brisa.env"), tmp / "sybase/ini/sql.ini" + "\r\n" +
                                            tmp / "sybase/OCS-16_0/bin/isql" + "\r\n\r\n\r\n \r\n\r\n");
    // Present: taken unchanged, nothing detected.
    std::ofstream(tmp / "brisa.env", std::ios::trunc) << "only\r\n";
    r = DetectInstallClients(tmp.path(), {});
    EXPECT_EQ(r.lines, std::vector<std::string>{"only"});

    TempDir none("velmora-brisa-env-");
    r = DetectInstallClients(none.path(), {"", "", "", "", ""});
    EXPECT_EQ(r.lines, (std::vector<std::string>{"", "", "", "", " ", ""}));
    TempDir missing("velmora-brisa-env-");
    r = DetectInstallClients(missing.path(), {missing / "sybase", "OCS-16_0", "", "", ""});
    EXPECT_FALSE(r.proceed);
    EXPECT_EQ(r.messages, std::vector<std::string>{"Sybase Client not found ..."});
    EXPECT_FALSE(fs::exists(missing / "brisa.env"));
}

TEST(WizardStart, OsWordAndTheUserShortDate) {
    EXPECT_EQ(OsWord(), "Linux");
    TempDir tmp("velmora-short-date-");
    ScopedEnv registry("VELMORA_REGISTRY", tmp / "registry.ini");
    const std::string saved = ShortDateFormat();
    Registry reg(RootKey::CurrentUser);
    ASSERT_TRUE(reg.OpenKey("Control Panel\\International", true).ok());
    ASSERT_TRUE(reg.WriteString("sShortDate", "dd.MM.yyyy").ok());
    ApplyUserShortDate();
    EXPECT_EQ(ShortDateFormat(), "DD.MM.YYYY");
    EXPECT_EQ(DateToStr({2026, 12, 5}), "05.12.2026");
    SetShortDateFormat(saved);
}

}  // namespace
