// Index scripts through the stub driver: the schema window's INDEX and TBLINDEX kinds in their modes
// and the explorer's single index, against golden scripts and the batches sent.
#include "schema/indexes.h"

#include <gtest/gtest.h>

#include "schema/source.h"
#include "tests/schema/golden.h"
#include "tests/schema/testhost.h"
#include "tests/support/odbcstub/stubfixture.h"

using namespace schematest;

namespace {

const std::vector<std::string> kIndexDefs = {
    "i VARCHAR(255)", "o VARCHAR(255)",   "t VARCHAR(255)", "cr DATETIME", "indid INT", "st INT",
    "st2 INT",        "seg VARCHAR(255)", "ff INT",         "gap INT",     "mr INT"};

std::vector<std::optional<std::string>> IndexRowCells(const std::string& index, const std::string& owner,
                                                      const std::string& table, int indid, long long status,
                                                      int status2, const std::string& segment, int fill,
                                                      int gap, int rows) {
    return {index,
            owner,
            table,
            "2024-01-02 10:00:00",
            std::to_string(indid),
            std::to_string(status),
            std::to_string(status2),
            segment,
            std::to_string(fill),
            std::to_string(gap),
            std::to_string(rows)};
}

std::string Keys(const std::string& object, int indid, const std::vector<std::string>& names,
                 const std::vector<std::string>& orders, size_t positions) {
    std::vector<std::optional<std::string>> n(names.begin(), names.end()), o(orders.begin(), orders.end());
    return StubAnswers("index_col\\(N?'" + Literal(object) + "'," + std::to_string(indid) + ",1\\)", n,
                       positions) +
           StubAnswers("(index_colorder|indexkey_property)\\((OBJECT_ID\\()?N?'" + Literal(object) +
                           "'\\)?," + std::to_string(indid) + ",1",
                       o);
}

// ASE indexes of two owners: a unique clustered index with ignore_dup_key and a fill factor, an
// index on a data-only-locked table marked clustered in status2 with allow_dup_row, and a
// 20-key index on a user segment with reserve page gap and max rows per page.
std::string AseIndexes() {
    std::vector<std::string> twenty;
    for (int i = 1; i <= 20; ++i) twenty.push_back("c" + std::to_string(i));
    std::string s = StubRule("from sysindexes s1i,sysobjects o,syssegments s",
                             {{kIndexDefs,
                               {IndexRowCells("ix_a", "dbo", "orders", 1, 3, 0, "default", 80, 0, 0),
                                IndexRowCells("ix_b", "joe", "log", 2, 64, 512, "default", 0, 0, 0),
                                IndexRowCells("ix_wide", "dbo", "orders", 3, 0, 0, "idxseg", 0, 4, 10)}}});
    s += Keys("dbo.orders", 1, {"id"}, {"ASC"}, 31);
    s += Keys("joe.log", 2, {"at"}, {"DESC"}, 31);
    s += Keys("dbo.orders", 3, twenty, std::vector<std::string>(20, "ASC"), 31);
    return s + StubOkRest();
}

TEST(ScriptIndexesSchema, ShowCreateAndDropOnAse) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(AseIndexes());
    TestHost show(ServerOf("SYB150"), DdlSettings::Schema("t1"));
    show.selection.mode = "SHOW";
    show.selection.kind = "INDEX";
    show.selection.name = "ix_a->orders";  // SHOW takes every index whatever the name box holds
    ASSERT_TRUE(ScriptIndexes(show).ok());
    EXPECT_EQ(show.shownNames, (std::vector<std::string>{"ix_a->orders", "ix_b->log", "ix_wide->orders"}));
    EXPECT_TRUE(show.output.empty());
    EXPECT_EQ(show.batches.size(), 1u);

    TestHost create(ServerOf("SYB150"), DdlSettings::Schema("t1"));
    create.selection.kind = "INDEX";
    ASSERT_TRUE(ScriptIndexes(create).ok());
    EXPECT_EQ(create.notes, std::vector<std::string>{});
    ExpectGolden("schema_ase_indexes.sql", Text(create.output));
    ExpectGolden("schema_ase_indexes.batches", BatchLog(create.batches));

    TestHost drop(ServerOf("SYB150"), DdlSettings::Schema("t1"));
    drop.selection.mode = "DROP";
    drop.selection.kind = "INDEX";
    drop.selection.owner = "dbo";
    drop.selection.name = "ix_a->orders";
    ASSERT_TRUE(ScriptIndexes(drop).ok());
    EXPECT_NE(drop.batches[0].first.find("and user_name(o.uid) = 'dbo'\nand o.name = 'orders'\n"
                                         "and s1i.name = 'ix_a'\norder by 1,2,3\n"),
              std::string::npos)
        << drop.batches[0].first;
    // The stub answers every index; each is dropped under its own owner.
    EXPECT_EQ(Text(drop.output),
              "DROP INDEX orders.ix_a\ngo\nsetuser 'joe'\ngo\nDROP INDEX log.ix_b\ngo\nsetuser\ngo\n"
              "DROP INDEX orders.ix_wide\ngo\n");
}

TEST(ScriptIndexesSchema, TableIndexesOnSqlServerAndAse) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    // Status 16777218: unique with STATISTICS_NORECOMPUTE; 16777216: the same bit on a non-unique
    // index. maxirow (a byte size) is never written as rows per page.
    const std::string sqlScript =
        StubRule("from sysindexes s1i,sysobjects o(,sysfilegroups g)?\\n",
                 {{kIndexDefs,
                   {IndexRowCells("ix_n", "dbo", "orders", 2, 16777218, 0, "PRIMARY", 90, 0, 0),
                    IndexRowCells("ix_r", "dbo", "orders", 3, 16777216, 0, "FG2", 0, 0, 0),
                    IndexRowCells("ix_p", "dbo", "orders", 1, 0, 0, "PRIMARY", 0, 0, 0)}}}) +
        Keys("dbo.orders", 2, {"a"}, {"0"}, 16) + Keys("dbo.orders", 3, {"b"}, {"0"}, 16) +
        Keys("dbo.orders", 1, {"c", "d"}, {"0", "1"}, 16) + StubOkRest();
    for (const char* profile : {"SQL20000", "SQL20080", "SYB125"}) {
        SCOPED_TRACE(profile);
        stub.WriteScript(ServerOf(profile).IsAse() ? AseIndexes() : sqlScript);
        TestHost host(ServerOf(profile), DdlSettings::Schema("t1"));
        host.selection.kind = "TBLINDEX";
        host.selection.owner = "dbo";
        host.selection.name = "orders";
        ASSERT_TRUE(ScriptTableIndexes(host).ok());
        EXPECT_EQ(host.notes, std::vector<std::string>{});
        ExpectGolden(std::string("schema_tblindex_") + profile + ".sql", Text(host.output));
        // The owner as the version keeps it: the schema from 2005 on.
        const std::string owner = std::string(profile) == "SQL20080" ? "schema_name" : "user_name";
        const std::string n = ServerOf(profile).IsAse() ? "" : "N";
        EXPECT_NE(host.batches[0].first.find("and " + owner + "(o.uid) = " + n +
                                             "'dbo'\nand o.name = " + n + "'orders'\norder by 1,2,3"),
                  std::string::npos);
    }
    TestHost grant(ServerOf("SQL20000"), DdlSettings::Schema("t1"));
    grant.selection.mode = "GRANT";
    grant.selection.kind = "TBLINDEX";
    ASSERT_TRUE(ScriptTableIndexes(grant).ok());
    EXPECT_TRUE(grant.batches.empty());
}

// SQL Server 2005 on: a partitioned index has no filegroup id, so it is listed by its data space and
// written on its partition scheme with the partitioning column; an index's included columns and a
// filtered index's WHERE are read per index and written. The drop names the index on its table.
TEST(ScriptIndexesSchema, SqlServer2005PartitionedIncludedAndFilteredIndexes) {
    const DdlServer server = ServerOf("SQL20080");
    const std::vector<std::string> listing =
        IndexListSql(server, DdlSettings::Schema("t1"), {"sales", "orders", ""});
    const std::string text = Text(listing);
    EXPECT_EQ(text.find("sysfilegroups"), std::string::npos) << text;
    EXPECT_NE(
        text.find("(select ds.name from sys.indexes x, sys.data_spaces ds where x.object_id = s1i.id and "
                  "x.index_id = s1i.indid and ds.data_space_id = x.data_space_id)"),
        std::string::npos)
        << text;
    EXPECT_NE(Text(IndexListSql(ServerOf("SQL20000"), DdlSettings::Schema("t1"), {"", "", ""}))
                  .find("from sysindexes s1i,sysobjects o,sysfilegroups g"),
              std::string::npos);

    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(
        StubRule("from sysindexes s1i,sysobjects o\\n",
                 {{kIndexDefs,
                   {IndexRowCells("ix_part", "sales", "orders", 2, 0, 0, "ps_year", 0, 0, 0),
                    IndexRowCells("ix_open", "sales", "orders", 3, 2, 0, "PRIMARY", 0, 0, 0)}}}) +
        StubRule("x\\.index_id = 2\\n",
                 {{{"p VARCHAR(128)", "f VARCHAR(4000)"}, {{"placed", std::nullopt}}},
                  {{"c VARCHAR(128)"}, {{"qty"}, {"price"}}}}) +
        StubRule("x\\.index_id = 3\\n",
                 {{{"p VARCHAR(128)", "f VARCHAR(4000)"}, {{std::nullopt, "([status]='A')"}}},
                  {{"c VARCHAR(128)"}, {}}}) +
        Keys("sales.orders", 2, {"placed"}, {"0"}, 16) + Keys("sales.orders", 3, {"customer"}, {"0"}, 16) +
        StubOkRest());
    TestHost host(server, DdlSettings::Schema("t1"));
    host.selection.kind = "TBLINDEX";
    host.selection.owner = "sales";
    host.selection.name = "orders";
    ASSERT_TRUE(ScriptTableIndexes(host).ok());
    EXPECT_EQ(host.notes, std::vector<std::string>{});
    const std::string out = Text(host.output);
    EXPECT_NE(out.find("CREATE NonClustered  INDEX ix_part\nON sales.orders(placed)\nINCLUDE (qty,price)\n"
                       "ON [ps_year](placed)\nGO\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("CREATE unique NonClustered  INDEX ix_open\nON sales.orders(customer)\n"
                       "WHERE ([status]='A')\nON [PRIMARY]\nGO\n"),
              std::string::npos)
        << out;

    host.output.clear();
    host.selection.mode = "DROP";
    ASSERT_TRUE(ScriptTableIndexes(host).ok());
    EXPECT_NE(Text(host.output).find("DROP INDEX ix_part ON sales.orders\ngo\n"), std::string::npos)
        << Text(host.output);
}

TEST(ScriptIndexesSchema, StopEndsTheWalkAndFilesAreNamedTableDotIndex) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(AseIndexes());
    TestHost host(ServerOf("SYB150"), DdlSettings::Schema("t1"));
    host.selection.kind = "INDEX";
    host.stopAfterPolls = 1;
    EXPECT_EQ(ScriptIndexes(host).message(), "Stopped");
    EXPECT_EQ(host.output.front(), "CREATE unique Clustered  INDEX ix_a");
    EXPECT_EQ(host.output.back(), "GO");
}

// An index named by a reserved word on a table of plain names: ASE 12.5 reads its name in double
// quotes, so the script of that index alone sets quoted_identifier on ahead of its drop; 15.x does not.
TEST(ExtractIndexExplorer, ReservedIndexNameSetsQuotedIdentifierFirst) {
    for (const char* profile : {"SYB125", "SYB157"}) {
        SCOPED_TRACE(profile);
        odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
        stub.WriteScript(Keys("dbo.orders", 2, {"id"}, {"ASC"}, 31) + StubOkRest());
        IndexRow row;
        row.name = "key";
        row.owner = "dbo";
        row.table = "orders";
        row.kind = "NonClustered";
        row.segment = "default";
        row.indexId = 2;
        TestHost host(ServerOf(profile), DdlSettings::Explorer("t1"));
        ASSERT_TRUE(ExtractIndex(host, row).ok());
        const bool before15 = std::string(profile) == "SYB125";
        const std::string index = before15 ? "\"key\"" : "[key]";
        std::vector<std::string> expected{
            "IF EXISTS (select * from pubs2..sysindexes Where name = 'key' and id=object_id('dbo.orders'))",
            "begin",
            " drop index orders." + index,
            "end",
            "go",
            "Create NonClustered Index " + index,
            "ON dbo.orders(id)",
            "go"};
        if (before15) {
            expected.insert(expected.begin(), {"set quoted_identifier on", "go"});
            expected.insert(expected.end(), {"set quoted_identifier off", "go"});
        }
        EXPECT_EQ(host.output, expected);
    }
}

TEST(ExtractIndexExplorer, AseAndSqlServerWithTheirGuards) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    // SQL Server's options come with the index's row: it ignores duplicate keys and keeps its
    // statistics as they are.
    stub.WriteScript(
        Keys("joe.orders", 2, {"id", "at"}, {"ASC", "DESC"}, 31) +
        Keys("dbo.orders", 2, {"id"}, {"0"}, 16) +
        StubRule(
            "from sysindexes s1i,sysobjects o\\s[\\s\\S]*and s1i\\.name = N?'ix_o'",
            {{kIndexDefs,
              {IndexRowCells("ix_o", "dbo", "orders", 2, 2 | 1 | 16777216, 0, "PRIMARY", 80, 0, 0)}}}) +
        StubOkRest());
    IndexRow row;
    row.name = "ix_o";
    row.owner = "joe";
    row.table = "orders";
    row.kind = "unique NonClustered";
    row.dupOption = "with ignore_dup_key";
    row.segment = "idxseg";
    row.indexId = 2;
    row.fillFactor = 80;
    TestHost ase(ServerOf("SYB125"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractIndex(ase, row).ok());
    row.owner = "dbo";
    row.segment = "PRIMARY";
    row.dupOption = "";
    TestHost sql(ServerOf("SQL20080"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractIndex(sql, row).ok());
    ExpectGolden("explorer_extract_index.sql",
                 "-- ASE\n" + Text(ase.output) + "-- SQL Server\n" + Text(sql.output));
    // The index and its key columns are read on every SQL Server version, in the index's database.
    EXPECT_EQ(sql.batches[0].second, "pubs2");
    EXPECT_EQ(sql.batches[1].second, "pubs2");

    // An index whose keys cannot be read is not dropped: its script is left commented out.
    TestHost none(ServerOf("SYB125"), DdlSettings::Explorer("t1"));
    row.owner = "sue";
    ASSERT_TRUE(ExtractIndex(none, row).ok());
    EXPECT_EQ(none.output.front(),
              "-- IF EXISTS (select * from pubs2..sysindexes Where name = 'ix_o' and "
              "id=object_id('sue.orders'))");
    EXPECT_EQ(none.output.back(), "-- sue.orders.ix_o: key columns not read (no key columns found)");
    EXPECT_EQ(none.notes, std::vector<std::string>{
                              "Error: sue.orders.ix_o: key columns not read (no key columns found)"});
}

// An indexed view's index is read with the tables' and written after the view it belongs to.
TEST(IndexedViews, IndexesReadAndWrittenWithTheirView) {
    EXPECT_NE(Text(IndexListSql(ServerOf("SQL20080"), DdlSettings::Schema("t1"), {"dbo", "v_sales", ""}))
                  .find("and o.type in ('U','V')"),
              std::string::npos);
    odbcstub::StubFixture stub({"SQL Server"});
    const std::string catalogue =
        StubRule(
            "and so\\.name = N?'v_sales'",
            {{{"text VARCHAR(255)", "e INT"},
              {{"create view dbo.v_sales with schemabinding as select id, qty from dbo.sales", "0"}}}}) +
        StubRule(
            "from sysindexes s1i,sysobjects o\\s[\\s\\S]*and o\\.name = N?'v_sales'",
            {{kIndexDefs, {IndexRowCells("cx_v_sales", "dbo", "v_sales", 1, 2, 0, "PRIMARY", 0, 0, 0)}}}) +
        Keys("dbo.v_sales", 1, {"id"}, {"0"}, 16) + StubOkRest();
    stub.WriteScript(catalogue);
    TestHost explorer(ServerOf("SQL20080"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractSourceObject(explorer, "V", "dbo", "v_sales").ok());
    const std::string text = Text(explorer.output);
    const size_t view = text.find("create view dbo.v_sales"), index = text.find(
                                                                  "Create unique Clustered Index "
                                                                  "cx_v_sales\nON dbo.v_sales(id)");
    ASSERT_NE(index, std::string::npos) << text;
    EXPECT_LT(view, index);
    TestHost schema(ServerOf("SQL20080"), DdlSettings::Schema("t1"));
    schema.selection.mode = "CREATE";
    stub.WriteScript(StubRule("select o\\.name, [^\\n]*\\s+from sysobjects o",
                              {{{"n VARCHAR(30)", "o VARCHAR(30)"}, {{"v_sales", "dbo"}}}}) +
                     catalogue);
    ASSERT_TRUE(ScriptSourceObject(schema, "V").ok());
    EXPECT_NE(Text(schema.output).find("Create unique Clustered Index cx_v_sales"), std::string::npos)
        << Text(schema.output);
}

// SQL Server builds an index of an indexed view, or one over a computed column, only under ARITHABORT
// ON, which ODBC and osql leave off (Msg 1934): such an index's statement turns it on for itself and
// off after it; any other index, and every ASE index, is written as it was.
TEST(IndexedViews, IndexesOfViewsAndComputedColumnsAreBuiltUnderArithAbort) {
    std::vector<std::string> defs = kIndexDefs;
    defs.push_back("aa INT");
    auto cells = [](const std::string& index, const std::string& table, int indid, int arithAbort) {
        auto row = IndexRowCells(index, "dbo", table, indid, 0, 0, "PRIMARY", 0, 0, 0);
        row.push_back(std::to_string(arithAbort));
        return row;
    };
    odbcstub::StubFixture stub({"SQL Server"});
    stub.WriteScript(
        StubRule("and so\\.name = N?'v_tot'",
                 {{{"text VARCHAR(255)", "e INT"},
                   {{"create view dbo.v_tot with schemabinding as select id, count_big(*) n from dbo.t "
                     "group by id",
                     "0"}}}}) +
        StubRule("from sysindexes s1i,sysobjects o,sysfilegroups g\\s[\\s\\S]*and o\\.name = N?'v_tot'",
                 {{defs, {cells("cx_tot", "v_tot", 1, 1)}}}) +
        StubRule("from sysindexes s1i,sysobjects o,sysfilegroups g\\s[\\s\\S]*and o\\.name = N?'orders'",
                 {{defs, {cells("ix_total", "orders", 2, 1), cells("ix_plain", "orders", 3, 0)}}}) +
        Keys("dbo.v_tot", 1, {"id"}, {"0"}, 16) + Keys("dbo.orders", 2, {"total"}, {"0"}, 16) +
        Keys("dbo.orders", 3, {"id"}, {"0"}, 16) + StubOkRest());
    TestHost view(ServerOf("SQL20000"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractSourceObject(view, "V", "dbo", "v_tot").ok());
    const std::string viewText = Text(view.output);
    EXPECT_NE(viewText.find("go\nSET ARITHABORT ON\ngo\nCreate Clustered Index cx_tot\n"
                            "ON dbo.v_tot(id)\nON [PRIMARY]\ngo\nSET ARITHABORT OFF\ngo\n"),
              std::string::npos)
        << viewText;
    EXPECT_NE(Text(stub.Statements()).find("case when o.type = 'V' or exists (select 1 from sysindexkeys k"),
              std::string::npos);

    TestHost table(ServerOf("SQL20000"), DdlSettings::Schema("t1"));
    table.selection.kind = "TBLINDEX";
    table.selection.owner = "dbo";
    table.selection.name = "orders";
    ASSERT_TRUE(ScriptTableIndexes(table).ok());
    EXPECT_EQ(Text(table.output),
              "SET ARITHABORT ON\ngo\nCREATE NonClustered  INDEX ix_total\nON dbo.orders(total)\n"
              "ON [PRIMARY]\nGO\nSET ARITHABORT OFF\ngo\n"
              "CREATE NonClustered  INDEX ix_plain\nON dbo.orders(id)\nON [PRIMARY]\nGO\n");

    // ASE has no such setting: an ASE row never sets it.
    IndexRow ase = IndexRowOf(ServerOf("SYB150"), OdbcRow{"i", "dbo", "t", "d", "2", "0", "0", "default",
                                                         "0", "0", "0", "1"});
    EXPECT_FALSE(ase.arithAbort);
    EXPECT_EQ(Text(IndexStatementLines(ServerOf("SYB150"), IndexStyle::Explorer, ase, "a")),
              "Create NonClustered Index i\nON dbo.t(a)\ngo\n");
}

}  // namespace
