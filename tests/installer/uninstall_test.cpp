// The uninstaller on an install made by the install run: what the run made goes, the user's files stay
// unless asked for, and a folder the registry does not name is left alone.
#include "installer/uninstall.h"

#include <gtest/gtest.h>

#include "common/jobs/outputnames.h"
#include "installer/uninstallask.h"
#include "platform/files/filelock.h"
#include "platform/process/process.h"
#include "platform/registry/installdir.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/installer/sourcefixture.h"

namespace {

using Lines = std::vector<std::string>;

class Uninstaller : public InstallSource {
  protected:
    void SetUp() override {
        // The built uninstaller in place of the fixture's stand-in.
        fs::remove(tmp_ / "src/uninstall");
        fs::copy_file(std::string(VELMORA_BIN) + "/uninstall", tmp_ / "src/uninstall");
        const Status s = RunInstall(request_);
        ASSERT_TRUE(s.ok()) << s.message();
        dir_ = request_.installDir;
        // What the user made there: a log and a saved definition.
        fs::create_directories(dir_ + "/Data");
        Put(dir_ + "/Data/nightly.dlm", "x", 0600);
        Put(dir_ + "/qjs.log", "x", 0600);
        Put(dir_ + "/brisa.env", "\r\n", 0600);
    }
    UninstallRequest Request(bool all) const {
        UninstallRequest r;
        r.installDir = dir_;
        r.desktopDir = request_.desktopDir;
        r.applicationsDir = request_.applicationsDir;
        r.removeUserFiles = all;
        return r;
    }
    static bool Exists(const std::string& path) {
        std::error_code ec;
        return fs::exists(fs::symlink_status(path, ec));
    }
    std::string Menu() const { return request_.applicationsDir + "/VelmoraTool2.0"; }

    std::string dir_;
};

const char* const kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\uninstall\\Velmora2.0";
const char* const kStartMenuKey =
    "SOFTWARE\\microsoft\\windows\\CurrentVersion\\Explorer\\User Shell Folders\\VelmoraTool2.0";

TEST_F(Uninstaller, TheProgramRemovesWhatTheInstallMadeAndSaysWhatItKept) {
    ProcessLaunch launch;
    launch.program = dir_ + "/uninstall";
    launch.stdoutTarget = OutputTarget::Capture();
    launch.stderrTarget = OutputTarget::Capture();
    const ProcessResult ran = RunProcess(launch);
    ASSERT_TRUE(ran.status.ok());
    EXPECT_EQ(ran.exitCode, 0) << ran.stderrText;

    for (const char* made : {"bin", "help", "kvosql", "uninstall", "brisa.env"})
        EXPECT_FALSE(Exists(dir_ + "/" + made)) << made;
    EXPECT_FALSE(Exists(request_.desktopDir + "/Velmora2.0.desktop"));
    EXPECT_FALSE(Exists(Menu()));
    EXPECT_EQ(ReadInstallDirectory(), "");
    Registry lm(RootKey::LocalMachine), cu(RootKey::CurrentUser);
    for (const char* key : {"SOFTWARE\\Velmora2.0", kUninstallKey,
                            "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\velmora"})
        EXPECT_FALSE(lm.KeyExists(key)) << key;
    EXPECT_FALSE(cu.KeyExists(kStartMenuKey));

    const Lines kept = {"Data/nightly.dlm", "brisajob.sdb", "qjs.log", "velmora.sdb"};
    for (const std::string& file : kept) {
        EXPECT_TRUE(Exists(dir_ + "/" + file)) << file;
        EXPECT_NE(ran.stdoutText.find("  " + file + "\n"), std::string::npos) << ran.stdoutText;
    }
    EXPECT_NE(ran.stdoutText.find("Kept in " + dir_), std::string::npos) << ran.stdoutText;
    // The uninstaller is gone: the text does not send the user to it.
    EXPECT_EQ(ran.stdoutText.find("uninstall --all"), std::string::npos) << ran.stdoutText;
    EXPECT_NE(ran.stdoutText.find(dir_ + "/bin/velmora\n"), std::string::npos) << ran.stdoutText;
}

// The menu's entry has no terminal: it starts the uninstaller asking first, and the answer No removes
// nothing; Yes removes and shows what went and what stayed.
TEST_F(Uninstaller, TheMenuEntryAsksFirstAndShowsTheOutcome) {
    const std::string entry = Slurp(Menu() + "/Uninstall.desktop");
    EXPECT_NE(entry.find("\nExec=\"" + dir_ + "/uninstall\" --ask\n"), std::string::npos) << entry;
    ScriptedDialogs dialogs;
    ScopedAppDialogs scoped(&dialogs);
    dialogs.Answer(DialogAnswer::No());
    EXPECT_EQ(UninstallAsking(Request(false)), 0);
    ASSERT_EQ(dialogs.Asked().size(), 1u);
    EXPECT_EQ(dialogs.Asked()[0].text, UninstallQuestion(Request(false)));
    EXPECT_EQ(dialogs.Asked()[0].caption, "Uninstall");
    EXPECT_NE(dialogs.Asked()[0].text.find("the repositories, the saved definitions and the logs stay"),
              std::string::npos);
    EXPECT_TRUE(Exists(dir_ + "/bin/velmora"));
    EXPECT_TRUE(Exists(Menu()));
    dialogs.Reset();
    dialogs.Answer(DialogAnswer::Yes());
    EXPECT_EQ(UninstallAsking(Request(false)), 0);
    EXPECT_FALSE(Exists(dir_ + "/bin/velmora"));
    ASSERT_EQ(dialogs.Messages().size(), 2u);
    EXPECT_NE(dialogs.Messages()[1].find("Kept in " + dir_), std::string::npos) << dialogs.Messages()[1];
}

TEST_F(Uninstaller, AskedForAllItRemovesTheFolderWithTheUsersFiles) {
    UninstallReport report;
    const Status s = Uninstall(Request(true), report);
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_FALSE(Exists(dir_));
    EXPECT_TRUE(report.kept.empty());
    EXPECT_TRUE(report.failed.empty());
    EXPECT_FALSE(Exists(Menu()));
}

TEST_F(Uninstaller, ItIsRefusedWhileTheAgentRunsThere) {
    for (const bool all : {false, true}) {
        // The running agent holds its lock on the folder.
        FileLock::Attempt agent = FileLock::TryTake(dir_ + "/" + kAgentLockFile);
        ASSERT_EQ(agent.outcome, FileLock::Outcome::Taken);
        UninstallReport report;
        const Status refused = Uninstall(Request(all), report);
        EXPECT_FALSE(refused.ok()) << all;
        EXPECT_NE(refused.message().find("stop it first"), std::string::npos) << refused.message();
        // The agent's programs and the engine stay with it.
        for (const char* kept : {"brisajob.sdb", "uninstall", "kvosql", "bin/kvosql", "bin/velmoraagent"})
            EXPECT_TRUE(Exists(dir_ + "/" + kept)) << kept << " " << all;
        EXPECT_TRUE(report.removed.empty()) << all;
        agent.lock.reset();
    }
    UninstallReport report;
    ASSERT_TRUE(Uninstall(Request(false), report).ok());
    EXPECT_FALSE(Exists(dir_ + "/bin"));
    // The lock taken meanwhile is not left behind as a file of the user's.
    EXPECT_FALSE(Exists(dir_ + "/" + kAgentLockFile));
    EXPECT_EQ(std::find(report.kept.begin(), report.kept.end(), kAgentLockFile), report.kept.end());
}

TEST_F(Uninstaller, AFolderTheRegistryDoesNotNameIsLeftAlone) {
    const struct {
        const char* what;
        std::string dir;
        bool all;
    } cases[] = {
        {"another folder with an install's files", tmp_ / "src", false},
        {"another folder, everything asked for", tmp_ / "src", true},
    };
    for (const auto& c : cases) {
        UninstallRequest r = Request(c.all);
        r.installDir = c.dir;
        UninstallReport report;
        const Status s = Uninstall(r, report);
        EXPECT_FALSE(s.ok()) << c.what;
        EXPECT_NE(s.message().find("nothing was removed"), std::string::npos) << s.message();
        EXPECT_TRUE(report.removed.empty()) << c.what;
        EXPECT_TRUE(Exists(c.dir + "/kvosql")) << c.what;
    }
    EXPECT_EQ(ReadInstallDirectory(), dir_);
    EXPECT_TRUE(Exists(Menu() + "/Uninstall.desktop"));
}

TEST_F(Uninstaller, TheHomeFolderIsNeverEmptiedWhole) {
    // An install made straight into the home folder.
    request_.installDir = tmp_ / "home";
    ASSERT_TRUE(RunInstall(request_).ok());
    UninstallRequest r = Request(true);
    r.installDir = request_.installDir;
    UninstallReport report;
    const Status s = Uninstall(r, report);
    EXPECT_FALSE(s.ok());
    EXPECT_TRUE(Exists(r.installDir + "/velmora.sdb"));
    EXPECT_TRUE(Exists(r.installDir + "/bin/velmora"));
}

}  // namespace
