#include "agent/scheduler/agentform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <thread>

#include "common/client/clienttimeout.h"
#include "common/jobs/repofiles.h"
#include "common/session/password.h"
#include "common/text/secrets.h"
#include "platform/files/files.h"
#include "platform/registry/installdir.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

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
    setWindowTitle("FKVOQJAMAIN");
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
    if (lockFd_ >= 0) ::close(lockFd_);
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
                stopRequested_ = true;
                stopFlag_ = true;
                // Inside a wait the stop follows when it returns, as for the stop file.
                if (waiting_ == 0) StopAgent();
            }));
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kStopSignals); ++i)
        ::sigaction(kStopSignals[i], &action, &g_previous[i]);
    watchingSignals_ = true;
}

void TFKVOQJAMAIN::AddLog(const std::string& line) { AgentLog.push_back(MaskSecrets(line)); }

bool TFKVOQJAMAIN::FormCreate() {
    SetShortDateFormat("MM/DD/YYYY");
    startSeconds_ = SecondNumber(options_.clock());
    dir_ = ReadInstallDirectory();
    if (dir_.empty()) {
        AppDialogs().ShowMessage("Velmora Source Is Missing");
        return false;
    }
    // Work files and passwords live here: a directory others can write is refused.
    if (Status usable = CheckInstallDirectory(dir_); !usable) {
        AddLog(usable.message());
        AppDialogs().ShowMessage(usable.message());
        return false;
    }
    // The bound of the clients that preparations run; the slots read it as they are made.
    ApplyClientTimeoutSetting();
    QDir::setCurrent(QString::fromStdString(dir_));
    for (const char* stale :
         {"runqueue", "qjserver.done", "readlock", "lastamd.txt", "pickup.list", "daily.ato"})
        DeleteFileIfExists(dir_ + "/" + stale);
    // Two agents on one install directory would run every job twice.
    lockFd_ = ::open((dir_ + "/velmoraagent.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        AddLog(">>another agent runs in " + dir_);
        AppDialogs().ShowMessage("Another agent runs in " + dir_);
        return false;
    }
    // With the lock ours no other agent runs here: a stop file now is left over (the workbench's first
    // click on its agent item writes one) and would end this agent at its first tick.
    DeleteFileIfExists(dir_ + "/qjakill");
    if (!FileExists(dir_ + "/velmora.env")) {
        AddLog("open client error");
        AppDialogs().ShowMessage("open client error");
        return true;
    }
    if (Status read = ReadRepoFile(dir_, record_); !read) {
        AddLog(">>repo9: " + read.message());
        return false;
    }
    JobRepoSettings settings;
    settings.record = record_;
    settings.installDir = dir_;
    settings.workFile = "qja8.sql";
    if (!options_.kvosql.empty()) settings.program = options_.kvosql;
    repo_ = std::make_unique<JobRepository>(settings);
    SweepAgentFiles(dir_);
    if (!options_.runner && options_.makeRunner)
        options_.runner = options_.makeRunner(dir_, finished_, [this](const std::string& line) {
            QMetaObject::invokeMethod(this, [this, line] { AddLog(line); }, Qt::QueuedConnection);
        });
    if (!options_.runner) options_.runner = std::make_unique<NotBuiltSlotRunner>(finished_);
    SchedulerSettings s;
    s.dir = dir_;
    s.kind = record_.type;
    s.passwordAlphabet = ReadPasswordAlphabet();
    s.repo = [this](const std::vector<std::string>& batch, bool select) { return RunRepo(batch, select); };
    s.log = [this](const std::string& line) { AddLog(line); };
    s.clock = options_.clock;
    s.runner = options_.runner.get();
    s.finished = &finished_;
    s.await = [this](const std::function<void()>& work) { AwaitOffThread(work); };
    s.ftpPort = options_.ftpPort;
    s.kvosql = settings.program;
    s.stop = &stopFlag_;
    scheduler_ = std::make_unique<AgentScheduler>(s);
    SetHandlerErrorSink([this](const std::string& message) { AddLog("--Exception " + message); });
    Timer1->start();
    Timer2->start();
    Timer3->start();
    return true;
}

void TFKVOQJAMAIN::AwaitOffThread(const std::function<void()>& work) {
    QEventLoop loop;
    ++waiting_;
    std::thread run([&] {
        work();
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    run.join();
    --waiting_;
}

RepoAnswer TFKVOQJAMAIN::RunRepo(const std::vector<std::string>& batch, bool select) {
    // The engine runs up to its bound; the window keeps painting meanwhile.
    RepoAnswer answer;
    AwaitOffThread([&] { answer = repo_->Run(batch, select); });
    return answer;
}

void TFKVOQJAMAIN::Timer1Timer() {
    const DateTime now = options_.clock();
    Label1->setText(QString::fromStdString("RunTime: " + DateTimeToStr(now)));
    LUpTime->setText(QString::fromStdString(UpTimeText(SecondNumber(now) - startSeconds_)));
    if (FileExists(dir_ + "/qjakill")) {
        DeleteFileIfExists(dir_ + "/qjakill");
        stopRequested_ = true;
        stopFlag_ = true;
    }
    if (stopRequested_ && waiting_ == 0) {
        StopAgent();
        return;
    }
    ShowBoard();
}

void TFKVOQJAMAIN::ShowBoard() {
    if (!scheduler_) return;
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
        AppDialogs().ShowMessage("DataSource List missing...");
        stopRequested_ = true;
        stopFlag_ = true;
        QTimer::singleShot(0, this, [this] { StopAgent(); });
    }
}

void TFKVOQJAMAIN::Timer3Timer() {
    // Inside a repository wait the tick that waits owns the lists.
    if (!scheduler_ || waiting_ > 0) return;
    scheduler_->TakeFinished();
}

void TFKVOQJAMAIN::SaveLog() {
    std::string text;
    for (const std::string& line : AgentLog) text += line + "\r\n";
    WriteFileAtomic((dir_.empty() ? std::string(".") : dir_) + "/qjs.log", text, 0600);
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
    if (options_.runner) options_.runner->ReleaseAndJoin(std::chrono::milliseconds(options_.stopJoinMs));
    if (scheduler_) scheduler_->EndRunsAtStop();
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
        // The wait below us ends first; the stop follows at top level.
        stopRequested_ = true;
        stopFlag_ = true;
        event->ignore();
        return;
    }
    StopAgent();
    event->accept();
}
