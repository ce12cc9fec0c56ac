// The pure builders and writers of the DDL generators: SQL of each read for each server kind and
// version, and lines from rows, as tables of cases with awkward names among them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/files/files.h"
#include "schema/constraints.h"
#include "schema/gettable.h"
#include "schema/grants.h"
#include "schema/indexes.h"
#include "schema/keycolumns.h"
#include "schema/objecttext.h"
#include "schema/tablekeys.h"
#include "schema/typetable.h"
#include "tests/support/tempdir.h"

namespace {

const DdlServer kAse119{"SYB", "119", "pubs2"};
const DdlServer kAse125{"SYB", "125", "pubs2"};
const DdlServer kAse150{"SYB", "150", "pubs2"};
const DdlServer kSql70{"SQL", "70", "pubs2"};
const DdlServer kSql2000{"SQL", "20000", "pubs2"};
const DdlServer kSql2005{"SQL", "20050", "pubs2"};
const DdlServer kSql2008{"SQL", "20080", "pubs2"};

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

OdbcRow RowOf(std::vector<std::optional<std::string>> cells) { return OdbcRow(cells.begin(), cells.end()); }

TEST(SchemaNames, WorkTablesNamesAndLiterals) {
    EXPECT_EQ(WorkTableName("kvotemp1", "a1b2"), "kvotemp1_a1b2");
    EXPECT_EQ(WorkTableName("kvotemp_stat", "0123456789abcdefghij"), "kvotemp_stat_0123456789abcdefg");
    EXPECT_EQ(WorkTableName("kvotemp1", ""), "kvotemp1");
    EXPECT_EQ(WorkTableDropSql("x_1"),
              std::vector<std::string>{"if object_id('tempdb..x_1') is not null drop table tempdb..x_1"});
    struct {
        DdlServer server;
        int length;
    } lengths[] = {{kAse119, 30}, {kAse125, 255}, {kAse150, 255}, {kSql70, 128}, {kSql2008, 128}};
    for (const auto& c : lengths) EXPECT_EQ(NameLength(c.server), c.length) << c.server.version;

    struct {
        std::string owner, name, ddl, objectId, procArg;
    } names[] = {
        {"dbo", "orders", "dbo.orders", "object_id('dbo.orders')", "orders"},
        {"joe", "my table", "joe.[my table]", "object_id('joe.[my table]')", "'my table'"},
        {"o'neil", "t]x", "[o'neil].[t]]x]", "object_id('[o''neil].[t]]x]')", "'t]x'"},
        {"", "a/b", "[a/b]", "object_id('[a/b]')", "'a/b'"},
    };
    for (const auto& c : names) {
        EXPECT_EQ(DdlQualified(kAse150, c.owner, c.name), c.ddl);
        EXPECT_EQ(ObjectIdSql(kAse150, c.owner, c.name), c.objectId);
        EXPECT_EQ(ProcArg("SYB", c.name), c.procArg);
    }
    EXPECT_EQ(Bracketed("a]b"), "[a]]b]");
}

TEST(SchemaBlocks, DropBlockSetuserFrameAndComments) {
    EXPECT_EQ(WriteDropBlock("IF x", "drop t"),
              (std::vector<std::string>{"IF x", "begin", " drop t", "end", "go"}));
    EXPECT_EQ(CommentedOut({"a", ""}), (std::vector<std::string>{"-- a", "-- "}));
    // An owner is a user on ASE and SQL Server 2000; from 2005 a schema, which setuser cannot become.
    struct {
        DdlServer server;
        std::string owner;
        std::vector<std::string> lines;
    } cases[] = {
        {kAse150, "dbo", {"x"}},
        {kAse150, "", {"x"}},
        {kAse150, " joe ", {"setuser 'joe'", "go", "x", "setuser", "go"}},
        {kAse150, "o'neil", {"setuser 'o''neil'", "go", "x", "setuser", "go"}},
        {kSql2000, "joe", {"setuser 'joe'", "go", "x", "setuser", "go"}},
        {kSql2008, "staging", {"x"}},
    };
    for (const auto& c : cases) EXPECT_EQ(WithSetuser(c.server, c.owner, {"x"}), c.lines) << c.owner;
}

TEST(SchemaFiles, OneSafeComponentUnderTheFolder) {
    TempDir dir("velmora-schema-");
    ASSERT_TRUE(SaveObjectFile(dir.path(), "../up", ".tbl", {"a", "b"}).ok());
    std::string text;
    ASSERT_TRUE(ReadFileText(dir / ".._up.tbl", text).ok());
    EXPECT_EQ(text, "a\nb\n");
    ASSERT_TRUE(SaveObjectFile(dir.path() + "/", "t", "", {"x"}).ok());
    EXPECT_TRUE(FileExists(dir / "t"));
    Status refused = SaveObjectFile(dir.path(), "..", "", {"x"});
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(refused.message(), "Cannot save \"..\": not a file name");
    EXPECT_FALSE(SaveObjectFile(dir / "missing", "t", ".tbl", {}).ok());

    ASSERT_TRUE(SaveWorkFile(dir.path(), "xx9", {"select 1"}).ok());
    struct stat st {};
    ASSERT_EQ(stat((dir / "xx9").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A file of the chosen folder that is a link to a shared place stays a link: the file it names gets
// the script and keeps its mode, also for a script of password hashes.
TEST(SchemaFiles, SaveFollowsALinkAndKeepsTheMode) {
    namespace fs = std::filesystem;
    for (bool secret : {false, true}) {
        SCOPED_TRACE(secret ? "secret" : "plain");
        TempDir dir("velmora-schema-");
        fs::create_directories(dir / "shared");
        ASSERT_TRUE(WriteTextLines(dir / "shared/t.tbl", {"old"}).ok());
        fs::permissions(dir / "shared/t.tbl",
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        fs::create_symlink("shared/t.tbl", dir / "t.tbl");
        ASSERT_TRUE(SaveObjectFile(dir.path(), "t", ".tbl", {"create table t", "go"}, secret).ok());
        EXPECT_TRUE(fs::is_symlink(dir / "t.tbl"));
        std::string text;
        ASSERT_TRUE(ReadFileText(dir / "shared/t.tbl", text).ok());
        EXPECT_EQ(text, "create table t\ngo\n");
        EXPECT_EQ(fs::status(dir / "shared/t.tbl").permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        // A new file of hashes is the user's alone.
        ASSERT_TRUE(SaveObjectFile(dir.path(), "new", ".tbl", {"x"}, secret).ok());
        if (secret) {
            EXPECT_EQ(fs::status(dir / "new.tbl").permissions(),
                      fs::perms::owner_read | fs::perms::owner_write);
        }
    }
}

TEST(SchemaCells, ValuesNullsAndNumbers) {
    OdbcRow row = RowOf({"  12 ", std::nullopt, "90.0", "abc", "-3"});
    EXPECT_EQ(Cell(row, 0), "  12 ");
    EXPECT_EQ(CellRight(row, 0), "  12");
    EXPECT_EQ(CellTrim(row, 0), "12");
    EXPECT_TRUE(CellIsNull(row, 1));
    EXPECT_TRUE(CellIsNull(row, 9));
    EXPECT_EQ(Cell(row, 1), "");
    long long numbers[] = {12, 0, 90, 0, -3, 0};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(CellInt(row, i), numbers[i]) << i;
}

TEST(SchemaTypes, TypeTextOfEveryRule) {
    struct {
        DdlServer server;
        std::string type;
        long long length, precision, scale;
        std::string text;
    } cases[] = {
        {kSql2000, "varchar", 30, 0, 0, "varchar(30)"},
        {kSql2000, "binary", 8, 0, 0, "binary(8)"},
        {kSql2000, "varbinary", 16, 0, 0, "varbinary(16)"},
        {kSql2000, "nvarchar", 20, 0, 0, "nvarchar(10)"},
        {kAse150, "nvarchar", 20, 0, 0, "nvarchar(10)"},
        {kAse150, "unichar", 10, 0, 0, "unichar(5)"},
        {kSql2005, "varchar", -1, 0, 0, "varchar(max)"},
        {kSql2005, "nvarchar", -1, 0, 0, "nvarchar(max)"},
        {kSql2005, "varbinary", -1, 0, 0, "varbinary(max)"},
        {kSql2000, "numeric", 9, 10, 2, "numeric(10,2)"},
        {kAse119, "decimal", 5, 8, 0, "decimal(8,0)"},
        {kAse150, "int", 4, 10, 0, "int"},
        {kAse150, "ssn", 11, 0, 0, "ssn"},
        {kSql2000, "text", 16, 0, 0, "text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypeText(c.server, c.type, c.length, c.precision, c.scale, 2, 2), c.text) << c.type;
    // ASE's national characters by the server's size per character.
    EXPECT_EQ(TypeText(kAse150, "nchar", 12, 0, 0, 3), "nchar(4)");
}

TEST(SchemaTypes, UpdatesPerServer) {
    std::string ase119 = Joined(TypeTextUpdates(kAse119, "tempdb..w"));
    std::string ase125 = Joined(TypeTextUpdates(kAse125, "tempdb..w"));
    std::string sql2000 = Joined(TypeTextUpdates(kSql2000, "tempdb..w"));
    std::string sql2005 = Joined(TypeTextUpdates(kSql2005, "tempdb..w"));
    EXPECT_EQ(
        sql2005,
        "update tempdb..w\nset txt = rtrim(type) + '(' + ltrim(str(length)) + ')'\n"
        "where type in ('char','varchar','binary','varbinary')\n"
        "update tempdb..w\nset txt = rtrim(type) + '(' + ltrim(str(length/2)) + ')'\n"
        "where type in ('nchar','nvarchar')\n"
        "update tempdb..w\nset txt = rtrim(type) + '(max)'\n"
        "where length = -1 and type in ('varchar','varbinary','nvarchar')\n"
        "update tempdb..w\nset txt = rtrim(type) + '(' + ltrim(str(prec)) + ',' + ltrim(str(scale)) + ')'\n"
        "where type in ('decimal','numeric')\n"
        "update tempdb..w\nset txt = rtrim(type)\nwhere type not in "
        "('char','varchar','binary','varbinary','nchar','nvarchar','unichar','univarchar','decimal','"
        "numeric')\n");
    EXPECT_EQ(sql2000.find("(max)"), std::string::npos);
    EXPECT_EQ(ase119.find("@@unicharsize"), std::string::npos);
    EXPECT_NE(ase125.find("length/@@unicharsize"), std::string::npos);
    EXPECT_NE(ase119.find("length/@@ncharsize"), std::string::npos);
}

TEST(SchemaObjectText, PiecesJoinedThenSplitAtTheirLineBreaks) {
    EXPECT_EQ(ObjectTextSql("17"), (std::vector<std::string>{"select t.text from syscomments t",
                                                             "where t.id = 17", "order by t.colid"}));
    DdlResult result;
    result.resultSets = {{RowOf({"CHECK (a >"}), RowOf({" 0 and\r\n b < 2)"})}};
    EXPECT_EQ(ReadObjectText(result), (std::vector<std::string>{"CHECK (a > 0 and", " b < 2)"}));
    EXPECT_TRUE(ReadObjectText(DdlResult{}).empty());

    // A declared default is its column's clause, whatever words its value holds; a created default
    // object is bound, whatever its text opens with.
    struct {
        DdlServer server;
        std::vector<std::string> lines;
        std::string text;
    } defaults[] = {{kSql2000, {"((0))"}, "(0)"},
                    {kSql2000, {"('N')"}, "'N'"},
                    {kSql2000, {"(getdate())"}, "getdate()"},
                    {kSql2000, {"/* zero */ create default d as 0"}, ""},
                    {kAse150, {"DEFAULT  'N'  "}, "DEFAULT  'N'"},
                    {kAse150, {"DEFAULT 'create me'"}, "DEFAULT 'create me'"},
                    {kAse150, {"create default d as 0"}, ""},
                    {kAse150, {"/* zero */", "CREATE DEFAULT d as 0"}, ""},
                    {kAse150, {}, ""}};
    for (const auto& c : defaults) EXPECT_EQ(DefaultTextOf(c.server, c.lines), c.text) << c.lines.size();
}

TEST(SchemaKeyColumns, BatchesAnswersAndText) {
    DdlSettings explorer = DdlSettings::Explorer("t"), schema = DdlSettings::Schema("t");
    std::vector<std::string> ase = KeyColumnNamesSql(kAse125, explorer, "dbo", "my t", 2);
    ASSERT_EQ(ase.size(), 31u);
    EXPECT_EQ(ase[30], "select convert(varchar(255),index_col('dbo.[my t]',2,31))");
    std::vector<std::string> sql = KeyColumnNamesSql(kSql2000, schema, "dbo", "t", 1);
    ASSERT_EQ(sql.size(), 18u);
    EXPECT_EQ(sql[0], "set nocount on ");
    EXPECT_EQ(sql[1], "go");
    EXPECT_EQ(sql[17], "select convert(nvarchar(128),index_col(N'dbo.t',1,16))");
    EXPECT_EQ(KeyColumnOrderSql(kAse150, "dbo", "t", 3, 2),
              (std::vector<std::string>{"select convert(varchar(50),index_colorder('dbo.t',3,1))",
                                        "select convert(varchar(50),index_colorder('dbo.t',3,2))"}));
    EXPECT_EQ(
        KeyColumnOrderSql(kSql2008, "o'x", "t", 3, 1),
        std::vector<std::string>{
            "select convert(varchar(50),indexkey_property(OBJECT_ID(N'[o''x].t'),3,1,'IsDescending'))"});

    DdlResult names;
    names.resultSets = {{RowOf({"a "})}, {RowOf({"b c"})}, {RowOf({std::nullopt})}, {RowOf({"ghost"})}};
    EXPECT_EQ(KeyNamesOf(names), (std::vector<std::string>{"a", "b c"}));
    // A column named NULL is a key column like any other: only the driver's NULL ends the list.
    names.resultSets = {{RowOf({"NULL"})}, {RowOf({"null"})}, {RowOf({std::nullopt})}};
    EXPECT_EQ(KeyNamesOf(names), (std::vector<std::string>{"NULL", "null"}));
    DdlResult orders;
    orders.resultSets = {{RowOf({"ASC"})}, {RowOf({" DESC "})}};
    KeyColumns keys{Status::Ok(), {"a", "b c"}, DescendingOf(kAse150, orders, 2)};
    EXPECT_EQ(keys.Text(kAse150), "a,[b c] DESC");
    orders.resultSets = {{RowOf({"1"})}, {RowOf({"0"})}};
    EXPECT_EQ(DescendingOf(kSql2000, orders, 2), (std::vector<bool>{true, false}));

    EXPECT_EQ(ColumnNamesSql(kAse150, "dbo", "t", {2, 5}),
              (std::vector<std::string>{
                  "select name from syscolumns where colid = 2", "and id = object_id('dbo.t')",
                  "select name from syscolumns where colid = 5", "and id = object_id('dbo.t')"}));
    EXPECT_EQ(KeyIdsOf(RowOf({"x", "2", "0", std::nullopt, "", "5", "NULL"}), 1),
              (std::vector<long long>{2, 5}));
    EXPECT_EQ(JoinNames(kAse150, {"a", "b-c"}), "a,[b-c]");
}

TEST(SchemaIndexes, ListSqlPerKind) {
    DdlSettings explorer = DdlSettings::Explorer("t"), schema = DdlSettings::Schema("t");
    EXPECT_EQ(Joined(IndexListSql(kAse150, explorer, {"dbo", "orders", ""})),
              "select convert(varchar(255),s1i.name),convert(varchar(255),user_name(o.uid)),"
              "convert(varchar(255),o.name),o.crdate,\n"
              "s1i.indid,s1i.status,s1i.status2,s.name,s1i.fill_factor,isnull(s1i.res_page_gap,0),s1i."
              "maxrowsperpage\n"
              "from sysindexes s1i,sysobjects o,syssegments s\n"
              "where o.id = s1i.id and s1i.indid between 1 and 250\n"
              "and o.type = 'U' and s1i.segment = s.segment\n"
              "and s1i.status &2048 != 2048 and s1i.status2 &2 != 2\n"
              "and user_name(o.uid) = 'dbo'\nand o.name = 'orders'\norder by 1,2,3\n");
    EXPECT_EQ(Joined(IndexListSql(kSql2000, schema, {"", "", "ix'1"})),
              "use pubs2\ngo\n"
              "select convert(nvarchar(128),s1i.name),convert(nvarchar(128),user_name(o.uid)),"
              "convert(nvarchar(128),o.name),o.crdate,\n"
              // 1 for an index built only under ARITHABORT ON: an indexed view's, one over a computed
              // column.
              "s1i.indid,s1i.status,0,g.groupname,s1i.origfillfactor,0,0,case when o.type = 'V' or "
              "exists (select 1 from sysindexkeys k, syscolumns c where k.id = s1i.id and k.indid = "
              "s1i.indid and c.id = k.id and c.colid = k.colid and c.iscomputed = 1) then 1 else 0 end\n"
              "from sysindexes s1i,sysobjects o,sysfilegroups g\n"
              "where o.id = s1i.id and s1i.indid between 1 and 250\n"
              // An indexed view's indexes too.
              "and o.type in ('U','V') and s1i.groupid = g.groupid\n"
              "and (s1i.status & 2048) = 0 and (s1i.status & 4096) = 0 and (s1i.status & 96) = 0\n"
              "and s1i.name = N'ix''1'\norder by 1,2,3\n");
}

TEST(SchemaIndexes, RowsAndStatementsInEveryStyle) {
    struct {
        DdlServer server;
        long long indid, status, status2;
        std::string kind, dup;
    } rows[] = {
        {kAse150, 1, 2, 0, "unique Clustered", ""},
        {kAse150, 2, 0, 512, "Clustered", ""},
        {kAse150, 2, 3, 0, "unique NonClustered", "ignore_dup_key"},
        {kAse150, 1, 4, 0, "Clustered", "ignore_dup_row"},
        {kAse150, 1, 68, 0, "Clustered", "allow_dup_row"},
        {kSql2000, 2, 512, 0, "NonClustered", ""},
        {kSql2000, 1, 16777218, 0, "unique Clustered", ""},
        {kSql2008, 2, 3, 0, "unique NonClustered", "IGNORE_DUP_KEY"},
    };
    for (const auto& c : rows) {
        IndexRow row = IndexRowOf(
            c.server, RowOf({"i", "o", "t", "d", std::to_string(c.indid), std::to_string(c.status),
                             std::to_string(c.status2), "seg", "0", "0", "0"}));
        EXPECT_EQ(row.kind, c.kind) << c.status;
        EXPECT_EQ(row.dupOption, c.dup) << c.status;
    }
    EXPECT_EQ(DupOptionWord(" with ignore_dup_row "), "ignore_dup_row");

    IndexRow row;
    row.name = "ix";
    row.owner = "dbo";
    row.table = "t";
    row.kind = "unique Clustered";
    row.segment = "seg1";
    row.fillFactor = 80;
    row.reservePageGap = 4;
    row.maxRowsPerPage = 10;
    row.dupOption = "ignore_dup_key";
    row.status = 16777218;
    struct {
        DdlServer server;
        IndexStyle style;
        std::string lines;
    } cases[] = {
        {kAse150, IndexStyle::Explorer,
         "Create unique Clustered Index ix\nON dbo.t(a)\n"
         "with ignore_dup_key,fillfactor = 80,Reservepagegap = 4,max_rows_per_page = 10\nON seg1\ngo\n"},
        {kSql2000, IndexStyle::Explorer,
         "Create unique Clustered Index ix\nON dbo.t(a)\nWITH FILLFACTOR = 80, ignore_dup_key, "
         "STATISTICS_NORECOMPUTE\nON [seg1]\ngo\n"},
        {kAse150, IndexStyle::Schema,
         "CREATE unique Clustered  INDEX ix\nON dbo.t(a)\n"
         "with fillfactor = 80,reservepagegap = 4,max_rows_per_page = 10,ignore_dup_key\nON seg1\nGO\n"},
        {kSql2000, IndexStyle::Schema,
         "CREATE unique Clustered  INDEX ix\nON dbo.t(a)\nwith fillfactor = 80,ignore_dup_key,"
         "STATISTICS_NORECOMPUTE\nON [seg1]\nGO\n"},
        {kAse150, IndexStyle::SchemaTable,
         "CREATE unique Clustered  INDEX ix\nON dbo.t(a)\nWITH FILLFACTOR = 80\n,ignore_dup_key\nON "
         "seg1\nGO\n"},
        {kSql2008, IndexStyle::SchemaTable,
         "CREATE unique Clustered  INDEX ix\nON dbo.t(a)\nWITH FILLFACTOR = "
         "80\n,STATISTICS_NORECOMPUTE\n,ignore_dup_key\nON [seg1]\nGO\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Joined(IndexStatementLines(c.server, c.style, row, "a")), c.lines);

    IndexRow plain;
    plain.name = "ix";
    plain.owner = "dbo";
    plain.table = "t";
    plain.kind = "NonClustered";
    plain.segment = "default";
    EXPECT_EQ(Joined(IndexStatementLines(kAse150, IndexStyle::Explorer, plain, "a")),
              "Create NonClustered Index ix\nON dbo.t(a)\ngo\n");
    plain.segment = "DEFAULT";
    EXPECT_EQ(Joined(IndexStatementLines(kAse150, IndexStyle::Schema, plain, "a")),
              "CREATE NonClustered  INDEX ix\nON dbo.t(a)\nGO\n");
}

TEST(SchemaKeys, SyskeysBindingsAndTheirLines) {
    DdlSettings explorer = DdlSettings::Explorer("t"), schema = DdlSettings::Schema("t");
    EXPECT_EQ(Joined(PrimaryKeyRowsSql(kAse150, "joe", "t")),
              "select key1,key2,key3,key4,key5,key6,key7,key8\nfrom syskeys where type = 1\n"
              "and id = object_id('joe.t')\n");
    EXPECT_EQ(ForeignKeyRowsSql(kAse150, "joe", "t")[0],
              "select object_name(depid),key1,key2,key3,key4,key5,key6,key7,key8");
    // Bound defaults are those made by create default, told by the catalogue in either window.
    EXPECT_EQ(DefaultBindingsSql(kAse150, explorer, "dbo", "t")[6],
              "and upper(ltrim(t.text)) not like 'DEFAULT%'");
    EXPECT_EQ(DefaultBindingsSql(kAse150, schema, "dbo", "t")[6],
              "and upper(ltrim(t.text)) not like 'DEFAULT%'");
    EXPECT_EQ(DefaultBindingsSql(kSql2000, schema, "dbo", "t")[6], "and o.parent_obj = 0");
    EXPECT_EQ(RuleBindingsSql(kAse150, "dbo", "t")[3], "and c.id = object_id('dbo.t')");
    // ASE's column domain also names a column's check constraint, which comes with the table: only a
    // rule is bound. SQL Server keeps no constraint there.
    EXPECT_EQ(RuleBindingsSql(kAse150, "dbo", "t")[5],
              "and not exists (select 1 from sysconstraints k where k.constrid = r.id)");
    EXPECT_EQ(RuleBindingsSql(kSql2000, "dbo", "t").size(), 6u);

    EXPECT_EQ(PrimaryKeyLines("o'rders", {"a", "b c"}),
              (std::vector<std::string>{"exec sp_primarykey 'o''rders',a,'b c'", "go"}));
    EXPECT_EQ(ForeignKeyLines("t", "r", {"a"}),
              (std::vector<std::string>{"exec sp_foreignkey 't','r',a", "go"}));
    // Each side named whole by its owner: under setuser another owner's default of the name is never
    // taken for it. A part holding a dot, a blank or a quote goes in brackets, so the procedure splits
    // the name where its parts end; a reserved word stays bare inside the literal.
    EXPECT_EQ(DefaultBindingLines(kAse150, "dbo", "d'x", "joe", "t", "c"),
              (std::vector<std::string>{"exec sp_bindefault 'dbo.[d''x]','joe.t.c'", "go"}));
    EXPECT_EQ(RuleBindingLines(kAse150, "sue", "r x", "dbo", "t", "c"),
              (std::vector<std::string>{"exec sp_bindrule 'sue.[r x]','dbo.t.c'", "go"}));
    EXPECT_EQ(RuleBindingLines(kAse125, "dbo", "r", "dbo", "order.items", "key"),
              (std::vector<std::string>{"exec sp_bindrule 'dbo.r','dbo.[order.items].key'", "go"}));
    EXPECT_EQ(DefaultBindingLines(kSql2000, "", "d", "sales", "a]b", "unit price"),
              (std::vector<std::string>{"exec sp_bindefault N'd',N'sales.[a]]b].[unit price]'", "go"}));
}

TEST(SchemaConstraints, ListsAndReadsPerKindAndVersion) {
    std::string ase125 = Joined(ConstraintListSql(kAse125, "dbo", "t"));
    std::string ase119 = Joined(ConstraintListSql(kAse119, "dbo", "t"));
    EXPECT_NE(ase125.find("where s1i.status2&2 = 2 and s1i.status&2 = 2 and s1i.status &2048 != 2048\n"),
              std::string::npos);
    EXPECT_NE(
        ase119.find("where s1i.status2&2 = 2 and s1i.status&130 = 130 and s1i.status &2048 != 2048\n"),
        std::string::npos);
    // With each constraint's state: 7.0 keeps no trust of its own, a disabled constraint is untrusted.
    EXPECT_EQ(Joined(ConstraintListSql(kSql70, "dbo", "t")),
              "select convert(nvarchar(128),name),xtype,objectproperty(id,'CnstIsDisabled'),"
              "objectproperty(id,'CnstIsDisabled'),objectproperty(id,'CnstIsNotRepl')\nfrom sysobjects\n"
              "where parent_obj = object_id(N'dbo.t')\nand xtype in ('PK','F','UQ','C')\norder by 2 desc,1\n");
    EXPECT_EQ(ConstraintListSql(kSql2000, "dbo", "t").front(),
              "select convert(nvarchar(128),name),xtype,objectproperty(id,'CnstIsDisabled'),"
              "objectproperty(id,'CnstIsNotTrusted'),objectproperty(id,'CnstIsNotRepl')");
    struct {
        std::string code;
        char kind;
    } kinds[] = {{"PK", 'P'}, {"UQ", 'U'}, {"F ", 'F'}, {"C", 'C'}, {"P", 'P'}, {"D", 0}, {"TR", 0}};
    for (const auto& c : kinds) EXPECT_EQ(ConstraintKindOf(c.code), c.kind) << c.code;

    EXPECT_EQ(KeyConstraintIndexSql(kSql2000, "dbo", "t", "pk", true).back(),
              "and (s1i.status & 2048) = 2048");
    EXPECT_EQ(KeyConstraintIndexSql(kSql2005, "dbo", "t", "uq", false).back(),
              "and (s1i.status & 4096) = 4096");
    EXPECT_EQ(KeyConstraintIndexSql(kAse150, "dbo", "t", "pk", true).back(), "and s1i.status &2048 = 2048");
    EXPECT_EQ(Joined(ForeignKeyIdsSql(kSql2000, "joe", "t", "fk")),
              "select fkey1,fkey2,fkey3,fkey4,fkey5,fkey6,fkey7,\n"
              "fkey8,fkey9,fkey10,fkey11,fkey12,fkey13,fkey14,fkey15,fkey16\nfrom sysreferences\n"
              "where constid = object_id(N'joe.fk')\nand fkeyid = object_id(N'joe.t')\n");
    // Both actions: 2005's four of sys.foreign_keys, 2000's cascades, none before, none on ASE.
    EXPECT_NE(
        Joined(ForeignKeyReferencesSql(kSql2005, "joe", "fk"))
            .find("r.rkey16,isnull((select fk.delete_referential_action from sys.foreign_keys fk where "
                  "fk.object_id = r.constid),0),isnull((select fk.update_referential_action from "
                  "sys.foreign_keys fk where fk.object_id = r.constid),0)\n"),
        std::string::npos);
    EXPECT_NE(Joined(ForeignKeyReferencesSql(kSql2000, "joe", "fk"))
                  .find("r.rkey16,isnull(objectproperty(r.constid,'CnstIsDeleteCascade'),0),"
                        "isnull(objectproperty(r.constid,'CnstIsUpdateCascade'),0)\n"),
              std::string::npos);
    EXPECT_NE(Joined(ForeignKeyReferencesSql(kSql70, "joe", "fk")).find("r.rkey16,0,0\n"),
              std::string::npos);
    EXPECT_NE(Joined(ForeignKeyReferencesSql(kAse150, "joe", "fk")).find("r.refkey16,0,0\n"),
              std::string::npos);

    DdlSettings explorer = DdlSettings::Explorer("t"), schema = DdlSettings::Schema("t");
    struct {
        DdlServer server;
        DdlSettings settings;
        std::vector<std::string> text, lines;
    } checks[] = {
        {kSql2000, explorer, {"([a]>(0))"}, {",CONSTRAINT ck CHECK ([a]>(0))"}},
        {kAse150, explorer, {"CHECK (a > 0)"}, {",CONSTRAINT ck CHECK (a > 0)"}},
        {kAse150, explorer, {"constraint ck check (a > 0)"}, {",constraint ck check (a > 0)"}},
        {kAse150, schema, {"CHECK (a > 0", "or b = 1)"}, {",CHECK (a > 0", "or b = 1)"}},
        {kAse150, schema, {}, {}},
    };
    for (const auto& c : checks) EXPECT_EQ(CheckClauseLines(c.server, c.settings, "ck", c.text), c.lines);
}

TEST(SchemaGrants, StatementsOfEveryProtectType) {
    GrantRequest request;
    request.owner = "joe";
    request.name = "t";
    std::vector<OdbcRow> rows = {
        RowOf({"u1", "t", "joe", std::nullopt, "Select", "0"}),
        RowOf({"u 2", "t", "joe", "c", "Update", "1"}),
        RowOf({"u3", "t", "joe", std::nullopt, "Delete", "2"}),
        RowOf({"u1", "t", "joe", std::nullopt, "Insert", "204"}),
        RowOf({"u2", "t", "joe", std::nullopt, "Insert", "205"}),
        RowOf({"u3", "t", "joe", "c", "Select", "206"}),
        RowOf({"u1", "v", "joe", std::nullopt, "Select", "1"}),
    };
    EXPECT_EQ(Joined(ObjectPermissionLines(kAse150, request, rows)),
              "grant Select on joe.t to u1 with grant option\ngo\ngrant Update on joe.t (c) to [u 2]\ngo\n"
              "grant Insert on joe.t to u1 with grant option\ngo\ngrant Insert on joe.t to u2\ngo\n"
              "revoke Delete on joe.t from u3\ngo\ndeny Select on joe.t (c) to u3\ngo\n"
              "grant Select on joe.v to u1\ngo\n");
    request.revoke = true;
    EXPECT_EQ(Joined(ObjectPermissionLines(kAse150, request, {rows[0], rows[2]})),
              "revoke Select on joe.t from u1\ngo\n");
    // SQL Server takes back a permission held with grant option only with CASCADE.
    EXPECT_EQ(Joined(ObjectPermissionLines(kSql2000, request, {rows[3], rows[4]})),
              "revoke Insert on joe.t from u1 cascade\ngo\nrevoke Insert on joe.t from u2\ngo\n");
    EXPECT_EQ(Joined(CommandPermissionLines(kSql2005, request, {RowOf({"u1", "Create Table", "204"})})),
              "revoke Create Table from u1 cascade\ngo\n");

    std::vector<OdbcRow> commands = {RowOf({"u1", "Create Table", "1"}),
                                     RowOf({"u1", "Create View", "206"}), RowOf({"", "Create Rule", "1"})};
    request.revoke = false;
    EXPECT_EQ(Joined(CommandPermissionLines(kSql2000, request, commands)),
              "grant Create Table to u1\ngo\ndeny Create View to u1\ngo\n");

    GrantRequest principal;
    principal.principal = true;
    principal.name = "o'x";
    std::string sql = Joined(ObjectPermissionsSql(kSql2000, principal));
    EXPECT_NE(sql.find("and user_name(p.uid) = N'o''x'\nand v.number = 0\nunion all\n"), std::string::npos);
    EXPECT_EQ(CommandPermissionsSql(kAse150, principal)[5], "and user_name(p.uid) = 'o''x'");
    request.grantee = "ALL";
    EXPECT_EQ(Joined(ObjectPermissionsSql(kAse150, request)).find("and user_name(p.uid)"),
              std::string::npos);
    request.grantee = "clerk";
    EXPECT_NE(Joined(ObjectPermissionsSql(kAse150, request)).find("and user_name(p.uid) = 'clerk'"),
              std::string::npos);
}

TEST(SchemaTableText, WorkTablesAndFiltersPerSetting) {
    DdlSettings explorer = DdlSettings::Explorer("t"), schema = DdlSettings::Schema("t");
    EXPECT_EQ(ColumnTextWidth(kAse119), 218);
    EXPECT_EQ(ColumnTextWidth(kSql2000), 484);
    EXPECT_EQ(ColumnTextWidth(kAse150), 865);
    std::vector<std::string> work = ColumnWorkTablesSql(kAse119, "w1", "w2");
    EXPECT_EQ(work[0], "create table tempdb..w1");
    EXPECT_EQ(work[2], "tblname varchar(255) null,");
    EXPECT_EQ(work[18], "create table tempdb..w2");
    std::string explorerInsert = Joined(ColumnInsertSql(kAse150, explorer, "w1", "o'x", "t"));
    EXPECT_NE(explorerInsert.find("and   c.type in ('U','S')\n"), std::string::npos);
    EXPECT_NE(
        explorerInsert.find("and   c.name = 't'\nand   user_name(c.uid) = 'o''x'\norder by 1,13,10\n"),
        std::string::npos);
    std::string schemaInsert = Joined(ColumnInsertSql(kSql2000, schema, "w1", "", "ALL"));
    EXPECT_NE(schemaInsert.find("and   c.type = 'U'\n"), std::string::npos);
    EXPECT_EQ(schemaInsert.find("c.name ="), std::string::npos);
    EXPECT_EQ(schemaInsert.find("user_name(c.uid) ="), std::string::npos);
    EXPECT_EQ(Joined(TableListSql(kAse150, schema, "joe", "ALL")),
              "use pubs2\ngo\nselect convert(varchar(255),c.name),convert(varchar(255),user_name(c.uid)),c.id\n"
              "from sysobjects c\nwhere c.type = 'U'\nand user_name(c.uid) = 'joe'\norder by 1,2\n");
    std::string shaping = Joined(ColumnShapingSql(kSql2000, schema, "w1", "w2"));
    EXPECT_EQ(shaping.find("lockscheme = 'Allpages'"), std::string::npos);
    EXPECT_NE(shaping.find("where a.tblname = b.tblname2 and a.tblowner = b.towner\n"), std::string::npos);
    // SQL Server's columns carry their collation (from 2000) and system type; a computed column none.
    work = ColumnWorkTablesSql(kSql2000, "w1", "w2");
    EXPECT_EQ(std::vector<std::string>(work.begin() + 17, work.begin() + 21),
              (std::vector<std::string>{"lockscheme varchar(30) null,", "collation varchar(128) null,",
                                        "basetype varchar(128) null)", "create table tempdb..w2"}));
    EXPECT_NE(schemaInsert.find(",a.isnullable,a.cdefault,'',\na.collation,type_name(a.xtype)\nfrom"),
              std::string::npos);
    EXPECT_NE(Joined(ColumnInsertSql(kSql70, schema, "w1", "", "ALL")).find(",'',\nnull,null\nfrom"),
              std::string::npos);
    // A computed column is marked only: its expression, of any length, is read whole apart.
    EXPECT_NE(shaping.find("set txt = 'AS ?', ident = 2, collation = null\n"), std::string::npos);
    EXPECT_EQ(shaping.find("syscomments"), std::string::npos);
    EXPECT_NE(
        shaping.find("select tblname,rtrim(txt),segmnt,tblowner,colid,sr,cdefault,lockscheme,collation,"
                     "basetype from tempdb..w1"),
        std::string::npos);
}

TEST(SchemaTableText, ColumnTextsDefaultsAndAlignment) {
    struct {
        std::string text;
        ColumnText column;
    } splits[] = {
        {"id\tnumeric(10,0) Identity,", {"id", "numeric(10,0)", "Identity,"}},
        {"my col\tvarchar(30) NULL)", {"my col", "varchar(30)", "NULL)"}},
        {"x\tint", {"x", "int", ""}},
    };
    for (const auto& c : splits) {
        ColumnText column = SplitColumnText(c.text);
        EXPECT_EQ(column.name, c.column.name);
        EXPECT_EQ(column.type, c.column.type);
        EXPECT_EQ(column.rest, c.column.rest);
    }
    struct {
        DdlServer server;
        std::string rest;
        std::optional<std::string> text;
        std::string spliced;
    } splices[] = {
        {kSql2000, "CONSTRAINT DF_x DEFAULT NOT NULL,", "0", "CONSTRAINT DF_x DEFAULT 0 NOT NULL,"},
        {kSql2000, "CONSTRAINT DF x DEFAULT NULL)", "'a'", "CONSTRAINT [DF x] DEFAULT 'a' NULL)"},
        {kSql2000, "CONSTRAINT DF_RowGuid DEFAULT NOT NULL,", "newid()",
         "CONSTRAINT DF_RowGuid DEFAULT newid() NOT NULL ROWGUIDCOL ,"},
        {kSql2000, "CONSTRAINT DF_x DEFAULT NOT NULL,", std::nullopt, "NOT NULL,"},
        {kAse150, "DEFAULT NOT NULL,", "DEFAULT 'N'  ", "DEFAULT 'N' NOT NULL,"},
        {kAse150, "DEFAULT NULL)", "", "NULL)"},
        {kAse150, "NULL,", "DEFAULT 1", "NULL,"},
    };
    for (const auto& c : splices) EXPECT_EQ(SpliceDefault(c.server, c.rest, c.text), c.spliced) << c.rest;

    // A longest name of 9 characters and a longest type "varchar(30)": 11 and 13 wide.
    std::vector<std::string> lines = AlignColumns(
        kAse150,
        {{"id", "int", "NOT NULL,"}, {"last_name", "varchar(30)", "NULL,"}, {"a b", "bit", "NOT NULL)"}});
    EXPECT_EQ(lines, (std::vector<std::string>{"\tid         int          NOT NULL,",
                                               "\tlast_name  varchar(30)  NULL,",
                                               "\t[a b]      bit          NOT NULL"}));

    struct {
        OdbcRow row;
        std::vector<std::string> lines;
    } storage[] = {
        {RowOf({"0", "0", std::nullopt, "0"}), {}},
        {RowOf({"0", "200", "0", "NULL"}), {"WITH EXP_ROW_SIZE = 200"}},
        {RowOf({"10", "0", "4", "0"}), {"WITH MAX_ROWS_PER_PAGE = 10", ",RESERVEPAGEGAP = 4"}},
        {RowOf({"0", "0", "0", "1000"}), {"WITH IDENTITY_GAP = 1000"}},
    };
    for (const auto& c : storage) EXPECT_EQ(StorageOptionLines(c.row), c.lines);
    EXPECT_EQ(ProxyTableLines(kAse150, "dbo", "r", "S.d.o.t"),
              (std::vector<std::string>{"create proxy_table dbo.r at \"S.d.o.t\"", "go"}));
    EXPECT_EQ(StorageOptionsSql(kAse150, "joe", "t")[1],
              "from sysindexes where id = object_id('joe.t') and indid < 2");
    EXPECT_EQ(ProxyStatusSql(kAse150, "joe", "t")[0],
              "select sysstat2 & 2048 from sysobjects where id = object_id('joe.t')");
}

}  // namespace
