#include "common/session/freetdsconfig.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/client/clientrunner.h"
#include "platform/files/files.h"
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
        "\n[SYB1]\n\thost = db1.example.com\n\tport = 5000\n\ttds version = 5.0\n"
        "\n[SYB2]\n\thost = 10.0.0.2\n\tport = 4100\n\ttds version = 5.0\n";
    const std::string mss = "\n[MSS1]\n\thost = mss.example.com\n\tport = 1433\n\ttds version = 7.4\n";
    const Case cases[] = {
        // No file of the user's: every entered server with an address.
        {"", {}, entered + "\n[MINE]\n\thost = other\n\tport = 1\n\ttds version = 5.0\n" + mss},
        // ~/.freetds.conf or the system's file names MINE (in its own case): FreeTDS goes on to it.
        {"", {"global", "mine", "egServer50"}, entered + mss},
        // The file FREETDSCONF named comes first, whole; its names are its own.
        {"[global]\n\ttds version = auto\n[Mine]\n\thost = mine.example.com\n\tport = 5001", {},
         "[global]\n\ttds version = auto\n[Mine]\n\thost = mine.example.com\n\tport = 5001\n" + entered + mss},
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
    EXPECT_EQ(text, "[ENV1]\n\thost = e1\n\n[SYB1]\n\thost = h1\n\tport = 5000\n\ttds version = 5.0\n");
    EXPECT_EQ(FreeTdsConfigFile(), dir / "freetds.conf");
    SetFreeTdsConfigFile("");
}

}  // namespace
