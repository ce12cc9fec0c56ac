#include "design/tableclient.h"

#include <set>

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

DesignerRun DesignerRunOf(const ClientRunResult& result, ClientKind kind) {
    DesignerRun run;
    run.cancelled = result.cancelled;
    if (!result.status.ok()) {
        run.status = result.status;
        return run;
    }
    const std::set<std::string> errorLines(result.errorLines.begin(), result.errorLines.end());
    // The lines after a server message's first line belong to it: isql writes "Server 'X', Line 1:"
    // and the text, osql the text, none of them framed by the separator.
    int messageLines = 0;
    for (const std::string& line : result.lines) {
        if (errorLines.count(line)) {
            run.errors.push_back("Error: " + line);
            messageLines = kind == ClientKind::Sybase ? 2 : 1;
            continue;
        }
        if (messageLines > 0 && line.rfind("^", 0) != 0) {
            --messageLines;
            run.errors.back() += " " + Trim(line);
            continue;
        }
        messageLines = 0;
        if (line.rfind("?-", 0) == 0) continue;  // isql's rule under a heading it could not name
        run.rows.push_back(line);
    }
    if (result.error && run.errors.empty()) run.errors.push_back("Error: the client reported a failure");
    if (!run.errors.empty()) {
        std::string text;
        for (const std::string& e : run.errors) text += (text.empty() ? "" : "\n") + e;
        run.status = Status::Error(text);
    }
    return run;
}

DesignerRun RunDesignerScript(const ClientScriptRequest& request, const ClientRunOptions& options) {
    return DesignerRunOf(RunClientScript(request, options), request.login.kind);
}

std::vector<std::string> DesignerFields(const std::string& row) {
    StringList fields;
    SplitResultRow(row, fields);
    std::vector<std::string> out;
    for (int i = 0; i < fields.Count(); ++i) out.push_back(fields[i]);
    return out;
}
