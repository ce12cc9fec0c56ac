// The window keys of this run that other workbenches on the same install directory must not take:
// a window's work files carry its key ("SQL19.sql", "BackupLoad19.sql", an ETL window's slot files),
// and the exit clean-up deletes the files of every key the run made. A key is held from the moment it
// is made until the program ends, by a lock on its file "<key>9.lock" in the install directory (not
// "<key>9", a dashboard's script), so a second workbench passes over it to the next free number.
//
// Threading: UI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/files/filelock.h"

// Kinds whose keys are held across workbenches.
bool IsLockedKeyKind(const std::string& kind);

class WindowKeyLocks {
  public:
    // Takes the key's lock in `dir`. False when another workbench holds it; a lock that cannot be
    // made at all (a folder the user cannot write) lets the key be used and leaves `problem` set.
    bool Take(const std::string& dir, const std::string& key, std::string* problem = nullptr);
    bool Holds(const std::string& key) const;

  private:
    std::vector<std::pair<std::string, std::unique_ptr<FileLock>>> held_;
};
