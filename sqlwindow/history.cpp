#include "sqlwindow/history.h"

#include <cstdio>
#include <unordered_set>

#include "platform/files/files.h"
#include "platform/files/sharedfile.h"
#include "platform/text/strings.h"

namespace {

constexpr const char* kSeparatorMark = "--->";

// Only the line the program writes separates entries: one that starts with the mark.
bool IsSeparator(const std::string& line) { return line.rfind(kSeparatorMark, 0) == 0; }

// A SQL line that starts with the mark, after any backslashes, is written with one backslash more,
// so it cannot pass for a separator and reads back as it was.
bool LooksEscapable(const std::string& line) {
    const size_t at = line.find_first_not_of('\\');
    return at != std::string::npos && line.compare(at, 4, kSeparatorMark) == 0;
}

std::string EscapedSqlLine(const std::string& line) { return LooksEscapable(line) ? "\\" + line : line; }

std::string UnescapedSqlLine(const std::string& line) {
    return !line.empty() && line[0] == '\\' && LooksEscapable(line) ? line.substr(1) : line;
}

// The SQL lines compared byte for byte: two runs that differ in a literal's case are two entries.
std::string SqlKey(const std::vector<std::string>& lines) {
    std::string key;
    for (const std::string& line : lines) key += line + "\n";
    return key;
}

Status ReadHistory(const std::string& path, HistoryFile& history) {
    history = {};
    if (!FileExists(path)) return Status::Ok();
    std::vector<std::string> lines;
    Status status = ReadTextLines(path, lines);
    if (!status) return status;
    history = ParseHistory(lines);
    return Status::Ok();
}

}  // namespace

std::string HistoryFileName(const std::string& typeCode) {
    std::string type = UpperCase(typeCode.substr(0, 3));
    if (type == "ORA") return "orahist.dat";
    if (type == "SYB") return "sybhist.dat";
    if (type == "SQL") return "sqlhist.dat";
    if (type == "REP") return "rephist.dat";
    return {};
}

HistoryFile ParseHistory(const std::vector<std::string>& lines) {
    HistoryFile history;
    std::vector<std::string> pending, newest;
    // One pass: an entry is looked up among those read, not compared with each of them.
    std::unordered_set<std::string> known;
    for (const std::string& line : lines) {
        // Every line belongs to its entry, a blank one inside a literal too.
        pending.push_back(line);
        if (!IsSeparator(line)) continue;
        std::string entry;
        for (const std::string& p : pending) entry += p + "\n";
        if (known.insert(entry).second) history.entries.push_back(std::move(entry));
        newest = std::move(pending);
        pending.clear();
    }
    // The editor gets the lines after the last separator, or the newest entry's when only blank lines
    // follow it; either without its last line.
    bool blankTail = true;
    for (const std::string& p : pending) blankTail = blankTail && Trim(p).empty();
    const std::vector<std::string>& tail = blankTail ? newest : pending;
    for (size_t i = 0; i + 1 < tail.size(); ++i) history.editorLines.push_back(UnescapedSqlLine(tail[i]));
    return history;
}

std::string HistorySeparatorLine(const std::string& typeCode, const std::string& server,
                                 const std::string& database, const std::string& login,
                                 const std::string& panel1, const std::string& panel3,
                                 const std::string& dateTime) {
    std::string beforeDate = UpperCase(typeCode.substr(0, 3)) == "SYB" ? "." : " ";
    return std::string(kSeparatorMark) + server + " " + database + " " + login + " " + panel1 + " " +
           panel3 + beforeDate + dateTime;
}

std::string MakeHistoryEntry(const std::vector<std::string>& runLines, const std::string& separatorLine) {
    std::string entry;
    for (const std::string& line : runLines) entry += EscapedSqlLine(line) + "\n";
    return entry + separatorLine + "\n";
}

std::vector<std::string> HistoryEntryLines(const std::string& entry) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < entry.size()) {
        size_t end = entry.find('\n', start);
        if (end == std::string::npos) end = entry.size();
        std::string line = entry.substr(start, end - start);
        start = end + 1;
        if (IsSeparator(line)) continue;
        lines.push_back(UnescapedSqlLine(line));
    }
    return lines;
}

bool HistoryHasSql(const std::vector<std::string>& entries, const std::vector<std::string>& runLines) {
    const std::string key = SqlKey(runLines);
    for (const std::string& entry : entries) {
        if (SqlKey(HistoryEntryLines(entry)) == key) return true;
    }
    return false;
}

Status AppendHistoryEntry(const std::string& path, const std::vector<std::string>& runLines,
                          const std::string& separatorLine, std::vector<std::string>& entries,
                          bool& added) {
    added = false;
    SharedFileLock lock(path);
    if (!lock.ok()) return Status::Error("Unable to lock the history file " + path);
    HistoryFile current;
    Status status = ReadHistory(path, current);
    if (!status) return status;
    entries = current.entries;
    if (HistoryHasSql(entries, runLines)) return Status::Ok();
    entries.push_back(MakeHistoryEntry(runLines, separatorLine));
    std::string text;
    for (const std::string& entry : entries) text += entry;
    // The SQL of a run may hold passwords of its own (sp_addlogin, create user ...).
    status = WriteTextCrLf(path, text, kSecretFileMode);
    if (status) added = true;
    return status;
}

Status LoadHistoryFile(const std::string& path, HistoryFile& history) {
    SharedFileLock lock(path);
    return ReadHistory(path, history);
}

std::string HistoryArchiveSuffix(const std::string& dateText, bool dayFirst) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t slash = dateText.find('/', start);
        parts.push_back(
            dateText.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    while (parts.size() < 3) parts.push_back("");
    std::string year = parts[2].substr(0, 4);
    return dayFirst ? parts[1] + parts[0] + year : parts[0] + parts[1] + year;
}

Status ArchiveHistoryFile(const std::string& path, const std::string& suffix) {
    SharedFileLock lock(path);
    if (!FileExists(path)) return Status::Ok();
    if (!FileExists(path + suffix) && std::rename(path.c_str(), (path + suffix).c_str()) == 0) {
        return Status::Ok();
    }
    return DeleteFileIfExists(path);
}
