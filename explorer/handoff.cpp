/*
 * Asks the main window to switch to a named data source and waits for the outcome through slots of
 * the shared session record. A switch already under way is waited out first, because it may change
 * which source is current. Each of the two waits has the full limit, so a call can last about
 * twice that.
 */
#include "explorer/handoff.h"

#include "common/modulewindow/commandqueue.h"
#include "common/modulewindow/handoff.h"
#include "common/session/datasourceentry.h"
#include "common/session/sessionrecord.h"
#include "platform/text/strings.h"

Status MakeDataSourceCurrent(TFData& d, const std::string& name, const std::function<void()>& pump,
                             std::chrono::milliseconds limit, const std::function<bool()>& stopped) {
    const std::string key = DataSourceKey(name);
    auto pending = [&d] { return d.SwitchStateSlot == "N" || d.SwitchStateSlot == "R"; };
    auto stop = [&stopped] { return stopped && stopped(); };
    const char* stoppedText = "the wait for the data source switch was stopped";
    if (pending() && !WaitWithPump([&] { return !pending(); }, pump, limit, stop))
        return Status::Error(stop() ? stoppedText : "the main window did not finish a data source switch in time");
    if (SameText(d.DsnKeySlot, key) && d.AutoConnectSlot == "Y") return Status::Ok();
    // An "Err" left by an earlier switch would otherwise fail the check after the wait.
    d.ConnResultSlot.clear();
    d.SwitchStateSlot = "N";
    PostCommandFile(StringList{"dbedsn.19", name});
    d.SwitchStateSlot = "R";
    if (!WaitWithPump([&d] { return d.SwitchStateSlot == "Y"; }, pump, limit, stop)) {
        // The switch goes on in the main window, which sets the state when it is done.
        if (stop()) return Status::Error(stoppedText);
        // Left at "R", the state would make the next call wait for this switch first.
        d.SwitchStateSlot = "Y";
        return Status::Error("the main window did not switch to " + name + " in time");
    }
    // "Y" tells only that the switch ended, so its result is checked here.
    if (d.ConnResultSlot == "Err" || d.AutoConnectSlot != "Y" || !SameText(d.DsnKeySlot, key))
        return Status::Error("DataSource " + name + " could not be made current");
    return Status::Ok();
}
