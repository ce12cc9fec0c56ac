// Recreate Index of one owner's table through the administration window's host on the stub driver:
// every index of that table dropped and created again with its keys, fill factor, duplicate option,
// no-recompute and segment, another owner's table of the same name left alone; an index whose keys
// cannot be read left out whole.
#include <gtest/gtest.h>

#include "admin/ase/aseddlhost.h"
#include "schema/indexes.h"
#include "tests/schema/golden.h"
#include "tests/schema/testhost.h"
#include "tests/support/odbcstub/stubfixture.h"

using namespace schematest;

namespace {

const std::vector<std::string> kIndexDefs = {
    "i VARCHAR(255)", "o VARCHAR(255)",   "t VARCHAR(255)", "cr DATETIME", "indid INT", "st INT",
    "st2 INT",        "seg VARCHAR(255)", "ff INT",         "gap INT",     "mr INT"};

std::vector<std::optional<std::string>> Row(const std::string& index, const std::string& owner, int indid,
                                            long long status, const std::string& segment, int fill) {
    return {index,
            owner,
            "orders",
            "2024-01-02 10:00:00",
            std::to_string(indid),
            std::to_string(status),
            "0",
            segment,
            std::to_string(fill),
            "5",
            "10"};
}

std::string Keys(const std::string& object, int indid, const std::vector<std::string>& names,
                 const std::vector<std::string>& orders) {
    std::vector<std::optional<std::string>> n(names.begin(), names.end()), o(orders.begin(), orders.end());
    return StubAnswers("index_col\\('" + Literal(object) + "'," + std::to_string(indid) + ",1\\)", n, 31) +
           StubAnswers("index_colorder\\('" + Literal(object) + "'," + std::to_string(indid) + ",1", o);
}

TEST(RecreateIndex, DropsAndCreatesEveryIndexOfTheOwnersTableOnly) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    // dbo and joe each own a table "orders"; the server answers a listing for one owner with that
    // owner's indexes, one without an owner with both.
    using Rows = std::vector<std::vector<std::optional<std::string>>>;
    const Rows dbo = {Row("ix_a", "dbo", 1, 2, "default", 80), Row("ix_c", "dbo", 3, 1, "default", 90),
                      Row("ix_d", "dbo", 4, 0, "default", 0)};
    const Rows joe = {Row("ix_b", "joe", 2, 16777218, "idxseg", 0),
                      Row("ix_e", "joe", 5, 16777218, "DEFAULT", 80)};
    Rows both = dbo;
    both.insert(both.end(), joe.begin(), joe.end());
    std::string script = StubRule("user_name\\(o\\.uid\\) = 'dbo'", {{kIndexDefs, dbo}}) +
                         StubRule("user_name\\(o\\.uid\\) = 'joe'", {{kIndexDefs, joe}}) +
                         StubRule("from sysindexes s1i,sysobjects o,syssegments s", {{kIndexDefs, both}});
    script += Keys("dbo.orders", 1, {"id"}, {"ASC"});
    script += Keys("joe.orders", 2, {"a", "b"}, {"ASC", "DESC"});
    script += Keys("dbo.orders", 3, {"c"}, {"ASC"});
    script += StubError("index_col\\('dbo\\.orders',4,1\\)",
                        "[Sybase][ODBC Driver][Adaptive Server]Permission denied");
    script += Keys("joe.orders", 5, {"e"}, {"ASC"});
    stub.WriteScript(script + StubOkRest());

    std::vector<std::string> lines, notes;
    for (const char* owner : {"dbo", "joe"}) {
        AseAdminDdlHost host(stub.ConnectionString("UID=sa;PWD=pw"), "150", "pubs2", 5,
                             RecreateIndexSettings());
        ASSERT_TRUE(ScriptIndexes(host, owner, "orders").ok());
        lines.insert(lines.end(), host.lines.begin(), host.lines.end());
        notes.insert(notes.end(), host.notes.begin(), host.notes.end());
    }
    ExpectGolden("admin_recreate_index.sql", Text(lines));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], "Error: key columns of dbo.orders index 4: Permission denied");
    EXPECT_EQ(notes[1], "Error: dbo.orders.ix_d left out: key columns not read (Permission denied)");
    // The table is chosen by owner and name; every read runs in the window database.
    const std::vector<std::string> sent = stub.Statements();
    ASSERT_FALSE(sent.empty());
    EXPECT_NE(sent[0].find("and user_name(o.uid) = 'dbo'\nand o.name = 'orders'\norder by 1,2,3"),
              std::string::npos)
        << sent[0];
    for (const std::string& c : stub.ConnectionStrings())
        EXPECT_NE(c.find(";database=pubs2"), std::string::npos);
    // Keys are asked at every position ASE allows; the names end at the first NULL.
    EXPECT_EQ(sent[1].rfind("set nocount on \n", 0), 0u);
    EXPECT_NE(sent[1].find("index_col('dbo.orders',1,31))"), std::string::npos);
    EXPECT_EQ(sent[1].find(",32))"), std::string::npos);

    // A failed listing writes nothing for the table and is noted; an empty owner or name reads nothing.
    stub.WriteScript(StubError("from sysindexes", "[Sybase][ODBC Driver]sysindexes gone"));
    AseAdminDdlHost failed(stub.ConnectionString("UID=sa;PWD=pw"), "150", "pubs2", 5,
                           RecreateIndexSettings());
    EXPECT_TRUE(ScriptIndexes(failed, "dbo", "orders").ok());
    EXPECT_TRUE(failed.lines.empty());
    ASSERT_EQ(failed.notes.size(), 1u);
    EXPECT_EQ(failed.notes[0].rfind("Error: indexes of dbo.orders", 0), 0u);
    stub.ClearLog();
    EXPECT_TRUE(ScriptIndexes(failed, "dbo", " ").ok());
    EXPECT_TRUE(ScriptIndexes(failed, "", "orders").ok());
    EXPECT_TRUE(stub.Statements().empty());
}

}  // namespace
