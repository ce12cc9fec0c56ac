// scripts/prepare-install, which the README's run command calls: a private install directory with
// the programs, the registry keys as the installer writes them, and the repository with its tables.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/files/files.h"
#include "platform/process/process.h"
#include "platform/registry/installdir.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"

namespace {

ProcessResult PrepareInstall(const std::string& home, const std::string& registry) {
    ProcessLaunch launch;
    launch.program = "/bin/bash";
    launch.args = {std::string(VELMORA_SOURCE_DIR) + "/scripts/prepare-install", VELMORA_BIN, home};
    launch.env = {{"VELMORA_REGISTRY", registry}};
    launch.stderrTarget = OutputTarget::Capture();
    return RunProcess(launch);
}

}  // namespace

TEST(PrepareInstall, MakesAPrivateInstallDirectoryWithTheRepository) {
    TempDir tmp("prepareinstall");
    const std::string& root = tmp.path();
    const std::string home = root + "/velmora";
    const std::string registry = root + "/registry.ini";

    ProcessResult run = PrepareInstall(home, registry);
    ASSERT_TRUE(run.status.ok() && run.exitCode == 0) << run.stderrText;

    EXPECT_TRUE(IsPrivateDirectory(home));
    EXPECT_TRUE(FileExists(home + "/bin/velmora"));
    EXPECT_TRUE(FileExists(home + "/bin/kvosql"));
    std::string ini;
    ASSERT_TRUE(ReadFileText(registry, ini).ok());
    EXPECT_EQ(ini, "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0\\Path]\nPath=" + home +
                       "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0\\Company]\nCompany=Velmora\n");
    {
        ScopedEnv reading("VELMORA_REGISTRY", registry);
        EXPECT_EQ(ReadInstallDirectory(), home);
    }
    struct stat st {};
    ASSERT_EQ(stat((home + "/velmora.sdb").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    for (const char* work : {"/brisain.sql", "/brisain.sql.out", "/brisain.sql.done"})
        EXPECT_FALSE(FileExists(home + work)) << work;

    // The four tables are there, empty.
    const std::pair<std::string, std::string> tables[] = {{"kvo_dsns", "server~dsn~user~pass~"},
                                                          {"qj_bnr_ora", "name~dltype~"},
                                                          {"qj_bnr_sqlsyb", "name~dltype~"},
                                                          {"qj_bnr_orapw", "name~dltype~srvrname~orapass"}};
    for (const auto& [table, header] : tables) {
        ASSERT_TRUE(WriteTextLines(home + "/check9.sql", {"select * from " + table, "go"}).ok());
        ProcessLaunch kvosql;
        kvosql.program = home + "/bin/kvosql";
        kvosql.args = {"velmora.sdb,check9.sql"};
        kvosql.workingDir = home;
        ASSERT_TRUE(RunProcess(kvosql).status.ok());
        std::vector<std::string> out;
        ASSERT_TRUE(ReadTextLines(home + "/check9.sql.out", out).ok());
        ASSERT_EQ(out.size(), 2u) << table;
        EXPECT_EQ(out[0].rfind(header, 0), 0u) << out[0];
        EXPECT_EQ(out[1], "Rows Affected: 0") << table;
    }

    // A second run keeps the repository and the registry as they are.
    std::string repository;
    ASSERT_TRUE(ReadFileText(home + "/velmora.sdb", repository).ok());
    run = PrepareInstall(home, registry);
    ASSERT_TRUE(run.status.ok() && run.exitCode == 0) << run.stderrText;
    std::string again;
    ASSERT_TRUE(ReadFileText(home + "/velmora.sdb", again).ok());
    EXPECT_TRUE(again == repository);
    ASSERT_TRUE(ReadFileText(registry, again).ok());
    EXPECT_EQ(again, ini);
}

// A registry made by the older script, with Path in the product key itself: the installer's keys are
// added and the workbench then reads the Path key.
TEST(PrepareInstall, AddsTheInstallersKeysToAnOlderRegistry) {
    TempDir tmp("prepareinstall");
    const std::string home = tmp.path() + "/velmora";
    const std::string registry = tmp.path() + "/registry.ini";
    const std::string older =
        "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0]\nPath=/elsewhere\nCompany=Velmora";
    ASSERT_TRUE(WriteFileAtomic(registry, older, 0600).ok());

    const ProcessResult run = PrepareInstall(home, registry);
    ASSERT_TRUE(run.status.ok() && run.exitCode == 0) << run.stderrText;
    std::string ini;
    ASSERT_TRUE(ReadFileText(registry, ini).ok());
    EXPECT_EQ(ini, older + "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0\\Path]\nPath=" + home +
                       "\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0\\Company]\nCompany=Velmora\n");
    ScopedEnv reading("VELMORA_REGISTRY", registry);
    EXPECT_EQ(ReadInstallDirectory(), home);
}
