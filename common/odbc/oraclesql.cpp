#include "common/odbc/oraclesql.h"

#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

std::string RightTrimmed(const std::string& s) {
    size_t end = s.size();
    while (end > 0 && static_cast<unsigned char>(s[end - 1]) <= ' ') --end;
    return s.substr(0, end);
}

bool IsGoLine(const std::string& line) { return UpperCase(line) == "GO"; }

bool IsSlashLine(const std::string& line) { return Trim(line) == "/"; }

// A line that carries nothing of a statement of its own.
bool IsFiller(const std::string& line) {
    const std::string t = Trim(line);
    return t.empty() || t == ";" || t == "/" || IsGoLine(line);
}

// The first line that carries something opens a block.
bool OpensBlock(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (!IsFiller(line)) return PlsqlBlockStart(line);
    return false;
}

}  // namespace

std::vector<std::string> OracleExecutableLines(const std::vector<std::string>& lines) {
    const bool block = OpensBlock(lines);
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (IsGoLine(line) || IsSlashLine(line) || (!block && Trim(line) == ";")) continue;
        out.push_back(line);
    }
    if (block) return out;
    // The closing ";" of the statement: the last line that holds anything.
    for (size_t i = out.size(); i-- > 0;) {
        std::string t = RightTrimmed(out[i]);
        if (t.empty()) continue;
        if (t.back() == ';') {
            t.pop_back();
            out[i] = t;
            if (Trim(t).empty()) out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
        }
        break;
    }
    return out;
}

std::vector<std::vector<std::string>> SplitStatements(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> out;
    std::vector<std::string> current;
    bool block = false;
    bool started = false;
    auto close = [&] {
        // Lines ahead of a statement that carry nothing of it stay out.
        size_t first = 0;
        while (first < current.size() && IsFiller(current[first])) ++first;
        if (first < current.size())
            out.emplace_back(current.begin() + static_cast<std::ptrdiff_t>(first), current.end());
        current.clear();
        block = started = false;
    };
    for (const std::string& line : lines) {
        current.push_back(line);
        if (!started && !IsFiller(line)) {
            started = true;
            block = PlsqlBlockStart(line);
        }
        const std::string t = RightTrimmed(line);
        if (IsSlashLine(line) || (!block && !t.empty() && t.back() == ';')) close();
    }
    close();
    return out;
}
