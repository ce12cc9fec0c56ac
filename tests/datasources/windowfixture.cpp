#include "tests/datasources/windowfixture.h"

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "common/kvo/kvorunner.h"
#include "common/modulewindow/commandqueue.h"
#include "common/session/password.h"
#include "datasources/registration.h"
#include "platform/ui/dialogs.h"
#include "common/kvo/recordfile.h"
#include "tests/support/kvorun.h"
#include "tests/support/kvodsns.h"
#include "tests/support/testpaths.h"

namespace fs = std::filesystem;

std::string Scrambled(const std::string& clear) {
    std::mt19937 random(7);
    std::string stored;
    EXPECT_TRUE(ScramblePassword(clear, kDefaultPwdAlphabet, stored, random).ok());
    return stored;
}

void RegistryFixture::SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "datasources_test";
    static char* argv[] = {name};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

void RegistryFixture::SetUp() {
    fs::create_directories(Path("bin"));
    fs::create_symlink(std::string(VELMORA_BIN) + "/kvosql", Path("bin/kvosql"));
    registryFile_ = std::make_unique<ScopedEnv>("VELMORA_REGISTRY", Path("registry.ini"));
    ASSERT_TRUE(kvo::CreateRepositoryFile(Path("velmora.sdb"), "~SYBASE~~~~~~~14/12/2026 10:00:00").ok());
    ASSERT_EQ(Kvo(KvoDsnsCreateLines()), std::vector<std::string>{"Rows Affected: 1"});

    stub_ = std::make_unique<odbcstub::StubFixture>(
        std::vector<std::string>{"Adaptive Server Enterprise", "SQL Server", "Oracle in XE"});
    standin_ = std::make_unique<clientstandin::StandinFixture>();
    FData = &data_;
    FParams = &params_;
    data_.InstallDirSlot = dir_;
    data_.PwdAlphabetSlot = kDefaultPwdAlphabet;
    data_.LoginTimeout = 5;
    data_.AseDriverSlot = "Adaptive Server Enterprise";
    data_.MssDriverSlot = "SQL Server";
    data_.OraDriverSlot = "Oracle in XE";
    data_.SqlIniSlot = Path("sql.ini");
    data_.SqlMsSlot = Path("sql.ms");
    data_.TnsNamesSlot = Path("tnsnames.ora");
    data_.IsqlSlot = clientstandin::ToolPath("isql");
    SetAppDialogs(&dialogs_);
    ClearCommandFiles();
    Registration() = RegistrationState{};
}

void RegistryFixture::TearDown() {
    SetAppDialogs(nullptr);
    FData = nullptr;
    FParams = nullptr;
    ClearCommandFiles();
    standin_.reset();
    stub_.reset();
    registryFile_.reset();
}

void RegistryFixture::WriteFile(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
}

std::string RegistryFixture::ReadFile(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> RegistryFixture::Kvo(const std::vector<std::string>& statements) {
    KvoRunOptions options;
    options.installDir = dir_;
    KvoResult answer;
    Status s = RunKvoSql("velmora.sdb", "fixture9.sql", statements, options, answer);
    EXPECT_TRUE(s.ok()) << s.message();
    std::vector<std::string> lines;
    bool error = false;
    FilterKvoOutput(answer.lines, lines, error);
    return lines;
}

std::vector<std::string> RegistryFixture::Rows() { return KvoResultRows(Kvo({"select * from kvo_dsns"})); }

std::vector<StringList> RegistryFixture::TakePosted() {
    std::vector<StringList> posted;
    while (std::optional<StringList> f = TakeCommandFile()) posted.push_back(*f);
    return posted;
}

std::vector<std::string> RegistryFixture::MessageLines(const std::vector<StringList>& posted) {
    std::vector<std::string> lines;
    for (const StringList& f : posted) {
        if (f.LineOrEmpty(0) != "mesg9") continue;
        for (int i = 1; i < f.Count(); ++i) lines.push_back(f[i]);
    }
    return lines;
}
