#include "common/client/clientrunner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "common/client/clientfiles.h"
#include "common/client/outputtail.h"
#include "common/sqltext/sqlscan.h"
#include "platform/files/files.h"
#include "platform/process/process.h"
#include "platform/text/strings.h"

namespace {

std::mutex defaultBoundMutex;
ClientRunBound defaultBound{std::chrono::seconds(3600), false};

std::mutex addressSourceMutex;
ServerAddressSource addressSource;

std::mutex freeTdsConfigMutex;
std::string freeTdsConfig;
FreeTdsConfigSource freeTdsSource;

// The file a client starting now is named: made by the source where one is set.
Status FreeTdsConfigNow(const ClientInvocation& invocation, std::string& path) {
    FreeTdsConfigSource source;
    {
        std::lock_guard<std::mutex> lock(freeTdsConfigMutex);
        path = freeTdsConfig;
        source = freeTdsSource;
    }
    return source ? source(invocation, path) : Status::Ok();
}

// The lines of a console that repeats itself, counted once each: the count grows only with a line not
// written before.
class NewLines {
  public:
    explicit NewLines(const std::string& path) : tail_(path) {}
    long long Count() {
        std::vector<std::string> lines;
        tail_.Poll(lines);
        for (const std::string& line : lines) seen_.insert(std::hash<std::string>{}(line));
        return static_cast<long long>(seen_.size());
    }

  private:
    OutputTail tail_;
    std::unordered_set<size_t> seen_;
};

std::string InDir(const std::string& dir, const std::string& name) {
    if (dir.empty() || name.empty() || name[0] == '/') return name;
    return dir + "/" + name;
}

long long FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

std::string Failure(const std::string& commandLine, const std::string& why) {
    return "Unable to Execute: " + commandLine + ", Error: " + why;
}

// The process runner says "Unable to Execute: <program>: <reason>"; keep the reason.
std::string StartReason(const std::string& message, const std::string& program) {
    const std::string prefix = "Unable to Execute: " + program + ": ";
    return message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
}

// The client wrote its message on the line of its password prompt.
std::string WithoutPrompt(const std::string& line) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 9, "Password:") != 0) return line;
    return Trim(line.substr(start + 9));
}

// The console's lines with something to say, at most `max` (one more says there were more): the
// password prompt left out, also where the client wrote its message on the prompt's line.
std::vector<std::string> ConsoleLines(const std::string& text, size_t max) {
    std::vector<std::string> lines;
    for (const std::string& l : SplitTextLines(text)) {
        std::string t = Trim(WithoutPrompt(l));
        if (t.empty()) continue;
        if (lines.size() == max) {
            lines.push_back("...");
            break;
        }
        lines.push_back(t);
    }
    return lines;
}

// The first lines of the console on one line, for a message: a client that answers with its usage
// would otherwise fill the box with pages of it.
std::string OneLine(const std::string& text) {
    std::string line;
    for (const std::string& l : ConsoleLines(text, 3)) line += (line.empty() ? "" : " ") + l;
    if (line.size() > 300) return line.substr(0, 300) + " ...";
    return line;
}

// The script is a work file that the client reads at once and that is deleted after the run: it is
// made anew, private from the start, without waiting for the disk.
Status WriteWorkScript(const std::string& path, const std::string& text) {
    const auto fail = [&path](int err) { return Status::Error("Unable to write " + path + ": " + std::strerror(err)); };
    // An old script, whatever its mode, goes first; a name that is taken again is refused.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(errno);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kSecretFileMode);
    if (fd < 0) return fail(errno);
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            ::unlink(path.c_str());
            return fail(err);
        }
        written += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) return fail(errno);
    return Status::Ok();
}

std::string WaitLimitText(std::chrono::milliseconds d) {
    if (d.count() % 1000 == 0) return std::to_string(d.count() / 1000) + " s";
    return std::to_string(d.count()) + " ms";
}

bool HoldsLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// The script files a client reads, by how it is given one: isql's and osql's "-i" argument, sqlplus's
// "@" line on its standard input (".sql" added to a name without one, as sqlplus does).
std::vector<std::pair<std::string, SqlDialect>> ScriptsRead(const ClientInvocation& invocation,
                                                            const std::string& workDir) {
    std::vector<std::pair<std::string, SqlDialect>> scripts;
    for (size_t i = 0; i < invocation.args.size(); ++i) {
        const std::string& a = invocation.args[i];
        if (a == "-i" && i + 1 < invocation.args.size())
            scripts.emplace_back(invocation.args[++i], SqlDialect::TransactSql);
        else if (a.size() > 2 && a.compare(0, 2, "-i") == 0)
            scripts.emplace_back(a.substr(2), SqlDialect::TransactSql);
    }
    for (const std::string& line : SplitTextLines(invocation.stdinText)) {
        const std::string t = Trim(line);
        if (t.size() < 2 || t[0] != '@') continue;
        std::string file = Trim(t.substr(t[1] == '@' ? 2 : 1));
        const size_t slash = file.rfind('/');
        if (file.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos &&
            !FileExists(InDir(workDir, file)))
            file += ".sql";
        scripts.emplace_back(file, SqlDialect::Oracle);
    }
    return scripts;
}

// The guard every client script passes before its client starts: a line the client would read as a
// command of its own inside a literal, a quoted name or a comment (a name or value from a server, a
// file or a form) refuses the run. A script that cannot be read is left to the client to report.
Status CheckScriptsRead(const ClientInvocation& invocation, const std::string& workDir) {
    for (const auto& [file, dialect] : ScriptsRead(invocation, workDir)) {
        std::string text;
        if (!ReadFileText(InDir(workDir, file), text).ok()) continue;
        if (Status checked = CheckClientScript(dialect, SplitTextLines(text)); !checked.ok())
            return Status::Error(file + ": " + checked.message());
    }
    return Status::Ok();
}

}  // namespace

void SetServerAddressSource(ServerAddressSource source) {
    std::lock_guard<std::mutex> lock(addressSourceMutex);
    addressSource = std::move(source);
}

std::string ServerAddressNow(ClientKind kind, const std::string& server) {
    ServerAddressSource source;
    {
        std::lock_guard<std::mutex> lock(addressSourceMutex);
        source = addressSource;
    }
    return source ? source(kind, server) : std::string();
}

std::string UnreachedText(const std::string& server, const std::string& address) {
    return "cannot connect to " + server + (address.empty() ? "" : " at " + address);
}

// The line ends with ":", so the client's first line is read as what it says of that.
void NameUnreachedServer(ClientRunResult& result, const ClientRunOptions& options) {
    if (options.server.empty() || !ClientRunFailed(result)) return;
    if (result.unreached.empty()) {
        if (!NeverReachedServer(result.errorLines)) return;
        result.unreached =
            UnreachedText(options.server, ServerAddressNow(options.serverKind, options.server));
    }
    const std::string head = result.unreached + ":";
    if (result.errorLines.empty() || result.errorLines.front() != head)
        result.errorLines.insert(result.errorLines.begin(), head);
}

std::string NamingUnreached(const ClientRunResult& result, const std::string& text) {
    return result.unreached.empty() ? text : result.unreached + ": " + text;
}

ClientRunBound DefaultClientBound() {
    std::lock_guard<std::mutex> lock(defaultBoundMutex);
    return defaultBound;
}

void SetDefaultClientBound(ClientRunBound bound) {
    std::lock_guard<std::mutex> lock(defaultBoundMutex);
    defaultBound = bound;
}

std::chrono::seconds DefaultClientTimeout() {
    return std::chrono::duration_cast<std::chrono::seconds>(DefaultClientBound().limit);
}

void SetDefaultClientTimeout(std::chrono::seconds timeout) { SetDefaultClientBound({timeout, false}); }

std::string ClientBoundText(const ClientRunBound& bound) {
    return (bound.wholeRun ? "no answer within " : "no progress for ") + WaitLimitText(bound.limit);
}

ClientRunBound BoundOf(const ClientRunOptions& options) {
    if (options.timeout) return {*options.timeout, true};
    if (options.bound) return *options.bound;
    return DefaultClientBound();
}

void SetFreeTdsConfigFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(freeTdsConfigMutex);
    freeTdsConfig = path;
    freeTdsSource = nullptr;
}

void SetFreeTdsConfigSource(FreeTdsConfigSource source) {
    std::lock_guard<std::mutex> lock(freeTdsConfigMutex);
    freeTdsSource = std::move(source);
}

std::string FreeTdsConfigFile() {
    std::lock_guard<std::mutex> lock(freeTdsConfigMutex);
    return freeTdsConfig;
}

ClientRunResult RunClientCommand(const ClientInvocation& invocation, const ClientRunOptions& options,
                                 const std::string& outputFile,
                                 const std::vector<ErrorRule>& consoleErrors) {
    ClientRunResult result;
    result.commandLine = CommandLineText(invocation);
    if (invocation.program.empty()) {
        result.status = Status::Error(Failure(result.commandLine, "no client program is set"));
        return result;
    }
    // The clients' paths come from velmora.env; a bare name must not find another program in PATH
    // (unixODBC's isql is a different tool).
    std::string program =
        invocation.program.find('/') == std::string::npos ? "./" + invocation.program : invocation.program;
    // It gets a password: one that another user could replace is not run.
    if (Status trusted = CheckProgramPath(program[0] == '/' ? program : InDir(options.workDir, program));
        !trusted) {
        result.status = Status::Error(Failure(result.commandLine, trusted.message()));
        return result;
    }
    // The client opens its files itself, by names relative to its work folder: another user must not
    // be able to plant anything there or on the way to its output (clientfiles.h).
    if (!ClientMayOpen(InDir(options.workDir.empty() ? "." : options.workDir, "client"))) {
        result.status = Status::Error(Failure(
            result.commandLine, "its work folder " + options.workDir + " can be changed by other users"));
        return result;
    }
    if (!outputFile.empty() && !ClientMayOpen(InDir(options.workDir, outputFile))) {
        result.status = Status::Error(Failure(
            result.commandLine, "its output file " + outputFile + " lies where other users can change it"));
        return result;
    }
    if (!options.usersProgram) {
        if (Status checked = CheckScriptsRead(invocation, options.workDir); !checked.ok()) {
            result.status = Status::Error(Failure(result.commandLine, checked.message()));
            return result;
        }
    }
    // FreeTDS's clients take their servers from it: as the entries are now, never as they were.
    std::string freeTds;
    if (Status now = FreeTdsConfigNow(invocation, freeTds); !now.ok()) {
        result.status = Status::Error(Failure(result.commandLine, now.message()));
        return result;
    }
    if (options.release && options.consoleFile.empty()) {
        result.status =
            Status::Error(Failure(result.commandLine, "a released client needs a console file"));
        return result;
    }
    const std::string outputPath = InDir(options.workDir, outputFile);
    const std::string consolePath = InDir(options.workDir, options.consoleFile);
    if (!outputFile.empty()) {
        Status removed = DeleteFileIfExists(outputPath);
        if (!removed.ok() || FileExists(outputPath)) {
            result.status =
                Status::Error(Failure(result.commandLine, "the old output file " + outputFile +
                                                              " cannot be deleted: " + removed.message()));
            return result;
        }
    }

    ProcessLaunch launch;
    launch.program = program;
    launch.args = invocation.args;
    launch.workingDir = options.workDir;
    launch.stdinText = invocation.stdinText;
    // A vendor client does not read it; FreeTDS's take their server names from it.
    if (!freeTds.empty()) launch.env.emplace_back("FREETDSCONF", freeTds);
    // The Oracle tools' own lines in the language the readers know; the others do not read it.
    if (const std::optional<std::string> nls = ClientNlsLang(std::getenv("NLS_LANG")))
        launch.env.emplace_back("NLS_LANG", *nls);
    launch.env.insert(launch.env.end(), options.env.begin(), options.env.end());
    // The client's output file holds what it was sent, passwords of the script included: private
    // whatever the umask it would inherit.
    launch.fileModeMask = options.usersProgram ? StartingUmask() : 077;
    launch.keepFds = options.keepFds;
    if (options.consoleFile.empty()) {
        launch.stdoutTarget = OutputTarget::Capture();
        launch.stderrTarget = OutputTarget::Capture();
    } else {
        // A new empty file, so it is 0600 whatever an old one was, and nothing of an old run stays.
        // A work file of this run: nothing to sync.
        Status created = WriteScratchFile(consolePath, "", kSecretFileMode);
        if (!created.ok()) {
            const std::string why = "the console file " + options.consoleFile + " cannot be created: ";
            result.status = Status::Error(Failure(result.commandLine, why + created.message()));
            return result;
        }
        launch.stdoutTarget = OutputTarget::ToFile(consolePath, true);
        launch.stderrTarget = OutputTarget::ToStdout();
        if (!options.errorFile.empty()) {
            const std::string errorPath = InDir(options.workDir, options.errorFile);
            Status made = WriteScratchFile(errorPath, "", kSecretFileMode);
            if (!made.ok()) {
                const std::string why = "the error file " + options.errorFile + " cannot be created: ";
                result.status = Status::Error(Failure(result.commandLine, why + made.message()));
                return result;
            }
            launch.stderrTarget = OutputTarget::ToFile(errorPath, true);
        }
    }

    WaitOptions wait;
    const ClientRunBound bound = BoundOf(options);
    if (bound.limit.count() > 0 && bound.wholeRun) wait.timeout = bound.limit;
    if (bound.limit.count() > 0 && !bound.wholeRun) {
        wait.stallTimeout = bound.limit;
        // Progress is what the client writes: its output file (rows, a tool's log), its console
        // (Backup Server's messages) and its error file, and what the caller measures besides.
        const std::string errorPath = options.errorFile.empty() ? "" : InDir(options.workDir, options.errorFile);
        const bool hasConsole = !options.consoleFile.empty();
        auto newLines =
            hasConsole && options.repeatingConsole ? std::make_shared<NewLines>(consolePath) : nullptr;
        wait.activity = [outputPath, consolePath, errorPath, hasOutput = !outputFile.empty(), hasConsole,
                         newLines, extra = options.activity] {
            const long long files = (hasOutput ? FileSize(outputPath) : 0) +
                                    (errorPath.empty() ? 0 : FileSize(errorPath)) +
                                    (!hasConsole ? 0
                                     : newLines  ? newLines->Count()
                                                 : FileSize(consolePath));
            if (!extra) return files;
            // A change of either is a sign of work.
            return static_cast<long long>(static_cast<unsigned long long>(files) * 1000003ULL ^
                                          static_cast<unsigned long long>(extra()) * 0x9E3779B97F4A7C15ULL);
        };
    }
    wait.cancelFlag = options.cancel;
    wait.releaseFlag = options.release;
    wait.grace = std::chrono::milliseconds(2000);
    wait.pumpInterval = options.pumpInterval;
    wait.started = options.started;
    const auto start = std::chrono::steady_clock::now();
    auto lastReport = start;
    wait.pump = [&]() {
        if (options.pump) options.pump();
        auto now = std::chrono::steady_clock::now();
        if (options.progress && now - lastReport >= options.progressInterval) {
            lastReport = now;
            ClientProgress p;
            p.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
            p.outputBytes = outputFile.empty() ? 0 : FileSize(outputPath);
            options.progress(p);
        }
    };

    ProcessResult run = RunProcess(launch, wait);
    result.exitCode = run.exitCode;
    result.signal = run.signal;
    result.timedOut = run.timedOut;
    result.cancelled = run.cancelled;
    result.released = run.released;
    result.started = run.started;
    if (run.released) result.pid = run.pid;
    std::string consoleText;
    if (!options.consoleFile.empty()) {
        if (run.started) ReadFileText(consolePath, consoleText);
    } else {
        // A password prompt leaves stdout without a final line break.
        result.consoleText = run.stdoutText;
        if (!result.consoleText.empty() && result.consoleText.back() != '\n') result.consoleText += "\n";
        result.consoleText += run.stderrText;
        consoleText = result.consoleText;
    }
    const std::vector<ErrorRule>& rules = consoleErrors.empty() ? ClientErrorWords(ClientKind::Sybase) : consoleErrors;
    ErrorLineCollector errors;
    for (const std::string& raw : SplitTextLines(consoleText)) {
        const std::string line = WithoutPrompt(raw);
        const bool error = IsErrorLine(line, rules) || IsClientOwnErrorLine(line);
        result.error = result.error || error;
        errors.Add(line, error);
    }
    result.errorLines = std::move(errors.lines);
    std::string console = OneLine(consoleText);
    std::string consoleTail = console.empty() ? "" : " (" + console + ")";

    if (!run.started) {
        result.status =
            Status::Error(Failure(result.commandLine, StartReason(run.status.message(), program)));
    } else if (run.timedOut) {
        result.status = Status::Error(Failure(
            result.commandLine, ClientBoundText(bound) + ", the client was stopped"));
    } else if (run.cancelled) {
        result.status = Status::Error(Failure(result.commandLine, "cancelled, the client was stopped"));
    } else if (!run.status.ok()) {
        result.status = Status::Error(Failure(result.commandLine, run.status.message() + consoleTail));
    } else if (!run.released && !outputFile.empty() && !FileExists(outputPath)) {
        result.status = Status::Error(
            Failure(result.commandLine, "the client wrote no output file " + outputFile + consoleTail));
    }
    if (run.started && !run.released && !run.timedOut && !run.cancelled && (run.exitCode != 0 || run.signal != 0)) {
        result.error = true;
        // The client's own words say why, also where they hold no error word (FreeTDS's "msgno 20012").
        for (const std::string& line : ConsoleLines(consoleText, 10)) {
            const bool listed = std::any_of(result.errorLines.begin(), result.errorLines.end(),
                                            [&line](const std::string& e) { return Trim(e) == line; });
            if (!listed) result.errorLines.push_back(line);
        }
        result.errorLines.push_back(
            run.signal != 0 ? invocation.program + " ended by signal " + std::to_string(run.signal) + " (" +
                                  ::strsignal(run.signal) + ")"
                            : invocation.program + " ended with exit code " + std::to_string(run.exitCode));
    }
    NameUnreachedServer(result, options);
    return result;
}

// Output without headings was asked of a client that has no option for it (fisql has no -b).
static bool HeadingsLeftIn(const ClientScriptRequest& request) {
    const ClientKind kind = request.login.kind;
    if (request.headings || kind == ClientKind::Oracle) return false;
    return !ClientTakesOption(kind, request.login.program, kind == ClientKind::SqlServer ? "-h-1" : "-b");
}

ClientInvocation ClientScriptInvocation(const ClientScriptRequest& request) {
    ClientScriptOptions scriptOptions;
    scriptOptions.scriptFile = request.scriptFile;
    scriptOptions.outputFile = request.outputFile;
    scriptOptions.separator = request.separator;
    scriptOptions.width = request.width;
    scriptOptions.ownLogin = request.ownLogin;
    scriptOptions.headings = request.headings;
    scriptOptions.stopOnError = request.stopOnError;
    scriptOptions.noPrompts = request.noPrompts;
    return ClientScriptCommand(request.login, scriptOptions);
}

ClientRunResult RunClientScript(const ClientScriptRequest& request, const ClientRunOptions& given) {
    const ClientLogin& login = request.login;
    ClientRunOptions options = given;
    if (options.server.empty()) {
        options.server = login.server;
        options.serverKind = login.kind;
    }
    ClientInvocation invocation = ClientScriptInvocation(request);

    // The login travels on standard input, one line per value: a line break in it would become a
    // command of its own there.
    if (HoldsLineBreak(login.login) || HoldsLineBreak(login.password) || HoldsLineBreak(login.server)) {
        ClientRunResult refused;
        refused.commandLine = CommandLineText(invocation);
        refused.status = Status::Error(
            Failure(refused.commandLine, "the login, password or server name holds a line break"));
        return refused;
    }

    ScriptFraming framing = request.framing ? *request.framing
                                            : RunScriptFraming(login.kind, request.outputFile,
                                                               request.headings, request.database);
    framing.stopOnError = framing.stopOnError || request.stopOnError;
    if (framing.version == 0) framing.version = login.version;
    OutputFilter filter = request.filter ? *request.filter : RunScriptFilter(login.kind, request.separator);
    filter.dropHeadings = HeadingsLeftIn(request);
    // Every sqlplus script here is framed at the line size a wrapped row is joined by.
    if (login.kind == ClientKind::Oracle) filter.sqlplusWrapped = true;
    const OutputFilter switchFilter = filter;
    const std::vector<std::string> leading =
        request.leadingSwitch ? LeadingDatabaseSwitch(request.statements) : std::vector<std::string>{};
    std::vector<std::string> statements = request.statements;
    // osql says "Changed database context to 'pubs'." for a switch the program puts in front: that is
    // no row of the script's. A mark printed after the switch tells where the script's output starts.
    if (login.kind == ClientKind::SqlServer && framing.startMark.empty() &&
        (!leading.empty() || !FramingUseLines(framing).empty())) {
        filter.startMark = kFramingStartMark;
        if (leading.empty())
            framing.startMark = kFramingStartMark;
        else
            statements.insert(statements.begin() + static_cast<std::ptrdiff_t>(leading.size()),
                              {"print " + QuotedStr(kFramingStartMark), "go"});
    }
    const std::vector<std::string> script = FrameClientScript(statements, framing);
    // Refused before anything runs, the database switch too.
    if (Status checked = CheckClientScript(
            login.kind == ClientKind::Oracle ? SqlDialect::Oracle : SqlDialect::TransactSql, script);
        !checked.ok()) {
        ClientRunResult refused;
        refused.commandLine = CommandLineText(invocation);
        refused.status =
            Status::Error(Failure(refused.commandLine, request.scriptFile + ": " + checked.message()));
        return refused;
    }
    if (!request.readsOnly && !ClientStopsOnError(login.kind, login.program, framing.stopOnError)) {
        std::vector<std::string> switchLines = FramingUseLines(framing);
        switchLines.insert(switchLines.end(), leading.begin(), leading.end());
        ClientRunResult switched = RunDatabaseSwitch(invocation, options, request.scriptFile,
                                                     request.outputFile, switchLines, switchFilter);
        if (ClientRunFailed(switched)) {
            // A stopped client's switch is no failed switch: the cancel or time-out says why.
            if (!switched.cancelled && !switched.timedOut && switched.status.ok()) {
                switched.switchFailed = true;
                switched.errorLines.push_back(kSwitchFailedLine);
            }
            return switched;
        }
    }
    std::string text;
    for (const std::string& line : script) text += line + "\n";
    // Scripts may hold passwords of their own (sp_addlogin, create user ...).
    Status saved = WriteWorkScript(InDir(options.workDir, request.scriptFile), text);
    if (!saved.ok()) {
        ClientRunResult failed;
        failed.commandLine = CommandLineText(invocation);
        failed.status =
            Status::Error(Failure(failed.commandLine, "the script cannot be saved: " + saved.message()));
        return failed;
    }

    // The server is named once the output's error lines are in (NameUnreachedServer below).
    ClientRunOptions commandOptions = options;
    commandOptions.server.clear();
    ClientRunResult result =
        RunClientCommand(invocation, commandOptions, request.outputFile, ClientErrorWords(login.kind));
    // A stopped client's partial output is still worth showing.
    ClientOutput output = LoadClientOutput(InDir(options.workDir, request.outputFile), filter);
    result.lines = output.lines;
    result.headings = output.headings;
    result.underlines = output.underlines;
    result.error = result.error || output.error;
    output.errorLines.insert(output.errorLines.end(), result.errorLines.begin(), result.errorLines.end());
    result.errorLines = output.errorLines;
    // sqlplus says it in its spool ("ORA-12541: TNS:no listener").
    NameUnreachedServer(result, options);
    return result;
}

ClientRunResult RunDatabaseSwitch(const ClientInvocation& invocation, const ClientRunOptions& options,
                                  const std::string& scriptFile, const std::string& outputFile,
                                  const std::vector<std::string>& switchLines, const OutputFilter& filter) {
    ClientRunResult result;
    result.commandLine = CommandLineText(invocation);
    if (switchLines.empty()) {
        result.started = true;
        result.exitCode = 0;
        return result;
    }
    std::string text;
    for (const std::string& line : switchLines) text += line + "\n";
    if (Status saved = WriteWorkScript(InDir(options.workDir, scriptFile), text); !saved.ok()) {
        result.status =
            Status::Error(Failure(result.commandLine, "the script cannot be saved: " + saved.message()));
        return result;
    }
    ClientRunOptions commandOptions = options;
    commandOptions.server.clear();
    result = RunClientCommand(invocation, commandOptions, outputFile, filter.errors);
    const ClientOutput output = LoadClientOutput(InDir(options.workDir, outputFile), filter);
    result.lines = output.lines;
    result.error = result.error || output.error;
    std::vector<std::string> errors = output.errorLines;
    errors.insert(errors.end(), result.errorLines.begin(), result.errorLines.end());
    result.errorLines = std::move(errors);
    NameUnreachedServer(result, options);
    return result;
}

bool ClientRunFailed(const ClientRunResult& result) {
    return !result.status.ok() || !result.started || result.released || result.timedOut || result.cancelled ||
           result.signal != 0 || result.exitCode != 0 || result.error;
}

std::vector<std::string> ClientFailureLines(const ClientRunResult& result) {
    if (!ClientRunFailed(result)) return {};
    std::vector<std::string> lines;
    // The server never reached comes first, then how the run ended.
    const bool named = !result.unreached.empty() && !result.errorLines.empty();
    if (named) lines.push_back(result.errorLines.front());
    if (!result.status.ok()) lines.push_back(result.status.message());
    lines.insert(lines.end(), result.errorLines.begin() + (named ? 1 : 0), result.errorLines.end());
    if (lines.empty()) lines.push_back(result.commandLine + " failed");
    return lines;
}

std::string ClientFailureText(const ClientRunResult& result, size_t maxLines) {
    // The output's lines may be what is shown: the server is named ahead of them.
    const std::string unreached = result.unreached.empty() ? "" : result.unreached + ":\n";
    if (!result.status.ok()) return unreached + result.status.message();
    const std::vector<std::string>& lines = result.lines.empty() ? result.errorLines : result.lines;
    const std::string word = result.commandLine.substr(0, result.commandLine.find(' '));
    const size_t slash = word.rfind('/');
    std::string text = unreached + (slash == std::string::npos ? word : word.substr(slash + 1)) + " failed:";
    const size_t first = &lines == &result.errorLines && !result.unreached.empty() ? 1 : 0;
    for (size_t i = first; i < lines.size() && i < maxLines + first; ++i) text += "\n" + lines[i];
    if (lines.size() > maxLines + first)
        text += "\n... " + std::to_string(lines.size() - maxLines - first) + " more lines";
    return text;
}
