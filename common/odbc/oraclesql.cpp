#include "common/odbc/oraclesql.h"

#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

size_t LastCodeChar(const ScannedLine& line) {
    const size_t end = line.code.find_last_not_of(" \t\r\n\f\v");
    return end == std::string::npos ? std::string::npos : end;
}

// A line that ends a plain statement: its last code character is ";" and no literal or block
// comment runs on past it.
bool EndsWithSemicolon(const ScannedLine& line) {
    const size_t at = LastCodeChar(line);
    return line.endsInCode && at != std::string::npos && line.code[at] == ';';
}

bool IsSlashLine(const ScannedLine& line) { return line.startsInCode && Trim(line.text) == "/"; }

bool IsGoLine(const ScannedLine& line) { return line.startsInCode && UpperCase(line.text) == "GO"; }

// A line that carries nothing of a statement of its own: no code (only blanks or comments), or a
// lone ";", "/" or "GO". Asked only ahead of a statement, where no literal can be open.
bool IsFiller(const ScannedLine& line) {
    const std::string t = Trim(line.code);
    return t.empty() || t == ";" || t == "/" || IsGoLine(line);
}

// The first line that carries code decides whether a PL/SQL block opens.
bool OpensBlock(const std::vector<ScannedLine>& lines) {
    for (const ScannedLine& line : lines)
        if (!IsFiller(line)) return PlsqlBlockStart(line.code);
    return false;
}

}  // namespace

std::vector<std::string> OracleExecutableLines(const std::vector<std::string>& lines) {
    const std::vector<ScannedLine> scanned = ScanScript(lines, SqlDialect::Oracle);
    const bool block = OpensBlock(scanned);
    std::vector<const ScannedLine*> kept;
    for (const ScannedLine& line : scanned) {
        if (IsGoLine(line) || IsSlashLine(line) || (!block && line.startsInCode && Trim(line.text) == ";"))
            continue;
        kept.push_back(&line);
    }
    std::vector<std::string> out;
    for (const ScannedLine* line : kept) out.push_back(line->text);
    if (block) return out;
    // The closing ";" of the statement: the last code character of the last line that holds code.
    for (size_t i = kept.size(); i-- > 0;) {
        const size_t at = LastCodeChar(*kept[i]);
        if (at == std::string::npos) continue;
        if (kept[i]->code[at] == ';' && kept[i]->endsInCode) {
            // The blanks ahead of it stay; a comment after it stays too.
            std::string& t = out[i];
            t.erase(at, 1);
            if (Trim(t.substr(at)).empty()) t.erase(at);
            if (Trim(t).empty()) out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
        }
        break;
    }
    return out;
}

std::vector<std::vector<std::string>> SplitStatements(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> out;
    std::vector<const ScannedLine*> current;
    bool block = false;
    bool started = false;
    auto close = [&] {
        // Lines ahead of a statement that carry nothing of it stay out.
        size_t first = 0;
        while (first < current.size() && IsFiller(*current[first])) ++first;
        if (first < current.size()) {
            std::vector<std::string> statement;
            for (size_t i = first; i < current.size(); ++i) statement.push_back(current[i]->text);
            out.push_back(std::move(statement));
        }
        current.clear();
        block = started = false;
    };
    const std::vector<ScannedLine> scanned = ScanScript(lines, SqlDialect::Oracle);
    for (const ScannedLine& line : scanned) {
        current.push_back(&line);
        if (!started && !IsFiller(line)) {
            started = true;
            block = PlsqlBlockStart(line.code);
        }
        if (IsSlashLine(line) || (!block && EndsWithSemicolon(line))) close();
    }
    close();
    return out;
}
