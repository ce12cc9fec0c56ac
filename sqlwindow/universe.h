// The query universe: named SQL queries of every user of one installation, with an owner, a title,
// the data source and database they were saved from, two restriction flags, a permission record
// and up to seven typed parameters, all in qryworld.db in the install directory. The file is six
// marker lines enclosing three blocks of "^"-separated records (queries, permissions, parameters),
// saved as a minimal RTF document; plain lines load too.
//
// The functions over a loaded store are pure. A change goes through UpdateUniverse: it takes
// "<file>.lock", re-reads the file, refuses a store whose markers are missing or out of order,
// applies the change and writes the whole file atomically, so two windows changing the store one
// after the other both keep their work. Rights are advisory: they compare a login with fields of a
// file the installation's user can edit.
//
// Threading: pure functions on any thread; the file functions touch only the named file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/text/status.h"
#include "platform/text/stringlist.h"

inline constexpr const char* kUniverseFileName = "qryworld.db";
inline constexpr const char* kUniverseHandoffFile = "wh9.qry";

// The empty store: the six marker lines.
StringList EmptyUniverse();

// Line numbers of the six markers (the first line equal to each, case ignored).
struct UniverseMarkers {
    int qryStart = -1, qryEnd = -1, perStart = -1, perEnd = -1, paramStart = -1, paramEnd = -1;
};
// An error naming the first marker that is missing or out of order.
Status FindUniverseMarkers(const StringList& store, UniverseMarkers& markers);

// The fields of a record: split at "^", untrimmed, the text after the last "^" always a field.
std::vector<std::string> UniverseFields(const std::string& line);
// Field i, empty past the last one.
std::string UniverseField(const std::string& line, int i);

// The session a window acts for.
struct UniverseSession {
    std::string server;    // ServerSlot
    std::string database;  // DatabaseSlot
    std::string login;     // LoginSlot, the current user
    std::string typeCode;  // first three letters of ServerTypeSlot
};

// A query as its text records hold it.
struct UniverseQuery {
    std::string server, database, owner, name, title, created;
    bool hasFlags = false;  // a record of more than seven fields
    std::string restrictDsn, restrictDb;
    std::vector<std::string> lines;
    std::vector<int> recordLines;  // where its records are in the store
};

// The query of that name (field 3 equal, exact), read from its records before "qryend"; empty
// recordLines when it is not stored.
UniverseQuery FindUniverseQuery(const StringList& store, const std::string& name);

enum class UniverseRight { Select, Edit, Delete, AddParam };

// How a window checks a right: the save and parameter windows match permission records on data
// source, database and name; the select window on the name alone. The save window compares the
// owner exactly, the others without regard to case.
struct UniverseRightsRule {
    bool matchLocation = true;
    bool ownerIgnoreCase = true;
};

// Granted when a matching permission record holds "1" in the right's column, or when the current
// user is the query's owner: the owner of the last matching permission record, else the owner of
// the query's own records.
bool HasUniverseRight(const StringList& store, UniverseRight right, const std::string& name,
                      const UniverseSession& session, const UniverseRightsRule& rule);

// Every query name once (case ignored, the first spelling kept), blank names left out, sorted.
std::vector<std::string> ListUniverseQueries(const StringList& store);

// The names the select window offers to the session: the query's data source must be registered
// (by name, or with that server) in the server group of the session's type, and its restriction
// flags must fit the session's data source and database.
std::vector<std::string> ListSelectableQueries(const StringList& store, const UniverseSession& session,
                                               const StringList& dataSrc);

struct UniverseParameter {
    std::string name, type, op, value;
};

// Up to seven parameters of the query, in store order; with a session given (non-empty server)
// only those written from its data source and database.
std::vector<UniverseParameter> QueryParameters(const StringList& store, const std::string& name,
                                               const UniverseSession* location = nullptr);

// Refuses "^" in any field and a line break in a name, title or parameter cell; the error names the
// field.
Status CheckUniverseField(const std::string& field, const std::string& value, bool lineBreaksAllowed);

// What the save window writes.
struct UniverseQueryInput {
    std::string name, title, restrictDsn, restrictDb;
    std::vector<std::string> lines;
};

// Adds a query of a name not yet stored: its text records at the end of the query block, its
// permission record (every right granted) at the end of the permission block.
Status AddUniverseQuery(StringList& store, const UniverseQueryInput& query, const UniverseSession& session,
                        const std::string& now);
// Replaces the text records of the stored query, keeping its owner, at the place of its first
// record; the records take the session's data source and database.
Status ReplaceUniverseQuery(StringList& store, const UniverseQueryInput& query,
                            const UniverseSession& session, const std::string& now);
// Removes the text, permission and parameter records of the name.
Status DeleteUniverseQuery(StringList& store, const std::string& name);

// Adds the parameters (up to the first with an empty name) at the end of the parameter block.
Status AddUniverseParameters(StringList& store, const std::string& name,
                             const std::vector<UniverseParameter>& params, const UniverseSession& session,
                             const std::string& now);
// Replaces the parameter records of the name at the place of the first one (adds them at the end
// of the block when there were none).
Status ReplaceUniverseParameters(StringList& store, const std::string& name,
                                 const std::vector<UniverseParameter>& params,
                                 const UniverseSession& session, const std::string& now);
Status DeleteUniverseParameters(StringList& store, const std::string& name);

// The text the select window hands over: the query's lines, then, when a parameter is given,
// "Where 1=1" unless the text has a WHERE, and one condition per parameter. Values become literals
// of their type (quotes doubled; an "in" list item by item); a NUMBER value that does not read as
// a number, or an operator outside the parameter window's list, refuses the whole text.
Status BuildUniverseSelectText(const std::vector<std::string>& lines, bool hasWhere,
                               const std::vector<UniverseParameter>& params, std::vector<std::string>& out);
// True when a line, in capitals, holds "WHERE " (the select window's WHERE mark).
bool HasWhereMark(const std::vector<std::string>& lines);

// The operators of the parameter window's list, in its order.
const std::vector<std::string>& UniverseOperators();

// Loads the store (RTF or plain lines); an error when the file cannot be read.
Status LoadUniverse(const std::string& path, StringList& store);
// Writes the empty store when the file does not exist.
Status CreateUniverseIfMissing(const std::string& path);
// Locks, re-reads, checks the markers, applies `change` and writes the store atomically when the
// change succeeds. `store` receives the store as written (or as read when nothing was written).
Status UpdateUniverse(const std::string& path, const std::function<Status(StringList&)>& change,
                      StringList& store);
