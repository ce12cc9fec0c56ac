#include "common/client/clienttimeout.h"

#include "common/client/clientrunner.h"
#include "platform/registry/registry.h"
#include "platform/text/strings.h"

std::optional<std::chrono::seconds> ReadClientTimeoutSetting() {
    Registry registry(RootKey::LocalMachine);
    if (!registry.OpenKey("SOFTWARE\\Velmora2.0", false)) return std::nullopt;
    int seconds = 0;
    if (TryStrToInt(Trim(registry.ReadString("ClientTimeout")), seconds) && seconds > 0)
        return std::chrono::seconds(seconds);
    return std::nullopt;
}

void ApplyClientTimeoutSetting() {
    if (auto seconds = ReadClientTimeoutSetting()) SetDefaultClientBound({*seconds, true});
}

ClientRunBound ClientBoundSetting() {
    if (auto seconds = ReadClientTimeoutSetting()) return {*seconds, true};
    return DefaultClientBound();
}
