#include "common/kvo/kvorunner.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <thread>

#include "platform/files/files.h"
#include "platform/process/process.h"
#include "platform/text/strings.h"

namespace {

std::string InDir(const std::string& dir, const std::string& name) {
    if (dir.empty() || (!name.empty() && name[0] == '/')) return name;
    return dir + "/" + name;
}

// "Error:" with the reason and whatever the engine left in its output file.
Status RunError(const std::string& reason, const std::string& outFile) {
    std::vector<std::string> lines;
    std::string message = "Error: " + reason;
    if (ReadTextLines(outFile, lines).ok() && !lines.empty()) {
        message += "; output: ";
        for (size_t i = 0; i < lines.size(); ++i) message += (i ? " | " : "") + lines[i];
    }
    return Status::Error(message);
}

}  // namespace

const std::vector<std::string>& KvoFileEndings() {
    static const std::vector<std::string> endings = {".out", ".done", ".out9.err", ".trace9"};
    return endings;
}

std::string KvoTempOf(const std::string& file) { return file + kKvoTempEnding; }

std::vector<std::string> KvoRunFiles(const std::string& script) {
    std::vector<std::string> files = {script, KvoTempOf(script)};
    for (const std::string& ending : KvoFileEndings()) {
        files.push_back(script + ending);
        files.push_back(KvoTempOf(script + ending));
    }
    return files;
}

std::string UniqueWorkFile(const std::string& scriptFile) {
    static std::atomic<unsigned long> calls{0};
    const std::string tag = "-" + std::to_string(::getpid()) + "-" + std::to_string(++calls);
    const size_t slash = scriptFile.find_last_of('/');
    const size_t dot = scriptFile.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == 0 ||
        dot == slash + 1)
        return scriptFile + tag;
    return scriptFile.substr(0, dot) + tag + scriptFile.substr(dot);
}

std::optional<std::pair<std::string, long>> KvoRunOf(const std::string& name) {
    std::string script = name;
    const auto strip = [&script](const std::string& ending) {
        if (script.size() <= ending.size() || script.compare(script.size() - ending.size(), ending.size(), ending) != 0)
            return false;
        script.resize(script.size() - ending.size());
        return true;
    };
    strip(kKvoTempEnding);
    for (const std::string& ending : KvoFileEndings())
        if (strip(ending)) break;
    // UniqueWorkFile's tag, before the extension where the script has one.
    static const std::regex tagged("(.+)-([0-9]{1,9})-[0-9]+(\\.[^./-]+)?");
    std::smatch m;
    if (!std::regex_match(script, m, tagged)) return std::nullopt;
    return std::make_pair(m[1].str() + m[3].str(), std::stol(m[2].str()));
}

Status RunKvoSql(const std::string& dbFile, const std::string& scriptFile,
                 const std::vector<std::string>& statements, const KvoRunOptions& options,
                 KvoResult& answer) {
    answer = KvoResult{};
    // Another workbench or agent on the same install directory runs the engine at the same time: a
    // shared name would let it replace this script, or take this answer, before it is read.
    const std::string workFile = UniqueWorkFile(scriptFile);
    const std::string script = InDir(options.installDir, workFile);
    const std::string doneFile = script + ".done";
    const std::string outFile = script + ".out";
    // The work files carry scrambled passwords and the rows read: none outlives its run, nor does
    // what a stopped writer left under its temporary name.
    struct Cleanup {
        std::string base;
        ~Cleanup() {
            for (const std::string& file : KvoRunFiles(base)) DeleteFileIfExists(file);
        }
    } cleanup{script};

    std::vector<std::string> lines = statements;
    lines.emplace_back("go");
    if (Status s = WriteFileAtomicVia(script, KvoTempOf(script), JoinCrLf(lines), kSecretFileMode); !s.ok())
        return Status::Error("Unable to SaveFile: " + scriptFile + ", Error: " + s.message());

    ProcessLaunch launch;
    // Empty means the current directory, which is then the install directory to look in.
    launch.program = ResolveProgram(options.program, options.installDir.empty()
                                                         ? std::filesystem::current_path().string()
                                                         : options.installDir);
    launch.args = {dbFile + "," + workFile};
    launch.workingDir = options.installDir;
    Process engine;
    if (!engine.Start(launch).ok()) return Status::Error(options.startFailure);

    WaitOptions wait;
    wait.timeout = options.timeout;
    wait.pump = options.pump;
    wait.pumpInterval = std::chrono::milliseconds(10);
    wait.cancelled = options.cancelled;
    wait.grace = std::chrono::milliseconds(500);
    ProcessResult ended = engine.Wait(wait);
    if (ended.timedOut) {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", options.timeout.count() / 1000.0);
        return RunError("kvosql did not finish within " + std::string(seconds) + " s (" + scriptFile + ")",
                        outFile);
    }
    if (ended.cancelled) return RunError("kvosql run cancelled (" + scriptFile + ")", outFile);

    // The engine writes the done file last, just before it ends; allow the file system a moment.
    const auto giveUp = std::chrono::steady_clock::now() + options.exitGrace;
    while (!FileExists(doneFile)) {
        if (std::chrono::steady_clock::now() >= giveUp) {
            std::string why = ended.crashed            ? "kvosql ended abnormally"
                              : ended.exitCode > 0      ? "kvosql ended with exit code " +
                                                         std::to_string(ended.exitCode) +
                                                         " without its done file (its answer was not saved)"
                                                       : "kvosql ended without its done file";
            return RunError(why + " (" + scriptFile + ")", outFile);
        }
        if (options.pump) options.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // No answer, or one cut short, is a failed run: read as rows it would pass for an empty list.
    std::vector<std::string> answered;
    if (!ReadTextLines(outFile, answered).ok())
        return RunError("kvosql left no answer (" + scriptFile + ")", outFile);
    if (!KvoAnswerWhole(answered))
        return RunError("kvosql's answer ends before its count line (" + scriptFile + ")", outFile);
    answer.found = true;
    answer.lines = std::move(answered);
    return Status::Ok();
}

namespace {

bool AllDigits(const std::string& text, size_t from) {
    if (from >= text.size()) return false;
    for (size_t i = from; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

}  // namespace

bool IsKvoCountLine(const std::string& line) {
    static const std::string kWords = "Rows Affected: ";
    return line.compare(0, kWords.size(), kWords) == 0 && AllDigits(line, kWords.size());
}

bool IsKvoWarningLine(const std::string& line) { return line.rfind("-> warning: ", 0) == 0; }

bool KvoAnswerWhole(const std::vector<std::string>& lines) {
    return !lines.empty() && (IsKvoCountLine(lines.back()) || AllDigits(lines.back(), 0));
}

void MainOutputLines(const std::vector<std::string>& lines, std::vector<std::string>& resultLines,
                     int& queryStatus) {
    queryStatus = 0;
    resultLines.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (!Trim(line).empty()) resultLines.push_back(line);
        if (i < 5 &&
            (line.find("error:") != std::string::npos || line.find("ct_connect") != std::string::npos ||
             line.find("ORA-") != std::string::npos))
            queryStatus = 1;
    }
}

void ReadMainOutput(const std::string& scriptFile, const std::string& installDir,
                    std::vector<std::string>& resultLines, int& queryStatus) {
    const std::string script = InDir(installDir, scriptFile);
    queryStatus = 0;
    resultLines.clear();
    DeleteFileIfExists(script + ".done");
    DeleteFileIfExists(script);
    std::vector<std::string> lines;
    if (!ReadTextLines(script + ".out", lines).ok()) return;
    MainOutputLines(lines, resultLines, queryStatus);
    DeleteFileIfExists(script + ".out");
}

Status RunKvoSql(const std::string& dbFile, const std::string& scriptFile, const KvoStatement& statement,
                 const KvoRunOptions& options, KvoResult& answer) {
    answer = KvoResult{};
    if (!statement.status.ok()) return statement.status;
    return RunKvoSql(dbFile, scriptFile, statement.lines, options, answer);
}

Status RunMainKvoSql(const std::vector<std::string>& statements, std::vector<std::string>& resultLines,
                     int& queryStatus, KvoRunOptions options) {
    resultLines.clear();
    queryStatus = 0;
    KvoResult answer;
    Status s = RunKvoSql("velmora.sdb", "kvomain9.sql", statements, options, answer);
    if (!s.ok()) {
        queryStatus = 1;
        return s;
    }
    MainOutputLines(answer.lines, resultLines, queryStatus);
    return Status::Ok();
}

void FilterKvoOutput(const std::vector<std::string>& lines, std::vector<std::string>& result,
                     bool& errorFlag) {
    errorFlag = false;
    result.clear();
    for (std::string line : lines) {
        line = TrimRight(line);
        if (!line.empty() && line[0] == '~') {
            line.pop_back();
            if (!line.empty() && line[0] == '~') line.erase(0, 1);
        }
        const std::string upper = UpperCase(line);
        if ((line.find("Msg ") != std::string::npos && line.find("Level ") != std::string::npos &&
             line.find("State ") != std::string::npos) ||
            upper.find("ORA-") != std::string::npos || upper.find(" FAILED.") != std::string::npos ||
            upper.find("CT-LIBRARY") != std::string::npos || line.find("error:") != std::string::npos)
            errorFlag = true;
        if (line.size() >= 2 && line[0] == '-' &&
            (line[line.size() - 2] == '-' || line[line.size() - 2] == '~'))
            continue;
        if (!line.empty()) result.push_back(line);
    }
}

void ScanKvoOutput(const std::string& scriptFile, const std::string& installDir,
                   std::vector<std::string>& result, bool& errorFlag) {
    const std::string script = InDir(installDir, scriptFile);
    errorFlag = false;
    result.clear();
    DeleteFileIfExists(script + ".done");
    std::vector<std::string> lines;
    if (!ReadTextLines(script + ".out", lines).ok()) return;
    FilterKvoOutput(lines, result, errorFlag);
    DeleteFileIfExists(script);
    DeleteFileIfExists(script + ".done");
    DeleteFileIfExists(script + ".out");
}

std::vector<std::string> KvoAnswerBody(const std::vector<std::string>& lines) {
    if (lines.empty() || !IsKvoCountLine(lines.back())) return lines;
    std::vector<std::string> body(lines.begin(), lines.end() - 1);
    // The count line counts the rows: the other lines are the tables' headers (or the engine's
    // messages). A select naming its columns repeats line 0 as the header of each later table.
    const std::string& count = lines.back();
    const size_t digits = count.find(':') + 2;
    if (count.size() - digits > 9 || body.size() < 2) return body;
    const size_t rows = static_cast<size_t>(std::stol(count.substr(digits)));
    size_t later = body.size() > rows + 1 ? body.size() - rows - 1 : 0;
    if (later == 0) return body;
    std::vector<std::string> out;
    out.reserve(body.size());
    out.push_back(std::move(body[0]));
    for (size_t i = 1; i < body.size(); ++i) {
        if (later > 0 && body[i] == out.front()) {
            --later;
            continue;
        }
        out.push_back(std::move(body[i]));
    }
    return out;
}

std::vector<std::string> KvoResultRows(const std::vector<std::string>& lines) {
    std::vector<std::string> rows = KvoAnswerBody(lines);
    if (!rows.empty()) rows.erase(rows.begin());
    return rows;
}
