#include "sqlwindow/catalogueread.h"

#include "platform/ui/uicall.h"

CatalogueRead::CatalogueRead(ClientScriptRequest request, ClientRunOptions options, QObject* context,
                             std::function<void(const ClientRunResult&)> done)
    : state_(std::make_shared<State>()) {
    options.cancel = &state_->cancel;
    state_->done_call = std::move(done);
    worker_ = std::thread([state = state_, request = std::move(request), options, context] {
        ClientRunResult result = RunClientScript(request, options);
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            state->result = std::move(result);
        }
        state->done = true;
        // The owner joins this thread before it goes, so the context is alive here. The posted call
        // carries only the shared state: what it reads was handed over under the state's lock.
        if (state->dropped) return;
        PostToUiThread(context, [state] {
            if (state->dropped) return;
            ClientRunResult answer;
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                answer = state->result;
            }
            state->done_call(answer);
        });
    });
}

CatalogueRead::~CatalogueRead() {
    state_->dropped = true;
    state_->cancel = true;
    if (worker_.joinable()) worker_.join();
}
