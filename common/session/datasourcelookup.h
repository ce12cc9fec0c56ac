// Finding a registered data source in MDataSrc (or the lines of dsns9.dat) and listing the names of
// one server group. Only entry keys are matched: a password, login or host line that happens to read
// "name_DSN" is never taken for an entry. Pure functions over the twelve-line entries; any thread.
#pragma once

#include <string>
#include <vector>

#include "common/session/datasourceentry.h"
#include "platform/text/stringlist.h"

enum class DataSourceLookupStatus {
    NotFound,       // no entry has the name's key
    NoAutoConnect,  // found; its auto-connect flag is not "Y", so its password must be asked for
    Ok,             // found; it connects by itself
};

struct DataSourceLookup {
    DataSourceLookupStatus status = DataSourceLookupStatus::NotFound;
    DataSourceEntry entry;  // empty when not found
    int keyLine = -1;       // index of the entry's key line in the list; -1 when not found
};

// The first entry whose key is the trimmed name followed by "_DSN", compared without regard to case.
// A blank name finds nothing.
DataSourceLookup LookupDataSource(const StringList& dataSrc, const std::string& name);

// A registered server a window sends runs to (a replicate target, a compare server), with what the
// window shows when it may not be used.
struct RegisteredServerLookup {
    DataSourceLookupStatus status = DataSourceLookupStatus::NotFound;
    DataSourceEntry entry;  // empty when not found; filled for an entry that asks for its password
    // "Invalid server " + name, or "You Must Register DataSource with AutoConnect Mode" for an entry
    // that does not connect by itself; empty for one that does.
    std::string message;
    bool Usable() const { return status == DataSourceLookupStatus::Ok; }
};

// LookupDataSource with the window's message.
RegisteredServerLookup FindRegisteredServer(const StringList& dataSrc, const std::string& name);

struct RegisteredNameOptions {
    // The key ("prod1_DSN", case ignored) of an entry to leave out, such as the session's own;
    // empty leaves none out.
    std::string leaveOutKey;
};

// The names (keys without "_DSN") of the entries whose server group, trimmed, is `group` ("SYBASE",
// "SQLSERVER", "ORACLE" or "REPSYBASE", compared exactly), in the list's order, each name once.
std::vector<std::string> ListRegisteredNames(const StringList& dataSrc, const std::string& group,
                                             const RegisteredNameOptions& options = {});
