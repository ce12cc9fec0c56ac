// The window keys of this run that other workbenches on the same install directory must not take:
// a window's work files carry its key ("SQL19.sql", "BackupLoad19.sql", an ETL window's slot files),
// and the exit clean-up deletes the files of every key the run still holds. A key is held from the
// moment it is made until its window has closed and its work files are gone (Release), or else until
// the program ends, by a lock on its file "<key>9.lock" in the install directory (not "<key>9", a
// dashboard's script), so a second workbench passes over it to the next free number. A released key
// is free for any workbench again, this one included: its lock file is removed and its descriptor
// closed, so windows opened and closed for weeks hold no more than the windows open.
//
// Threading: UI thread.
#pragma once

#include <map>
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
    // Whether this run holds the key's lock.
    bool Holds(const std::string& key) const;
    // Lets the key go: its lock file is removed and its descriptor closed. A key never taken is no
    // matter.
    void Release(const std::string& key);
    // Every key taken and not released, also one used without a lock (Take's `problem`): the keys
    // whose work files are still this run's.
    std::vector<std::string> Keys() const;

  private:
    // A key used without a lock keeps an empty pointer.
    std::map<std::string, std::unique_ptr<FileLock>> held_;
};
