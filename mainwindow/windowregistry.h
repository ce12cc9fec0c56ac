// The registry of open module windows as plain data: the window keys (kind + number), the labels
// shown on the tab bar and in the Windows menu, and the per-kind counters. Containers grow as
// needed: a run may open any number of windows of one kind. Pure; UI thread only.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/text/stringlist.h"

// The label of a window: its key, ".", and the name of the data source connected when it was made.
std::string WindowLabel(const std::string& key, const std::string& dsnName);
// Everything of a label (tab text, menu caption) up to its first ".".
std::string KeyOfLabel(const std::string& label);

// Kinds numbered by a counter that runs for the whole run and never reuses a number.
bool IsCountedKind(const std::string& kind);

struct OpenWindowEntry {
    std::string key;
    std::string dsnName;  // the open-window list's second line without its "."
};

class WindowRegistry {
  public:
    // The next key of a kind: a counted kind's counter is raised; any other kind takes the highest
    // number among the open windows of that kind plus one (1 when none is open).
    std::string NextKey(const std::string& kind);
    // The same, for a counted kind passing over the numbers `free` refuses (another program holds
    // them); they are not offered again.
    std::string NextKey(const std::string& kind, const std::function<bool(const std::string& key)>& free);

    // Appends the two lines of a window to the open-window list.
    void Add(const std::string& key, const std::string& dsnName);
    // Removes the first window whose key equals key without regard to case; false when none.
    bool Remove(const std::string& key);
    // The window whose key equals key exactly; nullptr when none.
    OpenWindowEntry* Find(const std::string& key);
    // Sets the data-source part of the first window with that key; false when none.
    bool Relabel(const std::string& key, const std::string& dsnName);

    const std::vector<OpenWindowEntry>& Windows() const { return windows_; }
    // The open-window list as its lines: key, then "." + data-source name, per window.
    StringList ListLines() const;
    int Counter(const std::string& kind) const;
    // Every key added in this run, open or closed, each once: its windows' work files are the
    // ones the exit clean-up deletes.
    const std::vector<std::string>& KeysMade() const { return keysMade_; }

  private:
    std::vector<OpenWindowEntry> windows_;
    std::vector<std::string> keysMade_;
    std::map<std::string, int> counters_;
};
