// Stand-in for the vendors' command-line clients (isql, osql, sqlplus, bcp, exp, imp, expdp, impdp),
// which cannot be installed here. One program; the name it is started under picks the tool. It takes
// each tool's flags, records what it was given in the log named by VELMORA_CLIENT_LOG, and answers
// from the scenario named by VELMORA_CLIENT_SCENARIO (else default.scenario beside it) in the tool's
// own output format. Single-threaded.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/clients/scenario.h"

namespace {

using standin::Scenario;
using standin::Step;

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return true;
}

// Everything the run was given, written to the log as one record.
struct Record {
    std::string tool;
    std::vector<std::string> args;
    std::vector<std::string> stdinLines;
    std::vector<std::pair<std::string, std::vector<std::string>>> files;
    std::string passwordFrom = "none";  // argv, stdin, connect (an sqlplus command), none
};

struct Run {
    std::string tool;
    Record record;
    std::string server;
    std::string login;
    std::string password;
    bool havePassword = false;
    bool trusted = false;
    std::string outputFile;  // -o, spool, log=
    bool appendOutput = false;  // sqlplus "spool file append"
    std::vector<std::string> spooledBefore;  // sqlplus: files an earlier spool opened and closed again
    std::string dataFile;    // bcp out's file, exp's file= / dumpfile=
    std::string errorFile;   // bcp -e: the scenario's "!" lines go there
    std::string separator = " ";
    bool headings = true;
    bool trimSpool = false;  // sqlplus "set trimspool on": no trailing blanks in the spool
    bool termOff = false;    // sqlplus "set term off": a script's output shows only in a spool
    long long longLimit = 80, longChunk = 80;  // sqlplus "set long", "set longchunksize"
    long long lineSize = 80;                   // sqlplus "set linesize"
    long long pageSize = 14;                   // sqlplus "set pagesize": 0 prints no headings
    bool wrap = true;                          // sqlplus "set wrap": off cuts a value at the line size
    bool recsepWrapped = true;                 // sqlplus "set recsep": a blank line after a wrapped row
    std::string haystack;    // script and stdin text, for the scenario's match lines
    bool connected = true;   // sqlplus /nolog until a connect
    bool loginOnCommandLine = false;
    bool wrongUsage = false;
    std::string usageError;
    bool stopOnError = false;  // osql -b, isql --retserverror, sqlplus "whenever sqlerror exit"
    bool echo = false;         // Data Pump: each output line on the console too
    bool switchOnly = false;   // isql/osql: the script only switches database
    bool freeBcp = false;      // started as FreeTDS's freebcp: bcp's options, -P - reads stdin
};

bool StdinLine(Run& run, std::string& line) {
    if (!std::getline(std::cin, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    run.record.stdinLines.push_back(line);
    run.haystack += line + "\n";
    return true;
}

void ReadFileInto(Run& run, const std::string& path) {
    std::vector<std::string> lines;
    if (!ReadLines(path, lines)) lines.push_back("<missing>");
    for (const std::string& l : lines) run.haystack += l + "\n";
    run.record.files.emplace_back(path, lines);
}

// Password from standard input, as the real tools do when none is on the command line.
void PasswordFromStdin(Run& run) {
    std::cout << "Password: " << std::flush;
    std::string line;
    run.password = StdinLine(run, line) ? line : "";
    run.havePassword = true;
    run.record.passwordFrom = "stdin";
}

// -Xvalue or -X value. `valued` lists the letters that take a value.
void ParseDashFlags(Run& run, const std::vector<std::string>& args, size_t from, const std::string& valued,
                    std::map<char, std::string>& flags) {
    for (size_t i = from; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() < 2 || a[0] != '-') {
            run.wrongUsage = true;
            run.usageError = "unexpected argument '" + a + "'";
            return;
        }
        char f = a[1];
        if (valued.find(f) == std::string::npos) {
            flags[f] = "";
            continue;
        }
        if (a.size() > 2) {
            flags[f] = a.substr(2);
        } else if (i + 1 < args.size()) {
            flags[f] = args[++i];
        } else {
            run.wrongUsage = true;
            run.usageError = std::string("option -") + f + " needs a value";
            return;
        }
    }
}

void ParseIsqlLike(Run& run, std::vector<std::string> args) {
    // isql: -E is the editor (valued); osql: -E is a trusted connection.
    std::string valued = run.tool == "osql" ? "UPSdDHiotwshcqQalm" : "UPSDHiIJotwshcaAmzZlEy";
    if (run.tool == "isql") {
        auto longOption = std::find(args.begin(), args.end(), "--retserverror");
        run.stopOnError = longOption != args.end();
        if (run.stopOnError) args.erase(longOption);
    }
    std::map<char, std::string> flags;
    ParseDashFlags(run, args, 0, valued, flags);
    if (run.wrongUsage) return;
    if (run.tool == "osql") run.stopOnError = flags.count('b') > 0;
    run.login = flags.count('U') ? flags['U'] : "";
    run.server = flags.count('S') ? flags['S'] : "";
    if (flags.count('s')) run.separator = flags['s'];
    if (flags.count('o')) run.outputFile = flags['o'];
    if (run.tool == "isql") run.headings = !flags.count('b');
    if (run.tool == "osql") run.headings = !(flags.count('h') && flags['h'] == "-1");
    run.trusted = run.tool == "osql" && flags.count('E');
    if (flags.count('P')) {
        run.password = flags['P'];
        run.havePassword = true;
        run.record.passwordFrom = "argv";
    } else if (!run.trusted) {
        PasswordFromStdin(run);
    }
    if (flags.count('i')) {
        ReadFileInto(run, flags['i']);
        run.switchOnly = standin::OnlySwitchesDatabase(run.record.files.back().second);
    } else {
        std::string line;
        while (StdinLine(run, line)) {
        }
    }
}

void ParseBcp(Run& run, const std::vector<std::string>& args) {
    if (args.size() < 3) {
        run.wrongUsage = true;
        run.usageError = "usage: bcp db..table {in | out} datafile [options]";
        return;
    }
    std::string direction = Lower(args[1]);
    std::map<char, std::string> flags;
    ParseDashFlags(run, args, 3, run.freeBcp ? "AabDefFhiIJLmoOPrStTU" : "AabefFhiIJLmoPrStTU", flags);
    if (run.wrongUsage) return;
    if (run.freeBcp && flags.count('P') && flags['P'] == "-") flags.erase('P');
    run.login = flags.count('U') ? flags['U'] : "";
    run.server = flags.count('S') ? flags['S'] : "";
    if (flags.count('o')) run.outputFile = flags['o'];
    if (flags.count('e')) run.errorFile = flags['e'];
    if (flags.count('P')) {
        run.password = flags['P'];
        run.havePassword = true;
        run.record.passwordFrom = "argv";
    } else {
        PasswordFromStdin(run);
    }
    // A section may be meant for one table and direction: "match pubs2.dbo.systypes out".
    run.haystack += args[0] + " " + direction + "\n";
    if (direction == "in") {
        ReadFileInto(run, args[2]);
    } else if (direction == "out" || direction == "queryout") {
        run.dataFile = args[2];
    } else {
        run.wrongUsage = true;
        run.usageError = "bcp direction must be in or out";
    }
}

// "user/pass@tns" -> parts; a missing "/" leaves the password unset.
void SplitLogon(Run& run, const std::string& logon, const std::string& source) {
    // sqlplus: a password in double quotes holds "@", "/" and blanks as they are.
    const size_t quoted = logon.find("/\"");
    const size_t close = quoted == std::string::npos ? quoted : logon.find('"', quoted + 2);
    if (close != std::string::npos) {
        run.login = logon.substr(0, quoted);
        run.password = logon.substr(quoted + 2, close - quoted - 2);
        run.havePassword = true;
        run.record.passwordFrom = source;
        if (close + 1 < logon.size() && logon[close + 1] == '@') run.server = logon.substr(close + 2);
        return;
    }
    std::string rest = logon;
    size_t at = rest.find('@');
    if (at != std::string::npos) {
        run.server = rest.substr(at + 1);
        rest = rest.substr(0, at);
    }
    size_t slash = rest.find('/');
    run.login = rest.substr(0, slash);
    if (slash != std::string::npos) {
        run.password = rest.substr(slash + 1);
        run.havePassword = true;
        run.record.passwordFrom = source;
    }
}

void ParseOracleUtility(Run& run, const std::vector<std::string>& args) {
    std::map<std::string, std::string> keys;
    auto take = [&](const std::string& a) {
        size_t eq = a.find('=');
        if (eq == std::string::npos) {
            keys["userid"] = a;  // the logon may come first without its keyword
        } else {
            keys[Lower(a.substr(0, eq))] = a.substr(eq + 1);
        }
    };
    for (const std::string& a : args) take(a);
    if (keys.count("parfile")) {
        ReadFileInto(run, keys["parfile"]);
        // Several KEY=value pairs may share a line, apart by blanks outside quotes, as the tools read
        // them; a word without "=" stays with the value before it.
        for (const std::string& l : run.record.files.back().second) {
            std::vector<std::string> pairs;
            std::string word;
            bool quoted = false;
            const auto end = [&] {
                if (word.empty()) return;
                if (word.find('=') == std::string::npos && !pairs.empty())
                    pairs.back() += " " + word;
                else
                    pairs.push_back(word);
                word.clear();
            };
            for (const char c : Trim(l)) {
                if (c == '"') quoted = !quoted;
                if (quoted || (c != ' ' && c != '\t'))
                    word += c;
                else
                    end();
            }
            end();
            for (const std::string& pair : pairs) take(pair);
        }
    }
    if (keys.count("userid")) SplitLogon(run, keys["userid"], "argv");
    if (!run.havePassword) PasswordFromStdin(run);
    if (keys.count("log")) run.outputFile = keys["log"];
    if (keys.count("logfile")) run.outputFile = keys["logfile"];
    // Data Pump writes its log into the server's DIRECTORY, a folder the test names, and shows the
    // same lines on its console.
    const char* serverDir = std::getenv("VELMORA_CLIENT_DATAPUMP_DIR");
    if ((run.tool == "expdp" || run.tool == "impdp") && keys.count("logfile") && serverDir) {
        const std::string name = keys["logfile"];
        run.outputFile = std::string(serverDir) + "/" + name.substr(name.find_last_of('/') + 1);
        run.echo = true;
    }
    std::string dump = keys.count("file") ? keys["file"] : keys.count("dumpfile") ? keys["dumpfile"] : "";
    if (run.tool == "exp" || run.tool == "expdp") {
        run.dataFile = dump;
    } else if (!dump.empty()) {
        ReadFileInto(run, dump);
    }
}

// "spool" and the abbreviations sqlplus takes for it ("spo", "spoo"), followed by a blank or nothing.
bool SpoolWord(const std::string& low) {
    const std::string word = low.substr(0, low.find_first_of(" \t"));
    return word.size() >= 3 && std::string("spool").compare(0, word.size(), word) == 0;
}

// SQL*Plus reads commands from a start script and then from standard input until exit.
void RunSqlplusCommands(Run& run, std::vector<std::string> queue) {
    bool exited = false;
    auto nextCommand = [&](std::string& cmd) {
        if (!queue.empty()) {
            cmd = queue.front();
            queue.erase(queue.begin());
            return true;
        }
        return StdinLine(run, cmd);
    };
    std::string cmd;
    while (!exited && nextCommand(cmd)) {
        std::string t = Trim(cmd);
        std::string low = Lower(t);
        if (low == "exit" || low == "quit" || low.rfind("exit ", 0) == 0 || low.rfind("quit ", 0) == 0) {
            exited = true;
        } else if (low.rfind("connect ", 0) == 0 || low.rfind("conn ", 0) == 0) {
            std::string logon = Trim(t.substr(t.find(' ')));
            const size_t quote = logon.rfind('"');
            size_t as = Lower(logon).find(" as ", quote == std::string::npos ? 0 : quote);
            if (as != std::string::npos) logon = logon.substr(0, as);
            SplitLogon(run, logon, "connect");
            run.connected = true;
        } else if (!t.empty() && t[0] == '@') {
            std::string path = Trim(t.substr(t[1] == '@' ? 2 : 1));
            ReadFileInto(run, path);
            const auto& lines = run.record.files.back().second;
            queue.insert(queue.begin(), lines.begin(), lines.end());
        } else if (SpoolWord(low)) {
            // One spool at a time: a new one (or "off") closes the one in force, what follows goes to
            // the new one only. "append" keeps what the file held.
            std::istringstream words(t);
            std::string word, target, option;
            words >> word >> target >> option;
            const std::string lowTarget = Lower(target);
            if (target.empty()) continue;
            if (!run.outputFile.empty()) run.spooledBefore.push_back(run.outputFile);
            const bool closes = lowTarget == "off" || lowTarget == "out";
            run.outputFile = closes ? "" : target;
            run.appendOutput = !closes && Lower(option).rfind("app", 0) == 0;
        } else if (low.rfind("set colsep ", 0) == 0) {
            run.separator = Trim(t.substr(11));
        } else if (low.rfind("set longchunksize ", 0) == 0 || low.rfind("set long ", 0) == 0) {
            const bool chunk = low.rfind("set longchunksize ", 0) == 0;
            try {
                const long long n = std::stoll(Trim(t.substr(chunk ? 18 : 9)));
                (chunk ? run.longChunk : run.longLimit) = std::max(1LL, n);
            } catch (...) {
            }
        } else if (low.rfind("set linesize ", 0) == 0 || low.rfind("set lines ", 0) == 0) {
            try {
                run.lineSize = std::max(1LL, std::stoll(Trim(t.substr(t.find(' ', 4) + 1))));
            } catch (...) {
            }
        } else if (low.rfind("set pagesize ", 0) == 0 || low.rfind("set pages ", 0) == 0) {
            try {
                run.pageSize = std::max(0LL, std::stoll(Trim(t.substr(t.find(' ', 4) + 1))));
            } catch (...) {
            }
        } else if (low == "set wrap on" || low == "set wrap off") {
            run.wrap = low == "set wrap on";
        } else if (low.rfind("set recsep ", 0) == 0) {
            run.recsepWrapped = Trim(low.substr(11)) == "wrapped";
        } else if (low == "set trimspool on") {
            run.trimSpool = true;
        } else if (low == "set term off" || low == "set termout off" || low == "set term on" ||
                   low == "set termout on") {
            run.termOff = low.substr(low.size() - 3) == "off";
        } else if (low.rfind("whenever sqlerror exit", 0) == 0) {
            run.stopOnError = true;
        } else if (low == "set head off" || low == "set heading off") {
            run.headings = false;
        } else if (low == "set head on" || low == "set heading on") {
            run.headings = true;
        }
    }
}

void ParseSqlplus(Run& run, const std::vector<std::string>& args) {
    size_t i = 0;
    for (; i < args.size() && !args[i].empty() && args[i][0] == '-'; ++i) {
        std::string opt = Lower(args[i]);
        if ((opt == "-m" || opt == "-r" || opt == "-c") && i + 1 < args.size()) ++i;
    }
    std::vector<std::string> queue;
    if (i < args.size() && args[i][0] != '@') {
        if (Lower(args[i]) == "/nolog") {
            run.connected = false;
        } else {
            run.loginOnCommandLine = true;
            SplitLogon(run, args[i], "argv");
            if (!run.havePassword) PasswordFromStdin(run);
        }
        ++i;
        if (i + 1 < args.size() && Lower(args[i]) == "as") i += 2;
    }
    if (i < args.size() && args[i][0] == '@') queue.push_back(args[i]);
    RunSqlplusCommands(run, queue);
}

// ---- rendering in each tool's format ----

std::string Pad(const std::string& s, size_t width, bool right) {
    if (s.size() >= width) return s;
    return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

std::string CountLine(const Run& run, size_t n) {
    if (run.tool == "sqlplus") {
        // Its own lines in the language NLS_LANG names.
        const char* nls = std::getenv("NLS_LANG");
        const std::string language =
            Lower(std::string(nls ? nls : "").substr(0, std::string(nls ? nls : "").find_first_of("_.")));
        const std::string count = std::to_string(n);
        if (language == "german")
            return n == 0 ? "Es wurden keine Zeilen ausgewählt"
                          : count + (n == 1 ? " Zeile ausgewählt." : " Zeilen ausgewählt.");
        if (language == "french")
            return n == 0 ? "aucune ligne sélectionnée"
                          : count + (n == 1 ? " ligne sélectionnée." : " lignes sélectionnées.");
        if (n == 0) return "no rows selected";
        return count + (n == 1 ? " row selected." : " rows selected.");
    }
    return "(" + std::to_string(n) + (n == 1 ? " row affected)" : " rows affected)");
}

// isql frames every line with the separator; osql and sqlplus only put it between columns.
std::string JoinCells(const Run& run, const std::vector<std::string>& cells) {
    bool framed = run.tool != "osql" && run.tool != "sqlplus";
    std::string line = framed ? run.separator : "";
    for (size_t i = 0; i < cells.size(); ++i) {
        line += cells[i];
        if (framed || i + 1 < cells.size()) line += run.separator;
    }
    return line;
}

std::vector<std::string> RenderResult(const Run& run, const Step& step) {
    std::vector<std::string> out;
    std::vector<size_t> width;
    for (size_t c = 0; c < step.columns.size(); ++c) {
        size_t w = step.columns[c].size();
        for (const auto& row : step.rows) w = std::max(w, row[c].size());
        width.push_back(w);
    }
    bool showHeadings = run.headings && !(run.tool == "sqlplus" && step.rows.empty()) &&
                        !(run.tool == "sqlplus" && run.pageSize == 0);
    // sqlplus folds a row wider than its line size: the columns that fit on a line, the next ones on
    // the lines after, the headings alike, each piece with its own underline.
    std::vector<std::pair<size_t, size_t>> pieces;
    for (size_t c = 0; c < width.size();) {
        size_t end = c + 1, used = width[c];
        while (run.tool == "sqlplus" && end < width.size() &&
               used + run.separator.size() + width[end] <= static_cast<size_t>(run.lineSize))
            used += run.separator.size() + width[end++];
        if (run.tool != "sqlplus") end = width.size();
        pieces.push_back({c, end});
        c = end;
    }
    if (showHeadings) {
        for (const auto& [from, to] : pieces) {
            std::vector<std::string> names, dashes;
            for (size_t c = from; c < to; ++c) {
                names.push_back(Pad(step.columns[c], width[c], false));
                dashes.push_back(std::string(width[c], '-'));
            }
            out.push_back(JoinCells(run, names));
            out.push_back(JoinCells(run, dashes));
        }
    }
    for (const auto& row : step.rows) {
        for (const auto& [from, to] : pieces) {
            std::vector<std::string> cells;
            for (size_t c = from; c < to; ++c) cells.push_back(Pad(row[c], width[c], step.rightAligned[c]));
            out.push_back(JoinCells(run, cells));
        }
    }
    out.push_back("");
    out.push_back(CountLine(run, step.rows.size()));
    return out;
}

std::string Number(int n, int digits) {
    std::string s = std::to_string(n);
    return s.size() < static_cast<size_t>(digits) ? std::string(digits - s.size(), '0') + s : s;
}

std::vector<std::string> RenderMsg(const Run& run, int number, int level, int state,
                                   const std::string& text) {
    std::string head = "Msg " + std::to_string(number) + ", Level " + std::to_string(level) + ", State " +
                       std::to_string(state);
    if (run.tool == "osql") return {head + ", Server " + run.server + ", Line 1", text};
    return {head + ":", "Server '" + run.server + "', Line 1:", text};
}

std::vector<std::string> Render(const Run& run, const Step& step) {
    switch (step.kind) {
        case Step::Kind::Result:
            return RenderResult(run, step);
        case Step::Kind::Msg:
            return RenderMsg(run, step.number, step.level, step.state, step.text);
        case Step::Kind::Ora: {
            std::vector<std::string> out;
            if (run.tool == "sqlplus") out.push_back("ERROR at line 1:");
            out.push_back("ORA-" + Number(step.number, 5) + ": " + step.text);
            return out;
        }
        case Step::Kind::Sp2:
            return {"SP2-" + Number(step.number, 4) + ": " + step.text};
        case Step::Kind::Long: {
            // As sqlplus shows a LONG: cut at "set long", each line in pieces of "set longchunksize",
            // each piece wrapped at "set linesize" (cut there under "set wrap off"), and under
            // "set recsep wrapped" a blank line after a row that took more than one line.
            std::vector<std::string> out;
            const std::string value = step.text.substr(0, static_cast<size_t>(std::min<long long>(
                                                               run.longLimit, static_cast<long long>(step.text.size()))));
            const size_t chunk = static_cast<size_t>(run.longChunk);
            const size_t width = static_cast<size_t>(run.lineSize);
            std::istringstream lines(value);
            for (std::string line; std::getline(lines, line);)
                for (size_t at = 0; at == 0 || at < line.size(); at += chunk) {
                    const std::string piece = line.substr(at, chunk);
                    for (size_t w = 0; w == 0 || w < piece.size(); w += width) {
                        out.push_back(piece.substr(w, width));
                        if (!run.wrap) break;
                    }
                }
            if (out.size() > 1 && run.recsepWrapped) out.push_back("");
            out.push_back("");
            out.push_back(CountLine(run, 1));
            return out;
        }
        default:
            return {step.text};
    }
}

// What each tool says when the password is wrong, and the exit code it ends with.
int LoginFailure(const Run& run, std::vector<std::string>& out, std::vector<std::string>& console) {
    const std::string ora = "ORA-01017: invalid username/password; logon denied";
    if (run.tool == "isql" || run.tool == "bcp") {
        out = RenderMsg(run, 4002, 14, 1, "Login failed.");
        out.push_back("CT-LIBRARY error:");
        out.push_back(
            "\tct_connect(): protocol specific layer: external error: The attempt to connect to "
            "the server failed.");
        return 1;
    }
    if (run.tool == "osql") {
        out = RenderMsg(run, 18456, 14, 1, "Login failed for user '" + run.login + "'.");
        return 1;
    }
    if (run.tool == "sqlplus") {
        console = {"ERROR:", ora, ""};
        if (run.loginOnCommandLine) {
            console.push_back("SP2-0751: Unable to connect to Oracle.  Exiting SQL*Plus");
            return 1;
        }
        out = {"SP2-0640: Not connected"};
        return 0;
    }
    std::string prefix = run.tool == "exp" ? "EXP" : run.tool == "imp" ? "IMP" : "UDE";
    out = {prefix + "-00056: ORACLE error 1017 encountered", ora,
           prefix + "-00000: " + (run.tool[0] == 'e' ? "Export" : "Import") + " terminated unsuccessfully"};
    return 1;
}

void WriteLog(const Record& r) {
    const char* path = std::getenv("VELMORA_CLIENT_LOG");
    if (!path || !*path) return;
    std::string text = "run " + r.tool + "\n";
    for (const auto& a : r.args) text += "arg " + a + "\n";
    for (const auto& l : r.stdinLines) text += "stdin " + l + "\n";
    for (const auto& [name, lines] : r.files) {
        text += "file " + name + "\n";
        for (const auto& l : lines) text += "| " + l + "\n";
    }
    text += "password " + r.passwordFrom + "\nend\n";
    // One write with O_APPEND keeps records whole when several stand-ins run at once.
    int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return;
    ssize_t ignored = ::write(fd, text.data(), text.size());
    (void)ignored;
    ::close(fd);
}

// The folder of the log, where a gather's and a hang's gate files are.
std::string LogDir() {
    const char* log = std::getenv("VELMORA_CLIENT_LOG");
    const std::string path = log && *log ? log : "./x";
    return path.substr(0, path.rfind('/'));
}

// The "gather" step: the run takes the next arrival number of gather NAME (a file "gather-NAME.N"
// beside the log), then waits, up to a generous bound, for the COUNT-th arrival. A run that saw it
// writes "gather-NAME.N.met" holding its label: the first COUNT runs then were alive at once, which a
// test reads instead of comparing times. Past the bound it goes on without that record.
void Gather(const Step& step) {
    const std::string dir = LogDir();
    const std::string base = dir + "/gather-" + step.text + ".";
    int rank = 0;
    for (int n = 1; rank == 0; ++n) {
        const int fd = ::open((base + std::to_string(n)).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            ::close(fd);
            rank = n;
        } else if (errno != EEXIST) {
            return;
        }
    }
    const std::string last = base + std::to_string(step.number);
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    struct stat st;
    while (::stat(last.c_str(), &st) != 0) {
        if (std::chrono::steady_clock::now() > bound) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::ofstream(base + std::to_string(rank) + ".met") << step.label << "\n";
}

std::string SelfDir() {
    char buf[4096];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return ".";
    std::string p(buf, static_cast<size_t>(n));
    return p.substr(0, p.rfind('/'));
}

bool LoadScenarioFile(std::vector<standin::Section>& sections) {
    const char* env = std::getenv("VELMORA_CLIENT_SCENARIO");
    std::string path = env && *env ? env : SelfDir() + "/default.scenario";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "client stand-in: cannot read scenario " << path << "\n";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!standin::ParseScenario(text.str(), sections, error)) {
        std::cerr << "client stand-in: " << path << ", " << error << "\n";
        return false;
    }
    return true;
}

// An isql or osql script's batches, each ending at a "go" line.
std::vector<std::vector<std::string>> ScriptBatches(const std::vector<std::string>& script) {
    std::vector<std::vector<std::string>> batches(1);
    for (const std::string& line : script) {
        const std::string t = Lower(Trim(line));
        const bool counted =
            t.rfind("go ", 0) == 0 && t.find_first_not_of("0123456789 ", 3) == std::string::npos;
        if (t == "go" || counted) {
            batches.emplace_back();
        } else {
            batches.back().push_back(line);
        }
    }
    return batches;
}

// A batch of one "print '...'" line: the text the server sends back.
bool PrintedText(const std::vector<std::string>& batch, std::string& text) {
    std::vector<std::string> code;
    for (const std::string& line : batch)
        if (!Trim(line).empty()) code.push_back(Trim(line));
    if (code.size() != 1 || Lower(code[0]).rfind("print '", 0) != 0 || code[0].back() != '\'') return false;
    text.clear();
    const std::string quoted = code[0].substr(7, code[0].size() - 8);
    for (size_t i = 0; i < quoted.size(); ++i) {
        text += quoted[i];
        if (quoted[i] == '\'' && i + 1 < quoted.size() && quoted[i + 1] == '\'') ++i;
    }
    return true;
}

// A batch of the framing's own: "use" and "set" lines only.
bool FramingBatch(const std::vector<std::string>& batch) {
    for (const std::string& line : batch) {
        const std::string t = Lower(Trim(line));
        if (!t.empty() && t.rfind("use ", 0) != 0 && t.rfind("set ", 0) != 0) return false;
    }
    return true;
}

class Writer {
  public:
    explicit Writer(FILE* f, bool trimTrailing = false) : f_(f), trim_(trimTrailing) {}
    void Line(const std::string& s, int delayMs) {
        if (!f_) return;
        if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        std::string line = s;
        if (trim_) line.erase(line.find_last_not_of(' ') + 1);
        std::fputs(line.c_str(), f_);
        std::fputc('\n', f_);
        std::fflush(f_);
    }

  private:
    FILE* f_;
    bool trim_;
};

}  // namespace

int main(int argc, char** argv) {
    Run run;
    std::string self = argv[0];
    run.tool = Lower(self.substr(self.rfind('/') == std::string::npos ? 0 : self.rfind('/') + 1));
    std::vector<std::string> args(argv + 1, argv + argc);
    run.record.tool = run.tool;
    // freebcp plays bcp: its scenarios are bcp's, its log says which one ran.
    run.freeBcp = run.tool == "freebcp";
    if (run.freeBcp) run.tool = "bcp";
    run.record.args = args;

    if (run.tool == "isql" || run.tool == "osql") {
        ParseIsqlLike(run, args);
    } else if (run.tool == "sqlplus") {
        ParseSqlplus(run, args);
    } else if (run.tool == "bcp") {
        ParseBcp(run, args);
    } else if (run.tool == "exp" || run.tool == "imp" || run.tool == "expdp" || run.tool == "impdp") {
        ParseOracleUtility(run, args);
    } else {
        std::cerr << "client stand-in: start me as isql, osql, sqlplus, bcp, freebcp, exp, imp, expdp or "
                     "impdp\n";
        return 2;
    }
    WriteLog(run.record);
    if (run.wrongUsage) {
        std::cerr << run.tool << ": " << run.usageError << "\n";
        return 2;
    }

    std::vector<standin::Section> sections;
    if (!LoadScenarioFile(sections)) return 3;
    static const Scenario kEmpty;
    const Scenario* found = standin::PickScenario(sections, run.tool, run.haystack);
    // A session that only switches database answers as a server does to a "use" of a database that
    // exists, unless a section names that "use".
    Scenario switched;
    if (run.switchOnly) {
        switched = standin::PickSwitchScenario(sections, run.tool, run.haystack);
        found = &switched;
    }
    const Scenario& sc = found ? *found : kEmpty;
    // A stubborn client ignores SIGTERM from its start: a test that signals it once its output is
    // there must not find it still taking the signal's default.
    if (sc.end == Scenario::End::HangStubborn) ::signal(SIGTERM, SIG_IGN);

    std::vector<std::string> failure, console;
    int exitCode = sc.exitCode;
    bool loginFailed =
        (sc.checkPassword && !run.trusted && (!run.havePassword || run.password != sc.password)) ||
        (run.tool == "sqlplus" && !run.connected);
    if (loginFailed) exitCode = LoginFailure(run, failure, console);
    for (const auto& l : console) std::cout << l << "\n";
    std::cout << std::flush;
    if (run.tool == "sqlplus" && loginFailed && run.loginOnCommandLine) return exitCode;

    // Another user's link or file, planted after the caller looked (needs root to give it its owner).
    for (const Scenario::Plant& plant : sc.plants) {
        ::unlink(plant.path.c_str());
        if (plant.link) {
            if (::symlink(plant.target.c_str(), plant.path.c_str()) == 0)
                (void)!::lchown(plant.path.c_str(), plant.uid, plant.uid);
        } else if (const int fd = ::open(plant.path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666); fd >= 0) {
            (void)!::fchown(fd, plant.uid, plant.uid);
            (void)!::fchmod(fd, 0666);
            ::close(fd);
        }
    }
    // sqlplus: a file a spool opened keeps what went there before the next spool closed it: here,
    // nothing, as the whole answer goes to the spool in force at the end.
    if (!sc.noOutput)
        for (const std::string& earlier : run.spooledBefore)
            if (earlier != run.outputFile)
                if (FILE* f = std::fopen(earlier.c_str(), "a")) std::fclose(f);
    FILE* out = stdout;
    if (!run.outputFile.empty() && !sc.noOutput) {
        out = std::fopen(run.outputFile.c_str(), run.appendOutput ? "a" : "w");
        if (!out) {
            std::cerr << run.tool << ": unable to open " << run.outputFile << ": " << std::strerror(errno)
                      << "\n";
            return 4;
        }
    }
    Writer output(sc.noOutput || (out == stdout && run.termOff) ? nullptr : out, run.trimSpool && out != stdout);
    Writer echo(run.echo && out != stdout ? stdout : nullptr);
    FILE* errorFile = run.errorFile.empty() ? nullptr : std::fopen(run.errorFile.c_str(), "w");
    Writer errors(errorFile ? errorFile : stderr);
    FILE* data = run.dataFile.empty() || sc.noOutput ? nullptr : std::fopen(run.dataFile.c_str(), "w");
    Writer dataOut(data);

    bool stopped = false;
    auto play = [&](const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            if (step.kind == Step::Kind::Gather) {
                Gather(step);
            } else if (step.kind == Step::Kind::ErrLine) {
                errors.Line(step.text, step.delayMs);
            } else if (step.kind == Step::Kind::DataLine) {
                dataOut.Line(step.text, step.delayMs);
            } else {
                for (const auto& l : Render(run, step)) {
                    output.Line(l, step.delayMs);
                    echo.Line(l, 0);
                }
            }
            // The tools that stop at a failed statement end there with exit code 1.
            bool failedStep =
                (step.kind == Step::Kind::Msg && step.level > 10) || step.kind == Step::Kind::Ora;
            if (run.stopOnError && failedStep) {
                stopped = true;
                exitCode = 1;
                return;
            }
        }
    };
    if (loginFailed) {
        for (const auto& l : failure) output.Line(l, 0);
    } else {
        const bool script = (run.tool == "isql" || run.tool == "osql") && !run.record.files.empty();
        // Without batch lines, the prints among the script's first batches (the framing's "use" and
        // "set" batches) come ahead of the answer, as a server sends them.
        if (script && sc.batches.empty()) {
            for (const std::vector<std::string>& batch : ScriptBatches(run.record.files.back().second)) {
                if (std::string printed; PrintedText(batch, printed))
                    output.Line(printed, 0);
                else if (!FramingBatch(batch))
                    break;
            }
        }
        play(sc.steps);
        // Batch by batch, as a server answers them: a batch that prints writes its text.
        std::vector<bool> answered(sc.batches.size(), false);
        for (const std::vector<std::string>& batch :
             script && !sc.batches.empty() ? ScriptBatches(run.record.files.back().second)
                                           : std::vector<std::vector<std::string>>{}) {
            if (stopped) break;
            if (std::string printed; PrintedText(batch, printed)) output.Line(printed, 0);
            std::string text;
            for (const std::string& line : batch) text += Lower(line) + "\n";
            for (size_t i = 0; i < sc.batches.size(); ++i) {
                if (answered[i] || text.find(sc.batches[i].text) == std::string::npos) continue;
                answered[i] = true;
                play(sc.batches[i].steps);
                break;
            }
        }
    }
    if (data) std::fclose(data);
    if (errorFile) std::fclose(errorFile);

    if (stopped) {
        if (out != stdout) std::fclose(out);
        return exitCode;
    }
    if (sc.end == Scenario::End::Crash) std::abort();
    if (sc.end == Scenario::End::Killed) {
        // What was written so far stays, as with a client killed midway.
        std::fflush(nullptr);
        ::raise(SIGKILL);
    }
    if (sc.end == Scenario::End::Hang || sc.end == Scenario::End::HangStubborn) {
        if (sc.hangUntil.empty())
            for (;;) ::pause();
        // A gate the test opens: a run it expects to be stopped first cannot hang the test.
        if (out != stdout) std::fflush(out);
        const std::string gate = LogDir() + "/" + sc.hangUntil;
        struct stat st;
        while (::stat(gate.c_str(), &st) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (out != stdout) std::fclose(out);
    return exitCode;
}
