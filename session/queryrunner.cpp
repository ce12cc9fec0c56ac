#include "session/queryrunner.h"

#include <chrono>

#include "common/client/clientrunner.h"
#include "common/kvo/kvorunner.h"
#include "common/text/secrets.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"

MainQueryResult DefaultQueryRunner::RunQuery(const std::string& connStr, const std::string& statement,
                                             int loginTimeout, const std::string& stamp) {
    return RunMainOdbcQuery(connStr, statement, loginTimeout, stamp);
}

MainQueryResult DefaultQueryRunner::RunClient(const MainClientLogin& login, const StringList& script,
                                              const std::string& stamp) {
    MainQueryResult result;
    result.ran = true;

    ClientLogin client;
    client.kind = ClientKind::RepServer;
    client.program = login.clientPath;
    client.login = login.login;
    client.password = login.password;
    client.server = login.server;
    ClientScriptOptions scriptOptions;
    scriptOptions.scriptFile = login.sqlFile;
    scriptOptions.outputFile = login.sqlFile + ".out";
    scriptOptions.separator = "~";
    scriptOptions.ownLogin = true;
    ClientInvocation invocation = ClientScriptCommand(client, scriptOptions);

    std::string dir = login.installDir.empty() ? std::string() : login.installDir + "/";
    DeleteFileIfExists(dir + login.sqlFile + ".done");
    // isql and fisql take "go" only as a whole line: a CR left at its end would hide it, so the
    // script gets LF line ends. Private, as every script the clients read.
    std::string text;
    for (const std::string& line : script) text += line + "\n";
    Status saved = WriteFileAtomic(dir + login.sqlFile, text, kSecretFileMode);
    ClientRunResult run;
    if (saved) {
        ClientRunOptions options;
        options.workDir = login.installDir;
        if (clientTimeoutMs_ > 0) options.timeout = std::chrono::milliseconds(clientTimeoutMs_);
        options.pump = pump_;
        options.cancel = cancel_;
        options.server = client.server;
        options.serverKind = client.kind;
        run = RunClientCommand(invocation, options, scriptOptions.outputFile);
    } else {
        run.status = Status::Error("Unable to Execute: " + CommandLineText(invocation) +
                                   ", Error: " + saved.message());
    }
    // A client that failed (exit code, signal, its own error line) connected to nothing, whatever its
    // output holds.
    if (ClientRunFailed(run)) {
        DeleteFileIfExists(dir + login.sqlFile);
        DeleteFileIfExists(dir + scriptOptions.outputFile);
        result.status = 1;
        const std::vector<std::string> why = ClientFailureLines(run);
        // The first message whole: a client's header ("Msg 20012, Level 2, ...") with the line that
        // says why ("Server name not found ...").
        result.errorText = MaskSecrets(FirstErrorMessage(why), {login.password});
        for (const std::string& line : why)
            result.messageLines.push_back("Error:" + stamp + ": " + MaskSecrets(line, {login.password}));
        return result;
    }
    std::vector<std::string> lines;
    ReadMainOutput(login.sqlFile, login.installDir, lines, result.status);
    for (const std::string& line : lines) result.lines.Add(line);
    if (result.status == 1 && !lines.empty()) result.errorText = MaskSecrets(lines.front());
    return result;
}

