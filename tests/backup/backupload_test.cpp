// The backup window offscreen on the isql stand-in and the real kvosql: compose, save, pick, run,
// the monitor's ticks, the history and logs; stops, closes and failures of the run.
#include "backup/backupload.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QThread>
#include <QTimer>
#include <filesystem>

#include "common/client/clientcommand.h"
#include "common/kvo/kvorunner.h"
#include "common/kvo/recordfile.h"
#include "common/kvo/repotables.h"
#include "common/session/sessionrecord.h"
#include "common/sqltext/sessionkill.h"
#include "platform/files/files.h"
#include "platform/process/workers.h"
#include "platform/text/datetime.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/scripteddialogs.h"
#include "platform/ui/stringgrid.h"
#include "platform/ui/stringgridview.h"
#include "tests/support/besidework.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/hostile/hostile.h"
#include "tests/support/kvorun.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/rungrace.h"
#include "tests/support/tempdir.h"
#include "tests/support/testpaths.h"
#include "tests/support/unreachedentry.h"

namespace {

// The first line of the session kill of 17, which checks 17 is still the session listed.
const char* const kKillOf17 = "if exists (select 1 from master..sysprocesses where spid = 17";

using Lines = std::vector<std::string>;
using clientstandin::StandinFixture;

// The server of the tests: the database check, the sizes, sessions, the dump and the load.
const char* kServer = R"([isql]
password secret
match sysusers
match distinct
result one
row 1

[isql]
password secret
match sysusages
result size:n
row 102400

[isql]
password secret
match select convert(varchar(12),spid)
result spid login host started
row 17 | joe | h1 | Jan  1 2026 10:00:00:000AM
row 18 | ann | h2 | Jan  1 2026 10:01:00:000AM

[isql]
password secret
match headeronly
| This is a database dump of database ID 5, name 'sales', from lsize=20000 x
)";

std::string Section(const std::string& body) {
    return std::string(kServer) + "\n[isql]\npassword secret\n" + body;
}

// The Backup Server's answer to the header read of a dump file that is not there yet.
const char* kNoDumpFile = R"([isql]
password secret
match load Tran
match headeronly
| Backup Server: 4.141.2.40: [11] The 'open' call failed: error number 2 (No such file or directory).
msg 8009 16 1 Error encountered by Backup Server.  Please refer to Backup Server messages for details.
)";

const char* kDumpOutput = R"(match Dump Database
delay 20
| Backup Server: 4.41.1.1: Database sales: 10240 kilobytes DUMPED.
| Backup Server: 4.41.1.1: Database sales: 20480 kilobytes DUMPED.
| Backup Server: 3.42.1.1: DUMP is complete (database sales).
)";

// The folder the Data Pump stand-ins write their logfile into, as the server's DIRECTORY.
class ScopedServerDir {
  public:
    explicit ScopedServerDir(const std::string& dir) {
        setenv("VELMORA_CLIENT_DATAPUMP_DIR", dir.c_str(), 1);
    }
    ~ScopedServerDir() { unsetenv("VELMORA_CLIENT_DATAPUMP_DIR"); }
};

class BackupWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "backupload_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        std::filesystem::create_directory(dir_ / "bin");
        std::filesystem::create_symlink(std::string(VELMORA_BIN) + "/kvosql", dir_ / "bin/kvosql");
        ASSERT_TRUE(
            kvo::CreateRepositoryFile(dir_ / "velmora.sdb", "~SYBASE~s~d~sa~pw~~~14/12/2026 10:00:00")
                .ok());
        KvoRunOptions o;
        o.installDir = dir_.path();
        for (const std::string& t : RepositoryTableNames())
            ASSERT_TRUE(RunKvoSql("velmora.sdb", "brisain.sql", RepositoryTableScript(t), o).ok());
        data_.InstallDirSlot = dir_.path();
        data_.IsqlSlot = clientstandin::ToolPath("isql");
        data_.ServerSlot = "SYBPROD";
        data_.LoginSlot = "sa";
        data_.PasswordSlot = "secret";
        data_.ServerTypeSlot = "SYB125";
        data_.WindowKeySlot = "BackupLoad1";
        FData = &data_;
        FParams = &params_;
        SetAppDialogs(&dialogs_);
    }
    void TearDown() override {
        SetAppDialogs(nullptr);
        FData = nullptr;
        FParams = nullptr;
    }

    // Composes a dump of sales to one file, saves it as `name` and picks it.
    void SaveAndPick(TFBackupLoad& w, const std::string& name, const std::string& suffix = "") {
        // A change of the name resets the panel: the name comes first.
        w.CBNameS->setEditText(QString::fromStdString(name));
        w.CBDatabaseS->setEditText("sales");
        w.ELocS->setText(QString::fromStdString(dir_ / "sales.dmp"));
        w.SBLocSClick();
        w.CBSuffixS->setCurrentText(QString::fromStdString(suffix));
        ASSERT_TRUE(w.SBAdd->isEnabled());
        SaveComposedAndPick(w, name);
        ASSERT_TRUE(w.SBRun->isEnabled());
    }
    // Saves the two lines composed as `name`, lists the names and picks it again.
    void SaveComposedAndPick(TFBackupLoad& w, const std::string& name) {
        w.SBAddClick();
        ASSERT_EQ(dialogs_.Messages().back(), "Record Added ... (2 rows)");
        w.CBNameS->showPopup();
        w.CBNameS->hidePopup();
        w.CBNameS->setEditText("");
        w.CBNameS->setEditText(QString::fromStdString(name));
    }
    // A load of sales from one file keeping its users, saved as "reload" and picked.
    void ComposeKeepingLoad(TFBackupLoad& w) {
        w.RBLoadDBS->setChecked(true);
        w.CBNameS->setEditText("reload");
        w.CBDatabaseS->setEditText("sales");
        w.ELocS->setText(QString::fromStdString(dir_ / "sales.dmp"));
        w.SBLocSClick();
        w.CBoxAGUS->setChecked(true);
        SaveComposedAndPick(w, "reload");
    }
    // Saves the Oracle panel's definition as `name`, lists the names and picks it again.
    void SaveOracleAndPick(TFBackupLoad& w, const std::string& name) {
        w.SBAddClick();
        w.CBNameO->showPopup();
        w.CBNameO->hidePopup();
        w.CBNameO->setEditText("");
        w.CBNameO->setEditText(QString::fromStdString(name));
        ASSERT_TRUE(w.SBRun->isEnabled());
    }
    // Calls the monitor's tick until the run has ended (at most 60 s: sanitizers under load are slow).
    void TickUntilEnded(TFBackupLoad& w) {
        QPointer<TFBackupLoad> alive(&w);
        QElapsedTimer t;
        t.start();
        while (alive && alive->RunInProgress() && t.elapsed() < 60000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (alive) alive->Timer25Timer();
        }
    }
    // Runs the picked definition to its end: the final script the client read.
    std::optional<Lines> RunToTheEnd(TFBackupLoad& w, const StandinFixture& clients) {
        EXPECT_TRUE(w.SBRun->isEnabled());
        dialogs_.Answer(DialogAnswer::Yes());
        w.SBRunClick();
        TickUntilEnded(w);
        EXPECT_EQ(w.StatusText(0), "Process Complete");
        return clients.Log().back().File("BackupLoad19.sql");
    }
    std::string Read(const std::string& name) const {
        std::string text;
        ReadFileText(dir_ / name, text);
        return text;
    }
    Lines GridColumn(TFBackupLoad& w, int col) {
        Lines out;
        for (int r = 0; r < w.SG1->Grid().RowCount(); ++r) out.push_back(w.SG1->Grid().Cells(col, r));
        return out;
    }
    static bool Has(const Lines& lines, const std::string& text) {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    TempDir dir_{"velmora-backup-"};
    TFData data_;
    TFParams params_;
    ScriptedDialogs dialogs_;
};

TEST_F(BackupWindowTest, AseDumpRunsEndToEnd) {
    StandinFixture clients(Section(kDumpOutput));
    TFBackupLoad w("BackupLoad1");
    EXPECT_EQ(w.PanelCode(), "S");
    EXPECT_TRUE(w.PSybase->isVisibleTo(&w));
    EXPECT_FALSE(w.SBRun->isEnabled());
    SaveAndPick(w, "nightly", "YY");
    const std::string yy = DateSuffix("YY", Now());
    // The engine keeps values trimmed: the leading blank of the second line is not stored.
    EXPECT_EQ(w.RESyntax->toPlainText().toStdString(),
              "Dump Database sales\nTO '" + (dir_ / "sales.dmp") + "'");

    dialogs_.Answer(DialogAnswer::Yes());
    w.SBRunClick();
    EXPECT_TRUE(w.Monitoring());
    EXPECT_FALSE(w.SBRun->isEnabled());
    TickUntilEnded(w);
    EXPECT_EQ(w.StatusText(0), "Process Complete");
    EXPECT_TRUE(w.SBRun->isEnabled());
    // 100 MB used plus a tenth, in KB, is the bar's end.
    EXPECT_EQ(w.ProgressBar1->maximum(), 112640);
    const Lines grid = GridColumn(w, 1);
    EXPECT_TRUE(Has(grid, "20480 kilobytes DUMPED."));
    EXPECT_TRUE(Has(grid, "TO '" + (dir_ / "sales.dmp") + "." + yy + "'"));

    // The final script carries the suffix in the file name; the password never is an argument.
    const std::vector<clientstandin::LogRecord> log = clients.Log();
    ASSERT_GE(log.size(), 3u);
    const clientstandin::LogRecord& last = log.back();
    const auto script = last.File("BackupLoad19.sql");
    ASSERT_TRUE(script);
    EXPECT_EQ(*script, (Lines{"use master", "go", "Dump Database sales",
                              "TO '" + (dir_ / "sales.dmp") + "." + yy + "'", "go"}));
    for (const auto& rec : log) {
        EXPECT_EQ(rec.passwordFrom, "stdin");
        for (const std::string& a : rec.args) EXPECT_EQ(a.find("secret"), std::string::npos);
    }
    // History, run log and progress log.
    const std::string hist = Read("dlhist.dat");
    EXPECT_EQ(hist.rfind("DD,SYBPROD,\"nightly\",\"sales\",0:0:", 0), 0u) << hist;
    EXPECT_NE(Read("nightly.log").find("DUMP is complete"), std::string::npos);
    EXPECT_NE(Read("bnr.log").find("Dump Database sales"), std::string::npos);
    EXPECT_TRUE(FileExists(dir_ / "nightly.log9"));
    // The loaded definition shows its last run.
    w.CBNameS->setEditText("");
    w.CBNameS->setEditText("nightly");
    EXPECT_EQ(w.StatusText(0).rfind("Last Run: ", 0), 0u);

    // History shows this definition's runs; Clear keeps the other definitions' lines.
    const std::string other = "LD,SYBPROD,\"nightly\",\"sales\",0:0:1,\"01/02/2024\"";
    ASSERT_TRUE(AppendToFile(dir_ / "dlhist.dat", other + "\r\n").ok());
    w.SBHistClick();
    EXPECT_EQ(w.SG1->Grid().Rows(0), (Lines{"Sr#", "Duration(HH:MM:SS)", "Date", "Outcome"}));
    EXPECT_EQ(w.SG1->Grid().Cells(3, 1), "Process Complete");
    EXPECT_EQ(w.SG1->Grid().Cells(0, 1), "1");
    EXPECT_EQ(w.SG1->Grid().Cells(0, 2), "");
    EXPECT_EQ(w.SBHist->text().toStdString(), "Clear");
    // A run of another definition ending while the question is open keeps its line.
    const std::string meanwhile = "DD,SYBPROD,\"weekly\",\"sales\",0:0:3,\"01/03/2024\",\"Process Failed\"";
    DialogAnswer yes = DialogAnswer::Yes();
    yes.meanwhile = [&] { ASSERT_TRUE(AppendToFile(dir_ / "dlhist.dat", meanwhile + "\r\n").ok()); };
    dialogs_.Answer(std::move(yes));
    w.SBHistClick();
    EXPECT_EQ(Read("dlhist.dat"), other + "\r\n" + meanwhile + "\r\n");

    // List covers every server of the kind; Help asks for its topic.
    w.SBListClick();
    EXPECT_EQ(w.SG1->Grid().Rows(0), (Lines{"Sr#", "Server", "Database", "DevType", "Name"}));
    EXPECT_EQ(w.SG1->Grid().Rows(1), (Lines{"1", "SYBPROD", "sales", "File", "nightly"}));
    EXPECT_FALSE(w.SBRun->isEnabled());
    w.SBHelpClick();
    EXPECT_EQ(Read("help9.txt"), "DBMS\r\nBackupRestore\r\n");
    EXPECT_EQ(data_.CommandSlot.Front(), "ShowHelp");
}

// Names real servers hold reach the client delimited and come back from the store as saved: a reserved
// word, a name with a hyphen and a name of 30 characters as the database, "^" in the dump's path. The
// definition keeps brackets; ASE before 15.0 gets double quotes under quoted_identifier instead.
TEST_F(BackupWindowTest, HostileDatabaseNamesRunAsComposed) {
    struct Case {
        std::string type, database, composed, sent;
    };
    const std::string db30 = hostile::Padded("sales_", 30);
    const Case cases[] = {
        {"SYB157", "user", "Dump Database [user]", "Dump Database [user]"},
        {"SYB157", "sales-2024", "Dump Database [sales-2024]", "Dump Database [sales-2024]"},
        {"SYB125", "order", "Dump Database [order]", "Dump Database \"order\""},
        {"SYB125", "sales-2024", "Dump Database [sales-2024]", "Dump Database \"sales-2024\""},
        {"SYB125", db30, "Dump Database " + db30, "Dump Database " + db30}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + " " + c.database);
        data_.ServerTypeSlot = c.type;
        StandinFixture clients(Section(kDumpOutput));
        TFBackupLoad w("BackupLoad1");
        const std::string name = "hostile" + std::to_string(++n);
        const std::string path = dir_ / "a^b.dmp";
        w.CBNameS->setEditText(QString::fromStdString(name));
        w.CBDatabaseS->setEditText(QString::fromStdString(c.database));
        w.ELocS->setText(QString::fromStdString(path));
        w.SBLocSClick();
        EXPECT_EQ(w.RESyntax->toPlainText().toStdString(), c.composed + "\n TO '" + path + "'");
        SaveComposedAndPick(w, name);
        EXPECT_EQ(w.CBDatabaseS->currentText().toStdString(), c.database);
        EXPECT_EQ(w.RESyntax->toPlainText().toStdString(), c.composed + "\nTO '" + path + "'");
        const auto script = RunToTheEnd(w, clients);
        ASSERT_TRUE(script);
        Lines expected = {"use master", "go", c.sent, "TO '" + path + "'", "go"};
        if (c.sent != c.composed) expected.insert(expected.begin() + 2, {"set quoted_identifier on", "go"});
        EXPECT_EQ(*script, expected);
        // The catalogue reads take the name as a literal.
        bool literal = false;
        for (const auto& rec : clients.Log())
            if (const auto read = rec.File("BackupLoad19.sql"))
                for (const std::string& l : *read)
                    if (l.find("'" + c.database + "'") != std::string::npos) literal = true;
        EXPECT_TRUE(literal);
    }
}

// A statement typed into the command text, saved under `name` for operation `op` and picked again.
static void SaveTypedAndPick(TFBackupLoad& w, ScriptedDialogs& dialogs, const std::string& op,
                             const std::string& name, const std::string& database, const Lines& lines,
                             const std::string& suffix = "") {
    (op == "LD" ? w.RBLoadDBS : op == "DT" ? w.RBDumpTranS : w.RBDumpDBS)->setChecked(true);
    w.CBNameS->setEditText(QString::fromStdString(name));
    w.CBDatabaseS->setEditText(QString::fromStdString(database));
    w.CBSuffixS->setCurrentText(QString::fromStdString(suffix));
    std::string text;
    for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
    w.RESyntax->setPlainText(QString::fromStdString(text));
    w.SBAddClick();
    ASSERT_EQ(dialogs.Messages().back(), "Record Added ... (" + std::to_string(lines.size()) + " rows)");
    w.CBNameS->showPopup();
    w.CBNameS->hidePopup();
    w.CBNameS->setEditText("");
    w.CBNameS->setEditText(QString::fromStdString(name));
}

// Run dates every file its statement names, whatever stands after the file on its line, as the agent
// does: a remote backup server, a WITH clause, a comment before the file, a "$" in it.
TEST_F(BackupWindowTest, RunDatesEveryFileTheStatementNames) {
    const std::string yy = DateSuffix("YY", Now());
    const std::string d = dir_.path();
    struct Case {
        std::string op;
        Lines lines, sent;
    };
    const Case cases[] = {
        {"DD",
         {"Dump Database sales", "TO '" + d + "/a.dmp' AT BS2", "Stripe on '" + d + "/b.dmp' AT BS2"},
         {"Dump Database sales", "TO '" + d + "/a.dmp." + yy + "' AT BS2",
          "Stripe on '" + d + "/b.dmp." + yy + "' AT BS2"}},
        {"DT",
         {"Dump Tran sales TO '" + d + "/t.trn' WITH no_truncate"},
         {"Dump Tran sales TO '" + d + "/t.trn." + yy + "' WITH no_truncate"}},
        {"DD",
         {"Dump Database sales TO /* today's */ '" + d + "/c.$YY'"},
         {"Dump Database sales TO /* today's */ '" + d + "/c." + yy + "'"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        StandinFixture clients(kNoDumpFile + Section(kDumpOutput));
        TFBackupLoad w("BackupLoad1");
        SaveTypedAndPick(w, dialogs_, c.op, "dated" + std::to_string(++n), "sales", c.lines, "YY");
        const auto script = RunToTheEnd(w, clients);
        ASSERT_TRUE(script);
        Lines expected = {"use master", "go"};
        expected.insert(expected.end(), c.sent.begin(), c.sent.end());
        expected.push_back("go");
        EXPECT_EQ(*script, expected);
    }
}

// Each Run of a dated definition is dated when it starts: a Dump Tran run again a minute later writes
// a file of its own, not the earlier run's, so no dump of the log chain is overwritten.
TEST_F(BackupWindowTest, TwoRunsAMinuteApartWriteTwoFiles) {
    StandinFixture clients(kNoDumpFile + Section(kDumpOutput));
    TFBackupLoad w("BackupLoad1");
    DateTime now{2026, 1, 12, 23, 0, 0, 0};
    w.SetClock([&now] { return now; });
    SaveTypedAndPick(w, dialogs_, "DT", "logs", "sales", {"Dump Tran sales TO '" + (dir_ / "t.trn") + "'"},
                     "HHMI");
    Lines files;
    for (int run = 0; run < 2; ++run) {
        const auto script = RunToTheEnd(w, clients);
        ASSERT_TRUE(script);
        files.push_back((*script)[2]);
        now.minute += 1;
    }
    EXPECT_EQ(files, (Lines{"Dump Tran sales TO '" + (dir_ / "t.trn") + ".2300'",
                            "Dump Tran sales TO '" + (dir_ / "t.trn") + ".2301'"}));
}

// A dated ASE load at 03:00 on a suffix of the day, its Backup Server's folder out of reach: the server
// reads the header of each day's dump back from the run's, and the window proposes the one of this
// cycle by its own date (last night's, not last month's under today's name), which the DBA may change.
// Given up, nothing is ended or loaded; taken, that dump is loaded, its header not read again.
TEST_F(BackupWindowTest, ADatedLoadProposesTheDumpOfThisCycleByItsDate) {
    const std::string header =
        "match headeronly\nmatch '" + (dir_ / "s.dmp.") +
        "%s'\n"
        "| This is a database dump of database ID 5, name 'sales', from %s. ASE version: x\n"
        "| segmap: 0x00000003 lstart=0 lsize=20000 unrsvd=1\n";
    const auto dated = [&](const std::string& value, const std::string& date) {
        std::string section = "\n[isql]\npassword secret\n" + header;
        section.replace(section.find("%s"), 2, value);
        section.replace(section.find("%s"), 2, date);
        return section;
    };
    StandinFixture clients(
        dated("18", "Nov 18 2026 11:01PM") + dated("17", "Dec 17 2026 11:01PM") +
        "\n[isql]\npassword secret\nmatch headeronly\nmsg 8009 16 1 Error encountered by "
        "Backup Server.\n" +
        Section("match Load Database\n| Backup Server: LOAD is complete (database sales).\n"));
    TFBackupLoad w("BackupLoad1");
    w.SetClock([] { return DateTime{2026, 12, 18, 3, 0, 0, 0}; });
    SaveTypedAndPick(w, dialogs_, "LD", "nightly", "sales",
                     {"Load Database sales", "From '" + (dir_ / "s.dmp") + "'"}, "DD");
    const auto loads = [&] {
        size_t n = 0;
        for (const auto& rec : clients.Log())
            if (const auto f = rec.File("BackupLoad19.sql"))
                n += Has(*f, "From '" + (dir_ / "s.dmp")) && !Has(*f, "headeronly") ? 1 : 0;
        return n;
    };
    dialogs_.Answer(DialogAnswer::Cancel());
    w.SBRunClick();
    EXPECT_NE(dialogs_.Last().text.find("the date of the dump to load"), std::string::npos)
        << dialogs_.Last().text;
    EXPECT_EQ(dialogs_.Last().value, "17");
    EXPECT_EQ(loads(), 0u);
    for (const auto& rec : clients.Log())
        if (const auto f = rec.File("BackupLoad19.sql")) EXPECT_FALSE(Has(*f, "kill")) << "killed";
    const size_t before = clients.Log().size();
    dialogs_.Answer(DialogAnswer::Accept());
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBRunClick();
    TickUntilEnded(w);
    EXPECT_EQ(w.StatusText(0), "Process Complete");
    const auto script = clients.Log().back().File("BackupLoad19.sql");
    ASSERT_TRUE(script);
    EXPECT_TRUE(Has(*script, "From '" + (dir_ / "s.dmp") + ".17'"));
    // The two days read again, the load's header check taken from the read that found it.
    size_t reads = 0;
    const auto log = clients.Log();
    for (size_t i = before; i < log.size(); ++i)
        if (const auto f = log[i].File("BackupLoad19.sql")) reads += Has(*f, "headeronly") ? 1 : 0;
    EXPECT_EQ(reads, 2u);
}

// A load naming sales while the Database box says hr is refused before anything runs: no session of
// hr is killed, no copy of hr's users is made, sales is not loaded.
TEST_F(BackupWindowTest, ALoadWhoseBoxNamesAnotherDatabaseIsRefused) {
    StandinFixture clients(Section("match Load Database\n| loaded\n"));
    TFBackupLoad w("BackupLoad1");
    SaveTypedAndPick(w, dialogs_, "LD", "mixed", "hr",
                     {"Load Database sales", "From '" + (dir_ / "s.dmp") + "'"});
    w.CBoxAGUS->setChecked(true);
    ASSERT_TRUE(w.SBRun->isEnabled());
    const size_t runs = clients.Log().size();
    w.SBRunClick();
    EXPECT_EQ(dialogs_.Messages().back(),
              "The statement acts on database sales, but the definition's database is hr: correct one of "
              "them, the "
              "run is refused.");
    EXPECT_EQ(w.StatusText(0), "Process Failed");
    EXPECT_EQ(clients.Log().size(), runs);
    EXPECT_FALSE(w.RunInProgress());
    EXPECT_TRUE(w.SBRun->isEnabled());
}

// A name or a path that holds "nolog" is no option: the load kills the sessions, checks the size and
// the header and offers its boxes; only a WITH listonly makes it a listing.
TEST_F(BackupWindowTest, OptionsAreTheWithClauseOnly) {
    StandinFixture clients(Section("match Load Database\n| loaded\n"));
    TFBackupLoad w("BackupLoad1");
    const std::string dump = dir_ / "nologging/technology.dmp";
    SaveTypedAndPick(w, dialogs_, "LD", "tech", "technology",
                     {"Load Database technology", "From '" + dump + "'"});
    EXPECT_TRUE(w.CBoxOnlineS->isVisibleTo(&w));
    EXPECT_TRUE(w.CBoxAGUS->isVisibleTo(&w));
    w.CBoxOnlineS->setChecked(false);
    w.CBoxAGUS->setChecked(false);
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBRunClick();
    TickUntilEnded(w);
    EXPECT_EQ(w.StatusText(0), "Process Complete");
    bool header = false, kill = false;
    for (const auto& rec : clients.Log())
        if (const auto script = rec.File("BackupLoad19.sql")) {
            header |= std::find(script->begin(), script->end(), "From '" + dump + "' with headeronly") !=
                      script->end();
            kill |= std::find(script->begin(), script->end(), "  kill 17") != script->end();
        }
    EXPECT_TRUE(header);
    EXPECT_TRUE(kill);

    SaveTypedAndPick(w, dialogs_, "LD", "techlist", "technology",
                     {"Load Database technology", "From '" + dump + "' WITH listonly"});
    EXPECT_FALSE(w.CBoxOnlineS->isVisibleTo(&w));
    EXPECT_FALSE(w.CBoxAGUS->isVisibleTo(&w));
}

// A load with a WITH clause of its own: the header check puts headeronly into that clause (ASE refuses
// a second one) and sends the load alone; the load runs as saved.
TEST_F(BackupWindowTest, HeaderCheckOfALoadWithItsOwnClause) {
    StandinFixture clients(Section("match Load Database\n| loaded\n"));
    TFBackupLoad w("BackupLoad1");
    const std::string dump = dir_ / "sales.dmp";
    SaveTypedAndPick(w, dialogs_, "LD", "secured", "sales",
                     {"Load Database sales", "From '" + dump + "'", "with passwd = 'Dump9pw'"});
    w.CBoxOnlineS->setChecked(false);
    w.CBoxAGUS->setChecked(false);
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBRunClick();
    TickUntilEnded(w);
    EXPECT_EQ(w.StatusText(0), "Process Complete");
    bool header = false, load = false;
    for (const auto& rec : clients.Log())
        if (const auto script = rec.File("BackupLoad19.sql")) {
            const auto has = [&](const std::string& l) {
                return std::find(script->begin(), script->end(), l) != script->end();
            };
            EXPECT_FALSE(has("with headeronly"));
            header |= has("with passwd = 'Dump9pw', headeronly");
            load |= has("with passwd = 'Dump9pw'");
        }
    EXPECT_TRUE(header);
    EXPECT_TRUE(load);
}

// A 16 KB-page server: sizes are its pages, so a dump of 20000 pages does not fit 100 MB.
TEST_F(BackupWindowTest, SizesInTheServersPages) {
    StandinFixture clients(
        "[isql]\npassword secret\nmatch sysusages\nresult size:n page:n\nrow 102400 | 16\n\n"
        "[isql]\npassword secret\nmatch headeronly\n"
        "| This is a database dump of database ID 5, name 'sales', from lsize=20000 x\n");
    TFBackupLoad w("BackupLoad1");
    SaveTypedAndPick(w, dialogs_, "LD", "big", "sales",
                     {"Load Database sales", "From '" + (dir_ / "s.dmp") + "'"});
    w.SBRunClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Size Mismatch, Target DBSize: 100 MB, Source DBSize: 312 MB");
    EXPECT_EQ(w.StatusText(0), "Process Failed");
    bool pageSized = false;
    for (const auto& rec : clients.Log())
        if (const auto script = rec.File("BackupLoad19.sql"))
            for (const std::string& l : *script)
                pageSized |= l.find("@@maxpagesize/1024") != std::string::npos;
    EXPECT_TRUE(pageSized);
}

// The server refusing the catalogue read behind a list: the refusal is shown, the typed text stays,
// the list stays empty; the read sent is the exact catalogue query.
TEST_F(BackupWindowTest, RefusedCatalogueReadKeepsTheTypedName) {
    StandinFixture clients(
        "[isql]\npassword secret\nmatch master..sys\n"
        "msg 229 14 1 SELECT permission denied on object 'sysdatabases', database 'master'.\n");
    TFBackupLoad w("BackupLoad1");
    w.RBDumpS->setChecked(true);
    struct Case {
        DropDownComboBox* box;
        std::string query;
    };
    const Case cases[] = {
        {w.CBDatabaseS, "select name from master..sysdatabases order by 1"},
        {w.CBDeviceS, "select name from master..sysdevices where cntrltype = 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        c.box->setEditText("typed_^_name");
        const size_t shown = dialogs_.Messages().size();
        c.box->OnDropDown();
        ASSERT_EQ(dialogs_.Messages().size(), shown + 1);
        EXPECT_NE(dialogs_.Messages().back().find("The list failed"), std::string::npos);
        EXPECT_NE(dialogs_.Messages().back().find("Msg 229, Level 14"), std::string::npos)
            << dialogs_.Messages().back();
        EXPECT_EQ(c.box->currentText().toStdString(), "typed_^_name");
        EXPECT_EQ(c.box->count(), 0);
        const auto script = clients.Log().back().File("BackupLoad19.sql");
        ASSERT_TRUE(script);
        EXPECT_NE(std::find(script->begin(), script->end(), c.query), script->end());
    }
}

TEST_F(BackupWindowTest, SaveRefusesWhatTheRepositoryCannotKeep) {
    StandinFixture clients(kServer);
    TFBackupLoad w("BackupLoad1");
    w.CBNameS->setEditText("nightly");
    w.SBAddClick();
    EXPECT_NE(dialogs_.Messages().back().find("nothing to save"), std::string::npos);
    w.RESyntax->setPlainText("Dump Database \"sales\"");
    w.SBAddClick();
    EXPECT_NE(dialogs_.Messages().back().find("cmd (line 1)"), std::string::npos);
    w.RESyntax->setPlainText("Dump Database sales TO dumpdev1");
    w.SBAddClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Record Added ... (1 rows)");
    w.SBAddClick();
    EXPECT_NE(dialogs_.Messages().back().find("use Modify"), std::string::npos);
}

TEST_F(BackupWindowTest, HangStoppedThroughCancelLeavesRunEnabled) {
    StandinFixture clients(
        Section("match Dump Database\n| Backup Server: 4.41.1.1: Database sales: 10240 kilobytes "
                "DUMPED.\nhang\n"));
    TFBackupLoad w("BackupLoad1");
    SaveAndPick(w, "hangs");
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBRunClick();
    ASSERT_TRUE(w.Monitoring());
    // A second request while it lasts is refused.
    w.SBRunClick();
    EXPECT_NE(dialogs_.Messages().back().find("The run"), std::string::npos) << dialogs_.Messages().back();
    QElapsedTimer t;
    t.start();
    while (!Has(GridColumn(w, 1), "10240 kilobytes") && t.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
        w.Timer25Timer();
    }
    EXPECT_TRUE(Has(GridColumn(w, 1), "10240 kilobytes"));
    EXPECT_TRUE(w.RunInProgress());
    w.CancelRun();
    TickUntilEnded(w);
    EXPECT_FALSE(w.RunInProgress());
    EXPECT_EQ(w.StatusText(0), "Process Killed.....");
    EXPECT_TRUE(w.SBRun->isEnabled());
    EXPECT_FALSE(FileExists(dir_ / "dlhist.dat"));
}

// A step before the load that the server never answers (a dump read that hangs, a stop it ignores):
// a second Run meanwhile is refused, Cancel ends the step, and nothing after it is sent: no copy, no
// kill, no load. A close meanwhile closes the window with nothing more sent either.
TEST_F(BackupWindowTest, ACancelOrCloseDuringAStepSendsNothingAfterIt) {
    // The stubborn client ends only at its kill, two seconds after its stop: the window's grace is
    // made long enough that a loaded machine never gives the step up before it.
    ScopedRunGiveUpGrace grace;
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "Cancel");
        StandinFixture clients(std::string(kServer).replace(std::string(kServer).find("match headeronly"), 16,
                                                            "match headeronly\nhang stubborn") +
                               "\n[isql]\npassword secret\n| done\n");
        QMdiArea area;
        auto* w = new TFBackupLoad("BackupLoad1");
        area.addSubWindow(w)->show();
        QPointer<TFBackupLoad> alive(w);
        if (!close) {
            ComposeKeepingLoad(*w);
        } else {
            w->RBLoadDBS->setChecked(true);
            w->CBNameS->showPopup();
            w->CBNameS->hidePopup();
            w->CBNameS->setEditText("reload");
        }
        ASSERT_TRUE(w->SBRun->isEnabled());
        const auto headerSent = [&] {
            for (const auto& rec : clients.Log())
                if (const auto f = rec.File("BackupLoad19.sql"); f && Has(*f, "with headeronly")) return true;
            return false;
        };
        std::string refusal;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!headerSent()) return;
            poll.stop();
            w->SBRunClick();
            refusal = dialogs_.Messages().empty() ? "" : dialogs_.Messages().back();
            if (close) {
                dialogs_.Answer(DialogAnswer::Yes());
                w->SBCancelClick();
            } else {
                w->CancelRun();
            }
        });
        poll.start();
        w->SBRunClick();
        QElapsedTimer t;
        t.start();
        while (alive && alive->RunInProgress() && t.elapsed() < 20000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        EXPECT_NE(refusal.find("The run"), std::string::npos) << refusal;
        // The run ended when its worker had: none is left to start or read anything after it.
        EXPECT_TRUE(WaitForWorkerThreads(std::chrono::milliseconds(0))) << "a worker outlived its run";
        if (close) {
            while (alive && t.elapsed() < 20000) {
                QApplication::processEvents(QEventLoop::AllEvents, 20);
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            EXPECT_FALSE(alive);
        } else {
            ASSERT_TRUE(alive);
            EXPECT_EQ(w->StatusText(0), "Process Stopped");
            EXPECT_TRUE(w->SBRun->isEnabled());
        }
        for (const auto& rec : clients.Log())
            if (const auto f = rec.File("BackupLoad19.sql")) {
                EXPECT_FALSE(Has(*f, "select * into")) << "copied";
                EXPECT_FALSE(Has(*f, "kill")) << "killed";
            }
        for (const auto& rec : clients.Log()) {
            const auto f = rec.File("BackupLoad19.sql");
            EXPECT_FALSE(f && Has(*f, "Load Database sales") && !Has(*f, "with headeronly")) << "loaded";
        }
        if (alive) delete w;
    }
}

TEST_F(BackupWindowTest, CloseDuringARunAsksThenStopsAndCloses) {
    StandinFixture clients(Section("match Dump Database\nhang stubborn\n"));
    QMdiArea area;
    auto* w = new TFBackupLoad("BackupLoad1");
    QMdiSubWindow* frame = area.addSubWindow(w);
    frame->show();
    SaveAndPick(*w, "hangs");
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBRunClick();
    ASSERT_TRUE(w->Monitoring());
    QPointer<TFBackupLoad> alive(w);
    // No keeps the run and the window.
    dialogs_.Answer(DialogAnswer::No());
    w->SBCancelClick();
    QApplication::processEvents();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(w->RunInProgress());
    EXPECT_NE(dialogs_.Last().text.find("a load stopped half-way"), std::string::npos);
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBCancelClick();
    QElapsedTimer t;
    t.start();
    while (alive && t.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(alive);
    EXPECT_TRUE(data_.CloseNoticeSlot.Front() == "BackupLoad1");
}

TEST_F(BackupWindowTest, WorkbenchCloseStopsTheRun) {
    StandinFixture clients(Section("match Dump Database\nhang\n"));
    QMdiArea area;
    auto* w = new TFBackupLoad("BackupLoad1");
    area.addSubWindow(w)->show();
    SaveAndPick(*w, "hangs");
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBRunClick();
    ASSERT_TRUE(w->Monitoring());
    QPointer<TFBackupLoad> alive(w);
    CloseModuleWindowsForExit(area);
    EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }));
    SetModuleWindowsClosing(false);
}

// The workbench's exit during a load asks the window's own question, which says what a stop costs;
// No keeps the load going and the window open, Yes lets the exit stop it.
TEST_F(BackupWindowTest, TheExitDuringALoadAsksTheWindowsOwnQuestion) {
    StandinFixture clients(Section("match Load Database\nhang\n"));
    QMdiArea area;
    auto* w = new TFBackupLoad("BackupLoad1");
    area.addSubWindow(w)->show();
    w->RBLoadDBS->setChecked(true);
    SaveAndPick(*w, "reload");
    dialogs_.Answer(DialogAnswer::Yes());
    w->SBRunClick();
    ASSERT_TRUE(w->Monitoring());
    QPointer<TFBackupLoad> alive(w);
    dialogs_.Reset();
    dialogs_.Answer(DialogAnswer::No());
    EXPECT_FALSE(ConfirmWindowsStopRuns(area));
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    EXPECT_NE(dialogs_.Last().text.find("a load stopped half-way leaves the database unusable"),
              std::string::npos)
        << dialogs_.Last().text;
    QApplication::processEvents();
    ASSERT_TRUE(alive);
    EXPECT_TRUE(w->RunInProgress());
    EXPECT_TRUE(w->Monitoring());

    dialogs_.Answer(DialogAnswer::Yes());
    EXPECT_TRUE(ConfirmWindowsStopRuns(area));
    CloseModuleWindowsForExit(area);
    QElapsedTimer t;
    t.start();
    while (alive && t.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(alive);
    SetModuleWindowsClosing(false);
}

TEST_F(BackupWindowTest, ClientFailuresEndTheRun) {
    struct Case {
        const char* body;
        const char* status;
        const char* shown;
        bool history;
    };
    const std::vector<Case> cases = {
        {"match Dump Database\nnooutput\n", "Process Failed", "no output from isql", false},
        {"match Dump Database\ncrash\n", "Process Killed.....", "", false},
        {"match Dump Database\nmsg 911 11 2 Attempt to locate entry in sysdatabases failed.\n",
         "Process Failed", "Msg 911, Level 11", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        StandinFixture clients(Section(c.body));
        TFBackupLoad w("BackupLoad1");
        const std::string name = "fails" + std::to_string(++n);
        SaveAndPick(w, name);
        dialogs_.Answer(DialogAnswer::Yes());
        w.SBRunClick();
        TickUntilEnded(w);
        EXPECT_EQ(w.StatusText(0), c.status) << c.body;
        EXPECT_TRUE(w.SBRun->isEnabled()) << c.body;
        if (*c.shown) {
            EXPECT_TRUE(Has(GridColumn(w, 1), c.shown)) << c.body;
        }
        EXPECT_EQ(Read("dlhist.dat").find("\"" + name + "\"") != std::string::npos, c.history) << c.body;
    }
}

// A run that failed is recorded with its outcome: the next pick shows the last good run and the
// last failure apart, and History says how each run ended.
TEST_F(BackupWindowTest, AFailedRunIsNoLastRun) {
    StandinFixture clients(
        Section("match Dump Database\nmsg 3201 16 1 Can't open a connection to site 'SYB_BACKUP'.\n"));
    TFBackupLoad w("BackupLoad1");
    SaveAndPick(w, "nightly");
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBRunClick();
    TickUntilEnded(w);
    ASSERT_EQ(w.StatusText(0), "Process Failed");
    EXPECT_NE(Read("dlhist.dat").find(",\"Process Failed\"\r\n"), std::string::npos) << Read("dlhist.dat");
    auto pick = [&] {
        w.CBNameS->setEditText("");
        w.CBNameS->setEditText("nightly");
    };
    pick();
    EXPECT_EQ(w.StatusText(0), "");
    EXPECT_EQ(w.StatusText(2).rfind("Last Failure: ", 0), 0u) << w.StatusText(2);
    EXPECT_NE(w.StatusText(2).find("(Process Failed)"), std::string::npos) << w.StatusText(2);

    clients.SetScenario(Section(kDumpOutput));
    RunToTheEnd(w, clients);
    pick();
    EXPECT_EQ(w.StatusText(0).rfind("Last Run: ", 0), 0u) << w.StatusText(0);
    EXPECT_EQ(w.StatusText(2).rfind("Last Failure: ", 0), 0u) << w.StatusText(2);
    w.SBHistClick();
    EXPECT_EQ(w.SG1->Grid().Cells(3, 1), "Process Failed");
    EXPECT_EQ(w.SG1->Grid().Cells(3, 2), "Process Complete");
}

// A log is loaded into the database the load before it left offline (ASE) or restoring (SQL
// Server): its check asks the server's list of databases, which the server answers in that state.
TEST_F(BackupWindowTest, ALogLoadsIntoTheDatabaseTheLoadBeforeLeft) {
    struct Case {
        const char* name;
        std::string type, tool, refused, loaded;
    };
    const std::vector<Case> cases = {
        {"ASE Load Tran", "SYB125", "isql",
         "msg 950 14 1 Database 'sales' is currently offline. Please wait and try your command later.",
         "| Backup Server: LOAD is complete (database sales)."},
        {"SQL Server Restore Log", "SQL20050", "osql",
         "msg 927 14 2 Database 'sales' cannot be opened. It is in the middle of a restore.",
         "| RESTORE LOG successfully processed 2 pages in 0.1 seconds."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data_.ServerTypeSlot = c.type;
        data_.OsqlSlot = clientstandin::ToolPath("osql");
        const std::string section = "[" + c.tool + "]\npassword secret\n";
        StandinFixture clients(
            section + "match sysusers\n" + c.refused + "\n\n" + section +
            "match master..sysdatabases\nresult one\nrow 1\n\n" + section +
            "match restore headeronly\nresult BackupType:n Position:n DatabaseName "
            "BackupFinishDate FirstLSN:n LastLSN:n\nrow 2 | 1 | sales | 2026-01-11 12:00:00.000 "
            "| 900 | 1200\n\n" +
            section + "match msdb..restorehistory\nresult lsn\nrow 1000\n\n" + section +
            "match Load Tran\n" + c.loaded + "\n\n" + section + "match Restore Log\n" + c.loaded + "\n");
        TFBackupLoad w("BackupLoad1");
        const bool ase = c.tool == "isql";
        (ase ? w.RBLoadTranS : w.RBLoadTranM)->setChecked(true);
        DropDownComboBox* name = ase ? w.CBNameS : w.CBNameM;
        name->setEditText("logs");
        (ase ? w.CBDatabaseS : w.CBDatabaseM)->setEditText("sales");
        (ase ? w.ELocS : w.ELocM)->setText(QString::fromStdString(dir_ / "sales.trn"));
        if (ase)
            w.SBLocSClick();
        else
            w.SBLocMClick();
        w.SBAddClick();
        ASSERT_EQ(dialogs_.Messages().back().rfind("Record Added", 0), 0u) << dialogs_.Messages().back();
        name->showPopup();
        name->hidePopup();
        name->setEditText("");
        name->setEditText("logs");
        dialogs_.Answer(DialogAnswer::Yes());
        w.SBRunClick();
        TickUntilEnded(w);
        EXPECT_EQ(w.StatusText(0), "Process Complete");
        bool askedList = false;
        for (const auto& rec : clients.Log()) {
            const auto script = rec.File("BackupLoad19.sql");
            if (!script) continue;
            for (const std::string& l : *script) {
                EXPECT_EQ(l.find("..sysusers"), std::string::npos) << l;
                askedList =
                    askedList || l == "select distinct '1' from master..sysdatabases where name = 'sales'";
            }
        }
        EXPECT_TRUE(askedList);
        w.CloseFrame();
    }
}

// An ASE load whose listed session logged out before its kill (Msg 6106) goes on, as the SQL Server
// restore does; a kill the server refuses stops either before the load.
TEST_F(BackupWindowTest, ASessionGoneBeforeItsKillIsNoFailure) {
    struct Case {
        const char* name;
        std::string kill, status;
    };
    const std::vector<Case> cases = {
        {"gone", "msg 6106 16 1 Process id 17 is not an active process id.", "Process Complete"},
        {"refused", "msg 6102 14 1 User does not have permission to use the KILL command.",
         "Process Failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandinFixture clients(std::string(kServer) + "\n[isql]\npassword secret\nmatch kill 17\n" +
                               c.kill +
                               "\n\n[isql]\npassword secret\nmatch Load Database\n"
                               "| Backup Server: LOAD is complete.\n");
        TFBackupLoad w("BackupLoad1");
        w.RBLoadDBS->setChecked(true);
        const std::string name = std::string("reload_") + c.name;
        w.CBNameS->setEditText(QString::fromStdString(name));
        w.CBDatabaseS->setEditText("sales");
        w.ELocS->setText(QString::fromStdString(dir_ / "sales.dmp"));
        w.SBLocSClick();
        SaveComposedAndPick(w, name);
        dialogs_.Answer(DialogAnswer::Yes());
        w.SBRunClick();
        TickUntilEnded(w);
        EXPECT_EQ(w.StatusText(0), c.status);
        // The load itself, not its header check.
        bool loaded = false;
        for (const auto& rec : clients.Log())
            if (const auto s = rec.File("BackupLoad19.sql"))
                loaded = loaded || (std::find(s->begin(), s->end(), "Load Database sales") != s->end() &&
                                    std::none_of(s->begin(), s->end(), [](const std::string& l) {
                                        return l.find("headeronly") != std::string::npos;
                                    }));
        EXPECT_EQ(loaded, c.status == "Process Complete");
        if (c.status == "Process Failed")
            EXPECT_NE(dialogs_.Messages().back().find("User does not have permission"), std::string::npos)
                << dialogs_.Messages().back();
        w.CloseFrame();
    }
}

TEST_F(BackupWindowTest, PreparatoryFailureAndMissingClient) {
    // The database check fails: the run ends before any question.
    StandinFixture clients(
        "[isql]\npassword secret\nmatch sysusers\nmsg 208 16 1 sales..sysusers not found.\n");
    TFBackupLoad w("BackupLoad1");
    SaveAndPick(w, "nodb");
    w.SBRunClick();
    EXPECT_EQ(w.StatusText(0), "Process Failed");
    EXPECT_TRUE(w.SBRun->isEnabled());
    EXPECT_FALSE(w.RunInProgress());
    data_.IsqlSlot = dir_ / "nosuchisql";
    w.SBRunClick();
    EXPECT_EQ(w.StatusText(0), "Process Failed");
    EXPECT_NE(dialogs_.Messages().back().find("Unable to Execute"), std::string::npos);
    // The toolbar switched the session to another server: the definition is not run there.
    data_.ServerSlot = "SYBTEST";
    const size_t runs = clients.Log().size();
    w.SBRunClick();
    EXPECT_NE(dialogs_.Messages().back().find("Run refused"), std::string::npos);
    EXPECT_NE(dialogs_.Messages().back().find("SYBPROD"), std::string::npos);
    EXPECT_EQ(clients.Log().size(), runs);
}

TEST_F(BackupWindowTest, LoadKeepsUsersThroughTheEpilogue) {
    StandinFixture clients(
        std::string(kServer) +
        "\n[isql]\npassword secret\nmatch count(*)\nresult n:n\nrow 1\n"
        "\n[isql]\npassword secret\nmatch sysconfigures\nresult value:n\nrow 0\n"
        "\n[isql]\npassword secret\nmatch Load Database\n| Backup Server: LOAD is complete.\n"
        "\n[isql]\npassword secret\n| done\n");
    TFBackupLoad w("BackupLoad1");
    ComposeKeepingLoad(w);
    // Checked as stored.
    EXPECT_TRUE(w.CBoxAGUS->isChecked());
    EXPECT_FALSE(w.CBoxOnlineS->isChecked());
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBRunClick();
    // One question, naming the sessions to kill.
    const std::string question = dialogs_.Last().text;
    EXPECT_NE(question.find("17 (joe)"), std::string::npos) << question;
    TickUntilEnded(w);
    EXPECT_EQ(w.StatusText(0), "Process Complete");
    Lines order;
    for (const auto& rec : clients.Log()) {
        const auto s = rec.File("BackupLoad19.sql");
        if (!s || s->size() < 3) continue;
        order.push_back((*s)[2]);
    }
    const auto kill = std::find(order.begin(), order.end(), kKillOf17);
    ASSERT_NE(kill, order.end());
    // Each listed session is killed only while its number is still the one listed (login, host,
    // start): a number another login took meanwhile is left alone, and the load goes on.
    bool checked = false;
    for (const auto& rec : clients.Log())
        if (const auto s = rec.File("BackupLoad19.sql"); s && s->size() > 2 && (*s)[2] == kKillOf17) {
            Lines listed = CheckedKillSql("SYB", 125, {"17", "", "joe", "h1", "Jan  1 2026 10:00:00:000AM"},
                                          KillChanged::Note);
            listed.push_back("go");
            EXPECT_EQ(Lines(s->begin() + 2, s->begin() + 2 + static_cast<long>(listed.size())), listed);
            checked = true;
        }
    EXPECT_TRUE(checked);
    // The users copied anew before any session is killed, and put in place of the older copies just
    // before the load; after the load, every table put back in one transaction between 'allow updates'
    // on and back, then the copies dropped.
    ASSERT_GE(kill - order.begin(), 1);
    EXPECT_EQ(kill[-1], "use tempdb");
    const Lines expected = {kKillOf17,
                            "use tempdb",
                            "Load Database sales",
                            "select value from master..sysconfigures where name like 'allow updates%'",
                            "exec sp_configure 'allow updates', 1",
                            "if exists (select 1 from tempdb..sysobjects where name = 'sales_alias' and type = 'U')"};
    EXPECT_EQ(Lines(kill, order.end()), expected);
    const Lines grid = GridColumn(w, 1);
    EXPECT_TRUE(Has(grid, "Restoring Aliases/Groups/Users/Permissions"));
    EXPECT_TRUE(Has(grid, "----- Restored Aliases/Groups/Users/Permissions"));
}

// The users' copy fails on the server (tempdb full): the run ends there, before anything of the
// database changes: no older copy is replaced, no session killed, nothing loaded; what it copied goes.
TEST_F(BackupWindowTest, AFailedCopyEndsTheRunBeforeAnythingChanges) {
    StandinFixture clients(std::string(kServer) +
                           "\n[isql]\npassword secret\nmatch into tempdb..sales_users_new\n"
                           "msg 1105 17 2 Can't allocate space for object 'sales_users_new' in database "
                           "'tempdb'.\n"
                           "\n[isql]\npassword secret\n| done\n");
    TFBackupLoad w("BackupLoad1");
    ComposeKeepingLoad(w);
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBRunClick();
    TickUntilEnded(w);
    EXPECT_EQ(w.StatusText(0), "Process Failed");
    EXPECT_NE(dialogs_.Last().text.find("Can't allocate space"), std::string::npos) << dialogs_.Last().text;
    std::vector<std::string> sent;
    for (const auto& rec : clients.Log())
        if (const auto s = rec.File("BackupLoad19.sql")) {
            std::string text;
            for (const std::string& l : *s) text += l + "\n";
            // The database switch each run makes alone first.
            if (text != "use master\ngo\n") sent.push_back(text);
        }
    ASSERT_GE(sent.size(), 2u);
    EXPECT_NE(sent[sent.size() - 2].find("select * into tempdb..sales_users_new from sales..sysusers"),
              std::string::npos)
        << sent[sent.size() - 2];
    EXPECT_NE(sent.back().find("drop table tempdb..sales_users_new\n"), std::string::npos) << sent.back();
    EXPECT_EQ(sent.back().find("drop table tempdb..sales_users\n"), std::string::npos) << sent.back();
    for (const std::string& script : sent) {
        for (const char* change : {"sp_rename", "kill "}) EXPECT_EQ(script.find(change), std::string::npos) << script;
        // The load is not sent; its header was read before the copies.
        EXPECT_TRUE(script.find("Load Database sales") == std::string::npos ||
                    script.find("headeronly") != std::string::npos)
            << script;
    }
}

// The words of the definitions' name boxes and of a repository engine that cannot start.
TEST_F(BackupWindowTest, EmptyNamesAndAMissingEngineSayWhat) {
    struct Case {
        std::string type;
        std::string emptied;  // what emptying the name box says; nothing on ASE
    };
    const Case cases[] = {{"SYB125", ""},
                          {"SQL20050", "You must type /select dumpload name"},
                          {"ORA102", "You must type /select export import name"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        data_.ServerTypeSlot = c.type;
        TFBackupLoad w("BackupLoad1");
        DropDownComboBox* box = c.type == "SYB125" ? w.CBNameS : c.type == "ORA102" ? w.CBNameO : w.CBNameM;
        box->setEditText("nightly");
        dialogs_.Reset();
        box->setEditText("");
        EXPECT_EQ(dialogs_.Messages(), c.emptied.empty() ? Lines{} : Lines{c.emptied});
    }
    std::filesystem::remove(dir_ / "bin/kvosql");
    data_.ServerTypeSlot = "SYB125";
    TFBackupLoad w("BackupLoad1");
    w.CBNameS->setEditText("nightly");
    w.RESyntax->setPlainText("Dump Database sales TO dumpdev1");
    w.SBAddClick();
    EXPECT_EQ(dialogs_.Messages().back(), "Unable to execute kvosql ");
}

TEST_F(BackupWindowTest, SqlServerRestoreKeepsUsersAndPermissions) {
    // Up to SQL Server 2000, where sysusers and syspermissions may be written.
    data_.ServerTypeSlot = "SQL20000";
    data_.OsqlSlot = clientstandin::ToolPath("osql");
    StandinFixture clients(R"([osql]
password secret
match sysusers
match distinct
result one
row 1

[osql]
password secret
match master..sysdatabases
result one
row 1

[osql]
password secret
match select convert(varchar(12),spid)
result spid login host started
row 51 | joe | h5 | 2026-01-01 10:00:00.000

[osql]
password secret
match count(*)
result n:n
row 1

[osql]
password secret
match sysconfigures
result value:n
row 0

[osql]
password secret
match xp_dirtree
result subdirectory depth:n file:n
row sales.bak.2200 | 1 | 1
row sales.bak.2300 | 1 | 1
row sales.bak.0400 | 1 | 1

[osql]
password secret
match restore headeronly
result BackupName BackupType:n ExpirationDate Position:n DatabaseName BackupFinishDate
row sales full | 1 | NULL | 1 | sales | 2026-01-10 23:01:05.000
row sales log | 2 | NULL | 2 | sales | 2026-01-11 12:00:00.000
row sales full | 1 | NULL | 3 | sales | 2026-01-12 23:01:05.000

[osql]
password secret
match Restore Database
| Processed 200 pages for database 'sales', file 'sales_data' on file 3.
| RESTORE DATABASE successfully processed 201 pages in 0.2 seconds.

[osql]
password secret
| done
)");
    TFBackupLoad w("BackupLoad1");
    EXPECT_EQ(w.PanelCode(), "M");
    w.RBLoadDBM->setChecked(true);
    EXPECT_TRUE(w.RB3M->isChecked());
    w.CBNameM->setEditText("restore1");
    w.CBDatabaseM->setEditText("sales");
    w.ELocM->setText("/bak/sales.bak");
    w.RB2M->setChecked(true);
    w.SBLocMClick();
    EXPECT_EQ(w.RESyntax->toPlainText().toStdString(),
              "Restore Database sales From DISK='/bak/sales.bak' WITH norecovery");
    w.CBSuffixM->setCurrentText("HHMI");
    w.SBAddClick();
    ASSERT_EQ(dialogs_.Messages().back(), "Record Added ... (1 rows)");
    w.CBNameM->showPopup();
    w.CBNameM->hidePopup();
    w.RB3M->setChecked(true);
    w.CBNameM->setEditText("");
    w.CBNameM->setEditText("restore1");
    ASSERT_TRUE(w.SBRun->isEnabled());
    EXPECT_TRUE(w.RB2M->isChecked());
    EXPECT_FALSE(w.RB3M->isChecked());
    // Checked as stored: saved without Retain, it stays off until the user checks it.
    EXPECT_TRUE(w.CBoxAGUM->isVisibleTo(&w));
    EXPECT_FALSE(w.CBoxAGUM->isChecked());
    w.CBoxAGUM->setChecked(true);
    w.CBoxGrantM->setChecked(true);
    dialogs_.Answer(DialogAnswer::Yes());
    // The 03:00 restore of last night's 23:00 backup.
    w.SetClock([] { return DateTime{2026, 1, 13, 3, 0, 0, 0}; });
    w.SBRunClick();
    EXPECT_NE(dialogs_.Last().text.find("51 (joe)"), std::string::npos);
    // The newest database backup of the file, named with its date before anything runs.
    EXPECT_NE(dialogs_.Last().text.find("Restoring backup set 3 of sales, finished 2026-01-12 23:01:05.000."),
              std::string::npos)
        << dialogs_.Last().text;
    TickUntilEnded(w);
    EXPECT_EQ(w.StatusText(0), "Process Complete");
    // The run's log keeps the client's command line; the password is nowhere in it.
    const std::string log9 = Read("restore1.log9");
    EXPECT_NE(log9.find("WITH norecovery"), std::string::npos);
    EXPECT_NE(log9.find(" -i"), std::string::npos);
    EXPECT_EQ(log9.find("secret"), std::string::npos);
    Lines order;
    for (const auto& rec : clients.Log()) {
        const auto s = rec.File("BackupLoad19.sql");
        if (s) {
            // The script's own first line: after the framing's switch and the mark that ends it.
            const auto mark =
                std::find(s->begin(), s->end(), std::string("print '") + kFramingStartMark + "'");
            const auto first = mark != s->end() ? mark + 2 : s->begin() + 2;
            if (first < s->end()) order.push_back(*first);
        }
        for (const std::string& a : rec.args) EXPECT_EQ(a.find("secret"), std::string::npos);
    }
    const auto kill = std::find(order.begin(), order.end(),
                                "if exists (select 1 from master..sysprocesses where spid = 51");
    ASSERT_NE(kill, order.end());
    ASSERT_GE(order.end() - kill, 6);
    // Both tables copied anew before the kill, and put in place of the older copies after it, just
    // before the restore.
    EXPECT_EQ(kill[-1], "use tempdb");
    EXPECT_EQ(kill[1], "use tempdb");
    // The newest backup of the pattern, its date in the file literal, not over the WITH option; the set
    // read is named, and the restore reports its progress.
    EXPECT_EQ(kill[2],
              "Restore Database sales From DISK='/bak/sales.bak.2300' WITH norecovery, FILE = 3, stats = 10");
    // 'allow updates' on, the copies put back, the setting back, in one run.
    EXPECT_EQ(kill[4], "exec sp_configure 'allow updates', 1");
    EXPECT_NE(Read("dlhist.dat").find("LD,SYBPROD,\"restore1\",\"sales\""), std::string::npos);
}

// BACKUP LOG WITH no_log and truncate_only went with SQL Server 2008: the panel offers them up to 2005
// only, and a definition holding one is refused on 2008 and later before anything runs.
TEST_F(BackupWindowTest, BackupLogOffersWhatTheServerTakes) {
    data_.OsqlSlot = clientstandin::ToolPath("osql");
    struct Case {
        std::string type;
        Lines shown;
    };
    const Case cases[] = {{"SQL20050", {"no_log", "truncate_only", "no_truncate"}}, {"SQL20080", {"no_truncate"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        data_.ServerTypeSlot = c.type;
        StandinFixture clients("[osql]\npassword secret\nmatch sysusers\nresult one\nrow 1\n");
        TFBackupLoad w("BackupLoad1");
        w.RBDumpTranM->setChecked(true);
        Lines shown;
        for (QRadioButton* b : {w.RB1M, w.RB2M, w.RB3M})
            if (b->isVisibleTo(&w)) shown.push_back(b->text().toStdString());
        EXPECT_EQ(shown, c.shown);
        w.CBNameM->setEditText("nolog");
        w.CBDatabaseM->setEditText("sales");
        w.RESyntax->setPlainText("Backup Log sales TO DISK='/b/l.trn' WITH no_log");
        w.SBAddClick();
        w.CBNameM->showPopup();
        w.CBNameM->hidePopup();
        w.CBNameM->setEditText("");
        w.CBNameM->setEditText("nolog");
        ASSERT_TRUE(w.SBRun->isEnabled());
        const size_t runs = clients.Log().size();
        dialogs_.Answer(DialogAnswer::Yes());
        w.SBRunClick();
        TickUntilEnded(w);
        if (c.type == "SQL20080") {
            EXPECT_EQ(w.StatusText(0), "Process Failed");
            EXPECT_EQ(dialogs_.Messages().back().rfind("BACKUP LOG WITH no_log was removed in SQL Server 2008", 0), 0u)
                << dialogs_.Messages().back();
            EXPECT_EQ(clients.Log().size(), runs);
        }
        w.CloseFrame();
    }
}

// From SQL Server 2005 sysusers and syspermissions are read-only: a restore that would keep the
// users that way is refused before anything runs, instead of restoring and then failing after it.
TEST_F(BackupWindowTest, SqlServer2005RestoreKeepingUsersIsRefusedFirst) {
    data_.ServerTypeSlot = "SQL20050";
    data_.OsqlSlot = clientstandin::ToolPath("osql");
    StandinFixture clients(R"([osql]
password secret
match master..sysdatabases
result one
row 1

[osql]
password secret
match select convert(varchar(12),spid)
result spid login host started
row 51 | joe | h5 | 2026-01-01 10:00:00.000

[osql]
password secret
| done
)");
    TFBackupLoad w("BackupLoad1");
    w.RBLoadDBM->setChecked(true);
    w.CBNameM->setEditText("restore1");
    w.CBDatabaseM->setEditText("sales");
    w.ELocM->setText("/bak/sales.bak");
    w.SBLocMClick();
    w.SBAddClick();
    ASSERT_EQ(dialogs_.Messages().back().rfind("Record Added", 0), 0u);
    w.CBNameM->showPopup();
    w.CBNameM->hidePopup();
    w.CBNameM->setEditText("");
    w.CBNameM->setEditText("restore1");
    ASSERT_TRUE(w.SBRun->isEnabled());
    w.CBoxAGUM->setChecked(true);
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBRunClick();
    TickUntilEnded(w);
    ASSERT_FALSE(dialogs_.Messages().empty());
    EXPECT_NE(dialogs_.Messages().back().find("SQL Server 2005 and later keep read-only"),
              std::string::npos)
        << dialogs_.Messages().back();
    for (const auto& rec : clients.Log()) {
        const auto script = rec.File("BackupLoad19.sql");
        EXPECT_FALSE(script && Has(*script, "Restore Database")) << "restored";
        EXPECT_FALSE(script && Has(*script, "kill")) << "killed";
    }
}

const char* kOracle = R"([sqlplus]
password secret
match sysdate
result SYSDATE
row 15-DEC-26

[sqlplus]
password secret
match count(*)
result N:n
row 3

[sqlplus]
password secret
match DIRECTORY_PATH
result PATH
row /srv/dp

[sqlplus]
password secret
match v$session
result SID:n SERIAL:n
row 31 | 7

[sqlplus]
password secret
match dba_users
result A B C D E F G H
row SCOTT | OPEN | USERS | TEMP | DEFAULT | USERS | -1 | F894844C34402B67

[sqlplus]
password secret
match kill session
ora 31 session marked for kill

[sqlplus]
password secret
match dba_role_privs
result ROLE ADM DEF
row CONNECT | NO | YES

[sqlplus]
password secret
match dba_sys_privs
result PRIVILEGE ADM

[sqlplus]
password secret
match dba_tab_privs
result O T P G H K

[sqlplus]
password secret
match dba_col_privs
result O T C P G

[expdp]
password secret
| Starting "SA"."SYS_EXPORT_SCHEMA_01":  sa/******** parfile=BackupLoad19.sql
| . . exported "SCOTT"."EMP"                               8.5 KB      14 rows
| Job "SA"."SYS_EXPORT_SCHEMA_01" successfully completed

[impdp]
password secret
| Processing object type SCHEMA_EXPORT/TABLE/TABLE
| . . imported "HR2"."EMP"                               8.5 KB      14 rows
| Job "SA"."SYS_IMPORT_SCHEMA_01" successfully completed

[sqlplus]
password secret
| done
)";

// A Cancel during a Data Pump export ends its client and stops its job on the server too (a killed
// client detaches, the job runs on): the box and the grid say so, by the job's name. A close of the
// window meanwhile stops the job all the same.
TEST_F(BackupWindowTest, ACancelledDataPumpRunStopsItsJobOnTheServer) {
    data_.ServerTypeSlot = "ORA102";
    data_.SqlPlusSlot = clientstandin::ToolPath("sqlplus");
    TempDir serverDir("velmora-dp-");
    ScopedServerDir env(serverDir.path());
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "close" : "Cancel");
        StandinFixture clients("[expdp]\npassword secret\n| Starting \"SA\".\"NIGHTLY\"\nhang\n"
                               "[sqlplus]\npassword secret\nmatch dbms_datapump.stop_job\n"
                               "| PL/SQL procedure successfully completed.\n" +
                               std::string(kOracle));
        QMdiArea area;
        auto* w = new TFBackupLoad("BackupLoad1");
        area.addSubWindow(w)->show();
        QPointer<TFBackupLoad> alive(w);
        w->CBNameO->setEditText("scottexp");
        w->CBUser->setEditText("SCOTT");
        w->EPass->setText("tiger");
        w->SBLocOClick();
        SaveOracleAndPick(*w, "scottexp");
        dialogs_.Answer(DialogAnswer::Yes());
        w->SBRunClick();
        ASSERT_TRUE(w->Monitoring());
        QElapsedTimer t;
        t.start();
        const auto ran = [&clients](const char* tool) {
            const auto log = clients.Log();
            return std::any_of(log.begin(), log.end(), [tool](const auto& r) { return r.tool == tool; });
        };
        while (!ran("expdp") && t.elapsed() < 30000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            w->Timer25Timer();
        }
        ASSERT_TRUE(ran("expdp"));
        if (close) {
            dialogs_.Answer(DialogAnswer::Yes());
            w->SBCancelClick();
            while ((alive || !ran("sqlplus")) && t.elapsed() < 60000) {
                QApplication::processEvents(QEventLoop::AllEvents, 20);
                QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            EXPECT_FALSE(alive);
        } else {
            w->CancelRun();
            TickUntilEnded(*w);
            EXPECT_EQ(w->StatusText(0), "Process Killed.....");
        }
        std::string job;
        for (const auto& r : clients.Log())
            if (const std::optional<Lines> parfile = r.File("BackupLoad19.sql"); r.tool == "expdp" && parfile)
                for (const std::string& l : *parfile)
                    if (l.rfind("JOB_NAME=", 0) == 0) job = l.substr(9);
        ASSERT_FALSE(job.empty());
        const auto log = clients.Log();
        ASSERT_EQ(log.back().tool, "sqlplus");
        EXPECT_NE(std::find(log.back().stdinLines.begin(), log.back().stdinLines.end(),
                            "  h := dbms_datapump.attach('" + job + "', 'SA');"),
                  log.back().stdinLines.end());
        if (!close) {
            const std::string said = "The Data Pump job SA." + job + " was stopped on the server.";
            EXPECT_EQ(dialogs_.Messages().back(), "Process Killed.....\n" + said);
            EXPECT_TRUE(Has(GridColumn(*w, 1), said));
            EXPECT_TRUE(w->SBRun->isEnabled());
        }
        EXPECT_TRUE(WaitForWorkerThreads(std::chrono::seconds(30))) << "a worker outlived its run";
        if (alive) delete w;
    }
}

TEST_F(BackupWindowTest, OracleDataPumpExportAndImport) {
    data_.ServerTypeSlot = "ORA102";
    data_.SqlPlusSlot = clientstandin::ToolPath("sqlplus");
    TempDir serverDir("velmora-dp-");
    ScopedServerDir env(serverDir.path());
    StandinFixture clients(kOracle);
    TFBackupLoad w("BackupLoad1");
    EXPECT_EQ(w.PanelCode(), "O");
    w.CBNameO->setEditText("scottexp");
    w.CBUser->setEditText("SCOTT");
    EXPECT_EQ(w.EFile->text().toStdString(), "SCOTT.dmp");
    w.EPass->setText("tiger");
    w.SBLocOClick();
    EXPECT_EQ(
        w.RESyntax->toPlainText().toStdString(),
        "USERID=sa/********@SYBPROD\nDUMPFILE=SCOTT.dmp\nDIRECTORY=DATA_PUMP_DIR\n#REUSE_DUMPFILES=Y\n"
        "SCHEMAS=SCOTT\n#DIRECTORY_LOCATION=/srv/dp");
    w.CBSuffixO->setCurrentText("YY");
    w.SBAddClick();
    ASSERT_EQ(dialogs_.Messages().back(), "Record Added ... (6 rows)");
    w.CBNameO->showPopup();
    w.CBNameO->hidePopup();
    w.CBNameO->setEditText("");
    w.CBNameO->setEditText("scottexp");
    ASSERT_TRUE(w.SBRun->isEnabled());
    // The login's password is not kept with the definition, SCOTT's only scrambled.
    EXPECT_EQ(w.EPass->text().toStdString(), "tiger");
    const std::string repository = Read("velmora.sdb");
    EXPECT_NE(repository.find("USERID=sa/********@SYBPROD"), std::string::npos);
    EXPECT_EQ(repository.find("secret"), std::string::npos);
    EXPECT_EQ(repository.find("tiger"), std::string::npos);
    EXPECT_EQ(w.EPass->echoMode(), QLineEdit::Password);
    w.EPassDblClick();
    EXPECT_EQ(w.EPass->echoMode(), QLineEdit::Normal);
    w.EPassDblClick();
    EXPECT_EQ(w.EPass->echoMode(), QLineEdit::Password);
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBRunClick();
    TickUntilEnded(w);
    EXPECT_EQ(w.StatusText(0), "Process Complete");
    EXPECT_TRUE(Has(GridColumn(w, 1), "successfully completed"));
    // The tool from sqlplus's folder, the parameter file its only argument, deleted when it ended.
    const auto log = clients.Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().tool, "expdp");
    EXPECT_EQ(log.back().args, Lines{"parfile=BackupLoad19.sql"});
    const auto parfile = log.back().File("BackupLoad19.sql");
    ASSERT_TRUE(parfile);
    const std::string yy = DateSuffix("YY", Now());
    EXPECT_TRUE(Has(*parfile, "DUMPFILE=SCOTT.dmp." + yy));
    EXPECT_TRUE(Has(*parfile, "LOGFILE=BackupLoad19.sql.out"));
    EXPECT_FALSE(FileExists(dir_ / "BackupLoad19.sql"));
    EXPECT_TRUE(FileExists(serverDir / "BackupLoad19.sql.out"));
    EXPECT_EQ(Read("bnr.log").find("secret"), std::string::npos);
    EXPECT_NE(Read("dlhist.dat").find("E,SYBPROD,\"scottexp\",\"SCOTT\""), std::string::npos);

    // An export of two schemas runs: it ends no session and drops nothing.
    w.CBNameO->setEditText("twoschemas");
    w.RESyntax->setPlainText(
        "USERID=sa/********@SYBPROD\nDUMPFILE=both.dmp\nDIRECTORY=DATA_PUMP_DIR\nSCHEMAS=SCOTT,HR");
    w.SBAddClick();
    w.CBNameO->showPopup();
    w.CBNameO->hidePopup();
    w.CBNameO->setEditText("");
    w.CBNameO->setEditText("twoschemas");
    ASSERT_TRUE(w.SBRun->isEnabled());
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBRunClick();
    TickUntilEnded(w);
    EXPECT_EQ(w.StatusText(0), "Process Complete");
    EXPECT_EQ(clients.Log().back().tool, "expdp");
    EXPECT_TRUE(Has(*clients.Log().back().File("BackupLoad19.sql"), "SCHEMAS=SCOTT,HR"));

    // An import of all tables from SCOTT into HR2: the sessions killed (ORA-00031 is no failure),
    // the user rebuilt, the schema remapped.
    w.RBImp->setChecked(true);
    w.CBNameO->setEditText("hrimp");
    w.CBUser->setEditText("HR2");
    w.CBFUser->setEditText("SCOTT");
    w.EPass->setText("pw2");
    w.EFile->setText("SCOTT.dmp");
    w.SBLocOClick();
    EXPECT_NE(w.RESyntax->toPlainText().toStdString().find("REMAP_SCHEMA=SCOTT:HR2"), std::string::npos);
    w.SBAddClick();
    w.CBNameO->showPopup();
    w.CBNameO->hidePopup();
    w.CBNameO->setEditText("");
    w.CBNameO->setEditText("hrimp");
    ASSERT_TRUE(w.SBRun->isEnabled());
    // The dated dump of the export: its date is asked for, the server's directory out of reach.
    dialogs_.Answer(DialogAnswer::Accept(yy));
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBRunClick();
    EXPECT_NE(dialogs_.Last().text.find("dropped with its objects"), std::string::npos) << dialogs_.Last().text;
    TickUntilEnded(w);
    EXPECT_EQ(w.StatusText(0), "Process Complete");
    bool rebuilt = false;
    for (const auto& rec : clients.Log())
        if (const auto f = rec.File("BackupLoad19.sql"))
            rebuilt = rebuilt || Has(*f, "CREATE USER HR2 IDENTIFIED BY VALUES 'F894844C34402B67'");
    EXPECT_TRUE(rebuilt);
    EXPECT_EQ(clients.Log().back().tool, "impdp");
    EXPECT_TRUE(Has(*clients.Log().back().File("BackupLoad19.sql"), "DUMPFILE=SCOTT.dmp." + yy));
    EXPECT_FALSE(FileExists(dir_ / "bnr9.schema.sql"));
}

// The history of a definition is the lines its runs wrote: an Oracle definition's under its user,
// whatever its table box holds, and a SQL Server one's under the database its statement names, in
// the statement's case; Clear removes them.
TEST_F(BackupWindowTest, HistoryShowsAndClearsTheRunsOfTheDefinition) {
    data_.ServerTypeSlot = "ORA92";
    data_.SqlPlusSlot = clientstandin::ToolPath("sqlplus");
    StandinFixture clients(std::string(kOracle) +
                           "\n[exp]\npassword tiger\n| Export terminated successfully without warnings.\n");
    TFBackupLoad w("BackupLoad1");
    w.CBNameO->setEditText("scottexp");
    w.CBUser->setEditText("SCOTT");
    w.RBSingleTbl->setChecked(true);
    w.CBTable->setEditText("EMP");
    w.EPass->setText("tiger");
    w.EFile->setText(QString::fromStdString(dir_ / "emp.dmp"));
    w.SBLocOClick();
    w.SBAddClick();
    w.CBNameO->showPopup();
    w.CBNameO->hidePopup();
    w.CBNameO->setEditText("");
    w.CBNameO->setEditText("scottexp");
    ASSERT_TRUE(w.SBRun->isEnabled());
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBRunClick();
    TickUntilEnded(w);
    ASSERT_EQ(w.StatusText(0), "Process Complete");
    EXPECT_EQ(clients.Log().back().tool, "exp");
    w.SBHistClick();
    EXPECT_EQ(w.SG1->Grid().Cells(3, 1), "Process Complete");
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBHistClick();
    EXPECT_EQ(Read("dlhist.dat"), "");

    const std::string older = "LD,SYBPROD,\"restore2\",\"Sales\",0:0:9,\"01/02/2026 03:00:00\",\"Process Complete\"";
    ASSERT_TRUE(AppendToFile(dir_ / "dlhist.dat", older + "\r\n").ok());
    data_.ServerTypeSlot = "SQL20080";
    data_.OsqlSlot = clientstandin::ToolPath("osql");
    TFBackupLoad m("BackupLoad2");
    m.RBLoadDBM->setChecked(true);
    m.CBNameM->setEditText("restore2");
    m.CBDatabaseM->setEditText("SALES");
    m.RESyntax->setPlainText("Restore Database Sales From DISK='/b/s.bak' WITH replace");
    m.SBAddClick();
    m.CBNameM->showPopup();
    m.CBNameM->hidePopup();
    m.CBNameM->setEditText("");
    m.CBNameM->setEditText("restore2");
    m.SBHistClick();
    EXPECT_EQ(m.SG1->Grid().Cells(1, 1), "0:0:9");
}

TEST_F(BackupWindowTest, OracleClassicToolsLogLocally) {
    data_.ServerTypeSlot = "ORA81";
    data_.SqlPlusSlot = clientstandin::ToolPath("sqlplus");
    StandinFixture clients(std::string(kOracle) + R"(
[exp]
password tiger
> dump bytes
| . . exporting table                            EMP         14 rows exported
| Export terminated successfully without warnings.

[imp]
password tiger
| IMP-00003: ORACLE error 1017 encountered
)");
    // The scenario's first sqlplus sections answer; exp and imp have theirs after them.
    TFBackupLoad w("BackupLoad1");
    w.CBNameO->setEditText("classic");
    w.CBUser->setEditText("SCOTT");
    w.EPass->setText("tiger");
    // The export is placed at its file once whole: in a folder that is there.
    const std::string exported = dir_ / "scott.dmp";
    w.EFile->setText(QString::fromStdString(exported));
    w.SBLocOClick();
    EXPECT_EQ(w.RESyntax->toPlainText().toStdString(),
              "USERID=SCOTT/********@SYBPROD\nFILE=" + exported + "\nDIRECT=Y ");
    w.SBAddClick();
    w.CBNameO->showPopup();
    w.CBNameO->hidePopup();
    w.CBNameO->setEditText("");
    w.CBNameO->setEditText("classic");
    // Without SCOTT's password Run asks for it and runs nothing.
    EXPECT_EQ(w.EPass->text().toStdString(), "tiger");
    w.EPass->clear();
    const size_t runs = clients.Log().size();
    w.SBRunClick();
    EXPECT_EQ(dialogs_.Messages().back(),
              "The password of SCOTT is not kept with the definition: type it in Password before Run.");
    EXPECT_EQ(clients.Log().size(), runs);
    EXPECT_TRUE(w.SBRun->isEnabled());
    w.EPass->setText("tiger");
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBRunClick();
    TickUntilEnded(w);
    EXPECT_EQ(w.StatusText(0), "Process Complete");
    EXPECT_EQ(clients.Log().back().tool, "exp");
    EXPECT_TRUE(Has(*clients.Log().back().File("BackupLoad19.sql"), "LOG=BackupLoad19.sql.out"));
    EXPECT_TRUE(Has(GridColumn(w, 1), "exporting table"));
    // The table count is the bar's end, where a completed run leaves it.
    EXPECT_EQ(w.ProgressBar1->maximum(), 3);
    EXPECT_EQ(w.ProgressBar1->value(), 3);

    // A dump file in a folder others can write: exp writes a work beside it, on its disk and never in
    // the install directory, and the dump is placed at the file named once the export got through.
    const std::string shared = dir_ / "shared";
    std::filesystem::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    w.CBNameO->setEditText("classicshared");
    w.CBUser->setEditText("SCOTT");
    w.EPass->setText("tiger");
    w.EFile->setText(QString::fromStdString(shared + "/scott.dmp"));
    w.SBLocOClick();
    w.SBAddClick();
    w.CBNameO->showPopup();
    w.CBNameO->hidePopup();
    w.CBNameO->setEditText("");
    w.CBNameO->setEditText("classicshared");
    w.EPass->setText("tiger");
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBRunClick();
    TickUntilEnded(w);
    EXPECT_EQ(w.StatusText(0), "Process Complete");
    const std::optional<Lines> staged = clients.Log().back().File("BackupLoad19.sql");
    ASSERT_TRUE(staged);
    bool beside = false;
    for (const std::string& line : *staged)
        beside = beside || (line.rfind("FILE=", 0) == 0 && IsBesideWorkOf(line.substr(5), shared + "/scott.dmp"));
    EXPECT_TRUE(beside) << ::testing::PrintToString(*staged);
    Lines dump;
    ASSERT_TRUE(ReadTextLines(shared + "/scott.dmp", dump).ok());
    EXPECT_EQ(dump, Lines{"dump bytes"});
    EXPECT_FALSE(FileExists(dir_ / "BackupLoad19.sql.dmp"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared), std::filesystem::directory_iterator()), 1);

    // An import whose tool reports IMP-00003 fails, and says so.
    w.RBImp->setChecked(true);
    w.RBSingleTbl->setChecked(true);
    w.CBNameO->setEditText("classicimp");
    w.CBUser->setEditText("SCOTT");
    w.CBFUser->setEditText("SCOTT");
    w.CBTable->setEditText("EMP");
    w.EPass->setText("tiger");
    w.EFile->setText("/exp/scott.dmp");
    w.SBLocOClick();
    w.SBAddClick();
    w.CBNameO->showPopup();
    w.CBNameO->hidePopup();
    w.CBNameO->setEditText("");
    w.CBNameO->setEditText("classicimp");
    w.EPass->setText("tiger");
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBRunClick();
    TickUntilEnded(w);
    EXPECT_EQ(w.StatusText(0), "Process Failed");
    EXPECT_EQ(clients.Log().back().tool, "imp");
    EXPECT_TRUE(w.SBRun->isEnabled());
}

// An export's own verdict: "terminated successfully with warnings" (EXP-00091, every night on many
// servers) got through: its dump is placed and the warning said; one that ended "unsuccessfully"
// leaves last night's dump. An import's alike.
TEST_F(BackupWindowTest, AnExportWithWarningsKeepsItsDumpAndSaysSo) {
    data_.ServerTypeSlot = "ORA81";
    data_.SqlPlusSlot = clientstandin::ToolPath("sqlplus");
    const std::string exported = dir_ / "scott.dmp";
    const struct Case {
        const char* name;
        std::string tool;  // its section of the scenario
        std::string status, dump, said;
    } cases[] = {
        {"warned",
         "[exp]\npassword tiger\n> tonight\n| . . exporting table EMP 14 rows exported\n"
         "| EXP-00091: Exporting questionable statistics.\n| Export terminated successfully with "
         "warnings.\n",
         "Process Complete", "tonight",
         "The run completed with warnings:\nEXP-00091: Exporting questionable statistics."},
        {"failed",
         "[exp]\npassword tiger\n> half\n| EXP-00002: error in writing to export file\n"
         "| EXP-00000: Export terminated unsuccessfully\nexit 1\n",
         "Process Failed", "last night",
         "The run reported errors:\nEXP-00002: error in writing to export file"},
        // A table's rows lost on the way: no success, last night's dump stays.
        {"lostrows",
         "[exp]\npassword tiger\n> short\n| . . exporting table                            EMP\n"
         "| EXP-00008: ORACLE error 1555 encountered\n| ORA-01555: snapshot too old\n"
         "| Export terminated successfully with warnings.\n",
         "Process Failed", "last night",
         "The run reported errors:\nEXP-00008: ORACLE error 1555 encountered"},
        {"rejectedimp",
         "[imp]\npassword tiger\n| IMP-00019: row rejected due to ORACLE error 1653\n"
         "| ORA-01653: unable to extend table SCOTT.EMP by 128 in tablespace USERS\n"
         "| Import terminated successfully with warnings.\n",
         "Process Failed", "last night",
         "The run reported errors:\nIMP-00019: row rejected due to ORACLE error 1653"},
        // IMP-00015: a sequence was there, nothing lost; a table was there, its rows were not imported.
        {"warnedimp",
         "[imp]\npassword tiger\n| IMP-00015: following statement failed because the object already "
         "exists:\n"
         "|  \"CREATE SEQUENCE \"ORDER_SEQ\" MINVALUE 1 START WITH 1001\"\n"
         "| Import terminated successfully with warnings.\n",
         "Process Complete", "last night",
         "The run completed with warnings:\nIMP-00015: following statement failed because the object "
         "already "
         "exists: \"CREATE SEQUENCE \"ORDER_SEQ\" MINVALUE 1 START WITH 1001\""},
        {"skippedimp",
         "[imp]\npassword tiger\n| IMP-00015: following statement failed because the object already "
         "exists:\n"
         "|  \"CREATE TABLE \"EMP\" (\"EMPNO\" NUMBER(4, 0))\"\n"
         "| Import terminated successfully with warnings.\n",
         "Process Failed", "last night",
         "The run reported errors:\nIMP-00015: following statement failed because the object already "
         "exists: "
         "\"CREATE TABLE \"EMP\" (\"EMPNO\" NUMBER(4, 0))\""},
        // The tool never reached its server: the server and its entry's address come first.
        {"unreached",
         "[exp]\npassword tiger\n| EXP-00056: ORACLE error 12541 encountered\n| ORA-12541: TNS:no "
         "listener\n"
         "| EXP-00000: Export terminated unsuccessfully\nexit 1\n",
         "Process Failed", "last night",
         "The run reported errors:\ncannot connect to SYBPROD at orahost.example:1521: EXP-00056: ORACLE "
         "error "
         "12541 encountered"},
    };
    const ScopedServerAddresses addresses("SYBPROD", "orahost.example:1521");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteTextLines(exported, {"last night"}).ok());
        StandinFixture clients(std::string(kOracle) + "\n" + c.tool);
        TFBackupLoad w("BackupLoad1");
        const bool import = c.tool.rfind("[imp]", 0) == 0;
        if (import) {
            w.RBImp->setChecked(true);
            w.RBSingleTbl->setChecked(true);
        }
        w.CBNameO->setEditText(c.name);
        w.CBUser->setEditText("SCOTT");
        if (import) {
            w.CBFUser->setEditText("SCOTT");
            w.CBTable->setEditText("EMP");
        }
        w.EPass->setText("tiger");
        w.EFile->setText(QString::fromStdString(exported));
        w.SBLocOClick();
        w.SBAddClick();
        w.CBNameO->showPopup();
        w.CBNameO->hidePopup();
        w.CBNameO->setEditText("");
        w.CBNameO->setEditText(c.name);
        w.EPass->setText("tiger");
        dialogs_.Answer(DialogAnswer::Yes());
        w.SBRunClick();
        TickUntilEnded(w);
        EXPECT_EQ(clients.Log().back().tool, import ? "imp" : "exp");
        EXPECT_EQ(w.StatusText(0), c.status);
        Lines dump;
        ASSERT_TRUE(ReadTextLines(exported, dump).ok());
        EXPECT_EQ(dump, Lines{c.dump});
        EXPECT_EQ(dialogs_.Messages().back(), c.said);
    }
}

// The password of an Oracle definition: stored and shown masked; the parameter file the tool reads
// holds it, 0600, only while the tool runs; a definition saved in clear before still loads, masked,
// and runs with its password.
TEST_F(BackupWindowTest, OracleDefinitionKeepsThePasswordMasked) {
    data_.ServerTypeSlot = "ORA81";
    data_.SqlPlusSlot = clientstandin::ToolPath("sqlplus");
    StandinFixture clients(std::string(kOracle) +
                           "\n[exp]\npassword tiger\n| . . exporting table EMP\nhang\n");
    // A row as an older workbench saved it: the password in clear in the line and in orapass.
    KvoRunOptions o;
    o.installDir = dir_.path();
    ASSERT_TRUE(
        RunKvoSql(
            "velmora.sdb", "old9.sql",
            {"insert into qj_bnr_ora values(\"old\",\"E\",\"ORA\",",
             "\"SYBPROD\",\"\",\"USERID=SCOTT/tiger@SYBPROD\",\"A\",",
             "\"SCOTT\",\"tiger\",\"\",\"SCOTT\")", "insert into qj_bnr_ora values(\"old\",\"E\",\"ORA\",",
             "\"SYBPROD\",\"\",\"FILE=/exp/scott.dmp\",\"A\",", "\"SCOTT\",\"tiger\",\"\",\"SCOTT\")"},
            o)
            .ok());
    TFBackupLoad w("BackupLoad1");
    w.CBNameO->showPopup();
    w.CBNameO->hidePopup();
    w.CBNameO->setEditText("old");
    EXPECT_EQ(w.RESyntax->toPlainText().toStdString(),
              "USERID=SCOTT/********@SYBPROD\nFILE=/exp/scott.dmp");
    EXPECT_EQ(w.EPass->text().toStdString(), "tiger");
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBRunClick();
    ASSERT_TRUE(w.Monitoring());
    // The tool has started: its parameter file is there, private, with the password.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000 && (clients.Log().empty() || clients.Log().back().tool != "exp"))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(clients.Log().back().tool, "exp");
    // In double quotes, the form the tools read a password of "@", "/" or blanks in.
    EXPECT_TRUE(Has(*clients.Log().back().File("BackupLoad19.sql"), "USERID=SCOTT/\"tiger\"@SYBPROD"));
    const std::filesystem::path parfile = dir_ / "BackupLoad19.sql";
    ASSERT_TRUE(std::filesystem::exists(parfile));
    EXPECT_EQ(std::filesystem::status(parfile).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    w.CancelRun();
    TickUntilEnded(w);
    EXPECT_FALSE(std::filesystem::exists(parfile));
    // Shown, logged and saved again: masked only.
    for (const char* file : {"old.log9", "bnr.log"}) {
        EXPECT_EQ(Read(file).find("tiger"), std::string::npos) << file;
        EXPECT_NE(Read(file).find("USERID=SCOTT/********@SYBPROD"), std::string::npos) << file;
    }
    w.SBModifyClick();
    EXPECT_EQ(Read("velmora.sdb").find("USERID=SCOTT/tiger"), std::string::npos);
    // Saved again, the password moved out of orapass into its own row, scrambled.
    EXPECT_EQ(Read("velmora.sdb").find("tiger"), std::string::npos);
    TFBackupLoad again("BackupLoad1");
    again.CBNameO->showPopup();
    again.CBNameO->hidePopup();
    again.CBNameO->setEditText("old");
    EXPECT_EQ(again.EPass->text().toStdString(), "tiger");
}

// The password typed for an Oracle definition is kept scrambled in a row of its own: the repository
// holds it in clear nowhere, and the definition picked again in a later window fills Password and
// runs without it being typed. A repository made before that table keeps the definition, says the
// password is not kept, and Run then asks for it.
TEST_F(BackupWindowTest, OraclePasswordIsKeptScrambledForTheNextRun) {
    data_.ServerTypeSlot = "ORA81";
    data_.SqlPlusSlot = clientstandin::ToolPath("sqlplus");
    const std::string password = "ti}ger~ x@1";
    StandinFixture clients(std::string(kOracle) + "\n[exp]\npassword " + password +
                           "\n| Export terminated successfully without warnings.\n");
    struct Case {
        std::string name;
        bool olderRepository;
        std::string saved, reloaded;
    };
    const Case cases[] = {
        {"kept", false, "Record Added ... (3 rows)", password},
        {"older", true,
         "Record Added ... (3 rows)\nThe password is not kept: this velmora.sdb has no table "
         "qj_bnr_orapw yet (velmora-newrepo adds it). Type the password in Password before each Run.",
         ""},
    };
    KvoRunOptions o;
    o.installDir = dir_.path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.olderRepository)
            ASSERT_TRUE(RunKvoSql("velmora.sdb", "old9.sql", {"drop table qj_bnr_orapw"}, o).ok());
        {
            TFBackupLoad w("BackupLoad1");
            w.CBNameO->setEditText(QString::fromStdString(c.name));
            w.CBUser->setEditText("SCOTT");
            w.EPass->setText(QString::fromStdString(password));
            w.EFile->setText(QString::fromStdString(dir_ / "scott.dmp"));
            w.SBLocOClick();
            w.SBAddClick();
            EXPECT_EQ(dialogs_.Messages().back(), c.saved);
        }
        EXPECT_EQ(Read("velmora.sdb").find("ti}ger"), std::string::npos);
        KvoResult stored;
        ASSERT_TRUE(RunKvoSql("velmora.sdb", "old9.sql",
                              {"select orauser,orapass from qj_bnr_ora where name = \"" + c.name + "\""}, o,
                              stored)
                        .ok());
        EXPECT_EQ(stored.lines,
                  (Lines{"orauser~orapass", "SCOTT~", "SCOTT~", "SCOTT~", "Rows Affected: 3"}));

        TFBackupLoad w("BackupLoad1");
        w.CBNameO->showPopup();
        w.CBNameO->hidePopup();
        w.CBNameO->setEditText(QString::fromStdString(c.name));
        ASSERT_TRUE(w.SBRun->isEnabled());
        EXPECT_EQ(w.EPass->text().toStdString(), c.reloaded);
        const size_t runs = clients.Log().size();
        if (c.reloaded.empty()) {
            w.SBRunClick();
            EXPECT_EQ(
                dialogs_.Messages().back(),
                "The password of SCOTT is not kept with the definition: type it in Password before Run.");
            EXPECT_EQ(clients.Log().size(), runs);
            continue;
        }
        dialogs_.Answer(DialogAnswer::Yes());
        w.SBRunClick();
        TickUntilEnded(w);
        EXPECT_EQ(w.StatusText(0), "Process Complete");
        ASSERT_EQ(clients.Log().back().tool, "exp");
        EXPECT_TRUE(Has(*clients.Log().back().File("BackupLoad19.sql"),
                        "USERID=SCOTT/\"" + password + "\"@SYBPROD"));
        for (const char* file : {"kept.log9", "bnr.log"})
            EXPECT_EQ(Read(file).find("ti}ger"), std::string::npos) << file;
    }
}

// A whole-schema import reads its dump before anything else: a dump the tool cannot read stops the run
// with the tool's words, before any session is killed or the user dropped.
TEST_F(BackupWindowTest, AnUnreadableDumpDropsNoUser) {
    struct Case {
        std::string type, tool, section, check, said;
    };
    const Case cases[] = {
        {"ORA102", "impdp",
         "[impdp]\npassword secret\nmatch SQLFILE=\n| ORA-39001: invalid argument value\n"
         "| ORA-31640: unable to open dump file \"/srv/dp/SCOTT.dmp\" for read\nexit 1\n",
         "SQLFILE=BackupLoad19.sql.check", "ORA-31640"},
        {"ORA81", "imp",
         "[imp]\npassword tiger\nmatch SHOW=Y\n| IMP-00002: failed to open SCOTT.dmp for read\nexit 1\n",
         "SHOW=Y", "IMP-00002"},
        // A dump that reads but does not hold the user, which imp says as a warning only: the judge
        // knows no such warning as harmless, and the walk would not drop a user the read never named.
        {"ORA81", "imp",
         "[imp]\npassword tiger\nmatch SHOW=Y\n| IMP-00034: Warning: FromUser \"SCOTT\" not found in "
         "export file\n"
         "| Import terminated successfully with warnings.\n",
         "SHOW=Y", "IMP-00034: Warning: FromUser \"SCOTT\" not found"},
    };
    TempDir serverDir("velmora-dp-");
    ScopedServerDir env(serverDir.path());
    data_.SqlPlusSlot = clientstandin::ToolPath("sqlplus");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        data_.ServerTypeSlot = c.type;
        StandinFixture clients(c.section + "\n" + kOracle);
        TFBackupLoad w("BackupLoad1");
        const std::string name = "imp" + std::to_string(++n);
        w.RBImp->setChecked(true);
        w.CBNameO->setEditText(QString::fromStdString(name));
        w.CBUser->setEditText("SCOTT");
        w.CBFUser->setEditText("SCOTT");
        w.EPass->setText("tiger");
        w.EFile->setText("SCOTT.dmp");
        w.SBLocOClick();
        w.SBAddClick();
        w.CBNameO->showPopup();
        w.CBNameO->hidePopup();
        w.CBNameO->setEditText("");
        w.CBNameO->setEditText(QString::fromStdString(name));
        ASSERT_TRUE(w.SBRun->isEnabled());
        w.EPass->setText("tiger");
        dialogs_.Answer(DialogAnswer::Yes());
        w.SBRunClick();
        TickUntilEnded(w);
        EXPECT_EQ(w.StatusText(0), "Process Failed");
        EXPECT_FALSE(w.RunInProgress());
        EXPECT_NE(dialogs_.Messages().back().find("the user is not dropped"), std::string::npos)
            << dialogs_.Messages().back();
        EXPECT_NE(dialogs_.Messages().back().find(c.said), std::string::npos) << dialogs_.Messages().back();
        const auto log = clients.Log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back().tool, c.tool);
        EXPECT_TRUE(Has(*log.back().File("BackupLoad19.sql"), c.check));
        for (const auto& rec : log)
            if (const auto f = rec.File("BackupLoad19.sql")) {
                EXPECT_FALSE(Has(*f, "drop user"));
                EXPECT_FALSE(Has(*f, "kill session"));
            }
        EXPECT_FALSE(FileExists(dir_ / "BackupLoad19.sql"));
    }
}

// At 1280 by 800 every control of each kind's panel can be reached: inside the window, or inside the
// scroll area that holds the panels once it is scrolled to it. Every optional control is shown.
TEST_F(BackupWindowTest, EveryControlReachableAt1280x800) {
    for (const char* type : {"SYB157", "SQL20050", "ORA102"}) {
        SCOPED_TRACE(type);
        data_.ServerTypeSlot = type;
        TFBackupLoad w("BackupLoad1");
        for (QWidget* optional : std::initializer_list<QWidget*>{
                 w.CBoxOnlineS, w.CBoxAGUS, w.CBoxGrantS, w.CBCompLevelS, w.Label12, w.EStripeSize,
                 w.CBoxAGUM, w.CBoxGrantM, w.RB1M, w.RB2M, w.RB3M, w.GBTable, w.Label10, w.CBFUser})
            optional->setVisible(true);
        w.resize(1280, 800);
        w.show();
        QApplication::processEvents();
        QWidget* panel = w.PanelCode() == "S" ? w.PSybase : w.PanelCode() == "M" ? w.PSqlServer : w.POracle;
        // A window that needs more than the screen grows past it, and what lies below is cut off.
        EXPECT_EQ(w.size(), QSize(1280, 800));
        const QRect window(0, 0, 1280, 800);
        int checked = 0;
        for (QWidget* c : panel->findChildren<QWidget*>()) {
            if (c->objectName().isEmpty() || !c->isVisibleTo(&w)) continue;
            if (c->objectName().startsWith("qt_")) continue;
            QWidget* area = c->parentWidget();
            while (area && !qobject_cast<QAbstractScrollArea*>(area)) area = area->parentWidget();
            if (auto* scroll = qobject_cast<QScrollArea*>(area)) scroll->ensureWidgetVisible(c, 0, 0);
            QApplication::processEvents();
            const QRect at(c->mapTo(&w, QPoint(0, 0)), c->size());
            EXPECT_TRUE(window.contains(at)) << c->objectName().toStdString() << " at " << at.x() << ","
                                             << at.y() << " " << at.width() << "x" << at.height();
            if (area) {
                auto* scroll = qobject_cast<QAbstractScrollArea*>(area);
                const QRect view(scroll->viewport()->mapTo(&w, QPoint(0, 0)), scroll->viewport()->size());
                EXPECT_TRUE(view.contains(at)) << c->objectName().toStdString();
            }
            ++checked;
        }
        EXPECT_GT(checked, 10);

        // The command text keeps room beside the panel.
        EXPECT_GE(w.RESyntax->width(), 400);
    }
}

TEST_F(BackupWindowTest, NoPanelForAReplicationServer) {
    data_.ServerTypeSlot = "REP157";
    TFBackupLoad w("BackupLoad1");
    EXPECT_EQ(w.PanelCode(), "");
    EXPECT_TRUE(w.LNoPanel->isVisibleTo(&w));
    EXPECT_FALSE(w.PSybase->isVisibleTo(&w));
    EXPECT_FALSE(w.SBList->isEnabled());
    EXPECT_TRUE(w.SBCancel->isEnabled());
    EXPECT_TRUE(w.SBHelp->isEnabled());
}

}  // namespace

namespace {

// Pictures of the three panels and of a finished run, kept where VELMORA_SCREENSHOT_DIR says.
TEST_F(BackupWindowTest, Pictures) {
    const char* dir = std::getenv("VELMORA_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "no VELMORA_SCREENSHOT_DIR";
    const auto shot = [dir](QWidget& w, const std::string& file) {
        w.resize(1000, 620);
        w.show();
        QApplication::processEvents();
        w.grab().save(QString::fromStdString(std::string(dir) + "/" + file));
    };
    for (const char* type : {"SQL20050", "ORA102"}) {
        data_.ServerTypeSlot = type;
        TFBackupLoad w("BackupLoad1");
        shot(w, std::string("backup-") + type + ".png");
    }
    // Backup Log on SQL Server 2008: no_truncate alone.
    data_.ServerTypeSlot = "SQL20080";
    {
        TFBackupLoad w("BackupLoad1");
        w.RBDumpTranM->setChecked(true);
        shot(w, "backup-SQL20080-log.png");
    }
    data_.ServerTypeSlot = "SYB125";
    StandinFixture clients(Section(kDumpOutput));
    TFBackupLoad w("BackupLoad1");
    shot(w, "backup-ase.png");
    SaveAndPick(w, "nightly", "MMDD");
    dialogs_.Answer(DialogAnswer::Yes());
    w.SBRunClick();
    TickUntilEnded(w);
    shot(w, "backup-run.png");
}

}  // namespace
