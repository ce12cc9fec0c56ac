#include "schema/source.h"

#include "platform/files/files.h"
#include "platform/text/strings.h"

std::vector<std::string> SourceTextSql(const DdlServer& server, const std::string& owner,
                                       const std::string& name, const std::string& typeCode) {
    return {std::string("select sc.text, ") + (server.IsAse() ? "sc.status & 1" : "sc.encrypted"),
            "from sysobjects so, syscomments sc",
            "where so.type = " + QuotedStr(typeCode) + " and sc.id = so.id",
            "and so.name = " + QuotedStr(name),
            "and user_name(so.uid) = " + QuotedStr(owner),
            "order by sc.colid"};
}

SourceText ReadSourceText(const DdlServer& server, const std::vector<OdbcRow>& rows) {
    (void)server;
    SourceText source;
    std::string text;
    for (const OdbcRow& row : rows) {
        source.found = true;
        if (CellInt(row, 1) != 0) source.hidden = true;
        text += Cell(row, 0);
    }
    if (!source.hidden) source.lines = SplitTextLines(text);
    return source;
}

namespace {

const char* DropWord(const std::string& typeCode) {
    if (typeCode == "TR") return "Trigger";
    if (typeCode == "V") return "View";
    if (typeCode == "FN") return "Function";
    return "Procedure";
}

}  // namespace

Status ExtractSourceObject(DdlHost& host, const std::string& typeCode, const std::string& owner,
                           const std::string& name) {
    DdlRun run(host);
    return RunGenerator([&] {
        const std::string qualified = run.Qualified(owner, name);
        std::vector<std::string> sql = SourceTextSql(run.server, owner, name, typeCode);
        if (run.settings.useLines) sql.insert(sql.begin(), {"use " + run.Name(run.server.database), "go"});
        DdlResult result = run.Read(sql, run.server.database, "source of " + qualified);
        SourceText source = ReadSourceText(run.server, AllRows(result));
        std::vector<std::string> lines =
            WriteDropBlock("IF OBJECT_ID(" + QuotedStr(qualified) + ") IS NOT NULL",
                           std::string("Drop ") + DropWord(typeCode) + " " + qualified);
        // "Begin" / "End" as the explorer writes them.
        lines[1] = "Begin";
        lines[3] = "End";
        if (!source.found || source.hidden || source.lines.empty()) {
            if (source.hidden) run.Out("--- source is hidden");
            std::string reason = !result.status.ok() ? "read failed"
                                 : source.hidden     ? "source is hidden"
                                                     : "not found";
            run.Unread(lines, Trim(owner) + "." + name, "definition not read (" + reason + ")");
            return;
        }
        std::vector<std::string> body = lines;
        body.insert(body.end(), source.lines.begin(), source.lines.end());
        body.push_back("go");
        run.Out(WithSetuser(owner, body));
    });
}
