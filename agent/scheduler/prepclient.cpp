#include "agent/scheduler/prepclient.h"

#include "agent/scheduler/clientrecord.h"
#include "common/client/clientoutput.h"
#include "common/client/clientrunner.h"
#include "common/text/secrets.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"

std::optional<ClientInvocation> PrepClientInvocation(const CurrentJob& job, const ClientLocations& clients,
                                                     const std::string& scriptFile,
                                                     const std::string& outputFile) {
    ClientLogin login;
    login.login = job.login;
    login.password = job.password;
    login.server = job.server;
    if (job.serverType == "SYB") {
        login.kind = ClientKind::Sybase;
        login.program = clients.isql;
    } else if (job.serverType == "SQL") {
        login.kind = ClientKind::SqlServer;
        login.program = clients.osql;
    } else if (job.serverType == "ORA") {
        login.kind = ClientKind::Oracle;
        login.program = clients.sqlPlus;
    } else {
        return std::nullopt;
    }
    ClientScriptOptions options;
    options.scriptFile = scriptFile;
    options.outputFile = outputFile;
    options.separator = "~";
    options.width = 2000;
    options.ownLogin = true;
    return ClientScriptCommand(login, options);
}

std::vector<std::string> OracleRunnerScript(const std::vector<std::string>& script,
                                            const std::string& outputFile) {
    return FrameClientScript(script, SqlPlusFraming(outputFile, "~", false));
}

std::vector<std::string> KeepPrepOutput(const std::vector<std::string>& raw, const std::string& serverType,
                                        std::vector<std::string>* errors) {
    OutputFilter filter;
    filter.separator = "~";
    filter.frame = serverType == "SYB" || serverType == "REP" ? OutputFilter::Frame::BothOrLeading
                                                              : OutputFilter::Frame::Keep;
    filter.underline = OutputFilter::Underline::Dashes;
    filter.dropRowCounts = true;
    filter.dropBlank = true;
    filter.sqlplusWrapped = serverType == "ORA";
    filter.errors = ClientErrorWords(serverType == "ORA"   ? ClientKind::Oracle
                                     : serverType == "SQL" ? ClientKind::SqlServer
                                                           : ClientKind::Sybase);
    ClientOutput out = FilterClientOutput(raw, filter);
    if (errors) *errors = out.errorLines;
    return out.lines;
}

PrepRunResult RunPrepClient(const CurrentJob& job, const ClientLocations& clients, const std::string& dir,
                            const std::string& scriptFile, const std::string& outputFile,
                            const std::string& dateTimeText, const std::atomic<bool>* stop) {
    PrepRunResult r;
    const std::string slot = std::to_string(job.slot);
    r.log.push_back("-- runprocess " + slot + "->" + job.serverType);
    if (job.serverType == "ORA") {
        std::vector<std::string> script;
        if (Status read = ReadTextLines(dir + "/" + scriptFile, script); !read) {
            r.failure = "unable_to_execute.." + scriptFile;
            r.log.push_back(read.message());
            return r;
        }
        if (Status saved = SaveJobScript(dir, scriptFile, OracleRunnerScript(script, outputFile)); !saved) {
            r.failure = "unable_to_execute.." + scriptFile;
            r.log.push_back(saved.message());
            return r;
        }
    }
    const std::optional<ClientInvocation> invocation =
        PrepClientInvocation(job, clients, scriptFile, outputFile);
    const std::string command = invocation ? CommandLineText(*invocation) : "";
    r.log.push_back("-- runprocess-" + slot + " " + (job.slot == 1 ? dateTimeText : "") + command);
    if (!invocation) {
        r.failure = "no_client_for.." + job.serverType;
        return r;
    }
    DeleteFileIfExists(dir + "/" + outputFile);
    ClientRunOptions options;
    options.workDir = dir;
    options.cancel = stop;
    options.env.push_back(AgentClientMark(dir));
    options.env.push_back(AgentRunMark(job.jobId, job.runInstant));
    options.server = job.server;
    options.serverKind = job.serverType == "SQL"   ? ClientKind::SqlServer
                         : job.serverType == "ORA" ? ClientKind::Oracle
                                                   : ClientKind::Sybase;
    const ClientRunResult run = RunClientCommand(*invocation, options);
    if (run.cancelled) {
        r.log.push_back("-- runprocess-" + slot + "_error:'stopped.." + command + "'");
        r.failure = "agent_stopping..";
        return r;
    }
    // A client that ran and failed (an exit code, a signal, its own error line) gives no list; an
    // error line of its output says most of why.
    if (run.started && !run.timedOut && ClientRunFailed(run)) {
        const std::vector<std::string> why = ClientFailureLines(run);
        for (const std::string& line : why)
            r.log.push_back("-- runprocess-" + slot + "_error:" + MaskSecrets(line, {job.password}));
        std::vector<std::string> raw, errors;
        if (ReadTextLines(dir + "/" + outputFile, raw).ok()) KeepPrepOutput(raw, job.serverType, &errors);
        if (errors.empty()) errors = run.errorLines.empty() ? why : run.errorLines;
        r.failure = "database_list_failed.." + MaskSecrets(FirstErrorMessage(errors), {job.password});
        return r;
    }
    if (!run.status.ok() || run.timedOut) {
        r.log.push_back("-- runprocess-" + slot + "_error:'unable_to_execute.." + command + "' " +
                        MaskSecrets(run.status.message()));
        r.failure = run.timedOut ? "client_timed_out.." + command : "unable_to_execute.." + command;
        return r;
    }
    std::vector<std::string> raw;
    if (!FileExists(dir + "/" + outputFile) || !ReadTextLines(dir + "/" + outputFile, raw).ok()) {
        r.log.push_back(">>...outfile_not_found.." + outputFile);
        r.failure = "outfile_not_found.." + outputFile;
        return r;
    }
    r.lines = KeepPrepOutput(raw, job.serverType, &r.errors);
    for (const std::string& line : r.lines) r.log.push_back(MaskSecrets(line));
    r.log.push_back("-- runprocess end " + job.serverType);
    return r;
}

Status SaveJobScript(const std::string& dir, const std::string& name,
                     const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return WriteFileAtomic(dir + "/" + name, text, 0600);
}
