#include "common/modulewindow/sqlhandoff.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <deque>

#include "common/modulewindow/commandqueue.h"
#include "platform/files/files.h"

namespace {

using Clock = std::chrono::steady_clock;

// Often enough that the next script follows within a dispatcher tick or two of the last one taken.
constexpr int kPollMs = 20;

struct Request {
    TFData* data = nullptr;
    std::string path;
    std::string script;
    std::chrono::milliseconds wait{0};
};

struct Handoffs {
    std::deque<Request> waiting;
    // When the request at the front began to wait for the file before it.
    Clock::time_point frontSince;
    QPointer<QTimer> timer;
};

Handoffs& State() {
    static Handoffs state;
    return state;
}

std::string ReportPath(const std::string& dir) {
    return dir.empty() ? kReportFileName : dir + "/" + kReportFileName;
}

bool awaited = false;

Status HandOver(TFData& data, const std::string& path, const std::string& script) {
    Status written = WriteFileAtomic(path, script, kSecretFileMode);
    if (!written) return written;
    awaited = true;
    data.CommandSlot.Post(kShowRunSqlWord);
    return Status::Ok();
}

void ReportFailure(const std::string& why) {
    PostCommandFile({"mesg9", "Error: The script was not opened in a new SQL window: " + why});
}

// One step per tick: a request goes out only after the file before it was taken, so the
// dispatcher always finds the word and the file of the same request.
void Serve() {
    Handoffs& s = State();
    if (s.waiting.empty()) {
        if (s.timer) s.timer->stop();
        return;
    }
    Request& front = s.waiting.front();
    if (FileExists(front.path)) {
        if (Clock::now() - s.frontSince < front.wait) return;
        ReportFailure(front.path + " of the previous request was not taken");
    } else {
        const Status st = HandOver(*front.data, front.path, front.script);
        if (!st) ReportFailure(st.message());
    }
    s.waiting.pop_front();
    s.frontSince = Clock::now();
    if (s.waiting.empty() && s.timer) s.timer->stop();
}

void Queue(Request request) {
    Handoffs& s = State();
    if (s.waiting.empty()) s.frontSince = Clock::now();
    s.waiting.push_back(std::move(request));
    if (!s.timer) {
        s.timer = new QTimer(QCoreApplication::instance());
        s.timer->setInterval(kPollMs);
        QObject::connect(s.timer, &QTimer::timeout, s.timer, [] { Serve(); });
    }
    s.timer->start();
}

}  // namespace

Status OpenScriptInSqlWindow(TFData& data, const std::string& dir, const std::string& script,
                             std::chrono::milliseconds wait) {
    const std::string path = ReportPath(dir);
    // Behind a waiting request this one keeps its turn even when the file is gone already.
    if (State().waiting.empty() && !FileExists(path)) return HandOver(data, path, script);
    if (!QCoreApplication::instance())
        return Status::Error(path + " of the previous request was not taken");
    Queue({&data, path, script, wait});
    return Status::Ok();
}

bool SqlHandoffAwaited() { return awaited; }

void SqlHandoffTaken() { awaited = false; }

std::size_t PendingSqlHandoffs() { return State().waiting.size(); }

void ClearSqlHandoffs() {
    Handoffs& s = State();
    s.waiting.clear();
    if (s.timer) s.timer->stop();
}
