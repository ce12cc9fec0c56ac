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
    job.dumpLoad = handOff.dumpLoad;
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

ClientLogin LoginOf(ClientKind kind, const std::string& program, const WorkerJob& job) {
    ClientLogin login;
    login.kind = kind;
    login.program = program;
    login.login = job.login;
    login.password = job.password;
    login.server = job.server;
    login.version = job.version;
    return login;
}

// The login part: -U and -S with the password as standard input; sqlplus /nolog and its connect line.
ClientInvocation Login(ClientKind kind, const std::string& program, const WorkerJob& job) {
    return SessionClientCommand(LoginOf(kind, program, job));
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
            if (job.kind == "SS")
                AddTaken(inv, kind, {"-w2000", "-s~", "-i" + job.script, out});
            else if (job.headerSwitch == 1)
                AddTaken(inv, kind, {"-s~", "-w2000", sql8, out});
            else
                AddTaken(inv, kind, {"-b", "-w2000", "-s~", sql8, out});
        } else {
            if (job.kind == "SS")
                AddTaken(inv, kind, {"-s~", "-n", "-w8000", "-i" + job.script, out});
            else if (job.headerSwitch == 1)
                AddTaken(inv, kind, {"-s~", "-n", "-w2000", sql8, out});
            else
                AddTaken(inv, kind, {"-h-1", "-n", "-w2000", "-s~", sql8, out});
        }
        return inv;
    }
    if (family == "ORA") {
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
        script, SqlPlusFraming(outputFile, "~", userScript ? std::nullopt : std::optional<bool>(false)));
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

ClientLogin JobClientLogin(const WorkerJob& job, const ClientLocations& clients) {
    const std::string family = ServerFamily(job.serverType);
    if (family == "ORA") return LoginOf(ClientKind::Oracle, clients.sqlPlus, job);
    if (family == "SQL") return LoginOf(ClientKind::SqlServer, clients.osql, job);
    return LoginOf(ClientKind::Sybase, clients.isql, job);
}

ClientInvocation DumpToolCommand(const WorkerJob& job, const ClientLocations& clients,
                                 const std::string& parfile) {
    if (clients.sqlPlus.empty() || !job.dumpLoad) return {};
    return {Folder(clients.sqlPlus) + job.dumpLoad->tool, {"parfile=" + parfile}, ""};
}
