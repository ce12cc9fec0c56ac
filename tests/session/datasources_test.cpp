#include "session/datasources.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/files/files.h"
#include "platform/process/process.h"
#include "common/kvo/catalogue.h"
#include "common/kvo/recordfile.h"
#include "tests/common/session/scrambled.h"
#include "tests/support/testpaths.h"

namespace fs = std::filesystem;

class LoadDataSourcesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("loaddsn" + std::to_string(getpid()));
        fs::create_directories(dir_ / "bin");
        fs::create_symlink(std::string(VELMORA_BIN) + "/kvosql", dir_ / "bin/kvosql");
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Kvo(const std::vector<std::string>& lines) {
        ASSERT_TRUE(WriteTextLines((dir_ / "fixture9.sql").string(), lines).ok());
        ProcessLaunch launch;
        launch.program = (dir_ / "bin/kvosql").string();
        launch.args = {"velmora.sdb,fixture9.sql"};
        launch.workingDir = dir_.string();
        WaitOptions wait;
        wait.timeout = std::chrono::milliseconds(60000);
        ASSERT_TRUE(RunProcess(launch, wait).status.ok());
    }
    void Register(const std::string& row) { Kvo({"insert into kvo_dsns values(" + row + ")", "go"}); }

    fs::path dir_;
};

TEST_F(LoadDataSourcesTest, ReadsTheRepositoryThroughKvosqlAndWritesPrivateFiles) {
    ASSERT_TRUE(kvo::CreateRepositoryFile((dir_ / "velmora.sdb").string(),
                                          "~SYBASE~repsrv~repdb~sa~secret~~~14/12/2026 10:00:00")
                    .ok());
    Kvo({"create table kvo_dsns", "(", "server char(30) not null,", "dsn char(30) not null,",
         "user char(30) not null,", "pass char(60) not null,", "envtype char(5) null,",
         "autoconn char(1) null,", "confirmact char(1) null,", "savehist char(2) null,",
         "srvrgrp char(10) null,", "version char(10) null,", "hostip char(30) null,", "port char(6) null",
         ")", "go"});
    std::string stored = Scrambled("s3cret");
    Register("\"SYB1\",\"syb1\",\"sa\",\"" + stored +
             "\",\"PROD\",\"Y\",\"N\",\"NN\",\"SYBASE\",\"12.5\",\"h1\",\"5000\"");
    Register("\"MSS1\",\"mss1\",\"sa\",\"" + Scrambled("x") +
             "\",\"DEV\",\"N\",\"Y\",\"LY\",\"SQLSERVER\",\"2005\",\"h2\",\"1433\"");

    TFParams params;
    std::vector<std::string> errors;
    Status s = LoadDataSources(params, dir_.string(), kDefaultPwdAlphabet, errors);
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(params.MDataSrc.Count(), 24);
    EXPECT_EQ(params.MDataSrc[1], "syb1_DSN");
    EXPECT_EQ(params.MDataSrc[3], "s3cret");
    EXPECT_EQ(params.MDataSrc[13], "mss1_DSN");
    EXPECT_EQ(params.LBDSN.Lines(), (std::vector<std::string>{"mss1,DEV,SQLSERVER", "syb1,PROD,SYBASE"}));

    std::vector<std::string> raw, entries;
    ASSERT_TRUE(ReadTextLines((dir_ / "dsn9.dat").string(), raw).ok());
    ASSERT_TRUE(ReadTextLines((dir_ / "dsns9.dat").string(), entries).ok());
    EXPECT_EQ(raw.size(), 2u);
    EXPECT_NE(raw[0].find(stored), std::string::npos);
    EXPECT_EQ(entries.size(), 24u);
    // No password in clear at rest: the entries keep the stored form, and a crash leaves only that.
    EXPECT_EQ(entries[1], "syb1_DSN");
    EXPECT_EQ(entries[3], stored);
    std::string text;
    ASSERT_TRUE(ReadFileText((dir_ / "dsns9.dat").string(), text).ok());
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    for (const char* name : {"dsn9.dat", "dsns9.dat"}) {
        struct stat st {};
        ASSERT_EQ(stat((dir_ / name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
    // The run leaves no work files behind.
    EXPECT_FALSE(fs::exists(dir_ / "kvomain9.sql"));
    EXPECT_FALSE(fs::exists(dir_ / "kvomain9.sql.out"));
    // The repository made before grew to today's widths: a patched ASE 16's version text and a host
    // by its whole DNS name fit, its rows stay.
    kvo::RecordFile records;
    ASSERT_TRUE(records.Open((dir_ / "velmora.sdb").string()).ok());
    const RepositoryCatalogue catalogue = ReadCatalogue(records);
    const CatalogueTable* table = catalogue.Find("kvo_dsns");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->lengths[3] + " " + table->lengths[9] + " " + table->lengths[10], "200 30 253");
}

TEST_F(LoadDataSourcesTest, AMissingRepositoryIsAnErrorAndTheListsStay) {
    // A file an earlier run left behind, passwords in clear, goes at the next start all the same.
    ASSERT_TRUE(WriteTextLines((dir_ / "dsns9.dat").string(), {"SYB1", "syb1_DSN", "sa", "s3cret"}).ok());
    TFParams params;
    params.MDataSrc = StringList{"kept"};
    std::vector<std::string> errors;
    Status s = LoadDataSources(params, dir_.string(), kDefaultPwdAlphabet, errors);
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(params.MDataSrc.Lines(), std::vector<std::string>{"kept"});
    EXPECT_FALSE(fs::exists(dir_ / "dsns9.dat"));
}
