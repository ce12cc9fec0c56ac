#include "etl/etlrun.h"

#include <filesystem>

#include "common/client/clientoutput.h"
#include "common/client/clientrunner.h"
#include "common/odbc/oraclesql.h"
#include "common/session/connectionstrings.h"
#include "common/sqltext/sqltext.h"
#include "common/text/fields.h"
#include "common/text/secrets.h"
#include "common/transfer/odbctransfer.h"
#include "platform/files/files.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"

namespace fs = std::filesystem;

namespace {

std::string TypeOfKind(const std::string& kindCode) {
    if (kindCode == "S") return "SYB";
    if (kindCode == "M") return "SQL";
    if (kindCode == "O") return "ORA";
    return {};
}

std::string DriverOfKind(const std::string& kindCode, const EtlConnections& c) {
    if (kindCode == "S") return c.aseDriver;
    if (kindCode == "M") return c.mssDriver;
    if (kindCode == "O") return c.oraDriver;
    return {};
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string InDir(const std::string& dir, const std::string& name) {
    return dir.empty() ? name : (fs::path(dir) / name).string();
}

}  // namespace

std::string EtlSlotConnectionString(int slot, const EtlConnections& c, const std::string& database) {
    if (slot == 0 || slot == 3) return WithDatabase(c.sessionConnStr, database);
    // The target and the lookup are registered servers: reached as the workbench reaches them, so no
    // ODBC data source of the server's name has to exist.
    const EtlServer& server = slot == 2 ? c.lookup : c.target;
    const std::string type = TypeOfKind(server.DriverKind);
    if (type.empty()) return {};
    ConnectionInput in;
    in.typeCode = type;
    in.driver = DriverOfKind(server.DriverKind, c);
    in.loginFlags = server.LoginFlags;
    in.server = server.Server;
    in.host = server.Host;
    in.port = server.Port;
    in.login = server.Login;
    in.password = server.Password;
    in.version = server.Version;
    in.service = server.Service;
    return RegisteredServerConnectionString(in, type == "ORA" ? std::string() : database);
}

bool EtlSlotIsOracle(int slot, const EtlConnections& c) {
    if (slot == 0 || slot == 3) return c.sessionType == "ORA";
    if (slot == 2) return c.lookup.DriverKind == "O";
    return c.target.DriverKind == "O";
}

std::string EtlValue(const OdbcValue& value) { return value ? *value : std::string(); }

std::string JoinEtlRow(const OdbcRow& row) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0) line += "~";
        line += EtlValue(row[i]);
    }
    return line;
}

EtlOdbcResult RunEtlOdbc(const EtlOdbcRequest& request, OdbcCancel* cancel) {
    EtlOdbcResult result;
    if (!request.batchFile.empty()) {
        std::vector<std::string> kept;
        for (const std::string& line : request.statements)
            if (UpperCase(line) != "GO") kept.push_back(line);
        WriteFileAtomic(request.batchFile, JoinLines(kept), kSecretFileMode);
    }
    if (request.connectionString.empty()) {
        result.failed = true;
        result.errorLines.push_back("E:1 > No connection can be made to a server of no known kind.");
        return result;
    }
    // Oracle's drivers refuse a closing ";" (ORA-00911) and take one statement per call; a PL/SQL
    // block stays whole.
    std::vector<std::vector<std::string>> batches;
    if (request.oracle) {
        for (const std::vector<std::string>& statement : SplitStatements(request.statements))
            batches.push_back(OracleExecutableLines(statement));
    } else {
        batches.push_back(request.statements);
    }
    // One session for the whole script: Oracle's statements go one a call, and what one sets (an
    // ALTER SESSION, a transaction) must hold for the next.
    OdbcTransferContext context(TransferCaller::Etl, true);
    for (const std::vector<std::string>& batch : batches) {
        if (cancel && cancel->cancelled()) {
            result.cancelled = true;
            break;
        }
        TransferRunResult run = context.Run(request.connectionString, batch, request.loginTimeout, cancel);
        for (OdbcRow& row : run.rows) result.rows.push_back(std::move(row));
        for (std::string& line : run.errorLines) result.errorLines.push_back(std::move(line));
        for (std::string& line : run.messages) result.messages.push_back(std::move(line));
        if (run.errorFlag) result.failed = true;
        if (run.cancelled) result.cancelled = true;
        const bool refused = !result.errorLines.empty() && result.errorLines.back().rfind("E:1 > ", 0) == 0;
        if (refused || run.cancelled) break;
    }
    if (result.cancelled) result.failed = true;
    return result;
}

// ---- clients ------------------------------------------------------------------------------------

std::vector<std::string> EtlFrameScript(const std::vector<std::string>& statements, bool oracle,
                                        const std::string& outputFile) {
    const std::string last = statements.empty() ? std::string() : UpperCase(statements.back());
    if (!oracle) {
        std::vector<std::string> script = statements;
        if (last != "GO") script.push_back("go");
        return script;
    }
    return FrameClientScript(statements, SqlPlusFraming(outputFile, "~", std::nullopt));
}

std::vector<std::string> EtlParameterLines(const EtlClientRequest& r) {
    return {r.server.Server, r.database, r.server.Login, "", EtlKindCode(r.server.Type), r.program};
}

void ClearEtlSlotFiles(const std::string& workDir, const std::string& prefix) {
    for (const char* suffix : {"", ".out", ".sql", ".sts"})
        DeleteFileIfExists(InDir(workDir, prefix + suffix));
}

EtlClientResult RunEtlClient(const EtlClientRequest& r, const std::atomic<bool>* cancel) {
    EtlClientResult result;
    const bool oracle = r.server.Type == "ORA";
    auto fail = [&](const std::string& text, const std::vector<std::string>& script) {
        result.failed = true;
        result.errorText = MaskSecrets(text, {r.server.Password});
        for (const std::string& line : script)
            result.logLines.push_back(MaskSecrets(line, {r.server.Password}));
        result.logLines.push_back(DateTimeToStr(Now()) + ": " + result.errorText);
        return result;
    };
    ClearEtlSlotFiles(r.workDir, r.prefix);
    if (r.program.empty()) return fail("errorCode: E02", {});

    std::vector<std::string> statements = r.statements;
    if (r.sessionScript && !oracle) {
        // The database as the server reads a name: a line break of it would be a line of the script.
        std::vector<std::string> use =
            UseDatabaseLines(r.server.Type, r.database, StrToIntDef(r.server.Version, 0));
        if (use.empty()) use = {"use " + r.database, "go"};
        use.insert(use.end(), {"set nocount off ", "go"});
        statements.insert(statements.begin(), use.begin(), use.end());
    }
    const std::string outputFile = r.prefix + ".out";
    const std::vector<std::string> script = EtlFrameScript(statements, oracle, outputFile);
    WriteFileAtomic(InDir(r.workDir, r.prefix), JoinLines(EtlParameterLines(r)), kSecretFileMode);
    const Status written =
        WriteFileAtomic(InDir(r.workDir, r.prefix + ".sql"), JoinLines(script), kSecretFileMode);
    if (!written.ok()) return fail(written.message(), script);

    ClientLogin login;
    login.kind = oracle                   ? ClientKind::Oracle
                 : r.server.Type == "SQL" ? ClientKind::SqlServer
                                          : ClientKind::Sybase;
    login.program = r.program;
    login.login = r.server.Login;
    login.password = r.server.Password;
    login.server = r.server.Server;
    login.host = r.server.Host;
    login.version = StrToIntDef(r.server.Version, 0);
    SetLoginFlags(login, r.server.LoginFlags);
    ClientScriptOptions options;
    options.scriptFile = r.prefix + ".sql";
    options.outputFile = outputFile;
    options.separator = "~";
    options.width = 8000;
    options.headings = true;
    const ClientInvocation invocation = ClientScriptCommand(login, options);
    result.commandLine = CommandLineText(invocation);

    ClientRunOptions run;
    run.workDir = r.workDir;
    run.timeout = r.timeout;
    run.cancel = cancel;
    run.server = login.server;
    run.serverKind = login.kind;
    const std::vector<ErrorRule> errors = ClientErrorWords(login.kind);
    const ClientRunResult ran = RunClientCommand(invocation, run, outputFile, errors);
    result.cancelled = ran.cancelled;
    if (!ran.status.ok()) return fail(ran.status.message(), script);

    OutputFilter filter;
    filter.separator = "~";
    filter.frame = OutputFilter::Frame::Both;
    filter.dropRowCounts = true;
    filter.trimTrailing = true;
    filter.dropBlank = true;
    filter.sqlplusWrapped = login.kind == ClientKind::Oracle;
    filter.errors = errors;
    const ClientOutput out = LoadClientOutput(InDir(r.workDir, outputFile), filter);
    for (const std::string& line : out.lines)
        if (!IsErrorLine(line, errors)) result.rows.push_back(line);
    if (out.error || ran.error) {
        // A server never reached is named first, whatever the output says after it.
        const std::string first = !ran.unreached.empty()    ? FirstErrorMessage(ran.errorLines)
                                  : !out.errorLines.empty() ? FirstErrorMessage(out.errorLines)
                                  : !ran.errorLines.empty() ? FirstErrorMessage(ran.errorLines)
                                                            : std::string("error");
        return fail(first, script);
    }
    return result;
}

// ---- splitting ----------------------------------------------------------------------------------

std::string DelimiterFromWord(const std::string& word) {
    const std::string upper = UpperCase(word);
    if (upper == "TAB") return "\t";
    if (upper == "SPACE") return " ";
    return word;
}

std::vector<std::string> SplitEtlRow(const std::string& line, const std::string& separator) {
    StringList fields;
    ResultRowOptions options;
    options.dropLeadingSeparator = false;
    options.trim = RowCellTrim::Trailing;
    options.skippedRests.clear();
    options.separator = separator;
    SplitResultRow(line, fields, options);
    return fields.Lines();
}
