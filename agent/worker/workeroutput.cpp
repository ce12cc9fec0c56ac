#include "agent/worker/workeroutput.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#include "agent/scheduler/history.h"
#include "agent/worker/workercommand.h"
#include "common/client/clientoutput.h"
#include "common/odbc/odbc.h"
#include "common/sqltext/dumploadplan.h"
#include "common/sqltext/oraparameter.h"
#include "common/sqltext/sessionkill.h"
#include "common/text/fields.h"
#include "common/text/markup.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace {

const std::vector<ErrorRule>& WorkerErrorRules() {
    using At = ErrorRule::At;
    static const std::vector<ErrorRule> rules = {{{"MSG ", "LEVEL ", "STATE "}, true, At::Head, 11},
                                                 {{"ORA-"}, true, At::Start},
                                                 {{"SP2-"}, true, At::Start},
                                                 {{"DB-LIBRARY"}, true, At::Head},
                                                 {{"CT-LIBRARY"}, true, At::Head}};
    return rules;
}

// The vendors' error words carry a number ("ORA-01017", "SP2-0640"): a word such as "ORA-sample"
// at the head of a row is data.
bool NumberedWord(const std::string& line) {
    const std::string up = UpperCase(TrimLeft(line));
    for (const char* word : {"ORA-", "SP2-"})
        if (up.rfind(word, 0) == 0) return up.size() > 4 && isdigit(static_cast<unsigned char>(up[4]));
    return true;
}

OutputFilter WorkerFilter(const std::string& serverType, bool dropHeadings) {
    OutputFilter f;
    f.dropHeadings = dropHeadings;
    f.separator = "~";
    const std::string family = ServerFamily(serverType);
    f.frame =
        family == "SYB" || family == "REP" ? OutputFilter::Frame::BothOrLeading : OutputFilter::Frame::Keep;
    f.underline = OutputFilter::Underline::Dashes;
    f.dropRowCounts = true;
    f.dropBlank = true;
    f.sqlplusWrapped = family == "ORA";
    return f;
}

void AddHtmlHeader(std::vector<std::string>& lines) {
    const std::vector<std::string> opening = HtmlResultOpening();
    lines.insert(lines.end(), opening.begin(), opening.end());
}

std::string Field(const std::vector<std::string>& fields, size_t i) {
    return i < fields.size() ? fields[i] : "";
}

bool WholeNumber(const std::string& s, long long& value) {
    const std::string t = Trim(s);
    if (t.empty() || t.size() > 18) return false;
    size_t i = t[0] == '-' ? 1 : 0;
    if (i == t.size()) return false;
    for (size_t k = i; k < t.size(); ++k)
        if (!isdigit(static_cast<unsigned char>(t[k]))) return false;
    value = std::stoll(t);
    return true;
}

bool IsBlankChar(char c) { return static_cast<unsigned char>(c) <= 32; }

// "msg " in any case.
bool HoldsMsg(const std::string& line) {
    for (size_t at = line.find_first_of("mM"); at != std::string::npos && at + 4 <= line.size();
         at = line.find_first_of("mM", at + 1))
        if ((line[at + 1] == 's' || line[at + 1] == 'S') && (line[at + 2] == 'g' || line[at + 2] == 'G') &&
            line[at + 3] == ' ')
            return true;
    return false;
}

// The fields of a kept line, each trimmed and followed by `after`, in one string: a report row. A
// field holding the separator, a quote or a line break is quoted, as the workbench's result files
// write it.
std::string JoinedFields(const std::string& line, const char* after) {
    std::string row;
    row.reserve(line.size() + 8);
    size_t start = 0;
    while (true) {
        const size_t tilde = line.find('~', start);
        size_t b = start, e = tilde == std::string::npos ? line.size() : tilde;
        while (b < e && IsBlankChar(line[b])) ++b;
        while (e > b && IsBlankChar(line[e - 1])) --e;
        row += DelimitedField(std::string_view(line).substr(b, e - b), after);
        row += after;
        if (tilde == std::string::npos) return row;
        start = tilde + 1;
    }
}

WorkerScan ScanTrimmed(const std::vector<std::string>& trimmed, const std::string& serverType,
                       bool dropHeadings);

}  // namespace

bool IsWorkerErrorLine(const std::string& line) {
    // Every error word but "MSG " holds a "-": a line with neither, most rows, needs no closer look.
    if (line.find('-') == std::string::npos && !HoldsMsg(line)) return false;
    return IsErrorLine(line, WorkerErrorRules()) && NumberedWord(line);
}

namespace {

WorkerScan ScanTrimmed(const std::vector<std::string>& trimmed, const std::string& serverType,
                       bool dropHeadings) {
    WorkerScan scan;
    scan.found = true;
    ErrorLineCollector collected;
    for (size_t i = 0; i < trimmed.size(); ++i) {
        const std::string& line = trimmed[i];
        const bool error = IsWorkerErrorLine(line);
        if (error && scan.errors.empty() && i >= 3 && trimmed[i - 2] == "*" && !trimmed[i - 3].empty() &&
            UpperCase(trimmed[i - 1]).rfind("ERROR AT LINE ", 0) == 0)
            scan.failedStatement = trimmed[i - 3];
        if (error) scan.errors.push_back(line);
        collected.Add(line, error);
    }
    scan.messages = ErrorMessages(collected.lines);
    scan.kept = FilterClientOutput(trimmed, WorkerFilter(serverType, dropHeadings)).lines;
    return scan;
}

}  // namespace

WorkerScan ScanWorkerLines(const std::vector<std::string>& raw, const std::string& serverType,
                           bool dropHeadings) {
    std::vector<std::string> trimmed;
    trimmed.reserve(raw.size());
    for (const std::string& line : raw) trimmed.push_back(Trim(line));
    return ScanTrimmed(trimmed, serverType, dropHeadings);
}

WorkerScan ScanWorkerOutput(const std::string& path, const std::string& serverType, bool dropHeadings) {
    std::string text;
    if (!ReadFileText(path, text).ok()) return {};
    // The lines (at LF, CR LF or CR) as Trim leaves them, each made once.
    std::vector<std::string> trimmed;
    trimmed.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    const size_t size = text.size();
    size_t start = 0;
    auto add = [&](size_t end) {
        size_t b = start, e = end;
        while (b < e && IsBlankChar(text[b])) ++b;
        while (e > b && IsBlankChar(text[e - 1])) --e;
        trimmed.emplace_back(text, b, e - b);
    };
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r') continue;
        add(i);
        if (c == '\r' && i + 1 < size && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < size) add(size);
    return ScanTrimmed(trimmed, serverType, dropHeadings);
}

std::vector<std::string> WithoutPasswordPrompt(std::vector<std::string> console) {
    const std::string prompt = "Password:";
    if (console.empty() || console.front().compare(0, prompt.size(), prompt) != 0) return console;
    const std::string rest = TrimLeft(console.front().substr(prompt.size()));
    if (rest.empty())
        console.erase(console.begin());
    else
        console.front() = rest;
    return console;
}

std::string ReduceErrorMessage(const std::string& line) {
    // Only the driver's bracketed prefixes go (after bcp's "Error = " label): a "]" inside the message
    // (a quoted name) keeps its text.
    std::string s = line;
    for (const char* label : {"Error = [", "Warning = ["})
        if (s.rfind(label, 0) == 0) s.erase(0, std::strlen(label) - 1);
    s = StripDriverPrefix(s);
    std::string result;
    size_t blank;
    while ((blank = s.find(' ')) != std::string::npos) {
        const std::string word = s.substr(0, blank);
        s = s.substr(blank + 1);
        if (result.empty() && word.empty()) continue;
        result += result.empty() ? word : "_" + word;
    }
    return result + "_" + s;
}

std::string ErrorReason(const std::string& message) {
    const std::string text = Trim(message);
    const std::string upper = UpperCase(text);
    if (upper.rfind("MSG ", 0) != 0) return text;
    const size_t digits = text.find_first_not_of("0123456789", 4);
    const std::string number = text.substr(4, digits == std::string::npos ? std::string::npos : digits - 4);
    // The header runs to its state ("State 1:", isql), or on to the line it names (", Server X, Line 1",
    // osql); isql names the server and line on a line of its own ("Server 'X', Line 2:").
    size_t at = upper.find("STATE ");
    if (number.empty() || at == std::string::npos) return text;
    at = upper.find_first_not_of("0123456789", at + 6);
    if (at == std::string::npos) return text;
    if (upper.compare(at, 9, ", SERVER ") == 0 || upper.compare(at, 10, ", PROCEDURE") == 0) {
        const size_t line = upper.find("LINE ", at);
        if (line == std::string::npos) return text;
        at = upper.find_first_not_of("0123456789", line + 5);
        if (at == std::string::npos) return text;
    }
    if (text[at] == ':') ++at;
    std::string rest = Trim(text.substr(at));
    const std::string restUpper = UpperCase(rest);
    if (restUpper.rfind("SERVER '", 0) == 0 || restUpper.rfind("PROCEDURE '", 0) == 0) {
        // "Server 'X', Line 2:" or "Server 'X', Procedure 'p', Line 2:": up to its colon after the line.
        const size_t line = restUpper.find("LINE ");
        const size_t colon = line == std::string::npos ? std::string::npos : rest.find(':', line);
        if (colon != std::string::npos) rest = Trim(rest.substr(colon + 1));
    }
    return rest.empty() ? text : "Msg " + number + ": " + rest;
}

std::string JobErrorMessage(const std::string& message) { return ReduceErrorMessage(ErrorReason(message)); }

namespace {

// "Backup Server: 4.141.2.40: text" of severity 2 or more: the text from "Backup Server" on.
std::string BackupServerError(const std::string& line) {
    const std::string text = Trim(line);
    const std::string head = "Backup Server: ";
    if (UpperCase(text.substr(0, head.size())) != UpperCase(head)) return "";
    const size_t end = text.find(':', head.size());
    if (end == std::string::npos) return "";
    const std::vector<std::string> numbers = SplitFields(text.substr(head.size(), end - head.size()), ".");
    long long severity = 0;
    if (numbers.size() != 4 || !ReadWholeNumber(numbers[2], severity) || severity < 2) return "";
    return text;
}

}  // namespace

std::string DumpLoadErrorMessage(const std::string& firstError, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        const std::string reason = BackupServerError(line);
        if (reason.empty()) continue;
        // The server's own message only says to look at the Backup Server's: its number stays.
        const std::string why = ErrorReason(firstError);
        const size_t colon = why.rfind("Msg ", 0) == 0 ? why.find(':') : std::string::npos;
        std::string message = colon == std::string::npos ? "" : why.substr(0, colon) + ": ";
        message += reason;
        std::string out;
        for (char c : message) out += c == ' ' ? '_' : c;
        return out;
    }
    return JobErrorMessage(firstError);
}

std::vector<std::string> agentworker::RowFields(const std::string& line) {
    return SplitFields(line, "~", FieldTrim::All);
}

ReportBuilder::ReportBuilder(const WorkerJob& job) : job_(job), format_(job.outFormat) {}

void ReportBuilder::AddLines(const std::vector<std::string>& lines) {
    lines_.reserve(lines_.size() + lines.size());
    for (const std::string& line : lines) AddLine(line);
}

void ReportBuilder::AddLine(const std::string& line) {
    const std::string& type = job_.jobType;
    // The rows of a report are joined as the line is read, without its fields apart.
    if (job_.kind != "LD" && job_.kind != "IA") {
        if (type == "AUDITING" || type == "BLOCKED_PROCESSES" || type == "LONG_RUNNING_TRANS" ||
            type == "CONFIGURATION_MON") {
            format_ = ".dlm";
            lines_.push_back(JoinedFields(line, ";"));
            return;
        }
        if (type == "SQL_SCRIPT" && format_ != ".htm") {
            lines_.push_back(JoinedFields(line, format_ == ".dlm"                        ? ";"
                                                : format_ == ".tab" || format_ == ".xls" ? "\t"
                                                                                         : " "));
            return;
        }
    }
    const std::vector<std::string> f = agentworker::RowFields(line);
    // The listed sessions, each killed only while it is still the one listed; anything else the
    // client printed is no session.
    if (job_.kind == "LD" || job_.kind == "IA") {
        const std::string kind = job_.kind == "IA" ? "ORA" : ServerFamily(job_.serverType);
        const std::vector<std::string> kills =
            CheckedKillScript(kind, job_.version, {f}, KillChanged::Note, &refused_);
        lines_.insert(lines_.end(), kills.begin(), kills.end());
        return;
    }
    if (type == "CONFIGURATION") {
        AddConfigurationLine(f);
    } else if (type == "DISKINIT") {
        // Numbers go into the statement unquoted: anything else is no device row.
        long long number = 0;
        if (!WholeNumber(Field(f, 2), number) || !WholeNumber(Field(f, 3), number))
            throw std::runtime_error("invalid_device_row.." + line);
        lines_.insert(lines_.end(),
                      {"disk init", "name     = " + QuotedStr(Field(f, 0)) + ",",
                       "physname = " + QuotedStr(Field(f, 1)) + ",",
                       "vdevno   = " + Trim(Field(f, 2)) + ",", "size     = " + Trim(Field(f, 3)), "go"});
        const std::string mirror = Field(f, 4);
        if (!mirror.empty() && mirror != "NULL")
            lines_.insert(lines_.end(), {"disk mirror", "name   = " + QuotedStr(Field(f, 0)) + ",",
                                         "mirror = " + QuotedStr(mirror), "go"});
    } else if (type == "MAX_CONNECTIONS") {
        long long current = 0, stored = 0;
        if (!WholeNumber(f[0], current)) throw std::runtime_error("invalid_connection_count.." + f[0]);
        if (job_.saved.empty() || !WholeNumber(job_.saved.front(), stored)) stored = 0;
        lines_.push_back(stored < current ? std::to_string(current) : kNothingToRecord);
    } else if (type == "SQL_SCRIPT") {
        if (!htmlHeader_) {
            AddHtmlHeader(lines_);
            htmlHeader_ = true;
        }
        lines_.push_back("<TR>");
        for (const std::string& field : f)
            lines_.push_back("<TD>" + EscapeMarkupText(field, false) + "</TD>");
        lines_.push_back("");
        lines_.push_back("</TR>");
    } else {
        lines_.push_back(line);
    }
}

void ReportBuilder::AddConfigurationLine(const std::vector<std::string>& f) {
    const std::string family = ServerFamily(job_.serverType);
    if (family == "SYB") {
        long long value = 0;
        if (!WholeNumber(Field(f, 1), value))
            throw std::runtime_error("invalid_configuration_value.." + Field(f, 1));
        lines_.insert(lines_.end(),
                      {"sp_configure " + QuotedStr(Field(f, 0)) + "," + Trim(Field(f, 1)), "go"});
    } else if (family == "SQL") {
        long long value = 0;
        if (WholeNumber(Field(f, 1), value) && value >= 2 && !advancedShown_) {
            advancedShown_ = true;
            lines_.insert(lines_.end(),
                          {"sp_configure 'show advanced option', '1'", "reconfigure with override", "go"});
        }
        lines_.insert(lines_.end(),
                      {"sp_configure " + QuotedStr(Field(f, 0)) + "," + QuotedStr(Field(f, 1)),
                       "reconfigure with override", "go"});
    } else if (family == "ORA") {
        // The server's setting, as the change dialog makes it: a session's would end with the script.
        lines_.push_back(
            OraAlterSystemSet(OraParameterName(Field(f, 0)), OraParameterValue(Field(f, 1)), Field(f, 3)));
    }
}

void ReportBuilder::Finish(std::vector<std::string>& logLines, const std::string& runDate) {
    for (const std::string& line : refused_) logLines.push_back("-- no session to kill in: " + line);
    if (job_.jobType == "CONFIGURATION_MON") {
        lines_ = NewConfigurationLines(lines_, job_.saved);
        for (const std::string& line : lines_) logLines.push_back("-- configuration_mon adding " + line);
    }
    if (job_.jobType == "CONFIGURATION" || job_.jobType == "DISKINIT") {
        const bool config = job_.jobType == "CONFIGURATION";
        const bool oracle = ServerFamily(job_.serverType) == "ORA";
        std::vector<std::string> header = ScriptHeader(
            config ? "-- Configuration script for server : " : "-- DiskInit script for server : ",
            job_.server, runDate, !(config && oracle), config);
        lines_.insert(lines_.begin(), header.begin(), header.end());
    }
    // Only a report gets the HTML frame, and always whole: header and footer together.
    if (job_.jobType == "SQL_SCRIPT" && format_ == ".htm") {
        if (!htmlHeader_) AddHtmlHeader(lines_);
        const std::vector<std::string> closing = HtmlResultClosing();
        lines_.insert(lines_.end(), closing.begin(), closing.end());
    }
}

std::vector<std::string> ScriptHeader(const std::string& title, const std::string& server,
                                      const std::string& runDate, bool useMaster, bool closingDashes,
                                      const std::string& runDateLabel) {
    std::vector<std::string> lines = {title + server, "-- ", runDateLabel + runDate};
    if (useMaster) lines.insert(lines.end(), {"use master", "go"});
    if (closingDashes) lines.push_back("-- ");
    return lines;
}

namespace {

// A configuration line as the job's history keeps it, to compare by: the first 150 characters
// (the column's width), "~" and '"' as a file repository stores them, trimmed, in upper case. A
// value longer than the history keeps would otherwise read as changed at every run.
std::string StoredConfigurationKey(const std::string& line) {
    std::string key = Trim(line);
    for (char& c : key) {
        if (c == '~' || c == '\t' || c == '\r' || c == '\n') c = ' ';
        if (c == '"') c = '\'';
    }
    if (key.size() > 150) key.resize(150);
    return UpperCase(Trim(key));
}

}  // namespace

namespace {

// The parameter a stored configuration line sets: its first field ("MAX MEMORY;8192;" sets
// "MAX MEMORY"); empty for a line of no fields.
std::string ConfiguredParameter(const std::string& key) {
    const size_t end = key.find(';');
    return end == std::string::npos ? "" : Trim(key.substr(0, end));
}

}  // namespace

std::vector<std::string> NewConfigurationLines(const std::vector<std::string>& current,
                                               const std::vector<std::string>& earlier) {
    std::set<std::string> known;
    std::map<std::string, std::string> latest;  // parameter -> its latest line
    for (const std::string& e : earlier) {
        const std::string key = StoredConfigurationKey(e);
        known.insert(key);
        if (const std::string p = ConfiguredParameter(key); !p.empty()) latest[p] = key;
    }
    std::vector<std::string> fresh;
    for (const std::string& line : current) {
        const std::string key = StoredConfigurationKey(line);
        const std::string p = ConfiguredParameter(key);
        const bool changed = p.empty() ? !known.count(key) : latest.find(p) == latest.end() || latest[p] != key;
        if (changed) fresh.push_back(Trim(line));
    }
    return fresh;
}
