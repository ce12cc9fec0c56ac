// Menu commands on real widgets: launchers and their single-instance checks, file commands with a
// current file per window, Save Result with the overwrite question, printing to a PDF file, grid
// copy and paste, and the remote fetch against a real FTP server on loopback.
#include <sys/stat.h>
#include <utime.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPageSize>
#include <QFontMetrics>
#include <QPrinter>
#include <QRegularExpression>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QPushButton>
#include <QTimer>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "backup/backupload.h"
#include "configuration/configdiff.h"
#include "configuration/configwindow.h"
#include "design/erdwindow.h"
#include "design/tablewindow.h"
#include "etl/etlwindow.h"
#include "mainwindow/services/aboutbox.h"
#include "mainwindow/services/editorcommands.h"
#include "mainwindow/services/filecommands.h"
#include "mainwindow/services/launchers.h"
#include "mainwindow/services/printing.h"
#include "mainwindow/services/resultfiles.h"
#include "platform/files/filelock.h"
#include "common/jobs/outputnames.h"
#include "platform/process/process.h"
#include "platform/text/rtf.h"
#include "platform/ui/stringgridview.h"
#include "rebuild/dboptionwindow.h"
#include "rebuild/dbshrinkwindow.h"
#include "schema/window/schemawindow.h"
#include "servicesfixture.h"
#include "sqlwindow/datagraph.h"
#include "sqlwindow/sqlbuild.h"
#include "sqlwindow/sqlrun.h"
#include "sqlwindow/universeforms.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/ftpserver/ftpserver.h"
#include "tests/support/rescue.h"
#include "tests/support/stepgate.h"
#include "tools/brisaedit.h"
#include "tools/diffcmp.h"
#include "tools/ftpwindow.h"

namespace {

// Print dialogs that send the job to a PDF file with a chosen page range.
class PdfDialogs : public ScriptedDialogs {
  public:
    std::string pdf;
    int from = 0, to = 0;
    bool a4 = false;
    bool landscape = false;  // the user turns the paper in the dialog
    bool AskChoice(const ChoiceRequest& request) override {
        if (request.kind != ChoiceKind::Print) return ScriptedDialogs::AskChoice(request);
        request.printer->setOutputFormat(QPrinter::PdfFormat);
        if (a4) request.printer->setPageSize(QPageSize(QPageSize::A4));
        if (landscape) request.printer->setPageOrientation(QPageLayout::Landscape);
        request.printer->setOutputFileName(QString::fromStdString(pdf));
        if (from > 0) {
            request.printer->setPrintRange(QPrinter::PageRange);
            request.printer->setFromTo(from, to);
        }
        return true;
    }
};

int PdfPages(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string pdf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0) ++pages;
    return pages;
}

// The text of a PDF as pdftotext reads it (UTF-8); pages are separated by form feeds.
// Started by our Process: QProcess starts its child sharing our memory, which the thread
// sanitizer's fork bookkeeping does not survive.
std::string PdfText(const std::string& path) {
    ProcessLaunch run;
    run.program = "pdftotext";
    run.args = {"-layout", "-enc", "UTF-8", path, "-"};
    run.stdoutTarget = OutputTarget::Capture();
    WaitOptions wait;
    wait.timeout = std::chrono::seconds(120);
    const ProcessResult ended = RunProcess(run, wait);
    if (!ended.status.ok()) return "pdftotext: " + ended.status.message();
    return ended.stdoutText;
}

// The sheets of a PDF as pdftotext lays them out: per page, its two header lines and its body.
struct PdfSheet {
    std::string header;
    std::string body;
};

std::vector<PdfSheet> PdfSheets(const std::string& text) {
    std::vector<PdfSheet> sheets;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\f', from);
        if (end == std::string::npos) end = text.size();
        const QStringList lines = QString::fromStdString(text.substr(from, end - from)).split('\n');
        from = end + 1;
        PdfSheet s;
        for (int i = 0; i < lines.size(); ++i) (i < 2 ? s.header : s.body) += lines[i].toStdString() + "\n";
        if (!lines.join("").trimmed().isEmpty()) sheets.push_back(s);
    }
    return sheets;
}

// How often each character other than blanks occurs in the text.
std::map<char32_t, int> CharacterCounts(const std::string& text) {
    std::map<char32_t, int> counts;
    for (uint cp : QString::fromStdString(text).toUcs4())
        if (!QChar::isSpace(cp)) ++counts[static_cast<char32_t>(cp)];
    return counts;
}

std::map<char32_t, int> PrintedCharacters(const std::string& pdfText) {
    std::string bodies;
    for (const PdfSheet& s : PdfSheets(pdfText)) bodies += s.body;
    return CharacterCounts(bodies);
}

class CommandsTest : public ServicesTest {
  protected:
    SqlRunStandIn* OpenSql() {
        auto* sql = qobject_cast<SqlRunStandIn*>(host_->OpenModuleWindow("SQL", true));
        sql->RichEdit1->setFocus();
        return sql;
    }
};

TEST_F(CommandsTest, SingleInstanceLaunchersAndAdminByServerType) {
    services_->Launch("DataSource2");
    services_->Launch("DataSource2");
    EXPECT_EQ(dialogs_.Messages(), std::vector<std::string>{"Module is already open"});
    EXPECT_EQ(host_->openedKinds, std::vector<std::string>{"DataSource"});

    host_->session.CurrentTypeCode = "REP";
    // The Replication Server window has its own tests; here an empty window of its kind stands for it.
    host_->factories["SRDBAdmin"] = [](const std::string& key) {
        return new ModuleWindow("SRDBAdmin", key);
    };
    services_->DBAdmin1Click();
    services_->DBAdmin1Click();
    EXPECT_EQ(dialogs_.Messages().back(), "Admin Module is already open");
    host_->session.CurrentTypeCode = "ORA";
    // The Oracle window has its own tests; here an empty window of its kind stands for it.
    host_->factories["ODBAdmin"] = [](const std::string& key) { return new ModuleWindow("ODBAdmin", key); };
    services_->DBAdmin1Click();
    EXPECT_EQ(host_->openedKinds.back(), "ODBAdmin");

    // Every launcher opens a window of its kind: its own where one is built, else the stand-in.
    host_->factories["SqlBuild"] = CreateSqlBuildWindow;
    host_->factories["DataGraph"] = CreateDataGraphWindow;
    host_->factories["WHAdd"] = CreateWHAddWindow;
    host_->factories["WHParameter"] = CreateWHParameterWindow;
    host_->factories["Schema"] = CreateSchema;
    host_->factories[kConfigKind] = CreateConfig;
    host_->factories[kConfigDiffKind] = CreateConfigDiff;
    // The job window has its own tests; here an empty window of its kind stands for it.
    host_->factories["BrisaJobClient"] = [](const std::string& key) {
        return new ModuleWindow("BrisaJobClient", key);
    };
    host_->factories[kBackupLoadKind] = CreateBackupLoad;
    host_->factories[kDBOptionKind] = CreateDBOption;
    host_->factories[kShrinkDBKind] = CreateDBShrink;
    host_->factories[kDiffCmpKind] = CreateDiffCmp;
    host_->factories[kFtpKind] = CreateFtp;
    host_->factories[kBrisaEditKind] = CreateBrisaEdit;
    // The monitoring windows have their own tests; plain windows of their kinds stand for them.
    for (const char* kind : {"PMCust", "Process", "HelpDB", "Dashboard"})
        host_->factories[kind] = [kind](const std::string& key) { return new ModuleWindow(kind, key); };
    host_->factories[kERDiagramKind] = CreateERD;
    host_->factories[kTableKind] = CreateTable;
    host_->factories[kEtlKind] = CreateETL;
    host_->factories["GlobView"] = [](const std::string& key) { return new ModuleWindow("GlobView", key); };
    for (const char* kind : {"Migrate", "FindColumn"})
        host_->factories[kind] = [kind](const std::string& key) { return new ModuleWindow(kind, key); };
    for (const LauncherItem& item : LauncherItems()) {
        const std::string kind = item.kind;
        if (kind.empty() || kind == "*Admin" || kind == "DataSource") continue;
        services_->Launch(item.name);
        EXPECT_EQ(host_->openedKinds.back(), kind) << item.name;
    }
}

// The agent item says what a click will do from the start: stop while an agent holds its lock on
// the install directory, else start; opening the Tools menu reads it again.
TEST_F(CommandsTest, AgentItemSaysWhetherTheAgentRuns) {
    ServiceMenus menus;
    services_->BuildMenus(menus);
    QAction* agent = services_->Action("kvoagent1");
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->text(), "StartAgent");
    {
        FileLock::Attempt running = FileLock::TryTake(Path(kAgentLockFile));
        ASSERT_EQ(running.outcome, FileLock::Outcome::Taken);
        services_->Tools1Click();
        EXPECT_EQ(agent->text(), "StopAgent");
        ServiceMenus again;
        WorkbenchServices fresh(*host_);
        fresh.BuildMenus(again);
        ASSERT_NE(fresh.Action("kvoagent1"), nullptr);
        EXPECT_EQ(fresh.Action("kvoagent1")->text(), "StopAgent");
    }
    services_->Tools1Click();
    EXPECT_EQ(agent->text(), "StartAgent");
}

TEST_F(CommandsTest, AgentItemReportsAFailedStart) {
    ServiceMenus menus;
    services_->BuildMenus(menus);
    QAction* agent = services_->Action("kvoagent1");
    ASSERT_NE(agent, nullptr);
    agent->setText("StartAgent");
    services_->kvoagent1Click();
    EXPECT_EQ(agent->text(), "StartAgent");
    EXPECT_TRUE(host_->PaneHas("Error:Unable to Execute"));
    // The installer's failed start is said too.
    host_->pane.clear();
    services_->BrisaJobSetup1Click();
    EXPECT_TRUE(host_->PaneHas("Error:"));
}

TEST_F(CommandsTest, SaveAsAddsTheExtensionOnlyWhenMissingAndKeepsAFilePerWindow) {
    SqlRunStandIn* first = OpenSql();
    first->RichEdit1->setPlainText("\nselect 1");  // a blank first line is still text
    dialogs_.Answer(DialogAnswer::Accept(Path("data/q1")));
    services_->SaveAs1Click();
    EXPECT_TRUE(FileExists(Path("data/q1.sql")));
    EXPECT_EQ(WindowFileName(first), Path("data/q1.sql"));
    dialogs_.Answer({DialogAnswer::Accept(Path("data/q1.sql")), DialogAnswer::Yes()});
    services_->SaveAs1Click();
    EXPECT_FALSE(FileExists(Path("data/q1.sql.sql")));

    SqlRunStandIn* second = OpenSql();
    second->RichEdit1->setPlainText("select 2");
    dialogs_.Answer(DialogAnswer::Accept(Path("data/q2.sql")));
    services_->Save1Click();  // no file yet for this window: Save As
    EXPECT_EQ(WindowFileName(second), Path("data/q2.sql"));
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(Path("data/q1.sql"), lines).ok());
    EXPECT_EQ(lines, (std::vector<std::string>{"", "select 1"}));

    second->RichEdit1->clear();
    services_->SaveAs1Click();
    EXPECT_EQ(dialogs_.Messages().back(), "No Text To Save ");
}

TEST_F(CommandsTest, OpenImportsADelimitedFileIntoAGridWithItsLastField) {
    SqlRunStandIn* sql = OpenSql();
    Write("data/r.dlm", {"a;b", "c;d"});
    sql->SG1->setFocus();
    dialogs_.Answer(DialogAnswer::Accept(Path("data/r.dlm")));
    OpenAndWait();
    // The grid keeps its wider column count; the fields fill columns 1 and 2.
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(sql->SG1->Grid().Cells(0, r), std::to_string(r + 1));
        EXPECT_EQ(sql->SG1->Grid().Cells(1, r), r == 0 ? "a" : "c");
        EXPECT_EQ(sql->SG1->Grid().Cells(2, r), r == 0 ? "b" : "d");
    }
    EXPECT_EQ(WindowFileName(sql), Path("data/r.dlm"));
}

// A result file opened into a grid is read on a worker of the window's run. Held there, the window
// answers with its rows as they were and a panel offers Cancel; a second Open is refused and changes
// nothing; the Cancel leaves the rows and the window's file as they were. Left to run, every row comes
// in and the window names the file. A close while it reads waits for the read to stop, then the window
// goes, with no box after its question.
TEST_F(CommandsTest, AResultFileOpensIntoTheGridOffTheWindowsThread) {
    const int rows = 60000;
    {
        std::ofstream out(Path("data/big.tab"));
        for (int i = 0; i < rows; ++i) out << "id" << i << "\tname \"" << i << "\"\tlast\n";
    }
    Write("data/small.dlm", {"x;y"});
    SqlRunStandIn* sql = OpenSql();
    StringGrid& g = sql->SG1->Grid();
    g.SetCells(1, 0, "kept");
    const int before = g.RowCount();
    auto building = [sql] { return GridBuilding(*sql); };
    auto open = [&](const std::string& name) {
        sql->SG1->setFocus();
        dialogs_.Answer(DialogAnswer::Accept(Path(name)));
        services_->Open1Click();
    };
    auto hold = [](const std::shared_ptr<StepGate>& gate) {
        SetGridBuildStepHook([gate](int) { gate->Hold(); });
    };
    struct Unhook {
        ~Unhook() { SetGridBuildStepHook({}); }
    } unhook;

    auto gate = std::make_shared<StepGate>();
    hold(gate);
    Rescue rescue([gate] { gate->Open(); });
    open("data/big.tab");
    ASSERT_TRUE(PumpUntil([&] { return gate->Reached(); }));
    ASSERT_TRUE(building());
    EXPECT_EQ(g.Cells(1, 0), "kept");
    auto* cancel = sql->findChild<QPushButton*>("SBRunCancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isVisible());
    open("data/small.dlm");
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_NE(dialogs_.Messages().back().find("is still running"), std::string::npos);
    EXPECT_EQ(g.Cells(1, 0), "kept");
    cancel->click();
    gate->Open();
    ASSERT_TRUE(PumpUntil([&] { return !building(); }));
    EXPECT_TRUE(rescue.Done());
    EXPECT_EQ(g.Cells(1, 0), "kept");
    EXPECT_EQ(g.RowCount(), before);
    EXPECT_NE(dialogs_.Messages().back().find("was cancelled"), std::string::npos);
    EXPECT_EQ(WindowFileName(sql), "");
    EXPECT_FALSE(sql->RunActive());

    SetGridBuildStepHook({});
    open("data/big.tab");
    ASSERT_TRUE(PumpUntil([&] { return !building(); }));
    EXPECT_EQ(g.Cells(0, rows - 1), std::to_string(rows));
    EXPECT_EQ(g.Cells(1, rows - 1), "id" + std::to_string(rows - 1));
    EXPECT_EQ(g.Cells(2, rows - 1), "name \"" + std::to_string(rows - 1) + "\"");
    EXPECT_EQ(g.Cells(3, rows - 1), "last");
    EXPECT_EQ(g.Cells(1, 0), "id0");
    EXPECT_EQ(WindowFileName(sql), Path("data/big.tab"));

    auto closing = std::make_shared<StepGate>();
    hold(closing);
    Rescue rescueClose([closing] { closing->Open(); });
    open("data/small.dlm");
    ASSERT_TRUE(PumpUntil([&] { return closing->Reached(); }));
    QPointer<SqlRunStandIn> alive(sql);
    const size_t shown = dialogs_.Messages().size();
    dialogs_.Answer(DialogAnswer::Yes());
    sql->CloseFrame();
    EXPECT_TRUE(alive);
    closing->Open();
    EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }));
    EXPECT_TRUE(rescueClose.Done());
    // The question, and no box after it.
    EXPECT_EQ(dialogs_.Messages().size(), shown + 1);
    EXPECT_NE(dialogs_.Messages().back().find("Stop it and close the window?"), std::string::npos);
}

// Not .csv, .dlm, .tab or .xls: split on blanks, one row of 500,000 fields in the shown grid.
TEST_F(CommandsTest, AOneMegabyteOneLineDumpAndAWidePasteIntoAShownGrid) {
    SqlRunStandIn* sql = OpenSql();
    std::string line;
    for (int i = 0; i < 500000; ++i) line += std::to_string(i % 10) + " ";
    ASSERT_TRUE(WriteFileAtomic(Path("data/dump.log"), line).ok());
    sql->SG1->setFocus();
    dialogs_.Answer(DialogAnswer::Accept(Path("data/dump.log")));
    OpenAndWait();
    QApplication::processEvents();
    const StringGrid& g = sql->SG1->Grid();
    ASSERT_EQ(g.ColCount(), 500001);
    EXPECT_EQ(g.Cells(500000, 0), "9");
    EXPECT_EQ(sql->SG1->model()->columnCount(), 500001);

    // A pasted line of 80,000 fields sizes every column to its text.
    std::string wide;
    for (int i = 0; i < 80000; ++i) wide += (i ? "\t" : "") + std::to_string(i);
    QApplication::clipboard()->setText(QString::fromStdString(wide));
    services_->Paste1Click();
    QApplication::processEvents();
    EXPECT_EQ(g.Cells(80000, 0), "79999");
    EXPECT_EQ(sql->SG1->columnWidth(80000), 8 * 5 + 5);
}

TEST_F(CommandsTest, SaveResultAsksBeforeOverwriting) {
    SqlRunStandIn* sql = OpenSql();
    StringGrid& g = sql->SG1->Grid();
    g.SetColCount(3);
    g.SetRowCount(2);
    g.SetRows(0, {"", "a", "b"});
    g.SetRows(1, {"1", "x,y", "z"});
    sql->SG1->setFocus();
    dialogs_.Answer(DialogAnswer::Accept(Path("data/res.csv")));
    services_->SaveResult1Click();
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(Path("data/res.csv"), lines).ok());
    EXPECT_EQ(lines, (std::vector<std::string>{"a,b", "\"x,y\",z"}));
    g.SetCells(2, 1, "changed");
    dialogs_.Answer({DialogAnswer::Accept(Path("data/res.csv")), DialogAnswer::No()});
    services_->SaveResult1Click();
    ASSERT_TRUE(ReadTextLines(Path("data/res.csv"), lines).ok());
    EXPECT_EQ(lines[1], "\"x,y\",z");
    EXPECT_EQ(dialogs_.Messages().back(), "File Already Exists, Overwrite It ?");
    // A name of the program's own files in its folder is refused before anything is asked or written.
    ASSERT_TRUE(WriteTextLines(Path("amd9.txt"), {"changed"}).ok());
    dialogs_.Answer(DialogAnswer::Accept(Path("amd9.txt")));
    services_->SaveResult1Click();
    EXPECT_EQ(dialogs_.Messages().back(),
              "The result is not saved: amd9.txt is one of the program's own files in its folder. "
              "Nothing was written.");
    ASSERT_TRUE(ReadTextLines(Path("amd9.txt"), lines).ok());
    EXPECT_EQ(lines, std::vector<std::string>{"changed"});
}

// With "Include SQL Text" on, a result saved from the SQL window holds the statement that result was
// run with (not what the editor holds since), and a kept result the statement of its own run.
TEST_F(CommandsTest, ASavedResultHoldsTheStatementItWasRunWith) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript("match any\n  columns name VARCHAR(30)\n  row a\n  row b\nend\n");
    FData->ServerTypeSlot = "SYB125";
    FData->DatabaseSlot = "pubs2";
    FData->ConnStrSlot = stub.ConnectionString("SERVER=syb1;UID=sa;PWD=pw");
    host_->session.CurrentTypeCode = "SYB";
    ASSERT_TRUE(WriteTextLines(Path("sqlcust.dat"), {"SYB", "\"\",,,,\"\",,,,F,T,F,T,F,F,F,0,N,^,N,"}).ok());
    host_->factories["SQLWindow"] = CreateSqlWindow;
    auto* sql = qobject_cast<TFSqlRun*>(host_->OpenModuleWindow("SQLWindow", true));
    ASSERT_NE(sql, nullptr);
    auto run = [&](const std::string& text) {
        sql->RichEdit1->setPlainText(QString::fromStdString(text));
        sql->SBRunClick();
        return sql->WaitRunEnded(30000);
    };
    auto saved = [&](QWidget* grid, const std::string& name) {
        grid->setFocus();
        dialogs_.Answer(DialogAnswer::Accept(Path("data/" + name + ".csv")));
        services_->SaveResult1Click();
        std::vector<std::string> lines;
        EXPECT_TRUE(ReadTextLines(Path("data/" + name + ".csv"), lines).ok()) << name;
        return lines;
    };
    ASSERT_TRUE(run("select name\n  from t where name like 'a%'"));
    sql->RichEdit1->setPlainText("select 'typed since'");
    std::vector<std::string> lines = saved(sql->SG1, "first");
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
              (std::vector<std::string>{"select name", "", "  from t where name like 'a%'", "", " "}));

    sql->CBoxMulti->setChecked(true);
    ASSERT_TRUE(run("select name from t1"));
    ASSERT_TRUE(run("select name from t2"));
    ASSERT_EQ(sql->ExtraGridCount(), 2);
    for (int k = 0; k < 2; ++k) {
        lines = saved(sql->ExtraGrid(k)->widget(), "kept" + std::to_string(k));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "select name from t" + std::to_string(k + 1));
    }
}

// Save Result writes on a worker as the window's run, a batch of rows at a time: the event loop runs
// while it lasts, the window's Cancel stops it and leaves the file that was there (no part of the new
// one beside it), and a whole save holds exactly what the one writer of result files writes.
TEST_F(CommandsTest, SaveResultRunsOnAWorkerAndCanBeCancelled) {
    SqlRunStandIn* sql = OpenSql();
    StringGrid& g = sql->SG1->Grid();
    const int rows = 200000;
    g.SetColCount(9);
    g.SetRowCount(rows + 1);
    g.SetRows(0, {"", "id", "name", "a", "b", "c", "d", "e", "note"});
    for (int r = 1; r <= rows; ++r) {
        const std::string n = std::to_string(r);
        g.SetRows(r, {n, n, "name " + n, "1.5", "x", "y", "z", "w", r % 7 ? "plain" : "with, comma"});
    }
    sql->SG1->setFocus();
    const std::string file = Path("data/big.csv");
    ASSERT_TRUE(WriteTextLines(file, {"old"}).ok());
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (++ticks == 1) sql->CancelRun();
    });
    tick.start(0);
    dialogs_.Answer({DialogAnswer::Accept(file), DialogAnswer::Yes()});
    services_->SaveResult1Click();
    tick.stop();
    EXPECT_GE(ticks, 1);
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(file, lines).ok());
    EXPECT_EQ(lines, std::vector<std::string>{"old"});
    for (const auto& entry : std::filesystem::directory_iterator(Path("data")))
        EXPECT_TRUE(entry.path().filename() == "big.csv" ||
                    entry.path().filename().string().find("big.csv") == std::string::npos)
            << entry.path();
    EXPECT_FALSE(sql->RunActive());

    dialogs_.Answer({DialogAnswer::Accept(file), DialogAnswer::Yes()});
    services_->SaveResult1Click();
    std::string bytes;
    ASSERT_TRUE(ReadFileText(file, bytes).ok());
    EXPECT_EQ(bytes, JoinCrLf(GridResultLines(g, ResultFormat::Csv, ReadSaveSwitches(nullptr, ""), {}).Lines()));
}

// A save owns the rows it reads: a sort of the SQL window's grid landing mid-save is refused with a
// message naming the save, and the file holds every row once, as they stood when the save began.
TEST_F(CommandsTest, ASortDuringASaveIsRefusedAndTheRowsStayWhole) {
    host_->factories["SQLWindow"] = CreateSqlWindow;
    auto* sql = qobject_cast<TFSqlRun*>(host_->OpenModuleWindow("SQLWindow", true));
    ASSERT_NE(sql, nullptr);
    StringGrid& g = sql->SG1->Grid();
    const int rows = 200000;
    g.SetColCount(3);
    g.SetRowCount(rows + 1);
    g.SetRows(0, {"", "id", "name"});
    // Descending ids: a sort by id would turn them round.
    for (int r = 1; r <= rows; ++r) {
        const std::string id = std::to_string(rows + 1 - r);
        g.SetRows(r, {std::to_string(r), id, "name " + id});
    }
    sql->SG1->setFocus();
    const std::string file = Path("data/sorted.csv");
    bool sorted = false;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (sorted || !sql->RunActive()) return;
        sorted = true;
        bool select = true;
        sql->SG1SelectCell(1, 0, select);
        sql->SG1DblClick();
    });
    tick.start(0);
    dialogs_.Answer(DialogAnswer::Accept(file));
    services_->SaveResult1Click();
    tick.stop();
    ASSERT_TRUE(sorted);
    EXPECT_FALSE(sql->RunActive());
    const std::vector<std::string> messages = dialogs_.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "The save is still running: sort the rows once it has ended."),
              messages.end());
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(file, lines).ok());
    ASSERT_EQ(lines.size(), static_cast<size_t>(rows + 1));
    EXPECT_EQ(lines[0], "id,name");
    for (int r = 1; r <= rows; ++r) {
        const std::string id = std::to_string(rows + 1 - r);
        if (lines[static_cast<size_t>(r)] != id + ",name " + id) {
            ADD_FAILURE() << "line " << r << ": " << lines[static_cast<size_t>(r)];
            break;
        }
    }
    EXPECT_EQ(g.Cells(1, 1), std::to_string(rows));
}

// A save on the window's worker takes the result's rows by the grid's mark: the rows a run wrote about
// itself (a count, a PRINT, an error) stay out of the file, a value that reads like one is a row.
TEST_F(CommandsTest, SaveResultOnTheWorkerLeavesTheRunsOwnRowsOut) {
    SqlRunStandIn* sql = OpenSql();
    StringGrid& g = sql->SG1->Grid();
    g.SetColCount(3);
    g.SetRowCount(6);
    g.SetRows(0, {"", "id", "name"});
    g.SetRows(1, {"1", "1", "Ada"});
    g.SetRows(2, {"2", "2", "Rows Affected: 2"});
    g.SetRows(3, {"3", "Rows Affected: 2", ""});
    g.SetRows(4, {"4", "nightly copy checked", ""});
    g.SetRows(5, {"5", "3", "Eve"});
    for (int r : {3, 4}) {
        g.SetMark(0, r, CellMark::Message);
        g.SetMark(1, r, CellMark::Message);
    }
    sql->SG1->setFocus();
    const std::string file = Path("data/people.csv");
    dialogs_.Answer(DialogAnswer::File(file, 6));
    services_->SaveResult1Click();
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(file, lines).ok());
    EXPECT_EQ(lines, (std::vector<std::string>{"id,name", "1,Ada", "2,Rows Affected: 2", "3,Eve"}));
}

// A grid as the object window loads a table: a hidden load-number column, and for a TEXT or IMAGE
// column the word in place of each value, its title marked. Save Result writes the columns the grid
// shows; where words stand for values, Save Result and Print are refused naming the window's exports,
// and no file is written.
TEST_F(CommandsTest, SaveResultWritesShownColumnsAndRefusesWordsStandingForValues) {
    SqlRunStandIn* sql = OpenSql();
    StringGrid& g = sql->SG1->Grid();
    g.SetColCount(5);
    g.SetRowCount(2);
    g.SetRows(0, {"Sr#", "id", "note", "name", ""});
    g.SetRows(1, {"1", "1", "first note", "ann", "1"});
    g.SetColWidths(4, 0);
    sql->SG1->setFocus();
    const std::string file = Path("data/loaded.csv");
    dialogs_.Answer(DialogAnswer::File(file, 6));
    services_->SaveResult1Click();
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(file, lines).ok());
    EXPECT_EQ(lines, (std::vector<std::string>{"id,note,name", "1,first note,ann"}));

    g.SetCells(2, 1, "TEXT");
    g.SetMark(2, 0, CellMark::StandIn);
    const std::string refused = Path("data/refused.csv");
    services_->SaveResult1Click();
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_EQ(
        dialogs_.Messages().back(),
        "Save Result would write the words TEXT and IMAGE the grid shows for the values of note: save or "
        "print the rows with Generate Insert Statement, Generate HTML or Generate XML on the grid's menu, "
        "which write those values whole.");
    services_->Print1Click();
    EXPECT_EQ(dialogs_.Messages().back().rfind("Print would write the words TEXT and IMAGE", 0), 0u);
    EXPECT_FALSE(std::filesystem::exists(refused));
}

TEST_F(CommandsTest, SaveResultTakesTheChosenFilterOrTheTypedExtension) {
    SqlRunStandIn* sql = OpenSql();
    StringGrid& g = sql->SG1->Grid();
    g.SetColCount(3);
    g.SetRowCount(2);
    g.SetRows(0, {"", "a", "b"});
    g.SetRows(1, {"1", "x", "y"});
    sql->SG1->setFocus();
    struct Case {
        std::string typed;
        int filter;
        std::string written;
        std::string firstLine;
    } cases[] = {
        {"out", 6, "out.csv", "a,b"},        // ", Delimited" chosen
        {"out2", 1, "out2.tab", "a\tb"},     // tab chosen
        {"out3.dlm", 6, "out3.dlm", "a;b"},  // the typed extension wins
        {"out4", 0, "out4.htm", "<HTML>"},   // the filter proposed, HTML, left as it was
    };
    for (const Case& c : cases) {
        dialogs_.Answer(DialogAnswer::File(Path("data/" + c.typed), c.filter));
        services_->SaveResult1Click();
        EXPECT_EQ(dialogs_.Last().filterIndex, 4);
        std::vector<std::string> lines;
        ASSERT_TRUE(ReadTextLines(Path("data/" + c.written), lines).ok()) << c.written;
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], c.firstLine) << c.written;
    }
    EXPECT_FALSE(FileExists(Path("data/out.htm")));
}

// The save dialog proposes a real name; a pattern left in the name box writes no file named after it.
TEST_F(CommandsTest, SaveResultProposesAFileNameAndRefusesAPattern) {
    SqlRunStandIn* sql = OpenSql();
    StringGrid& g = sql->SG1->Grid();
    g.SetColCount(2);
    g.SetRowCount(2);
    g.SetRows(0, {"", "a"});
    g.SetRows(1, {"1", "x"});
    sql->SG1->setFocus();
    dialogs_.Answer(DialogAnswer::File(Path("data/*.htm"), 4));
    services_->SaveResult1Click();
    const std::vector<AskedDialog> asked = dialogs_.Asked();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].value, "result.htm");
    EXPECT_EQ(asked[1].text, Path("data/*.htm") + " is a pattern, not a file name: nothing was saved.");
    EXPECT_FALSE(FileExists(Path("data/*.htm")));
    EXPECT_FALSE(FileExists(Path("data/*.htm.htm")));
    EXPECT_FALSE(FileExists(Path("*.htm")));
}

// A script of 300,000 lines opened with File > Open: read and decoded off the window's thread, its
// text put into the editor in steps, the window answering throughout. A Cancel while it is read leaves
// the editor as it was; one while its text goes in leaves the editor empty, naming no file (no Save
// writes half a script over it); a load left to run brings every line and names the file.
TEST_F(CommandsTest, ABigScriptOpensOffTheWindowsThread) {
    {
        std::ofstream out(Path("data/big.sql"));
        for (int i = 0; i < 300000; ++i) {
            out << "insert into t values (" << i << ", 'row " << i << "')\n";
            if (i % 100 == 99) out << "go\n";
        }
    }
    const int lines = 303000;
    SqlRunStandIn* sql = OpenSql();
    QTextEdit* editor = sql->RichEdit1;
    editor->setPlainText("select 1");
    editor->document()->setModified(false);
    auto loading = [sql] { return DocumentLoading(*sql); };

    // Held once read: the window answers, and its Cancel leaves the editor as it was.
    auto gate = std::make_shared<StepGate>();
    SetDocumentLoadHook([gate] { gate->Hold(); });
    Rescue rescue([gate] { gate->Open(); });
    bool answered = false;
    QString whenAnswered;
    QTimer::singleShot(0, sql, [&] {
        answered = true;
        whenAnswered = editor->toPlainText();
    });
    dialogs_.Answer(DialogAnswer::Accept(Path("data/big.sql")));
    services_->Open1Click();
    ASSERT_TRUE(PumpUntil([&] { return answered && gate->Reached(); }));
    EXPECT_EQ(whenAnswered, "select 1");
    auto* cancel = sql->findChild<QPushButton*>("SBRunCancel");
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    gate->Open();
    ASSERT_TRUE(PumpUntil([&] { return !loading(); }));
    EXPECT_TRUE(rescue.Done());
    SetDocumentLoadHook({});
    EXPECT_EQ(editor->toPlainText(), "select 1");
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_NE(dialogs_.Messages().back().find("was cancelled"), std::string::npos);
    EXPECT_EQ(WindowFileName(sql), "");

    // Left to run: between its steps the window answers with part of the text in, then every line.
    int partial = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const int blocks = editor->document()->blockCount();
        if (loading() && blocks > 1 && blocks < lines) ++partial;
    });
    watch.start(0);
    dialogs_.Answer(DialogAnswer::Accept(Path("data/big.sql")));
    services_->Open1Click();
    ASSERT_TRUE(PumpUntil([&] { return !loading(); }));
    watch.stop();
    EXPECT_GT(partial, 0);
    EXPECT_EQ(editor->document()->blockCount(), lines);
    EXPECT_EQ(editor->document()->findBlockByNumber(0).text(), "insert into t values (0, 'row 0')");
    EXPECT_EQ(editor->document()->lastBlock().text(), "go");
    EXPECT_FALSE(editor->document()->isModified());
    EXPECT_EQ(WindowFileName(sql), Path("data/big.sql"));

    // Stopped while its text goes in: an empty editor naming no file.
    dialogs_.Answer(DialogAnswer::Accept(Path("data/big.sql")));
    services_->Open1Click();
    ASSERT_TRUE(PumpUntil([&] {
        const int blocks = editor->document()->blockCount();
        return !loading() || (blocks > 1 && blocks < lines);
    }));
    ASSERT_TRUE(loading());
    sql->CancelRun();
    ASSERT_TRUE(PumpUntil([&] { return !loading(); }));
    EXPECT_EQ(editor->toPlainText(), "");
    EXPECT_EQ(WindowFileName(sql), "");
    EXPECT_FALSE(editor->isReadOnly());
}

TEST_F(CommandsTest, AnEditedLatin1ScriptKeepsItsBytes) {
    const std::string head = "-- caf\xE9 'M\xFCller'\n";
    const std::string tail = "select '\xA0' from t\ngo\n";
    std::ofstream(Path("data/l1.sql"), std::ios::binary) << head << "select 1\n" << tail;
    SqlRunStandIn* sql = OpenSql();
    dialogs_.Answer(DialogAnswer::Accept(Path("data/l1.sql")));
    OpenAndWait();
    EXPECT_EQ(sql->RichEdit1->toPlainText().split("\n")[0],
              QString::fromUtf8("-- caf\xC3\xA9 'M\xC3\xBCller'"));
    std::string bytes;

    // Saved without an edit: byte for byte.
    services_->Save1Click();
    ASSERT_TRUE(ReadFileText(Path("data/l1.sql"), bytes).ok());
    EXPECT_EQ(bytes, head + "select 1\n" + tail);

    // One line changed: only that line's bytes change.
    QTextCursor c(sql->RichEdit1->document()->findBlockByNumber(1));
    c.movePosition(QTextCursor::EndOfBlock);
    c.insertText(QString::fromUtf8(" -- \xC3\xA0 jour"));
    services_->Save1Click();
    ASSERT_TRUE(ReadFileText(Path("data/l1.sql"), bytes).ok());
    EXPECT_EQ(bytes, head + "select 1 -- \xE0 jour\n" + tail);

    // A character Latin-1 cannot hold: written as UTF-8 only when the user agrees.
    c.insertText(QString::fromUtf8(" \xE2\x82\xAC"));
    dialogs_.Answer(DialogAnswer::No());
    services_->Save1Click();
    ASSERT_TRUE(ReadFileText(Path("data/l1.sql"), bytes).ok());
    EXPECT_EQ(bytes, head + "select 1 -- \xE0 jour\n" + tail);
    dialogs_.Answer(DialogAnswer::Yes());
    services_->Save1Click();
    ASSERT_TRUE(ReadFileText(Path("data/l1.sql"), bytes).ok());
    EXPECT_EQ(bytes,
              "-- caf\xC3\xA9 'M\xC3\xBCller'\nselect 1 -- \xC3\xA0 jour \xE2\x82\xAC\n"
              "select '\xC2\xA0' from t\ngo\n");
}

// Files an editor could change on the way through: separators inside a string literal, a file of
// one line end, an empty file.
TEST_F(CommandsTest, OpenAndSaveKeepAFileByteForByte) {
    SqlRunStandIn* sql = OpenSql();
    const std::string files[] = {
        "select 'a\xE2\x80\xA8"
        "b\xE2\x80\xA9"
        "c' from t\r\ngo\r\n",
        "\r\n",
        "\n\n",
        "",
        "\xE2\x80\xA9\n",
    };
    for (const std::string& bytes : files) {
        std::ofstream(Path("data/f.sql"), std::ios::binary | std::ios::trunc) << bytes;
        dialogs_.Answer(DialogAnswer::Accept(Path("data/f.sql")));
        OpenAndWait();
        sql->RichEdit1->document()->setModified(true);
        services_->Save1Click();
        std::string back;
        ASSERT_TRUE(ReadFileText(Path("data/f.sql"), back).ok());
        EXPECT_EQ(back, bytes);
    }
}

// Open over typed text asks first: Cancel keeps the text and shows no file dialog, No loads the file,
// Yes saves the text before.
TEST_F(CommandsTest, OpenOverTypedTextAsksFirst) {
    std::ofstream(Path("data/o.sql"), std::ios::binary) << "select 'file'\n";
    SqlRunStandIn* sql = OpenSql();
    QTest::keyClicks(sql->RichEdit1, "select 'typed'");
    dialogs_.Answer(DialogAnswer::Cancel());
    OpenAndWait();
    ASSERT_EQ(dialogs_.Asked().size(), 1u);
    EXPECT_EQ(dialogs_.Asked()[0].text, "Save Changes?");
    EXPECT_EQ(dialogs_.Asked()[0].caption, "text");
    EXPECT_EQ(dialogs_.Asked()[0].buttons, dlg::kYesNoCancel);
    EXPECT_EQ(sql->RichEdit1->toPlainText(), "select 'typed'");
    EXPECT_TRUE(sql->RichEdit1->document()->isModified());

    dialogs_.Reset();
    dialogs_.Answer({DialogAnswer::Yes(), DialogAnswer::Accept(Path("data/typed.sql")),
                     DialogAnswer::Accept(Path("data/o.sql"))});
    OpenAndWait();
    std::string bytes;
    ASSERT_TRUE(ReadFileText(Path("data/typed.sql"), bytes).ok());
    EXPECT_EQ(bytes, "select 'typed'");
    EXPECT_EQ(sql->RichEdit1->toPlainText(), "select 'file'");

    QTest::keyClicks(sql->RichEdit1, " -- more");
    dialogs_.Reset();
    dialogs_.Answer({DialogAnswer::No(), DialogAnswer::Accept(Path("data/typed.sql"))});
    OpenAndWait();
    EXPECT_EQ(dialogs_.Messages(), std::vector<std::string>{"Save Changes?"});
    EXPECT_EQ(sql->RichEdit1->toPlainText(), "select 'typed'");
    ASSERT_TRUE(ReadFileText(Path("data/o.sql"), bytes).ok());
    EXPECT_EQ(bytes, "select 'file'\n");
}

// Two windows on one file: the second Save over what the first saved asks, and No keeps the first's
// file; the window's own saves never ask.
TEST_F(CommandsTest, TheSecondOfTwoWindowsOnOneFileAsksBeforeItsSave) {
    std::ofstream(Path("data/two.sql"), std::ios::binary) << "select 0\n";
    SqlRunStandIn* first = OpenSql();
    dialogs_.Answer(DialogAnswer::Accept(Path("data/two.sql")));
    OpenAndWait();
    SqlRunStandIn* second = OpenSql();
    dialogs_.Answer(DialogAnswer::Accept(Path("data/two.sql")));
    OpenAndWait();

    host_->area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
    first->RichEdit1->setFocus();
    first->RichEdit1->moveCursor(QTextCursor::End);
    QTest::keyClicks(first->RichEdit1, " -- first");
    services_->Save1Click();
    QTest::keyClicks(first->RichEdit1, "!");
    services_->Save1Click();  // its own earlier save is no change from outside
    EXPECT_EQ(dialogs_.Asked().size(), 2u);
    std::string bytes;
    ASSERT_TRUE(ReadFileText(Path("data/two.sql"), bytes).ok());
    EXPECT_EQ(bytes, "select 0 -- first!\n");

    host_->area()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(second->parentWidget()));
    second->RichEdit1->setFocus();
    second->RichEdit1->moveCursor(QTextCursor::End);
    QTest::keyClicks(second->RichEdit1, " -- second");
    dialogs_.Reset();
    dialogs_.Answer(DialogAnswer::Cancel());
    services_->Save1Click();
    ASSERT_GE(dialogs_.Asked().size(), 1u);
    EXPECT_NE(dialogs_.Asked()[0].text.find("has been changed on disk"), std::string::npos);
    ASSERT_TRUE(ReadFileText(Path("data/two.sql"), bytes).ok());
    EXPECT_EQ(bytes, "select 0 -- first!\n");
    EXPECT_TRUE(second->RichEdit1->document()->isModified());

    dialogs_.Reset();
    dialogs_.Answer(DialogAnswer::Yes());
    services_->Save1Click();
    ASSERT_TRUE(ReadFileText(Path("data/two.sql"), bytes).ok());
    EXPECT_EQ(bytes, "select 0 -- second\n");
    EXPECT_FALSE(second->RichEdit1->document()->isModified());
}

// An editor window closed with typed text asks; Yes saves it through Save As and then closes.
TEST_F(CommandsTest, AnEditorClosedWithTypedTextIsSavedOnYes) {
    host_->factories[kBrisaEditKind] = CreateBrisaEdit;
    QPointer<TFBrisaEdit> edit = qobject_cast<TFBrisaEdit*>(host_->OpenModuleWindow("BEdit", true));
    ASSERT_TRUE(edit);
    QTest::keyClicks(edit->RichEdit1, "notes");
    dialogs_.Answer(DialogAnswer::Cancel());
    edit->SBCancel->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->RichEdit1->toPlainText(), "notes");
    dialogs_.Reset();
    dialogs_.Answer({DialogAnswer::Yes(), DialogAnswer::File(Path("data/n"), 1)});
    edit->SBCancel->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(edit);
    std::string bytes;
    ASSERT_TRUE(ReadFileText(Path("data/n.txt"), bytes).ok());
    EXPECT_EQ(bytes, "notes");
}

TEST_F(CommandsTest, ARichFileIsNeverOverwrittenWithItsPlainText) {
    host_->factories[kBrisaEditKind] = CreateBrisaEdit;
    auto* edit = qobject_cast<TFBrisaEdit*>(host_->OpenModuleWindow("BEdit", true));
    ASSERT_NE(edit, nullptr);
    edit->RichEdit1->setFocus();
    // A formatted RTF document and a binary Word file: their formatting cannot be kept.
    const std::string rtf =
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Plain and {\\b bold}\\par\r\n}";
    const std::string doc = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0text\r\n\0\x01", 20);
    for (const auto& [name, bytes] :
         {std::pair{std::string("notes.rtf"), rtf}, std::pair{std::string("w.doc"), doc}}) {
        std::ofstream(Path("data/" + name), std::ios::binary) << bytes;
        if (edit->RichEdit1->document()->isModified()) dialogs_.Answer(DialogAnswer::No());
        dialogs_.Answer(DialogAnswer::Accept(Path("data/" + name)));
        OpenAndWait();
        edit->RichEdit1->append("more");
        dialogs_.Reset();
        dialogs_.Answer(DialogAnswer::Cancel());
        services_->Save1Click();
        ASSERT_GE(dialogs_.Asked().size(), 2u) << name;
        EXPECT_NE(dialogs_.Asked()[0].text.find("does not keep"), std::string::npos) << name;
        EXPECT_EQ(dialogs_.Asked()[1].kind, DialogKind::SaveFile) << name;
        std::string now;
        ASSERT_TRUE(ReadFileText(Path("data/" + name), now).ok());
        EXPECT_EQ(now, bytes) << name;
    }

    // Saved under a new name the text is kept as RTF, and that file is then saved in place.
    std::ofstream(Path("data/notes.rtf"), std::ios::binary) << rtf;
    dialogs_.Answer({DialogAnswer::No(), DialogAnswer::Accept(Path("data/notes.rtf"))});
    OpenAndWait();
    EXPECT_EQ(edit->RichEdit1->toPlainText(), "Plain and bold");
    dialogs_.Answer(DialogAnswer::File(Path("data/notes2"), 2));
    services_->Save1Click();
    std::string saved;
    ASSERT_TRUE(ReadFileText(Path("data/notes2.doc"), saved).ok());
    EXPECT_EQ(saved.compare(0, 5, "{\\rtf"), 0);
    EXPECT_EQ(edit->StatusBar1.Text(0), Path("data/notes2.doc"));
    edit->RichEdit1->append("second");
    const size_t asked = dialogs_.Asked().size();
    services_->Save1Click();
    EXPECT_EQ(dialogs_.Asked().size(), asked);
    ASSERT_TRUE(ReadFileText(Path("data/notes2.doc"), saved).ok());
    EXPECT_EQ(ReadRtfOrPlain(saved), (StringList{"Plain and bold", "second"}));
    std::string original;
    ASSERT_TRUE(ReadFileText(Path("data/notes.rtf"), original).ok());
    EXPECT_EQ(original, rtf);
}

TEST_F(CommandsTest, FormattedTextIsSavedAndReopenedWithItsFormatting) {
    host_->factories[kBrisaEditKind] = CreateBrisaEdit;
    auto* edit = qobject_cast<TFBrisaEdit*>(host_->OpenModuleWindow("BEdit", true));
    ASSERT_NE(edit, nullptr);
    edit->RichEdit1->setFocus();
    std::ofstream(Path("data/notes.rtf"), std::ios::binary) << WriteRtf(StringList{"x"});
    dialogs_.Answer(DialogAnswer::Accept(Path("data/notes.rtf")));
    OpenAndWait();

    // Two paragraphs: bold Arial 14 centred with non-ASCII text, then italic underlined 9 points
    // right-aligned beside plain text.
    const QString first = QString::fromUtf8("Caf\xc3\xa9 \xe2\x82\xac {x} \\ \xf0\x9f\x98\x80");
    QTextEdit* e = edit->RichEdit1;
    e->clear();
    QTextCursor c(e->document());
    QTextCharFormat bold;
    bold.setFontFamilies({"Arial"});
    bold.setFontPointSize(14);
    bold.setFontWeight(QFont::Bold);
    c.insertText(first, bold);
    QTextBlockFormat centre;
    centre.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centre);
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.insertBlock(right);
    QTextCharFormat slanted;
    slanted.setFontFamilies({"DejaVu Sans"});
    slanted.setFontPointSize(9);
    slanted.setFontItalic(true);
    slanted.setFontUnderline(true);
    c.insertText("slanted", slanted);
    QTextCharFormat plain;
    plain.setFontFamilies({"DejaVu Sans"});
    plain.setFontPointSize(9);
    c.insertText(" plain", plain);
    const QString text = e->toPlainText();
    services_->Save1Click();

    e->clear();
    dialogs_.Answer(DialogAnswer::Accept(Path("data/notes.rtf")));
    OpenAndWait();
    EXPECT_EQ(e->toPlainText().toStdString(), text.toStdString());
    auto formatAt = [e](int position) {
        QTextCursor at(e->document());
        at.setPosition(position + 1);
        return at.charFormat();
    };
    const QTextCharFormat b = formatAt(0);
    EXPECT_EQ(b.fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(b.fontPointSize(), 14);
    EXPECT_EQ(b.fontWeight(), QFont::Bold);
    EXPECT_FALSE(b.fontItalic());
    const int second = static_cast<int>(first.size()) + 1;
    const QTextCharFormat i = formatAt(second);
    EXPECT_EQ(i.fontFamilies().toStringList(), QStringList{"DejaVu Sans"});
    EXPECT_EQ(i.fontPointSize(), 9);
    EXPECT_TRUE(i.fontItalic());
    EXPECT_TRUE(i.fontUnderline());
    EXPECT_NE(i.fontWeight(), QFont::Bold);
    const QTextCharFormat p = formatAt(second + 8);
    EXPECT_FALSE(p.fontItalic());
    EXPECT_FALSE(p.fontUnderline());
    EXPECT_EQ(e->document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_EQ(e->document()->begin().next().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);

    // The file it wrote is its own: saved again in place, without asking for a new name.
    std::string saved;
    ASSERT_TRUE(ReadFileText(Path("data/notes.rtf"), saved).ok());
    e->document()->setModified(true);
    const size_t asked = dialogs_.Asked().size();
    services_->Save1Click();
    EXPECT_EQ(dialogs_.Asked().size(), asked);
    std::string again;
    ASSERT_TRUE(ReadFileText(Path("data/notes.rtf"), again).ok());
    EXPECT_EQ(again, saved);
}

// A plain text file cannot hold formatting: a save that would drop it asks first, and No leaves
// the file as it was; plain text saves without a question.
TEST_F(CommandsTest, FormattingAPlainFileCannotHoldIsDroppedOnlyWhenTheUserSaysSo) {
    host_->factories[kBrisaEditKind] = CreateBrisaEdit;
    auto* edit = qobject_cast<TFBrisaEdit*>(host_->OpenModuleWindow("BEdit", true));
    ASSERT_NE(edit, nullptr);
    edit->RichEdit1->setFocus();
    std::ofstream(Path("data/plain.txt"), std::ios::binary) << "first line\nsecond line\n";
    dialogs_.Answer(DialogAnswer::Accept(Path("data/plain.txt")));
    OpenAndWait();
    QTextEdit* e = edit->RichEdit1;
    QTextCursor c(e->document());
    c.movePosition(QTextCursor::End);
    c.insertText("\nthird line");
    const size_t asked = dialogs_.Messages().size();
    services_->Save1Click();
    EXPECT_EQ(dialogs_.Messages().size(), asked) << ::testing::PrintToString(dialogs_.Messages());
    std::string bytes;
    ASSERT_TRUE(ReadFileText(Path("data/plain.txt"), bytes).ok());
    EXPECT_EQ(bytes, "first line\nsecond line\nthird line\n");

    c.setPosition(0);
    c.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.mergeCharFormat(bold);
    dialogs_.Answer(DialogAnswer::No());
    services_->Save1Click();
    // The question, then what the No did.
    ASSERT_EQ(dialogs_.Messages().size(), asked + 2) << ::testing::PrintToString(dialogs_.Messages());
    EXPECT_NE(dialogs_.Messages()[asked].find("plain.txt is saved as plain text: its bold"), std::string::npos)
        << dialogs_.Messages()[asked];
    EXPECT_EQ(dialogs_.Messages().back(), "Not saved: " + Path("data/plain.txt"));
    ASSERT_TRUE(ReadFileText(Path("data/plain.txt"), bytes).ok());
    EXPECT_EQ(bytes, "first line\nsecond line\nthird line\n");
    EXPECT_TRUE(e->document()->isModified());

    c.insertText("First");
    dialogs_.Answer(DialogAnswer::Yes());
    services_->Save1Click();
    ASSERT_TRUE(ReadFileText(Path("data/plain.txt"), bytes).ok());
    EXPECT_EQ(bytes, "First line\nsecond line\nthird line\n");
    EXPECT_FALSE(e->document()->isModified());
}

TEST_F(CommandsTest, PrintsAnEditorToPdfInPagesAndBands) {
    PdfDialogs pdf;
    ScopedAppDialogs use(&pdf);
    SqlRunStandIn* sql = OpenSql();
    QStringList lines;
    for (int i = 0; i < 200; ++i) lines << QString("line %1 ").arg(i) + QString(130, 'x');
    sql->RichEdit1->setPlainText(lines.join("\n"));
    pdf.pdf = Path("all.pdf");
    services_->Print1Click();
    QPrinter printer;
    const int perPage = PrinterLinesPerPage(printer);
    const int pages = (200 + 1 + perPage - 1) / perPage;
    EXPECT_EQ(PdfPages(Path("all.pdf")), pages * 2);  // two bands per page

    pdf.pdf = Path("range.pdf");
    pdf.from = 2;
    pdf.to = 2;
    services_->Print1Click();
    EXPECT_EQ(PdfPages(Path("range.pdf")), 2);
}

// The dialog turns A4 to landscape: fewer lines go on a page, so "All" is counted again after it and
// the last lines are printed too, of an editor and of a grid.
TEST_F(CommandsTest, AllPagesAfterTheDialogChangedThePaper) {
    PdfDialogs pdf;
    ScopedAppDialogs use(&pdf);
    pdf.a4 = true;
    pdf.landscape = true;
    SqlRunStandIn* sql = OpenSql();
    QStringList lines;
    for (int i = 1; i <= 400; ++i) lines << QString("line %1").arg(i);
    sql->RichEdit1->setPlainText(lines.join("\n"));
    sql->RichEdit1->setFocus();
    pdf.pdf = Path("landscape.pdf");
    services_->Print1Click();
    const std::string text = PdfText(pdf.pdf);
    EXPECT_NE(text.find("line 400"), std::string::npos);
    EXPECT_NE(text.find("line 276"), std::string::npos);

    StringGrid& g = sql->SG1->Grid();
    g.SetColCount(2);
    g.SetRowCount(401);
    g.SetCells(1, 0, "value");
    for (int r = 1; r <= 400; ++r) g.SetRows(r, {std::to_string(r), "row" + std::to_string(r)});
    sql->SG1->setFocus();
    pdf.pdf = Path("landscape-grid.pdf");
    services_->Print1Click();
    EXPECT_NE(PdfText(pdf.pdf).find("row400"), std::string::npos);
}

TEST_F(CommandsTest, EveryCharacterReachesTheSheets) {
    PdfDialogs pdf;
    ScopedAppDialogs use(&pdf);
    pdf.a4 = true;
    SqlRunStandIn* sql = OpenSql();
    const QString letters =
        QString::fromUtf8("abcdefghijklmnopqrstuvwxyz\xc3\x89\xc3\xa9\xc3\xbc\xc3\xb1#0123456789");
    auto line = [&letters](int number, int length) {
        QString l = QString("L%1:").arg(number);
        for (int k = 0; l.size() < length; ++k) l += letters[(number + k) % letters.size()];
        return l;
    };
    struct Case {
        const char* name;
        std::vector<int> lengths;
    } cases[] = {
        {"full-band", std::vector<int>(8, PrintWidthOf(false))},
        {"long-line", {300, 40, 300}},
    };
    for (const Case& c : cases) {
        QStringList lines;
        for (size_t i = 0; i < c.lengths.size(); ++i) lines << line(static_cast<int>(i), c.lengths[i]);
        sql->RichEdit1->setPlainText(lines.join("\n"));
        sql->RichEdit1->setFocus();
        pdf.pdf = Path(std::string(c.name) + ".pdf");
        services_->Print1Click();
        EXPECT_EQ(PrintedCharacters(PdfText(pdf.pdf)), CharacterCounts(lines.join("\n").toStdString()))
            << c.name;
    }

    // A grid of accented text: columns of every width, one wider than the page.
    StringGrid& g = sql->SG1->Grid();
    g.SetColCount(9);
    g.SetRowCount(4);
    std::vector<std::string> cells;
    for (int col = 0; col < 9; ++col) {
        g.SetCells(col, 0, "T\xc3\xaft" + std::to_string(col));
        g.SetColWidths(col, 40 + 30 * col);
        for (int row = 1; row < 4; ++row) {
            std::string cell = "\xc3\x89t\xc3\xa9" + std::to_string(col) + "r" + std::to_string(row);
            if (col == 5 && row == 2) cell += std::string(150, 'w') + "\xc3\xbc";
            g.SetCells(col, row, cell);
            cells.push_back(cell);
        }
    }
    // A header wider than the page goes on on the next line.
    host_->dataSourceText = "A_DATA_SOURCE_OF_FORTY_CHARACTERS_NAME_X";
    sql->SG1->setFocus();
    pdf.pdf = Path("grid.pdf");
    services_->Print1Click();
    const std::string text = PdfText(pdf.pdf);
    QPrinter a4;
    a4.setPageSize(QPageSize(QPageSize::A4));
    PrintText laid = GridPrintText(g, PrintWidthOf(false));
    if (const int width = PrinterPrintWidth(a4, laid.lines); width != laid.pageWidth)
        laid = GridPrintText(g, width);
    std::string all;
    for (const std::string& l : laid.lines) all += l + "\n";
    // Every band after the first starts with the row-number column again.
    for (size_t k = 1; k < laid.bands.size(); ++k)
        for (const std::string& l : laid.lines) all += CharacterSlice(l, 0, laid.lead) + "\n";
    EXPECT_EQ(PrintedCharacters(text), CharacterCounts(all));
    // Each band's sheet is numbered apart.
    const std::vector<PdfSheet> pdfSheets = PdfSheets(text);
    ASSERT_EQ(pdfSheets.size(), laid.bands.size());
    for (size_t k = 0; k < pdfSheets.size(); ++k) {
        const std::string head =
            QString::fromStdString(pdfSheets[k].header).remove(QRegularExpression("\\s")).toStdString();
        const std::string band = std::to_string(k + 1) + "/" + std::to_string(laid.bands.size());
        EXPECT_TRUE(std::regex_search(
            head, std::regex("^Page:1/1Band:" + band + "Server:A_DATA_SOURCE_OF_FORTY_CHARACTERS_NAME_X"
                             "PrintedOn:\\d\\d/\\d\\d/\\d{4}(\\d{1,2}:\\d\\d:\\d\\d)?$")))
            << pdfSheets[k].header;
    }
    // Each cell narrower than the page is whole on one sheet.
    for (const std::string& cell : cells)
        if (cell.size() < 100) EXPECT_NE(text.find(cell), std::string::npos) << cell;
}

// The right edge of the text drawn on a PDF's pages, in points, as pdftotext places its words.
double RightmostText(const std::string& path) {
    ProcessLaunch run;
    run.program = "pdftotext";
    run.args = {"-bbox", path, "-"};
    run.stdoutTarget = OutputTarget::Capture();
    const ProcessResult ended = RunProcess(run);
    double right = 0;
    static const std::regex word("xMax=\"([0-9.]+)\"");
    const std::string& html = ended.stdoutText;
    for (std::sregex_iterator it(html.begin(), html.end(), word), end; it != end; ++it)
        right = std::max(right, std::stod((*it)[1].str()));
    return right;
}

// A small result of a grid whose font is sized in pixels, as the SQL window's is, prints on one
// sheet; its lines and a 120-character editor line stay inside the paper's printable width on A4.
TEST_F(CommandsTest, PrintedResultsAndLinesFitTheirPage) {
    PdfDialogs pdf;
    ScopedAppDialogs use(&pdf);
    pdf.a4 = true;
    SqlRunStandIn* sql = OpenSql();
    QFont pixels = sql->SG1->font();
    pixels.setPixelSize(13);
    sql->SG1->setFont(pixels);
    ASSERT_EQ(sql->SG1->font().pointSize(), -1);
    StringGrid& g = sql->SG1->Grid();
    g.SetColCount(5);
    g.SetRowCount(4);
    g.SetRows(0, {"#Sr", "id", "name", "amount", "shipped"});
    g.SetRows(1, {"1", "1", "Adams", "120.50", "2026-01-05"});
    g.SetRows(2, {"2", "2", "Baker", "75.00", ""});
    g.SetRows(3, {"3", "3", "Brown", "310.25", "2026-02-11"});
    for (int c = 0; c < 5; ++c) g.SetColWidths(c, c == 0 ? 40 : 96);
    sql->SG1->setFocus();
    pdf.pdf = Path("result.pdf");
    services_->Print1Click();
    EXPECT_EQ(PdfPages(pdf.pdf), 1);
    const std::vector<PdfSheet> sheets = PdfSheets(PdfText(pdf.pdf));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_NE(sheets[0].body.find("Brown"), std::string::npos);

    QPrinter a4;
    a4.setPageSize(QPageSize(QPageSize::A4));
    const double edge = a4.pageLayout().paintRect(QPageLayout::Point).right();
    EXPECT_LE(RightmostText(pdf.pdf), edge);
    sql->RichEdit1->setPlainText(QString(120, 'x') + "\nshort");
    sql->RichEdit1->setFocus();
    pdf.pdf = Path("line.pdf");
    services_->Print1Click();
    EXPECT_GT(RightmostText(pdf.pdf), edge / 2);
    EXPECT_LE(RightmostText(pdf.pdf), edge);
}

// A result of many rows printed on A4: every sheet opens with the column titles and their rule.
TEST_F(CommandsTest, EveryPrintedSheetOfAResultHasItsTitles) {
    PdfDialogs pdf;
    ScopedAppDialogs use(&pdf);
    pdf.a4 = true;
    SqlRunStandIn* sql = OpenSql();
    StringGrid& g = sql->SG1->Grid();
    g.SetColCount(3);
    g.SetRowCount(301);
    g.SetRows(0, {"#Sr", "dbname", "growth_kb"});
    for (int r = 1; r <= 300; ++r) g.SetRows(r, {std::to_string(r), "db" + std::to_string(r), "7"});
    sql->SG1->setFocus();
    pdf.pdf = Path("titles.pdf");
    services_->Print1Click();
    const std::vector<PdfSheet> sheets = PdfSheets(PdfText(pdf.pdf));
    ASSERT_GT(sheets.size(), 2u);
    for (size_t k = 0; k < sheets.size(); ++k) {
        const QStringList body = QString::fromStdString(sheets[k].body).trimmed().split('\n');
        EXPECT_TRUE(body.value(0).contains("dbname") && body.value(0).contains("growth_kb")) << k;
        EXPECT_TRUE(body.value(1).trimmed().startsWith("------")) << k;
        EXPECT_TRUE(sheets[k].header.find("/" + std::to_string(sheets.size()) + " ") != std::string::npos)
            << sheets[k].header;
    }
    EXPECT_NE(sheets.back().body.find("db300"), std::string::npos);
}

// A script indented with tabs prints as the editor shows it: each tab to the next stop in blanks,
// and every line, its last word too, within the paper's printable width on A4.
TEST_F(CommandsTest, TabIndentedLinesPrintWhole) {
    PdfDialogs pdf;
    ScopedAppDialogs use(&pdf);
    pdf.a4 = true;
    SqlRunStandIn* sql = OpenSql();
    QStringList lines;
    for (int tabs : {4, 8}) {
        const QString words = QString("select %1 from t where").arg(tabs);
        QString line = QString(tabs, '\t') + words;
        while (line.size() < tabs + 94) line += " abcd";
        lines << line + QString(" LAST%1").arg(tabs);
    }
    lines << "\tx\ty";
    sql->RichEdit1->setPlainText(lines.join("\n"));
    sql->RichEdit1->setFocus();
    pdf.pdf = Path("tabs.pdf");
    services_->Print1Click();
    const std::string text = PdfText(pdf.pdf);
    EXPECT_NE(text.find("LAST4"), std::string::npos) << text;
    EXPECT_NE(text.find("LAST8"), std::string::npos) << text;
    QPrinter a4;
    a4.setPageSize(QPageSize(QPageSize::A4));
    EXPECT_LE(RightmostText(pdf.pdf), a4.pageLayout().paintRect(QPageLayout::Point).right());
    // The lines as laid out: tabs become blanks to stops every 8 characters.
    const PrintText laid = EditorPrintText(StringList{"\tx\ty", "ab\tc"}, 120);
    EXPECT_EQ(laid.lines[0], std::string(8, ' ') + "x" + std::string(7, ' ') + "y");
    EXPECT_EQ(laid.lines[1], "ab" + std::string(6, ' ') + "c");
    EXPECT_EQ(laid.textWidth, 17);
}

TEST_F(CommandsTest, GridCopyAndPaste) {
    SqlRunStandIn* sql = OpenSql();
    StringGrid& g = sql->SG1->Grid();
    g.SetColCount(3);
    g.SetRowCount(5);
    g.SetRows(1, {"1", "a", "b"});
    g.SetRows(2, {"2", "c", "d"});
    EXPECT_EQ(GridSelectionText(g, {1, 1, 2, 2}).text, "a\tb\t\r\nc\td\t\r\n");
    PasteGridText(g, "x\ty\r\nz");
    EXPECT_EQ(g.RowCount(), 5);
    EXPECT_EQ(g.ColCount(), 3);
    EXPECT_EQ(g.Rows(0), (std::vector<std::string>{"0", "x", "y"}));
    EXPECT_EQ(g.Cells(1, 1), "z");
    EXPECT_EQ(g.ColWidths(1), 8 * 1 + 5);
    PasteGridText(g, "1\n2\n3\n4\n5");
    EXPECT_EQ(g.RowCount(), 6);
}

// A copy pasted back gives the cells it was taken from: a value holding a tab, a quote or a line
// break is one cell again. A text whose quotes do not read as quoting (typed, or from elsewhere) is
// split on its tabs and line breaks as it stands.
TEST_F(CommandsTest, APastedCopyKeepsEachValueOneCell) {
    SqlRunStandIn* sql = OpenSql();
    StringGrid& g = sql->SG1->Grid();
    g.SetColCount(3);
    g.SetRowCount(4);
    g.SetRows(0, {"Sr#", "a", "b"});
    g.SetRows(1, {"1", "tab\there", "say \"hi\""});
    g.SetRows(2, {"2", "two\r\nlines", "plain"});
    const GridCopy copy = GridSelectionText(g, {1, 1, 2, 2});
    ASSERT_TRUE(copy.refused.empty());
    StringGrid back(3, 4);
    PasteGridText(back, copy.text);
    EXPECT_EQ(back.Cells(1, 0), "tab\there");
    EXPECT_EQ(back.Cells(2, 0), "say \"hi\"");
    EXPECT_EQ(back.Cells(1, 1), "two\r\nlines");
    EXPECT_EQ(back.Cells(2, 1), "plain");

    StringGrid typed(3, 4);
    PasteGridText(typed, "5\" pipe\t\"quoted\" word\nx");
    EXPECT_EQ(typed.Cells(1, 0), "5\" pipe");
    EXPECT_EQ(typed.Cells(2, 0), "\"quoted\" word");
    EXPECT_EQ(typed.Cells(1, 1), "x");
}

// Edit > Copy of a grid's cells takes what Save Result writes: the shown columns (not the hidden
// load number), a NULL as the empty field the save writes, a number without its layout blanks; a
// selection over a column whose cells show TEXT or IMAGE in place of values copies nothing and says
// why, and the clipboard keeps what it held.
TEST_F(CommandsTest, GridCopyTakesShownValuesAndRefusesWordsStandingForValues) {
    SqlRunStandIn* sql = OpenSql();
    StringGrid& g = sql->SG1->Grid();
    g.SetColCount(5);
    g.SetRowCount(3);
    g.SetRows(0, {"Sr#", "id", "note", "name", ""});
    g.SetRows(1, {"1", "    7", "first note", "NULL", "2"});
    g.SetRows(2, {"2", "   12", "", "ann", "1"});
    g.SetMark(1, 1, CellMark::Padded);
    g.SetMark(1, 2, CellMark::Padded);
    g.SetMark(3, 1, CellMark::Null);
    g.SetColWidths(4, 0);
    sql->SG1->setFocus();
    sql->SG1->SetSelection({1, 0, 4, 2});
    services_->Copy1Click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "id\tnote\tname\t\r\n7\tfirst note\t\t\r\n12\t\tann\t\r\n");

    g.SetCells(2, 1, "TEXT");
    g.SetCells(2, 2, "TEXT");
    g.SetMark(2, 0, CellMark::StandIn);
    QApplication::clipboard()->setText("kept");
    services_->Copy1Click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "kept");
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_EQ(dialogs_.Messages().back().rfind("Copy would write the words TEXT and IMAGE the grid shows "
                                               "for the values of note",
                                               0),
              0u);
    // The other columns, and the titles alone, copy as they are.
    const size_t said = dialogs_.Messages().size();
    sql->SG1->SetSelection({3, 1, 3, 2});
    services_->Copy1Click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "\t\r\nann\t\r\n");
    sql->SG1->SetSelection({1, 0, 3, 0});
    services_->Copy1Click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "id\tnote\tname\t\r\n");
    EXPECT_EQ(dialogs_.Messages().size(), said);
}

TEST_F(CommandsTest, StringToLinesAndCurrentDate) {
    SqlRunStandIn* sql = OpenSql();
    sql->RichEdit1->setPlainText("a\nb\nc");
    QTextCursor c = sql->RichEdit1->textCursor();
    c.setPosition(2);  // line b
    sql->RichEdit1->setTextCursor(c);
    dialogs_.Answer(DialogAnswer::Accept("--"));
    services_->StringToEOL1Click();
    EXPECT_EQ(sql->RichEdit1->toPlainText(), "a\nb--\nc--");
    c.setPosition(0);
    sql->RichEdit1->setTextCursor(c);
    services_->CurrentDate1Click();
    EXPECT_EQ(sql->RichEdit1->toPlainText().split("\n").size(), 4);
    EXPECT_EQ(sql->RichEdit1->toPlainText().split("\n")[1], "a");
}

TEST_F(CommandsTest, MenuEditCommandsLeaveReadOnlyTextAlone) {
    // A read-only editor, as the help viewer shows its topics.
    SqlRunStandIn* sql = OpenSql();
    const QString text = "first line\nsecond line";
    sql->RichEdit1->setPlainText(text);
    sql->RichEdit1->setReadOnly(true);
    sql->RichEdit1->setFocus();
    QTextCursor c = sql->RichEdit1->textCursor();
    c.setPosition(0);
    c.setPosition(5, QTextCursor::KeepAnchor);
    sql->RichEdit1->setTextCursor(c);
    QApplication::clipboard()->setText("pasted");
    services_->FindText = "line";
    services_->ReplaceWith = "LINE";
    services_->ReplaceMode = "A";
    services_->ReplaceScope = "G";
    services_->ReplaceDialog1Replace();
    dialogs_.Answer(DialogAnswer::Accept("--"));
    services_->StringToBOL1Click();
    dialogs_.Answer(DialogAnswer::Accept("--"));
    services_->StringToEOL1Click();
    services_->CurrentDate1Click();
    services_->Paste1Click();
    services_->Cut1Click();
    services_->Bold1Click();
    services_->AlignRight1Click();
    ApplyFont(sql->RichEdit1, QFont("Courier New", 20), Qt::black);
    EXPECT_EQ(sql->RichEdit1->toPlainText(), text);
    EXPECT_FALSE(sql->RichEdit1->document()->isUndoAvailable());
    // Cut of read-only text copies it.
    EXPECT_EQ(QApplication::clipboard()->text(), "first");
}

TEST_F(CommandsTest, FontGoesToTheSelectionOrTheWholeEditor) {
    SqlRunStandIn* sql = OpenSql();
    sql->RichEdit1->setPlainText("abc def");
    QTextCursor c = sql->RichEdit1->textCursor();
    c.setPosition(0);
    c.setPosition(3, QTextCursor::KeepAnchor);
    sql->RichEdit1->setTextCursor(c);
    QApplication::clipboard()->clear();  // the clipboard plays no part
    QFont big("Courier New", 20);
    ApplyFont(sql->RichEdit1, big, Qt::black);
    auto sizeAt = [&](int pos) {
        QTextCursor at(sql->RichEdit1->document());
        at.setPosition(pos);
        return at.charFormat().fontPointSize();
    };
    EXPECT_EQ(sizeAt(2), 20);
    EXPECT_NE(sizeAt(6), 20);
    c.clearSelection();
    sql->RichEdit1->setTextCursor(c);
    ApplyFont(sql->RichEdit1, QFont("Courier New", 14), Qt::black);
    EXPECT_EQ(sizeAt(2), 14);
    EXPECT_EQ(sizeAt(6), 14);
}

TEST_F(CommandsTest, MenuStateFollowsTheFocusedControl) {
    ServiceMenus menus;
    services_->BuildMenus(menus);
    SqlRunStandIn* sql = OpenSql();
    sql->RichEdit1->setFocus();
    services_->UpdateEditorMenus();
    EXPECT_TRUE(services_->Action("Bold1")->isEnabled());
    EXPECT_FALSE(services_->Action("SaveResult1")->isEnabled());
    sql->SG1->setFocus();
    services_->UpdateEditorMenus();
    EXPECT_EQ(services_->FocusedControlKind, "StringGrid");
    EXPECT_TRUE(services_->Action("SaveResult1")->isEnabled());
    EXPECT_FALSE(services_->Action("Bold1")->isEnabled());
    EXPECT_FALSE(services_->Action("GetRemoteFile1")->isEnabled());
    services_->WindowChanged("FBrisaEdit");
    EXPECT_TRUE(services_->Action("GetRemoteFile1")->isEnabled());
    EXPECT_TRUE(services_->Action("Save1")->isEnabled());
    services_->EnableServerMenus("REPSYBASE");
    EXPECT_FALSE(services_->Action("DBAdmin1")->isEnabled());
    EXPECT_TRUE(services_->Action("SBDBAdmin")->isEnabled());
}

TEST_F(CommandsTest, CaptureScreenNamesThePictureByServerTypeAndWindow) {
    host_->session.CurrentTypeCode = "ORA";
    host_->session.SelectedWindowKey = "SQL2";
    services_->CaptureScreen1Click();
    EXPECT_TRUE(FileExists(Path("OSQL2.bmp")));
    EXPECT_TRUE(host_->PaneHas("InfoImage saved to < OSQL2.bmp >"));
}

TEST_F(CommandsTest, HandOffFilesArePrivate) {
    SqlRunStandIn* sql = OpenSql();
    sql->SG1->Grid().SetRows(0, {"", "secret"});
    struct Case {
        std::string file;
        std::function<void()> write;
    } cases[] = {
        {"childinsert9",
         [&] {
             dialogs_.Answer(DialogAnswer::Accept(Path("data/x.sql")));
             services_->File2Click();
         }},
        {"SQL1.txt", [&] { ServeSlot("ShowCmp,SQL1,dump.txt"); }},
        {"qjakill", [&] { ClickAgentItem("StopAgent", dir_); }},
    };
    for (const Case& c : cases) {
        c.write();
        struct stat st {};
        ASSERT_EQ(::stat(Path(c.file).c_str(), &st), 0) << c.file;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << c.file;
    }
}

TEST_F(CommandsTest, AboutBoxShowsTheProgramDateAndTheDateCardClosesLikeExit) {
    std::filesystem::create_directories(Path("bin"));
    ASSERT_TRUE(WriteFileAtomic(Path("bin/velmora"), "x").ok());
    std::tm march{};
    march.tm_year = 110;
    march.tm_mon = 2;
    march.tm_mday = 5;
    march.tm_hour = 12;
    march.tm_isdst = -1;
    const utimbuf times{std::mktime(&march), std::mktime(&march)};
    ASSERT_EQ(::utime(Path("bin/velmora").c_str(), &times), 0);
    struct Case {
        std::string order;
        bool program;
        std::string shown;
    } cases[] = {{"d", true, "5/3/2010"}, {"m", true, "3/5/2010"}, {"d", false, "LRelDate"}};
    for (const Case& c : cases) {
        if (!c.program) std::filesystem::remove(Path("bin/velmora"));
        FData->DateOrderSlot = c.order;
        services_->AboutVelmora1Click();
        TFAbout* about = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* a = qobject_cast<TFAbout*>(w); a && a->isVisible()) about = a;
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->LRelDate->text().toStdString(), c.shown) << c.order;
        about->close();
        QApplication::processEvents();
    }

    // The card's close box posts its own key, as Exit does.
    services_->Launch("SybDate1");
    auto* card = qobject_cast<TFSybDate*>(host_->ActiveModuleWindow());
    ASSERT_NE(card, nullptr);
    FData->CloseNoticeSlot.Clear();
    card->parentWidget()->close();
    EXPECT_EQ(FData->CloseNoticeSlot.Take(), "SybDate1");
}

// A real FTP server on loopback, serving a folder with one file.
class FtpTest : public ServicesTest {
  protected:
    void SetUp() override {
        ServicesTest::SetUp();
        std::filesystem::create_directories(Path("remote/sub"));
        ASSERT_TRUE(WriteFileAtomic(Path("remote/sub/a.sql"), "select 1\r\ngo\r\n").ok());
        server_ = std::make_unique<ftpserver::FtpServer>(Path(""));
        server_->AddUser({"dba", "pw 9", Path("remote"), "elr"});
        ASSERT_TRUE(server_->Start().ok()) << server_->Log();
        port_ = server_->port();
    }
    void TearDown() override {
        server_.reset();
        ServicesTest::TearDown();
    }
    // Waits until no fetch is running (their ends arrive as events); false when one never ends.
    bool WaitForFetches() {
        for (int i = 0; i < 3000 && services_->FetchesRunning() > 0; ++i) {
            QApplication::processEvents(QEventLoop::AllEvents, 10);
            if (services_->FetchesRunning() > 0) ::usleep(10000);
        }
        return services_->FetchesRunning() == 0;
    }
    // Serves the request and waits for the fetch to end; true when it saved the file.
    bool Fetch(const StringList& request) {
        const size_t before = host_->pane.size();
        Post(request);
        if (!WaitForFetches()) return false;
        for (size_t i = before; i < host_->pane.size(); ++i)
            if (host_->pane[i].find(" saved as ") != std::string::npos) return true;
        return false;
    }
    // Names in data/ that are neither given nor the fetched files: left-over temporaries.
    std::vector<std::string> Strays(const std::set<std::string>& expected) {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(Path("data")))
            if (!expected.count(e.path().filename().string())) out.push_back(e.path().filename().string());
        return out;
    }
    int port_ = 0;
    std::unique_ptr<ftpserver::FtpServer> server_;
};

TEST_F(FtpTest, FetchesIntoDataAndHandsTheFileToTheEditor) {
    const std::string port = std::to_string(port_);
    ASSERT_TRUE(Fetch({"ftpparam99", "127.0.0.1", port, "dba", "pw 9", "/sub/a.sql"}));
    std::string text;
    ASSERT_TRUE(ReadFileText(Path("data/a.sql"), text).ok());
    EXPECT_EQ(text, "select 1\r\ngo\r\n");
    std::vector<std::string> handoff;
    ASSERT_TRUE(ReadTextLines(Path("childinsert91"), handoff).ok());
    EXPECT_EQ(handoff, std::vector<std::string>{"data/a.sql"});
    struct stat st {};
    ASSERT_EQ(::stat(Path("childinsert91").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The editor's timer takes it.
    host_->factories[kBrisaEditKind] = CreateBrisaEdit;
    auto* edit = qobject_cast<TFBrisaEdit*>(host_->OpenModuleWindow("BEdit", true));
    edit->Timer1Timer();
    ASSERT_TRUE(PumpUntil([&] { return !DocumentLoading(*edit); }));
    EXPECT_FALSE(FileExists(Path("childinsert91")));
    EXPECT_EQ(edit->RichEdit1->toPlainText(), "select 1\ngo\n");

    // An existing file is replaced only when the user says so.
    dialogs_.Answer(DialogAnswer::No());
    EXPECT_FALSE(Fetch({"ftpparam99", "127.0.0.1", port, "dba", "pw 9", "/sub/a.sql"}));
    EXPECT_EQ(dialogs_.Messages().back(), "File Already Exists, Overwrite It ?");
    for (const std::string& l : host_->pane) EXPECT_EQ(l.find("pw 9"), std::string::npos);
}

TEST_F(FtpTest, TwoFilesOfOneNameNeverMixAndTheQuestionComesWhenTheFileIsHere) {
    struct RestoreUmask {
        mode_t old;
        ~RestoreUmask() { ::umask(old); }
    } restore{::umask(077)};
    const std::string port = std::to_string(port_);
    std::filesystem::create_directories(Path("remote/a"));
    std::filesystem::create_directories(Path("remote/b"));
    ASSERT_TRUE(WriteFileAtomic(Path("remote/a/x.txt"), "from a\r\n").ok());
    ASSERT_TRUE(WriteFileAtomic(Path("remote/b/x.txt"), "from b\r\n").ok());

    // While /a/x.txt is fetched, a second fetch of the same local name is refused.
    Post({"ftpparam99", "127.0.0.1", port, "dba", "pw 9", "/a/x.txt"});
    Post({"ftpparam99", "127.0.0.1", port, "dba", "pw 9", "/b/x.txt"});
    EXPECT_TRUE(host_->PaneHas("Error: data/x.txt is still being fetched"));
    ASSERT_TRUE(WaitForFetches());
    EXPECT_TRUE(dialogs_.Asked().empty());
    std::string text;
    ASSERT_TRUE(ReadFileText(Path("data/x.txt"), text).ok());
    EXPECT_EQ(text, "from a\r\n");
    // A new file takes the umask (077 for the workbench and its children).
    struct stat st {};
    ASSERT_EQ(::stat(Path("data/x.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::chmod(Path("data/x.txt").c_str(), 0640);

    // The name is taken: the question comes once the other file is downloaded, and No keeps it.
    dialogs_.Answer(DialogAnswer::No());
    Post({"ftpparam99", "127.0.0.1", port, "dba", "pw 9", "/b/x.txt"});
    EXPECT_TRUE(dialogs_.Asked().empty());
    ASSERT_TRUE(WaitForFetches());
    EXPECT_EQ(dialogs_.Messages(), std::vector<std::string>{"File Already Exists, Overwrite It ?"});
    ASSERT_TRUE(ReadFileText(Path("data/x.txt"), text).ok());
    EXPECT_EQ(text, "from a\r\n");
    EXPECT_EQ(Strays({"x.txt"}), std::vector<std::string>{});

    dialogs_.Answer(DialogAnswer::Yes());
    EXPECT_TRUE(Fetch({"ftpparam99", "127.0.0.1", port, "dba", "pw 9", "/b/x.txt"}));
    ASSERT_TRUE(ReadFileText(Path("data/x.txt"), text).ok());
    EXPECT_EQ(text, "from b\r\n");
    // A replaced file keeps its mode.
    ASSERT_EQ(::stat(Path("data/x.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Strays({"x.txt"}), std::vector<std::string>{});

    // A failed fetch leaves nothing behind either.
    EXPECT_FALSE(Fetch({"ftpparam99", "127.0.0.1", port, "dba", "pw 9", "/b/none.txt"}));
    EXPECT_EQ(Strays({"x.txt"}), std::vector<std::string>{});
}

TEST_F(FtpTest, FailuresAreReportedAndEndTheRequest) {
    const std::string port = std::to_string(port_);
    struct Case {
        StringList request;
        std::string message;
        bool fetches;
    } cases[] = {
        {{"ftpparam99", "127.0.0.1", "port", "dba", "pw 9", "/sub/a.sql"}, "is not a number", false},
        {{"ftpparam99", "127.0.0.1", port, "dba", "pw 9", "/sub/missing.sql"}, "failed", true},
        {{"ftpparam99", "127.0.0.1", port, "dba", "wrong", "/sub/a.sql"}, "Error:", true},
        // The fetch lands in the data folder, where a program's file name is the user's; a name that
        // names no file is refused.
        {{"ftpparam99", "127.0.0.1", port, "dba", "pw 9", "/sub/.."}, "cannot be saved", false},
    };
    for (const Case& c : cases) {
        host_->pane.clear();
        if (c.fetches) {
            EXPECT_FALSE(Fetch(c.request));
        } else {
            Post(c.request);
        }
        EXPECT_TRUE(host_->PaneHas(c.message)) << c.request.Text();
        EXPECT_FALSE(FileExists(Path("childinsert91")));
        for (const std::string& l : host_->pane) EXPECT_EQ(l.find("pw 9"), std::string::npos);
    }
}

}  // namespace
