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
        if (row.empty() || row[0].empty() || row[0].find('.') != std::string::npos) continue;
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

namespace {

// An sp_dboption name's "set" clause, on and off.
struct AlterSetting {
    const char* option;
    const char* on;
    const char* off;
};

const AlterSetting kAlterSettings[] = {
    {"ansi null default", "ANSI_NULL_DEFAULT ON", "ANSI_NULL_DEFAULT OFF"},
    {"ansi nulls", "ANSI_NULLS ON", "ANSI_NULLS OFF"},
    {"ansi padding", "ANSI_PADDING ON", "ANSI_PADDING OFF"},
    {"ansi warnings", "ANSI_WARNINGS ON", "ANSI_WARNINGS OFF"},
    {"arithabort", "ARITHABORT ON", "ARITHABORT OFF"},
    {"auto close", "AUTO_CLOSE ON", "AUTO_CLOSE OFF"},
    {"auto create statistics", "AUTO_CREATE_STATISTICS ON", "AUTO_CREATE_STATISTICS OFF"},
    {"auto shrink", "AUTO_SHRINK ON", "AUTO_SHRINK OFF"},
    {"autoshrink", "AUTO_SHRINK ON", "AUTO_SHRINK OFF"},
    {"auto update statistics", "AUTO_UPDATE_STATISTICS ON", "AUTO_UPDATE_STATISTICS OFF"},
    {"concat null yields null", "CONCAT_NULL_YIELDS_NULL ON", "CONCAT_NULL_YIELDS_NULL OFF"},
    {"cursor close on commit", "CURSOR_CLOSE_ON_COMMIT ON", "CURSOR_CLOSE_ON_COMMIT OFF"},
    {"db chaining", "DB_CHAINING ON", "DB_CHAINING OFF"},
    {"dbo use only", "RESTRICTED_USER", "MULTI_USER"},
    {"default to local cursor", "CURSOR_DEFAULT LOCAL", "CURSOR_DEFAULT GLOBAL"},
    {"numeric roundabort", "NUMERIC_ROUNDABORT ON", "NUMERIC_ROUNDABORT OFF"},
    {"offline", "OFFLINE", "ONLINE"},
    {"quoted identifier", "QUOTED_IDENTIFIER ON", "QUOTED_IDENTIFIER OFF"},
    {"read only", "READ_ONLY", "READ_WRITE"},
    {"recursive triggers", "RECURSIVE_TRIGGERS ON", "RECURSIVE_TRIGGERS OFF"},
    {"select into/bulkcopy", "RECOVERY BULK_LOGGED", "RECOVERY FULL"},
    {"single user", "SINGLE_USER", "MULTI_USER"},
    {"torn page detection", "TORN_PAGE_DETECTION ON", "TORN_PAGE_DETECTION OFF"},
    {"trunc. log on chkpt.", "RECOVERY SIMPLE", "RECOVERY FULL"},
};

// The replication options and sp_replicationdboption's names for them.
const std::pair<const char*, const char*> kReplicationOptions[] = {
    {"published", "publish"}, {"merge publish", "merge publish"}, {"subscribed", "subscribe"}};

}  // namespace

std::vector<std::string> SetDbOptionSql(const std::string& kind, const std::string& database,
                                        const std::string& option, bool on, int version) {
    if (kind == "SQL" && version >= kAlterDatabaseOptionsVersion) {
        const std::string name = LowerCase(Trim(option));
        for (const AlterSetting& s : kAlterSettings)
            if (name == s.option)
                return {"use master", "go",
                        "alter database " + QuoteIdentifier(kind, database, version) + " set " +
                            (on ? s.on : s.off)};
        for (const auto& [listed, replication] : kReplicationOptions)
            if (name == listed)
                return {"use master", "go",
                        "exec sp_replicationdboption " + QuotedStr(database) + "," +
                            QuotedStr(replication) + (on ? ",'true'" : ",'false'")};
        return {};
    }
    std::vector<std::string> sql = {
        "use master", "go",
        "sp_dboption " + QuotedStr(database) + "," + QuotedStr(option) + (on ? ",true" : ",false"), "go"};
    // The checkpoint in the database, named as the server of `version` reads it.
    const std::vector<std::string> use = UseDatabaseLines(kind, database, version);
    sql.insert(sql.end(), use.begin(), use.end());
    sql.push_back("checkpoint");
    return sql;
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
