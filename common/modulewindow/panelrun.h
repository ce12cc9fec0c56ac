// A window's run shown by a RunPanel: the work runs on a worker of the window's run (WorkerRun,
// under its run guard) and tells how far it is through the RunProgress it is handed; a panel over a
// control of the window shows that and offers Cancel. The panel goes as the run ends, before `done`
// runs. What a sort, a file's load or a grid's import of a window runs on.
//
// Threading: Start, Running and `done` on the UI thread; the work function on its worker.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "common/modulewindow/runpanel.h"
#include "common/modulewindow/workerrun.h"

// How far a run's work is, per mille, told on its worker and shown on the UI thread. `hook`, when
// set, hears each step on the worker (tests hold a run there).
class RunProgress {
  public:
    explicit RunProgress(std::function<void(int)> hook = {}) : hook_(std::move(hook)) {}
    void Set(int permille) {
        permille_.store(permille);
        if (hook_) hook_(permille);
    }
    int Permille() const { return permille_.load(); }

  private:
    std::atomic<int> permille_{0};
    std::function<void(int)> hook_;
};

// A test's hook on the steps of one kind of run (it holds a run there): set from the test's thread,
// taken by each run as it starts. Empty: none.
class RunStepHook {
  public:
    void Set(std::function<void(int)> hook) {
        std::lock_guard<std::mutex> lock(mutex_);
        hook_ = std::move(hook);
    }
    std::function<void(int)> Get() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return hook_;
    }

  private:
    mutable std::mutex mutex_;
    std::function<void(int)> hook_;
};

template <class Result>
class PanelRun {
  public:
    using Work = std::function<Result(WorkerStop& stop, RunProgress& progress)>;
    using Done = std::function<void(RunOutcome<Result>&& outcome)>;

    PanelRun() {
        timer_.setInterval(100);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            if (panel_ && progress_) panel_->SetPermille(progress_->Permille());
        });
    }
    ~PanelRun() { delete panel_; }
    PanelRun(const PanelRun&) = delete;
    PanelRun& operator=(const PanelRun&) = delete;

    // Starts `work` for `window` under a guard named `what`, the panel over `over` saying `shown`;
    // `hook` goes to the run's progress. False while the window runs something else or is closing
    // (`refusal` says why); nothing is shown then.
    bool Start(ModuleWindow& window, QWidget* over, const std::string& what, const QString& shown, Work work,
               Done done, std::string* refusal, std::function<void(int)> hook = {}) {
        auto progress = std::make_shared<RunProgress>(std::move(hook));
        auto run = [work = std::move(work), progress](WorkerStop& stop) { return work(stop, *progress); };
        auto end = [this, done = std::move(done)](RunOutcome<Result>&& out) {
            timer_.stop();
            if (panel_) panel_->deleteLater();
            panel_ = nullptr;
            progress_.reset();
            if (done) done(std::move(out));
        };
        if (!run_.Start(window, what, run, end, refusal)) return false;
        progress_ = progress;
        delete panel_;
        panel_ = new RunPanel(window, over, shown);
        timer_.start();
        return true;
    }
    bool Running() const { return run_.Running(); }

  private:
    QTimer timer_;
    QPointer<RunPanel> panel_;
    std::shared_ptr<RunProgress> progress_;
    // Last, so it goes first: a run given up drops its outcome before the panel goes.
    WorkerRun<Result> run_;
};
