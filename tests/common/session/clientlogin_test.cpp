// The client login of a session, per server kind: the program from the session record's client
// paths, the login values and flags of the copy, and the version read from the server type.
#include "common/session/clientlogin.h"

#include <gtest/gtest.h>

namespace {

TFData Record(const std::string& serverType, const std::string& flags) {
    TFData data;
    data.IsqlSlot = "/opt/sybase/bin/isql";
    data.OsqlSlot = "/opt/mssql/bin/osql";
    data.SqlPlusSlot = "/opt/oracle/bin/sqlplus";
    data.ServerTypeSlot = serverType;
    data.ServerSlot = "PROD1";
    data.LoginSlot = "sa";
    data.PasswordSlot = "s3cret";
    data.HostSlot = "dbhost";
    data.LoginFlagsSlot = flags;
    return data;
}

TEST(SessionClientLogin, ProgramLoginFlagsAndVersionPerKind) {
    struct Case {
        std::string serverType, flags;
        ClientKind kind;
        std::string program;
        bool local, trusted;
        int version;
    };
    const Case cases[] = {
        {"SYB125", "NN", ClientKind::Sybase, "/opt/sybase/bin/isql", false, false, 125},
        {"REP157", "NN", ClientKind::RepServer, "/opt/sybase/bin/isql", false, false, 157},
        {"SQL20050", "LY", ClientKind::SqlServer, "/opt/mssql/bin/osql", true, true, 20050},
        {"ORA92", "NY", ClientKind::Oracle, "/opt/oracle/bin/sqlplus", false, true, 92},
        {"SYB", "", ClientKind::Sybase, "/opt/sybase/bin/isql", false, false, 0},
        {"ORAx1", "NN", ClientKind::Oracle, "/opt/oracle/bin/sqlplus", false, false, 0},
    };
    for (const Case& c : cases) {
        const TFData data = Record(c.serverType, c.flags);
        const std::optional<ClientLogin> login = SessionClientLogin(LoadSessionParams(data, "SQL1"), data);
        ASSERT_TRUE(login) << c.serverType;
        EXPECT_EQ(login->kind, c.kind) << c.serverType;
        EXPECT_EQ(login->program, c.program) << c.serverType;
        EXPECT_EQ(login->login, "sa");
        EXPECT_EQ(login->password, "s3cret");
        EXPECT_EQ(login->server, "PROD1");
        EXPECT_EQ(login->host, "dbhost");
        EXPECT_EQ(login->local, c.local) << c.serverType;
        EXPECT_EQ(login->trusted, c.trusted) << c.serverType;
        EXPECT_EQ(login->version, c.version) << c.serverType;
    }
}

TEST(SessionClientLogin, NoClientForOtherServerTypes) {
    for (const std::string type : {"ODB", "KVO", ""}) {
        const TFData data = Record(type, "NN");
        EXPECT_FALSE(SessionClientLogin(LoadSessionParams(data, "SQL1"), data)) << type;
    }
}

// A trusted SQL Server 2005 login goes without a login name only because the version is read.
TEST(SessionClientLogin, TheVersionPicksTheTrustedForm) {
    const TFData data = Record("SQL20050", "NY");
    const std::optional<ClientLogin> login = SessionClientLogin(LoadSessionParams(data, "SQL1"), data);
    ASSERT_TRUE(login);
    EXPECT_EQ(SessionClientCommand(*login).args, (std::vector<std::string>{"-E", "-S", "PROD1"}));
}

}  // namespace
