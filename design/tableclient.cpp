#include "design/tableclient.h"

#include <algorithm>
#include <set>

#include "common/sqltext/sqltext.h"
#include "common/text/fields.h"
#include "platform/text/strings.h"

std::optional<ClientScriptRequest> DesignerScriptRequest(const ClientLogin& login,
                                                         const std::string& database,
                                                         const std::vector<std::string>& statements,
                                                         const std::string& scriptFile,
                                                         const std::string& outputFile) {
    if (login.kind != ClientKind::Sybase && login.kind != ClientKind::SqlServer) return std::nullopt;
    ClientScriptRequest request;
    request.login = login;
    request.statements = statements;
    // The designer writes its strings in single quotes: a double quote delimits a name.
    const bool delimited = std::any_of(statements.begin(), statements.end(), [](const std::string& line) {
        return line.find('"') != std::string::npos;
    });
    if (login.kind == ClientKind::Sybase && QuotesInDoubleQuotes("SYB", login.version) && delimited)
        request.statements.insert(request.statements.begin(), {"set quoted_identifier on", "go"});
    request.scriptFile = scriptFile;
    request.outputFile = outputFile;
    // The name is quoted for the kind and version where the script is framed; a failed "use" must
    // not leave the drop, alter or create to run in the login's default database.
    request.database = database;
    request.stopOnError = true;
    request.headings = false;
    request.separator = "^";
    request.width = 8000;
    return request;
}

DesignerRun DesignerRunOf(const ClientRunResult& result) {
    DesignerRun run;
    run.cancelled = result.cancelled;
    if (!result.status.ok()) {
        run.status = result.status;
        return run;
    }
    // The runner gathers each server message with the lines under its header that say why (isql's
    // "Server 'X', Line 1:" and the text, osql's text): one error each.
    const std::set<std::string> errorLines(result.errorLines.begin(), result.errorLines.end());
    bool goesOn = false;
    for (const std::string& line : result.lines) {
        if (errorLines.count(line)) {
            if (goesOn && !run.errors.empty()) {
                run.errors.back() += " " + Trim(line);
                goesOn = MessageGoesOnAfter(line, false);
            } else {
                run.errors.push_back("Error: " + line);
                goesOn = MessageGoesOnAfter(line, true);
            }
            continue;
        }
        goesOn = false;
        if (line.rfind("?-", 0) == 0) continue;  // isql's rule under a heading it could not name
        run.rows.push_back(line);
    }
    // What the client said on its console, or how it ended, when its output named no error.
    if (ClientRunFailed(result) && run.errors.empty())
        for (const std::string& line : ClientFailureLines(result)) run.errors.push_back("Error: " + line);
    if (!run.errors.empty()) {
        std::string text;
        for (const std::string& e : run.errors) text += (text.empty() ? "" : "\n") + e;
        run.status = Status::Error(text);
    }
    return run;
}

DesignerRun RunDesignerScript(const ClientScriptRequest& request, const ClientRunOptions& options) {
    return DesignerRunOf(RunClientScript(request, options));
}

std::vector<std::string> DesignerFields(const std::string& row) {
    StringList fields;
    SplitResultRow(row, fields);
    std::vector<std::string> out;
    for (int i = 0; i < fields.Count(); ++i) out.push_back(fields[i]);
    return out;
}
