// The schema window's host (SchemaRunHost on its kept OdbcScriptRunner) on the stub driver: what a
// read gives the generators against what the generators' test host gives, the message box of a
// failed read, and what a run leaves in the pane, the files and on the server. The generator cases
// themselves run through it as the *_window_host tests (CMakeLists.txt).
#include <gtest/gtest.h>

#include "common/odbc/scriptrunner.h"
#include "platform/files/files.h"
#include "schema/gettable.h"
#include "schema/window/schemarun.h"
#include "tests/schema/testhost.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"

using namespace schematest;

namespace {

using Lines = std::vector<std::string>;
using Sets = std::vector<std::vector<OdbcRow>>;

const char* const kConnection =
    "DRIVER={Adaptive Server Enterprise};Server=cur1;UID=sa;PWD=secret;database=pubs2";
const char* const kShownConnection =
    "DRIVER={Adaptive Server Enterprise};Server=cur1;UID=sa;PWD=********;database=pubs2";

SchemaRunRequest Request(const std::string& kind, const std::string& mode, const std::string& database) {
    SchemaRunRequest q;
    q.mode = mode;
    q.server = {"SYB", "150", database};
    q.selection.mode = mode;
    q.selection.kind = kind;
    q.connection = std::string(kConnection);
    q.workSuffix = "w1";
    q.loginTimeout = 10;
    return q;
}

struct ReadCase {
    const char* what;
    std::string script;
    Lines batch;
    std::string error;  // empty: the read succeeds
    Sets resultSets;
};

std::vector<ReadCase> ReadCases() {
    std::string longText;
    for (int i = 0; longText.size() < 5000; ++i) longText += "line " + std::to_string(i) + " of the text,";
    const std::string longName = "t" + std::string(254, 'n');
    return {
        {"informational records do not fail a read",
         "match regex from sysobjects\n"
         "  info 01000 5701 [Sybase][ASE]Changed database context to 'pubs2'.\n"
         "  columns name VARCHAR(30) | uid INT\n  row orders | 1\n  row items | \\N\n"
         "  info 01000 3621 [Sybase][ASE]Warning: null value eliminated.\n"
         "  columns n INT\n  row 2\nend\n",
         {"use pubs2", "go", "select name,uid from sysobjects", "select count(*) from sysobjects"},
         "",
         {{{"orders", "1"}, {"items", std::nullopt}}, {{"2"}}}},
        {"a later statement's error fails the read",
         "match regex from gone\n"
         "  columns name VARCHAR(30)\n  row orders\n"
         "  error 42S02 208 [Sybase][ASE]Invalid object name 'gone'.\nend\n",
         {"use pubs2", "go", "select name from sysobjects", "select name from gone"},
         "Invalid object name 'gone'.",
         {{{"orders"}}}},
        {"a value that cannot be read keeps its cell",
         "match any\n  columns a INT | b VARCHAR(30) | c INT\n  row 1 | \\X | 3\n  row 4 | five | 6\nend\n",
         {"select a,b,c from t"},
         "",
         {{{"1", "", "3"}, {"4", "five", "6"}}}},
        {"values past 1023 characters and long names arrive whole",
         "match any\n  columns name VARCHAR(255) | txt LONGVARCHAR | s VARCHAR(2000)\n  row " + longName +
             " | " + longText + " | " + longText.substr(0, 1500) + "\nend\n",
         {"select name,txt,s from syscomments"},
         "",
         {{{longName, longText, longText.substr(0, 1500)}}}},
    };
}

// Each read through the window's host and through the generators' test host: the same rows, the
// same outcome; a failure is the driver's text and one masked message box.
TEST(WindowHostReads, OutcomeRowsAndMessageBoxPerCase) {
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.what);
        odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
        stub.WriteScript(c.script);
        OdbcScriptRunner runner(true);
        OdbcCancel cancel;
        SchemaRunHost host(Request("TABLE", "CREATE", "pubs2"), runner, cancel);
        const DdlResult window = host.Run(c.batch, "pubs2");
        EXPECT_EQ(window.resultSets, c.resultSets);
        EXPECT_EQ(window.status.ok(), c.error.empty());
        if (c.error.empty()) {
            EXPECT_EQ(host.TakeMessages(), Lines{});
        } else {
            EXPECT_EQ(window.status.message(), c.error);
            EXPECT_EQ(host.TakeMessages(),
                      Lines{"Error:1> " + c.error + ScriptRunText(c.batch) + "," + kShownConnection});
        }
        runner.Release();

        TestHost test(ServerOf("SYB150"), DdlSettings::Schema("w1"), false);
        const DdlResult kept = test.Run(c.batch, "pubs2");
        EXPECT_EQ(kept.resultSets, window.resultSets);
        EXPECT_EQ(kept.status.ok(), window.status.ok());
    }
}

// Two ASE tables as the schema window's column work table gives them back.
std::string TwoTablesScript() {
    auto row = [](const std::string& table, const std::string& text, int colid) {
        return std::vector<std::optional<std::string>>{
            table, text, "default", "dbo", std::to_string(colid), std::to_string(colid), "0", "Allpages"};
    };
    return StubRule("select tblname,rtrim\\(txt\\)",
                    {{{"tblname VARCHAR(255)", "txt VARCHAR(865)", "segmnt VARCHAR(255)",
                       "tblowner VARCHAR(255)", "colid INT", "sr NUMERIC(18,0)", "cdefault INT",
                       "lockscheme VARCHAR(30)"},
                      {row("items", "code\tvarchar(10) NOT NULL)", 1),
                       row("orders", "id\tint NOT NULL)", 1)}}}) +
           StubOkRest();
}

// A run stopped between two tables still drops its work tables on the server, through either host.
TEST(WindowHostRuns, AStoppedRunStillDropsItsWorkTables) {
    const std::string drops =
        "if object_id('tempdb..kvo_temp1_w1') is not null drop table tempdb..kvo_temp1_w1\n"
        "if object_id('tempdb..kvo_temp2_w1') is not null drop table tempdb..kvo_temp2_w1\n";
    for (bool throughWindow : {false, true}) {
        SCOPED_TRACE(throughWindow ? "window's host" : "test host");
        odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
        stub.WriteScript(TwoTablesScript());
        TestHost host(ServerOf("SYB150"), DdlSettings::Schema("w1"), throughWindow);
        host.selection.kind = "TABLE";
        host.stopAfterPolls = 1;
        EXPECT_EQ(GetTable(host).message(), "Stopped");
        EXPECT_EQ(Text(host.output).find("orders"), std::string::npos);
        ASSERT_FALSE(stub.Statements().empty());
        EXPECT_EQ(stub.Statements().back(), drops);
    }
}

// With one file per object, what a generator writes after its last object stays in the pane: the
// data devices' "USE master" and "GO"; the files hold each device alone.
TEST(WindowHostRuns, LinesAfterTheLastSavedObjectStayInThePane) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(StubRule("where d\\.cntrltype = 0",
                              {{{"name VARCHAR(30)", "phyname VARCHAR(255)", "mb INT", "vdevno INT"},
                                {{"data1", "/dev/data1", "100", "3"}, {"log1", "/dev/log1", "20", "4"}}}}) +
                     StubOkRest());
    TempDir dir("velmora-windowhost-");
    SchemaRunRequest q = Request("DATA DEVICE", "CREATE", "master");
    q.saveFolder = dir.path();
    q.saveExtension = ".sql";
    OdbcScriptRunner runner(true);
    OdbcCancel cancel;
    SchemaRunHost host(q, runner, cancel);
    const SchemaRunOutcome out = RunSchemaScript(host);
    ASSERT_TRUE(out.status.ok()) << out.status.message();
    EXPECT_EQ(host.TakeLines(), (Lines{"USE master", "GO"}));
    std::string text;
    ASSERT_TRUE(ReadFileText(dir.path() + "/log1.sql", text).ok());
    EXPECT_EQ(text, "Disk Init\nName = 'log1',\nPhysName = '/dev/log1',\nVDevNo = 4,\nSize = '20M'\nGO\n");
    runner.Release();
}

}  // namespace
