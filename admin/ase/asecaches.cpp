/*
 * Builds the ASE SQL for listing, configuring and binding named data caches, as lists of text
 * lines, and runs none of it. Catalogue reads return rows whose column order the later steps rely
 * on: binding rows feed AseBindingInsert and InsertBatches for a work table in tempdb, or
 * CacheBindingScript for a bind or unbind script. Form texts go through AseCacheAction,
 * AsePoolAction or AseBindingAction, which check some inputs and return either a stop with its
 * message or the procedure call to run. Nothing is kept between calls; the one static is a
 * constant table of status bits.
 */
#include "admin/ase/asecaches.h"

#include "admin/ase/asenames.h"
#include "admin/common/adminsql.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

using Lines = std::vector<std::string>;

// The database as ASE of `version` reads it (double quotes before 15.0, which then needs
// "set quoted_identifier on" in a batch of its own first: Preambled).
std::string UseLine(const std::string& database, int version) {
    return "use " + QuoteIdentifier("SYB", database, version);
}

// "database.." in front of a catalogue table.
std::string In(const std::string& database, int version) {
    // The empty part between the two dots leaves the owner out, so the server resolves the table
    // name itself.
    return QuoteIdentifier("SYB", database, version) + "..";
}

// Puts the quoting preamble for this one database name ahead of the lines. The order matters
// because the setting has to be in force before the server parses a batch holding a double-quoted
// name. Callers finish their statement, filters included, before passing it in.
Lines Preambled(const std::string& database, int version, Lines lines) {
    Lines out = QuotedIdentifierPreamble("SYB", version, {database});
    out.insert(out.end(), lines.begin(), lines.end());
    return out;
}

// An index past the end reads as empty, so an empty look-up result can be compared with the form
// like a full one.
std::string Line(const std::vector<std::string>& lines, size_t i) {
    return i < lines.size() ? lines[i] : "";
}

// Same bounds rule as Line, for one row of a result: a short row gives empty texts instead of an
// out-of-range read.
std::string Field(const std::vector<std::string>& fields, size_t i) {
    return i < fields.size() ? fields[i] : "";
}

// The prefix must bring its own "and", column and "=", since only the quoted name is added. An
// empty cache adds no line, which widens the query to the bindings of all caches. It appends at
// the end, so an "order by" has to be pushed after this call.
void CacheFilter(Lines& s, const std::string& prefix, const std::string& cache) {
    if (!cache.empty()) s.push_back(prefix + QuotedStr(cache));
}

}  // namespace

// ---- cache and pool views ---------------------------------------------------------------------------

Lines AseCacheListSql() {
    // Configured and running values are paired by cache name (co.name = cu.comment) as well as by
    // config, because the cache rows share config 19 and config alone would pair each cache with
    // all the others. The division by 1024 is on integers, so a value of 51200 shows as 50 and a
    // remainder is dropped.
    return {"select " + WholeNameSql("SYB", "co.name") + " name,",
            "co.value/1024 config_size,cu.value/1024 run_size, co.value4 cache_partitions ",
            "from master.dbo.sysconfigures co, master.dbo.syscurconfigs cu",
            "where co.config= 19",
            "    and co.config = cu.config ",
            "    and co.name = cu.comment ",
            "    order by 1"};
}

Lines AseCacheNamesSql() {
    return {"select name from master..sysconfigures where config = 19", "order by 1 "};
}

// The same pairing as the cache list, narrowed to one exact name. The name is always compared, so
// an empty one does not widen the read as it does in CacheFilter.
Lines AseCacheLookupSql(const std::string& cache) {
    return {"select " + WholeNameSql("SYB", "co.name") + " name,",
            "co.value/1024 config_size,cu.value/1024 run_size, co.value4 cfg_cache_partition ",
            "from master.dbo.sysconfigures co, master.dbo.syscurconfigs cu",
            "where co.config= 19 and co.parent=19",
            "    and co.config = cu.config ",
            "    and co.name = cu.comment ",
            "    and co.name =" + QuotedStr(cache)};
}

// The order is part of the meaning, since ApplyCacheStatusBits lets the last matching entry win.
// For "type", bit 1 comes after bits 2 and 4, so a status with both 4 and 1 ends as "mixed", not
// "logonly". Only the policy entry has a text for a clear bit; the others leave their control
// alone when clear.
const std::vector<AseCacheStatusBit>& AseCacheStatusBits() {
    static const std::vector<AseCacheStatusBit> bits = {
        {"and status &32 = 32 ", "status", "Status: Active", ""},
        {"and status &64 = 64 ", "status", "Status: Pending/Active", ""},
        {"and status &128 = 128 ", "status", "Status: Active/Delete", ""},
        {"and status &2 = 2 ", "type", "mixed", ""},
        {"and status &4 = 4 ", "type", "logonly", ""},
        {"and status &1 = 1 ", "type", "mixed", ""},
        {"and status &256 = 256 ", "policy", "relaxed", "strict"},
    };
    return bits;
}

// Asks for a single bit, so a full status takes one query per entry of AseCacheStatusBits, and the
// row or lack of one becomes that entry's flag. The bit line goes in as it stands and must already
// be a complete "and" condition.
Lines AseCacheStatusSql(const std::string& cache, const AseCacheStatusBit& bit) {
    return {"select " + WholeNameSql("SYB", "name") + " name", "from master..sysconfigures ",
            "where config=19 ", bit.bitLine, "and name = " + QuotedStr(cache)};
}

// Flags are matched to bits by position, so they must be in the order of AseCacheStatusBits. With
// entries 0, 4 and 6 set the result is "Status: Active", "logonly" and "relaxed". With all seven
// clear only the policy changes, to "strict", while status and type keep what was passed in.
AseCacheStatusView ApplyCacheStatusBits(AseCacheStatusView shown, const std::vector<bool>& set) {
    const auto& bits = AseCacheStatusBits();
    // Stopping at the shorter of the two lists means a bit without an answer changes nothing, not
    // even the policy.
    for (size_t i = 0; i < bits.size() && i < set.size(); ++i) {
        const std::string& text = set[i] ? bits[i].whenSet : bits[i].whenClear;
        if (text.empty()) continue;
        if (bits[i].control == "status")
            shown.status = text;
        else if (bits[i].control == "type")
            shown.type = text;
        else
            shown.policy = text;
    }
    return shown;
}

// Doubles the page count from 1 to 8, giving four sizes: 2048 gives 2K, 4K, 8K and 16K. A page
// size below 2048 or not a whole number of KB gives an empty list, so the division by 1024 never
// has to round.
Lines AsePoolSizes(long long pageBytes) {
    if (pageBytes < 2048 || pageBytes % 1024 != 0) return {};
    Lines sizes;
    for (long long pages = 1; pages <= 8; pages *= 2)
        sizes.push_back(std::to_string(pageBytes * pages / 1024) + "K");
    return sizes;
}

// Rows with config 19 are the caches themselves and are left out here, as are entries with a value
// of 0. In the remaining rows c.comment is the cache name and s.comment the pool type.
Lines AsePoolListSql() {
    return {"select distinct 'Cache'=" + WholeNameSql("SYB", "c.comment") +
                ",'PoolType'=convert(char(30),s.comment),"
                "'PoolSize(MB)'=c.value/1024",
            "from master..syscurconfigs c,master..sysconfigures s",
            "where  c.config != 19 and c.value > 0 and c.config = s.config and s.value3 = 0",
            "order by 1,2"};
}

// The pool is matched as a prefix because of the added "%": "2K" finds a comment that starts with
// 2K and has more text after it. An empty pool becomes "%" alone and matches any pool of the
// cache.
Lines AsePoolLookupSql(const std::string& cache, const std::string& pool) {
    return {"select distinct 'PoolType'=s.comment,'PoolSize(MB)'=c.value/1024",
            "from master..syscurconfigs c,master..sysconfigures s", "where c.comment =" + QuotedStr(cache),
            "and c.config != 19 and c.value > 0 and c.config = s.config",
            "and s.comment like " + QuotedStr(pool + "%")};
}

// ---- binding views ------------------------------------------------------------------------------------

Lines AseBindDatabaseNamesSql() { return {"select name from master..sysdatabases order by 1"}; }

// Cache bindings are the sysattributes rows of class 3; object_type 'D' marks a database, whose
// dbid is in the object column, and char_value holds the cache name. The table and index reads use
// the same class with types 'T' and 'I'.
Lines AseDatabaseBindingListSql() {
    return {"select 'cache_name'=" + WholeNameSql("SYB", "char_value") + ",'dbname'=d.name ",
            "from master..sysattributes, master..sysdatabases d ", "where class = 3 and object_type = 'D'",
            "and object  = d.dbid "};
}

Lines AseCacheDatabaseBindingsSql(const std::string& cache) {
    Lines s = {"select d.name ", "from master..sysattributes, master..sysdatabases d ",
               "where class = 3 and object_type = 'D'", "and object  = d.dbid "};
    CacheFilter(s, "and char_value =", cache);
    return s;
}

// The "go" after the use line ends its batch, so the select is compiled with the chosen database
// already current.
Lines AseBindTableNamesSql(const std::string& database, int version) {
    return Preambled(
        database, version,
        {UseLine(database, version), "go", "select name from " + In(database, version) + "sysobjects",
         "where type = 'U' order by 1"});
}

// The two catalogue tables are named without a database, so this select depends on the use line
// before it to read the right ones.
Lines AseTableBindingListSql(const std::string& database, const std::string& cache, int version) {
    Lines s = {
        UseLine(database, version),
        "go",
        "select 'Cache'=" + WholeNameSql("SYB", "char_value") + ",'Owner'=user_name(o.uid),'Table'=o.name",
        "from sysattributes t, sysobjects o ",
        "where 1=1 ",
        "and o.id = t.object",
        "and t.class = 3 ",
        "and t.object_type = 'T' "};
    CacheFilter(s, "and char_value =", cache);
    return Preambled(database, version, s);
}

// The conditions exclude a database when any one of the four tested bits is set. The optional name
// only narrows the list further, so naming an excluded database yields no row.
Lines AseUsableDatabasesSql(const std::string& database) {
    Lines s = {"select d.name", "from master..sysdatabases d ", "where status2&16 != 16 ",
               "and status&32 != 32 and status&64 != 64 and status&256 != 256 "};
    if (!database.empty()) s.push_back("and d.name=" + QuotedStr(database));
    s.push_back("order by 1");
    return s;
}

// The column order here is a contract with AseBindingInsert, whose insert names no columns. The
// indexes flag must be the same in both, or the number of values will not fit the table.
Lines AseBindingWorkTableSql(const std::string& workTable, bool indexes) {
    return {"create table tempdb.." + workTable,
            "(cachename " + WholeNameType("SYB") + " null,dbname " + WholeNameType("SYB") +
                " null,ownername " + WholeNameType("SYB") + " null, tablename " + WholeNameType("SYB") +
                " null" + (indexes ? ",indexname " + WholeNameType("SYB") + " null)" : std::string(")"))};
}

// The row order is cache, owner, table, type. AseBindingInsert reads the first three by position
// and ignores the type, so a column added or moved here has to be followed there. user_name looks
// up the uid in the current database, which is why the use line stays although the tables are
// qualified.
Lines AseTableBindingRowsSql(const std::string& database, const std::string& cache, int version) {
    const std::string d = In(database, version);
    Lines s = {UseLine(database, version),
               "go",
               "select 'Cache'=" + WholeNameSql("SYB", "char_value") +
                   ",'Owner'=user_name(o.uid),'Table'=o.name,o.type ",
               "from " + d + "sysattributes t, " + d + "sysobjects o ",
               "where 1=1 ",
               "and o.id = t.object",
               "and t.class = 3 ",
               "and t.object_type = 'T'"};
    CacheFilter(s, "and char_value = ", cache);
    return Preambled(database, version, s);
}

// An index binding stores the table's id in object and the index's indid in object_info1, so both
// must match; without the last condition each binding would pair with every index of its table.
// The fourth field is the index name, where the table read has the type.
Lines AseIndexBindingRowsSql(const std::string& database, const std::string& cache, int version) {
    const std::string d = In(database, version);
    Lines s = {UseLine(database, version),
               "go",
               "select char_value,'Owner'=user_name(uid),'Table'=o.name,'Indexname'=i.name ",
               "from " + d + "sysindexes i," + d + "sysattributes t, " + d + "sysobjects o ",
               "where o.id = i.id ",
               "and i.id = t.object",
               "and t.class = 3 ",
               "and t.object_type = 'I' ",
               "and i.indid = t.object_info1 "};
    CacheFilter(s, "and char_value=", cache);
    return Preambled(database, version, s);
}

// The database is not in the row read, so it is slipped in as the second value. A row of c1, dbo,
// titles, U read from pubs stores c1, pubs, dbo, titles. With indexes set, the fourth field
// follows as the index name, so only rows of AseIndexBindingRowsSql suit that case.
std::string AseBindingInsert(const std::string& workTable, const std::string& database,
                             const std::vector<std::string>& fields, bool indexes) {
    std::string s = "insert into tempdb.." + workTable + " values(" + QuotedStr(Field(fields, 0)) + "," +
                    QuotedStr(database) + "," + QuotedStr(Field(fields, 1)) + "," +
                    QuotedStr(Field(fields, 2));
    if (indexes) s += "," + QuotedStr(Field(fields, 3));
    return s + ")";
}

Lines AseBindingWorkListSql(const std::string& workTable) {
    return {"select * from  tempdb.." + workTable + " order by 1"};
}

// Keeps the inserts in order. With batch 2, five inserts give a run of three and a run of two; no
// inserts give no runs at all, not one empty run.
std::vector<Lines> InsertBatches(const Lines& inserts, size_t batch) {
    std::vector<Lines> runs;
    Lines pending;
    for (const std::string& insert : inserts) {
        pending.push_back(insert);
        // The size is tested after the insert was added and with ">", which is why a full run is
        // one longer than batch.
        if (batch > 0 && pending.size() > batch) {
            runs.push_back(std::move(pending));
            // A moved-from vector has no guaranteed content, so it is emptied explicitly before it
            // collects the next run.
            pending.clear();
        }
    }
    if (!pending.empty()) runs.push_back(std::move(pending));
    return runs;
}

// ---- object look-ups ------------------------------------------------------------------------------

Lines AseDatabaseBindingLookupSql(const std::string& cache, const std::string& database) {
    // Here the cache condition is fixed, unlike in AseCacheDatabaseBindingsSql; only the database
    // is optional, and without it the databases bound to that one cache come back.
    Lines s = {"select d.name ", "from master..sysattributes, master..sysdatabases d ",
               "where class = 3 and object_type = 'D'", "and object  = d.dbid ",
               "and char_value =" + QuotedStr(cache)};
    if (!database.empty()) s.push_back("and d.name =" + QuotedStr(database));
    return s;
}

Lines AseBindOwnerNamesSql(const std::string& database, int version) {
    return Preambled(
        database, version,
        {UseLine(database, version), "go",
         "select distinct user_name(uid) from " + In(database, version) + "sysobjects", "order by 1"});
}

Lines AseBindOwnerTablesSql(const std::string& database, const std::string& owner, int version) {
    return Preambled(
        database, version,
        {UseLine(database, version), "go", "select name from " + In(database, version) + "sysobjects",
         "where type in ('U','S') ", "and user_name(uid) =" + QuotedStr(owner) + " ", "order by 1"});
}

// Checks for one exact table binding: cache, owner and table must all match, and an empty text is
// compared as it is instead of being skipped. No row means there is no such binding.
Lines AseTableBindingLookupSql(const std::string& database, const std::string& cache,
                               const std::string& owner, const std::string& table, int version) {
    return Preambled(database, version,
                     {UseLine(database, version), "go", "select 'Owner'=user_name(o.uid),'Table'=o.name",
                      "from sysattributes t, sysobjects o ", "where 1=1 ", "and o.id = t.object",
                      "and t.class = 3 ", "and t.object_type = 'T' ", "and char_value =" + QuotedStr(cache),
                      "and user_name(o.uid) =" + QuotedStr(owner), "and o.name =" + QuotedStr(table)});
}

// The indid range leaves out 0, the entry for a table's own data, and 255, the one for text and
// image data, neither of which is an index. Only user tables are considered, so a system table
// offered by AseBindOwnerTablesSql gives no names here.
Lines AseBindIndexNamesSql(const std::string& database, const std::string& owner, const std::string& table,
                           int version) {
    const std::string d = In(database, version);
    return Preambled(
        database, version,
        {UseLine(database, version), "go", "select i.name from " + d + "sysindexes i," + d + "sysobjects o",
         "where o.type ='U' ", "and   user_name(o.uid) =" + QuotedStr(owner) + " ",
         "and   i.id = o.id and i.indid between 1 and 254 ", "and  o.name =" + QuotedStr(table),
         "order by 1"});
}

// Joins a binding to its index by table id and indid, as AseIndexBindingRowsSql does, then
// requires all four names to match.
Lines AseIndexBindingLookupSql(const std::string& database, const std::string& cache,
                               const std::string& owner, const std::string& table, const std::string& index,
                               int version) {
    const std::string d = In(database, version);
    return Preambled(database, version,
                     {UseLine(database, version), "go",
                      "select 'Owner'=user_name(uid),'Table'=o.name,'Indexname'=d2i.name ",
                      "from " + d + "sysindexes d2i," + d + "sysattributes t, " + d + "sysobjects o ",
                      "where o.id = d2i.id ", "and d2i.id = t.object", "and t.class = 3 ",
                      "and t.object_type = 'I' ", "and d2i.indid = t.object_info1 ",
                      "and char_value =" + QuotedStr(cache), "and user_name(o.uid) =" + QuotedStr(owner),
                      "and o.name =" + QuotedStr(table), "and d2i.name =" + QuotedStr(index)});
}

// ---- OK --------------------------------------------------------------------------------------------

namespace {

// A size or count the statement takes, from the box `field`: at least one (a size of 0 drops the
// cache or pool), else the problem as the stop.
bool CheckedNumber(const char* field, const std::string& text, long long most, std::string& number,
                   std::string& problem) {
    // The number is printed again from the parsed value, so the statement receives plain digits
    // and not the text as typed. On failure number stays untouched and the caller returns problem
    // as its stop.
    const std::optional<long long> n = NumberInRange(field, text, 1, most, problem);
    if (!n) return false;
    number = std::to_string(*n);
    return true;
}

// The largest signed 32-bit value, used as the upper bound for both cache and pool sizes.
constexpr long long kMostMegabytes = 2147483647;
constexpr long long kMostPartitions = 64;

}  // namespace

// The name and size checks come before the choice of mode, so a drop needs a size as well, though
// it does not use it. Adding cache c1 with size 50 and 4 partitions sends the quoted name, then
// '50M', then 'cache_partition=4'; type and policy go between the last two when filled.
AdminAction AseCacheAction(CacheAction action, const CacheFields& f, const Lines& loaded) {
    if (f.cache.empty()) return AdminAction::Stop("No Cache Name");
    if (f.size.empty()) return AdminAction::Stop("No Config Size");
    const std::string name = Trim(f.cache);
    const std::string type = Trim(f.type), policy = Trim(f.policy), partitions = Trim(f.partitions);
    AdminAction a;
    std::string problem, size, parts;
    std::string s = "exec sp_cacheconfig " + QuotedStr(name);
    if (action == CacheAction::Add) {
        a.caption = "Cache Add...";
        if (!CheckedNumber("Config Size(MB)", f.size, kMostMegabytes, size, problem))
            return AdminAction::Stop(problem);
        s += ",'" + size + "M'";
        // The default data cache takes only its size.
        if (UpperCase(name) != "DEFAULT DATA CACHE") {
            if (!type.empty()) s += "," + AseNameArg(type);
            if (!policy.empty()) s += "," + AseNameArg(policy);
            if (!partitions.empty()) {
                if (!CheckedNumber("Number Of Partitions", partitions, kMostPartitions, parts, problem))
                    return AdminAction::Stop(problem);
                s += ",'cache_partition=" + parts + "'";
            }
        }
    } else if (action == CacheAction::Modify) {
        a.caption = "Cache Modify...";
        // Only what differs from the look-up is sent. Line positions follow the loaded order: 1
        // size, 3 type, 4 policy, 5 partitions. With nothing loaded each filled field counts as
        // changed; with no difference at all the call carries the name alone. The comparison uses
        // the field as typed, so added blanks count as a change.
        if (f.size != Line(loaded, 1)) {
            if (!CheckedNumber("Config Size(MB)", f.size, kMostMegabytes, size, problem))
                return AdminAction::Stop(problem);
            s += ",'" + size + "M'";
        }
        // A field emptied since the look-up has nothing to send.
        if (f.type != Line(loaded, 3) && !type.empty()) s += "," + AseNameArg(type);
        if (f.policy != Line(loaded, 4) && !policy.empty()) s += "," + AseNameArg(policy);
        // The limit is checked only for a changed count, so an untouched value is neither checked
        // nor sent.
        if (f.partitions != Line(loaded, 5) && !partitions.empty()) {
            if (!CheckedNumber("Number Of Partitions", partitions, kMostPartitions, parts, problem))
                return AdminAction::Stop(problem);
            s += ",'cache_partition=" + parts + "'";
        }
    } else {
        a.caption = "Cache Drop...";
        // Size 0 is how sp_cacheconfig is told to drop a cache, which is why CheckedNumber refuses
        // 0 in the other modes.
        s += ",'0'";
    }
    a.statements = {s};
    return a;
}

// Add and modify send the same call and differ only in the caption, because sp_poolconfig sets the
// pool to the given size either way. Size 20 for pool 16K gives '20M' followed by the quoted pool.
AdminAction AsePoolAction(CacheAction action, const std::string& cache, const std::string& size,
                          const std::string& pool) {
    AdminAction a;
    a.caption = action == CacheAction::Add    ? "Pool Add..."
                : action == CacheAction::Drop ? "Pool Drop..."
                                              : "Pool Modify...";
    const std::string head = "exec sp_poolconfig " + QuotedStr(Trim(cache));
    // A drop is a resize to '0M'. It returns before the size check, so the size box may be empty
    // or hold anything.
    if (action == CacheAction::Drop) {
        a.statements = {head + ",'0M'," + QuotedStr(Trim(pool))};
        return a;
    }
    std::string problem, mb;
    if (!CheckedNumber("Size(MB)", size, kMostMegabytes, mb, problem)) return AdminAction::Stop(problem);
    a.statements = {head + ",'" + mb + "M'," + QuotedStr(Trim(pool))};
    return a;
}

// Decides the statement and also where it runs: a table or index is bound from inside its own
// database, while binding a whole database leaves the context of the action at its default.
// Optional parts are appended in the order the procedures expect: database, owner.table, index.
BindingAction AseBindingAction(CacheAction action, const BindingFields& f) {
    BindingAction out;
    AdminAction& a = out.action;
    a.caption = action == CacheAction::Add    ? "Object Add..."
                : action == CacheAction::Drop ? "Object Drop..."
                                              : "Object Modify...";
    const std::string cache = Trim(f.cache), db = Trim(f.database);
    const std::string object = Trim(f.owner) + "." + Trim(f.table);
    const std::string index = Trim(f.index);
    if (action == CacheAction::Add) {
        if (f.object == BindObject::Database) {
            a.statements = {"exec sp_bindcache " + QuotedStr(cache) + "," + QuotedStr(db)};
            return out;
        }
        // The object is given as owner.table, such as dbo.titles, and is bound with its own
        // database current.
        a.useMaster = false;
        a.database = db;
        std::string s =
            "exec sp_bindcache " + QuotedStr(cache) + "," + AseNameArg(db) + "," + QuotedStr(object);
        if (f.object == BindObject::Index) s += "," + QuotedStr(index);
        a.statements = {s};
        return out;
    }
    if (action == CacheAction::Modify) return out;  // a binding has nothing to modify
    // An unbind of no database would name no binding.
    if (db.empty()) {
        // Replaces the whole action, caption included, and leaves singleUserDatabase empty, so a
        // stopped unbind asks for no single-user wrap.
        out.action = AdminAction::Stop("No Database Name");
        return out;
    }
    a.useMaster = false;
    a.database = db;
    out.singleUserDatabase = db;
    // An unbind does not name the cache, since the object alone identifies its binding. A database
    // stops after the first argument, a table adds owner.table, and an index adds its name after
    // that.
    std::string s = "exec sp_unbindcache " + QuotedStr(db);
    if (f.object != BindObject::Database) s += "," + QuotedStr(object);
    if (f.object == BindObject::Index) s += "," + QuotedStr(index);
    a.statements = {s};
    return out;
}

// ---- binding scripts ----------------------------------------------------------------------------------

std::string CacheScriptFile(CacheScriptMode mode) {
    return mode == CacheScriptMode::Bind ? "cachebind.sql" : "cacheunbind.sql";
}

std::string CacheScriptMessage(CacheScriptMode mode) { return "output saved to " + CacheScriptFile(mode); }

// The database name comes first and the cache second; CacheBindingScript reads them by these
// positions.
Lines CacheScriptDatabaseBindingsSql(const std::string& cache) {
    Lines s = {"select d.name,char_value", "from master..sysattributes, master..sysdatabases d ",
               "where class = 3 and object_type = 'D'", "and object  = d.dbid "};
    CacheFilter(s, "and char_value =", cache);
    return s;
}

// CacheBindingScript expects owner, table, type, cache at positions 0 to 3. The sort is pushed
// after the filter because "order by" must end the statement, and it also decides which row comes
// first, the one whose type the script tests.
Lines CacheScriptTableBindingsSql(const std::string& database, const std::string& cache, int version) {
    const std::string d = In(database, version);
    Lines s = {UseLine(database, version),
               "go",
               "select 'Owner'=user_name(o.uid),'Table'=o.name,o.type,char_value ",
               "from " + d + "sysattributes t, " + d + "sysobjects o ",
               "where 1=1 ",
               "and o.id = t.object",
               "and t.class = 3 ",
               "and t.object_type = 'T' "};
    CacheFilter(s, "and char_value =", cache);
    s.push_back("order by 1,2");
    return Preambled(database, version, s);
}

// The index name takes position 2, which moves the type to 3 and the cache to 4, one further than
// in the table rows.
Lines CacheScriptIndexBindingsSql(const std::string& database, const std::string& cache, int version) {
    const std::string d = In(database, version);
    Lines s = {UseLine(database, version),
               "go",
               "select 'Owner'=user_name(uid),'Table'=o.name,'Indexname'=i.name,o.type,char_value ",
               "from " + d + "sysindexes i," + d + "sysattributes t," + d + "sysobjects o ",
               "where o.id = i.id ",
               "and i.id = t.object",
               "and t.class = 3 ",
               "and t.object_type = 'I' ",
               "and i.indid = t.object_info1 "};
    CacheFilter(s, "and char_value =", cache);
    return Preambled(database, version, s);
}

// Turns the rows of the three CacheScript reads into one script, closing each call with its own
// "go". A bind takes the cache name from the last field of the row; an unbind ignores it. A
// database without table and index rows adds nothing.
Lines CacheBindingScript(CacheScriptMode mode, const std::vector<Lines>& databaseBindings,
                         const std::vector<CacheScriptDatabase>& databases, int version) {
    const bool bind = mode == CacheScriptMode::Bind;
    const std::string call = bind ? "exec sp_bindcache " : "exec sp_unbindcache ";
    const std::string word = bind ? "bindings" : "unbindings";
    Lines s;
    // Unbinding names the object only; binding names the cache first.
    auto head = [&](const std::string& cache) { return call + (bind ? QuotedStr(cache) + "," : ""); };
    // Without database rows the heading and "use master" are left out too.
    if (!databaseBindings.empty()) {
        s.insert(s.end(), {"----- database " + word, "use master", "go"});
        for (const Lines& row : databaseBindings) {
            s.push_back(head(Field(row, 1)) + QuotedStr(Field(row, 0)));
            s.push_back("go");
        }
    }
    for (const CacheScriptDatabase& d : databases) {
        // Shared by the table and index loops of one database, so the single-user block is opened
        // at most once and the end of the pass knows whether to close it.
        bool singleUser = false;
        auto holdIfSystem = [&](const std::string& type) {
            if (Trim(type) != "S" || singleUser) return;
            for (const std::string& l : SingleUserBlock(d.name, true, version)) s.push_back(l);
            singleUser = true;
        };
        // The database goes bare to sp_bindcache beside the object, as a literal to sp_unbindcache.
        const std::string dbArg = bind ? AseNameArg(d.name) : QuotedStr(d.name);
        for (size_t i = 0; i < d.tables.size(); ++i) {
            const Lines& row = d.tables[i];
            if (i == 0) {
                // The hold goes out before the use lines, so that the bindings after it run in
                // this database whatever the block left current.
                holdIfSystem(Field(row, 2));
                s.push_back("----- table  " + word);
                const Lines use = UseDatabaseLines("SYB", d.name, version);
                s.insert(s.end(), use.begin(), use.end());
            }
            // For database pubs and the row dbo, titles, U, c1, a bind names c1, then pubs, then
            // dbo.titles; an unbind starts at pubs.
            s.push_back(head(Field(row, 3)) + dbArg + "," + QuotedStr(Field(row, 0) + "." + Field(row, 1)));
            s.push_back("go");
        }
        for (size_t i = 0; i < d.indexes.size(); ++i) {
            const Lines& row = d.indexes[i];
            // The setup is repeated for the indexes because a database may have index bindings and
            // no table bindings. If the tables already opened the single-user block, holdIfSystem
            // does nothing here.
            if (i == 0) {
                holdIfSystem(Field(row, 3));
                s.push_back("----- index  " + word);
                const Lines use = UseDatabaseLines("SYB", d.name, version);
                s.insert(s.end(), use.begin(), use.end());
            } else {
                // Later index rows repeat the heading but not the use lines, as the database is
                // already current.
                s.push_back("----- index  " + word);
            }
            s.push_back(head(Field(row, 4)) + dbArg + "," + QuotedStr(Field(row, 0) + "." + Field(row, 1)) +
                        "," + QuotedStr(Field(row, 2)));
            s.push_back("go");
        }
        // Closes the block only after both lists, so that table and index calls alike fall inside
        // it.
        if (singleUser)
            for (const std::string& l : SingleUserBlock(d.name, false, version)) s.push_back(l);
    }
    return s;
}
