#include "common/session/connectionstrings.h"

#include <gtest/gtest.h>

#include <string>

#include "common/session/drivers.h"

namespace {

const char* kAse = "Adaptive Server Enterprise";
const char* kSybaseAse = "Sybase ASE ODBC Driver";

ConnectionInput In(const char* code, const char* driver, const char* flags) {
    return {code, driver, flags, "SRV", "host1", "5000", "sa", "pw"};
}

}  // namespace

TEST(ConnectionString, SessionForms) {
    struct Case {
        ConnectionInput in;
        const char* expected;
    } cases[] = {
        {In("SQL", "SQL Server", "LY"),
         "Driver={SQL Server};TDS_Version=7.4;Server=host1\\SRV;trusted_connection=yes"},
        {In("SQL", "SQL Server", "LN"),
         "Driver={SQL Server};TDS_Version=7.4;Server=host1\\SRV;Uid=sa;Pwd=pw"},
        // SQL Server at the host and port of its entry; FreeTDS takes them apart.
        {In("SQL", "SQL Server", "NY"),
         "Driver={SQL Server};TDS_Version=7.4;Server=host1,5000;trusted_connection=yes"},
        {In("SQL", "FreeTDS", "NN"),
         "Driver={FreeTDS};TDS_Version=7.4;Server=host1;Port=5000;Uid=sa;Pwd=pw"},
        {In("SQL", "SQL Server", "NN"),
         "Driver={SQL Server};TDS_Version=7.4;Server=host1,5000;Uid=sa;Pwd=pw"},
        {In("SYB", kAse, "NN"),
         "Driver={Adaptive Server "
         "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=host1;Port=5000;Uid=sa;Pwd=pw"},
        {In("SYB", kAse, "LY"),
         "Driver={Adaptive Server "
         "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=host1;Port=5000;Uid=sa;Pwd=pw"},
        {In("REP", kSybaseAse, "NN"),
         "Driver={Sybase ASE ODBC Driver};TDS_Version=5.0;EncryptPassword=2;NA=host1,5000;Uid=sa;Pwd=pw"},
        {In("SYB", "FreeTDS", "NN"),
         "Driver={FreeTDS};TDS_Version=5.0;Encryption=request;Server=host1;Port=5000;Uid=sa;Pwd=pw"},
        {In("REP", "FreeTDS", "NN"),
         "Driver={FreeTDS};TDS_Version=5.0;Encryption=request;Server=host1;Port=5000;Uid=sa;Pwd=pw"},
        // FreeTDS named by its library.
        {In("SYB", "/usr/lib/odbc/libtdsodbc.so", "NN"),
         "Driver={/usr/lib/odbc/"
         "libtdsodbc.so};TDS_Version=5.0;Encryption=request;Server=host1;Port=5000;Uid=sa;"
         "Pwd=pw"},
        {In("ORA", "Oracle in XE", "NN"), "Driver={Oracle in XE};Uid=sa;Dbq=SRV;Pwd=pw"},
        {In("ORA", "Oracle in OraHome92", "NN"), "Driver={Oracle in OraHome92};Uid=sa;Dbq=SRV;Pwd=pw"},
        {In("ORA", "Microsoft ODBC for Oracle", "NN"),
         "Driver={Microsoft ODBC for Oracle};Server=SRV;UID=sa;PWD=pw"},
        {In("ORA", "Oracle in XE", "NY"), "Driver={Oracle in XE};Uid=sa;Dbq=SRV;Pwd=pw as sysdba"},
        {In("XYZ", "x", "NN"), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildConnectionString(c.in), c.expected) << c.in.driver;

    ConnectionInput empty = In("SQL", "SQL Server", "NN");
    empty.password = "";
    EXPECT_EQ(BuildConnectionString(empty),
              "Driver={SQL Server};TDS_Version=7.4;Server=host1,5000;Uid=sa;Pwd=");
}

// Every TDS 5.0 login (ASE, Replication Server) asks for its password to travel encrypted, by the
// key its driver reads: FreeTDS's where the driver is FreeTDS's or not named (a data source), SAP's
// otherwise. SQL Server's login names only its protocol; Oracle's none.
TEST(ConnectionString, TdsLoginSettingsAskAseAndReplicationServerForPasswordEncryption) {
    const TdsLoginSetting freeTds{"Encryption", "encryption", "request"};
    const TdsLoginSetting sap{"EncryptPassword", "", "2"};
    const TdsLoginSetting tds50{"TDS_Version", "tds version", "5.0"};
    struct Case {
        const char* typeCode;
        const char* version;
        const char* driver;
        std::vector<TdsLoginSetting> settings;
    } cases[] = {
        {"SYB", "16000", "FreeTDS", {tds50, freeTds}},
        {"REP", "", "FreeTDS", {tds50, freeTds}},
        {"SYB", "", "FreeTDS Unicode (tdsodbc)", {tds50, freeTds}},
        {"SYB", "", "libtdsodbc", {tds50, freeTds}},
        {"SYB", "", "", {tds50, freeTds}},
        {"SYB", "", kAse, {tds50, sap}},
        {"REP", "", kSybaseAse, {tds50, sap}},
        {"SQL", "20050", "FreeTDS", {{"TDS_Version", "tds version", "7.2"}}},
        {"SQL", "", "ODBC Driver 17 for SQL Server", {{"TDS_Version", "tds version", "7.4"}}},
        {"ORA", "", "Oracle in XE", {}},
        {"XYZ", "", "FreeTDS", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TdsLoginSettings(c.typeCode, c.version, c.driver), c.settings)
            << c.typeCode << " " << c.driver;
}

// Without an address read (no entry, "X"), SQL Server is named as before.
TEST(ConnectionString, SqlServerWithoutAnAddressKeepsItsName) {
    ConnectionInput in = In("SQL", "FreeTDS", "NN");
    in.host = in.port = "X";
    EXPECT_EQ(BuildConnectionString(in), "Driver={FreeTDS};TDS_Version=7.4;Server=SRV;Uid=sa;Pwd=pw");
}

TEST(ConnectionString, ValuesThatWouldChangeTheStringAreBraceQuoted) {
    ConnectionInput in = In("SQL", "SQL Server", "NN");
    in.password = "a;Uid=x";
    in.login = "o}k";
    EXPECT_EQ(BuildConnectionString(in),
              "Driver={SQL Server};TDS_Version=7.4;Server=host1,5000;Uid={o}}k};Pwd={a;Uid=x}");
    EXPECT_EQ(ConnValue("plain pw"), "plain pw");
    EXPECT_EQ(ConnValue(" pw "), "{ pw }");
    EXPECT_EQ(ConnValue("pw "), "{pw }");
    EXPECT_EQ(ConnValue(""), "");
}

TEST(ConnectionString, RegistrationTestForms) {
    struct Case {
        const char* kind;
        ConnectionInput in;
        const char* expected;
    } cases[] = {
        {"SQLSERVER", In("", "SQL Server", "LY"),
         "Driver={SQL Server};TDS_Version=7.4;Server=host1\\SRV;trusted_connection=yes"},
        {"SQLSERVER", In("", "SQL Server", "LN"),
         "Driver={SQL Server};TDS_Version=7.4;Uid=sa;Server=host1\\SRV;Pwd=pw"},
        {"SQLSERVER", In("", "SQL Server", "NY"),
         "Driver={SQL Server};TDS_Version=7.4;Server=host1,5000;trusted_connection=yes"},
        {"SQLSERVER", In("", "SQL Server", "NN"),
         "Driver={SQL Server};TDS_Version=7.4;Uid=sa;Server=host1,5000;Pwd=pw"},
        {"SYBASE", In("", kAse, "NN"),
         "Driver={Adaptive Server "
         "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=host1;Port=5000;Uid=sa;Pwd=pw"},
        {"SYBASE", In("", kSybaseAse, "NN"),
         "Driver={Sybase ASE ODBC Driver};TDS_Version=5.0;EncryptPassword=2;Uid=sa;Pwd=pw;NA=host1,5000"},
        {"ORACLE", In("", "Oracle in XE", "NN"), "Driver={Oracle in XE};Uid=sa;Dbq=SRV;Pwd=pw"},
        {"ORACLE", In("", "Oracle in OraHome92", "NY"),
         "Driver={Oracle in OraHome92};Uid=sa;Dbq=SRV;Pwd=pw as sysdba"},
        {"ORACLE", In("", "Microsoft ODBC for Oracle", "NN"),
         "Driver={Microsoft ODBC for Oracle};Uid=sa;Server=SRV;Pwd=pw"},
        {"REPSYBASE", In("", kAse, "NN"), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildTestConnectionString(c.kind, c.in), c.expected) << c.kind;
}

// Another registered server (a compare server, a replicate target): the registration test's forms,
// values brace-quoted, FreeTDS with Server= and Port= (it knows no "NA="), and the database for
// SQL Server and ASE unless it is empty or "ALL".
TEST(ConnectionString, RegisteredServerForms) {
    auto in = [](const char* code, const char* driver, const char* flags) {
        return ConnectionInput{code, driver, flags, "srv", "h", "1433", "sa", "pw"};
    };
    struct Case {
        ConnectionInput in;
        const char* database;
        const char* expected;
    } cases[] = {
        {in("SQL", "MS", "LY"), "db",
         "Driver={MS};TDS_Version=7.4;Server=h\\srv;trusted_connection=yes;database=db"},
        {in("SQL", "MS", "NN"), " all ", "Driver={MS};TDS_Version=7.4;Uid=sa;Server=h,1433;Pwd=pw"},
        {in("ORA", "Oracle in XE", "NY"), "db", "Driver={Oracle in XE};Uid=sa;Dbq=srv;Pwd=pw as sysdba"},
        {in("SYB", kAse, "NN"), "pubs2",
         "Driver={Adaptive Server "
         "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=h;Port=1433;Uid=sa;Pwd=pw;database=pubs2"},
        {in("REP", kAse, "NN"), "x",
         "Driver={Adaptive Server "
         "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=h;Port=1433;Uid=sa;Pwd=pw"},
        {in("SYB", "FreeTDS", "NN"), "",
         "Driver={FreeTDS};TDS_Version=5.0;Encryption=request;Server=h;Port=1433;Uid=sa;Pwd=pw"},
        {in("SYB", kSybaseAse, "NN"), "",
         "Driver={Sybase ASE ODBC Driver};TDS_Version=5.0;EncryptPassword=2;Uid=sa;Pwd=pw;NA=h,1433"},
        {{"SYB", "FreeTDS", "NN", "s", "h", "5000", "sa", "p;w}"},
         "my;db",
         "Driver={FreeTDS};TDS_Version=5.0;Encryption=request;Server=h;Port=5000;Uid=sa;Pwd={p;w}}};"
         "database={my;db}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RegisteredServerConnectionString(c.in, c.database), c.expected) << c.in.driver;
    }
}

// The administration windows' targets: every run names its database, blank and "ALL" included (as
// their runs on the session's server do); Oracle takes none. The strings they sent before these
// forms met here.
TEST(ConnectionString, AdministrationTargetForms) {
    const RegisteredServerOptions named{.databaseAsGiven = true}, plain;
    const auto ase = [](const char* driver) {
        return ConnectionInput{"SYB", driver, "NN", "SYB2", "host2", "5002", "sa2", "p;w}d"};
    };
    const auto mss = [](const char* flags) {
        return ConnectionInput{"SQL", "SQL Server", flags, "TGT", "HOST", "", "bob", "p;w"};
    };
    const auto ora = [](const char* driver, const char* flags) {
        return ConnectionInput{"ORA", driver, flags, "ORCL2", "db2.example", "1521", "system", "pw;x"};
    };
    const struct {
        ConnectionInput in;
        std::string database;
        RegisteredServerOptions options;
        std::string expected;
    } cases[] = {
        {ase(kAse), "master", named,
         "Driver={Adaptive Server "
         "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=host2;Port=5002;Uid=sa2;Pwd={p;w}}d};"
         "database=master"},
        {ase(kSybaseAse), "master", named,
         "Driver={Sybase ASE ODBC "
         "Driver};TDS_Version=5.0;EncryptPassword=2;Uid=sa2;Pwd={p;w}}d};NA=host2,5002;database=master"},
        {ase("FreeTDS"), "my;db", named,
         "Driver={FreeTDS};TDS_Version=5.0;Encryption=request;Server=host2;Port=5002;Uid=sa2;Pwd={p;w}}d};"
         "database={my;db}"},
        {ase(kAse), "", named,
         "Driver={Adaptive Server "
         "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=host2;Port=5002;Uid=sa2;Pwd={p;w}}d};"
         "database="},
        // An entry without a port: its host alone.
        {mss("NN"), "pubs", named,
         "Driver={SQL Server};TDS_Version=7.4;Uid=bob;Server=HOST;Pwd={p;w};database=pubs"},
        {mss("LY"), "my db;x", named,
         "Driver={SQL Server};TDS_Version=7.4;Server=HOST\\TGT;trusted_connection=yes;database={my db;x}"},
        {mss("NN"), "ALL", named,
         "Driver={SQL Server};TDS_Version=7.4;Uid=bob;Server=HOST;Pwd={p;w};database=ALL"},
        {ora("Oracle in XE", "NY"), "", plain,
         "Driver={Oracle in XE};Uid=system;Dbq=ORCL2;Pwd={pw;x} as sysdba"},
        {ora("Oracle in OraHome92", "NN"), "", plain,
         "Driver={Oracle in OraHome92};Uid=system;Dbq=ORCL2;Pwd={pw;x}"},
        {ora("Oracle 19 ODBC driver", "NN"), "", plain,
         "Driver={Oracle 19 ODBC driver};Uid=system;Dbq=ORCL2;Pwd={pw;x}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RegisteredServerConnectionString(c.in, c.database, c.options), c.expected)
            << c.in.driver << " " << c.database;
}

TEST(ClientCommand, Forms) {
    auto in = [](const char* code, const char* flags, int version) {
        return ClientCommandInput{code, "/opt/cli", flags, version, "SRV", "host1", "sa", "pw"};
    };
    struct Case {
        ClientCommandInput in;
        const char* expected;
    } cases[] = {
        {in("SYB", "LY", 125), "/opt/cli -Usa -SSRV -X -Ppw"},
        {in("REP", "NN", 150), "/opt/cli -Usa -SSRV -X -Ppw"},
        {in("SQL", "LY", 20050), "/opt/cli -E -S host1\\SRV"},
        {in("SQL", "LY", 20000), "/opt/cli -E -S host1\\SRV"},
        {in("SQL", "LY", 2000), "/opt/cli -E -Usa -SSRV"},
        {in("SQL", "LY", 80), "/opt/cli -E -Usa -SSRV"},
        {in("SQL", "LN", 20050), "/opt/cli -Usa -Shost1\\SRV -Ppw"},
        {in("SQL", "NY", 20050), "/opt/cli -E -S SRV"},
        {in("SQL", "NY", 70), "/opt/cli -E -Usa -SSRV"},
        {in("SQL", "NN", 20050), "/opt/cli -Usa -SSRV -Ppw"},
        {in("ORA", "NY", 92), "/opt/cli sa/pw@SRV as sysdba"},
        {in("ORA", "NN", 92), "/opt/cli sa/pw@SRV"},
        {in("XYZ", "NN", 0), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildClientCommand(c.in), c.expected) << c.in.typeCode;
    EXPECT_EQ(ClientToolFor("SQL", "i", "o", "p", "c"), "o");
    EXPECT_EQ(ClientToolFor("REP", "i", "o", "p", "c"), "i");
    EXPECT_EQ(ClientToolFor("ORA", "i", "o", "p", "c"), "p");
    EXPECT_EQ(ClientToolFor("", "i", "o", "p", "c"), "c");
}

// Each kind's protocol version, named in every string: ASE and Replication Server speak TDS 5.0;
// SQL Server the version its registration read (7.4 when none was read), so no driver is left to
// try one after the other.
TEST(ConnectionString, EveryKindNamesItsProtocolVersion) {
    const struct {
        const char* code;
        const char* version;
        const char* tds;
    } cases[] = {
        {"SYB", "160", "5.0"},   {"REP", "", "5.0"},      {"SQL", "", "7.4"},      {"SQL", "0", "7.4"},
        {"SQL", "65", "4.2"},    {"SQL", "70", "7.0"},    {"SQL", "20000", "7.1"}, {"SQL", "20050", "7.2"},
        {"SQL", "20080", "7.3"}, {"SQL", "20120", "7.4"}, {"SQL", "20190", "7.4"}, {"ORA", "92", ""},
        {"XYZ", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(TdsVersionFor(c.code, c.version), c.tds) << c.code << c.version;
    ConnectionInput sql2005 = In("SQL", "FreeTDS", "NN");
    sql2005.version = "20050";
    EXPECT_EQ(BuildConnectionString(sql2005),
              "Driver={FreeTDS};TDS_Version=7.2;Server=host1;Port=5000;Uid=sa;Pwd=pw");
    EXPECT_EQ(BuildTestConnectionString("SQLSERVER", sql2005),
              "Driver={FreeTDS};TDS_Version=7.2;Uid=sa;Server=host1;Port=5000;Pwd=pw");
}

// Every Oracle driver but Microsoft's (which reads Server=) takes the database as DBQ: the entry's
// host, port and service where they were read, so no listener's default service is reached; else the
// net service name, which the client resolves.
TEST(ConnectionString, OracleDriversTakeTheEntrysServiceAsDbq) {
    const struct {
        const char* driver;
        const char* service;
        const char* expected;
    } cases[] = {
        {"Oracle in XE", "orclpdb", "Driver={Oracle in XE};Uid=sa;Dbq=host1:5000/orclpdb;Pwd=pw"},
        {"Oracle 19 ODBC driver", "orclpdb",
         "Driver={Oracle 19 ODBC driver};Uid=sa;Dbq=host1:5000/orclpdb;Pwd=pw"},
        {"Oracle in instantclient_21_1", "", "Driver={Oracle in instantclient_21_1};Uid=sa;Dbq=SRV;Pwd=pw"},
        {"Oracle in OraHome92", "orcl", "Driver={Oracle in OraHome92};Uid=sa;Dbq=host1:5000/orcl;Pwd=pw"},
        {"Microsoft ODBC for Oracle", "orcl",
         "Driver={Microsoft ODBC for Oracle};Server=SRV;UID=sa;PWD=pw"},
    };
    for (const auto& c : cases) {
        ConnectionInput in = In("ORA", c.driver, "NN");
        in.service = c.service;
        EXPECT_EQ(BuildConnectionString(in), c.expected) << c.driver;
    }
    ConnectionInput gone = In("ORA", "Oracle in XE", "NN");
    gone.host = gone.port = "";
    gone.service = "orcl";
    EXPECT_EQ(BuildConnectionString(gone), "Driver={Oracle in XE};Uid=sa;Dbq=SRV;Pwd=pw");
}

// A kind with no driver set: no builder makes a string (a blank Driver= goes to whichever driver the
// driver manager lists first), and the refusal names the kind's setting.
TEST(ConnectionString, NoStringWithoutTheKindsDriver) {
    for (const char* type : {"SYB", "SQL", "ORA", "REP"}) {
        for (const char* driver : {"", "  "}) {
            ConnectionInput in{type, driver, "NN", "SRV1", "host1", "5000", "sa", "secret", "160"};
            EXPECT_EQ(BuildConnectionString(in), "") << type;
            EXPECT_EQ(RegisteredServerConnectionString(in, "master"), "") << type;
            EXPECT_EQ(ConnectionDriverPart(driver, type, "160"), "") << type;
        }
    }
    for (const char* kind : {"SYBASE", "SQLSERVER", "ORACLE"})
        EXPECT_EQ(BuildTestConnectionString(kind, {"", "", "NY", "SRV1", "host1", "5000", "sa", "secret", ""}), "")
            << kind;
    struct Case {
        const char* type;
        const char* setting;
    } cases[] = {{"SYB", "AseDriver"}, {"REP", "AseDriver"}, {"SQL", "MssDriver"}, {"ORA", "OraDriver"}};
    for (const Case& c : cases) {
        const Status s = CheckKindDriver(c.type, "");
        EXPECT_FALSE(s.ok());
        EXPECT_EQ(s.message(), MissingDriverText(c.setting));
        EXPECT_TRUE(CheckKindDriver(c.type, "Any Driver").ok());
    }
}
