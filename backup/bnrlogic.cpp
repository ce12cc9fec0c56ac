#include "backup/bnrlogic.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "common/kvo/bnrdefinitions.h"
#include "common/sqltext/dumpstatement.h"
#include "common/sqltext/serverwatch.h"
#include "common/sqltext/sessionkill.h"
#include "common/sqltext/sqltext.h"
#include "platform/files/files.h"
#include "platform/files/sharedfile.h"
#include "platform/text/stringlist.h"
#include "platform/text/strings.h"

namespace {

std::string OptionText(const std::string& option) { return option.empty() ? "" : " WITH " + option; }

// The file literal's text up to its closing quote.
std::string FileItem(const std::string& location, Compression compression, const std::string& level) {
    const std::string lvl = Trim(level);
    if (compression != Compression::Compress) return location + "'";
    return lvl.empty() ? "compress::" + location + "'" : "compress::" + lvl + "::" + location + "'";
}

std::string Into(const std::string& op) { return op == "LD" || op == "LT" ? " From " : " TO "; }

bool ReadInt(const std::string& text, long long& value) {
    const std::string t = Trim(text);
    if (t.empty()) return false;
    size_t i = t[0] == '-' ? 1 : 0;
    if (i == t.size()) return false;
    for (size_t k = i; k < t.size(); ++k)
        if (t[k] < '0' || t[k] > '9') return false;
    try {
        value = std::stoll(t);
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace

Status CheckBackupName(const std::string& field, const std::string& name, const std::string& kind) {
    if (Trim(name).empty()) return Status::Error("Enter " + field);
    for (const char c : name)
        if (static_cast<unsigned char>(c) < ' ' || (c == '"' && kind == "ORA"))
            return Status::Error("The " + field + " name \"" + name +
                                 "\" cannot go into the statement: it holds a line break, a control "
                                 "character or a double quote.");
    return Status::Ok();
}

Status CheckBackupDevice(const std::string& field, const std::string& name) {
    if (Trim(name).empty()) return Status::Error("Enter " + field);
    if (!IsPlainIdentifier(name))
        return Status::Error("The " + field + " name \"" + name +
                             "\" cannot go into the statement: use letters, digits and _ only.");
    return Status::Ok();
}

Status CheckBackupLocation(const std::string& location) {
    if (location.find_first_of("'\r\n") != std::string::npos)
        return Status::Error("The location may not hold a quote or a line break.");
    return Status::Ok();
}

std::string AseOperationCaption(const std::string& op) {
    if (op == "LD") return "Load Database";
    if (op == "DT") return "Dump Tran";
    if (op == "LT") return "Load Tran";
    return "Dump Database";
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
    return out;
}

std::vector<std::string> AseLocationLines(const AseLocation& in, int statementLines) {
    const std::string head = AseOperationCaption(in.op) + " " + BackupDatabaseName("SYB", 0, in.database);
    const bool database = in.op == "DD" || in.op == "LD";
    const std::string opt = OptionText(in.option);
    if (in.file) {
        const std::string item = FileItem(in.location, in.compression, in.level) + opt;
        if (!database) return {head + Into(in.op) + "'" + item};
        if (statementLines == 0) return {head, Into(in.op) + "'" + item};
        return {"Stripe on '" + item};
    }
    if (database && statementLines > 0) return {"Stripe on " + in.location + opt};
    return {head + Into(in.op) + in.location + opt};
}

int AseStripeCount(long long estimateMb, int sizeGb, bool* noStripeNeeded) {
    const long long perFile = static_cast<long long>(sizeGb) * 1024;
    if (noStripeNeeded) *noStripeNeeded = perFile > estimateMb;
    if (perFile <= 0) return 1;
    const long long count = (estimateMb + perFile - 1) / perFile;
    return static_cast<int>(count < 1 ? 1 : count);
}

std::string StripeLocation(const std::string& location, int n) {
    const size_t q = location.find('?');
    if (q == std::string::npos) return location + std::to_string(n);
    return location.substr(0, q) + std::to_string(n) + location.substr(q + 1);
}

std::vector<std::string> AseStripeLines(const std::string& op, const std::string& database,
                                        const std::string& location, int count, Compression compression,
                                        const std::string& level, const std::string& remoteServer,
                                        int statementLines) {
    std::vector<std::string> out;
    if (op != "DD" && op != "LD") return out;
    const std::string remote = Trim(remoteServer).empty() ? "" : " AT " + Trim(remoteServer);
    for (int n = 1; n <= count; ++n) {
        const std::string item = FileItem(StripeLocation(location, n), compression, level) + remote;
        if (statementLines + static_cast<int>(out.size()) == 0) {
            out.push_back(AseOperationCaption(op) + " " + BackupDatabaseName("SYB", 0, database));
            out.push_back(Into(op) + "'" + item);
        } else {
            out.push_back("Stripe on '" + item);
        }
    }
    return out;
}

namespace {

// The bytes of one page: the server's own from 12.5 on; before, always 2 KB.
std::string PageBytes(int version) { return version == 0 || version >= 125 ? "@@maxpagesize" : "2048"; }

}  // namespace

std::vector<std::string> AseUsedSizeMbQuery(const std::string& database, int version) {
    const std::string mb = "*(" + PageBytes(version) + "/1024.)/1024)";
    return {"select 'size'=convert(int,sum(b.size)" + mb +
                " - convert(int,sum(" + AseFreePagesSql("b") + ")" +
                mb + ",'totsize'=convert(int,sum(b.size)" + mb,
            "from master.dbo.sysdatabases a, master.dbo.sysusages b",
            "where a.dbid = b.dbid and b.segmap != 4", "and a.name = " + QuotedStr(database),
            "group by a.dbid "};
}

std::vector<std::string> AseRunSizeQuery(const std::string& op, const std::string& database, int version) {
    const std::string page = PageBytes(version);
    // Numeric: pages times 16 KB overflow an int past 2 TB.
    if (op == "LD")
        return {"select convert(numeric(19,0),sum(b.size)*(" + page + "/1024.))," + page + "/1024",
                "from master.dbo.sysusages b", "where b.dbid = db_id (" + QuotedStr(database) + ")",
                "group by b.dbid "};
    if (op == "DD")
        return {
            "select 'size'=convert(numeric(19,0),(sum(b.size)-sum(" + AseFreePagesSql("b") + "))*(" + page +
                "/1024.))",
            "from master.dbo.sysdatabases a, master.dbo.sysusages b",
            "where a.dbid = b.dbid and b.segmap != 4", "and a.name = " + QuotedStr(database),
            "group by a.dbid "};
    return {};
}

std::optional<long long> SizeEstimateOf(const std::string& field, bool addTenth) {
    long long v = 0;
    if (!ReadInt(field, v)) return std::nullopt;
    return addTenth ? v + v / 10 : v;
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
        return ReadInt(rest, v) ? v : 0;
    }
    return 0;
}

std::vector<std::string> AseSessionQuery(const std::string& database, int version) {
    return KillTargetsSql("SYB", version, "db_name(dbid) =" + QuotedStr(database));
}

std::vector<std::string> KillScript(ClientKind kind, int version,
                                    const std::vector<std::vector<std::string>>& rows,
                                    std::vector<std::string>* refused) {
    const std::string code = kind == ClientKind::Oracle      ? "ORA"
                             : kind == ClientKind::SqlServer ? "SQL"
                                                             : "SYB";
    // A session that left, or whose number another login took meanwhile, is not killed; the load
    // goes on and meets whoever is still there.
    return CheckedKillScript(code, version, rows, KillChanged::Note, refused);
}

std::vector<std::string> KillFailures(const ClientRunResult& run) {
    if (!ClientRunFailed(run)) return {};
    // Only the server's own refusals may be excused: a client that failed is a failure.
    if (!run.status.ok() || !run.started || run.timedOut || run.cancelled || run.signal != 0 ||
        run.exitCode != 0)
        return ClientFailureLines(run);
    std::vector<std::string> failures;
    for (const std::string& message : ErrorMessages(run.errorLines)) {
        const std::string upper = UpperCase(message);
        const bool gone = upper.rfind("MSG 6106,", 0) == 0 || upper.rfind("ORA-00030", 0) == 0 ||
                          upper.rfind("ORA-00031", 0) == 0;
        if (!gone) failures.push_back(message);
    }
    return failures;
}

std::vector<RetainedTable> AseRetainedTables() {
    return {{"_alias", "sysalternates", "", "Creating Aliases ", "Aliases Created"},
            {"_users", "sysusers", "suid > 2", "Creating Users", "Users Created"},
            {"_attrib", "sysattributes", "", "Restoring Sysattributes", "Sysattributes Restored"},
            {"_grants", "sysprotects", "", "Granting Permissions", ""}};
}

// The copy's name in tempdb, held to 30 characters so every server version takes it: a longer
// database name keeps its start and a hash of the whole, so two databases never share a copy.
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

std::vector<std::string> CopyTableScript(const std::string& database, const RetainedTable& t,
                                         const std::string& kind, int version) {
    const std::string copy = RetainedNewCopyName(database, t);
    return {"use tempdb",
            "go",
            "if exists (select 1 from sysobjects where name = " + QuotedStr(copy) + " and type = 'U')",
            "    drop table " + copy,
            "go",
            "select * into tempdb.." + copy + " from " + BackupDatabaseName(kind, version, database) +
                ".." + t.source,
            "go"};
}

std::vector<std::string> ReplaceCopyScript(const std::string& database, const RetainedTable& t) {
    const std::string copy = RetainedCopyName(database, t), fresh = RetainedNewCopyName(database, t);
    return {"use tempdb",
            "go",
            "if exists (select 1 from sysobjects where name = " + QuotedStr(fresh) + " and type = 'U')",
            "begin",
            "    if exists (select 1 from sysobjects where name = " + QuotedStr(copy) + " and type = 'U')",
            "        drop table " + copy,
            "    exec sp_rename " + QuotedStr(fresh) + ", " + QuotedStr(copy),
            "end",
            "go"};
}

std::vector<std::string> CopyExistsQuery(const std::string& database, const RetainedTable& t) {
    return {"select count(*) from tempdb..sysobjects where name = " +
            QuotedStr(RetainedCopyName(database, t)) + " and type = 'U'"};
}

std::vector<std::string> RestoreTableScript(const std::string& database, const RetainedTable& t,
                                            const std::string& kind, int version) {
    const std::string target = BackupDatabaseName(kind, version, database) + ".." + t.source;
    const std::string where = t.keepWhere.empty() ? "" : " where " + t.keepWhere;
    return {"declare @e int",
            "begin tran",
            "delete from " + target + where,
            "select @e = @@error",
            "if @e = 0",
            "begin",
            "    insert into " + target + " select * from tempdb.." + RetainedCopyName(database, t) + where,
            "    select @e = @@error",
            "end",
            "if @e = 0 commit tran else rollback tran",
            "go"};
}

std::vector<std::string> DropCopyScript(const std::string& database, const RetainedTable& t) {
    const std::string copy = RetainedCopyName(database, t);
    return {
        "if exists (select 1 from tempdb..sysobjects where name = " + QuotedStr(copy) + " and type = 'U')",
        "    drop table tempdb.." + copy, "go"};
}

std::vector<RetainedTable> MssRetainedTables() {
    return {{"_users", "sysusers", "uid > 2", "Creating Users", "Users Created"},
            {"_grants", "syspermissions", "grantee > 2", "Granting Permissions", ""}};
}

std::vector<std::string> AllowUpdatesQuery(ClientKind kind) {
    if (kind == ClientKind::SqlServer)
        return {"select value from master..sysconfigures where comment like 'Allow updates%'"};
    return {"select value from master..sysconfigures where name like 'allow updates%'"};
}

std::vector<std::string> AllowUpdatesScript(const std::string& value, ClientKind kind) {
    long long v = 0;
    const std::string set =
        "exec sp_configure 'allow updates', " + std::to_string(ReadInt(value, v) && v != 0 ? 1 : 0);
    // 'allow updates' is no advanced option on the SQL Server versions that take it (up to 2000): the
    // advanced options are left as they are.
    if (kind == ClientKind::SqlServer) return {set, "reconfigure with override", "go"};
    return {set, "go"};
}

std::string MssOperationCaption(const std::string& op) {
    if (op == "LD") return "Restore Database";
    if (op == "DT") return "Backup Log";
    if (op == "LT") return "Restore Log";
    return "Backup database";
}

std::string MssStatementLine(const std::string& op, const std::string& database, bool file,
                             const std::string& location, const std::string& withOption) {
    const std::string into = op == "LD" || op == "LT" ? " From " : " TO ";
    const std::string where = file ? "DISK='" + location + "'" : location;
    return MssOperationCaption(op) + " " + BackupDatabaseName("SQL", 0, database) + into + where +
           OptionText(withOption);
}

std::vector<std::string> MssSessionQuery(const std::string& database) {
    return KillTargetsSql("SQL", 0, "db_name(dbid) =" + QuotedStr(database));
}

std::vector<std::string> MssDeviceFileQuery(const std::string& device) {
    return {"select convert(char(230),phyname) from master..sysdevices where name = " + QuotedStr(device)};
}

std::vector<std::string> MssFileListQuery(const std::string& backupFile) {
    return {"restore filelistonly from disk =" + QuotedStr(backupFile), "go"};
}

std::vector<std::string> MssTargetFilesQuery(const std::string& database) {
    return {"select filename from " + BackupDatabaseName("SQL", 0, database) + "..sysfiles order by fileid",
            "go"};
}

Status MssReplacingRestore(const std::string& database, const std::string& backupFile,
                           const std::vector<std::string>& logical,
                           const std::vector<std::string>& physical, std::vector<std::string>& lines) {
    lines.clear();
    if (logical.empty() || logical.size() != physical.size())
        return Status::Error("The backup holds " + std::to_string(logical.size()) + " files and " +
                             database + " has " + std::to_string(physical.size()) +
                             ": the files cannot be paired; write the MOVE clauses by hand.");
    lines.push_back("restore database " + BackupDatabaseName("SQL", 0, database));
    lines.push_back("from disk = " + QuotedStr(backupFile) + " with replace,");
    for (size_t k = 0; k < logical.size(); ++k)
        lines.push_back("move " + QuotedStr(logical[k]) + " to " + QuotedStr(physical[k]) +
                        (k + 1 < logical.size() ? "," : ""));
    return Status::Ok();
}

std::vector<std::string> DatabaseCheckQuery(const std::string& database, const std::string& kind,
                                            int version, const std::string& op) {
    if (op == "LD" || op == "LT")
        return {"select distinct '1' from master..sysdatabases where name = " + QuotedStr(database)};
    return {"select distinct '1' from " + BackupDatabaseName(kind, version, database) + "..sysusers"};
}

std::vector<std::string> OnlineDatabaseScript(const std::string& database, int version) {
    return {"online database " + BackupDatabaseName("SYB", version, database), "go"};
}

std::string OracleTool(bool exportOp, int version) {
    if (version <= 90) return exportOp ? "exp" : "imp";
    return exportOp ? "expdp" : "impdp";
}

std::vector<std::string> OracleParameterLines(const OracleCompose& in) {
    // Dictionary names as Oracle reads them: a name that is not plain upper case goes in double quotes.
    const auto name = [](const std::string& n) { return n.empty() ? n : QuoteIdentifier("ORA", n); };
    const std::string user = name(in.user), fromUser = name(in.fromUser), table = name(in.table);
    if (in.version <= 90) {
        std::vector<std::string> out = {"USERID=" + user + "/" + kMaskedPassword + "@" + in.server,
                                        "FILE=" + in.file};
        if (in.exportOp) {
            out.push_back("DIRECT=Y ");
        } else {
            out.push_back("FROMUSER=" + fromUser);
            out.push_back("TOUSER=" + user);
        }
        if (in.singleTable) out.push_back("TABLES=" + table);
        return out;
    }
    std::vector<std::string> out = {"USERID=" + in.login + "/" + kMaskedPassword + "@" + in.server,
                                    "DUMPFILE=" + in.file, "DIRECTORY=DATA_PUMP_DIR"};
    if (in.exportOp) {
        out.push_back("#REUSE_DUMPFILES=Y");
        out.push_back(in.singleTable ? "TABLES=" + user + "." + table : "SCHEMAS=" + user);
    } else {
        out.push_back(in.singleTable ? "TABLES=" + fromUser + "." + table : "SCHEMAS=" + fromUser);
        if (!in.fromUser.empty() && in.fromUser != in.user)
            out.push_back("REMAP_SCHEMA=" + fromUser + ":" + user);
    }
    return out;
}

std::vector<std::string> OracleDirectoryQuery() {
    return {"select DIRECTORY_PATH from dba_directories where DIRECTORY_NAME='DATA_PUMP_DIR';"};
}

std::vector<std::string> OracleTableCountQuery(const std::string& user) {
    return {"select count(*) from all_tables where OWNER =" + QuotedStr(user) + ";"};
}

std::vector<std::string> OracleSessionQuery(const std::string& user) {
    return {"select sid,serial# ", "from v$session where USERNAME =" + QuotedStr(user) + ";"};
}

std::vector<std::string> OracleUserQuery(const std::string& user) {
    return {
        "select u.username,u.account_status,u.default_tablespace,",
        "u.temporary_tablespace,u.profile,nvl(q.tablespace_name,'SYSTEM'),nvl(q.max_bytes,0),u.password",
        "from dba_users u, dba_ts_quotas q ",
        "where u.username = q.username (+) ",
        "and u.username =" + QuotedStr(user),
        "order by 1 ; "};
}

std::vector<std::string> OracleRoleQuery(const std::string& user) {
    return {"select granted_role,admin_option,default_role", "from dba_role_privs",
            "where grantee = " + QuotedStr(user) + " order by 1;"};
}

std::vector<std::string> OraclePrivilegeQuery(const std::string& user) {
    return {"select privilege ", "from dba_sys_privs",
            "where grantee = " + QuotedStr(user) + " order by 1;"};
}

Status OracleUserDdl(const std::string& user, const std::vector<std::vector<std::string>>& userRows,
                     const std::vector<std::vector<std::string>>& roleRows,
                     const std::vector<std::vector<std::string>>& privilegeRows,
                     std::vector<std::string>& ddl) {
    ddl.clear();
    if (userRows.empty() || userRows[0].size() < 8 || Trim(userRows[0][7]).empty())
        return Status::Error("The definition of user " + user +
                             " could not be read (no row or no password hash): the user is not dropped.");
    // Every name is checked before any line is written: a refused one leaves the user as it is.
    const auto refused = [&user](const std::string& what, const std::string& value) {
        return Status::Error("The " + what + " \"" + value + "\" of user " + user +
                             " cannot go into a statement: the user is not dropped.");
    };
    const auto bad = [](const std::string& n) {
        for (const char c : n)
            if (static_cast<unsigned char>(c) < ' ' || c == '"') return true;
        return false;
    };
    if (bad(user)) return refused("name", user);
    for (const std::vector<std::string>& row : userRows)
        for (const size_t i : {size_t(2), size_t(3), size_t(4), size_t(5)})
            if (i < row.size() && bad(row[i])) return refused(i == 4 ? "profile" : "tablespace", row[i]);
    for (const std::vector<std::string>& row : roleRows)
        if (!row.empty() && bad(row[0])) return refused("role", row[0]);
    // A system privilege is words of the dictionary ("CREATE ANY TABLE"), never quoted.
    for (const std::vector<std::string>& row : privilegeRows)
        if (!row.empty())
            for (const char c : row[0])
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ' && c != '_')
                    return refused("privilege", row[0]);
    const auto name = [](const std::string& n) { return QuoteIdentifier("ORA", n); };
    const std::string u = name(user);
    const std::vector<std::string>& first = userRows[0];
    ddl.push_back("drop user " + u + " cascade ;");
    ddl.push_back("CREATE USER " + u + " IDENTIFIED BY VALUES " + QuotedStr(first[7]));
    ddl.push_back("DEFAULT TABLESPACE " + name(first[2]));
    ddl.push_back("TEMPORARY TABLESPACE " + name(first[3]));
    for (const std::vector<std::string>& row : userRows) {
        if (row.size() < 7 || Trim(row[5]).empty()) continue;
        long long bytes = 0;
        ReadInt(row[6], bytes);
        ddl.push_back(bytes < 0 ? "QUOTA UNLIMITED ON " + name(row[5])
                                : "QUOTA " + std::to_string(bytes / 1024 / 1024) + "M ON " + name(row[5]));
    }
    ddl.push_back("PROFILE " + name(first[4]));
    ddl.push_back(std::string("ACCOUNT ") + (first[1] == "OPEN" ? "UNLOCK" : "LOCK"));
    ddl.push_back(";");
    std::string roles;
    for (const std::vector<std::string>& row : roleRows) {
        if (row.empty() || row[0].empty()) continue;
        const bool admin = row.size() > 1 && row[1] == "YES";
        ddl.push_back("GRANT " + name(row[0]) + " TO " + u + (admin ? " WITH ADMIN OPTION ;" : ";"));
        roles += (roles.empty() ? "" : ",") + name(row[0]);
    }
    if (!roles.empty()) ddl.push_back("ALTER USER " + u + " DEFAULT ROLE " + roles + ";");
    for (const std::vector<std::string>& row : privilegeRows)
        if (!row.empty() && !row[0].empty()) ddl.push_back("GRANT " + row[0] + " TO " + u + " ;");
    return Status::Ok();
}

std::string DumpDirectoryOf(const std::vector<std::string>& lines) {
    std::string dir;
    for (const std::string& l : lines) {
        if (l.find("DIRECTORY_LOCATION") == std::string::npos) continue;
        const size_t eq = l.find('=');
        if (eq != std::string::npos) dir = Trim(l.substr(eq + 1));
    }
    return dir;
}

std::vector<ErrorRule> BackupErrorRules(ClientKind kind) { return ClientErrorWords(kind); }

ScriptFraming BackupFraming(ClientKind kind, const std::string& answerFile, bool quotedIdentifier) {
    ScriptFraming f;
    f.kind = kind;
    f.terminateOnlyWhenOpen = true;
    if (kind == ClientKind::Oracle) {
        f.outputFile = answerFile;
        f.separator = "~";
        f.lineSize = 1000;
        f.headings = false;
    } else {
        f.database = "master";
        // A set command and its "go" after the use lines.
        if (quotedIdentifier) f.rowLimit = "set quoted_identifier on";
    }
    return f;
}

OutputFilter BackupFilter(ClientKind kind) {
    OutputFilter f;
    f.separator = "~";
    f.frame = kind == ClientKind::Sybase ? OutputFilter::Frame::Both : OutputFilter::Frame::Keep;
    f.underline = OutputFilter::Underline::Dashes;
    f.dropRowCounts = true;
    f.trimTrailing = true;
    f.dropBlank = true;
    f.errors = BackupErrorRules(kind);
    return f;
}

std::optional<long long> AseProgressKb(const std::string& line, const std::string& database) {
    if (database.empty()) return std::nullopt;
    const size_t at = line.find(database + ":");
    if (at == std::string::npos) return std::nullopt;
    std::string rest = UpperCase(line.substr(at + database.size() + 1));
    const size_t kilo = rest.find("KILO");
    if (kilo == std::string::npos) return std::nullopt;
    long long v = 0;
    if (!ReadInt(rest.substr(0, kilo), v)) return std::nullopt;
    return v;
}

bool OracleTableLine(const std::string& line) { return line.find("ing table") != std::string::npos; }

bool HistoryEntry::Good() const { return outcome.empty() || outcome == "Process Complete"; }

std::string HistoryLine(const HistoryEntry& e) {
    std::string line = e.op + "," + e.server + ",\"" + e.name + "\",\"" + e.database + "\"," + e.duration +
                       ",\"" + e.when + "\"";
    if (!e.outcome.empty()) line += ",\"" + e.outcome + "\"";
    return line;
}

std::optional<HistoryEntry> ParseHistoryLine(const std::string& line) {
    StringList f;
    f.SetCommaText(line);
    if (f.Count() < 6) return std::nullopt;
    return HistoryEntry{f[0], f[1], f[2], f[3], f[4], f[5], f.Count() > 6 ? f[6] : std::string()};
}

LastRuns LastRunsOf(const std::vector<std::string>& lines, const std::string& op, const std::string& server,
                    const std::string& name) {
    LastRuns last;
    for (const std::string& line : lines) {
        const std::optional<HistoryEntry> e = ParseHistoryLine(line);
        if (!e || e->op != op || e->server != server || e->name != name) continue;
        (e->Good() ? last.good : last.failed) = e;
    }
    return last;
}

void SplitHistory(const std::vector<std::string>& lines, const HistoryEntry& of,
                  std::vector<HistoryEntry>* mine, std::vector<std::string>* others) {
    for (const std::string& line : lines) {
        const std::optional<HistoryEntry> e = ParseHistoryLine(line);
        if (e && e->op == of.op && e->server == of.server && e->name == of.name &&
            e->database == of.database) {
            if (mine) mine->push_back(*e);
        } else if (others) {
            others->push_back(line);
        }
    }
}

Status ReadHistoryFile(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    if (!FileExists(path)) return Status::Ok();
    return ReadTextLines(path, lines);
}

Status AppendHistoryLine(const std::string& path, const HistoryEntry& e) {
    SharedFileLock lock(path);
    if (!lock.ok()) return Status::Error(lock.Error());
    return AppendToFile(path, HistoryLine(e) + "\r\n");
}

Status ClearHistory(const std::string& path, const HistoryEntry& of) {
    return UpdateSharedFile(path, [&of](std::string& bytes, bool& write) {
        std::vector<HistoryEntry> mine;
        std::vector<std::string> others;
        SplitHistory(SplitTextLines(bytes), of, &mine, &others);
        write = !mine.empty();
        bytes = JoinCrLf(others);
        return Status::Ok();
    });
}

void RunGridHeaderMouseUp(StringGrid& grid, int row) {
    const int fixed = row == 0 ? 0 : 1;
    grid.SetFixedRows(fixed);
    grid.SetFixedCols(fixed);
}

int MssWithChoice(const std::vector<std::string>& lines, const std::vector<std::string>& captions) {
    int choice = -1;
    for (const std::string& option : WithOptions(lines))
        for (size_t c = 0; c < captions.size(); ++c)
            if (!captions[c].empty() && LowerCase(captions[c]) == option) choice = static_cast<int>(c);
    return choice;
}
