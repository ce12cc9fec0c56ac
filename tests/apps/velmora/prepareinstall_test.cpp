// scripts/prepare-install, which the README's run command calls: a private install directory with
// the programs, the registry's Path, and an empty repository whose kvo_dsns kvosql can read.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/files/files.h"
#include "platform/process/process.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

TEST(PrepareInstall, MakesAPrivateInstallDirectoryWithAnEmptyRepository) {
    TempDir tmp("prepareinstall");
    const std::string& root = tmp.path();
    const std::string home = root + "/velmora";
    const std::string registry = root + "/registry.ini";

    ProcessLaunch launch;
    launch.program = "/bin/bash";
    launch.args = {std::string(VELMORA_SOURCE_DIR) + "/scripts/prepare-install", VELMORA_BIN, home};
    launch.env = {{"VELMORA_REGISTRY", registry}};
    launch.stderrTarget = OutputTarget::Capture();
    ProcessResult run = RunProcess(launch);
    ASSERT_TRUE(run.status.ok() && run.exitCode == 0) << run.stderrText;

    EXPECT_TRUE(IsPrivateDirectory(home));
    EXPECT_TRUE(FileExists(home + "/bin/velmora"));
    EXPECT_TRUE(FileExists(home + "/bin/kvosql"));
    std::string ini;
    ASSERT_TRUE(ReadFileText(registry, ini).ok());
    EXPECT_NE(ini.find("Path=" + home), std::string::npos) << ini;
    struct stat st {};
    ASSERT_EQ(stat((home + "/velmora.sdb").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(FileExists(home + "/prepare9.sql"));

    ASSERT_TRUE(WriteTextLines(home + "/check9.sql", {"select * from kvo_dsns ", "go"}).ok());
    ProcessLaunch kvosql;
    kvosql.program = home + "/bin/kvosql";
    kvosql.args = {"velmora.sdb,check9.sql"};
    kvosql.workingDir = home;
    ASSERT_TRUE(RunProcess(kvosql).status.ok());
    std::vector<std::string> out;
    ASSERT_TRUE(ReadTextLines(home + "/check9.sql.out", out).ok());
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].find("server~dsn~user~pass"), 0u) << out[0];

    // A second run keeps the repository and the registry as they are.
    run = RunProcess(launch);
    ASSERT_TRUE(run.status.ok() && run.exitCode == 0) << run.stderrText;
    EXPECT_TRUE(FileExists(home + "/velmora.sdb"));
}
