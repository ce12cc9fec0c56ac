// The job board of the agent: start-up in the install directory, the board refresh, the
// scheduler tick and the finished-jobs tick on three timers, the stop file and the clean-up. The
// work is the scheduler's; the form shows it and owns the timers.
// Threading: main thread. Repository runs go to a thread of their own while a local event loop
// waits; inside such a wait no timer starts work, and a stop is only recorded.
#pragma once

#include <QWidget>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/scheduler/scheduler.h"
#include "platform/files/filelock.h"

class QEventLoop;
class QLabel;
class QTabWidget;
class QTimer;
class StringGridView;

struct AgentOptions {
    AgentClock clock;                    // empty: the system clock
    std::unique_ptr<SlotRunner> runner;  // empty: makeRunner's, else the least runner
    // The slots' runner for the install directory; its log function may be called from any thread.
    std::function<std::unique_ptr<SlotRunner>(const std::string& dir, FinishedQueue& finished,
                                              AgentLogFn log)>
        makeRunner;
    std::string kvosql;                  // empty: the install directory's bin/kvosql
    // The bound of a stop: workers are waited for this long, and a repository run that does not end
    // when the stop cancels it is left behind after it (its runs are recorded at the next start).
    int stopJoinMs = 3000;
    // The login time-out of the version read at a job's dispatch.
    int loginTimeoutSeconds = kJobLoginSeconds;
    int ftpPort = 21;
    // The log lines kept in memory; older ones go to the log file beside qjs.log.
    size_t logLines = 10000;
    // Whether a reason the agent cannot go on is also shown in a box; empty: where there is a screen
    // (not on the offscreen or minimal platform), since nobody would close a box nobody sees.
    std::optional<bool> boxes;
};

class TFKVOQJAMAIN : public QWidget {
    Q_OBJECT
  public:
    explicit TFKVOQJAMAIN(AgentOptions options = {});
    ~TFKVOQJAMAIN() override;

    // The start-up; false when the agent must end (its reason is logged, written to standard error
    // and, where there is a screen and the user must act, shown).
    bool FormCreate();
    void Timer1Timer();
    void Timer2Timer();
    void Timer3Timer();
    // F9: the log as qjs.log (0600).
    void SaveLog();
    // Ends the agent: workers left to finish for a bounded time, their clients running; every run
    // gets its history; own files deleted.
    void StopAgent();
    // The mail component's events, each one line of the log; nothing in the agent sends mail.
    void NMSMTP1Success();
    void NMSMTP1Status(const std::string& status);
    void NMSMTP1AuthenticationFailed();
    void NMSMTP1ConnectionFailed();
    void NMSMTP1Disconnect();
    void NMSMTP1Failure();
    void NMSMTP1HostResolved();
    void NMSMTP1HeaderIncomplete();
    void NMSMTP1InvalidHost();
    void NMSMTP1MailListReturn(const std::string& address);
    void NMSMTP1RecipientNotFound(const std::string& recipient);
    // SIGTERM, SIGINT and SIGHUP take the way of the stop file from now on (a self-pipe read by the
    // event loop). Once per process.
    void WatchStopSignals();

    const std::vector<std::string>& Log() const { return AgentLog; }
    AgentScheduler* Scheduler() const { return scheduler_.get(); }
    bool Stopped() const { return stopped_; }
    // The agent ended because it could not go on (a missing data-source list).
    bool Failed() const { return failed_; }
    FinishedQueue& Finished() { return finished_; }

    QTabWidget* PageControl1 = nullptr;
    QLabel* LUpTime = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* LNote = nullptr;  // why the board may not show the jobs as they stand (BoardNote)
    StringGridView* JobGrid = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* Timer3 = nullptr;

  signals:
    void AgentEnded();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void AddLog(const std::string& line);
    // A reason the agent cannot go on: to the log and standard error, and in a box where there is a
    // screen (Options::boxes). False when a stop came meanwhile.
    bool Refuse(const std::string& text);
    RepoAnswer RunRepo(const std::vector<std::string>& batch, bool select, bool stoppable = true);
    // Runs `work` on a thread of its own while a local event loop keeps the window alive. With a
    // `leftLine` (work that holds nothing of the caller's), a stop that the work outlasts by the
    // stop's bound leaves it behind, saying so in the log: false.
    bool AwaitOffThread(const std::function<void()>& work, const std::string& leftLine = "");
    // A stop by the stop file, a signal, the window's close or a missing data-source list: at once
    // when nothing is awaited, else when the wait returns, which the stop cancels and bounds.
    void RequestStop();
    void ShowBoard();

    AgentOptions options_;
    std::vector<std::string> AgentLog;
    std::string dir_;
    RepoRecord record_;
    // Shared with the repository's thread, which a stop may leave behind.
    std::shared_ptr<JobRepository> repo_;
    FinishedQueue finished_;
    std::unique_ptr<AgentScheduler> scheduler_;
    long long startSeconds_ = 0;
    int waiting_ = 0;
    // The waits a stop past its bound leaves, each with the line that says so.
    std::vector<std::pair<QEventLoop*, std::string>> abandonable_;
    bool stopBound_ = false;                // the stop's bound is running or has passed
    bool repoLeft_ = false;                 // a repository run was left behind: no more are made
    bool startingUp_ = false;
    bool stopRequested_ = false;
    // stopRequested_ for the runs off the main thread
    std::shared_ptr<std::atomic<bool>> stopFlag_ = std::make_shared<std::atomic<bool>>(false);
    bool stopped_ = false;
    bool failed_ = false;
    std::unique_ptr<FileLock> lock_;  // velmoraagent.lock, for as long as the agent runs
    bool watchingSignals_ = false;
};

// The line the log and the board show for an uptime of `seconds`.
std::string UpTimeText(long long seconds);
