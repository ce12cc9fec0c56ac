#include "common/odbc/oraclesql.h"

#include "common/sqltext/sqlscan.h"
#include "platform/text/strings.h"

namespace {

size_t LastCodeChar(const ScannedLine& line) {
    const size_t end = line.code.find_last_not_of(" \t\r\n\f\v");
    return end == std::string::npos ? std::string::npos : end;
}

}  // namespace

std::vector<std::string> OracleExecutableLines(const std::vector<std::string>& lines) {
    const std::vector<ScannedLine> scanned = ScanScript(lines, SqlDialect::Oracle);
    const std::vector<OracleStatement> statements = OracleStatements(scanned);
    const bool block = !statements.empty() && statements.front().unit;
    std::vector<const ScannedLine*> kept;
    for (const ScannedLine& line : scanned) {
        if (GoLineCount(line) > 0 || IsSlashLine(line) ||
            (!block && line.startsInCode && Trim(line.text) == ";"))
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
    const std::vector<ScannedLine> scanned = ScanScript(lines, SqlDialect::Oracle);
    for (const OracleStatement& statement : OracleStatements(scanned)) {
        std::vector<std::string> text;
        for (size_t i = statement.first; i < statement.end; ++i) text.push_back(scanned[i].text);
        out.push_back(std::move(text));
    }
    return out;
}
