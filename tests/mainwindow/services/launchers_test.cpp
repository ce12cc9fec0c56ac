// Launchers as data, the server-type switches, and the job programs started for real from a
// temporary install directory.
#include "mainwindow/services/launchers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "platform/files/files.h"
#include "tests/support/waitfor.h"

namespace fs = std::filesystem;

namespace {

std::map<std::string, bool> States(const std::string& group) {
    std::map<std::string, bool> m;
    for (const auto& [name, on] : ServerMenuStates(group)) m[name] = on;
    return m;
}

TEST(Launchers, AdminKindByTypeCode) {
    EXPECT_EQ(AdminKindFor("ORA92"), "ODBAdmin");
    EXPECT_EQ(AdminKindFor("SYB125"), "DBAdmin");
    EXPECT_EQ(AdminKindFor("REP150"), "SRDBAdmin");
    EXPECT_EQ(AdminKindFor("SQL20050"), "MDBAdmin");
    EXPECT_EQ(AdminKindFor(""), "MDBAdmin");
    EXPECT_TRUE(CaptionOfKind("SRDBAdmin1", "SRDBAdmin"));
    EXPECT_FALSE(CaptionOfKind("DBAdmin1", "MDBAdmin"));
}

TEST(Launchers, EveryItemHasAKindAndNamesAreUnique) {
    std::map<std::string, int> seen;
    for (const LauncherItem& item : LauncherItems()) {
        EXPECT_EQ(seen[item.name]++, 0) << item.name;
        EXPECT_EQ(FindLauncher(item.name), &item);
    }
    EXPECT_STREQ(FindLauncher("SBRun")->kind, "SQL");
}

TEST(ServerMenus, SwitchesPerServerType) {
    auto rep = States("REPSYBASE");
    EXPECT_FALSE(rep["DBAdmin1"]);
    EXPECT_EQ(rep.count("SBDBAdmin"), 0u);  // keeps its state
    EXPECT_FALSE(rep["ERD1"]);
    EXPECT_FALSE(rep["Table1"]);
    EXPECT_FALSE(rep["ShrinkDatabase1"]);
    EXPECT_TRUE(rep["DBSpace1"]);
    auto syb = States("SYBASE");
    EXPECT_TRUE(syb["ShrinkDatabase1"]);
    EXPECT_TRUE(syb["DDLExtraction1"]);
    EXPECT_EQ(syb.count("Table1"), 0u);  // waits for the connect
    auto none = States("");
    EXPECT_FALSE(none["ShrinkDatabase1"]);
    EXPECT_TRUE(none["SBDBAdmin"]);
    EXPECT_TRUE(none["ETL1"]);
}

class AgentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = ::testing::TempDir() + "/agent_" + std::to_string(::getpid());
        fs::remove_all(dir_);
        fs::create_directories(dir_ + "/bin");
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string dir_;
};

TEST_F(AgentTest, StartChecksTheProgramAndStopWritesTheStopFile) {
    // Nothing to start: the caption stays and the reason comes back.
    AgentClick failed = ClickAgentItem(kStartAgentCaption, dir_);
    EXPECT_EQ(failed.caption, kStartAgentCaption);
    EXPECT_FALSE(failed.status.ok());

    const std::string agent = dir_ + "/bin/velmoraagent";
    // LF line ends: a CR after the interpreter's name would make it unknown.
    ASSERT_TRUE(WriteFileAtomic(agent, "#!/bin/sh\nexit 0\n", 0700).ok());
    AgentClick started = ClickAgentItem(kStartAgentCaption, dir_);
    EXPECT_TRUE(started.status.ok()) << started.status.message();
    EXPECT_EQ(started.caption, kStopAgentCaption);

    AgentClick stopped = ClickAgentItem(started.caption, dir_);
    EXPECT_EQ(stopped.caption, kStartAgentCaption);
    EXPECT_TRUE(FileExists(dir_ + "/qjakill"));
    // The placeholder caption acts as stop too.
    EXPECT_EQ(ClickAgentItem("xx", dir_).caption, kStartAgentCaption);
}

// The agent started from the Tools menu runs with the umask the workbench was started with (the
// user's 022), not the private 077 the workbench took for its own files.
TEST_F(AgentTest, TheAgentTakesTheUmaskTheWorkbenchStartedWith) {
    const std::string agent = dir_ + "/bin/velmoraagent";
    ASSERT_TRUE(WriteFileAtomic(agent, "#!/bin/sh\numask > umask.txt.part\nmv umask.txt.part umask.txt\n", 0700).ok());
    const mode_t before = ::umask(022);
    UsePrivateUmask();
    const AgentClick started = ClickAgentItem(kStartAgentCaption, dir_);
    ::umask(before);
    ForgetStartingUmask();
    ASSERT_TRUE(started.status.ok()) << started.status.message();
    ASSERT_TRUE(WaitFor([&] { return FileExists(dir_ + "/umask.txt"); }, std::chrono::seconds(20)));
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(dir_ + "/umask.txt", lines).ok());
    EXPECT_EQ(lines, std::vector<std::string>{"0022"});
}

TEST_F(AgentTest, AgentItemFollowsTheRepositoryRecord) {
    EXPECT_FALSE(AgentItemEnabled(dir_));
    ASSERT_TRUE(WriteTextLines(dir_ + "/repo9", {"r"}).ok());
    EXPECT_TRUE(AgentItemEnabled(dir_));
}

}  // namespace
