// The explorer's Extract of ASE and SQL Server rows end to end: the core on a tree in memory, the
// registered extractor of the DDL library, the explorer's ODBC runner on the stub driver, and the
// script handed to a SQL window (or shown in Memo1 on a double-click).
#include <sys/stat.h>

#include "explorer/tsqlextractor.h"
#include "platform/files/files.h"
#include "tests/explorer/corefixture.h"
#include "tests/schema/golden.h"
#include "tests/schema/testhost.h"
#include "tests/support/odbcstub/stubfixture.h"

using namespace schematest;

namespace {

using Lines = std::vector<std::string>;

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
           StubRule("object_id\\('dbo\\.emp'\\)[\\s\\S]*union all",
                    {{{"g VARCHAR(30)", "o VARCHAR(30)", "w VARCHAR(30)", "c VARCHAR(30)", "a VARCHAR(30)",
                       "p INT"},
                      {{"public", "emp", "dbo", std::nullopt, "Select", "1"}}}}) +
           StubRule("and so\\.name = 'p1'",
                    {{{"text VARCHAR(255)", "s INT"},
                      {{"create procedure p1 as\nselect 1 -- 2 ro", "0"}, {"ws affected\n", "0"}}}}) +
           StubRule("from pubs2\\.\\.sysusers du", {{{"u VARCHAR(30)", "l VARCHAR(30)", "g VARCHAR(30)"},
                                                     {{"mary", "mary_l", "sales"}}}}) +
           StubRule("from sysusers du left outer join",
                    {{{"u VARCHAR(30)", "l VARCHAR(30)", "d VARCHAR(30)"},
                      {{"mary", "mary_l", "2020-01-01"}}}}) +
           StubRule("from sysmembers", {{{"r VARCHAR(30)"}, {{"db_datareader"}}}}) +
           StubRule("o\\.id = p\\.id[\\s\\S]*user_name\\(p\\.uid\\) = 'mary'",
                    {{{"g VARCHAR(30)", "o VARCHAR(30)", "w VARCHAR(30)", "c VARCHAR(30)", "a VARCHAR(30)",
                       "p INT"},
                      {{"mary", "titles", "dbo", std::nullopt, "Select", "1"}}}}) +
           StubRule("object_id\\('joe\\.p1'\\)",
                    {{{"g VARCHAR(30)", "o VARCHAR(30)", "w VARCHAR(30)", "c VARCHAR(30)", "a VARCHAR(30)",
                       "p INT"},
                      {{"public", "p1", "joe", std::nullopt, "Execute", "1"}}}}) +
           StubOkRest();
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
    EXPECT_EQ(memo.front(), "setuser 'joe'");
    EXPECT_NE(std::find(memo.begin(), memo.end(), "create procedure p1 as"), memo.end());
}

}  // namespace
