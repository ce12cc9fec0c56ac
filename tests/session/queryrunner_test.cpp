// The main window's client run (the Replication Server "admin version"), against a small client of
// our own that keeps what it was given.
#include "common/client/clienttimeout.h"
#include "session/queryrunner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "common/client/clientrunner.h"
#include "platform/files/files.h"
#include "platform/registry/registry.h"
#include "tests/support/clients/failingclients.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

namespace fs = std::filesystem;

namespace {

class MainClientRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        login_.clientPath = dir_ + "/isql";
        login_.login = "sa";
        login_.password = "s3cret";
        login_.server = "REP1";
        login_.installDir = dir_;
    }

    // A client that copies its script (with its mode) and standard input, records its arguments and
    // answers the way isql would, or runs `body` instead of answering.
    void WriteClient(const std::string& body = "") {
        const std::string answer =
            body.empty() ? "printf '~Replication Server/15.7.1/EBF 25405/Linux~\\n' > \"$out\"\n" : body;
        std::string script =
            "#!/bin/sh\n"
            "for a in \"$@\"; do\n"
            "  echo \"$a\" >> args.txt\n"
            "  case \"$a\" in -i*) cp \"${a#-i}\" script.copy; stat -c %a \"${a#-i}\" > mode.txt;;\n"
            "  -o*) out=\"${a#-o}\";; esac\n"
            "done\n"
            "cat > stdin.txt\n" +
            answer;
        ASSERT_TRUE(WriteFileAtomic(login_.clientPath, script, 0755).ok());
    }
    std::string Read(const std::string& name) const {
        std::string text;
        ReadFileText(dir_ + "/" + name, text);
        return text;
    }

    TempDir tmp_{"mainclient"};
    const std::string dir_ = tmp_.path();
    MainClientLogin login_;
};

}  // namespace

TEST_F(MainClientRunTest, ScriptHasLineFeedsOnlyIsPrivateAndThePasswordGoesToStandardInput) {
    WriteClient();
    DefaultQueryRunner runner;
    MainQueryResult r = runner.RunClient(login_, StringList{"admin version", "go"}, "stamp");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines.Lines(), std::vector<std::string>{"~Replication Server/15.7.1/EBF 25405/Linux~"});
    EXPECT_EQ(Read("script.copy"), "admin version\ngo\n");
    EXPECT_EQ(Read("mode.txt"), "600\n");
    EXPECT_EQ(Read("args.txt").find("s3cret"), std::string::npos) << Read("args.txt");
    EXPECT_NE(Read("stdin.txt").find("s3cret"), std::string::npos);
    // The work files are gone once the answer is read.
    EXPECT_FALSE(fs::exists(dir_ + "/kvomain9.sql"));
    EXPECT_FALSE(fs::exists(dir_ + "/kvomain9.sql.out"));
}

TEST_F(MainClientRunTest, TheTimeOutSettingStopsAClientThatNeverEnds) {
    WriteClient("exec sleep 30\n");
    const std::string ini = dir_ + "/registry.ini";
    ScopedEnv registryFile("VELMORA_REGISTRY", ini);
    Registry registry(RootKey::LocalMachine);
    ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Velmora2.0", true).ok());
    ASSERT_TRUE(registry.WriteString("ClientTimeout", "1").ok());
    const std::chrono::seconds before = DefaultClientTimeout();

    ApplyClientTimeoutSetting();
    EXPECT_EQ(DefaultClientTimeout(), std::chrono::seconds(1));
    DefaultQueryRunner runner;
    MainQueryResult r = runner.RunClient(login_, StringList{"admin version", "go"}, "stamp");
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.messageLines.size(), 1u);
    EXPECT_EQ(r.messageLines[0].rfind("Error:stamp: Unable to Execute: ", 0), 0u) << r.messageLines[0];
    EXPECT_NE(r.messageLines[0].find("the client was stopped"), std::string::npos) << r.messageLines[0];

    // A value that is no number of seconds keeps the bound there is.
    ASSERT_TRUE(registry.WriteString("ClientTimeout", "soon").ok());
    ApplyClientTimeoutSetting();
    EXPECT_EQ(DefaultClientTimeout(), std::chrono::seconds(1));

    SetDefaultClientTimeout(before);
}

// A Replication Server connect whose client failed is no connection: status 1 and the client's own
// line in the message, whatever the output file holds.
TEST_F(MainClientRunTest, AFailedClientIsAFailedConnectWithItsOwnLine) {
    for (const clientstandin::FailingClient& c : clientstandin::FailingClients()) {
        SCOPED_TRACE(c.name);
        clientstandin::StandinFixture fx(c.scenario);
        login_.clientPath = clientstandin::ToolPath("isql");
        login_.installDir = fx.Dir();
        DefaultQueryRunner runner;
        const MainQueryResult r = runner.RunClient(login_, StringList{"admin version", "go"}, "stamp");
        EXPECT_EQ(r.status, 1);
        std::string said;
        for (const std::string& l : r.messageLines) said += l + "\n";
        EXPECT_NE(said.find(c.line), std::string::npos) << said;
        EXPECT_NE(said.find(c.why), std::string::npos) << said;
        EXPECT_EQ(said.find("s3cret"), std::string::npos) << said;
        // The error text (the session's query error) holds the header with the line that says why.
        EXPECT_NE(r.errorText.find(c.line), std::string::npos) << r.errorText;
        EXPECT_NE(r.errorText.find(c.why), std::string::npos) << r.errorText;
    }
}
