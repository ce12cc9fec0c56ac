// The Cache tab of the ASE administration window as pure functions: the catalogue reads of its cache,
// pool and binding views and look-ups, the statements of its OK in the three modes, the bind and
// unbind script of the F8 and F9 keys, and the batching of the work-table inserts of the views over
// several databases. Values between quotes go through QuotedStr; a name a procedure takes bare stays
// bare only when it is a plain identifier, else it becomes a literal. Pure; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "admin/common/adminaction.h"

// ---- cache and pool views ---------------------------------------------------------------------------

// The cache list of SG8 (names, config and run size in MB, partitions).
std::vector<std::string> AseCacheListSql();
// Names of the named caches, for the three cache boxes.
std::vector<std::string> AseCacheNamesSql();
// The cache of that name: name, config size, run size, partitions.
std::vector<std::string> AseCacheLookupSql(const std::string& cache);

// One status bit of a cache and what it sets: the control ("status", "type" or "policy") and its
// texts when the bit is set or not (empty: unchanged).
struct AseCacheStatusBit {
    std::string bitLine;
    std::string control;
    std::string whenSet;
    std::string whenClear;
};
// The seven bits in the order they are asked; a later bit overrides an earlier one.
const std::vector<AseCacheStatusBit>& AseCacheStatusBits();
// A row when the cache has the bit.
std::vector<std::string> AseCacheStatusSql(const std::string& cache, const AseCacheStatusBit& bit);

// The status label, type and policy after the bits were read (`set[i]` for bit i), starting from
// what the controls showed.
struct AseCacheStatusView {
    std::string status, type, policy;
};
AseCacheStatusView ApplyCacheStatusBits(AseCacheStatusView shown, const std::vector<bool>& set);

std::vector<std::string> AsePoolListSql();
// The pool sizes a server of `pageBytes` pages offers: one to eight pages ("2K" ... "16K" on 2 KB
// pages, "16K" ... "128K" on 16 KB ones); none for an unknown page size.
std::vector<std::string> AsePoolSizes(long long pageBytes);
// The pool of a cache by its type ("2K" ...): type and size in MB.
std::vector<std::string> AsePoolLookupSql(const std::string& cache, const std::string& pool);

// ---- binding views ------------------------------------------------------------------------------------

std::vector<std::string> AseBindDatabaseNamesSql();
// Every database binding of the server: cache_name, dbname.
std::vector<std::string> AseDatabaseBindingListSql();
// The databases bound to the cache (every bound database when the cache is empty).
std::vector<std::string> AseCacheDatabaseBindingsSql(const std::string& cache);
// The user tables of a database (the table box of the table view).
std::vector<std::string> AseBindTableNamesSql(const std::string& database, int version = 0);
// The table bindings of one database, limited to the cache when given.
std::vector<std::string> AseTableBindingListSql(const std::string& database, const std::string& cache,
                                                int version = 0);
// The databases the views over several databases (and the F8/F9 scripts) read: none offline, none
// with status bit 32, 64 or 256; only `database` when given.
std::vector<std::string> AseUsableDatabasesSql(const std::string& database = "");
// The work table of those views (with the index column for the index view), made in tempdb.
std::vector<std::string> AseBindingWorkTableSql(const std::string& workTable, bool indexes);
// One database's table bindings for the work table: cache, owner, table, type.
std::vector<std::string> AseTableBindingRowsSql(const std::string& database, const std::string& cache,
                                                int version = 0);
// One database's index bindings for the work table: cache, owner, table, index.
std::vector<std::string> AseIndexBindingRowsSql(const std::string& database, const std::string& cache,
                                                int version = 0);
// The insert of one row read by the two statements above (`fields` in their order; the table view's
// type field is not stored).
std::string AseBindingInsert(const std::string& workTable, const std::string& database,
                             const std::vector<std::string>& fields, bool indexes);
std::vector<std::string> AseBindingWorkListSql(const std::string& workTable);

// The inserts of one database cut into runs: whenever more than `batch` statements are pending they
// run, so a full run holds batch + 1; batch 0: one run for all.
std::vector<std::vector<std::string>> InsertBatches(const std::vector<std::string>& inserts, size_t batch);

// ---- object look-ups ------------------------------------------------------------------------------

std::vector<std::string> AseDatabaseBindingLookupSql(const std::string& cache, const std::string& database);
std::vector<std::string> AseBindOwnerNamesSql(const std::string& database, int version = 0);
// Tables (user and system) of an owner.
std::vector<std::string> AseBindOwnerTablesSql(const std::string& database, const std::string& owner,
                                               int version = 0);
std::vector<std::string> AseTableBindingLookupSql(const std::string& database, const std::string& cache,
                                                  const std::string& owner, const std::string& table,
                                                  int version = 0);
std::vector<std::string> AseBindIndexNamesSql(const std::string& database, const std::string& owner,
                                              const std::string& table, int version = 0);
std::vector<std::string> AseIndexBindingLookupSql(const std::string& database, const std::string& cache,
                                                  const std::string& owner, const std::string& table,
                                                  const std::string& index, int version = 0);

// ---- OK --------------------------------------------------------------------------------------------

enum class CacheAction { Add, Modify, Drop };

// The Cache panel's texts as typed.
struct CacheFields {
    std::string cache, size, runSize, type, policy, partitions;
};

// Cache mode: "No Cache Name", "No Config Size", a number that is none, or the sp_cacheconfig call.
// `loaded` is what the last look-up found (name, size, run size, type, policy, partitions); a line
// it lacks reads as empty.
AdminAction AseCacheAction(CacheAction action, const CacheFields& fields,
                           const std::vector<std::string>& loaded);

// Pool mode: the sp_poolconfig call (size checked unless dropping).
AdminAction AsePoolAction(CacheAction action, const std::string& cache, const std::string& size,
                          const std::string& pool);

enum class BindObject { Database, Table, Index };

struct BindingFields {
    BindObject object = BindObject::Database;
    std::string cache, database, owner, table, index;
};

// Object mode: the bind or unbind statement, its context, and for an unbind the database to hold in
// single-user mode around it. Modify builds nothing; an unbind of no database stops.
struct BindingAction {
    AdminAction action;
    std::string singleUserDatabase;  // empty: no wrap
};
BindingAction AseBindingAction(CacheAction action, const BindingFields& fields);

// ---- binding scripts (F8 bind, F9 unbind) ----------------------------------------------------------

enum class CacheScriptMode { Bind, Unbind };

// The file and the closing message of a mode.
std::string CacheScriptFile(CacheScriptMode mode);
std::string CacheScriptMessage(CacheScriptMode mode);

// The database bindings of the server (database, cache), limited to the cache when given.
std::vector<std::string> CacheScriptDatabaseBindingsSql(const std::string& cache);
// One database's table bindings (owner, table, type, cache) and index bindings (owner, table, index,
// type, cache).
std::vector<std::string> CacheScriptTableBindingsSql(const std::string& database, const std::string& cache,
                                                     int version = 0);
std::vector<std::string> CacheScriptIndexBindingsSql(const std::string& database, const std::string& cache,
                                                     int version = 0);

struct CacheScriptDatabase {
    std::string name;
    std::vector<std::vector<std::string>> tables;   // owner, table, type, cache
    std::vector<std::vector<std::string>> indexes;  // owner, table, index, type, cache
};

// The script from the rows read: database bindings first ("use master"), then per database its table
// and index bindings, a database whose first table or index binding is a system table held in
// single-user mode around them.
std::vector<std::string> CacheBindingScript(CacheScriptMode mode,
                                            const std::vector<std::vector<std::string>>& databaseBindings,
                                            const std::vector<CacheScriptDatabase>& databases,
                                            int version = 0);
