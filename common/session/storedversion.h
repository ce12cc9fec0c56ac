// The version a data source's row keeps (kvo_dsns.version): registration writes it, and from then on
// this is its one writer. A connect, a connection test and an edit each read the version the server
// gives; the row takes it whenever it names another version, since the job agent (through dsn9.dat)
// and every later session start from the stored one.
//
// Threading: StoreServerVersion waits for kvosql on the calling thread (a window passes a pump).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "common/kvo/kvorunner.h"
#include "common/kvo/kvovalues.h"
#include "platform/text/status.h"

// The row a version belongs to: its server, its data-source name (as the repository holds it, without
// "_DSN") and its server group.
struct StoredVersionRow {
    std::string server;
    std::string dsn;
    std::string group;
};

// The version text to store after `read` came from the server: none when `read` names no version, or
// names the one `stored` names (both read as numbers, so "12.5.4" and "12.5" are one version).
std::optional<std::string> VersionToStore(const std::string& stored, const std::string& read);

// The statement that sets the row's version; a refusal where a value cannot go into a statement or the
// version is wider than the column.
KvoStatement StoredVersionStatement(const StoredVersionRow& row, const std::string& version);

// Sets the row's version to `read` where VersionToStore says so. `written` tells whether the row took
// it; an error where the engine could not be run, refused the statement, or found no such row.
Status StoreServerVersion(const StoredVersionRow& row, const std::string& stored, const std::string& read,
                          const std::string& installDir, bool& written, std::function<void()> pump = {});
// The same through the engine run `options` describes (the job agent's program and stop).
Status StoreServerVersion(const StoredVersionRow& row, const std::string& stored, const std::string& read,
                          KvoRunOptions options, bool& written);

// The line that tells a session or a window that the server gave another version than the stored one.
std::string VersionChangeText(const std::string& dsn, const std::string& stored, const std::string& read);
