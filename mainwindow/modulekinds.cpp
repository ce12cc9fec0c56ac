/*
 * Keeps a process-wide map from kind name to factory, which the functions here fill, query and
 * empty.
 */
#include "mainwindow/modulekinds.h"

#include <map>

namespace {
// Built on first use, so registering during static initialisation works in any order.
std::map<std::string, ModuleFactory>& Kinds() {
    static std::map<std::string, ModuleFactory> kinds;
    return kinds;
}
}  // namespace

void RegisterModuleKind(const std::string& kind, ModuleFactory factory) {
    Kinds()[kind] = std::move(factory);
}

bool IsModuleKindRegistered(const std::string& kind) { return Kinds().count(kind) != 0; }

ModuleWindow* CreateModuleWindow(const std::string& kind, const std::string& key) {
    auto it = Kinds().find(kind);
    // A kind registered with an empty function also yields nullptr.
    if (it == Kinds().end() || !it->second) return nullptr;
    return it->second(key);
}

std::vector<std::string> RegisteredModuleKinds() {
    std::vector<std::string> kinds;
    for (const auto& [kind, factory] : Kinds()) kinds.push_back(kind);
    return kinds;
}

void ClearModuleKinds() { Kinds().clear(); }
