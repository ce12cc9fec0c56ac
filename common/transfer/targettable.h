// Which table of a target server a name reaches, by the server kind's own name rule: a run that empties
// a table once, however its mappings spell it, and a check that the target is not the source table,
// both ask here. Where the server's rule cannot be known (an ASE sort order or a SQL Server collation
// may ignore case; a name without an owner is the login's default owner's, or dbo's, or found along
// a search path), two names are taken for one table whenever the server could read them so.
//
// Threading: pure; any thread.
#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

// A table as the target reads its name in the runners' statements (each part written by
// TargetIdentifier, which quotes every name the server's folding would change).
struct TargetTableName {
    std::string database;  // "" on Oracle, whose tables a connection reaches by owner alone
    std::string owner;     // "" where the name gave none
    std::string table;
};

// ASE and SQL Server: every part in one case, as a case-insensitive sort order or collation reads it,
// brackets or not. Oracle and any other server: a quoted part exact, a bare one folded as the server
// folds it (Oracle to upper case, the others to lower case).
TargetTableName TargetTableOf(const std::string& kind, int version, const std::string& database,
                              const std::string& owner, const std::string& table);

// True when the two may be one table: database and table the same, and the owners the same or one
// of them not given.
bool MayBeSameTable(const TargetTableName& a, const TargetTableName& b);

// The tables of the targets a run emptied. Looking one up costs the log of their number (and the
// owners of one table name).
class EmptiedTables {
  public:
    // True when a table emptied on `server` (a registered name: trimmed, case ignored) may be this one.
    bool Holds(const std::string& server, const TargetTableName& table) const;
    void Add(const std::string& server, const TargetTableName& table);

  private:
    std::map<std::tuple<std::string, std::string, std::string>, std::vector<std::string>> owners_;
};
