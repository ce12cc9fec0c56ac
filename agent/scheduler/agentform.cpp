#include "agent/scheduler/agentform.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>

#include "agent/scheduler/clientrecord.h"
#include "common/client/clienttimeout.h"
#include "common/jobs/outputnames.h"
#include "common/jobs/repofiles.h"
#include "common/session/password.h"
#include "common/text/secrets.h"
#include "platform/files/files.h"
#include "platform/registry/installdir.h"
#include "platform/registry/registry.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"
#include "platform/ui/uicall.h"

namespace {

// The self-pipe of the stop signals: the handler only writes a byte, the event loop does the stop.
int g_stopPipe[2] = {-1, -1};
const int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction g_previous[3];

void OnStopSignal(int) {
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_stopPipe[1], &byte, 1);
    errno = saved;
}

const char* const kBoardTitles[] = {"Sr#",     "JobID",     "JobName",    "Start",    "End",    "Status",
                                    "NextRun", "Frequency", "ServerType", "DSN/Host", "JobType"};

}  // namespace

std::string UpTimeText(long long s) {
    return "UpTime Days: " + std::to_string(s / 86400) + " ,Hours: " + std::to_string((s % 86400) / 3600) +
           " ,Minutes: " + std::to_string((s % 3600) / 60);
}

TFKVOQJAMAIN::TFKVOQJAMAIN(AgentOptions options) : options_(std::move(options)) {
    setObjectName("FKVOQJAMAIN");
    setWindowTitle("Velmora Agent");
    resize(744, 429);
    if (!options_.clock) options_.clock = [] { return Now(); };
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    auto* jobs = new QWidget(PageControl1);
    auto* tab = new QVBoxLayout(jobs);
    auto* panel = new QHBoxLayout();
    LUpTime = new QLabel(jobs);
    Label1 = new QLabel(jobs);
    panel->addWidget(LUpTime);
    panel->addStretch();
    panel->addWidget(Label1);
    tab->addLayout(panel);
    LNote = new QLabel(jobs);
    LNote->setObjectName("LNote");
    LNote->setWordWrap(true);
    LNote->setStyleSheet("QLabel { color: red; }");
    LNote->hide();
    tab->addWidget(LNote);
    JobGrid = new StringGridView(jobs);
    JobGrid->SetRowSelect(true);
    JobGrid->SetColSizing(true);
    JobGrid->setStyleSheet(
        "QTableView { color: blue; background: white; font-family: 'Courier New', monospace; }");
    tab->addWidget(JobGrid);
    PageControl1->addTab(jobs, "Jobs");
    layout->addWidget(PageControl1);
    StringGrid& g = JobGrid->Grid();
    g.SetColCount(11);
    g.SetRowCount(2);
    g.SetFixedRows(1);
    for (int c = 0; c < 11; ++c) g.SetCells(c, 0, kBoardTitles[c]);
    Timer1 = new QTimer(this);
    Timer1->setInterval(3000);
    Timer2 = new QTimer(this);
    Timer2->setInterval(3000);
    Timer2->setSingleShot(true);
    Timer3 = new QTimer(this);
    Timer3->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, Guarded([this] { Timer1Timer(); }));
    connect(Timer2, &QTimer::timeout, this, Guarded([this] { Timer2Timer(); }));
    connect(Timer3, &QTimer::timeout, this, Guarded([this] { Timer3Timer(); }));
}

TFKVOQJAMAIN::~TFKVOQJAMAIN() {
    if (watchingSignals_)
        for (size_t i = 0; i < std::size(kStopSignals); ++i)
            ::sigaction(kStopSignals[i], &g_previous[i], nullptr);
    // The slots' threads push into finished_: they end before it goes.
    options_.runner.reset();
    SetHandlerErrorSink({});
}

void TFKVOQJAMAIN::WatchStopSignals() {
    if (watchingSignals_) return;
    if (g_stopPipe[0] < 0 && ::pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        AddLog(">>stop signals not watched: " + std::string(std::strerror(errno)));
        return;
    }
    auto* notifier = new QSocketNotifier(g_stopPipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, Guarded([this] {
                char bytes[16];
                while (::read(g_stopPipe[0], bytes, sizeof bytes) > 0) {
                }
                AddLog("stop signal");
                RequestStop();
            }));
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &action, &g_previous[i]);
    watchingSignals_ = true;
}

void TFKVOQJAMAIN::AddLog(const std::string& line) {
    AgentLog.push_back(MaskSecrets(line));
    // An agent runs for months: the older half goes to the file, in one write.
    if (options_.logLines == 0 || AgentLog.size() <= 2 * options_.logLines || dir_.empty()) return;
    const auto cut = AgentLog.begin() + static_cast<std::ptrdiff_t>(AgentLog.size() - options_.logLines);
    std::string text;
    for (auto it = AgentLog.begin(); it != cut; ++it) text += *it + "\r\n";
    if (AppendToFile(dir_ + "/" + kAgentOldLogFile, text, kSecretFileMode)) AgentLog.erase(AgentLog.begin(), cut);
}

void TFKVOQJAMAIN::RequestStop() {
    stopRequested_ = true;
    *stopFlag_ = true;
    if (startingUp_) {
        // A start-up box waits for no one: the stop closes it and the start-up ends.
        if (QWidget* box = QApplication::activeModalWidget()) box->close();
        return;
    }
    if (waiting_ == 0) {
        StopAgent();
        return;
    }
    // The waits were told (the stop flag); what does not end within the bound is left.
    if (stopBound_) return;
    stopBound_ = true;
    QTimer::singleShot(options_.stopJoinMs, this, [this] {
        std::vector<std::string> said;
        for (const auto& [loop, line] : abandonable_) {
            if (std::find(said.begin(), said.end(), line) == said.end()) AddLog(line);
            said.push_back(line);
            loop->quit();
        }
    });
}

bool TFKVOQJAMAIN::Refuse(const std::string& text) {
    AddLog(text);
    std::fprintf(stderr, "velmoraagent: %s\n", MaskSecrets(text).c_str());
    std::fflush(stderr);
    const QString platform = QGuiApplication::platformName();
    const bool boxes = options_.boxes.value_or(platform != "offscreen" && platform != "minimal");
    if (boxes && !stopRequested_) AppDialogs().ShowMessage(text);
    return !stopRequested_;
}

bool TFKVOQJAMAIN::FormCreate() {
    startingUp_ = true;
    struct StartedUp {
        bool& flag;
        ~StartedUp() { flag = false; }
    } startedUp{startingUp_};
    // A stop that came during a box ends the start-up.
    auto show = [this](const std::string& text) {
        if (Refuse(text)) return true;
        AddLog("agent stopped");
        stopped_ = true;
        return false;
    };
    SetShortDateFormat("MM/DD/YYYY");
    startSeconds_ = SecondNumber(options_.clock());
    dir_ = ReadInstallDirectory();
    // A registry line that does not read is said where the agent's user looks.
    for (const RegistryFileFinding& finding : TakeRegistryFindings())
        AddLog(">>" + RegistryFindingText(finding));
    if (dir_.empty()) {
        show("Velmora Source Is Missing");
        return false;
    }
    // Work files and passwords live here: a directory others can write is refused.
    if (Status usable = CheckInstallDirectory(dir_); !usable) {
        show(usable.message());
        return false;
    }
    // The bound of the clients that preparations run; the slots read it as they are made.
    ApplyClientTimeoutSetting();
    QDir::setCurrent(QString::fromStdString(dir_));
    for (const char* stale :
         {"runqueue", "qjserver.done", "readlock", "lastamd.txt", "pickup.list", "daily.ato"})
        DeleteFileIfExists(dir_ + "/" + stale);
    // Two agents on one install directory would run every job twice. The lock file's one protocol,
    // the installer's and the uninstaller's too: a lock on a file whose name is gone is no lock.
    FileLock::Attempt lock = FileLock::TryTake(dir_ + "/" + kAgentLockFile);
    if (lock.outcome != FileLock::Outcome::Taken) {
        show(lock.outcome == FileLock::Outcome::Held ? "Another agent runs in " + dir_
                                                     : lock.status.message());
        return false;
    }
    lock_ = std::move(lock.lock);
    // With the lock ours no other agent runs here: a stop file now is left over (the workbench's first
    // click on its agent item writes one) and would end this agent at its first tick.
    DeleteFileIfExists(dir_ + "/qjakill");
    // Clients a killed agent left still write their jobs' outputs: the runs here must not meet them.
    for (const std::string& line :
         ClientRecord(dir_).EndLeftOver(std::chrono::milliseconds(2000)))
        AddLog(line);
    if (!FileExists(dir_ + "/velmora.env")) return show("open client error");
    if (Status read = ReadRepoFile(dir_, record_); !read) {
        AddLog(">>repo9: " + read.message());
        return false;
    }
    JobRepoSettings settings;
    settings.record = record_;
    settings.installDir = dir_;
    settings.workFile = "qja8.sql";
    if (!options_.kvosql.empty()) settings.program = options_.kvosql;
    repo_ = std::make_shared<JobRepository>(settings);
    DeleteFileIfExists(dir_ + "/" + kAgentOldLogFile);
    SweepAgentFiles(dir_);
    // What a killed agent or workbench left: engine scripts with passwords, a dump not yet in place.
    for (const std::string& path : SweepAtStart(dir_)) AddLog(">>removed what a process gone left: " + path);
    if (!options_.runner && options_.makeRunner)
        options_.runner = options_.makeRunner(dir_, finished_, [this](const std::string& line) {
            PostToUiThread(this, [this, line] { AddLog(line); });
        });
    if (!options_.runner) options_.runner = std::make_unique<NotBuiltSlotRunner>(finished_);
    SchedulerSettings s;
    s.dir = dir_;
    s.kind = record_.type;
    s.passwordAlphabet = ReadPasswordAlphabet();
    s.repo = [this](const std::vector<std::string>& batch, bool select) { return RunRepo(batch, select); };
    s.historyRepo = [this](const std::vector<std::string>& batch, bool select) {
        return RunRepo(batch, select, false);
    };
    s.log = [this](const std::string& line) { AddLog(line); };
    s.clock = options_.clock;
    s.runner = options_.runner.get();
    s.finished = &finished_;
    s.await = [this](const std::function<void()>& work) { AwaitOffThread(work); };
    s.ftpPort = options_.ftpPort;
    s.kvosql = settings.program;
    s.stop = stopFlag_.get();
    // Off the window's thread. The stop ends the read; one it does not end within the stop's bound
    // (a driver that leaves its login to its own time-out) is left behind with a copy of the job.
    s.readVersion = [this, dir = dir_, stop = stopFlag_,
                     timeout = options_.loginTimeoutSeconds](const CurrentJob& job) {
        auto read = std::make_shared<ServerVersionRead>();
        const bool ended = AwaitOffThread(
            [read, dir, job, stop, timeout] {
                *read = ReadJobServerVersion(dir, job, stop.get(), timeout);
            },
            ">>the server of " + job.source + " did not answer the stop: its version read is left behind");
        if (!ended) return ServerVersionRead{std::nullopt, "left behind at the stop"};
        return *read;
    };
    scheduler_ = std::make_unique<AgentScheduler>(s);
    SetHandlerErrorSink([this](const std::string& message) { AddLog("--Exception " + message); });
    Timer1->start();
    Timer2->start();
    Timer3->start();
    return true;
}

bool TFKVOQJAMAIN::AwaitOffThread(const std::function<void()>& work, const std::string& leftLine) {
    // What the thread and this wait share; the thread may outlive the wait when it is left.
    struct Shared {
        std::mutex mutex;
        QEventLoop* loop = nullptr;
        bool done = false;
    };
    auto shared = std::make_shared<Shared>();
    QEventLoop loop;
    shared->loop = &loop;
    ++waiting_;
    const bool abandonable = !leftLine.empty();
    if (abandonable) abandonable_.emplace_back(&loop, leftLine);
    std::thread run([shared, work] {
        work();
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->done = true;
        if (shared->loop) PostToUiThread(shared->loop, [loop = shared->loop] { loop->quit(); });
    });
    loop.exec();
    bool done;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->loop = nullptr;
        done = shared->done;
    }
    if (done)
        run.join();
    else
        run.detach();
    if (abandonable) std::erase_if(abandonable_, [&loop](const auto& wait) { return wait.first == &loop; });
    --waiting_;
    // A stop that came meanwhile follows at once.
    if (waiting_ == 0 && stopRequested_ && !stopped_)
        QTimer::singleShot(0, this, [this] {
            if (waiting_ == 0 && !stopped_) StopAgent();
        });
    return done;
}

RepoAnswer TFKVOQJAMAIN::RunRepo(const std::vector<std::string>& batch, bool select, bool stoppable) {
    if (repoLeft_) return {Status::Error("the job repository did not answer the stop"), {}, true, {}};
    // The engine and each server statement run up to their bound; a stop cancels a read, unless it is
    // the history's (a write may be a run's history, which the stop still wants, and so are the
    // counts read before it). The window keeps painting meanwhile.
    auto answer = std::make_shared<RepoAnswer>();
    const bool ended = AwaitOffThread(
        [answer, repo = repo_, stop = select && stoppable ? stopFlag_ : nullptr, batch, select] {
            *answer = repo->Run(batch, select, {stop.get(), nullptr});
        },
        ">>the job repository did not answer the stop: its runs are recorded at the next start");
    if (ended) return *answer;
    repoLeft_ = true;
    return {Status::Error("the job repository did not answer the stop"), {}, true, {}};
}

void TFKVOQJAMAIN::Timer1Timer() {
    const DateTime now = options_.clock();
    Label1->setText(QString::fromStdString("RunTime: " + DateTimeToStr(now)));
    LUpTime->setText(QString::fromStdString(UpTimeText(SecondNumber(now) - startSeconds_)));
    if (FileExists(dir_ + "/qjakill")) {
        DeleteFileIfExists(dir_ + "/qjakill");
        RequestStop();
    }
    if (stopRequested_) {
        if (waiting_ == 0) StopAgent();
        return;
    }
    ShowBoard();
}

void TFKVOQJAMAIN::ShowBoard() {
    if (!scheduler_) return;
    const std::string note = scheduler_->BoardNote();
    LNote->setText(QString::fromStdString(note));
    LNote->setVisible(!note.empty());
    const std::vector<TodayEntry>& today = scheduler_->Today();
    StringGrid& g = JobGrid->Grid();
    g.SetRowCount(std::max<int>(2, int(today.size()) + 1));
    for (int c = 0; c < 11; ++c) g.SetCells(c, 1, "");
    int r = 1;
    for (const TodayEntry& e : today) {
        g.SetRows(r, {std::to_string(r), e.job.jobId, e.job.jobName, e.start, e.end, e.status, e.nextRun,
                      e.FrequencyText(), e.job.serverType, e.job.source, e.job.jobType});
        ++r;
    }
    if (today.empty()) return;
    // Widths by the drawn text: the board's font may be proportional where Courier is missing.
    const QFontMetrics metrics = JobGrid->fontMetrics();
    for (int c = 1; c < 11; ++c) {
        int width = 0;
        for (int row = 0; row < g.RowCount(); ++row)
            width = std::max(width, metrics.horizontalAdvance(QString::fromStdString(g.Cells(c, row))));
        g.SetColWidths(c, width + 14);
    }
}

void TFKVOQJAMAIN::Timer2Timer() {
    if (!scheduler_ || stopRequested_) return;
    Timer2->stop();
    // Single-shot: armed again when this tick ends, however it ends.
    struct Rearm {
        TFKVOQJAMAIN* form;
        ~Rearm() {
            if (!form->stopRequested_ && !form->stopped_) form->Timer2->start();
        }
    } rearm{this};
    // A finished job's history may be in a repository wait: the lists are its until it returns.
    if (waiting_ > 0) return;
    if (!scheduler_->Tick()) {
        // Headless, a box would wait for nobody and the agent would never end.
        Refuse("DataSource List missing...");
        failed_ = true;
        stopRequested_ = true;
        *stopFlag_ = true;
        QTimer::singleShot(0, this, [this] { StopAgent(); });
    }
}

void TFKVOQJAMAIN::Timer3Timer() {
    // Inside a repository wait the tick that waits owns the lists.
    if (!scheduler_ || waiting_ > 0) return;
    scheduler_->TakeFinished();
}

void TFKVOQJAMAIN::SaveLog() {
    const std::string dir = dir_.empty() ? std::string(".") : dir_;
    // The whole log: the lines that left memory first.
    std::string text;
    if (FileExists(dir + "/" + kAgentOldLogFile)) ReadFileText(dir + "/" + kAgentOldLogFile, text);
    for (const std::string& line : AgentLog) text += line + "\r\n";
    WriteFileAtomic(dir + "/qjs.log", text, 0600);
}

void TFKVOQJAMAIN::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F9) {
        SaveLog();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFKVOQJAMAIN::StopAgent() {
    if (stopped_) return;
    stopped_ = true;
    Timer1->stop();
    Timer2->stop();
    Timer3->stop();
    *stopFlag_ = true;
    if (options_.runner) options_.runner->ReleaseAndJoin(std::chrono::milliseconds(options_.stopJoinMs));
    // A repository that did not answer takes no history: the runs stay open in the dispatch record,
    // and the next start records them.
    if (scheduler_ && !repoLeft_) scheduler_->EndRunsAtStop();
    if (!dir_.empty()) SweepAgentFiles(dir_);
    AddLog("agent stopped");
    emit AgentEnded();
    close();
}

void TFKVOQJAMAIN::NMSMTP1Success() { AddLog("Email Sent"); }
void TFKVOQJAMAIN::NMSMTP1Status(const std::string& status) { AddLog("Email Status " + status); }
void TFKVOQJAMAIN::NMSMTP1AuthenticationFailed() { AddLog("Authentication Failed"); }
void TFKVOQJAMAIN::NMSMTP1ConnectionFailed() { AddLog("Connection Failed"); }
void TFKVOQJAMAIN::NMSMTP1Disconnect() { AddLog("Disconnected"); }
void TFKVOQJAMAIN::NMSMTP1Failure() { AddLog("Email Send Failed"); }
void TFKVOQJAMAIN::NMSMTP1HostResolved() { AddLog("Host Resolved"); }
void TFKVOQJAMAIN::NMSMTP1HeaderIncomplete() { AddLog("Header incomplete "); }
void TFKVOQJAMAIN::NMSMTP1InvalidHost() { AddLog("Invalid Host "); }
void TFKVOQJAMAIN::NMSMTP1MailListReturn(const std::string& address) {
    AddLog("MailListReturn " + address);
}
void TFKVOQJAMAIN::NMSMTP1RecipientNotFound(const std::string& recipient) {
    AddLog("RecipientNotFound " + recipient);
}

void TFKVOQJAMAIN::closeEvent(QCloseEvent* event) {
    if (waiting_ > 0) {
        // The wait below us ends first (the stop cancels and bounds it); the stop follows then.
        RequestStop();
        event->ignore();
        return;
    }
    StopAgent();
    event->accept();
}
