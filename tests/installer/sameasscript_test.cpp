// The installer run on the built programs in <build>/bin, next to scripts/prepare-install: both leave
// the same product key sections, so the workbench and the agent start from either.
#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "platform/process/process.h"
#include "platform/registry/installdir.h"
#include "tests/installer/sourcefixture.h"

namespace {

// The sections and value names of the product key, in file order.
std::vector<std::string> ProductSections(const std::string& registryFile) {
    std::istringstream in(Slurp(registryFile));
    std::vector<std::string> lines;
    bool inProduct = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[')
            inProduct = line.rfind("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0\\", 0) == 0;
        if (inProduct && !line.empty()) lines.push_back(line.substr(0, line.find('=')));
    }
    return lines;
}

TEST(SameAsScript, InstallFromTheBuildAndPrepareInstallAgree) {
    TempDir tmp("velmora-sameasscript-");
    ScopedEnv home("HOME", tmp.path());
    ScopedEnv data("XDG_DATA_HOME", tmp / "share");
    ScopedEnv desktop("XDG_DESKTOP_DIR", tmp / "Desktop");

    ProcessLaunch launch;
    launch.program = "/bin/bash";
    launch.args = {std::string(VELMORA_SOURCE_DIR) + "/scripts/prepare-install", VELMORA_BIN,
                   tmp / "script"};
    launch.env = {{"VELMORA_REGISTRY", tmp / "script.ini"}};
    launch.stderrTarget = OutputTarget::Capture();
    const ProcessResult script = RunProcess(launch);
    ASSERT_TRUE(script.status.ok() && script.exitCode == 0) << script.stderrText;

    ScopedEnv registry("VELMORA_REGISTRY", tmp / "installer.ini");
    InstallRequest request;
    request.sourceDir = VELMORA_BIN;
    request.installDir = tmp / "installed";
    request.company = "Velmora";
    request.desktopDir = UserDesktopDir();
    request.applicationsDir = UserApplicationsDir();
    const Status run = RunInstall(request);
    ASSERT_TRUE(run.ok()) << run.message();

    EXPECT_EQ(ProductSections(tmp / "installer.ini"), ProductSections(tmp / "script.ini"));
    EXPECT_EQ(ReadInstallDirectory(), request.installDir);
    for (const char* file : {"bin/velmora", "bin/kvosql", "bin/velmoraagent", "bin/brisajobsetup",
                             "help/kvohelp.hlp", "velmora.sdb"}) {
        EXPECT_EQ(ModeOf(tmp / "installed/" + file), ModeOf(tmp / "script/" + file)) << file;
        EXPECT_EQ(fs::file_size(tmp / "installed/" + file), fs::file_size(tmp / "script/" + file)) << file;
    }
}

// The built program up past its backdrop's first second, when the wizard opens; it is still there.
TEST(SetupProgram, StartsAndOpensItsWizardOffscreen) {
    TempDir tmp("velmora-setupprogram-");
    ProcessLaunch launch;
    launch.program = std::string(VELMORA_BIN) + "/brisajobsetup";
    launch.env = {
        {"QT_QPA_PLATFORM", "offscreen"}, {"HOME", tmp.path()}, {"VELMORA_REGISTRY", tmp / "registry.ini"}};
    Process setup;
    ASSERT_TRUE(setup.Start(launch).ok());
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_TRUE(setup.Running());
    setup.Terminate();
    EXPECT_FALSE(fs::exists(tmp / "registry.ini"));
}

}  // namespace
