#include "schema/objecttext.h"

#include "common/sqltext/sqltext.h"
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

std::optional<std::string> DefaultTextOf(const DdlServer& server, const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    text = Trim(text);
    // A default object made by create default and bound to the column is no part of the column: its
    // binding follows the table (sp_bindefault).
    if (!IsDeclaredDefaultText(server.typeCode, text)) return std::string();
    if (server.IsAse()) return text;
    // SQL Server keeps a constraint's expression in parentheses.
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')')
        return text.substr(1, text.size() - 2);
    return text;
}

std::optional<std::string> ScriptObjectText(DdlRun& run, long long objectId) {
    DdlResult result = run.Read(ObjectTextSql(IntToStr(objectId)), run.server.database,
                                "text of object " + IntToStr(objectId));
    if (!result.status.ok()) return std::nullopt;
    return DefaultTextOf(run.server, ReadObjectText(result));
}
