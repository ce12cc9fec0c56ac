#include "common/odbc/boundedrun.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/process/workers.h"

namespace {

struct Watch {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool timedOut = false;
    bool stopped = false;
    std::shared_ptr<OdbcCancel> cancel = std::make_shared<OdbcCancel>();
};

}  // namespace

BoundedRunResult ExecuteWithin(OdbcConnection& connection, const std::string& sql, OdbcSink& sink,
                               std::chrono::milliseconds bound, const std::atomic<bool>* stop,
                               const OdbcRunOptions& options) {
    auto watch = std::make_shared<Watch>();
    if (bound.count() > 0 || stop) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        StartWorkerThread([watch, deadline, bounded = bound.count() > 0, stop] {
            std::unique_lock<std::mutex> lock(watch->mutex);
            while (!watch->done) {
                // A stop flag cannot wake the wait: it is looked at a few times a second.
                watch->ended.wait_for(lock, std::chrono::milliseconds(50));
                if (watch->done) return;
                const bool late = bounded && std::chrono::steady_clock::now() >= deadline;
                const bool stopping = stop && stop->load();
                if (late || stopping) {
                    watch->timedOut = late && !stopping;
                    watch->stopped = stopping;
                    lock.unlock();
                    SendOdbcCancel(watch->cancel);
                    return;
                }
            }
        });
    }
    BoundedRunResult result;
    result.run = connection.Execute(sql, sink, watch->cancel.get(), options);
    std::lock_guard<std::mutex> lock(watch->mutex);
    watch->done = true;
    watch->ended.notify_all();
    result.timedOut = watch->timedOut;
    result.stopped = watch->stopped;
    return result;
}
