#include "schema/objecttext.h"

#include "platform/files/files.h"
#include "platform/text/strings.h"

std::vector<std::string> ObjectTextSql(const std::string& idExpression) {
    return {"select t.text from syscomments t", "where t.id = " + idExpression, "order by t.colid"};
}

std::vector<std::string> ReadObjectText(const DdlResult& result) {
    std::string text;
    for (const OdbcRow& row : AllRows(result)) text += Cell(row, 0);
    return SplitTextLines(text);
}

bool MatchesCreatePattern(const std::string& text, const std::string& pattern) {
    std::string lower = LowerCase(TrimLeft(text));
    std::string word = LowerCase(pattern);
    bool anywhere = !word.empty() && word[0] == '%';
    while (!word.empty() && word.front() == '%') word.erase(0, 1);
    while (!word.empty() && word.back() == '%') word.pop_back();
    return anywhere ? lower.find(word) != std::string::npos : lower.rfind(word, 0) == 0;
}

std::optional<std::string> DefaultTextOf(const DdlServer& server, const DdlSettings& settings,
                                         const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    text = Trim(text);
    if (server.IsAse()) return MatchesCreatePattern(text, settings.createPattern) ? std::string() : text;
    // A default object made by create default and bound to the column is no constraint on SQL Server
    // either: its binding follows the table (sp_bindefault). A constraint's text is in parentheses.
    if (MatchesCreatePattern(text, "create %")) return std::string();
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
        return text.substr(1, text.size() - 2);
    return text;
}

std::optional<std::string> ScriptObjectText(DdlRun& run, long long objectId) {
    DdlResult result = run.Read(ObjectTextSql(IntToStr(objectId)), run.server.database,
                                "text of object " + IntToStr(objectId));
    if (!result.status.ok()) return std::nullopt;
    return DefaultTextOf(run.server, run.settings, ReadObjectText(result));
}
