// A module window's work off the UI thread, under the window's run guard: the work function runs
// on a worker thread of its own and its outcome comes back to the window on the UI thread, only
// while the window exists. The worker shares nothing with the window but its own state (the stop
// request, the outcome), and the work function owns what it uses (its connection, its client), so
// a window that closes or a workbench that exits may give the worker up and go: a late return is
// dropped. No window's thread holds work of size N without progress and Cancel: work that grows
// with the rows or lines, building what the window will show included, runs in the work function,
// which checks its stop and tells its progress as it goes; `done` takes the result by move and
// shows it by a swap or in steps, never copies or rebuilds it. The window's CancelRun, a close and
// the workbench's close stop it through WorkerStop; a worker that has not returned
// RunGiveUpGrace() after its stop is given up with all it holds (its connection, its client), the
// guard is released and `done` hears of it (RunOutcome::givenUp).
//
// Work of size N stays off the UI thread, building what the window shows included: the work function
// does it with progress and the stop, and `done` takes the result by move and shows it as it is (a
// grid the view is handed, a list model's lines swapped in), never copying or rebuilding it whole.
//
//   WorkerRun<Rows> load_;  // a member of the window
//   auto work = [conn, sql](WorkerStop& stop) { return LoadRows(conn, sql, &stop.odbc); };
//   auto done = [this](RunOutcome<Rows>&& out) { ShowRows(out); };
//   std::string refusal;
//   if (!load_.Start(*this, "The load", work, done, &refusal)) AppDialogs().ShowMessage(refusal);
//
// Threading: Start and the done callback on the UI thread; the work function on its worker.
#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/modulewindow/modulewindow.h"
#include "common/odbc/odbc.h"
#include "platform/process/workers.h"
#include "platform/ui/uicall.h"

// What a worker is given to see that its window wants it to stop: `odbc` for ODBC calls (an
// OdbcCancel*: a stop sends the driver's cancel, off the UI thread), `flag` for a client run
// (ClientRunOptions::cancel: the runner ends the client) and for the work's own loops.
struct WorkerStop {
    OdbcCancel odbc;
    std::atomic<bool> flag{false};
    bool Requested() const { return flag.load(); }
};

template <class Result>
struct RunOutcome {
    Result result{};
    bool cancelled = false;  // the window asked the run to stop before it returned
    // The window is closing (its close or the workbench's waits for this run): ask nothing, show
    // no box.
    bool closing = false;
    // The run did not return within the grace after its stop and was let go: `result` is empty, and
    // whatever the worker brings back later is dropped.
    bool givenUp = false;
    std::string failure;  // what escaped the work function, if anything did
};

template <class Result>
class WorkerRun {
  public:
    using Work = std::function<Result(WorkerStop& stop)>;
    using Done = std::function<void(RunOutcome<Result>&& outcome)>;

    WorkerRun() = default;
    // A run still going is stopped and given up, never waited for.
    ~WorkerRun() { GiveUp(); }
    WorkerRun(const WorkerRun&) = delete;
    WorkerRun& operator=(const WorkerRun&) = delete;

    // Starts `work` for `window` under a guard named `what`. false while the window runs something
    // else or is closing; `refusal` then says why. `done` gets the outcome, also after a stop; it
    // may start the next run but must not destroy this object. `stop`, when given, is the run's stop
    // (the one `work` is handed), for a caller that builds what the work uses around it beforehand.
    bool Start(ModuleWindow& window, const std::string& what, Work work, Done done,
               std::string* refusal = nullptr, std::shared_ptr<WorkerStop> stop = nullptr);
    bool Running() const { return shared_ != nullptr; }

  private:
    // What the worker holds until it ends, so a run given up by its window still has all it touches.
    struct Shared {
        std::shared_ptr<WorkerStop> stop;
        std::mutex mutex;
        QObject* receiver = nullptr;  // emptied under the mutex when the window gives the run up
        bool cancelSent = false;
        std::optional<RunOutcome<Result>> outcome;
    };

    void Stop();
    void Deliver(const std::shared_ptr<Shared>& shared);
    void GiveUp();
    // A stop unanswered after the grace: the worker is let go, `said` called and `done` told, on the
    // UI thread. False when it had returned meanwhile (its outcome is delivered instead).
    bool GiveUpAfterStop(const std::function<void()>& said);
    // Ends the run with `outcome`: the guard is released first, so `done` may start the next run.
    void Finish(RunOutcome<Result> outcome);

    std::shared_ptr<Shared> shared_;
    // The worker's outcome is posted to it, so an outcome still on its way goes with the run.
    QObject receiver_;
    RunGuard guard_;
    Done done_;
    QPointer<ModuleWindow> window_;
};

template <class Result>
bool WorkerRun<Result>::Start(ModuleWindow& window, const std::string& what, Work work, Done done,
                              std::string* refusal, std::shared_ptr<WorkerStop> stop) {
    RunGuard guard = window.TryBeginRun(
        what, [this] { Stop(); }, refusal);
    if (!guard) return false;
    GiveUp();
    guard.OnAbandon([this] { GiveUp(); });
    guard.OnGiveUp([this](const std::function<void()>& said) { return GiveUpAfterStop(said); });
    auto shared = std::make_shared<Shared>();
    shared->stop = stop ? std::move(stop) : std::make_shared<WorkerStop>();
    shared->receiver = &receiver_;
    shared_ = shared;
    guard_ = std::move(guard);
    done_ = std::move(done);
    window_ = &window;
    StartWorkerThread([this, shared, work = std::move(work)] {
        RunOutcome<Result> outcome;
        try {
            outcome.result = work(*shared->stop);
        } catch (const std::exception& e) {
            outcome.failure = e.what();
        } catch (...) {
            outcome.failure = "Unknown exception";
        }
        std::lock_guard<std::mutex> lock(shared->mutex);
        // Given up: the outcome has nowhere to go.
        if (!shared->receiver) return;
        shared->outcome = std::move(outcome);
        // `this` is only carried: the call runs on the UI thread while the receiver, a member of
        // this run, still exists; a run given up or replaced meanwhile is told apart by `shared`.
        PostToUiThread(shared->receiver, [this, shared] { Deliver(shared); });
    });
    return true;
}

template <class Result>
void WorkerRun<Result>::Stop() {
    if (!shared_) return;
    shared_->stop->flag = true;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (shared_->outcome || shared_->cancelSent) return;
        shared_->cancelSent = true;
    }
    SendOdbcCancel(std::shared_ptr<OdbcCancel>(shared_->stop, &shared_->stop->odbc));
}

template <class Result>
void WorkerRun<Result>::Deliver(const std::shared_ptr<Shared>& shared) {
    if (shared != shared_) return;
    RunOutcome<Result> outcome;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        outcome = std::move(*shared->outcome);
    }
    outcome.cancelled = shared->stop->Requested();
    Finish(std::move(outcome));
}

template <class Result>
void WorkerRun<Result>::Finish(RunOutcome<Result> outcome) {
    QPointer<ModuleWindow> window = window_;
    outcome.closing = ModuleWindowsClosing() || (window && window->ClosePending());
    Done done = std::move(done_);
    done_ = nullptr;
    shared_.reset();
    // Released first, so `done` may start the next run; a close put off happens from the event loop.
    guard_.Release();
    if (window && done) done(std::move(outcome));
}

template <class Result>
bool WorkerRun<Result>::GiveUpAfterStop(const std::function<void()>& said) {
    std::shared_ptr<Shared> shared = shared_;
    if (!shared) return false;
    bool returned = false;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        returned = shared->outcome.has_value();
        if (!returned) shared->receiver = nullptr;
    }
    // Returned meanwhile: its outcome is the run's, not a give-up.
    if (returned) {
        Deliver(shared);
        return false;
    }
    if (said) said();
    RunOutcome<Result> outcome;
    outcome.cancelled = true;
    outcome.givenUp = true;
    Finish(std::move(outcome));
    return true;
}

template <class Result>
void WorkerRun<Result>::GiveUp() {
    if (shared_) {
        bool going = false;
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            shared_->receiver = nullptr;
            going = !shared_->outcome;
        }
        if (going) Stop();
        shared_.reset();
    }
    done_ = nullptr;
    guard_.Release();
}
