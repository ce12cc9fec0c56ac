#include "explorer/dbeclient.h"

#include <filesystem>

#include "common/client/clientoutput.h"
#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace fs = std::filesystem;

std::optional<ClientKind> ClientKindOfGroup(const std::string& dbmsName) {
    if (dbmsName == "SYBASE") return ClientKind::Sybase;
    if (dbmsName == "REPSYBASE") return ClientKind::RepServer;
    if (dbmsName == "SQLSERVER") return ClientKind::SqlServer;
    if (dbmsName == "ORACLE") return ClientKind::Oracle;
    return std::nullopt;
}

std::vector<std::string> DbeClientScript(const DbeClientInput& in) {
    std::vector<std::string> script = in.buffer;
    const bool isqlFamily = in.dbmsName == "SYBASE" || in.dbmsName == "REPSYBASE";
    if ((isqlFamily && in.titleMode >= 0 && in.titleMode <= 2) || in.dbmsName == "SQLSERVER") {
        if (script.size() > 1 && GoTextCount(script.back()) == 0) script.push_back("go");
    }
    if (in.dbmsName == "ORACLE") {
        ScriptFraming framing = SqlPlusFraming(in.outputFile, "^", in.titleMode != 0);
        framing.version = in.serverVersion;
        return FrameClientScript(script, framing);
    }
    if ((in.dbmsName == "SYBASE" || in.dbmsName == "SQLSERVER") && !Trim(in.database).empty()) {
        const std::string typeCode = in.dbmsName == "SYBASE" ? "SYB" : "SQL";
        const std::vector<std::string> use = UseDatabaseLines(typeCode, in.database, in.serverVersion);
        script.insert(script.begin(), use.begin(), use.end());
    }
    return script;
}

std::string SqlServerClientProgram(const std::string& osqlPath, int serverVersion) {
    if (serverVersion > 70 || osqlPath.empty()) return osqlPath;
    return (fs::path(osqlPath).parent_path() / "isql").string();
}

namespace {

// Leaves out what the client does not list: an option it does not know makes it print its usage and
// run nothing.
ClientInvocation OnlyTakenOptions(ClientInvocation inv, ClientKind kind) {
    std::erase_if(inv.args, [&](const std::string& a) { return !ClientTakesOption(kind, inv.program, a); });
    return inv;
}

std::optional<ClientInvocation> DbeClientInvocationAsAsked(const DbeClientInput& in) {
    const std::string script = "-i" + in.scriptFile;
    const std::string output = "-o" + in.outputFile;
    if (in.titleMode == 3) return std::nullopt;
    if (in.dbmsName == "SYBASE" || in.dbmsName == "REPSYBASE") {
        if (in.titleMode == 2) {
            // The RSSD is a database of an ASE.
            std::vector<std::string> args = {
                "-n", "-s^", "-b", "-w8000", "-U" + in.rssdLogin, "-S" + in.rssdServer};
            for (const std::string& option : PasswordEncryptionOptions(ClientKind::Sybase, in.isql))
                args.push_back(option);
            args.insert(args.end(), {script, output});
            return ClientInvocation{in.isql, args, in.rssdPassword + "\n"};
        }
        std::vector<std::string> args = {"-U" + in.login, "-S" + in.server};
        for (const std::string& option :
             PasswordEncryptionOptions(*ClientKindOfGroup(in.dbmsName), in.isql))
            args.push_back(option);
        args.push_back("-n");
        if (in.titleMode == 0) args.push_back("-b");
        args.insert(args.end(), {"-w8000", "-s^", script, output});
        return ClientInvocation{in.isql, args, in.password + "\n"};
    }
    if (in.dbmsName == "SQLSERVER") {
        std::vector<std::string> args = {"-U" + in.login, "-S" + in.server, "-n"};
        if (in.titleMode == 0) args.push_back("-h-1");
        args.insert(args.end(), {"-w8000", "-s^", script, output});
        return ClientInvocation{SqlServerClientProgram(in.osql, in.serverVersion), args,
                                in.password + "\n"};
    }
    if (in.dbmsName == "ORACLE")
        return ClientInvocation{
            in.sqlplus,
            {"/nolog"},
            SqlPlusConnect(in.login, in.password, in.server, false) + "\n" + SqlPlusScriptInput(in.scriptFile)};
    return std::nullopt;
}

}  // namespace

std::optional<ClientInvocation> DbeClientInvocation(const DbeClientInput& in) {
    std::optional<ClientInvocation> inv = DbeClientInvocationAsAsked(in);
    const std::optional<ClientKind> kind = ClientKindOfGroup(in.dbmsName);
    if (inv && kind) return OnlyTakenOptions(std::move(*inv), *kind);
    return inv;
}

bool DbeHeadingsLeftIn(const DbeClientInput& in) {
    if (in.titleMode != 0 && in.titleMode != 2) return false;
    if (in.dbmsName != "SYBASE" && in.dbmsName != "REPSYBASE") return false;
    return !ClientTakesOption(ClientKind::Sybase, in.isql, "-b");
}

namespace {

bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }
bool EndsWith(const std::string& s, const std::string& p) {
    return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

bool IsSeparatorLine(const std::string& line, bool isqlFamily) {
    if (isqlFamily) return (StartsWith(line, "^-") && EndsWith(line, "-^")) || StartsWith(line, "?-");
    return !line.empty() && line.front() == '-' && line.back() == '-';
}

}  // namespace

DbeClientOutput FilterDbeClientOutput(const std::vector<std::string>& raw, const std::string& dbmsName,
                                      bool keepBlankLines, bool watchErrors, bool dropHeadings) {
    const bool isqlFamily = dbmsName == "SYBASE" || dbmsName == "REPSYBASE";
    const std::vector<ErrorRule> rules =
        ClientErrorWords(ClientKindOfGroup(dbmsName).value_or(ClientKind::Sybase));
    DbeClientOutput out;
    ErrorLineCollector errors;
    // sqlplus runs at the framing's line size: a row it wrapped there is read whole.
    const std::vector<std::string> joined =
        dbmsName == "ORACLE" ? JoinSqlPlusLines(raw) : std::vector<std::string>();
    for (std::string line : dbmsName == "ORACLE" ? joined : raw) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (IsSeparatorLine(line, isqlFamily)) {
            // The line above the dashes is the headings the client could not be told to leave out.
            if (dropHeadings && !out.lines.empty()) {
                const std::string& heading = out.lines.back();
                std::erase(errors.lines, heading);
                out.lines.pop_back();
            }
            continue;
        }
        // isql frames every data row with the separator: a value reading "error:" is no error.
        const bool framedRow = isqlFamily && !line.empty() && line[0] == '^';
        if (watchErrors) errors.Add(line, !framedRow && IsErrorLine(line, rules), framedRow);
        if (Trim(line).empty() && !keepBlankLines) continue;
        if (IsRowCountLine(line)) continue;
        out.lines.push_back(line);
    }
    // One error each: a server message with the lines that say why.
    out.errorLines = ErrorMessages(errors.lines);
    return out;
}
