// The explorer's Extract of ASE and SQL Server rows end to end: the core on a tree in memory, the
// registered extractor of the DDL library, the explorer's ODBC runner on the stub driver, and the
// script handed to a SQL window (or shown in Memo1 on a double-click).
#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "explorer/tsqlextractor.h"
#include "platform/files/files.h"
#include "tests/explorer/corefixture.h"
#include "tests/schema/golden.h"
#include "tests/schema/testhost.h"
#include "tests/support/hostile/generators.h"
#include "tests/support/odbcstub/stubfixture.h"

using namespace schematest;

namespace {

using Lines = std::vector<std::string>;

// Answers for the reads of the other folders' rows (those of FolderRows below).
std::string FolderCatalogue() {
    const std::vector<std::string> textColumns = {"n VARCHAR(30)", "o VARCHAR(30)", "t VARCHAR(255)",
                                                "c INT"};
    auto ints = [](size_t n, std::vector<std::string> columns = {}) {
        for (size_t i = 0; i < n; ++i) columns.push_back("k" + std::to_string(i) + " INT");
        return columns;
    };
    auto ids = [](const std::vector<int>& keys, size_t n,
                  std::vector<std::optional<std::string>> row = {}) {
        for (size_t i = 0; i < n; ++i) row.push_back(std::to_string(i < keys.size() ? keys[i] : 0));
        return row;
    };
    auto names = [](const std::string& object, int firstId,
                    const std::vector<std::optional<std::string>>& n) {
        return StubAnswers("^select name from syscolumns where colid = " + std::to_string(firstId) +
                               "[\\s\\S]*object_id\\(N?'" + Literal(object) + "'\\)",
                           n);
    };
    // pubs2 on ASE: data and log on two devices, options, owner, a segment; on SQL Server two files.
    return StubRule(
               "from master\\.dbo\\.sysusages u",
               {{{"name VARCHAR(30)", "lstart INT", "kb INT", "dev VARCHAR(30)", "segmap INT", "load INT"},
                 {{"pubs2", "0", "102400", "datadev", "3", "0"},
                  {"pubs2", "51200", "20480", "logdev", "4", "0"}}}}) +
           StubRule("^select type,number", {{{"type VARCHAR(10)", "number INT"}, {{"D", "15"}}}}) +
           StubRule("convert\\(varchar\\(255\\),v\\.name\\)",
                    {{{"name VARCHAR(60)"}, {{"select into/bulkcopy/pllsort"}}}}) +
           StubRule("^select status,status2", {{{"s INT", "s2 INT"}, {}}}) +
           StubRule("suser_name\\(a\\.altsuid\\)", {{{"n VARCHAR(30)"}, {}}}) +
           StubRule("suser_name\\(d\\.suid\\)", {{{"n VARCHAR(30)"}, {{"sa_owner"}}}}) +
           StubRule("from syssegments s, master",
                    {{{"s VARCHAR(30)", "d VARCHAR(30)"}, {{"idxseg", "datadev"}}}}) +
           StubRule("from sysfiles f left outer join sysfilegroups g",
                    {{{"name VARCHAR(128)", "filename VARCHAR(260)", "grp VARCHAR(128)", "size INT",
                       "maxsize INT", "growth INT", "status INT"},
                      {{"pubs2", "C:\\data\\pubs2.mdf", "PRIMARY", "1280", "-1", "10", "1048578"},
                       {"pubs2_log", "C:\\data\\pubs2_log.ldf", std::nullopt, "64", "268435456", "128",
                        "66"}}}}) +
           StubRule("suser_sname", {{{"n VARCHAR(128)"}, {{"sa_owner"}}}}) +
           // Key columns of the index and the key constraints (ASE index 2, SQL Server index 3).
           StubAnswers("index_col\\(N?'dbo\\.emp',2,", {"name"}, 31) +
           StubAnswers("index_colorder\\(N?'dbo\\.emp',2,", {"ASC"}) +
           StubAnswers("index_col\\(N?'dbo\\.emp',3,", {"name"}, 16) +
           StubAnswers("indexkey_property\\(OBJECT_ID\\(N?'dbo\\.emp'\\),3,", {"1"}) +
           // The ASE common keys of orders and the foreign key constraint fk_a of joe.orders.
           StubRule("from syskeys where type = 1[\\s\\S]*object_id\\(N?'orders'\\)",
                    {{ints(8), {ids({1, 3}, 8)}}}) +
           StubRule("from syskeys where type = 2[\\s\\S]*object_id\\(N?'orders'\\)",
                    {{ints(8, {"r VARCHAR(255)"}), {ids({4}, 8, {"customers"})}}}) +
           names("orders", 1, {"id", "line"}) + names("orders", 4, {"cust_id"}) +
           StubRule("where constrid = object_id\\(N?'joe\\.fk_a'\\)", {{ints(16), {ids({4}, 16)}}}) +
           StubRule("where constid = object_id\\(N?'joe\\.fk_a'\\)", {{ints(16), {ids({4}, 16)}}}) +
           names("joe.orders", 4, {"cust_id"}) +
           StubRule(
               "object_id\\(N?'joe\\.fk_a'\\)[\\s\\S]*o\\.id = r\\.(reftabid|rkeyid)",
               {{ints(17, {"t VARCHAR(255)", "o VARCHAR(255)"}), {ids({1}, 17, {"customers", "dbo"})}}}) +
           names("dbo.customers", 1, {"id"}) +
           StubRule("and so\\.name = N?'v1'",
                    {{{"text VARCHAR(255)", "s INT"}, {{"create view v1 as select 1 x", "0"}}}}) +
           StubRule("and so\\.name = N?'f1'",
                    {{{"text VARCHAR(255)", "s INT"},
                      {{"create function f1() returns int as begin return 1 end", "0"}}}}) +
           StubRule("and so\\.name = N?'tr1'",
                    {{{"text VARCHAR(255)", "s INT"},
                      {{"create trigger tr1 on emp for insert as print 'x'", "0"}}}}) +
           StubRule("o\\.type = N?'D'",
                    {{textColumns,
                      {{"d1", "dbo", "create default d1 as 'ab", "1"}, {"d1", "dbo", "c'", "2"}}}}) +
           StubRule(
               "o\\.type = N?'R'",
               {{textColumns,
                 {{"r1", "dbo", "create rule r1\nas @v in ", "1"}, {"r1", "dbo", "('a','b')", "2"}}}}) +
           StubRule("c\\.cdefault = object_id\\(N?'dbo\\.d1'\\)",
                    {{{"o VARCHAR(30)", "t VARCHAR(30)", "c VARCHAR(30)"}, {{"dbo", "titles", "price"}}}}) +
           StubRule("from sysalternates a", {{{"l VARCHAR(30)", "u VARCHAR(30)"}, {{"bob", "dbo"}}}}) +
           StubRule("select name from sysusers", {{{"n VARCHAR(30)"}, {{"sales"}}}}) +
           StubRule("from systypes t",
                    {{{"n VARCHAR(30)", "o VARCHAR(30)", "b VARCHAR(30)", "l INT", "p INT", "s INT",
                       "a INT", "d VARCHAR(30)", "nc INT", "uc INT"},
                      {{"money_t", "dbo", "decimal", "9", "12", "2", "0", std::nullopt, "1", "2"}}}}) +
           StubRule("power\\(2,3\\)", {{{"d VARCHAR(30)"}, {{"dev1"}, {"dev2"}}}}) +
           StubRule("from master\\.\\.syssrvroles[\\s\\S]*where name = N?'ops_role'",
                    {{{"n VARCHAR(30)", "i INT", "p INT"}, {{"ops_role", "40", "0"}}}}) +
           // SQL Server's index ix_emp as its options are read.
           StubRule("from sysindexes s1i,sysobjects o\\s[\\s\\S]*and s1i\\.name = N?'ix_emp'",
                    {{{"i VARCHAR(128)", "o VARCHAR(128)", "t VARCHAR(128)", "cr DATETIME", "indid INT",
                       "st INT", "st2 INT", "fg VARCHAR(128)", "ff INT", "gap INT", "mr INT"},
                      {{"ix_emp", "dbo", "emp", "2024-01-02 10:00:00", "3", "3", "0", "PRIMARY", "0", "0",
                        "0"}}}}) +
           // ann's state: locked on ASE, disabled on SQL Server.
           StubRule("l\\.fullname, l\\.status\\s+from master\\.\\.syslogins l\\s+where l\\.name = N?'ann'",
                    {{{"n VARCHAR(30)", "d VARCHAR(30)", "l VARCHAR(30)", "f VARCHAR(30)", "s INT"},
                      {{"ann", "pubs2", std::nullopt, "Ann O'Neil", "2"}}}}) +
           StubRule(
               "sys\\.server_principals p on p\\.sid = l\\.sid\\s+where l\\.name = N?'ann'",
               {{{"n VARCHAR(30)", "d VARCHAR(30)", "l VARCHAR(30)", "w INT", "dn INT", "a INT", "x INT"},
                 {{"ann", "pubs2", std::nullopt, "0", "0", "1", "1"}}}}) +
           StubRule("from master\\.\\.sysloginroles dl",
                    {{{"name VARCHAR(30)", "status INT"}, {{"sa_role", "1"}, {"oper_role", "0"}}}}) +
           StubRule("where name = N?'data1'", {{{"status INT"}, {{"16386"}}}}) +
           StubRule("where t\\.id = object_id\\(N?'dbo\\.ck_a'\\)",
                    {{{"text VARCHAR(255)"}, {{"CHECK (qty > 0)"}}}}) +
           StubRule("where t\\.id = object_id\\(N?'dbo\\.ck_s'\\)",
                    {{{"text VARCHAR(255)"}, {{"([qty]>(0))"}}}});
}

std::string Catalogue() {
    const std::string t = "\t";
    // dbo.emp: two columns shaped in the explorer's own work tables.
    const std::vector<std::string> columns = {"tblname VARCHAR(255)",
                                              "txt VARCHAR(865)",
                                              "segmnt VARCHAR(255)",
                                              "tblowner VARCHAR(255)",
                                              "colid INT",
                                              "sr NUMERIC(18,0)",
                                              "cdefault INT",
                                              "lockscheme VARCHAR(30)"};
    return StubRule("insert tempdb\\.\\.kvotemp1_v[0-9]+",
                    {{columns,
                      {{"emp", "id" + t + "int NOT NULL,", "default", "dbo", "1", "1", "0", "Datarows"},
                       {"emp", "name" + t + "varchar(30) NULL)", "default", "dbo", "2", "2", "0",
                        "Datarows"}}}}) +
           StubRule("object_id\\(N?'dbo\\.emp'\\)[\\s\\S]*union all",
                    {{{"g VARCHAR(30)", "o VARCHAR(30)", "w VARCHAR(30)", "c VARCHAR(30)", "a VARCHAR(30)",
                       "p INT"},
                      {{"public", "emp", "dbo", std::nullopt, "Select", "1"}}}}) +
           StubRule("and so\\.name = N?'p1'",
                    {{{"text VARCHAR(255)", "s INT"},
                      {{"create procedure p1 as\nselect 1 -- 2 ro", "0"}, {"ws affected\n", "0"}}}}) +
           StubRule("from pubs2\\.\\.sysusers du", {{{"u VARCHAR(30)", "l VARCHAR(30)", "g VARCHAR(30)"},
                                                     {{"mary", "mary_l", "sales"}}}}) +
           StubRule("from sysusers du left outer join",
                    {{{"u VARCHAR(30)", "l VARCHAR(30)", "d VARCHAR(30)"},
                      {{"mary", "mary_l", "2020-01-01"}}}}) +
           // From 2005 a user is read by its kind, with its default schema.
           StubRule("from sys\\.database_principals du",
                    {{{"u VARCHAR(30)", "l VARCHAR(30)", "s VARCHAR(30)", "id INT", "t CHAR(1)", "w INT"},
                      {{"mary", "mary_l", "sales", "5", "S", "0"}}}}) +
           StubRule("from sysmembers", {{{"r VARCHAR(30)"}, {{"db_datareader"}}}}) +
           StubRule("o\\.id = p\\.id[\\s\\S]*user_name\\(p\\.uid\\) = N?'mary'",
                    {{{"g VARCHAR(30)", "o VARCHAR(30)", "w VARCHAR(30)", "c VARCHAR(30)", "a VARCHAR(30)",
                       "p INT"},
                      {{"mary", "titles", "dbo", std::nullopt, "Select", "1"}}}}) +
           StubRule("object_id\\(N?'joe\\.p1'\\)",
                    {{{"g VARCHAR(30)", "o VARCHAR(30)", "w VARCHAR(30)", "c VARCHAR(30)", "a VARCHAR(30)",
                       "p INT"},
                      {{"public", "p1", "joe", std::nullopt, "Execute", "1"}}}}) +
           FolderCatalogue() + StubOkRest();
}

class ExplorerExtractTest : public CoreFixture {
  protected:
    void SetUp() override {
        CoreFixture::SetUp();
        stub_ = std::make_unique<odbcstub::StubFixture>(
            std::vector<std::string>{"Adaptive Server Enterprise", "SQL Server"});
        stub_->WriteScript(Catalogue());
        RegisterTsqlExtractor();
        onPump_ = [this] {
            while (!data_.CommandSlot.Empty()) words_.push_back(data_.CommandSlot.Take());
        };
    }
    void TearDown() override {
        CoreFixture::TearDown();
        stub_.reset();
    }
    void Server(const std::string& name, const std::string& group, const std::string& driver,
                const std::string& prefix, const std::string& version) {
        FakeServer s;
        s.name = name;
        s.group = group;
        s.connStr = "DRIVER={" + driver + "};SERVER=" + name + ";UID=sa;PWD=pw";
        Register(s);
        MakeCurrent(name);
        ExplorerContext& ctx = Core().Context();
        ctx.DsnName = name;
        ctx.OpenDsn = name;
        ctx.DbmsName = group;
        ctx.TypePrefix = prefix;
        ctx.ServerVersion = version;
        ctx.DatabaseName = "pubs2";
    }
    void Rows(const std::vector<Lines>& rows) {
        StringGrid& g = Core().Grid();
        g.SetColCount(static_cast<int>(rows[0].size()));
        g.SetRowCount(static_cast<int>(rows.size()));
        for (size_t r = 0; r < rows.size(); ++r) g.SetRows(static_cast<int>(r), rows[r]);
    }
    void Select(std::initializer_list<int> rows) {
        Core().Cells.ClearCells();
        for (int r : rows) Core().Cells.AddCell(1, r);
    }
    // Extracts the selected rows of a folder and returns the script handed to the SQL window.
    std::string Extract(const std::string& folder) {
        Core().Context().FolderCode = folder;
        Core().SBExtractClick();
        Lines report;
        EXPECT_TRUE(ReadTextLines(Path("report9.sql"), report).ok());
        struct stat st {};
        EXPECT_EQ(::stat(Path("report9.sql").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // The main window takes the script, so the next hand-off need not queue.
        Pump();
        DeleteFileIfExists(Path("report9.sql"));
        return "-- " + folder + "\n" + Text(report);
    }
    std::unique_ptr<odbcstub::StubFixture> stub_;
    Lines words_;
};

TEST_F(ExplorerExtractTest, AseRowsOfFourFoldersBecomeOneScriptEach) {
    Server("ASE1", "SYBASE", "Adaptive Server Enterprise", "SYB", "150");
    std::string text;
    Rows({{"Sr#", "name", "owner"}, {"1", "p1", "joe"}});
    Select({1});
    text += Extract("Procedures");
    Rows({{"Sr#", "tablename", "owner", "crdate", "lockscheme", "rowscount", "segment", "tbltype"},
          {"1", "emp", "dbo", "", "Datarows", "0", "default", "Regular"}});
    Select({1});
    text += Extract("Tables");
    Rows({{"Sr#", "user", "group", "login"}, {"1", "mary", "sales", "mary_l"}});
    Select({1});
    text += Extract("Users");
    // A folder the dispatch has no generator for on this kind writes an empty script.
    Rows({{"Sr#", "name", "owner"}, {"1", "f1", "dbo"}});
    Select({1});
    text += Extract("Functions");
    ExpectGolden("explorer_extract_SYB150.sql", text);
    // The procedure's source read is kept as the work files the shutdown deletes, private to the user.
    for (const char* name : {"xxx99.sql", "xxx99"}) {
        struct stat st {};
        ASSERT_EQ(::stat(Path(name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
    }
    Lines kept;
    ASSERT_TRUE(ReadTextLines(Path("xxx99"), kept).ok());
    EXPECT_EQ(kept, (Lines{"create procedure p1 as", "select 1 -- 2 ro", "ws affected", ""}));
    EXPECT_EQ(words_, (Lines{"ShowRunSql", "ShowRunSql", "ShowRunSql", "ShowRunSql"}));
    // Every read ran in the explorer's database but the two drops of the table's work tables
    // (before and after), which run wherever the login starts.
    int outside = 0;
    for (const std::string& c : stub_->ConnectionStrings())
        if (c.find("database=pubs2") == std::string::npos) ++outside;
    EXPECT_EQ(outside, 2);
}

TEST_F(ExplorerExtractTest, SqlServerRowsAndADoubleClickIntoMemo1) {
    Server("MS1", "SQLSERVER", "SQL Server", "SQL", "20050");
    std::string text;
    Rows({{"Sr#", "user", "role", "login"}, {"1", "mary", "db_datareader", "mary_l"}});
    Select({1});
    text += Extract("Users");
    ExpectGolden("explorer_extract_SQL20050.sql", text);

    Rows({{"Sr#", "name", "owner"}, {"1", "p1", "joe"}});
    Core().Context().FolderCode = "Procedures";
    Core().Context().ListKind = "Procedures";
    Core().Context().GridRow = 1;
    Core().Context().GridCol = 1;
    Select({1});
    Core().SG1DblClick();
    EXPECT_EQ(Core().Pane, ExplorerPane::Memo);
    const Lines memo = Core().Memo1.Lines();
    ASSERT_FALSE(memo.empty());
    // joe is a schema from 2005: the procedure is made in it, not as a user joe.
    EXPECT_EQ(memo.front(), "IF OBJECT_ID(N'joe.p1') IS NOT NULL");
    EXPECT_NE(std::find(memo.begin(), memo.end(), "create procedure joe.p1 as"), memo.end());
}

// One row of a folder as its list shows it (cell 0 the row number).
struct FolderRow {
    std::string folder;
    Lines titles, row;
};

std::vector<FolderRow> FolderRows(bool ase) {
    const Lines nameOwner = {"Sr#", "name", "owner"};
    std::vector<FolderRow> rows = {
        {"Aliases", {"Sr#", "login", "user"}, {"1", "bob", "dbo"}},
        {"Check Constraints",
         {"Sr#", "name", "owner", "table"},
         {"1", ase ? "ck_a" : "ck_s", "dbo", "orders"}},
        {"Databases", {"Sr#", "name"}, {"1", "pubs2"}},
        {"DatabaseDevices",
         {"Sr#", "name", "physname", "size", "vdevno", "status", "mirror"},
         {"1", "data1", "/dev/data1", "100", "3", "2", "NULL"}},
        {"DumpDevices",
         {"Sr#", "name", "physname", "size", "type"},
         {"1", "dump1", "/backup/d1", "0", "Disk"}},
        {"Defaults", nameOwner, {"1", "d1", "dbo"}},
        {"FKey Constraints", {"Sr#", "name", "owner", "table"}, {"1", "fk_a", "joe", "orders"}},
        {"Foreign Keys", {"Sr#", "name", "depends", "key1"}, {"1", "orders", "customers", "4"}},
        {"Functions", nameOwner, {"1", "f1", "dbo"}},
        {"Groups", {"Sr#", "name", "uid"}, {"1", "sales", "16390"}},
        {"Indexes",
         ase ? Lines{"Sr#", "name", "owner", "table", "keys", "kind", "dup", "segment", "indid", "fill",
                     "gap", "maxrows"}
             : Lines{"Sr#", "name", "owner", "table", "keys", "kind", "filegroup", "indid"},
         ase ? Lines{"1", "ix_emp", "dbo", "emp", "name", "NonClustered", "", "default", "2", "0", "0", "0"}
             : Lines{"1", "ix_emp", "dbo", "emp", "name", "NonClustered", "PRIMARY", "3"}},
        {"Logins",
         {"Sr#", "name", "dbname", ase ? "fullname" : "type"},
         {"1", "ann", "pubs2", ase ? "Ann O'Neil" : "SQL_LOGIN"}},
        {"PKey Constraints",
         {"Sr#", "name", "owner", "table", "keys", "type", "segment"},
         {"1", "pk_emp", "dbo", "emp", "id", "CLUSTERED", ase ? "default" : "PRIMARY"}},
        {"Primary Keys", {"Sr#", "name", "key1", "key2"}, {"1", "orders", "1", "3"}},
        {"Procedures", nameOwner, {"1", "p1", "joe"}},
        {"Roles", {"Sr#", "name"}, {"1", "ops_role"}},
        {"Rules", {"Sr#", "name", "text"}, {"1", "r1", "create rule ..."}},
        {"Segments", {"Sr#", "name", "segment"}, {"1", "seg3", "3"}},
        {"Triggers", nameOwner, {"1", "tr1", "dbo"}},
        {"Users", {"Sr#", "user", ase ? "group" : "role", "login"}, {"1", "mary", "sales", "mary_l"}},
        {"UKey Constraints",
         {"Sr#", "name", "owner", "table", "keys", "type", "segment"},
         {"1", "uk_emp", "dbo", "emp", "name", "NONCLUSTERED", ase ? "default" : "PRIMARY"}},
        {"UserDatatypes", {"Sr#", "name"}, {"1", "money_t"}},
        {"Tables",
         {"Sr#", "tablename", "owner", "crdate", "lockscheme", "rowscount", "segment", "tbltype"},
         {"1", "emp", "dbo", "", "Datarows", "0", "default", "Regular"}},
        {"SysTables",
         {"Sr#", "tablename", "owner", "crdate", "lockscheme", "rowscount", "segment", "tbltype"},
         {"1", "emp", "dbo", "", "Datarows", "0", "default", "Regular"}},
        {"Views", nameOwner, {"1", "v1", "dbo"}},
    };
    return rows;
}

// Every folder code the dispatch knows, on each server kind, through the explorer's Extract.
TEST_F(ExplorerExtractTest, EveryFolderOfBothKindsToItsGoldenScript) {
    struct {
        const char* name;
        const char* group;
        const char* driver;
        const char* prefix;
        const char* version;
        const char* golden;
    } profiles[] = {
        {"ASE1", "SYBASE", "Adaptive Server Enterprise", "SYB", "150", "explorer_folders_SYB150.sql"},
        {"MS1", "SQLSERVER", "SQL Server", "SQL", "20080", "explorer_folders_SQL20080.sql"},
    };
    for (const auto& p : profiles) {
        Server(p.name, p.group, p.driver, p.prefix, p.version);
        std::string text;
        for (const FolderRow& f : FolderRows(std::string(p.prefix) == "SYB")) {
            Rows({f.titles, f.row});
            Select({1});
            text += Extract(f.folder);
        }
        ExpectGolden(p.golden, text);
    }
}

// Two tables of one folder, the first referencing the second: every CREATE TABLE comes first, the
// foreign keys of all rows follow at the end of the script.
TEST_F(ExplorerExtractTest, ForeignKeysOfAFolderFollowEveryTable) {
    Server("MS1", "SQLSERVER", "SQL Server", "SQL", "20000");
    const hostile::ForeignKeyCase& fk = hostile::kForeignKeys[0];  // items -> orders
    auto columns = [](const std::string& table, const std::vector<hostile::Row>& rows) {
        return StubRule("c\\.name = N?'" + table + "'[\\s\\S]*select tblname,rtrim",
                        {{hostile::ColumnTextDefs(), rows}});
    };
    auto names = [](const std::string& table, int colid, const std::string& name) {
        return StubAnswers("select name from syscolumns where colid = " + std::to_string(colid) +
                               "\\s+and id = object_id\\(N?'dbo\\." + table + "'\\)",
                           {name});
    };
    std::vector<std::string> ids;
    for (int i = 0; i < 16; ++i) ids.push_back("k" + std::to_string(i) + " INT");
    std::vector<std::string> refs = {"t VARCHAR(128)", "o VARCHAR(128)"};
    refs.insert(refs.end(), ids.begin(), ids.end());
    refs.push_back("c INT");
    hostile::Row idRow(16, std::string("0")), refRow(16, std::string("0"));
    idRow[0] = "2";
    refRow[0] = "1";
    refRow.insert(refRow.begin(), {fk.refTable, "dbo"});
    refRow.push_back("0");
    stub_->WriteScript(
        columns(fk.table,
                {hostile::ColumnTextRow(fk.table, "id\tint NOT NULL,", "dbo", 1),
                 hostile::ColumnTextRow(fk.table, std::string(fk.column) + "\tint NULL)", "dbo", 2)}) +
        columns(fk.refTable, {hostile::ColumnTextRow(fk.refTable, "id\tint NOT NULL)", "dbo", 1)}) +
        StubRule("xtype[^\\n]*\\s+from sysobjects\\s+where parent_obj = object_id\\(N?'dbo\\.items'\\)",
                 {{{"name VARCHAR(128)", "xtype CHAR(2)"}, {{fk.constraint, "F "}}}}) +
        StubRule("where constid = object_id", {{ids, {idRow}}}) +
        StubRule("where r\\.constid = object_id", {{refs, {refRow}}}) + names(fk.table, 2, fk.column) +
        names(fk.refTable, 1, fk.refColumn) + StubOkRest());
    Rows({{"Sr#", "tablename", "owner", "crdate", "lockscheme", "rowscount", "segment", "tbltype"},
          {"1", fk.table, "dbo", "", "", "0", "PRIMARY", "Regular"},
          {"2", fk.refTable, "dbo", "", "", "0", "PRIMARY", "Regular"}});
    Select({1, 2});
    std::istringstream text(Extract("Tables"));
    Lines lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    auto at = [&](const std::string& line) {
        return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
    };
    const size_t items = at("Create Table dbo.[items]"), orders = at("Create Table dbo.[orders]");
    const size_t head = at("-- Foreign keys, after every table");
    ASSERT_LT(head, lines.size()) << Text(lines);
    EXPECT_LT(items, orders);
    EXPECT_LT(orders, head);
    EXPECT_EQ(Lines(lines.begin() + head + 1, lines.end()),
              (Lines{"ALTER TABLE dbo.items", "ADD CONSTRAINT fk_items_orders", "FOREIGN KEY (order_id)",
                     "REFERENCES dbo.orders(id)", "go"}));
}

}  // namespace
