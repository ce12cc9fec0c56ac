#include "common/modulewindow/handoff.h"

#include <thread>

#include "common/session/sessionrecord.h"
#include "platform/files/files.h"

bool WaitWithPump(const std::function<bool()>& done, const std::function<void()>& pump,
                  std::chrono::milliseconds limit, const std::function<bool()>& cancelled) {
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (cancelled && cancelled()) return false;
        if (limit.count() > 0 && std::chrono::steady_clock::now() - start >= limit) return false;
        if (pump) pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

Status HandOffFile(TFData& d, const std::string& path, const std::vector<std::string>& lines,
                   const std::string& word, const std::function<void()>& pump,
                   std::chrono::milliseconds limit) {
    if (FileExists(path) && !WaitWithPump([&] { return !FileExists(path); }, pump, limit))
        return Status::Error("the previous request " + path + " has not been taken; nothing was sent");
    Status s = WriteFileAtomic(path, JoinCrLf(lines), kSecretFileMode);
    if (!s.ok()) return s;
    d.CommandSlot.Post(word);
    return Status::Ok();
}
