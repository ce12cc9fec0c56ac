#include "agent/worker/workercommand.h"

#include <cstdlib>

#include "platform/text/strings.h"

WorkerJob WorkerJobFrom(const CurrentJob& current, const JobHandOff& handOff) {
    std::vector<std::string> p = handOff.parameters;
    p.resize(15);
    WorkerJob job;
    job.slot = current.slot;
    job.jobId = p[1];
    job.serverType = p[2];
    job.server = p[3];
    job.login = p[4];
    job.password = p[5];
    job.jobLine = p[6];
    job.target = p[7];
    job.outputFile = p[1] + ".out8";
    job.command = p[9];
    job.kind = p[10];
    job.script = p[11];
    job.flagA = p[12].substr(0, std::min<size_t>(1, p[12].size()));
    job.flagB = p[12].size() > 1 ? p[12].substr(1, 1) : "";
    job.jobType = p[13];
    job.outFormat = p[14];
    // Taken as fields, not re-split from the job line, where a comma or blank in an earlier value
    // would move them.
    job.table = Trim(current.param1);
    job.folder = Trim(current.param2);
    job.version = std::atoi(current.version.c_str());
    job.headerSwitch = handOff.headerSwitch;
    job.saved = handOff.extra;
    job.bcpSteps = handOff.bcpSteps;
    job.beforeBcpScript = handOff.beforeBcpScript;
    job.afterBcpScript = handOff.afterBcpScript;
    return job;
}

std::string ServerFamily(const std::string& serverType) { return UpperCase(serverType.substr(0, 3)); }

std::string BcpDataFile(const std::string& folder, const std::string& server, const std::string& table) {
    auto plain = [](const std::string& s) { return StringReplace(s, "/", "_", ReplaceAll); };
    return folder + "/" + plain(server) + "_" + plain(table) + ".bcp";
}

namespace {

std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool DumpKind(const std::string& kind) { return kind == "DD" || kind == "DT" || kind == "LT"; }

// The login part: -U and -S with the password as standard input; sqlplus /nolog and its connect line.
ClientInvocation Login(ClientKind kind, const std::string& program, const WorkerJob& job) {
    ClientLogin login;
    login.kind = kind;
    login.program = program;
    login.login = job.login;
    login.password = job.password;
    login.server = job.server;
    return SessionClientCommand(login);
}

void Add(ClientInvocation& inv, std::initializer_list<std::string> args) {
    inv.args.insert(inv.args.end(), args.begin(), args.end());
}

// The options the client takes: one it does not list makes it print its usage and run nothing
// (FreeTDS's fisql has no -b; its headings are then dropped by the scan).
void AddTaken(ClientInvocation& inv, ClientKind kind, std::initializer_list<std::string> args) {
    for (const std::string& arg : args)
        if (ClientTakesOption(kind, inv.program, arg)) inv.args.push_back(arg);
}

std::optional<ClientInvocation> Invocation(const WorkerJob& job, const ClientLocations& clients) {
    const std::string family = ServerFamily(job.serverType);
    const std::string sql8 = "-i" + job.jobId + ".sql8", out = "-o" + job.outputFile;
    if (job.kind == "EE") {
        std::vector<std::string> words = SplitProgramLine(job.command);
        if (words.empty()) return std::nullopt;
        ClientInvocation inv{words.front(), {words.begin() + 1, words.end()}, ""};
        return inv;
    }
    if (family == "SYB" || family == "SQL") {
        const bool ase = family == "SYB";
        const ClientKind kind = ase ? ClientKind::Sybase : ClientKind::SqlServer;
        const std::string client = ase ? clients.isql : clients.osql;
        if (job.jobType == "BCP") {
            BcpTableParts table;
            if (!BcpJobTable(job, table)) return std::nullopt;
            ClientInvocation inv = BcpCommand(
                job, clients, table, job.outFormat,
                job.bcpDataFile.empty() ? BcpDataFile(job.folder, job.server, job.table) : job.bcpDataFile);
            if (inv.program.empty()) return std::nullopt;
            return inv;
        }
        if (client.empty()) return std::nullopt;
        ClientInvocation inv = Login(kind, client, job);
        if (ase) {
            if (DumpKind(job.kind))
                AddTaken(inv, kind, {"-w8000", sql8, out});
            else if (job.kind == "LD")
                // The sessions' fields apart: each kill checks the login, host and start listed.
                AddTaken(inv, kind, {"-b", "-s~", "-w8000", "-i" + job.jobId + ".sql81", out});
            else if (job.kind == "SS")
                AddTaken(inv, kind, {"-w2000", "-s~", "-i" + job.script, out});
            else if (job.headerSwitch == 1)
                AddTaken(inv, kind, {"-s~", "-w2000", sql8, out});
            else
                AddTaken(inv, kind, {"-b", "-w2000", "-s~", sql8, out});
        } else {
            if (DumpKind(job.kind))
                AddTaken(inv, kind, {"-n", "-w8000", sql8, out});
            else if (job.kind == "LD")
                // The session listing without headings (a heading row is no session), fields apart.
                AddTaken(inv, kind, {"-h-1", "-s~", "-n", "-w8000", "-i" + job.jobId + ".sql81", out});
            else if (job.kind == "SS")
                AddTaken(inv, kind, {"-s~", "-n", "-w8000", "-i" + job.script, out});
            else if (job.headerSwitch == 1)
                AddTaken(inv, kind, {"-s~", "-n", "-w2000", sql8, out});
            else
                AddTaken(inv, kind, {"-h-1", "-n", "-w2000", "-s~", sql8, out});
        }
        return inv;
    }
    if (family == "ORA") {
        if (job.kind == "E" || job.kind == "I") {
            const std::string tool = job.kind == "E" ? clients.Exp() : clients.Imp();
            if (tool.empty()) return std::nullopt;
            return ClientInvocation{tool, {"parfile=" + job.jobId + ".sql8"}, ""};
        }
        if (clients.sqlPlus.empty()) return std::nullopt;
        ClientInvocation inv = Login(ClientKind::Oracle, clients.sqlPlus, job);
        inv.stdinText += SqlPlusScriptInput(OracleScriptTarget(job));
        return inv;
    }
    return std::nullopt;
}

}  // namespace

ClientInvocation BcpCommand(const WorkerJob& job, const ClientLocations& clients,
                            const BcpTableParts& table, const std::string& direction,
                            const std::string& dataFile, Status* named) {
    const bool ase = ServerFamily(job.serverType) == "SYB";
    const std::string bcp =
        ase ? clients.Bcp() : (clients.osql.empty() ? "" : Folder(clients.osql) + "bcp");
    if (bcp.empty()) return {};
    const BcpTable name = BcpTableName(bcp, job.serverType, job.version, table);
    if (named) *named = name.status;
    if (!name.status.ok()) return {};
    const ClientInvocation login = Login(ase ? ClientKind::Sybase : ClientKind::SqlServer, bcp, job);
    ClientInvocation inv{bcp, {name.name, direction, dataFile}, login.stdinText};
    inv.args.insert(inv.args.end(), login.args.begin(), login.args.end());
    inv.args.insert(inv.args.end(), name.options.begin(), name.options.end());
    const std::vector<std::string> password = BcpPasswordOptions(bcp);
    inv.args.insert(inv.args.end(), password.begin(), password.end());
    Add(inv, {"-c"});
    return inv;
}

Status BcpJobTable(const WorkerJob& job, BcpTableParts& table) {
    return ReadBcpTableName(job.table, table);
}

std::optional<WorkerCommand> BuildWorkerCommand(const WorkerJob& job, const ClientLocations& clients) {
    std::optional<ClientInvocation> inv = Invocation(job, clients);
    if (!inv) return std::nullopt;
    WorkerCommand command{*inv, CommandLineText(*inv)};
    return command;
}

std::string OracleScriptTarget(const WorkerJob& job) {
    return job.kind == "SS" ? job.script + job.jobId + ".sql" : job.script;
}

std::vector<std::string> OracleScriptLines(const std::vector<std::string>& script, bool userScript,
                                           const std::string& outputFile) {
    return FrameClientScript(
        script, SqlPlusFraming(outputFile, "~", 10000, userScript ? std::nullopt : std::optional<bool>(false)));
}

ClientInvocation StepCommand(const WorkerJob& job, const ClientLocations& clients,
                             const std::string& script, const std::string& outputFile) {
    const std::string family = ServerFamily(job.serverType);
    if (family == "ORA") {
        ClientInvocation inv = Login(ClientKind::Oracle, clients.sqlPlus, job);
        inv.stdinText += SqlPlusScriptInput(script);
        return inv;
    }
    const bool ase = family == "SYB";
    const ClientKind kind = ase ? ClientKind::Sybase : ClientKind::SqlServer;
    ClientInvocation inv = Login(kind, ase ? clients.isql : clients.osql, job);
    if (ase)
        AddTaken(inv, kind, {"-b", "-w2000", "-s~", "-i" + script, "-o" + outputFile});
    else
        AddTaken(inv, kind, {"-h-1", "-n", "-w2000", "-s~", "-i" + script, "-o" + outputFile});
    return inv;
}

bool WorkerHeadingsLeftIn(const WorkerJob& job, const ClientLocations& clients, bool step) {
    const std::string family = ServerFamily(job.serverType);
    if (family != "SYB" && family != "SQL") return false;
    const bool asked = step || (job.jobType != "BCP" && !DumpKind(job.kind) && job.kind != "SS" &&
                                job.kind != "EE" && job.headerSwitch != 1);
    const bool ase = family == "SYB";
    return asked && !ClientTakesOption(ase ? ClientKind::Sybase : ClientKind::SqlServer,
                                       ase ? clients.isql : clients.osql, ase ? "-b" : "-h-1");
}

ClientInvocation ImportCommand(const WorkerJob& job, const ClientLocations& clients) {
    return {clients.Imp(), {"parfile=" + job.jobId + ".sql8"}, ""};
}

std::string RetainedUserDrops(const std::string& family, const std::string& jobId) {
    std::vector<std::string> names = {"AGU_", "AGUP_"};
    if (family == "SYB") names.insert(names.end(), {"AGUA_", "AGUR_", "AGUB_"});
    std::string batch;
    for (const std::string& name : names) {
        const std::string table = "tempdb.." + name + jobId;
        batch += (batch.empty() ? "" : "\n") + std::string("if object_id('") + table +
                 "') is not null drop table " + table;
    }
    return batch;
}
