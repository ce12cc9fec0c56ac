#include "platform/registry/installdir.h"

#include "platform/registry/registry.h"

std::string ReadInstallDirectory() {
    Registry registry(RootKey::LocalMachine);
    const std::string base = std::string("SOFTWARE\\") + kProductKey;
    for (const std::string& key : {base + "\\Path", base}) {
        if (!registry.OpenKey(key, false).ok()) continue;
        const std::string path = registry.ReadString("Path");
        registry.CloseKey();
        if (!path.empty()) return path;
    }
    return {};
}
