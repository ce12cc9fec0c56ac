#include "admin/mssql/mssrun.h"

#include <filesystem>

#include "common/odbc/scriptrunner.h"
#include "common/session/connectionstrings.h"
#include "common/session/servertype.h"
#include "common/text/secrets.h"
#include "platform/files/files.h"

namespace {

std::string InDir(const std::string& dir, const std::string& name) {
    return dir.empty() ? name : (std::filesystem::path(dir) / name).string();
}

OutputFilter OsqlFilter() {
    OutputFilter f;
    f.separator = "^";
    f.underline = OutputFilter::Underline::Dashes;
    f.dropRowCounts = true;
    f.dropBlank = true;
    f.errors = ClientErrorWords(ClientKind::SqlServer);
    return f;
}

}  // namespace

MssTarget MssTargetOf(const DataSourceEntry& e) {
    return {AdminTargetOf(e), VersionNumber(NormaliseVersionOrZero(e.version))};
}

MssRunOutcome MssRunOdbc(const MssOdbcSettings& settings, const std::vector<std::string>& statements,
                         bool withNames, const MssTarget* target, OdbcCancel* cancel) {
    MssRunOutcome out;
    std::string conn = settings.sessionConnectionString + ";database=" + ConnValue(settings.database);
    if (target && !target->server.refused.empty()) {
        out.status = 1;
        out.boxes = {target->server.refused};
        return out;
    }
    if (target) {
        const ConnectionInput in = TargetConnectionInput("SQL", settings.driver, target->server);
        conn = RegisteredServerConnectionString(in, settings.database, {.databaseAsGiven = true});
    }
    if (settings.trace) out.traceLines.push_back("mdbadmin " + MaskSecrets(conn));
    OdbcScriptRunner runner;
    const ScriptRunResult r = runner.Run(
        statements, withNames ? OdbcScriptRunner::Choice::OwnWithNames : OdbcScriptRunner::Choice::Own,
        conn, settings.loginTimeout, cancel);
    out.status = r.status == 1 ? 1 : 0;
    out.cancelled = r.cancelled;
    out.ran = r.ran;
    out.resultLines = AdminLinesOf(r, withNames);
    out.resultCells = AdminCellsOf(r, withNames);
    out.rows = AdminRowsOf(r);
    if (r.refused) {
        // The driver's words alone: the connection string holds the password.
        for (const std::string& e : r.errorLines) out.boxes.push_back(e);
    } else if (r.cancelled) {
        out.boxes.push_back("Error:1> Cancelled");
    } else if (out.status == 1) {
        out.boxes.push_back("Error:1> " + (r.errorLines.empty() ? r.errorText : r.errorLines.front()));
    }
    return out;
}

MssClientOutcome MssRunClient(const MssClientRequest& request, const ClientRunOptions& options) {
    MssClientOutcome out;
    if (!request.target.server.refused.empty()) {
        out.failed = true;
        out.errorLines = {request.target.server.refused};
        return out;
    }
    ClientScriptRequest r;
    r.login.kind = ClientKind::SqlServer;
    r.login.program = request.osql;
    r.login.login = request.target.server.login;
    r.login.password = request.target.server.password;
    r.login.server = request.target.server.server;
    r.login.host = request.target.server.host;
    r.login.version = request.target.version;
    SetLoginFlags(r.login, request.target.server.loginFlags);
    r.statements = request.statements;
    r.scriptFile = request.scriptFile;
    r.outputFile = request.outputFile;
    r.stopOnError = true;
    ScriptFraming framing;
    framing.kind = ClientKind::SqlServer;
    framing.terminateOnlyWhenOpen = true;
    r.framing = framing;
    r.filter = OsqlFilter();
    const ClientRunResult run = RunClientScript(r, options);
    if (request.trace)
        out.traceLines.push_back("mdbadmin-1 " +
                                 MaskSecrets(run.commandLine, {request.target.server.password}));
    out.resultLines = run.lines;
    if (!run.status.ok()) {
        out.failed = true;
        out.errorLines = {run.status.message()};
    } else if (run.error || run.exitCode != 0) {
        out.failed = true;
        out.errorLines = run.errorLines.empty() ? run.lines : run.errorLines;
    }
    if (!request.keepFiles) {
        DeleteFileIfExists(InDir(options.workDir, request.scriptFile));
        DeleteFileIfExists(InDir(options.workDir, request.outputFile));
    }
    return out;
}
