#include "platform/ui/guard.h"

#include <mutex>

#include "platform/ui/dialogs.h"

namespace {

std::mutex sinkMutex;
HandlerErrorSink& Sink() {
    static HandlerErrorSink sink;
    return sink;
}

void ShowErrorBox(const std::string& message) {
    AppDialogs().MessageBox(message, ApplicationTitle(), dlg::kOk, MsgDlgType::Error);
}

}  // namespace

HandlerErrorSink SetHandlerErrorSink(HandlerErrorSink sink) {
    std::lock_guard lock(sinkMutex);
    HandlerErrorSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

void ReportHandlerError(const std::string& message) {
    HandlerErrorSink sink;
    {
        std::lock_guard lock(sinkMutex);
        sink = Sink();
    }
    try {
        if (sink) {
            sink(message);
        } else {
            ShowErrorBox(message);
        }
    } catch (...) {
        // Nothing sensible is left to tell the user with; the handler's failure stays contained.
    }
}

std::string CurrentExceptionText() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown exception";
    }
}

bool RunGuarded(const std::function<void()>& fn) {
    try {
        fn();
        return true;
    } catch (...) {
        ReportHandlerError(CurrentExceptionText());
        return false;
    }
}

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportHandlerError(CurrentExceptionText());
        return false;
    }
}
