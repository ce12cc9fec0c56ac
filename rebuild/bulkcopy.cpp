#include "rebuild/bulkcopy.h"

#include <algorithm>
#include <filesystem>

#include "common/sqltext/serverwatch.h"
#include "common/sqltext/sqltext.h"
#include "common/text/secrets.h"
#include "common/transfer/rowtransfer.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "platform/text/textformat.h"

namespace fs = std::filesystem;

namespace {

// bcp's largest text size: -T takes a size, never the next switch.
const char* const kTextSize = "2147483647";

std::string InDir(const std::string& dir, const std::string& name) {
    return dir.empty() ? name : (fs::path(dir) / name).string();
}

std::string PasswordLine(const BcpLogin& login) { return login.password + "\n"; }

}  // namespace

std::string BcpProgram(const std::string& isqlPath) { return BcpBesideIsql(isqlPath); }

std::string BcpDataFile(const std::string& table) {
    // Room for ".bcp" and the error files' ".out.err".
    return BoundedFileComponent(table, std::string(".bcp.out.err").size()) + ".bcp";
}

bool BcpLoadsBack(const std::string& table) {
    const std::string t = LowerCase(table);
    return t != "sysobjects" && t != "syscolumns" && t != "syscomments";
}

namespace {

// The copy's first words: the table as the program reads it, the direction, the data file, the login
// and what the name needs; empty with `named` set when bcp cannot name the table.
ClientInvocation BcpHead(const std::string& program, const BcpLogin& login, int version,
                         const BcpTableParts& table, const std::string& direction,
                         const std::string& dataFile, Status* named) {
    const BcpTable name = BcpTableName(program, "SYB", version, table);
    if (named) *named = name.status;
    if (!name.status.ok()) return {};
    ClientInvocation inv{program,
                         {name.name, direction, dataFile, "-U" + login.login, "-S" + login.server},
                         PasswordLine(login)};
    for (const std::string& option : PasswordEncryptionOptions(ClientKind::Sybase, program))
        inv.args.push_back(option);
    inv.args.insert(inv.args.end(), name.options.begin(), name.options.end());
    return inv;
}

}  // namespace

ClientInvocation BcpOutInvocation(const std::string& program, const BcpLogin& source,
                                  const std::string& database, const BulkCopyTableDef& table, int version,
                                  Status* named) {
    const std::string object = !table.sourceObject.empty() ? table.sourceObject
                               : BcpLoadsBack(table.table) ? table.table
                                                           : LowerCase(table.table) + "_v2";
    ClientInvocation inv = BcpHead(program, source, version, {database, table.owner, object}, "out",
                                   BcpDataFile(table.table), named);
    if (inv.program.empty()) return inv;
    inv.args.push_back("-n");
    for (const std::string& option : BcpPasswordOptions(program)) inv.args.push_back(option);
    if (table.textOrImage) inv.args.insert(inv.args.end(), {"-T", kTextSize});
    inv.args.insert(inv.args.end(), {"-e", BcpDataFile(table.table) + ".out.err"});
    if (table.identity) inv.args.push_back("-E");
    return inv;
}

ClientInvocation BcpInInvocation(const std::string& program, const BcpLogin& target,
                                 const std::string& database, const BulkCopyTableDef& table,
                                 int packetSize, long long batchSize, int version, Status* named) {
    ClientInvocation inv = BcpHead(program, target, version, {database, table.owner, table.table}, "in",
                                   BcpDataFile(table.table), named);
    if (inv.program.empty()) return inv;
    inv.args.push_back("-n");
    for (const std::string& option : BcpPasswordOptions(program)) inv.args.push_back(option);
    if (table.textOrImage) inv.args.insert(inv.args.end(), {"-T", kTextSize});
    if (table.identity) inv.args.push_back("-E");
    if (packetSize > 512) inv.args.insert(inv.args.end(), {"-A", std::to_string(packetSize)});
    inv.args.insert(inv.args.end(), {"-b", std::to_string(batchSize < 1 ? 1 : batchSize)});
    inv.args.insert(inv.args.end(), {"-e", BcpDataFile(table.table) + ".in.err"});
    return inv;
}

std::vector<std::string> BcpStagingArgs(const std::string& program, const BcpLogin& login, int version,
                                        const BcpTableParts& table, const std::string& direction,
                                        const std::string& dataFile, const std::vector<std::string>& more,
                                        Status* named) {
    ClientInvocation inv = BcpHead(program, login, version, table, direction, dataFile, named);
    if (inv.program.empty()) return {};
    inv.args.push_back("-n");
    for (const std::string& option : BcpPasswordOptions(program)) inv.args.push_back(option);
    inv.args.insert(inv.args.end(), more.begin(), more.end());
    return inv.args;
}

long long BcpBatchSize(bool systemPhase, const std::string& table, long long batchSize,
                       long long expectedRows) {
    if (systemPhase) {
        const std::string t = LowerCase(table);
        for (const char* one : {"sysusers", "sysroles", "systypes", "sysprotects", "sysdepends"}) {
            if (t == one) return 1;
        }
        return 1000;
    }
    const long long size = std::min(batchSize, expectedRows);
    return size < 1 ? 1 : size;
}

std::vector<std::string> BcpErrorLines(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> out;
    bool reporting = false;
    for (const std::string& line : lines) {
        const std::string u = UpperCase(line);
        if (!reporting) {
            reporting = u.find("ERROR:") != std::string::npos || u.find("MSG ") != std::string::npos ||
                        u.find("FAILED.") != std::string::npos;
        }
        if (reporting) out.push_back(prefix + MaskSecrets(u));
    }
    return out;
}

std::vector<std::string> BcpExitLines(const std::string& prefix, const std::string& what,
                                      const std::string& direction, int exitCode,
                                      const std::string& console, const std::string& consequence) {
    std::vector<std::string> lines = {prefix + what + ": bcp " + direction + " failed (exit code " +
                                      std::to_string(exitCode) + ")" + consequence};
    std::vector<std::string> said;
    for (std::string l : SplitEditorText(console)) {
        // The prompt for the password on standard input shares the line bcp writes next.
        if (said.empty() && l.rfind("Password: ", 0) == 0) l.erase(0, 10);
        if (!Trim(l).empty()) said.push_back(l);
    }
    for (const std::string& l : BcpErrorLines(said, prefix)) lines.push_back(l);
    return lines;
}

std::vector<std::string> BcpRunFailureLines(const std::string& prefix, const std::string& what,
                                            const std::string& direction, const ClientRunResult& run,
                                            const std::string& consequence, long long inputBytes) {
    if (!ClientRunFailed(run)) {
        // bcp's own words: a failure it ends 0 after, or a copy that took no row of a file with rows.
        std::vector<std::string> said = SplitEditorText(run.consoleText);
        if (!said.empty() && said.front().rfind("Password: ", 0) == 0) said.front().erase(0, 10);
        const ToolVerdict verdict = JudgeToolRun(BulkTool::Bcp, said, run.exitCode, run.signal, inputBytes);
        if (!verdict.failed) return {};
        return {prefix + what + ": bcp " + direction + " reported errors" + consequence,
                prefix + MaskSecrets(Trim(verdict.reason))};
    }
    // A server bcp never reached is named with its address at the head, the line a reader takes
    // for the failure.
    const std::string named = NamingUnreached(run, what);
    if (run.exitCode != 0)
        return BcpExitLines(prefix, named, direction, run.exitCode, run.consoleText, consequence);
    std::vector<std::string> lines = {prefix + named + ": bcp " + direction + " reported errors" +
                                      consequence};
    for (const std::string& l : run.errorLines)
        if (run.unreached.empty() || l != run.unreached + ":")
            lines.push_back(prefix + MaskSecrets(Trim(l)));
    if (!run.status.ok()) lines.push_back(prefix + MaskSecrets(run.status.message()));
    return lines;
}

Status AppendedLinesFile::Write(const std::vector<std::string>& lines) {
    std::error_code ec;
    if (!started_ || lines.size() < written_ || !fs::exists(path_, ec)) {
        Status s = WriteTextLines(path_, lines, kSecretFileMode);
        if (!s.ok()) return s;
        started_ = true;
        written_ = lines.size();
        return s;
    }
    if (lines.size() == written_) return Status::Ok();
    std::string added;
    for (size_t i = written_; i < lines.size(); ++i) added += lines[i] + "\r\n";
    Status s = AppendToFile(path_, added);
    if (s.ok()) written_ = lines.size();
    return s;
}

namespace {

// Runs one bcp and keeps what it left 0600; an unstartable bcp is a pane line. None when it was
// cancelled or could not start.
std::optional<ClientRunResult> RunBcp(const ClientInvocation& inv, const BcpLogin& login,
                                      const BulkCopyRequest& request, BcpTrace& trace,
                                      BulkCopyResult& result, const std::atomic<bool>* cancel) {
    const std::string line =
        MaskSecrets(CommandLineText(inv), {request.source.password, request.target.password});
    trace.lines.push_back(line);
    result.traceLines.push_back(line);
    trace.Save();
    ClientRunOptions options;
    options.workDir = request.workDir;
    options.cancel = cancel;
    options.timeout = request.timeout;
    options.server = login.server;
    options.serverKind = ClientKind::Sybase;
    ClientRunResult run = RunClientCommand(inv, options);
    std::error_code ec;
    for (const std::string& f :
         {BcpDataFile(request.table.table), BcpDataFile(request.table.table) + ".out.err",
          BcpDataFile(request.table.table) + ".in.err"}) {
        if (fs::exists(InDir(request.workDir, f), ec))
            fs::permissions(InDir(request.workDir, f), fs::perms::owner_read | fs::perms::owner_write, ec);
    }
    if (run.cancelled) {
        result.cancelled = true;
        return std::nullopt;
    }
    if (!run.status.ok() && run.exitCode < 0) {
        result.paneLines.push_back("Error: bcp not started: " + MaskSecrets(run.status.message()));
        result.failed = true;
        return std::nullopt;
    }
    return run;
}

// Reads one error file; a file that held no error is deleted.
bool ReportErrorFile(const std::string& path, const std::string& prefix, BulkCopyResult& result) {
    std::vector<std::string> lines;
    if (!ReadTextLines(path, lines).ok()) return false;
    const std::vector<std::string> errors = BcpErrorLines(lines, prefix);
    if (errors.empty()) {
        std::error_code ec;
        fs::remove(path, ec);
        return false;
    }
    result.paneLines.insert(result.paneLines.end(), errors.begin(), errors.end());
    return true;
}

}  // namespace

BulkCopyResult RunBulkCopy(const BulkCopyRequest& request, BcpTrace& trace,
                           const std::function<bool()>& beforeLoad,
                           const std::function<std::optional<long long>()>& targetRows,
                           const std::atomic<bool>* cancel) {
    // A cancel that came during a load that had to run to its end stops the caller after it.
    const std::atomic<bool>* const asked = cancel;
    BulkCopyResult result;
    const std::string data = BcpDataFile(request.table.table);
    std::error_code ec;
    // Error files of an earlier run are not this run's errors.
    fs::remove(InDir(request.workDir, data + ".out.err"), ec);
    fs::remove(InDir(request.workDir, data + ".in.err"), ec);
    // Nor is an earlier table's data file this table's rows: one of another owner shares its name.
    fs::remove(InDir(request.workDir, data), ec);
    const std::string into = request.targetDatabase + "." + request.table.owner + "." + request.table.table;
    Status named;
    const ClientInvocation out = BcpOutInvocation(request.program, request.source, request.sourceDatabase,
                                                  request.table, request.sourceVersion, &named);
    // A name bcp would cut or misread is said before anything runs: its copy in could not be named
    // either.
    Status namedIn;
    BcpInInvocation(request.program, request.target, request.targetDatabase, request.table, 0, 1,
                    request.targetVersion, &namedIn);
    if (!named.ok() || (!namedIn.ok() && !(request.systemPhase && !BcpLoadsBack(request.table.table)))) {
        result.paneLines.push_back(!named.ok() ? "Error: bcp-out*** " + named.message()
                                               : "Error: bcp-in *** " + namedIn.message());
        result.failed = true;
        return result;
    }
    const std::optional<ClientRunResult> outRun =
        RunBcp(out, request.source, request, trace, result, cancel);
    if (!outRun) return result;
    // A refused or failed read leaves nothing to load.
    const std::string& who = out.args.front();  // what was copied out
    std::vector<std::string> outFailure = BcpRunFailureLines("Error: bcp-out*** ", who, "out", *outRun, ", nothing loaded");
    if (outFailure.empty() && !fs::exists(InDir(request.workDir, data), ec))
        outFailure = BcpExitLines("Error: bcp-out*** ", who, "out", outRun->exitCode, outRun->consoleText,
                                  ", nothing loaded");
    if (!outFailure.empty()) {
        for (const std::string& l : outFailure) result.paneLines.push_back(MaskSecrets(l));
        ReportErrorFile(InDir(request.workDir, data + ".out.err"), "Error: bcp-out*** ", result);
        result.failed = true;
        return result;
    }
    if (request.systemPhase && !BcpLoadsBack(request.table.table)) {
        result.failed =
            ReportErrorFile(InDir(request.workDir, data + ".out.err"), "Error: bcp-out*** ", result);
        return result;
    }
    if (beforeLoad && !beforeLoad()) {
        result.paneLines.push_back("Error: bcp-in *** " + into +
                                   ": not loaded: the target's rows could not be removed first");
        result.failed = true;
        return result;
    }
    if (request.reloadsEmptiedTable) {
        cancel = nullptr;
    } else if (cancel && cancel->load()) {
        // Nothing was removed: a cancelled copy starts no load at all.
        result.cancelled = true;
        return result;
    }
    const long long batch =
        BcpBatchSize(request.systemPhase, request.table.table, request.batchSize, request.expectedRows);
    ClientInvocation in = BcpInInvocation(request.program, request.target, request.targetDatabase,
                                          request.table, request.packetSize, batch, request.targetVersion);
    std::optional<ClientRunResult> inRun = RunBcp(in, request.target, request, trace, result, cancel);
    if (!inRun) return result;
    if (request.expectedRows > 0 && targetRows) {
        const std::optional<long long> count = targetRows();
        if (count && *count == 0) {
            // A load that left the table empty is tried once more in batches of 100.
            in = BcpInInvocation(request.program, request.target, request.targetDatabase, request.table,
                                 request.packetSize, 100, request.targetVersion);
            inRun = RunBcp(in, request.target, request, trace, result, cancel);
            if (!inRun) return result;
        }
    }
    // The load is judged as every client run is: a batch the server refused fails it, whatever the
    // exit code and whatever its error file holds.
    const auto loaded = fs::file_size(InDir(request.workDir, data), ec);
    for (const std::string& l : BcpRunFailureLines("Error: bcp-in *** ", into, "in", *inRun, "",
                                                   ec ? -1 : static_cast<long long>(loaded)))
        result.paneLines.push_back(MaskSecrets(l));
    if (!ReportErrorFile(InDir(request.workDir, data + ".in.err"), "Error: bcp-in *** ", result)) {
        ReportErrorFile(InDir(request.workDir, data + ".out.err"), "Error: bcp-out*** ", result);
    }
    result.failed = !result.paneLines.empty();
    result.loaded = !result.failed;
    if (result.failed && request.reloadsEmptiedTable) {
        // The table was emptied for this load: what did not come back is gone from the target.
        const std::optional<long long> left = targetRows ? targetRows() : std::nullopt;
        const std::string lost =
            left ? std::to_string(std::max(0LL, request.expectedRows - *left)) + " of " +
                       std::to_string(request.expectedRows) + " rows lost"
                 : "its rows are lost";
        result.paneLines.insert(result.paneLines.begin(),
                                "Error: bcp-in *** " + into + ": emptied for the load, which failed: " + lost);
    }
    if (asked && asked->load()) result.cancelled = true;
    return result;
}

std::vector<std::string> RebuildSpaceSql(int side, const std::string& database) {
    // Sizes in the server's own page size: pages times @@maxpagesize, not times 2 KB.
    const std::string free = "convert(int,sum(" + AseFreePagesSql("b") + ")*(@@maxpagesize/1024.)/1024)";
    const std::string first =
        side == 0 ? "select convert(int,sum(b.size)*(@@maxpagesize/1024.)/1024)- " + free : "select " + free;
    return {first, "from master.dbo.sysdatabases a, master.dbo.sysusages b",
            "where a.dbid = b.dbid and b.segmap <> 4", "and a.name = " + QuotedStr(database)};
}

std::vector<std::string> PacketSizeSql() {
    return {"select'Run_Value'=isnull(convert(char(90),c.value2),'0')",
            "from master..sysconfigures b, master..syscurconfigs c", "where b.config = c.config",
            "and b.name like '%default network packet%'"};
}

std::vector<std::string> TargetSettingsSql(const std::string& database) {
    return {"select (select max(c.value) from master..sysconfigures b, master..syscurconfigs c",
            "        where b.config = c.config and b.name like 'allow updates%'),",
            "       d.status & 4, d.status & 8",
            "from master..sysdatabases d where d.name = " + QuotedStr(database)};
}

std::optional<TargetSettings> ReadTargetSettings(const std::vector<std::vector<std::string>>& rows) {
    if (rows.empty() || rows[0].size() < 3) return std::nullopt;
    int v[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (!TryStrToInt(Trim(rows[0][i]), v[i])) return std::nullopt;
    }
    return TargetSettings{v[0] != 0, v[1] != 0, v[2] != 0};
}

namespace {

// The settings, then the checkpoint in the database, in one batch.
std::vector<std::string> SettingsBatch(const std::string& database, int version,
                                       const std::vector<std::string>& settings) {
    std::vector<std::string> lines = {"use master"};
    lines.insert(lines.end(), settings.begin(), settings.end());
    lines.push_back(UseDatabaseSql("SYB", database, version));
    lines.push_back("checkpoint ");
    return WithQuotedIdentifiers("SYB", version, {database}, lines);
}

}  // namespace

std::vector<std::string> PrepareTargetSql(const std::string& database, int version) {
    return SettingsBatch(database, version,
                         {"exec sp_configure 'allow updates',1",
                          "exec sp_dboption " + QuotedStr(database) + ",'select into/bulkcopy',true",
                          "exec sp_dboption " + QuotedStr(database) + ",'trunc log on chkpt',true"});
}

std::vector<std::string> RestoreTargetSql(const std::string& database, const TargetSettings& old,
                                          int version) {
    auto flag = [](bool on) { return on ? std::string("true") : std::string("false"); };
    return SettingsBatch(
        database, version,
        {std::string("exec sp_configure 'allow updates',") + (old.allowUpdates ? "1" : "0"),
         "exec sp_dboption " + QuotedStr(database) + ",'select into/bulkcopy'," + flag(old.selectInto),
         "exec sp_dboption " + QuotedStr(database) + ",'trunc log on chkpt'," + flag(old.truncLog)});
}
