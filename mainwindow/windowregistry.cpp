#include "mainwindow/windowregistry.h"

#include <algorithm>
#include <array>

#include "platform/text/strings.h"

std::string WindowLabel(const std::string& key, const std::string& dsnName) { return key + "." + dsnName; }

std::string KeyOfLabel(const std::string& label) { return label.substr(0, label.find('.')); }

bool IsCountedKind(const std::string& kind) {
    static const std::array<const char*, 9> counted = {"BackupLoad", "SQL", "Process", "BEdit",    "Popup",
                                                       "Config",     "ETL", "HelpDB",  "Dashboard"};
    return std::any_of(counted.begin(), counted.end(), [&](const char* k) { return kind == k; });
}

std::string WindowRegistry::NextKey(const std::string& kind) {
    if (IsCountedKind(kind)) return kind + IntToStr(++counters_[kind]);
    int highest = 0;
    for (const OpenWindowEntry& w : windows_) {
        if (w.key.size() <= kind.size() || w.key.compare(0, kind.size(), kind) != 0) continue;
        const std::string rest = w.key.substr(kind.size());
        // "HelpDB" keys must not count for the kind "Help".
        if (rest.compare(0, 2, "DB") == 0) continue;
        int n = 0;
        if (TryStrToInt(rest, n) && n > highest) highest = n;
    }
    return kind + IntToStr(highest + 1);
}

std::string WindowRegistry::NextKey(const std::string& kind,
                                    const std::function<bool(const std::string& key)>& free) {
    std::string key = NextKey(kind);
    // A bound, so a folder full of held keys cannot keep the window from opening.
    for (int tries = 0; IsCountedKind(kind) && free && !free(key) && tries < 10000; ++tries)
        key = NextKey(kind);
    return key;
}

void WindowRegistry::Add(const std::string& key, const std::string& dsnName) {
    windows_.push_back({key, dsnName});
    if (std::find(keysMade_.begin(), keysMade_.end(), key) == keysMade_.end()) keysMade_.push_back(key);
}

bool WindowRegistry::Remove(const std::string& key) {
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [&](const OpenWindowEntry& w) { return SameText(w.key, key); });
    if (it == windows_.end()) return false;
    windows_.erase(it);
    return true;
}

OpenWindowEntry* WindowRegistry::Find(const std::string& key) {
    for (OpenWindowEntry& w : windows_)
        if (w.key == key) return &w;
    return nullptr;
}

bool WindowRegistry::Relabel(const std::string& key, const std::string& dsnName) {
    OpenWindowEntry* w = Find(key);
    if (!w) return false;
    w->dsnName = dsnName;
    return true;
}

StringList WindowRegistry::ListLines() const {
    StringList lines;
    for (const OpenWindowEntry& w : windows_) {
        lines.Add(w.key);
        lines.Add("." + w.dsnName);
    }
    return lines;
}

int WindowRegistry::Counter(const std::string& kind) const {
    auto it = counters_.find(kind);
    return it == counters_.end() ? 0 : it->second;
}
