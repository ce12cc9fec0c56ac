#include "agent/scheduler/dumpload.h"

#include <cstdlib>

#include "agent/scheduler/jobscripts.h"
#include "common/odbc/odbc.h"
#include "common/session/bnrpassword.h"
#include "common/sqltext/dumpstatement.h"
#include "common/sqltext/retainedusers.h"
#include "common/sqltext/sessionkill.h"
#include "common/sqltext/sqltext.h"
#include "common/text/secrets.h"
#include "platform/text/strings.h"

namespace {

void Append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
    to.insert(to.end(), lines.begin(), lines.end());
}

struct CopyTable {
    const char* prefix;
    const char* table;
};

// The copies of a database's user tables in tempdb, each made once: a copy of a load that failed
// holds the users from before it.
std::vector<std::string> CopyLines(const std::string& jobId, const std::string& db,
                                   std::initializer_list<CopyTable> tables) {
    std::vector<std::string> lines = {"use master", "go"};
    for (const CopyTable& t : tables) {
        const std::string copy = "tempdb.." + std::string(t.prefix) + jobId;
        lines.push_back("if object_id('" + copy + "') is null");
        lines.push_back("select * into " + copy + " from " + db + ".." + t.table);
        lines.push_back("go");
    }
    return lines;
}

std::vector<std::string> AseRestore(const std::string& jobId, const std::string& db) {
    std::vector<std::string> l = {"use master", "go",        "exec sp_configure 'allow updates',1",
                                  "go",         "use " + db, "go"};
    for (const char* t : {"sysalternates", "sysusers ", "sysprotects ", "sysroles", "sysattributes"})
        l.push_back("delete from  " + db + ".." + t);
    l.push_back("go");
    l.push_back("insert into " + db + "..sysusers    select * from tempdb..AGU_" + jobId);
    l.push_back("insert into " + db + "..sysprotects select * from tempdb..AGUP_" + jobId);
    l.push_back("insert into " + db + "..sysroles    select * from tempdb..AGUR_" + jobId);
    l.push_back("insert into " + db + "..sysalternates select * from tempdb..AGUA_" + jobId);
    l.push_back("insert into " + db + "..sysattributes select * from tempdb..AGUB_" + jobId);
    Append(l, {"go", "exec sp_configure 'allow updates',0", "go"});
    return l;
}

}  // namespace

DumpLoadPlan PlanDumpLoad(const CurrentJob& job, const DumpLoadDefinition& def, const DateTime& now,
                          const std::string& passwordAlphabet) {
    DumpLoadPlan p;
    const bool oracle = job.serverType == "ORA";
    p.kind = job.dumpLoadKind;
    p.devType = def.devtype;
    p.flagA = oracle ? def.orauser : def.onlinedb;
    p.flagB = oracle ? def.orapass : def.agu;
    p.log.push_back("Get Dump/Load SQL " + def.name + "," + job.dumpLoadKind);
    // The statement the window's Run sends: with the saved compression level, acting on the database
    // or user it names (which the definition's must be), the date suffix in every file.
    std::vector<std::string> statement;
    if (Status composed = WithCompressionLevel(def.lines, def.cmptype, def.cmplevel, statement);
        !composed) {
        p.failure = composed.message();
        return p;
    }
    std::string target;
    const Status named = oracle ? RunOracleUser(statement, p.kind == "I", def.orauser, target)
                                : RunDatabase(statement, job.serverType, def.dbname, target);
    if (!named) {
        p.failure = named.message();
        return p;
    }
    p.command = oracle ? def.dbname : target;
    p.importUser = oracle ? target : p.flagA;
    std::vector<std::string> lines =
        PlaceFileSuffix(statement, {def.suffix, DateSuffix(def.suffix, now)}, job.serverType);
    // A load that only lists or reads its dump ends no session and keeps nothing: it runs as a log
    // load does, its script alone.
    const bool optionOnly = p.kind == "LD" && OptionOnlyLoad(statement);
    if (optionOnly) {
        p.kind = "LT";
        p.flagA = p.flagB = "N";
        p.log.push_back("-- Load Database with listing options only, no session is killed");
    }
    const std::string db = QuoteIdentifier(job.serverType, target, std::atoi(job.version.c_str()));
    // ASE before 15.0 delimits a name in double quotes, which it reads only so; a file in double
    // quotes then needs single ones.
    const bool quotedIdentifier =
        db != target && QuotesInDoubleQuotes(job.serverType, std::atoi(job.version.c_str()));
    if (quotedIdentifier) lines = SingleQuotedFiles(lines);
    std::vector<std::string> framed;
    if (job.serverType == "SYB" || job.serverType == "SQL") {
        framed = {"use master", "go"};
        Append(framed, lines);
        framed.push_back("go");
    } else {
        framed = lines;
        framed.push_back("LOG=" + job.param2);
    }
    // The workbench keeps USERID's password masked: the parameter file (0600) gets the job's own for
    // its login, else the one kept with the definition.
    std::vector<std::string> parameterFile = framed;
    if (oracle) {
        if (Status filled = FillUseridPasswords(framed, job.login, job.password,
                                                DefinitionPassword(def, passwordAlphabet), parameterFile);
            !filled) {
            p.failure = "password_not_stored.." + def.orauser;
            parameterFile = framed;
        }
    }
    // As the window's Run: only a database load is brought online and keeps its users (a dump's
    // definition may carry the boxes checked).
    const bool online = p.kind == "LD" && p.flagA == "Y", keepUsers = p.kind == "LD" && p.flagB == "Y";
    if (job.serverType == "SYB" && (online || keepUsers)) {
        if (keepUsers)
            p.script = CopyLines(job.jobId, db,
                                 {{"AGU_", "sysusers "},
                                  {"AGUP_", "sysprotects "},
                                  {"AGUA_", "sysalternates"},
                                  {"AGUR_", "sysroles"},
                                  {"AGUB_", "sysattributes"}});
        Append(p.script, framed);
        if (online) Append(p.script, {"use master", "go", "online database " + db, "go"});
        if (keepUsers) Append(p.script, AseRestore(job.jobId, db));
    } else if (job.serverType == "SQL" && keepUsers &&
               !MssRetainedUsersProblem(std::atoi(job.version.c_str())).empty()) {
        // Refused before anything runs, as the window's Run refuses it.
        p.script = parameterFile;
        p.failure = "retain_users_read_only_catalogue.." + target;
    } else if (job.serverType == "SQL" && keepUsers) {
        // The copies run on their own, so the users are saved to a file before anything is loaded.
        // 'allow updates' is no advanced option up to SQL Server 2000: the advanced options stay as
        // they are.
        p.beforeBcp = CopyLines(job.jobId, db, {{"AGU_", "sysusers "}, {"AGUP_", "syspermissions "}});
        p.script = framed;
        Append(p.script,
               {"use master", "go", "exec sp_configure 'allow updates',1", "reconfigure with override",
                "go", "use " + db, "go", "delete from " + db + "..sysusers ",
                "delete from " + db + "..syspermissions ",
                "insert into " + db + "..syspermissions select * from tempdb..AGUP_" + job.jobId, "go"});
        const std::string data = job.jobId + ".bcp8";
        p.bcpSteps = {{{"tempdb", "", "AGU_" + job.jobId}, "out", data},
                      {{target, "", "sysusers"}, "in", data}};
        p.afterBcp = {"use master", "go", "exec sp_configure 'allow updates',0",
                      "reconfigure with override", "go"};
    } else {
        p.script = parameterFile;
    }
    if (quotedIdentifier) p.script.insert(p.script.begin(), {"set quoted_identifier on", "go"});
    p.definition = framed;
    p.wholeUserImport = oracle && p.devType == "A" && p.kind == "I";
    // The user is written bare into the drop and create script.
    if (p.wholeUserImport && !IsPlainIdentifier(p.importUser))
        p.failure = "invalid_import_user.." + p.importUser;
    std::vector<std::string> finalLog = {"Final DumpLoad SQL:"};
    Append(finalLog, p.beforeBcp);
    // The Oracle parameter file as the definition holds it, its passwords masked.
    Append(finalLog, oracle ? MaskUseridLines(p.script) : p.script);
    for (const std::string& line : finalLog) p.log.push_back(MaskSecrets(line));
    // An Oracle definition's flag B is the import user's password.
    p.log.push_back("online agu imptype impuser: " + p.flagA + "," + (oracle ? "****" : p.flagB) + "," +
                    p.devType + "," + p.importUser);
    if (p.kind == "LD") {
        p.log.push_back("-- Load Database , killing processes");
        // Each session with its login, host and start, so the kill reaches only the one listed.
        p.sessionList = {"use master", "go"};
        Append(p.sessionList, KillTargetsSql(job.serverType, std::atoi(job.version.c_str()),
                                             "db_name(dbid) = " + SqlLiteral(target)));
        p.sessionList.push_back("go");
    } else if (p.kind == "I" && p.devType == "A") {
        p.log.push_back("-- Import All , killing processes");
        p.kind = "IA";
        p.sessionList = {
            "select s.sid,s.serial# from v$SESSION s where s.username = " + SqlLiteral(p.importUser), ";",
            "exit"};
    }
    return p;
}

std::vector<std::string> OracleUserQueries(const std::string& user) {
    const std::string u = SqlLiteral(user);
    return {
        "select u.username,u.account_status,u.default_tablespace,"
        "u.temporary_tablespace,u.profile,nvl(q.tablespace_name,'SYSTEM'),nvl(q.max_bytes,0),u.password "
        "from dba_users u, dba_ts_quotas q where u.username = q.username (+) and u.username =" +
            u + " order by 1",
        "select granted_role,admin_option,default_role from dba_role_privs where grantee = " + u +
            " order by 1",
        "select privilege from dba_sys_privs where grantee = " + u + " order by 1"};
}

namespace {

bool HoldsLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

// A role or profile: the predefined ones are keywords Oracle takes bare (CONNECT, RESOURCE, DEFAULT),
// so one word of capitals, digits, "_", "$" and "#" stays as it is; any other name is quoted.
std::string RoleName(const std::string& name) {
    const bool word =
        IsPlainIdentifier(name) && UpperCase(name) == name && name.find('@') == std::string::npos;
    return word ? name : QuoteIdentifier("ORA", name);
}

// A system privilege is words of capitals and "_" with single blanks ("CREATE ANY TABLE").
bool PrivilegeWords(const std::string& privilege) {
    if (privilege.empty() || privilege.front() == ' ' || privilege.back() == ' ' ||
        privilege.find("  ") != std::string::npos)
        return false;
    return privilege.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_ ") == std::string::npos;
}

}  // namespace

Status OracleUserScript(const std::string& jobId, const std::string& user, const DictionaryRows& userRows,
                        const DictionaryRows& roleRows, const DictionaryRows& privilegeRows,
                        std::vector<std::string>& s) {
    s.clear();
    auto field = [](const std::vector<std::string>& row, size_t i) { return i < row.size() ? row[i] : ""; };
    // From Oracle 11g the column is usually empty: without the hash the user could not be made again.
    if (userRows.empty() || Trim(field(userRows[0], 7)).empty())
        return Status::Error("The definition of user " + user +
                             " could not be read (no row or no password hash): the user is not dropped.");
    // A line break would start a command of sqlplus's own; a double quote would end a quoted name.
    bool unwritable = false;
    for (const std::vector<std::string>& row : userRows)
        for (size_t i = 0; i < row.size(); ++i)
            unwritable |= HoldsLineBreak(row[i]) || (i != 7 && row[i].find('"') != std::string::npos);
    for (const std::vector<std::string>& row : roleRows)
        unwritable |= HoldsLineBreak(field(row, 0)) || field(row, 0).find('"') != std::string::npos;
    for (const std::vector<std::string>& row : privilegeRows)
        unwritable |= !field(row, 0).empty() && !PrivilegeWords(field(row, 0));
    if (unwritable)
        return Status::Error(
            "The definition of user " + user +
            " holds a name that cannot be written into its script: the user is not dropped.");
    const std::string name = QuoteIdentifier("ORA", user);
    s = {"spool " + jobId + ".sql82.out", "drop user " + name + " cascade ;"};
    std::string profile, account;
    for (size_t r = 0; r < userRows.size(); ++r) {
        const std::vector<std::string>& row = userRows[r];
        const long long bytes = std::atoll(field(row, 6).c_str());
        const std::string quota = bytes < 0 ? "UNLIMITED" : std::to_string(bytes / 1024 / 1024);
        account = field(row, 1) == "OPEN" ? "UNLOCK" : "LOCK";
        profile = field(row, 4);
        if (r == 0) {
            s.push_back("CREATE USER " + name + " IDENTIFIED BY VALUES " + SqlLiteral(field(row, 7)));
            s.push_back("DEFAULT TABLESPACE " + QuoteIdentifier("ORA", field(row, 2)));
            s.push_back("TEMPORARY TABLESPACE " + QuoteIdentifier("ORA", field(row, 3)));
        }
        if (!field(row, 5).empty()) {
            const std::string space = QuoteIdentifier("ORA", field(row, 5));
            s.push_back(quota == "UNLIMITED" ? "QUOTA UNLIMITED ON " + space
                                             : "QUOTA " + quota + "M ON " + space);
        }
    }
    s.push_back("PROFILE " + RoleName(profile));
    s.push_back("ACCOUNT " + account);
    s.push_back(";");
    std::string roles;
    for (const std::vector<std::string>& row : roleRows) {
        if (field(row, 0).empty()) continue;
        const std::string role = RoleName(field(row, 0));
        roles += "," + role;
        s.push_back(field(row, 1) == "YES" ? "GRANT " + role + " TO " + name + " WITH ADMIN OPTION ;"
                                           : "GRANT " + role + " TO " + name + ";");
    }
    if (!roles.empty()) s.push_back("ALTER USER " + name + " DEFAULT ROLE " + roles.substr(1) + ";");
    for (const std::vector<std::string>& row : privilegeRows)
        if (!field(row, 0).empty()) s.push_back("GRANT " + field(row, 0) + " TO " + name + " ;");
    s.push_back("exit");
    return Status::Ok();
}

Status ReadDictionary(const std::string& connection, const std::vector<std::string>& sql,
                      std::vector<DictionaryRows>& answers) {
    answers.clear();
    OdbcConnection db;
    if (Status connected = db.Connect(connection, 30); !connected) return connected;
    for (const std::string& select : sql) {
        CollectingSink sink;
        const OdbcRunResult run = db.Execute(select, sink);
        if (!run.status.ok()) return run.status;
        DictionaryRows rows;
        for (const CollectingSink::ResultSet& set : sink.resultSets)
            for (const OdbcRow& row : set.rows) {
                std::vector<std::string> values;
                for (const OdbcValue& v : row) values.push_back(v.value_or(""));
                rows.push_back(std::move(values));
            }
        answers.push_back(std::move(rows));
    }
    return Status::Ok();
}
