#include "common/sqltext/dumploadplan.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <tuple>

#include "common/sqltext/retainedusers.h"
#include "common/sqltext/serverwatch.h"
#include "common/sqltext/sessionkill.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

bool IsLoad(const std::string& op) { return op == "LD" || op == "LT"; }

// The bytes of one ASE page: the server's own from 12.5 on; before, always 2 KB.
std::string PageBytes(int version) { return version == 0 || version >= 125 ? "@@maxpagesize" : "2048"; }

// The keys of a parameter file, upper case, comments left out.
std::vector<std::string> ParameterKeys(const std::vector<std::string>& lines) {
    std::vector<std::string> keys;
    for (const std::string& line : lines) {
        const std::string t = Trim(line);
        if (t.empty() || t[0] == '#') continue;
        size_t k = 0;
        while (k < t.size()) {
            while (k < t.size() && (t[k] == ' ' || t[k] == '\t')) ++k;
            const size_t start = k;
            while (k < t.size() && t[k] != '=' && t[k] != ' ' && t[k] != '\t') ++k;
            size_t eq = k;
            while (eq < t.size() && (t[eq] == ' ' || t[eq] == '\t')) ++eq;
            if (eq < t.size() && t[eq] == '=' && k > start) keys.push_back(UpperCase(t.substr(start, k - start)));
            // Past the value: a quoted or parenthesised one may hold blanks.
            k = eq + 1;
            while (k < t.size() && (t[k] == ' ' || t[k] == '\t')) ++k;
            char close = '\0';
            while (k < t.size() && (close || (t[k] != ' ' && t[k] != '\t'))) {
                if (close && t[k] == close)
                    close = '\0';
                else if (!close && (t[k] == '\'' || t[k] == '"'))
                    close = t[k];
                else if (!close && t[k] == '(')
                    close = ')';
                ++k;
            }
        }
    }
    return keys;
}

std::string ListText(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& w : words) text += (text.empty() ? "" : ", ") + w + "=";
    return text;
}

// A value of a HEADERONLY row by its column's name.
std::string Column(const std::vector<std::string>& heading, const std::vector<std::string>& row,
                   const char* name) {
    for (size_t i = 0; i < heading.size() && i < row.size(); ++i)
        if (UpperCase(Trim(heading[i])) == UpperCase(name)) return Trim(row[i]);
    return "";
}

std::string Exists(const std::string& copy) {
    return "exists (select 1 from tempdb..sysobjects where name = " + QuotedStr(copy) + " and type = 'U')";
}

}  // namespace

bool ReadWholeNumber(const std::string& text, long long& value) {
    const std::string t = Trim(text);
    if (t.empty() || t.size() > 19) return false;
    const size_t first = t[0] == '-' ? 1 : 0;
    if (first == t.size() || t.find_first_not_of("0123456789", first) != std::string::npos) return false;
    value = std::stoll(t);
    return true;
}

std::string PlanStepText(PlanStep step) {
    switch (step) {
        case PlanStep::FindDump: return "the search for the newest dump";
        case PlanStep::CheckDatabase: return "the database check";
        case PlanStep::SizeQuery: return "the size query";
        case PlanStep::ReadDump: return "the read of the dump";
        case PlanStep::ReadUser: return "the read of the user's definition";
        case PlanStep::ListSessions: return "the session list";
        case PlanStep::CopyUsers: return "the copy of the users";
        case PlanStep::EndSessions: return "the session kill";
        case PlanStep::RebuildUser: return "the user's rebuild";
        case PlanStep::Load: return "the load";
        case PlanStep::Online: return "online database";
        case PlanStep::RestoreUsers: return "the restore of the users";
        case PlanStep::DropCopies: return "the drop of the copies";
    }
    return "";
}

std::vector<RetainedTable> AseRetainedTables() {
    // A user's group is its gid: the groups the kept users name come back with them.
    return {{"_alias", "sysalternates", "", "Creating Aliases "},
            {"_users", "sysusers", "suid > 2 or uid in (select gid from " + std::string(kRetainedCopy) + " where suid > 2)",
             "Creating Users"},
            {"_attrib", "sysattributes", "", "Restoring Sysattributes"},
            {"_grants", "sysprotects", "", "Granting Permissions"}};
}

std::vector<RetainedTable> MssRetainedTables() {
    // A role membership is a row of sysmembers by uid: kept with the users, or a kept user would take
    // the roles of the backup's user of its uid.
    return {{"_users", "sysusers", "uid > 2", "Creating Users"},
            {"_members", "sysmembers", "memberuid > 2", "Restoring Role Memberships"},
            {"_grants", "syspermissions", "grantee > 2", "Granting Permissions"}};
}

bool KeepsGrants(const DumpLoadRunPlan& plan) {
    for (const RetainedTable& t : plan.retained)
        if (t.source == "sysprotects" || t.source == "syspermissions") return true;
    return false;
}

// Held to 30 characters so every server version takes it: a longer database name keeps its start and
// a hash of the whole, so two databases never share a copy.
std::string RetainedCopyName(const std::string& database, const RetainedTable& t) {
    constexpr size_t kMaxName = 30;
    if (database.size() + t.copySuffix.size() <= kMaxName && IsPlainIdentifier(database))
        return database + t.copySuffix;
    uint32_t hash = 2166136261u;
    for (unsigned char c : database) hash = (hash ^ c) * 16777619u;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash));
    // Plain in tempdb whatever the database's own name holds ("sales-2024" keeps "sales_2024").
    std::string start = database.substr(0, kMaxName - t.copySuffix.size() - 9);
    for (char& c : start)
        if (!std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) > 127) c = '_';
    if (!start.empty() && std::isdigit(static_cast<unsigned char>(start[0]))) start[0] = '_';
    return start + "_" + hex + t.copySuffix;
}

std::string RetainedNewCopyName(const std::string& database, const RetainedTable& t) {
    RetainedTable fresh = t;
    fresh.copySuffix += "_new";
    return RetainedCopyName(database, fresh);
}

std::string BackupDatabaseName(const std::string& kind, int version, const std::string& database) {
    return QuoteIdentifier(kind, database, version);
}

bool NeedsQuotedIdentifier(const std::string& kind, int version, const std::string& database) {
    return QuotesInDoubleQuotes(kind, version) && BackupDatabaseName(kind, version, database) != database;
}

std::vector<std::string> DelimitForServer(const std::vector<std::string>& lines, const std::string& kind,
                                          int version, const std::string& database) {
    if (!NeedsQuotedIdentifier(kind, version, database)) return lines;
    const std::string composed = BackupDatabaseName(kind, 0, database);
    const std::string sent = BackupDatabaseName(kind, version, database);
    std::vector<std::string> out;
    for (const std::string& l : lines) out.push_back(StringReplace(l, composed, sent, ReplaceAll));
    // Under quoted_identifier a file in double quotes would be read as a name.
    return SingleQuotedFiles(out);
}

bool UsesDataPump(int version) { return version >= 100; }

std::string OracleTool(bool exportOp, int version) {
    if (!UsesDataPump(version)) return exportOp ? "exp" : "imp";
    return exportOp ? "expdp" : "impdp";
}

namespace {

const std::vector<std::string>& ClassicKeys() {
    static const std::vector<std::string> keys = {"FILE",     "LOG",     "FROMUSER", "TOUSER", "OWNER",
                                                  "DIRECT",   "SHOW",    "INDEXFILE", "IGNORE", "ROWS",
                                                  "CONSTRAINTS", "BUFFER", "COMMIT", "CONSISTENT"};
    return keys;
}

const std::vector<std::string>& DataPumpKeys() {
    static const std::vector<std::string> keys = {
        "DUMPFILE", "LOGFILE",  "DIRECTORY",           "SCHEMAS",      "REMAP_SCHEMA", "REMAP_TABLESPACE",
        "SQLFILE",  "CONTENT",  "TABLE_EXISTS_ACTION", "NETWORK_LINK", "JOB_NAME",     "REUSE_DUMPFILES",
        "PARALLEL", "NOLOGFILE"};
    return keys;
}

// The keys of `lines` that only the tools of `keys` read, each once.
std::vector<std::string> KeysOf(const std::vector<std::string>& lines, const std::vector<std::string>& keys) {
    std::vector<std::string> found;
    for (const std::string& key : ParameterKeys(lines))
        if (std::find(keys.begin(), keys.end(), key) != keys.end() &&
            std::find(found.begin(), found.end(), key) == found.end())
            found.push_back(key);
    return found;
}

}  // namespace

bool ImportUsesDataPump(const std::vector<std::string>& lines, int version) {
    // imp reads exp's dumps on every release; impdp only Data Pump's (ORA-39143).
    if (!KeysOf(lines, ClassicKeys()).empty()) return false;
    if (!KeysOf(lines, DataPumpKeys()).empty()) return true;
    return UsesDataPump(version);
}

std::string OracleToolKeysProblem(const std::vector<std::string>& lines, int version, bool import) {
    if (import) {
        const std::vector<std::string> classic = KeysOf(lines, ClassicKeys()), pumpKeys = KeysOf(lines, DataPumpKeys());
        if (!classic.empty() && !pumpKeys.empty())
            return "The parameter file holds " + ListText(classic) + " which only imp reads and " +
                   ListText(pumpKeys) + " which only impdp reads: compose the definition again for the dump.";
        if (!pumpKeys.empty() && !UsesDataPump(version))
            return "The parameter file holds " + ListText(pumpKeys) + " which only Data Pump reads, but this "
                   "server (version " + std::to_string(version) + ") has no Data Pump: compose the definition "
                   "again for imp.";
        return "";
    }
    const bool pump = UsesDataPump(version);
    const std::vector<std::string> foreign = KeysOf(lines, pump ? ClassicKeys() : DataPumpKeys());
    if (foreign.empty()) return "";
    return "The parameter file holds " + ListText(foreign) + " which only " +
           (pump ? "exp and imp read" : "Data Pump reads") + ", but this server (version " +
           std::to_string(version) + ") runs " + (pump ? "Data Pump (expdp, impdp)" : "exp and imp") +
           ": compose the definition again for it.";
}

std::vector<std::string> MssBackupLogOptions(int version) {
    if (version > 0 && version < 20080) return {"no_log", "truncate_only", "no_truncate"};
    return {"no_truncate"};
}

Status PlanDumpLoadRun(const DumpLoadRequest& r, DumpLoadRunPlan& plan) {
    plan = DumpLoadRunPlan{};
    plan.kind = UpperCase(r.kind.substr(0, 3));
    plan.version = r.version;
    plan.op = r.op;
    const bool oracle = plan.kind == "ORA";
    std::vector<std::string> statement;
    if (Status composed = WithCompressionLevel(r.lines, r.cmptype, r.cmplevel, statement); !composed)
        return composed;
    // The sessions ended, the users kept and the database brought online are the statement's.
    if (Status named = oracle ? RunOracleUser(statement, r.op == "I", r.box, plan.target)
                              : RunDatabase(statement, plan.kind, r.box, plan.target);
        !named)
        return named;
    plan.composed = statement;
    plan.suffix = r.suffix;
    plan.when = r.when;
    plan.quotedIdentifier = NeedsQuotedIdentifier(plan.kind, r.version, plan.target);
    DateStatement(plan, r.suffix.value);
    // A load reads the dump its dump wrote, dated when that ran.
    const bool reads = r.op == "LD" || r.op == "LT" || r.op == "I";
    if (reads && DatedFilePattern(plan).found) plan.steps.push_back(PlanStep::FindDump);
    if (oracle) {
        // An export writes the form of the server's release; an import reads the form its dump has,
        // which its keys say (an exp dump stays imp's after an upgrade).
        if (const std::string problem = OracleToolKeysProblem(statement, r.version, r.op == "I"); !problem.empty())
            return Status::Error(problem);
        plan.dataPump = r.op == "I" ? ImportUsesDataPump(statement, r.version) : UsesDataPump(r.version);
        plan.tool = plan.dataPump ? (r.op == "E" ? "expdp" : "impdp") : (r.op == "E" ? "exp" : "imp");
        plan.wholeUser = r.op == "I" && r.wholeUser;
        plan.steps.insert(plan.steps.end(), {PlanStep::CheckDatabase, PlanStep::SizeQuery});
        if (plan.wholeUser)
            plan.steps.insert(plan.steps.end(), {PlanStep::ReadDump, PlanStep::ReadUser, PlanStep::ListSessions,
                                                 PlanStep::EndSessions, PlanStep::RebuildUser});
        plan.steps.push_back(PlanStep::Load);
        return Status::Ok();
    }
    if (plan.kind == "SQL" && r.op == "DT")
        for (const std::string& option : WithOptions(statement)) {
            const std::vector<std::string> taken = MssBackupLogOptions(r.version);
            if ((option == "no_log" || option == "truncate_only") &&
                std::find(taken.begin(), taken.end(), option) == taken.end())
                return Status::Error("BACKUP LOG WITH " + option +
                                     " was removed in SQL Server 2008: this server does not take it. Back "
                                     "the log up to a file, or switch the database to the simple recovery "
                                     "model.");
        }
    plan.optionOnly = r.op == "LD" && OptionOnlyLoad(statement);
    // Only a database load is brought online and keeps its users: a dump's definition may carry the
    // boxes checked.
    const bool replaces = r.op == "LD" && !plan.optionOnly;
    plan.online = replaces && plan.kind == "SYB" && r.online;
    if (replaces && plan.kind == "SYB" && r.keepUsers) plan.retained = AseRetainedTables();
    if (replaces && plan.kind == "SQL")
        for (const RetainedTable& t : MssRetainedTables())
            // The users kept keep their permissions: the backup's name other users' ids.
            if (((t.source == "sysusers" || t.source == "sysmembers") && r.keepUsers) ||
                (t.source == "syspermissions" && (r.keepUsers || r.keepGrants)))
                plan.retained.push_back(t);
    if (plan.kind == "SQL" && !plan.retained.empty())
        if (const std::string problem = MssRetainedUsersProblem(r.version); !problem.empty())
            return Status::Error(problem + ".");
    // An ASE database load's size query finds the database itself. A SQL Server restore makes the
    // database when it is not there: only one keeping its users needs it.
    const bool createsDatabase = plan.kind == "SQL" && replaces && plan.retained.empty();
    if (!(plan.kind == "SYB" && r.op == "LD") && !createsDatabase) plan.steps.push_back(PlanStep::CheckDatabase);
    if (plan.kind == "SYB" && (r.op == "DD" || r.op == "LD") && !plan.optionOnly)
        plan.steps.push_back(PlanStep::SizeQuery);
    if ((IsLoad(r.op) && !plan.optionOnly) || ReadsWrittenFile(plan))
        plan.steps.push_back(PlanStep::ReadDump);
    if (replaces) plan.steps.push_back(PlanStep::ListSessions);
    if (!plan.retained.empty()) plan.steps.push_back(PlanStep::CopyUsers);
    if (replaces) plan.steps.push_back(PlanStep::EndSessions);
    plan.steps.push_back(PlanStep::Load);
    if (plan.online) plan.steps.push_back(PlanStep::Online);
    if (!plan.retained.empty()) plan.steps.insert(plan.steps.end(), {PlanStep::RestoreUsers, PlanStep::DropCopies});
    return Status::Ok();
}

std::vector<std::string> CheckDatabaseSql(const DumpLoadRunPlan& plan) {
    if (plan.kind == "ORA") return {"select sysdate from dual;"};
    if (IsLoad(plan.op))
        return {"select distinct '1' from master..sysdatabases where name = " + QuotedStr(plan.target)};
    return {"select distinct '1' from " + BackupDatabaseName(plan.kind, plan.version, plan.target) +
            "..sysusers"};
}

std::vector<std::string> SizeQuerySql(const DumpLoadRunPlan& plan) {
    if (plan.kind == "ORA")
        return {"select count(*) from all_tables where OWNER =" + QuotedStr(plan.target) + ";"};
    if (plan.kind != "SYB") return {};
    const std::string page = PageBytes(plan.version);
    // Numeric: pages times 16 KB overflow an int past 2 TB.
    if (plan.op == "LD")
        return {"select convert(numeric(19,0),sum(b.size)*(" + page + "/1024.))," + page + "/1024",
                "from master.dbo.sysusages b", "where b.dbid = db_id (" + QuotedStr(plan.target) + ")",
                "group by b.dbid "};
    if (plan.op == "DD")
        return {"select 'size'=convert(numeric(19,0),(sum(b.size)-sum(" + AseFreePagesSql("b") + "))*(" +
                    page + "/1024.))",
                "from master.dbo.sysdatabases a, master.dbo.sysusages b",
                "where a.dbid = b.dbid and b.segmap != 4", "and a.name = " + QuotedStr(plan.target),
                "group by a.dbid "};
    return {};
}

Status ReadDumpSql(const DumpLoadRunPlan& plan, std::vector<std::string>& sql) {
    const bool load = IsLoad(plan.op);
    if (plan.kind == "SQL")
        return load ? RestoreHeaderOnlyStatement(plan.statement, sql)
                    : BackupHeaderOnlyStatement(plan.statement, sql);
    return load ? HeaderOnlyStatement(plan.statement, sql) : DumpFileHeaderStatement(plan.statement, sql);
}

bool ReadsWrittenFile(const DumpLoadRunPlan& plan) {
    if (IsLoad(plan.op) || plan.kind == "ORA" || !DatedFilePattern(plan).found) return false;
    if (plan.kind == "SYB") return plan.op == "DT";
    const std::vector<std::string> options = WithOptions(plan.composed);
    for (const char* own : {"init", "noinit", "format", "noformat"})
        if (std::find(options.begin(), options.end(), own) != options.end()) return false;
    return true;
}

std::optional<DateTime> NewestBackupSetFinished(const std::vector<std::vector<std::string>>& rows) {
    std::optional<DateTime> newest;
    for (size_t r = 1; r < rows.size(); ++r) {
        const std::optional<DateTime> d = ServerDateTime(Column(rows[0], rows[r], "BackupFinishDate"));
        if (!d) return std::nullopt;
        if (!newest || std::tie(d->year, d->month, d->day, d->hour, d->minute, d->second) >
                           std::tie(newest->year, newest->month, newest->day, newest->hour, newest->minute,
                                    newest->second))
            newest = d;
    }
    return newest;
}

std::string DumpOverwriteProblem(const DumpLoadRunPlan& plan, const std::string& file,
                                 const DateTime& written) {
    const std::string tokens = UpperCase(Trim(plan.suffix.tokens));
    const std::string finer = tokens.find("MI") != std::string::npos   ? ""
                              : tokens.find("HH") != std::string::npos ? tokens + "MI"
                                                                       : tokens + "HHMI";
    return "The dump file " + file + " holds a dump of " + plan.target + " written " + DumpDateText(written) +
           ", of the " + tokens +
           " its name stands for: ASE writes a dump file anew, so this dump would replace one a load needs. "
           "Date the dumps by " +
           (finer.empty() ? "a suffix naming a finer time" : "the hour and minute (" + finer + ")") +
           " to write each beside the others, or dump no more often than the suffix names.";
}

std::vector<std::string> ReadDumpParameters(const DumpLoadRunPlan& plan, const std::string& logFile,
                                            const std::string& checkFile) {
    std::vector<std::string> lines = plan.statement;
    // SHOW=Y and SQLFILE= read the whole dump and import nothing.
    lines.push_back(plan.dataPump ? "SQLFILE=" + checkFile : "SHOW=Y");
    lines.push_back((plan.dataPump ? "LOGFILE=" : "LOG=") + logFile);
    return lines;
}

bool DumpReadNamesUser(const std::vector<std::string>& lines, bool dataPump, const std::string& user,
                       std::string& why) {
    why.clear();
    bool named = false;
    for (const std::string& raw : lines) {
        const std::string line = Trim(raw), upper = UpperCase(line);
        if (upper.find(dataPump ? "ORA-39165" : "IMP-00034") != std::string::npos) {
            if (why.empty()) why = line;
            continue;
        }
        if (dataPump) {
            named = named || upper.rfind("PROCESSING OBJECT TYPE ", 0) == 0;
            continue;
        }
        const size_t into = line.find("'s objects into ");
        named = named || (upper.rfind(". IMPORTING ", 0) == 0 && into != std::string::npos &&
                          Trim(line.substr(into + 16)) == user);
    }
    return named && why.empty();
}

std::vector<std::string> LoadParameters(const DumpLoadRunPlan& plan, const std::string& logFile) {
    std::vector<std::string> lines = plan.statement;
    lines.push_back((plan.dataPump ? "LOGFILE=" : "LOG=") + logFile);
    return lines;
}

std::vector<std::string> ListSessionsSql(const DumpLoadRunPlan& plan) {
    if (plan.kind == "ORA")
        return {"select sid,serial# ", "from v$session where USERNAME =" + QuotedStr(plan.target) + ";"};
    return KillTargetsSql(plan.kind, plan.version, "db_name(dbid) = " + QuotedStr(plan.target));
}

std::vector<std::string> EndSessionsSql(const DumpLoadRunPlan& plan,
                                        const std::vector<std::vector<std::string>>& rows,
                                        std::vector<std::string>* refused) {
    // A session that left, or whose number another login took meanwhile, is not killed; the load
    // goes on and meets whoever is still there.
    return CheckedKillScript(plan.kind, plan.version, rows, KillChanged::Note, refused);
}

std::vector<std::string> RetainedCopyNames(const DumpLoadRunPlan& plan, bool fresh) {
    std::vector<std::string> names;
    for (const RetainedTable& t : plan.retained)
        names.push_back(fresh ? RetainedNewCopyName(plan.target, t) : RetainedCopyName(plan.target, t));
    return names;
}

std::vector<std::string> LeftCopiesSql(const DumpLoadRunPlan& plan) {
    std::string list;
    for (const std::string& name : RetainedCopyNames(plan)) list += (list.empty() ? "" : ",") + QuotedStr(name);
    return {"select name from tempdb..sysobjects where type = 'U' and name in (" + list + ")"};
}

std::vector<std::string> CopyUsersSql(const DumpLoadRunPlan& plan) {
    const std::string db = BackupDatabaseName(plan.kind, plan.version, plan.target);
    std::vector<std::string> sql = {"use tempdb", "go"};
    for (const RetainedTable& t : plan.retained) {
        const std::string copy = RetainedNewCopyName(plan.target, t);
        sql.insert(sql.end(), {"if " + Exists(copy), "    drop table tempdb.." + copy, "go",
                               "select * into tempdb.." + copy + " from " + db + ".." + t.source, "go"});
    }
    return sql;
}

std::vector<std::string> PlaceCopiesSql(const DumpLoadRunPlan& plan) {
    std::vector<std::string> sql = {"use tempdb", "go"};
    for (const RetainedTable& t : plan.retained) {
        const std::string copy = RetainedCopyName(plan.target, t), fresh = RetainedNewCopyName(plan.target, t);
        sql.insert(sql.end(), {"if " + Exists(fresh), "begin", "    if " + Exists(copy),
                               "        drop table " + copy,
                               "    exec sp_rename " + QuotedStr(fresh) + ", " + QuotedStr(copy), "end",
                               "go"});
    }
    return sql;
}

std::vector<std::string> OnlineSql(const DumpLoadRunPlan& plan) {
    return {"online database " + BackupDatabaseName("SYB", plan.version, plan.target), "go"};
}

std::vector<std::string> AllowUpdatesQuery(const std::string& kind) {
    if (kind == "SQL") return {"select value from master..sysconfigures where comment like 'Allow updates%'"};
    return {"select value from master..sysconfigures where name like 'allow updates%'"};
}

std::vector<std::string> AllowUpdatesSql(const std::string& kind, const std::string& value) {
    long long v = 0;
    const std::string set =
        "exec sp_configure 'allow updates', " + std::to_string(ReadWholeNumber(value, v) && v != 0 ? 1 : 0);
    // 'allow updates' is no advanced option on the SQL Server versions that take it (up to 2000): the
    // advanced options are left as they are.
    if (kind == "SQL") return {set, "reconfigure with override", "go"};
    return {set, "go"};
}

std::vector<std::string> RestoreUsersSql(const DumpLoadRunPlan& plan) {
    const bool mss = plan.kind == "SQL";
    const std::string db = BackupDatabaseName(plan.kind, plan.version, plan.target);
    std::vector<std::string> sql = {"declare @e int"};
    if (mss)
        for (size_t i = 0; i < plan.retained.size(); ++i) sql.push_back("declare @c" + std::to_string(i) + " varchar(4000)");
    // Nothing is deleted unless every copy is there to put back.
    std::string missing;
    for (const RetainedTable& t : plan.retained)
        missing += (missing.empty() ? "if not " : " or not ") + Exists(RetainedCopyName(plan.target, t));
    const std::string why = "The copies of the users of " + plan.target + " in tempdb are missing: nothing is put back.";
    sql.insert(sql.end(), {missing, "begin",
                           mss ? "    raiserror(" + QuotedStr(why) + ", 16, 1)"
                               : "    raiserror 20001 " + QuotedStr(why),
                           "    return", "end"});
    // SQL Server 2000's sysusers has computed columns, which take no value: the others are named.
    if (mss)
        for (size_t i = 0; i < plan.retained.size(); ++i) {
            const std::string c = "@c" + std::to_string(i);
            const std::string table = db + ".." + plan.retained[i].source;
            sql.push_back("select " + c + " = isnull(" + c + " + ',', '') + name from " + db +
                          "..syscolumns where id = object_id(" + QuotedStr(table) +
                          ") and iscomputed = 0 order by colid");
        }
    sql.push_back("begin tran");
    sql.push_back("select @e = 0");
    for (size_t i = 0; i < plan.retained.size(); ++i) {
        const RetainedTable& t = plan.retained[i];
        const std::string target = db + ".." + t.source;
        const std::string copy = "tempdb.." + RetainedCopyName(plan.target, t);
        const std::string where =
            t.keepWhere.empty() ? "" : " where " + StringReplace(t.keepWhere, kRetainedCopy, copy, ReplaceAll);
        std::string insert;
        if (mss) {
            const std::string c = "@c" + std::to_string(i);
            insert = "    exec('insert into " + StringReplace(target, "'", "''", ReplaceAll) + " (' + " + c +
                     " + ') select ' + " + c + " + ' from " + copy + StringReplace(where, "'", "''", ReplaceAll) +
                     "')";
        } else {
            insert = "    insert into " + target + " select * from " + copy + where;
        }
        sql.insert(sql.end(), {"if @e = 0", "begin", "    delete from " + target + where, "    select @e = @@error",
                               "end", "if @e = 0", "begin", insert, "    select @e = @@error", "end"});
    }
    sql.insert(sql.end(), {"if @e = 0 commit tran else rollback tran", "go"});
    return sql;
}

std::vector<std::string> DropCopiesSql(const DumpLoadRunPlan& plan, bool fresh) {
    std::vector<std::string> sql;
    for (const std::string& copy : RetainedCopyNames(plan, fresh))
        sql.insert(sql.end(), {"if " + Exists(copy), "    drop table tempdb.." + copy, "go"});
    return sql;
}

bool ExcusedStepError(PlanStep step, const std::string& message) {
    const std::string upper = UpperCase(Trim(message));
    switch (step) {
        case PlanStep::EndSessions:
            return upper.rfind("MSG 6106,", 0) == 0 || upper.rfind("ORA-00030", 0) == 0 ||
                   upper.rfind("ORA-00031", 0) == 0;
        case PlanStep::Online:
            return upper.find(" ALREADY ONLINE") != std::string::npos;
        case PlanStep::RebuildUser:
            return upper.rfind("ORA-01918", 0) == 0;
        default:
            return false;
    }
}

bool LoginRefused(const std::string& message) {
    const std::string upper = UpperCase(Trim(message));
    for (const char* code : {"MSG 4002,", "ORA-01017", "ORA-28000", "ORA-28001"})
        if (upper.rfind(code, 0) == 0) return true;
    return false;
}

std::string AseSizeMismatch(long long targetKb, long long sourcePages, long long pageKb) {
    // A dump loads only into a server of its own page size: its pages are the target's.
    const long long sourceMb = sourcePages * pageKb / 1024;
    if (sourceMb <= targetKb / 1024) return "";
    return "Size Mismatch, Target DBSize: " + std::to_string(targetKb / 1024) +
           " MB, Source DBSize: " + std::to_string(sourceMb) + " MB";
}

std::string HeaderDatabaseName(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        if (UpperCase(line).find("DATABASE DUMP OF DATABASE") == std::string::npos) continue;
        const size_t at = line.find(", name '");
        if (at == std::string::npos) continue;
        const size_t start = at + 8, end = line.find('\'', start);
        if (end != std::string::npos) return line.substr(start, end - start);
    }
    return "";
}

long long HeaderSourcePages(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        size_t at = line.find("lsize=");
        size_t len = 6;
        if (at == std::string::npos) {
            at = UpperCase(line).find("DATABASE CONTAINS ");
            len = 18;
        }
        if (at == std::string::npos) continue;
        std::string rest = line.substr(at + len);
        const size_t blank = rest.find(' ');
        if (blank != std::string::npos) rest = rest.substr(0, blank);
        long long v = 0;
        return ReadWholeNumber(rest, v) ? v : 0;
    }
    return 0;
}

Status ChooseBackupSet(const DumpLoadRunPlan& plan, const std::vector<std::vector<std::string>>& rows,
                       BackupSet& set) {
    set = BackupSet{};
    const int wanted = plan.op == "LT" ? 2 : 1;
    const char* kindText = wanted == 2 ? "log backup" : "database backup";
    std::vector<BackupSet> sets;
    for (size_t r = 1; r < rows.size(); ++r) {
        BackupSet s;
        long long position = 0, type = 0;
        if (!ReadWholeNumber(Column(rows[0], rows[r], "Position"), position) ||
            !ReadWholeNumber(Column(rows[0], rows[r], "BackupType"), type))
            continue;
        s.position = static_cast<int>(position);
        s.type = static_cast<int>(type);
        s.database = Column(rows[0], rows[r], "DatabaseName");
        s.finished = Column(rows[0], rows[r], "BackupFinishDate");
        s.firstLsn = Column(rows[0], rows[r], "FirstLSN");
        s.lastLsn = Column(rows[0], rows[r], "LastLSN");
        sets.push_back(s);
    }
    if (const std::optional<std::string> picked = WithOptionValue(plan.statement, "file")) {
        for (const BackupSet& s : sets)
            if (std::to_string(s.position) == Trim(*picked)) {
                if (s.type != wanted)
                    return Status::Error("Backup set " + *picked + " of the file is no " + kindText + ".");
                set = s;
                return Status::Ok();
            }
        return Status::Error("The file holds no backup set " + *picked + ".");
    }
    const BackupSet* newest = nullptr;
    bool ofTarget = false;
    for (const BackupSet& s : sets) {
        if (s.type != wanted) continue;
        const bool mine = SameDatabase("SQL", s.database, plan.target);
        // Sets of the database restored come before any other database's.
        if (ofTarget && !mine) continue;
        if (!newest || (mine && !ofTarget) || s.position > newest->position) newest = &s;
        ofTarget = ofTarget || mine;
    }
    if (!newest) return Status::Error("The backup file holds no " + std::string(kindText) + ".");
    set = *newest;
    return Status::Ok();
}

void ReadBackupSet(DumpLoadRunPlan& plan, const BackupSet& set) {
    plan.statement =
        WithStatementOption(plan.statement, "RESTORE", "FILE = " + std::to_string(set.position), {"file"});
}

std::vector<std::string> RestoredLsnSql(const DumpLoadRunPlan& plan) {
    return {"select top 1 convert(varchar(40), b.last_lsn)",
            "from msdb..restorehistory r, msdb..backupset b",
            "where r.backup_set_id = b.backup_set_id and r.destination_database_name = " +
                QuotedStr(plan.target),
            "order by r.restore_history_id desc"};
}

namespace {

// An LSN's digits without leading zeros; empty when it is no number.
std::string LsnDigits(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty() || t.find_first_not_of("0123456789") != std::string::npos) return "";
    const size_t first = t.find_first_not_of('0');
    return first == std::string::npos ? "0" : t.substr(first);
}

// a < b for two LSNs' digits (numeric(25,0): wider than any integer type).
bool LsnBefore(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

}  // namespace

Status ChooseLogChain(const DumpLoadRunPlan& plan, const std::vector<std::vector<std::string>>& rows,
                      const std::string& restoredLsn, std::vector<BackupSet>& chain,
                      std::vector<BackupSet>& left) {
    chain.clear();
    left.clear();
    const std::string restored = LsnDigits(restoredLsn);
    if (restored.empty())
        return Status::Error(
            "The server's restore history has no record of what was restored into " + plan.target +
            ", so which log backups it still needs is not known: name the backup set to restore "
            "(FILE = n).");
    std::vector<BackupSet> logs;
    for (size_t r = 1; r < rows.size(); ++r) {
        long long position = 0, type = 0;
        if (!ReadWholeNumber(Column(rows[0], rows[r], "Position"), position) ||
            !ReadWholeNumber(Column(rows[0], rows[r], "BackupType"), type) || type != 2)
            continue;
        BackupSet s;
        s.position = static_cast<int>(position);
        s.type = 2;
        s.database = Column(rows[0], rows[r], "DatabaseName");
        s.finished = Column(rows[0], rows[r], "BackupFinishDate");
        s.firstLsn = LsnDigits(Column(rows[0], rows[r], "FirstLSN"));
        s.lastLsn = LsnDigits(Column(rows[0], rows[r], "LastLSN"));
        if (s.firstLsn.empty() || s.lastLsn.empty())
            return Status::Error("Log backup set " + std::to_string(s.position) +
                                 " of the file did not read with its LSNs: nothing is restored.");
        logs.push_back(s);
    }
    // The target's own sets where the file holds any, as a database restore takes them.
    if (std::any_of(logs.begin(), logs.end(),
                    [&](const BackupSet& s) { return SameDatabase("SQL", s.database, plan.target); }))
        logs.erase(std::remove_if(
                       logs.begin(), logs.end(),
                       [&](const BackupSet& s) { return !SameDatabase("SQL", s.database, plan.target); }),
                   logs.end());
    if (logs.empty()) return Status::Error("The backup file holds no log backup.");
    std::stable_sort(logs.begin(), logs.end(),
                     [](const BackupSet& a, const BackupSet& b) { return a.position < b.position; });
    std::string at = restored;
    for (size_t i = 0; i < logs.size(); ++i) {
        const BackupSet& s = logs[i];
        // Had already: the database is past its end.
        if (!LsnBefore(at, s.lastLsn)) continue;
        if (LsnBefore(at, s.firstLsn)) {
            if (chain.empty())
                return Status::Error(
                    "The log backups of the file begin at LSN " + s.firstLsn + " (set " +
                    std::to_string(s.position) + "), after LSN " + at + " where " + plan.target +
                    " stands: a log backup between them is missing, and nothing is restored.");
            left.assign(logs.begin() + static_cast<long>(i), logs.end());
            break;
        }
        chain.push_back(s);
        at = s.lastLsn;
    }
    if (chain.empty())
        return Status::Error("Every log backup of the file is in " + plan.target +
                             " already (restored up to LSN " + restored + "): nothing is restored.");
    return Status::Ok();
}

void ReadLogChain(DumpLoadRunPlan& plan, const std::vector<BackupSet>& chain) {
    const std::vector<std::string> restore = plan.statement;
    // Every set but the last leaves the database restoring, so the next can follow.
    const std::vector<std::string> between =
        WithStatementOption(WithoutStatementOptions(restore, "RESTORE", {"recovery", "standby"}), "RESTORE",
                            "NORECOVERY", {"norecovery"});
    plan.statement.clear();
    for (size_t i = 0; i < chain.size(); ++i) {
        const bool lastSet = i + 1 == chain.size();
        const std::vector<std::string> one =
            WithStatementOption(lastSet ? restore : between, "RESTORE",
                                "FILE = " + std::to_string(chain[i].position), {"file"});
        plan.statement.insert(plan.statement.end(), one.begin(), one.end());
        if (!lastSet) plan.statement.push_back("go");
    }
}

void DateStatement(DumpLoadRunPlan& plan, const std::string& value) {
    plan.suffix.value = value;
    plan.statement = PlaceFileSuffix(plan.composed, plan.suffix, plan.kind);
    if (plan.kind == "ORA") return;
    // A backup appends to its file, dated or not: log backups every 15 minutes to a daily file are one
    // chain, each a set the restore finds by HEADERONLY. A file of an earlier cycle is started anew, so
    // a repeating name (DD) holds one cycle's sets and does not grow a backup a cycle.
    if (plan.kind == "SQL" && plan.startsFile && !IsLoad(plan.op))
        plan.statement =
            WithStatementOption(plan.statement, "BACKUP", "INIT", {"init", "noinit", "format", "noformat"});
    plan.statement = DelimitForServer(plan.statement, plan.kind, plan.version, plan.target);
}

namespace {

// Stands for the date in a file while its pattern is read: no path holds it.
constexpr char kDateMark = '\x7f';

bool EndsFile(char c, bool oracle) {
    if (c == '\'' || c == '"') return true;
    return oracle && (c == ' ' || c == '\t' || c == ',' || c == '(' || c == ')' || c == '=');
}

}  // namespace

DumpFilePattern DatedFilePattern(const DumpLoadRunPlan& plan) {
    DumpFilePattern p;
    const std::string tokens = UpperCase(Trim(plan.suffix.tokens));
    const std::string digits = DateSuffix(tokens, DateTime{});
    if (digits.empty()) return p;
    const bool oracle = plan.kind == "ORA";
    const std::vector<std::string> marked =
        PlaceFileSuffix(plan.composed, {plan.suffix.tokens, std::string(digits.size(), kDateMark)}, plan.kind);
    for (const std::string& line : marked) {
        const size_t at = line.find(kDateMark);
        if (at == std::string::npos) continue;
        size_t begin = at, end = at + digits.size();
        while (begin > 0 && !EndsFile(line[begin - 1], oracle)) --begin;
        while (end < line.size() && !EndsFile(line[end], oracle)) ++end;
        const std::string file = line.substr(begin, end - begin);
        const size_t slash = file.find_last_of("/\\", file.find(kDateMark));
        p.directory = slash == std::string::npos ? "" : file.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
        const size_t mark = name.find(kDateMark);
        p.prefix = name.substr(0, mark);
        p.postfix = name.substr(mark + digits.size());
        p.digits = digits.size();
        p.found = true;
        return p;
    }
    return p;
}

namespace {

bool LeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return days[month - 1] + (month == 2 && LeapYear(year) ? 1 : 0);
}

// Seconds since 1 January 1970 of a date read as if it were universal time: for differences only.
long long Seconds(const DateTime& d) {
    // Days from the civil date (proleptic Gregorian), March-based years.
    const int y = d.year - (d.month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int mp = (d.month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + d.day - 1;
    const long long days = era * 146097LL + yoe * 365LL + yoe / 4 - yoe / 100 + doy - 719468;
    return days * 86400 + d.hour * 3600LL + d.minute * 60LL + d.second;
}

// The fields a suffix names, by significance (year, month, day, hour, minute), and the value of each
// in `value`; -1 for a field it does not name. False for a value that is no digits of the tokens.
bool SuffixFields(const std::string& tokens, const std::string& value, int fields[5]) {
    static const char* const codes[] = {"YY", "MM", "DD", "HH", "MI"};
    const std::string t = UpperCase(Trim(tokens));
    for (int f = 0; f < 5; ++f) fields[f] = -1;
    size_t k = 0;
    bool any = false;
    // Read as DateSuffix reads them: two letters at a time from the left.
    for (size_t i = 0; i + 1 < t.size(); i += 2)
        for (int f = 0; f < 5; ++f)
            if (t.compare(i, 2, codes[f]) == 0) {
                if (k + 2 > value.size() || !std::isdigit(static_cast<unsigned char>(value[k])) ||
                    !std::isdigit(static_cast<unsigned char>(value[k + 1])))
                    return false;
                fields[f] = (value[k] - '0') * 10 + (value[k + 1] - '0');
                k += 2;
                any = true;
            }
    return any && k == value.size();
}

// The field a suffix's value repeats by: the finest one it leaves out above the finest it names (DD
// repeats by the month, HHMI by the day); -1 when it names the year and so never repeats.
int RepeatField(const int fields[5]) {
    int finest = -1;
    for (int f = 0; f < 5; ++f)
        if (fields[f] >= 0) finest = f;
    int repeat = -1;
    for (int f = 0; f < finest; ++f)
        if (fields[f] < 0) repeat = f;
    return repeat;
}

}  // namespace

std::optional<DateTime> DatedDumpDue(const std::string& tokens, const std::string& value,
                                     const DateTime& now) {
    int named[5];
    if (!SuffixFields(tokens, value, named)) return std::nullopt;
    int finest = 0;
    for (int f = 0; f < 5; ++f)
        if (named[f] >= 0) finest = f;
    const int current[] = {now.year, now.month, now.day, now.hour, now.minute};
    int m[5];
    for (int f = 0; f < 5; ++f) {
        if (named[f] >= 0)
            m[f] = named[f];
        else
            m[f] = f < finest ? current[f] : (f == 1 || f == 2 ? 1 : 0);
    }
    // Two digits of the year: the century's at or before now.
    if (named[0] >= 0) {
        m[0] = now.year - now.year % 100 + named[0];
        if (m[0] > now.year) m[0] -= 100;
    }
    const int repeat = RepeatField(named);
    const auto valid = [&] {
        return m[1] >= 1 && m[1] <= 12 && m[2] >= 1 && m[2] <= DaysInMonth(m[0], m[1]) && m[3] >= 0 &&
               m[3] <= 23 && m[4] >= 0 && m[4] <= 59;
    };
    const auto notAfterNow = [&] {
        for (int f = 0; f < 5; ++f)
            if (m[f] != current[f]) return m[f] < current[f];
        return true;
    };
    // Back one period of the field the value repeats by until a date at or before now: 29 February
    // takes a few years, the 31st a month or two.
    for (int tries = 0; tries < 64; ++tries) {
        if (m[1] >= 1 && m[1] <= 12 && valid() && notAfterNow())
            return DateTime{m[0], m[1], m[2], m[3], m[4], 0, 0};
        if (repeat < 0) return std::nullopt;
        if (repeat == 0) {
            --m[0];
        } else if (repeat == 1) {
            if (--m[1] < 1) m[1] = 12, --m[0];
        } else if (repeat == 2) {
            if (--m[2] < 1) {
                if (--m[1] < 1) m[1] = 12, --m[0];
                m[2] = DaysInMonth(m[0], m[1]);
            }
        } else if (--m[3] < 0) {
            m[3] = 23;
            if (--m[2] < 1) {
                if (--m[1] < 1) m[1] = 12, --m[0];
                m[2] = DaysInMonth(m[0], m[1]);
            }
        }
        // A borrow that changed a field the value names (a suffix naming months and hours, not days)
        // has no date to give.
        for (int f = 1; f < 5; ++f)
            if (named[f] >= 0 && m[f] != named[f]) return std::nullopt;
    }
    return std::nullopt;
}

std::string DumpDateText(const DateTime& when) { return FormatDateTime("yyyy-mm-dd hh:nn", when); }

std::string DumpCycleProblem(const std::string& tokens, const std::string& value, const DateTime& written,
                             const DateTime& now) {
    const std::optional<DateTime> due = DatedDumpDue(tokens, value, now);
    if (!due) return value + " names no date of " + UpperCase(Trim(tokens)) + " at or before the run";
    int named[5];
    SuffixFields(tokens, value, named);
    const int repeat = RepeatField(named);
    // A name of the year never comes round again.
    if (repeat < 0) return "";
    const long long leeway = repeat <= 1 ? 86400 : repeat == 2 ? 43200 : 1800;
    if (Seconds(written) >= Seconds(*due) - leeway) return "";
    return "written " + DumpDateText(written) + ", a cycle before " + DumpDateText(*due) +
           " its name stands for";
}

std::vector<std::string> DatedDumpValues(const DumpFilePattern& pattern, const std::string& tokens,
                                         const std::vector<std::string>& names, const DateTime& now) {
    std::vector<std::pair<long long, std::string>> found;
    if (!pattern.found) return {};
    for (const std::string& raw : names) {
        const std::string name = Trim(raw);
        if (name.size() != pattern.prefix.size() + pattern.digits + pattern.postfix.size()) continue;
        if (name.compare(0, pattern.prefix.size(), pattern.prefix) != 0) continue;
        if (name.compare(name.size() - pattern.postfix.size(), pattern.postfix.size(), pattern.postfix) != 0)
            continue;
        const std::string digits = name.substr(pattern.prefix.size(), pattern.digits);
        const std::optional<DateTime> due = DatedDumpDue(tokens, digits, now);
        if (!due) continue;
        if (std::none_of(found.begin(), found.end(), [&](const auto& f) { return f.second == digits; }))
            found.push_back({Seconds(*due), digits});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> values;
    for (const auto& f : found) values.push_back(f.second);
    return values;
}

std::optional<DateTime> ServerDateTime(const std::string& text) {
    static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    DateTime d{0, 0, 0, 0, 0, 0, 0};
    bool pm = false, am = false, time = false;
    const auto number = [](const std::string& t, int& v) {
        if (t.empty() || t.size() > 4 || t.find_first_not_of("0123456789") != std::string::npos)
            return false;
        v = std::stoi(t);
        return true;
    };
    std::string rest = UpperCase(Trim(text));
    // ISO "2026-12-17 23:01:05.000" or "2026-12-17T23:01:05".
    if (rest.size() >= 10 && rest[4] == '-' && rest[7] == '-') {
        if (!number(rest.substr(0, 4), d.year) || !number(rest.substr(5, 2), d.month) ||
            !number(rest.substr(8, 2), d.day))
            return std::nullopt;
        rest = rest.size() > 10 ? rest.substr(11) : "";
    }
    size_t at = 0;
    while (at < rest.size()) {
        while (at < rest.size() && rest[at] == ' ') ++at;
        size_t end = rest.find(' ', at);
        if (end == std::string::npos) end = rest.size();
        std::string token = rest.substr(at, end - at);
        at = end;
        if (token.empty()) continue;
        if (token.size() >= 2 && (token.compare(token.size() - 2, 2, "AM") == 0 ||
                                  token.compare(token.size() - 2, 2, "PM") == 0)) {
            (token.back() == 'M' && token[token.size() - 2] == 'P' ? pm : am) = true;
            token.erase(token.size() - 2);
            if (token.empty()) continue;
        }
        if (token.find(':') != std::string::npos) {
            // "23:01", "11:01:05:123" (ASE), "23:01:05.000"
            const std::string clock = token.substr(0, token.find('.'));
            int parts[3] = {0, 0, 0}, n = 0;
            size_t from = 0;
            while (n < 3 && from <= clock.size()) {
                size_t colon = clock.find(':', from);
                if (colon == std::string::npos) colon = clock.size();
                if (!number(clock.substr(from, colon - from), parts[n++])) return std::nullopt;
                from = colon + 1;
            }
            d.hour = parts[0];
            d.minute = parts[1];
            d.second = parts[2];
            time = true;
            continue;
        }
        bool month = false;
        for (int m = 0; m < 12; ++m)
            if (token.size() >= 3 && token.compare(0, 3, months[m]) == 0 &&
                token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ.") == std::string::npos) {
                d.month = m + 1;
                month = true;
            }
        if (month) continue;
        int v = 0;
        if (number(token, v)) {
            (token.size() == 4 ? d.year : d.day) = v;
            continue;
        }
        // A weekday's name, or anything else: not part of the date.
        if (token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ,") != std::string::npos)
            return std::nullopt;
    }
    if (pm && d.hour < 12) d.hour += 12;
    if (am && d.hour == 12) d.hour = 0;
    if (d.year < 1900 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysInMonth(d.year, d.month) ||
        d.hour > 23 || d.minute > 59 || d.second > 59 || (!time && (am || pm)))
        return std::nullopt;
    return d;
}

std::optional<DateTime> AseHeaderDumpDate(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        const std::string upper = UpperCase(line);
        const size_t of = upper.find("DUMP OF DATABASE");
        if (of == std::string::npos) continue;
        const size_t from = upper.find(" FROM ", of);
        if (from == std::string::npos) continue;
        // The date runs to the period that ends the sentence ("11:01PM. ASE version: ...").
        std::string date = line.substr(from + 6);
        date = date.substr(0, date.find('.'));
        if (const std::optional<DateTime> d = ServerDateTime(date)) return d;
    }
    return std::nullopt;
}

std::optional<DateTime> DataPumpDumpDate(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        const std::string t = Trim(line);
        if (t.rfind(kDataPumpCreated, 0) == 0)
            if (const std::optional<DateTime> d =
                    ServerDateTime(t.substr(std::string(kDataPumpCreated).size())))
                return d;
    }
    return std::nullopt;
}

bool SuffixNamesTime(const std::string& tokens) {
    const std::string t = UpperCase(Trim(tokens));
    // Read as DateSuffix reads them: two letters at a time from the left.
    for (size_t i = 0; i + 1 < t.size(); i += 2)
        if (t.compare(i, 2, "HH") == 0 || t.compare(i, 2, "MI") == 0) return true;
    return false;
}

namespace {

DateTime DayBefore(DateTime d) {
    if (--d.day >= 1) return d;
    if (--d.month < 1) {
        d.month = 12;
        --d.year;
    }
    d.day = DaysInMonth(d.year, d.month);
    return d;
}

}  // namespace

std::vector<std::string> DatedLoadCandidates(const std::string& tokens, const DateTime& when) {
    const std::string t = UpperCase(Trim(tokens));
    if (SuffixNamesTime(t) || DateSuffix(t, when).empty()) return {};
    std::vector<std::string> values;
    DateTime day = when;
    for (int back = 0; back <= kDatedLoadDaysBack; ++back, day = DayBefore(day)) {
        const std::string v = DateSuffix(t, day);
        if (std::find(values.begin(), values.end(), v) == values.end()) values.push_back(v);
    }
    return values;
}

bool ReadsDumpCandidates(const std::string& kind, const std::string& op, bool dataPump) {
    const std::string k = UpperCase(kind.substr(0, 3));
    return (k == "SYB" && IsLoad(op)) || (k == "ORA" && op == "I" && dataPump);
}

std::string DatedLoadProblem(const std::string& kind, const std::string& op, const std::vector<std::string>& lines,
                             const std::string& tokens, int version) {
    const std::string t = UpperCase(Trim(tokens));
    if (DateSuffix(t, DateTime{}).empty()) return "";
    const bool dataPump = UpperCase(kind.substr(0, 3)) == "ORA" && op == "I" && ImportUsesDataPump(lines, version);
    if (!ReadsDumpCandidates(kind, op, dataPump)) return "";
    const std::string where = dataPump ? "the server's directory" : "the Backup Server's folder";
    if (SuffixNamesTime(t))
        return "The date suffix " + Trim(tokens) + " names the hour or minute the dump was written: a " +
               (dataPump ? "scheduled import" : "scheduled load") + " cannot know that moment, and " + where +
               " cannot be listed from here to find it. Choose a suffix of the day (YYMMDD, MMDD, DD ...) or "
               "run the load from the backup window, which asks for the dump.";
    if (dataPump && version > 0 && version < 102)
        return "A dated Data Pump import reads its dump's header before anything runs, which Oracle offers "
               "from 10g Release 2 on; this server is version " + std::to_string(version) +
               ": run the import from the backup window, which asks for the dump.";
    return "";
}

std::string DatedDumpScheduleProblem(const std::string& kind, const std::string& op,
                                     const std::string& tokens, std::optional<int> shortestGap) {
    if (UpperCase(kind.substr(0, 3)) != "SYB" || op != "DT" || !shortestGap) return "";
    int fields[5];
    const std::string t = UpperCase(Trim(tokens));
    if (!SuffixFields(t, DateSuffix(t, DateTime{2026, 1, 1, 0, 0, 0, 0}), fields)) return "";
    // How long one name lasts: its finest field.
    static const int lasts[] = {365 * 24 * 60, 28 * 24 * 60, 24 * 60, 60, 1};
    static const char* const spans[] = {"a year", "a month", "a day", "an hour", "a minute"};
    int finest = 0;
    for (int f = 0; f < 5; ++f)
        if (fields[f] >= 0) finest = f;
    if (*shortestGap >= lasts[finest]) return "";
    const std::string finer = t.find("MI") != std::string::npos   ? ""
                              : t.find("HH") != std::string::npos ? t + "MI"
                                                                  : t + "HHMI";
    return "The job runs every " + std::to_string(*shortestGap) + " minutes, but its dump's date suffix " +
           t + " names one file for " + spans[finest] +
           ": ASE writes a dump file anew, so each transaction dump would replace the one before, which a "
           "load needs. Choose a suffix naming " +
           (finer.empty() ? "a finer time" : "the hour and minute (" + finer + ")") +
           ", or run the job no more often than its suffix names.";
}

std::vector<std::string> DataPumpProbeSql(const DumpLoadRunPlan& plan) {
    const std::vector<DataPumpFile> files = DataPumpDumpFiles(plan.statement);
    if (files.empty()) return {};
    std::string name = files.front().name;
    // The first file of a set a substitution variable numbers.
    for (const char* variable : {"%U", "%u", "%L", "%l"}) name = StringReplace(name, variable, "01", ReplaceAll);
    return {"set serveroutput on",
            "declare",
            "  info ku$_dumpfile_info;",
            "  kind number;",
            "  i number;",
            "begin",
            "  dbms_datapump.get_dumpfile_info(" + QuotedStr(name) + ", " +
                QuotedStr(files.front().directory) + ", info, kind);",
            "  if kind is null or kind <> 1 then",
            "    raise_application_error(-20001, " + QuotedStr(name + " is no Data Pump dump") + ");",
            "  end if;",
            "  i := info.first;",
            "  while i is not null loop",
            "    if info(i).item_code = dbms_datapump.ku$_dfhdr_creation_date then",
            "      dbms_output.put_line(" + QuotedStr(kDataPumpCreated) + " || info(i).value);",
            "    end if;",
            "    i := info.next(i);",
            "  end loop;",
            "end;",
            "/"};
}

std::vector<std::string> DumpDirectorySql(const std::string& directory) {
    // Names, depth and whether each is a file, one level deep.
    return {"exec master..xp_dirtree " + QuotedStr(directory.empty() ? "." : directory) + ", 1, 1"};
}
