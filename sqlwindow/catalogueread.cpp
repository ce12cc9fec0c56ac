#include "sqlwindow/catalogueread.h"

#include <QMetaObject>

CatalogueRead::CatalogueRead(ClientScriptRequest request, ClientRunOptions options, QObject* context,
                             std::function<void(const ClientRunResult&)> done)
    : state_(std::make_shared<State>()) {
    options.cancel = &state_->cancel;
    worker_ = std::thread([state = state_, request = std::move(request), options, context, done] {
        ClientRunResult result = RunClientScript(request, options);
        state->done = true;
        // The owner joins this thread before it goes, so the context is alive here.
        if (state->dropped) return;
        QMetaObject::invokeMethod(
            context,
            [state, result = std::move(result), done] {
                if (!state->dropped) done(result);
            },
            Qt::QueuedConnection);
    });
}

CatalogueRead::~CatalogueRead() {
    state_->dropped = true;
    state_->cancel = true;
    if (worker_.joinable()) worker_.join();
}
