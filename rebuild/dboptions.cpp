#include "rebuild/dboptions.h"

#include <algorithm>
#include <filesystem>

#include "common/sqltext/sqltext.h"
#include "common/text/fields.h"
#include "platform/text/stringlist.h"
#include "platform/text/strings.h"
#include "schema/databases.h"

std::vector<std::string> DbOptionMasksSql(const std::string& kind) {
    const std::string groups = kind == "SYB" ? "('D','D2','D3')" : "('D','D2')";
    return {"select type,number from master..spt_values where type in " + groups +
            " and name ='ALL SETTABLE OPTIONS'"};
}

DbOptionMasks ReadDbOptionMasks(const std::vector<std::vector<std::string>>& rows) {
    DbOptionMasks masks;
    for (const auto& row : rows) {
        if (row.size() < 2) continue;
        int value = 0;
        if (!TryStrToInt(row[1], value)) continue;
        if (row[0] == "D")
            masks.d = value;
        else if (row[0] == "D2")
            masks.d2 = value;
        else if (row[0] == "D3")
            masks.d3 = value;
    }
    return masks;
}

std::vector<std::string> DbOptionListSql(const std::string& kind, const DbOptionMasks& masks) {
    const std::string d = IntToStr(masks.d), d2 = IntToStr(masks.d2), d3 = IntToStr(masks.d3);
    const bool ase = kind == "SYB";
    const std::string notAll = ase ? "\tand name != 'ALL SETTABLE OPTIONS'"
                                   : "\tand name not in ('ALL SETTABLE OPTIONS','DATABASE OPTIONS',"
                                     "'DATABASE STATUS')";
    std::vector<std::string> sql = {"select " + WholeNameSql(kind, "name") + "  ",
                                    "from master.dbo.spt_values ",
                                    "where ((type = 'D' ",
                                    "\tand number & " + d + " = number",
                                    notAll,
                                    "\tand number & " + d + " != " + d + ")",
                                    "    or (type = 'D2'",
                                    "\tand number & " + d2 + " = number",
                                    notAll};
    if (ase) {
        sql.insert(sql.end(),
                   {"\tand number & " + d2 + " != " + d2 + ")", "    or (type = 'D3' ",
                    "\tand number & " + d3 + " = number", "\tand name != 'ALL SETTABLE OPTIONS'))"});
    } else {
        sql.push_back("\tand number & " + d2 + " != " + d2 + "))");
    }
    sql.push_back("order by name ");
    return sql;
}

std::vector<std::string> DbOptionNames(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) {
        if (row.empty() || row[0].empty()) continue;
        names.push_back(row[0]);
    }
    return names;
}

std::vector<std::string> DbOptionsSetSql(const std::string& kind, const std::string& database,
                                         const DbOptionMasks& masks) {
    return DatabaseOptionsSql(kind, database, masks.d, masks.d2);
}

std::vector<std::string> DbOptionsD3SetSql(const std::string& database, long long maskD3) {
    const std::string d3 = IntToStr(maskD3);
    return {"select " + WholeNameSql("SYB", "v.name") +
                " from master.dbo.spt_values v, master..sysdatabases d ",
            "where v.type = 'D3' and v.number & " + d3 + " = v.number and v.number != 0",
            "and v.name != 'ALL SETTABLE OPTIONS'",
            "and d.name = " + QuotedStr(database) + " and d.status3 & v.number = v.number", "order by 1"};
}

std::vector<std::string> SetDbOptionSql(const std::string& kind, const std::string& database,
                                        const std::string& option, bool on, int version) {
    if (kind == "SQL" && version >= kAlterDatabaseOptionsVersion) {
        const std::vector<std::string> set = DatabaseOptionLines(kind, database, option, on, version);
        if (set.empty()) return {};
        std::vector<std::string> sql = {"use master", "go"};
        sql.insert(sql.end(), set.begin(), set.end());
        return sql;
    }
    std::vector<std::string> sql = {"use master", "go",
                                    "sp_dboption " + SqlLiteral(kind, database) + "," +
                                        SqlLiteral(kind, option) + (on ? ",true" : ",false"),
                                    "go"};
    // A database taken offline cannot be used: the change is made, and "use" would only fail after it.
    if (on && LowerCase(Trim(option)) == "offline") return sql;
    // The checkpoint in the database, named as the server of `version` reads it.
    const std::vector<std::string> use = UseDatabaseLines(kind, database, version);
    sql.insert(sql.end(), use.begin(), use.end());
    sql.push_back("checkpoint");
    return sql;
}

std::vector<std::string> DbOptionStateSql(const std::string& database) {
    return {"select recovery_model_desc,user_access_desc,state_desc,is_read_only", "from sys.databases",
            "where name = " + SqlLiteral("SQL", database)};
}

DbOptionState ReadDbOptionState(const std::vector<std::vector<std::string>>& rows) {
    DbOptionState state;
    for (const auto& row : rows) {
        if (row.size() < 4) continue;
        state.read = true;
        state.recovery = UpperCase(Trim(row[0]));
        state.userAccess = UpperCase(Trim(row[1]));
        state.state = UpperCase(Trim(row[2]));
        state.readOnly = Trim(row[3]) == "1";
    }
    return state;
}

bool DbOptionReadsState(const std::string& kind, const std::string& option, int version) {
    if (kind != "SQL" || version < kAlterDatabaseOptionsVersion) return false;
    const std::string name = LowerCase(Trim(option));
    for (const char* shared : {"select into/bulkcopy", "trunc. log on chkpt.", "single user",
                               "dbo use only", "offline", "read only"})
        if (name == shared) return true;
    return false;
}

namespace {

DbOptionPlan Nothing(const std::string& why) {
    DbOptionPlan p;
    p.nothing = why;
    return p;
}

DbOptionPlan Refused(const std::string& why) {
    DbOptionPlan p;
    p.refusal = why;
    return p;
}

DbOptionPlan Send(const std::string& database, int version, const std::string& clause, bool terminates) {
    DbOptionPlan p;
    p.statements = {"use master", "go",
                    "alter database " + QuoteIdentifier("SQL", database, version) + " set " + clause};
    p.terminates = terminates;
    return p;
}

}  // namespace

DbOptionPlan PlanDbOptionChange(const std::string& database, const std::string& option, bool on,
                                int version, const DbOptionState& s) {
    const std::string name = LowerCase(Trim(option));
    const std::string db = "The database " + database;
    if (!s.read) return Refused(db + " was not found: nothing is changed");
    const auto send = [&](const std::string& clause, bool terminates = false) {
        return Send(database, version, clause, terminates);
    };
    // Two options of the old procedure share one setting now: the change is worked out from what the
    // server holds, so one option never undoes the other.
    if (name == "select into/bulkcopy") {
        if (s.recovery == "SIMPLE")
            return Nothing(db +
                           " uses the SIMPLE recovery model ('trunc. log on chkpt.'): bulk copies are "
                           "minimally logged there already");
        if (on)
            return s.recovery == "BULK_LOGGED" ? Nothing(db + " uses BULK_LOGGED already")
                                               : send("RECOVERY BULK_LOGGED");
        return s.recovery == "BULK_LOGGED" ? send("RECOVERY FULL")
                                           : Nothing(db + " uses " + s.recovery + " already");
    }
    if (name == "trunc. log on chkpt.") {
        if (on)
            return s.recovery == "SIMPLE" ? Nothing(db + " uses SIMPLE already") : send("RECOVERY SIMPLE");
        return s.recovery == "SIMPLE" ? send("RECOVERY FULL")
                                      : Nothing(db + " uses " + s.recovery + " already");
    }
    if (name == "single user" || name == "dbo use only") {
        const bool single = name == "single user";
        const std::string mine = single ? "SINGLE_USER" : "RESTRICTED_USER";
        const std::string other = single ? "RESTRICTED_USER" : "SINGLE_USER";
        if (on) {
            if (s.userAccess == mine) return Nothing(db + " is " + mine + " already");
            if (s.userAccess == other)
                return Refused(db + " is " + other + " ('" + (single ? "dbo use only" : "single user") +
                               "'), which " + mine + " would end: clear that option first");
            return send(mine, true);
        }
        return s.userAccess == mine ? send("MULTI_USER", true)
                                    : Nothing(db + " is " + s.userAccess + " already");
    }
    if (name == "offline") {
        if (on) return s.state == "OFFLINE" ? Nothing(db + " is OFFLINE already") : send("OFFLINE", true);
        return s.state == "OFFLINE" ? send("ONLINE", true) : Nothing(db + " is " + s.state + " already");
    }
    if (name == "read only") {
        if (on) return s.readOnly ? Nothing(db + " is READ_ONLY already") : send("READ_ONLY", true);
        return s.readOnly ? send("READ_WRITE", true) : Nothing(db + " is READ_WRITE already");
    }
    DbOptionPlan p;
    p.statements = SetDbOptionSql("SQL", database, option, on, version);
    return p;
}

std::vector<std::string> WithTermination(const std::vector<std::string>& statements, bool rollBack) {
    std::vector<std::string> out = statements;
    if (!out.empty()) out.back() += rollBack ? " WITH ROLLBACK IMMEDIATE" : " WITH NO_WAIT";
    return out;
}

std::string DbOptionSetMessage(bool on) {
    return std::string("DBOption has been set to < ") + (on ? "true" : "false") + " > ";
}

DbOptionRun RunDbOptionQuery(const ClientLogin& login, const std::vector<std::string>& statements,
                             const std::string& scriptFile, const std::string& outputFile,
                             const std::string& workDir, const std::atomic<bool>* cancel) {
    DbOptionRun run;
    ClientScriptRequest request;
    request.login = login;
    request.statements = statements;
    request.scriptFile = scriptFile;
    request.outputFile = outputFile;
    request.noPrompts = true;
    OutputFilter filter = RunScriptFilter(login.kind);
    // "^-" and "--" lines are rules, never rows.
    filter.underline = OutputFilter::Underline::Dashes;
    request.filter = filter;
    ClientRunOptions options;
    options.workDir = workDir;
    options.cancel = cancel;
    const ClientRunResult result = RunClientScript(request, options);
    std::error_code ec;
    for (const std::string& f : {scriptFile, outputFile}) {
        std::filesystem::remove(workDir.empty() ? f : workDir + "/" + f, ec);
    }
    if (!result.status.ok()) {
        run.failed = true;
        run.failure = result.status.message();
        return run;
    }
    run.lines = result.lines;
    run.failed = result.error;
    if (run.failed) {
        // The output file may hold nothing of the failure: what the client said on its console, or
        // else its exit, is what the box shows.
        std::vector<std::string> said = result.errorLines;
        StringList console;
        console.SetText(result.consoleText);
        for (int i = 0; i < console.Count(); ++i)
            if (!Trim(console[i]).empty()) said.push_back(TrimRight(console[i]));
        for (const std::string& e : said)
            if (std::find(run.lines.begin(), run.lines.end(), e) == run.lines.end()) run.lines.push_back(e);
        if (run.lines.empty()) run.lines.push_back(ClientFailureText(result));
        return run;
    }
    for (const std::string& line : result.lines) {
        StringList fields;
        SplitResultRow(line, fields);
        std::vector<std::string> row;
        for (int i = 0; i < fields.Count(); ++i) row.push_back(fields[i]);
        run.rows.push_back(std::move(row));
    }
    return run;
}
