// The copy of an ASE database's layout to another server: the fragment walk as a pure writer over
// tables of fragments, and the whole script through the stub driver as golden texts.
#include <gtest/gtest.h>

#include "schema/databases.h"
#include "tests/schema/golden.h"
#include "tests/schema/testhost.h"
#include "tests/support/odbcstub/stubfixture.h"

using namespace schematest;

namespace {

const DdlServer kAse150{"SYB", "150", "master"};

TEST(AseDatabaseCopyLayout, FragmentWalk) {
    struct {
        const char* what;
        std::vector<AseCopyFragment> fragments;
        bool forLoad;
        std::string text;
    } cases[] = {
        {"one mixed fragment", {{20, "dev1", 7}}, false, "Create Database copy\n\tOn dev1 = 20\ngo\n"},
        {"data, data, log, data",
         {{100, "dev1", 3}, {50, "dev2", 3}, {20, "dev3", 4}, {200, "dev4", 3}},
         false,
         "Create Database copy\n\tOn dev1 = 100,\n\t dev2 = 50\n\tLog On dev3 = 20\ngo\nAlter Database "
         "copy\n"
         "\tOn dev4 = 200\ngo\n"},
        {"data, data, log, data for load",
         {{100, "dev1", 3}, {50, "dev2", 3}, {20, "dev3", 4}, {200, "dev4", 3}},
         true,
         "Create Database copy\n\tOn dev1 = 100,\n\t dev2 = 50\n\tLog On dev3 = 20\nfor load\ngo\n"
         "Alter Database copy\n\tOn dev4 = 200\nfor load\ngo\n"},
        {"two equal fragments stay two",
         {{10, "dev1", 3}, {10, "dev1", 3}},
         false,
         "Create Database copy\n\tOn dev1 = 10,\n\t dev1 = 10\ngo\n"},
        {"nothing read", {}, true, "for load\ngo\n"},
        {"a device that is no identifier",
         {{5, "my dev", 3}},
         false,
         "Create Database copy\n\tOn [my dev] = 5\ngo\n"},
    };
    for (const auto& c : cases) {
        std::string text;
        for (const std::string& l : AseCopyLayoutLines(kAse150, "copy", c.fragments, c.forLoad))
            text += l + "\n";
        EXPECT_EQ(text, c.text) << c.what;
    }
}

using Rows = std::vector<std::vector<std::optional<std::string>>>;

std::string Catalogue(const Rows& fragments, const Rows& options, const Rows& owner, const Rows& segments) {
    return StubRule(
               "^select sr,dbname",
               {{{"sr INT", "dbname VARCHAR(30)", "mb INT", "dev VARCHAR(30)", "segmap INT"}, fragments}}) +
           StubRule("^select type,number",
                    {{{"type VARCHAR(10)", "number INT"}, {{"D", "15"}, {"D2", "3"}}}}) +
           StubRule("convert\\(varchar\\(255\\),v\\.name\\)", {{{"name VARCHAR(60)"}, options}}) +
           StubRule("^select suser_name\\(suid\\)", {{{"n VARCHAR(30)"}, owner}}) +
           StubRule("syssegments", {{{"s VARCHAR(30)", "d VARCHAR(30)"}, segments}}) + StubOkRest();
}

std::string Script(const std::string& profile, const AseDatabaseCopy& copy, TestHost** kept = nullptr) {
    static std::unique_ptr<TestHost> host;
    host = std::make_unique<TestHost>(ServerOf(profile, "master"), DdlSettings::Schema("w1"));
    EXPECT_TRUE(ScriptDatabase(*host, copy).ok());
    if (kept) *kept = host.get();
    return Text(host->output);
}

TEST(AseDatabaseCopy, FiveLineScript) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(Catalogue({{"1", "sales", "20", "dev1", "7"}}, {}, {{"sa"}}, {}));
    EXPECT_EQ(Script("SYB150", {"sales", "sales", false, "sa"}),
              "Create Database sales\n\tOn dev1 = 20\ngo\nuse sales\ngo\n");
}

// Four fragments, for load, options, an owner found without any alias, and a segment on two
// devices; read at 15.0 (by device number) and at 12.5 (by page range); usages by the page size.
TEST(AseDatabaseCopy, GoldenScripts) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(Catalogue({{"1", "sales", "100", "dev1", "3"},
                                {"2", "sales", "50", "dev2", "3"},
                                {"3", "sales", "20", "dev3", "4"},
                                {"4", "sales", "200", "dev4", "3"}},
                               {{"select into/bulkcopy/pllsort"}, {"trunc log on chkpt"}}, {{"joe"}},
                               {{"idxseg", "dev1"}, {"idxseg", "dev4"}, {"my seg", "dev2"}}));
    TestHost* host = nullptr;
    const std::string text = Script("SYB150", {"sales", "sales2", true, "sa"}, &host);
    ExpectGolden("dbcopy_SYB150.sql", text);
    ExpectGolden("dbcopy_SYB150.batches", BatchLog(host->batches));
    // The source name stands only in the reads.
    EXPECT_EQ(text.find("sales\n"), std::string::npos);
    EXPECT_NE(text.find("exec sp_changedbowner joe\ngo\n"), std::string::npos);

    Script("SYB125", {"sales", "sales", false, "sa"}, &host);
    ExpectGolden("dbcopy_SYB125.batches", BatchLog(host->batches));
}

TEST(AseDatabaseCopy, AFailedReadEndsTheScript) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(StubError("convert\\(varchar\\(255\\),v", "[Sybase]permission denied") +
                     Catalogue({{"1", "sales", "20", "dev1", "7"}}, {}, {{"joe"}}, {}));
    TestHost host(ServerOf("SYB150", "master"), DdlSettings::Schema("w1"));
    const Status status = ScriptDatabase(host, {"sales", "sales", false, "sa"});
    EXPECT_FALSE(status.ok());
    // The options are read last: what came before them stands, nothing after.
    EXPECT_EQ(Text(host.output),
              "Create Database sales\n\tOn dev1 = 20\ngo\nuse sales\ngo\nexec sp_changedbowner joe\ngo\n");
    // The work table still goes.
    EXPECT_NE(host.batches.back().first.find("temp_dev_w1"), std::string::npos);
}

}  // namespace
