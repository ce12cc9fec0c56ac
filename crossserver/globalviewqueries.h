// The global view's catalogue texts that depend on a choice or on the server visited: the query of a
// chosen object (where and how it exists on every server), the owner and object lists of the panel,
// the scripts a run builds per server (configuration, SQL Server database space, Oracle memory, the
// Replication Server's RSSD queries), and the column total of the grid's menu. Pure functions that
// return text and never run it. Typed and catalogue texts reach a statement only as literals with
// their quotes doubled, database names through QuoteIdentifier; plain names keep the usual text.
//
// Threading: pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The query of the object chosen for an option. `option` is the option box's text as it stands
// (untrimmed: a padded word matches no branch tested on it), `typeCode` the option's object code,
// `owner` and `object` the owner and object boxes' texts.
struct GlobalViewObjectScript {
    bool matched = false;            // a branch of the option took the object
    bool keepTotal = false;          // sizes: the run keeps its total row
    std::vector<std::string> lines;  // empty where the kind has no text for the option
};
GlobalViewObjectScript GlobalViewObjectQuery(const std::string& kind, int version,
                                             const std::string& option, const std::string& typeCode,
                                             const std::string& owner, const std::string& object);

// A list of the panel: fixed items, or a query run on the session's server whose first fields are
// the items.
struct GlobalViewList {
    std::vector<std::string> items;
    std::vector<std::string> query;
    bool registeredAse = false;  // the names of the registered ASE data sources
    bool allFirst = false;       // "ALL" in front of them when there is one
    std::string caption;         // the object box's caption, when the list sets one
};
GlobalViewList GlobalViewOwnerList(const std::string& kind, int version, const std::string& option,
                                   const std::string& typeCode, const std::string& database);
GlobalViewList GlobalViewObjectList(const std::string& kind, int version, const std::string& option,
                                    const std::string& typeCode, const std::string& owner,
                                    const std::string& database);

// The total ComputeTotal shows for a column's cells (SumColumn): the sum, and where cells are no
// number, how many and the first of them, which it leaves out.
std::string GlobalViewTotalText(const std::vector<std::string>& cells);

// The configuration parameters matching `filter` (" = 'x'" or " like 'x%'") on a server of `kind`
// and normalised `version`.
std::vector<std::string> GlobalViewConfigurationScript(const std::string& kind, int version,
                                                       const std::string& filter);

// A Replication Server option's script on its RSSD, "use" and "go" in front: "ReplicationFlow" and
// "TableReplication" by the owner box's filter kind, "Configuration". `repServer` is the visited
// Replication Server, `object` the object box's text; empty when the database is no plain name.
std::vector<std::string> RssdOptionScript(const std::string& option, const std::string& filterKind,
                                          const std::string& rssdDatabase, const std::string& repServer,
                                          const std::string& object, int version);
// The RSSD's server and database from one line of "admin rssd_name" ("~" between them).
std::optional<std::pair<std::string, std::string>> RssdNameOfLine(const std::string& line);

// SQL Server's space per database: the list, each database's four sizes (total, data, data free,
// log in MB; data files are those without the log bit), and the one-row answer of the sums.
std::vector<std::string> DbSpaceListScript(const std::string& kind);
std::vector<std::string> DbSpaceDatabaseScript(int version, const std::string& database);
struct DbSpaceSums {
    std::int64_t total = 0, data = 0, dataFree = 0, log = 0;
};
// Adds an output line's four fields ("~" between them); a field that is no whole number counts 0.
void AddDbSpaceLine(DbSpaceSums& sums, const std::string& line);
std::vector<std::string> DbSpaceTotalScript(const DbSpaceSums& sums);

// Oracle's memory summary, one line "names~values" for the run to unfold.
std::vector<std::string> OracleMemoryScript();
