#include "tests/mainwindow/installfixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/testpaths.h"
#include "common/session/password.h"
#include "platform/files/files.h"
#include "platform/process/process.h"

namespace fs = std::filesystem;

InstallFixture::InstallFixture() {
    chmod(dir_.c_str(), 0700);
    fs::create_directory(dir_ + "/bin");
    fs::create_symlink(std::string(VELMORA_BIN) + "/kvosql", dir_ + "/bin/kvosql");
    registry_ = dir_ + ".registry.ini";
    registryFile_ = std::make_unique<ScopedEnv>("VELMORA_REGISTRY", registry_);
}

InstallFixture::~InstallFixture() {
    registryFile_.reset();
    std::error_code ec;
    fs::remove(registry_, ec);
}

void InstallFixture::RegisterPath(const std::string& path) {
    std::vector<std::string> lines = {"[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0]", "Path=" + path,
                                      "Company=Velmora"};
    ASSERT_TRUE(WriteTextLines(registry_, lines, 0600).ok());
}

std::string InstallFixture::RunKvoSql(const std::vector<std::string>& script) {
    std::vector<std::string> lines = script;
    lines.push_back("go");
    EXPECT_TRUE(WriteTextLines(dir_ + "/fixture9.sql", lines).ok());
    ProcessLaunch launch;
    launch.program = std::string(VELMORA_BIN) + "/kvosql";
    launch.args = {"velmora.sdb,fixture9.sql"};
    launch.workingDir = dir_;
    const ProcessResult result = RunProcess(launch);
    EXPECT_TRUE(result.status.ok()) << result.status.message();
    std::string out;
    ReadFileText(dir_ + "/fixture9.sql.out", out);
    for (const char* f : {"/fixture9.sql", "/fixture9.sql.out", "/fixture9.sql.done"}) fs::remove(dir_ + f);
    return out;
}

void InstallFixture::MakeRepository(const std::vector<RegisteredSource>& sources) {
    ProcessLaunch launch;
    launch.program = std::string(VELMORA_BIN) + "/velmora-newrepo";
    launch.args = {dir_ + "/velmora.sdb"};
    const ProcessResult made = RunProcess(launch);
    ASSERT_TRUE(made.status.ok() && made.exitCode == 0) << made.status.message();
    for (const RegisteredSource& s : sources) {
        std::string stored;
        ASSERT_TRUE(ScramblePassword(s.password, kDefaultPwdAlphabet, stored).ok());
        auto q = [](const std::string& v) { return "\"" + v + "\""; };
        const std::string inserted = RunKvoSql(
            {"insert into kvo_dsns values(" + q(s.server) + "," + q(s.name) + "," + q(s.login) + "," +
             q(stored) + "," + q(s.envType) + "," + q(s.autoConnect) + "," + q(s.confirm) + "," +
             q(s.flags) + "," + q(s.group) + "," + q(s.version) + "," + q(s.host) + "," + q(s.port) + ")"});
        ASSERT_NE(inserted.find("Rows Affected: 1"), std::string::npos) << inserted;
    }
}

void InstallFixture::WriteClientLocations(const std::vector<std::string>& lines) {
    std::vector<std::string> six = lines;
    six.resize(6);
    WriteFile("velmora.env", six);
}

void InstallFixture::WriteFile(const std::string& name, const std::vector<std::string>& lines) const {
    ASSERT_TRUE(WriteTextLines(dir_ + "/" + name, lines).ok());
}

std::vector<std::string> InstallFixture::ReadLines(const std::string& name) const {
    std::vector<std::string> lines;
    ReadTextLines(dir_ + "/" + name, lines);
    return lines;
}
