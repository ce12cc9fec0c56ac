#include "explorer/handoff.h"

#include <thread>

#include "common/modulewindow/commandqueue.h"
#include "common/session/datasourceentry.h"
#include "common/session/sessionrecord.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"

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

Status MakeDataSourceCurrent(TFData& d, const std::string& name, const std::function<void()>& pump,
                             std::chrono::milliseconds limit) {
    const std::string key = DataSourceKey(name);
    auto pending = [&d] { return d.SwitchStateSlot == "N" || d.SwitchStateSlot == "R"; };
    if (pending() && !WaitWithPump([&] { return !pending(); }, pump, limit))
        return Status::Error("the main window did not finish a data source switch in time");
    if (SameText(d.DsnKeySlot, key) && d.AutoConnectSlot == "Y") return Status::Ok();
    d.ConnResultSlot.clear();
    d.SwitchStateSlot = "N";
    PostCommandFile(StringList{"dbedsn.19", name});
    d.SwitchStateSlot = "R";
    if (!WaitWithPump([&d] { return d.SwitchStateSlot == "Y"; }, pump, limit)) {
        d.SwitchStateSlot = "Y";
        return Status::Error("the main window did not switch to " + name + " in time");
    }
    if (d.ConnResultSlot == "Err" || d.AutoConnectSlot != "Y" || !SameText(d.DsnKeySlot, key))
        return Status::Error("DataSource " + name + " could not be made current");
    return Status::Ok();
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
