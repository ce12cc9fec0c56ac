// One catalogue read of a SQL window through its command-line client (the INSERT generator's table
// and column lists): the client runs on a worker thread; when it ends, `done` is called on the UI
// thread through `context`, unless the read was dropped first. Dropping cancels the client
// (terminate, then kill) and waits for the worker.
//
// Threading: created, dropped and answered on the UI thread; the worker touches only the request.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "common/client/clientrunner.h"

class CatalogueRead {
  public:
    CatalogueRead(ClientScriptRequest request, ClientRunOptions options, QObject* context,
                  std::function<void(const ClientRunResult&)> done);
    ~CatalogueRead();
    CatalogueRead(const CatalogueRead&) = delete;
    CatalogueRead& operator=(const CatalogueRead&) = delete;

    bool Done() const { return state_->done; }
    void Cancel() { state_->cancel = true; }

  private:
    struct State {
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        std::atomic<bool> dropped{false};
        // Set before the worker starts; the result is handed over under the lock.
        std::function<void(const ClientRunResult&)> done_call;
        std::mutex mutex;
        ClientRunResult result;
    };
    std::shared_ptr<State> state_;
    std::thread worker_;
};
