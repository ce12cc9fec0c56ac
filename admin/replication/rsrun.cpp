#include "admin/replication/rsrun.h"

#include <filesystem>

#include "common/sqltext/sqltext.h"
#include "platform/files/files.h"

namespace {

std::string InDir(const std::string& dir, const std::string& name) {
    return dir.empty() ? name : (std::filesystem::path(dir) / name).string();
}

}  // namespace

OutputFilter RsOutputFilter(bool headings) {
    OutputFilter f;
    f.separator = "^";
    f.frame = OutputFilter::Frame::Keep;
    if (!headings) {
        f.underline = OutputFilter::Underline::Framed;
        f.dropRowCounts = true;
        f.dropBlank = true;
    }
    f.errors = ClientErrorWords(ClientKind::Sybase);
    return f;
}

ClientScriptRequest RsClientRequest(const RsRunRequest& request) {
    ClientScriptRequest r;
    r.login.kind = request.target == RsRunTarget::RepServer ? ClientKind::RepServer : ClientKind::Sybase;
    r.login.program = request.isql;
    r.login.login = request.login.login;
    r.login.password = request.login.password;
    r.login.server = request.login.server;
    r.ownLogin = false;
    r.headings = request.headings;
    r.statements = CloseRsBatch(request.statements);
    r.scriptFile = request.scriptFile;
    r.outputFile = request.outputFile;
    r.separator = "^";
    ScriptFraming framing;
    framing.kind = ClientKind::Sybase;
    framing.terminateOnlyWhenOpen = true;
    if (request.target != RsRunTarget::RepServer) {
        r.database = request.database;
        framing.database = r.database;
    }
    r.framing = framing;
    r.filter = RsOutputFilter(request.headings);
    return r;
}

RsRunOutcome RunRsClient(const RsRunRequest& request, const ClientRunOptions& options) {
    RsRunOutcome out;
    const ClientRunResult run = RunClientScript(RsClientRequest(request), options);
    out.commandLine = run.commandLine;
    out.cancelled = run.cancelled;
    out.ok = run.status.ok();
    if (!out.ok) {
        // A client that did not run leaves no answer of this run; nothing of an earlier one is read.
        out.message = run.status.message();
        out.error = true;
    } else if (request.headings) {
        out.answer = ReadRsAnswer(run.lines);
        out.error = run.error;
        out.errorLines = run.errorLines;
        // A row read in pieces would be a row of other values: none is read, and the run says why.
        for (const std::string& row : out.answer.unreadable) {
            out.error = true;
            out.errorLines.push_back("A row could not be read into its columns: " + row);
        }
    } else {
        // isql writes a "?-" underline under headings it cannot frame.
        for (const std::string& line : run.lines)
            if (line.rfind("?-", 0) != 0) out.lines.push_back(line);
        out.error = run.error;
        out.errorLines = run.errorLines;
    }
    if (!request.keepFiles) {
        DeleteFileIfExists(InDir(options.workDir, request.scriptFile));
        DeleteFileIfExists(InDir(options.workDir, request.outputFile));
    }
    return out;
}
