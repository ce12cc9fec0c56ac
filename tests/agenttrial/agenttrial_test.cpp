// The job agent as a new user runs it: an install directory made here (the real kvosql and
// brisajob.sdb, velmora.env naming the client stand-ins, the stub driver behind the jobs' data source,
// pyftpdlib on loopback as the FTP host), a host and its jobs entered in the job window, the real
// velmoraagent started and stopped by the workbench's agent item, and the runs read back in the job
// window's History tab.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <regex>

#include "common/jobs/repofiles.h"
#include "common/kvo/bnrdefinitions.h"
#include "common/kvo/repotables.h"
#include "common/session/password.h"
#include "common/text/fields.h"
#include "datasources/datasourceform.h"
#include "installer/wizard.h"
#include "jobs/brisajobmain.h"
#include "mainwindow/modulekinds.h"
#include "platform/files/filelock.h"
#include "platform/files/files.h"
#include "platform/process/process.h"
#include "platform/registry/installdir.h"
#include "platform/registry/registry.h"
#include "platform/ui/stringgridview.h"
#include "session/clientdiscovery.h"
#include "tests/support/adminwindow/windowfixture.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/ftpserver/ftpserver.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/releasedchild.h"
#include "tests/support/scopedenv.h"
#include "tests/support/testpaths.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using adminwindow::Settle;

const char* const kDbPassword = "Db7s~cr t";
const char* const kFtpPassword = "Ftp7secret";

// The server's answers: the load is already online (a note, not a failure), the listing and sizes of
// the create-database script, the sessions a load kills, the report. The three server jobs each wait
// at one gather until all three are there: what they record there shows that they ran at once.
const char* const kClients = R"([isql]
match sysdatabases where name
result one
row 1
[isql]
match sysusers
result one
row 1
[isql]
match numeric(19,0)
result size:n page:n
row 102400 | 2
[isql]
match headeronly
| This is a database dump of database ID 5, name 'pubs2', from Dec 17 2026 11:01PM. ASE version: x
| segmap: 0x00000003 lstart=0 vstart=[vpgdevno=4 vpvpn=0] lsize=20000 unrsvd=1
[isql]
match load database pubs2
gather slots 3 load
| Backup Server: 3.42.1.1: LOAD is complete (database pubs2).
[isql]
match online database pubs2
| Msg 5082, Level 16, State 1:
| Server 'ASE1', Line 1:
| Database 'pubs2' is already online.
[isql]
match dump database pubs2
delay 300
| Backup Server: 3.43.1.1: Dump phase number 1 completed.
[isql]
match sysprocesses
result spid:n login host started
row 12 | sa | h1 | 3342
[isql]
match kill 12
| 
[isql]
match sysdatabases order by 1
gather slots 3 create
result name
row pubs2
[isql]
match db_id('pubs2')
result srnum:n dbname dbsizeinmb:n logical_name tsegmap:n
row 1 | pubs2 | 100 | d1 | 3
[isql]
match trial_broken
result name
row one
row two
row three
row four
row five
row six
row seven
row eight
msg 208 16 1 Invalid object name 'nosuch'.
[isql]
match trial_report
gather slots 3 report
result name id:n
row O'Brien ^ | 1
)";

const char* const kCatalogue = R"(dbms Adaptive Server Enterprise
match regex syssegments(.|\n)*'pubs2'
  columns VARCHAR(30) | VARCHAR(30) | VARCHAR(30)
  row seg1 | pubs2 | d1
end
match any
end
)";

// No file under `dir` holds a password in clear; the job repository keeps the FTP host's, as the job
// window stores it.
void CheckNoPasswordIn(const std::string& dir, const std::string& when) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::string text;
        ReadFileText(e.path().string(), text);
        EXPECT_EQ(text.find(kDbPassword), std::string::npos) << e.path() << " " << when;
        if (e.path().filename() != "brisajob.sdb") {
            EXPECT_EQ(text.find(kFtpPassword), std::string::npos) << e.path() << " " << when;
        }
    }
}

// Pids of the programs named `program` running with `dir` as their current directory.
std::vector<pid_t> ProgramsIn(const std::string& dir, const std::string& program) {
    std::vector<pid_t> pids;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code bad;
        const fs::path exe = fs::read_symlink(e.path() / "exe", bad);
        const fs::path cwd = fs::read_symlink(e.path() / "cwd", bad);
        if (!bad && exe.filename() == program && cwd == fs::path(dir)) pids.push_back(std::stoi(name));
    }
    return pids;
}

std::vector<pid_t> AgentsIn(const std::string& dir) { return ProgramsIn(dir, "velmoraagent"); }

// True while an agent holds the install directory's lock.
bool AgentHoldsLock(const std::string& dir) { return FileLock::Held(dir + "/velmoraagent.lock"); }

class AgentTrialTest : public adminwindow::WindowFixture {
  protected:
    AgentTrialTest() : WindowFixture("velmora-agenttrial-") {}
    void RegisterKinds() override {
        RegisterModuleKind("BrisaJobClient", CreateBrisaJobMain);
        RegisterModuleKind(kDataSourceKind, CreateDataSource);
    }
    void SetUp() override {
        WindowFixture::SetUp();
        home_ = dir_.path();
        form_->MainInstallDir = home_;
        fs::create_directories(Path("bin"));
        for (const char* program : {"kvosql", "velmoraagent"})
            fs::create_symlink(std::string(VELMORA_BIN) + "/" + program,
                               Path(std::string("bin/") + program));
        {
            Registry registry(RootKey::LocalMachine);
            ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Velmora2.0\\Path", true).ok());
            ASSERT_TRUE(registry.WriteString("Path", home_).ok());
        }
        for (const auto& [file, kind] :
             {std::pair{"brisajob.sdb", "BRISABASE"}, {"velmora.sdb", "SYBASE"}}) {
            ProcessLaunch launch;
            launch.program = std::string(VELMORA_BIN) + "/velmora-newrepo";
            launch.args = {Path(file), kind};
            const ProcessResult made = RunProcess(launch);
            ASSERT_TRUE(made.status.ok() && made.exitCode == 0);
        }
        stub_ = std::make_unique<odbcstub::StubFixture>();
        // The data source is registered as the workbench registers it (dsn9.dat below): no ODBC data
        // source of its name exists, the agent reaches the server through the kind's driver.
        stub_->WriteScript(kCatalogue);
        ASSERT_TRUE(
            WriteTextLines(Path("velmora.env"), {"", clientstandin::ToolPath("isql"), "", "", "", ""})
                .ok());
        std::string scrambled;
        ASSERT_TRUE(ScramblePassword(kDbPassword, kDefaultPwdAlphabet, scrambled).ok());
        ASSERT_TRUE(
            WriteTextLines(Path("dsn9.dat"), {"ase1~ASE1~sa~" + scrambled + "~P~N~N~N~SYBASE~15.7~h~5000"})
                .ok());
    }
    void TearDown() override {
        // A failed trial leaves no agent behind.
        for (pid_t pid : AgentsIn(home_)) ::kill(pid, SIGKILL);
        WindowFixture::TearDown();
    }
    std::string Path(const std::string& name) const { return home_ + "/" + name; }
    Lines Kvo(const Lines& statements) const {
        Lines script = statements;
        script.push_back("go");
        EXPECT_TRUE(WriteTextLines(Path("check9.sql"), script).ok());
        ProcessLaunch kvosql;
        kvosql.program = std::string(VELMORA_BIN) + "/kvosql";
        kvosql.args = {"brisajob.sdb,check9.sql"};
        kvosql.workingDir = home_;
        EXPECT_TRUE(RunProcess(kvosql).status.ok());
        Lines out;
        ReadTextLines(Path("check9.sql.out"), out);
        DeleteFileIfExists(Path("check9.sql"));
        DeleteFileIfExists(Path("check9.sql.out"));
        return out;
    }
    void SaveDefinition(const std::string& name, const std::string& kind, const Lines& lines) const {
        BnrStoreOptions store;
        store.kvo.installDir = home_;
        store.kvo.program = std::string(VELMORA_BIN) + "/kvosql";
        store.scriptFile = "seed9.sql";
        DumpLoadDefinition def;
        def.name = name;
        def.dltype = kind;
        def.srvrtype = "SYB";
        def.srvrname = "ase1";
        def.dbname = "pubs2";
        def.devtype = "F";
        def.onlinedb = "Y";
        def.agu = "N";
        def.suffix = "YYMMDD";
        def.cmptype = "R";
        def.cmplevel = "0";
        def.lines = lines;
        const Status saved = ::SaveDefinition(def, false, store);
        ASSERT_TRUE(saved.ok()) << saved.message();
    }
    // A job as the job window stores it, due every minute of the day.
    void AddDatabaseJob(int id, const std::string& type, const std::string& param1,
                        const std::string& output, const std::string& format = ".htm") const {
        const std::string i = std::to_string(id);
        const Lines answer = Kvo({"insert into qj_procs values (" + i + ",\"SYBASE\",\"ASE1\",\"" + type +
                                  "\",\"trial" + i + "\",\"Y\",\"A\",\"" + param1 + "\",\"->" + output +
                                  "\",\"12/15/2026 07:00:00\",1,\"" + format + "\")"});
        EXPECT_EQ(answer, Lines{"Rows Affected: 1"}) << type;
        AddSchedule(id);
    }
    void AddSchedule(int id) const {
        Kvo({"insert into qj_schs values (" + std::to_string(id) +
             ",\"D\",\"0 1 2 3 4 5 6\",\"00:00:00\",\"23:59:00\",1,\"x\",\"*\",0,\"x\")"});
    }
    static void Type(QComboBox* box, const std::string& text) {
        box->setEditText(QString::fromStdString(text));
    }
    static void Type(QLineEdit* edit, const std::string& text) {
        edit->setText(QString::fromStdString(text));
    }
    void Click(TFBrisaJobMain& w, void (TFBrisaJobMain::*handler)()) {
        dialogs_.Reset();
        (w.*handler)();
        Settle(w);
    }
    void Show(TFBrisaJobMain& w, QWidget* tab) {
        w.PageControl7->setCurrentWidget(tab);
        Settle(w);
    }
    // The job window's Process tab: a job on a registered host; its id.
    std::string AddHostJob(TFBrisaJobMain& w, const std::string& type, const std::string& host,
                           const std::string& param1, const std::string& param2) {
        Show(w, w.TSProcess);
        Type(w.CBPProcType, type);
        w.CBPProcTypeChange();
        Settle(w);
        Type(w.CBPDataSrc, host);
        w.CBPDataSrcChange();
        Type(w.CBPJobName, "trial" + type);
        if (!param1.empty()) Type(w.CBPParam1, param1);
        Type(w.EPParam2, param2);
        Click(w, &TFBrisaJobMain::SBAddClick);
        EXPECT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"}) << type;
        return w.CBPJobID->currentText().toStdString();
    }
    // The repository record the job window leaves for the agent when it opens, then the agent itself
    // started in the install directory.
    void StartAgent(Process& agent) {
        RepoRecord record;
        ASSERT_TRUE(ReadRepoRecord(Kvo({"repo"}), record).ok());
        ASSERT_TRUE(WriteRepoFile(home_, record).ok());
        ProcessLaunch launch;
        launch.program = Path("bin/velmoraagent");
        launch.workingDir = home_;
        ASSERT_TRUE(agent.Start(launch).ok());
    }
    void ClickAgentItem() {
        QAction* item = form_->findChild<QAction*>("kvoagent1");
        ASSERT_NE(item, nullptr);
        item->trigger();
    }
    // Every connection the stub took reached the server at `address` (its connection-string part),
    // never through an ODBC data source name; there was one at least.
    void ExpectConnectionsTo(const std::string& address) {
        int connects = 0;
        for (const odbcstub::LogEntry& e : stub_->Log()) {
            if (e.kind != "CONNECT") continue;
            ++connects;
            EXPECT_EQ(e.text.find("DSN="), std::string::npos) << e.text;
            EXPECT_NE(e.text.find(address), std::string::npos) << e.text;
        }
        EXPECT_GT(connects, 0);
    }
    // The history rows (jobid~status~message) as kvosql reads them.
    Lines Histories() {
        Lines rows;
        for (const std::string& line :
             Kvo({"select jobid,runstart,runend,runstatus,runmessage from qj_hists"}))
            if (line.find('~') != std::string::npos && line.rfind("jobid", 0) != 0) rows.push_back(line);
        return rows;
    }

    std::string home_;
    TempDir registryDir_{"velmora-agenttrial-reg-"};
    ScopedEnv registry_{"VELMORA_REGISTRY", registryDir_ / "registry.ini"};
};

}  // namespace

TEST_F(AgentTrialTest, TheWorkbenchStartsTheAgentItsJobsRunAndItStops) {
    // The FTP host: an error log to scan and a file to fetch.
    TempDir ftpDir("velmora-agenttrial-ftp-");
    TempDir hostHome("velmora-agenttrial-host-");
    fs::create_directories(hostHome / "logs");
    fs::create_directories(hostHome / "data");
    ASSERT_TRUE(
        WriteTextLines(hostHome / "logs/errorlog", {"start", "ORA-00600 internal ERROR", "fine"}).ok());
    ASSERT_TRUE(WriteTextLines(hostHome / "data/out.csv", {"a;b", "1;\"x\""}).ok());
    ftpserver::FtpServer ftp(ftpDir.path());
    ftp.AddUser({"scott", kFtpPassword, hostHome.path()});
    ASSERT_TRUE(ftp.Start().ok()) << ftp.Log();
    const std::string host = "127.0.0.1:" + std::to_string(ftp.port());

    clientstandin::StandinFixture clients(kClients);
    ASSERT_TRUE(WriteTextLines(Path("report.sql"), {"select 'trial_report' name, 1 id", "go"}).ok());
    SaveDefinition("nightly", "LD", {"load database pubs2", "from '/d/pubs2.$YYMMDD'"});
    SaveDefinition("evening", "DD", {"dump database pubs2", "to '/d/pubs2.$YYMMDD'"});
    // Three jobs that need the server, due together.
    AddDatabaseJob(1, "SQL_SCRIPT", "report.sql", "report1.dlm", ".dlm");
    AddDatabaseJob(2, "CREATE_DATABASE", "", "create2.sql");
    AddDatabaseJob(3, "LOAD_DATABASE", "nightly", "load3.log");

    // The host and its two jobs through the job window, as a user enters them.
    auto* w = dynamic_cast<TFBrisaJobMain*>(form_->OpenModuleWindow("BrisaJobClient"));
    ASSERT_NE(w, nullptr);
    Settle(*w);
    Show(*w, w->TSHost);
    Type(w->CBHHostName, host);
    Type(w->CBHLogin, "scott");
    Type(w->EHPassword, kFtpPassword);
    Click(*w, &TFBrisaJobMain::SBAddClick);
    ASSERT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"});
    const std::string scanId = AddHostJob(*w, "ERROR_LOG", host, "ORA-;error", "/logs/errorlog");
    const std::string fetchId = AddHostJob(*w, "FTP", host, "GET", "/data/out.csv");
    EXPECT_EQ(scanId, "4");
    EXPECT_EQ(fetchId, "5");
    AddSchedule(4);
    AddSchedule(5);
    AddDatabaseJob(6, "DUMP_DATABASE", "evening", "dump6.log");
    // A report whose server fails on its twelfth line.
    ASSERT_TRUE(WriteTextLines(Path("broken.sql"), {"select 'trial_broken' name", "go"}).ok());
    AddDatabaseJob(7, "SQL_SCRIPT", "broken.sql", "broken7.htm");

    // The workbench's agent item says what it does from the start: no agent runs, so it starts one.
    EXPECT_EQ(form_->findChild<QAction*>("kvoagent1")->text(), "StartAgent");
    ClickAgentItem();
    EXPECT_FALSE(FileExists(Path("qjakill")));
    EXPECT_EQ(form_->findChild<QAction*>("kvoagent1")->text(), "StopAgent");
    ASSERT_TRUE(PumpUntil([&] { return !AgentsIn(home_).empty(); }, std::chrono::seconds(20)));
    const pid_t agent = AgentsIn(home_).front();

    // Every job ends once, well within two minutes.
    Lines hists;
    // The schedules run every minute, so on a slow machine a job may start again before the agent
    // stops, and the stop cuts that run: the script and the report are read as the first run left
    // them.
    Lines created, reportLines;
    bool createdRead = false, reportRead = false;
    ASSERT_TRUE(PumpUntil(
        [&] {
            hists = Histories();
            Lines ids;
            for (const std::string& h : hists) ids.push_back(h.substr(0, h.find('~')));
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            if (!createdRead && std::find(ids.begin(), ids.end(), "2") != ids.end())
                createdRead = ReadTextLines(Path("create2.sql"), created).ok();
            if (!reportRead && std::find(ids.begin(), ids.end(), "1") != ids.end())
                reportRead = ReadTextLines(Path("report1.dlm"), reportLines).ok();
            return ids.size() == 7 || !ProcessRuns(agent);
        },
        std::chrono::seconds(120)))
        << ::testing::PrintToString(hists);
    ASSERT_TRUE(ProcessRuns(agent)) << "the agent ended by itself: " << ::testing::PrintToString(hists);
    // The first run of each job, by job id: start, end, status, message.
    std::map<std::string, Lines> first;
    for (const std::string& h : hists) {
        const Lines f = SplitFields(h, "~");
        ASSERT_GE(f.size(), 4u) << h;
        first.emplace(f[0], Lines(f.begin() + 1, f.end()));
    }
    for (const char* id : {"1", "2", "3", "5", "6"}) EXPECT_EQ(first[id][2], "Successful") << id;
    // The jobs reached the server by its registered address, not by an ODBC data source name.
    ExpectConnectionsTo("Server=h;Port=5000");
    // The scan found a line of its words: that is the job's failure.
    EXPECT_EQ(first["4"][2], "Error");
    EXPECT_EQ(first["7"][2], "Error");
    EXPECT_EQ(first["7"][3], "Msg_208:_Invalid_object_name_'nosuch'.");
    // The three server jobs ran at once, one per slot: the first three runs to reach the gather each
    // saw all three there.
    Lines met;
    for (int n = 1; n <= 3; ++n) {
        Lines label;
        EXPECT_TRUE(ReadTextLines(clients.Path("gather-slots." + std::to_string(n) + ".met"), label).ok())
            << "run " << n << " at the gather did not see the three server jobs alive at once";
        met.insert(met.end(), label.begin(), label.end());
    }
    std::sort(met.begin(), met.end());
    EXPECT_EQ(met, (Lines{"create", "load", "report"}));
    std::cout << "histories: " << ::testing::PrintToString(hists) << "\n";

    CheckNoPasswordIn(home_, "while the agent runs");

    // The stop: the agent item again, the process gone.
    ClickAgentItem();
    const auto stopAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(PumpUntil([&] { return !ProcessRuns(agent) || AgentsIn(home_).empty(); },
                          std::chrono::seconds(30)));
    const auto stopMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopAt)
            .count();
    std::cout << "agent ended " << stopMs << " ms after StopAgent\n";
    EXPECT_FALSE(AgentHoldsLock(home_));

    // What the FTP jobs brought.
    Lines fetched;
    ASSERT_TRUE(ReadTextLines(Path("out.csv"), fetched).ok());
    EXPECT_EQ(fetched, (Lines{"a;b", "1;\"x\""}));
    EXPECT_NE(::testing::PrintToString(Kvo({"select resultstr from qj_hist_details where jobid=4"}))
                  .find("ORA-00600 internal ERROR"),
              std::string::npos);

    // The clients got their scripts and never a password on their command line.
    const std::vector<clientstandin::LogRecord> runs = clients.Log();
    bool report = false, load = false, dump = false, listing = false;
    for (const clientstandin::LogRecord& run : runs) {
        EXPECT_NE(run.passwordFrom, "argv");
        for (const std::string& arg : run.args) EXPECT_EQ(arg.find("s~cr"), std::string::npos) << arg;
        for (const auto& [path, lines] : run.files) {
            const std::string text = ::testing::PrintToString(lines);
            report |= text.find("trial_report") != std::string::npos;
            load |= text.find("load database pubs2") != std::string::npos;
            dump |= text.find("dump database pubs2") != std::string::npos;
            listing |= text.find("sysdatabases") != std::string::npos;
        }
    }
    EXPECT_TRUE(report && load && dump && listing) << clients.LogText();
    // Login and server come from the jobs' parameter lines; a client writes the job's own work file,
    // from which the job's output file is made.
    auto argsOf = [&](const std::string& script) {
        for (const clientstandin::LogRecord& run : runs)
            if (run.File(script)) return run.args;
        return Lines{};
    };
    EXPECT_EQ(argsOf("report.sql"),
              (Lines{"-Usa", "-Sase1", "-X", "-w2000", "-s~", "-ireport.sql", "-o1.out8"}));
    // A dump runs through the client runner every step of its plan runs through, as the window's does.
    EXPECT_EQ(argsOf("6.sql8"),
              (Lines{"-Usa", "-Sase1", "-X", "-s~", "-b", "-w8000", "-i6.sql8", "-o6.out8"}));
    // The definitions' date token is expanded.
    EXPECT_TRUE(std::regex_search(clients.LogText(), std::regex("from '/d/pubs2\\.[0-9]{6}'")))
        << clients.LogText();
    EXPECT_EQ(clients.LogText().find("$YYMMDD"), std::string::npos);
    ASSERT_TRUE(reportRead);
    EXPECT_EQ(reportLines, (Lines{"name;id;", "O'Brien ^;1;"}));
    ASSERT_TRUE(createdRead);
    EXPECT_NE(::testing::PrintToString(created).find("create database pubs2"), std::string::npos);

    // Nor in any file the agent or its clients left in the install directory.
    CheckNoPasswordIn(home_, "after the stop");

    // The History tab shows the runs of the day.
    Show(*w, w->TSHistory);
    w->CBHJobIDDropDown();
    Settle(*w);
    EXPECT_EQ(w->CBHJobID->count(), 7);
    Type(w->CBHJobID, "3");
    w->CBHJobIDChange();
    Settle(*w);
    StringGrid& grid = w->HistGrid->Grid();
    EXPECT_EQ(grid.Cells(1, 1), "3");
    EXPECT_EQ(grid.Cells(5, 1), "Successful");
    Type(w->CBHJobID, "7");
    w->CBHJobIDChange();
    Settle(*w);
    EXPECT_EQ(grid.Cells(5, 1), "Error");
    EXPECT_EQ(grid.Cells(6, 1), "Msg_208:_Invalid_object_name_'nosuch'.");
    if (adminwindow::ShotsWanted()) {
        QWidget* frame = w->parentWidget() ? w->parentWidget() : w;
        frame->resize(1000, 640);
        w->show();
        Settle(*w);
        w->grab().save(QString::fromStdString(std::string(std::getenv("VELMORA_SCREENSHOT_DIR")) +
                                              "/agenttrial-history.png"));
    }
}

TEST_F(AgentTrialTest, ASignalEndsTheAgentWithEveryRunRecordedAndAHungClientIsBounded) {
    clientstandin::StandinFixture clients(
        "[isql]\nmatch trial_hang\nhang\n[isql]\nmatch trial_slow\ndelay 1000\nresult name\nrow a\nrow b\n"
        "row c\nrow d\nrow e\nrow f\nrow g\nrow h\nrow i\nrow j\nrow k\nrow l\nrow m\nrow n\nrow o\nrow p\n"
        "row q\nrow r\nrow s\nrow t\n");
    {
        // A short bound, so the hung client is ended within the trial; long enough that a slow
        // report just begun is still running when the stop reaches it, on a loaded machine too (the
        // slow one outlasts the bound).
        Registry registry(RootKey::LocalMachine);
        ASSERT_TRUE(registry.OpenKey("SOFTWARE\\Velmora2.0", true).ok());
        ASSERT_TRUE(registry.WriteString("ClientTimeout", "15").ok());
    }
    // A program job that fails: each run leaves a line, so the runs can be counted. Its folder's
    // name holds a blank.
    const std::string failing = Path("a b/f");
    ASSERT_TRUE(std::filesystem::create_directory(Path("a b")));
    ASSERT_EQ(::chmod(Path("a b").c_str(), 0700), 0);
    ASSERT_TRUE(WriteFileAtomic(failing, "#!/bin/sh\necho run >> " + Path("fail.runs") +
                                             "\necho 'cp: no such file' >&2\nexit 3\n")
                    .ok());
    ASSERT_EQ(::chmod(failing.c_str(), 0700), 0);
    ASSERT_TRUE(WriteTextLines(Path("hang.sql"), {"select trial_hang", "go"}).ok());
    ASSERT_TRUE(WriteTextLines(Path("slow.sql"), {"select trial_slow", "go"}).ok());
    AddDatabaseJob(1, "EXTERNAL_EXE", failing, "");
    AddDatabaseJob(2, "SQL_SCRIPT", "hang.sql", "hang2.dlm", ".dlm");
    AddDatabaseJob(3, "SQL_SCRIPT", "slow.sql", "slow3.dlm", ".dlm");
    Process agent;
    StartAgent(agent);
    auto rowsOf = [&](const std::string& id) {
        Lines rows;
        for (const std::string& h : Histories())
            if (h.rfind(id + "~", 0) == 0) rows.push_back(h);
        return rows;
    };
    auto runsOf = [&](const std::string& script) {
        size_t n = 0;
        for (const clientstandin::LogRecord& run : clients.Log()) n += run.File(script) ? 1 : 0;
        return n;
    };
    // The failed program and the bounded client are recorded, and a run of the slow report has just
    // begun: one seen running for a while may reach its own bound before the stop reaches it.
    Lines hists;
    size_t slowRunsSeen = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            hists = Histories();
            const size_t slowRuns = runsOf("slow.sql");
            const bool begun = slowRuns > slowRunsSeen;
            slowRunsSeen = slowRuns;
            return begun && !rowsOf("1").empty() && !rowsOf("2").empty() && slowRuns > rowsOf("3").size();
        },
        std::chrono::seconds(180)))
        << ::testing::PrintToString(hists) << clients.LogText();
    const Lines program = SplitFields(rowsOf("1")[0], "~");
    ASSERT_EQ(program.size(), 5u);
    EXPECT_EQ(program[3], "Error");
    EXPECT_EQ(program[4], "exit_code..3 cp: no such file");
    const Lines bounded = SplitFields(rowsOf("2")[0], "~");
    ASSERT_EQ(bounded.size(), 5u);
    EXPECT_EQ(bounded[3], "Error");
    EXPECT_EQ(bounded[4], "client_timeout..15");

    ASSERT_EQ(::kill(agent.Pid(), SIGTERM), 0);
    WaitOptions wait;
    wait.timeout = std::chrono::seconds(60);
    const ProcessResult ended = agent.Wait(wait);
    EXPECT_TRUE(ended.status.ok()) << ended.status.message();
    EXPECT_EQ(ended.exitCode, 0);
    EXPECT_FALSE(AgentHoldsLock(home_));
    // Every run has its row, the cut ones too (a run the stop caught before its client started has
    // one as well); the agent's work files are gone.
    Lines programRuns;
    ReadTextLines(Path("fail.runs"), programRuns);
    EXPECT_GE(rowsOf("1").size(), programRuns.size());
    EXPECT_GE(rowsOf("2").size(), runsOf("hang.sql"));
    const Lines slow = rowsOf("3");
    EXPECT_GE(slow.size(), runsOf("slow.sql"));
    ASSERT_FALSE(slow.empty());
    EXPECT_NE(slow.back().find("~Error~agent_stopped.."), std::string::npos) << slow.back();
    for (const fs::directory_entry& e : fs::directory_iterator(home_))
        EXPECT_EQ(e.path().filename().string().find('8'), std::string::npos) << e.path();
    // No client goes on writing a job's output after the stop.
    EXPECT_TRUE(PumpUntil([&] { return ProgramsIn(home_, "clientstandin").empty(); }, std::chrono::seconds(20)));
    for (pid_t pid : ProgramsIn(home_, "clientstandin")) ::kill(pid, SIGKILL);
}

TEST_F(AgentTrialTest, AClientAKilledAgentLeftIsEndedAtTheRestartAndNeverRunsBesideTheNext) {
    clientstandin::StandinFixture clients("[isql]\nmatch trial_hang\nhang\n");
    ASSERT_TRUE(WriteTextLines(Path("hang.sql"), {"select trial_hang", "go"}).ok());
    AddDatabaseJob(1, "SQL_SCRIPT", "hang.sql", "hang1.dlm", ".dlm");
    RepoRecord record;
    ASSERT_TRUE(ReadRepoRecord(Kvo({"repo"}), record).ok());
    ASSERT_TRUE(WriteRepoFile(home_, record).ok());
    auto start = [&](Process& agent) {
        ProcessLaunch launch;
        launch.program = Path("bin/velmoraagent");
        launch.workingDir = home_;
        ASSERT_TRUE(agent.Start(launch).ok());
    };
    Process first;
    start(first);
    ASSERT_TRUE(PumpUntil([&] { return !ProgramsIn(home_, "clientstandin").empty(); }, std::chrono::seconds(90)))
        << clients.LogText();
    const pid_t left = ProgramsIn(home_, "clientstandin").front();
    first.Kill();
    auto holds = [](const std::vector<pid_t>& running, pid_t pid) {
        return std::find(running.begin(), running.end(), pid) != running.end();
    };
    ASSERT_TRUE(holds(ProgramsIn(home_, "clientstandin"), left));  // the killed agent's client runs on
    Process second;
    start(second);
    // Ended at the start; the job's next run gets a client of its own, never beside the old one.
    // (One look at the processes: a client ending between two looks is in the first and not in
    // the second.)
    size_t most = 0;
    ASSERT_TRUE(PumpUntil(
        [&] {
            const std::vector<pid_t> running = ProgramsIn(home_, "clientstandin");
            most = std::max(most, running.size());
            return !running.empty() && !holds(running, left);
        },
        std::chrono::seconds(90)))
        << clients.LogText();
    EXPECT_EQ(most, 1u);
    ASSERT_EQ(::kill(second.Pid(), SIGTERM), 0);
    WaitOptions wait;
    wait.timeout = std::chrono::seconds(60);
    EXPECT_EQ(second.Wait(wait).exitCode, 0);
    EXPECT_TRUE(PumpUntil([&] { return ProgramsIn(home_, "clientstandin").empty(); }, std::chrono::seconds(20)));
    for (pid_t pid : ProgramsIn(home_, "clientstandin")) ::kill(pid, SIGKILL);
    // The killed agent's run has its row.
    EXPECT_NE(::testing::PrintToString(Histories()).find("agent_ended_during_the_run.."), std::string::npos)
        << ::testing::PrintToString(Histories());
}

// A new user's steps: the server entered in sql.ini, the data source registered in the workbench's
// registration window, a job on it; the workbench writes dsn9.dat itself, and the agent's job reaches
// the server through the kind's driver (the stub under its name), the statement arriving there.
TEST_F(AgentTrialTest, AJobRunsOnADataSourceRegisteredInTheWindow) {
    // No hand-written registration: only the workbench may make it.
    ASSERT_TRUE(DeleteFileIfExists(Path("dsn9.dat")).ok());
    stub_->WriteScript(std::string("match exact select 'version'=convert(varchar(255),@@version)\n"
                                   "  columns version VARCHAR(255)\n"
                                   "  row Adaptive Server Enterprise/15.7/EBF 25127/P/x86_64/Linux\n"
                                   "end\n") +
                       kCatalogue);
    ASSERT_TRUE(WriteTextLines(Path("sql.ini"), {"[ase1]", "MASTER=TCP,h,5000", "QUERY=TCP,h,5000"}).ok());
    FData->SqlIniSlot = Path("sql.ini");
    // The kinds' drivers as the workbench's start picks them from unixODBC's list: the stub's names.
    DriverChoice drivers;
    ASSERT_TRUE(ClassifyOdbcDrivers(*FData, drivers).ok());
    // The password alphabet as the workbench's start reads it; the agent reads the same.
    form_->PwdAlphabet = ReadPasswordAlphabet();
    FData->PwdAlphabetSlot = form_->PwdAlphabet;
    FData->LoginTimeout = 5;
    clientstandin::StandinFixture clients(kClients);

    // The workbench serves its windows' notices on its timer, as once started.
    form_->SetTimer(true);
    auto* window = dynamic_cast<TFDataSource*>(form_->OpenModuleWindow(kDataSourceKind));
    ASSERT_NE(window, nullptr);
    QApplication::processEvents();
    window->RBSybase->click();
    window->CBSrvr->setEditText("ase1");
    window->CBDsn->setEditText("ASE1");
    window->ELogin->setText("sa");
    window->EPassword->setText(kDbPassword);
    window->SBAdd->click();
    // On the window's notice the workbench reads the registrations back and writes dsn9.dat.
    std::string registered;
    ASSERT_TRUE(PumpUntil(
        [&] {
            return ReadFileText(Path("dsn9.dat"), registered).ok() &&
                   registered.find("~ASE1~") != std::string::npos;
        },
        std::chrono::seconds(30)))
        << ::testing::PrintToString(form_->PaneLines().Lines()) << registered;
    EXPECT_EQ(registered.find(kDbPassword), std::string::npos);

    stub_->ClearLog();
    AddDatabaseJob(2, "CREATE_DATABASE", "", "create2.sql");
    Process agent;
    StartAgent(agent);
    Lines hists;
    const bool ran = PumpUntil(
        [&] {
            hists = Histories();
            return !hists.empty();
        },
        std::chrono::seconds(120));
    ASSERT_EQ(::kill(agent.Pid(), SIGTERM), 0);
    WaitOptions wait;
    wait.timeout = std::chrono::seconds(60);
    EXPECT_EQ(agent.Wait(wait).exitCode, 0);
    ASSERT_TRUE(ran);
    const Lines first = SplitFields(hists.front(), "~");
    ASSERT_GE(first.size(), 4u) << hists.front();
    EXPECT_EQ(first[0], "2");
    EXPECT_EQ(first[3], "Successful") << hists.front();
    // The job's own statement reached the stub, over the registration's connection: the kind's
    // driver, the registered host and port, the login; no ODBC data source name.
    bool segments = false;
    for (const std::string& statement : stub_->Statements())
        segments = segments || (statement.find("syssegments") != std::string::npos &&
                                statement.find("'pubs2'") != std::string::npos);
    EXPECT_TRUE(segments) << ::testing::PrintToString(stub_->Statements());
    ExpectConnectionsTo(
        "Driver={Adaptive Server Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=h;Port=5000;");
    CheckNoPasswordIn(home_, "after the registered source's run");
}

namespace {

// An install made by the wizard from the built programs, as a new user makes it, with the user's
// registrations of the trial (velmora.env, dsn9.dat) put in the installed folder.
class WizardInstallTrialTest : public AgentTrialTest {
  protected:
    void SetUp() override {
        AgentTrialTest::SetUp();
        const std::string installed = dir_.path() + "/installed";
        TFSetup setup(ProductTable{}, VELMORA_BIN);
        int exits = 0;
        setup.exitHook = [&] { ++exits; };
        setup.Timer1Timer();
        TFInstall* wizard = setup.FInstall;
        ASSERT_NE(wizard, nullptr);
        wizard->findChild<QLineEdit*>("ECompany")->setText("Quelfin");
        wizard->BBNextClick();
        wizard->findChild<QLineEdit*>("EDir")->setText(QString::fromStdString(installed));
        wizard->BBNextClick();
        wizard->BBNextClick();
        ASSERT_EQ(wizard->WizardPage(), 4) << ::testing::PrintToString(dialogs_.Messages());
        wizard->BBNextClick();  // Finish
        ASSERT_EQ(exits, 1);
        for (const char* file : {"velmora.env", "dsn9.dat"})
            fs::copy_file(Path(file), installed + "/" + file);
        home_ = installed;
        form_->MainInstallDir = home_;
        FData->InstallDirSlot = home_;
        QDir::setCurrent(QString::fromStdString(home_));
    }

    TempDir xdg_{"velmora-agenttrial-xdg-"};
    ScopedEnv data_{"XDG_DATA_HOME", xdg_ / "share"};
    ScopedEnv desktop_{"XDG_DESKTOP_DIR", xdg_ / "Desktop"};
};

}  // namespace

TEST_F(WizardInstallTrialTest, TheInstalledJobWindowOpensOnTheJobRepository) {
    EXPECT_EQ(ReadInstallDirectory(), home_);
    EXPECT_TRUE(FileExists(Path("brisajob.sdb")));
    for (const std::string& table : JobRepositoryTableNames())
        EXPECT_EQ(Kvo({"select * from " + table + " "}).back(), "Rows Affected: 0") << table;
    auto* w = dynamic_cast<TFBrisaJobMain*>(form_->OpenModuleWindow("BrisaJobClient"));
    ASSERT_NE(w, nullptr);
    Settle(*w);
    EXPECT_EQ(w->Repo.type, "BRISABASE");
    EXPECT_TRUE(w->PageControl7->isEnabled());
    EXPECT_TRUE(FileExists(Path("repo9")));
}

TEST_F(WizardInstallTrialTest, AnInstallMadeByTheWizardRunsADueJobEndToEnd) {
    clientstandin::StandinFixture clients(kClients);
    ASSERT_TRUE(WriteTextLines(Path("report.sql"), {"select 'trial_report' name, 1 id", "go"}).ok());
    auto* w = dynamic_cast<TFBrisaJobMain*>(form_->OpenModuleWindow("BrisaJobClient"));
    ASSERT_NE(w, nullptr);
    Settle(*w);
    // The job and its schedule, every minute of the day, entered in the installed job window.
    Show(*w, w->TSProcess);
    Type(w->CBPProcType, "SQL_SCRIPT");
    w->CBPProcTypeChange();
    Settle(*w);
    Type(w->CBPDataSrc, "ASE1");
    Type(w->CBPJobName, "installed");
    Type(w->CBPParam1, "report.sql");
    Type(w->EPParam2, "report1.dlm");
    w->CBPOutFmt->setEditText(".dlm");
    Click(*w, &TFBrisaJobMain::SBAddClick);
    ASSERT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"});
    const std::string id = w->CBPJobID->currentText().toStdString();
    Show(*w, w->TSSchedule);
    Type(w->CBSJobID, id);
    w->CBSJobIDChange();
    Settle(*w);
    Click(*w, &TFBrisaJobMain::SBAddClick);
    ASSERT_EQ(dialogs_.Messages(), Lines{"Rows Affected: 1"});

    // The installed agent, started and stopped by the workbench's agent item.
    ClickAgentItem();
    ASSERT_TRUE(PumpUntil([&] { return !AgentsIn(home_).empty(); }, std::chrono::seconds(20)));
    const pid_t agent = AgentsIn(home_).front();
    Lines hists;
    ASSERT_TRUE(PumpUntil(
        [&] {
            hists = Histories();
            return !hists.empty() || !ProcessRuns(agent);
        },
        std::chrono::seconds(150)))
        << ::testing::PrintToString(hists);
    const Lines first = SplitFields(hists.front(), "~");
    ASSERT_GE(first.size(), 4u) << hists.front();
    EXPECT_EQ(first[0], id);
    EXPECT_EQ(first[3], "Successful") << hists.front();
    // Read before the next minute's run starts it again.
    Lines report;
    ASSERT_TRUE(ReadTextLines(Path("report1.dlm"), report).ok());
    EXPECT_EQ(report, (Lines{"name;id;", "O'Brien ^;1;"}));
    ClickAgentItem();
    ASSERT_TRUE(PumpUntil([&] { return !ProcessRuns(agent) || AgentsIn(home_).empty(); },
                          std::chrono::seconds(30)));
}
