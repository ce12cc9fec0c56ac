#include "common/session/freetdsconfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/client/clientrunner.h"
#include "common/session/serverlocation.h"
#include "platform/files/files.h"
#include "tests/support/loopbacklistener.h"
#include "tests/support/tempdir.h"

namespace {

using Lines = std::vector<std::string>;

// What FreeTDS reads: the user's own file first, then a section per entered server that no FreeTDS
// file of the user's names; ASE's entries speak TDS 5.0, SQL Server's 7.4: a client left to guess
// would send an unanswered SQL Server login again as TDS 5.0, password in clear.
TEST(FreeTdsConfigText, EnteredServersThatNoFileOfTheUsersNames) {
    const Lines sqlIni = {"; entered through the workbench", "[SYB1]", "MASTER=TCP,db1.example.com,5000",
                          "QUERY=TCP,db1.example.com,5000", "", "[SYB2]", "QUERY=TCP,10.0.0.2,4100",
                          "[MINE]", "QUERY=TCP,other,1", "[NOADDR]", "MASTER=TCP,x,1", "[odd]name]",
                          "QUERY=TCP,h,1", "[syb1]", "QUERY=TCP,dup,1"};
    const Lines sqlMs = {"#[Server]", "#QUERY=TCP,HOST,PORT", "[MSS1]", "QUERY=TCP,mss.example.com,1433",
                         "[Syb2]", "QUERY=TCP,clash,1"};
    struct Case {
        std::string userConfig;
        Lines taken;
        std::string text;
    };
    const std::string entered =
        "\n[SYB1]\n\thost = db1.example.com\n\tport = 5000\n\ttds version = 5.0\n\tencryption = request\n"
        "\n[SYB2]\n\thost = 10.0.0.2\n\tport = 4100\n\ttds version = 5.0\n\tencryption = request\n";
    const std::string mss = "\n[MSS1]\n\thost = mss.example.com\n\tport = 1433\n\ttds version = 7.4\n";
    const Case cases[] = {
        // No file of the user's: every entered server with an address.
        {"",
         {},
         entered + "\n[MINE]\n\thost = other\n\tport = 1\n\ttds version = 5.0\n\tencryption = request\n" +
             mss},
        // ~/.freetds.conf or the system's file names MINE (in its own case): FreeTDS goes on to it.
        {"", {"global", "mine", "egServer50"}, entered + mss},
        // The file FREETDSCONF named comes first, whole; its names are its own.
        {"[global]\n\ttds version = auto\n[Mine]\n\thost = mine.example.com\n\tport = 5001",
         {},
         "[global]\n\ttds version = auto\n[Mine]\n\thost = mine.example.com\n\tport = 5001\n" + entered +
             mss},
    };
    for (const Case& c : cases) EXPECT_EQ(FreeTdsConfigText(sqlIni, sqlMs, c.userConfig, c.taken), c.text);
}

// Written into the install directory with the user's files read as FreeTDS would, and named to the
// clients the runner starts.
TEST(FreeTdsConfigText, WrittenBesideTheEntriesAndNamedToTheClients) {
    TempDir dir("velmora-freetds-");
    std::ofstream(dir / "sql.ini") << "[SYB1]\r\nQUERY=TCP,h1,5000\r\n[OWN]\r\nQUERY=TCP,h2,5000\r\n";
    std::ofstream(dir / "env.conf") << "[ENV1]\n\thost = e1\n";
    std::ofstream(dir / "home.conf") << "[own]\n\thost = mine\n";
    FreeTdsUserFiles files{dir / "env.conf", dir / "home.conf", dir / "missing.conf"};
    ASSERT_TRUE(WriteFreeTdsConfig(dir.path(), dir / "sql.ini", dir / "no-sql.ms", files).ok());
    std::string text;
    ASSERT_TRUE(ReadFileText(dir / "freetds.conf", text).ok());
    EXPECT_EQ(text,
              "[ENV1]\n\thost = e1\n\n[SYB1]\n\thost = h1\n\tport = 5000\n\ttds version = "
              "5.0\n\tencryption = request\n");
    EXPECT_EQ(FreeTdsConfigFile(), dir / "freetds.conf");
    SetFreeTdsConfigFile("");
}

}  // namespace

namespace {

// sql.ini edited by hand while the workbench or the agent runs: every FreeTDS client gets the
// entries as they are when it starts (a stand-in through the one runner copies the file it is
// named), and one for a server whose entry was taken out is refused before it starts.
TEST(FreeTdsConfigAtClientStart, EveryClientGetsTheEntriesAsTheyAreWhenItStarts) {
    TempDir dir("velmora-freetds-now-");
    const std::string sqlIni = dir / "sql.ini";
    std::ofstream(sqlIni) << "[SYB1]\r\nQUERY=TCP,h1,55000\r\n[SYB2]\r\nQUERY=TCP,h2,4100\r\n";
    const FreeTdsUserFiles files{"", "", dir / "no-system.conf"};
    ASSERT_TRUE(WriteFreeTdsConfig(dir.path(), sqlIni, dir / "no-sql.ms", files).ok());
    ASSERT_TRUE(WriteFileAtomic(dir / "fisql", "#!/bin/sh\ncat \"$FREETDSCONF\" > seen.conf\n").ok());
    std::filesystem::permissions(dir / "fisql", std::filesystem::perms::owner_all);
    struct Case {
        const char* what;
        const char* sqlIni;
        const char* server;
        const char* seen;     // a section the client must be given
        const char* refused;  // or the refusal
    } cases[] = {
        {"port moved", "[SYB1]\r\nQUERY=TCP,h1,55077\r\n[SYB2]\r\nQUERY=TCP,h2,4100\r\n", "SYB1",
         "[SYB1]\n\thost = h1\n\tport = 55077\n", nullptr},
        {"host moved", "[SYB1]\r\nQUERY=TCP,h9,55077\r\n[SYB2]\r\nQUERY=TCP,h2,4100\r\n", "SYB1",
         "[SYB1]\n\thost = h9\n\tport = 55077\n", nullptr},
        {"entry added", "[SYB1]\r\nQUERY=TCP,h9,55077\r\n[SYB3]\r\nQUERY=TCP,h3,5000\r\n", "SYB3",
         "[SYB3]\n\thost = h3\n\tport = 5000\n", nullptr},
        {"entry removed", "[SYB3]\r\nQUERY=TCP,h3,5000\r\n", "SYB1", nullptr, "Server entry missing for SYB1 in "},
        {"another entry removed, attached -S", "[SYB3]\r\nQUERY=TCP,h3,5000\r\n", "-Ssyb2", nullptr,
         "Server entry missing for syb2 in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(sqlIni, std::ios::trunc) << c.sqlIni;
        std::filesystem::remove(dir / "seen.conf");
        ClientInvocation invocation{dir / "fisql", {}, ""};
        if (std::string(c.server).rfind("-S", 0) == 0)
            invocation.args = {c.server};
        else
            invocation.args = {"-S", c.server};
        ClientRunOptions options;
        options.workDir = dir.path();
        const ClientRunResult run = RunClientCommand(invocation, options, "seen.conf", {});
        std::string seen;
        (void)ReadFileText(dir / "seen.conf", seen);
        if (c.refused) {
            EXPECT_FALSE(run.status.ok());
            EXPECT_NE(run.status.message().find(std::string(c.refused) + sqlIni), std::string::npos)
                << run.status.message();
            EXPECT_TRUE(seen.empty()) << "the client ran";
        } else {
            EXPECT_TRUE(run.status.ok()) << run.status.message();
            EXPECT_NE(seen.find(c.seen), std::string::npos) << seen;
        }
    }
    SetFreeTdsConfigFile("");
}

// FreeTDS's own client against the address a server's entry gives, where nothing listens: the
// failure names the server and that address ahead of the client's "msgno 20009", as every window
// shows it.
TEST(FreeTdsConfigAtClientStart, AClientThatReachesNoServerNamesItsEntrysAddress) {
    if (!std::filesystem::exists("/usr/bin/fisql")) GTEST_SKIP() << "FreeTDS's fisql is not installed";
    const int port = ClosedLoopbackPort();
    ASSERT_GT(port, 0);
    TempDir dir("velmora-freetds-unreached-");
    const std::string sqlIni = dir / "sql.ini";
    std::ofstream(sqlIni) << "[SYB1]\r\nQUERY=TCP,127.0.0.1," << port << "\r\n";
    const FreeTdsUserFiles files{"", "", dir / "no-system.conf"};
    ASSERT_TRUE(WriteFreeTdsConfig(dir.path(), sqlIni, dir / "no-sql.ms", files).ok());
    NameServerAddressesFrom({sqlIni, "", ""});
    ClientScriptRequest request;
    request.login.kind = ClientKind::Sybase;
    request.login.program = "/usr/bin/fisql";
    request.login.login = "sa";
    request.login.password = "secret";
    request.login.server = "SYB1";
    request.statements = {"select 1"};
    request.scriptFile = "gen9.sql";
    request.outputFile = "gen9.out";
    request.readsOnly = true;
    ClientRunOptions options;
    options.workDir = dir.path();
    const ClientRunResult r = RunClientScript(request, options);
    const std::string named = "cannot connect to SYB1 at 127.0.0.1:" + std::to_string(port);
    EXPECT_TRUE(ClientRunFailed(r));
    EXPECT_EQ(r.unreached, named);
    EXPECT_EQ(ClientFailureText(r).rfind(named + ":\nfisql failed:", 0), 0u) << ClientFailureText(r);
    SetServerAddressSource(nullptr);
    SetFreeTdsConfigFile("");
}

}  // namespace
