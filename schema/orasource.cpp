#include "schema/orasource.h"

#include <cctype>

#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "schema/oratable.h"

std::vector<std::string> OraSourceSql(const std::string& kind, const std::string& owner,
                                      const std::string& name, const std::string& mode) {
    const bool create = mode == "CREATE";
    std::vector<std::string> sql = {create ? "select name,text" : "select distinct name", "from all_source",
                                    "where OWNER = " + QuotedStr(owner)};
    if (name != "ALL" && mode != "SHOW") sql.push_back("and NAME = " + QuotedStr(name));
    sql.push_back("and TYPE = " + QuotedStr(kind));
    sql.push_back(create ? "order by name,line" : "order by name");
    return sql;
}

namespace {

size_t SkipBlanks(const std::string& s, size_t i) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    return i;
}

// Past the words of `kind` at i (any case, any blanks between them); npos when they are not there.
size_t SkipKind(const std::string& line, size_t i, const std::string& kind) {
    size_t k = 0;
    while (k < kind.size()) {
        if (kind[k] == ' ') {
            size_t j = SkipBlanks(line, i);
            if (j == i) return std::string::npos;
            i = j;
            ++k;
            continue;
        }
        if (i >= line.size() || std::toupper(static_cast<unsigned char>(line[i])) != kind[k])
            return std::string::npos;
        ++i;
        ++k;
    }
    return i;
}

// Past a name, plain or quoted, owner-qualified or not.
size_t SkipName(const std::string& line, size_t i) {
    for (;;) {
        if (i < line.size() && line[i] == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos) return line.size();
            i = end + 1;
        } else {
            while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) ||
                                       line[i] == '_' || line[i] == '$' || line[i] == '#'))
                ++i;
        }
        size_t dot = SkipBlanks(line, i);
        if (dot < line.size() && line[dot] == '.') {
            i = SkipBlanks(line, dot + 1);
            continue;
        }
        return i;
    }
}

}  // namespace

std::vector<std::string> OraSourceLines(const std::string& kind, const std::string& owner,
                                        const std::string& name, const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.empty()) lines.push_back("");
    // A Java source is stored without a head of its own: every line is its text.
    if (kind == "JAVA SOURCE") {
        lines.insert(lines.begin(),
                     "CREATE OR REPLACE JAVA SOURCE NAMED " + OraQualified(owner, name) + " AS");
        return lines;
    }
    std::string& head = lines[0];
    size_t at = SkipBlanks(head, 0);
    size_t afterKind = SkipKind(head, at, kind);
    if (afterKind != std::string::npos && SkipBlanks(head, afterKind) > afterKind) {
        size_t afterName = SkipName(head, SkipBlanks(head, afterKind));
        head = "CREATE OR REPLACE " + kind + " " + OraQualified(owner, name) + head.substr(afterName);
    } else {
        head = "CREATE OR REPLACE " + head;
    }
    return lines;
}

Status ScriptOraSourceObject(DdlHost& host) {
    DdlRun run(host);
    return RunGenerator([&] {
        const DdlSelection selection = host.Selection();
        const std::string owner = Trim(selection.owner);
        const std::string& mode = selection.mode;
        const std::string& kind = selection.kind;
        DdlResult result =
            run.Read(OraSourceSql(kind, owner, selection.name, mode), "", "source of " + owner);
        const std::vector<OdbcRow> rows = AllRows(result);
        if (mode == "SHOW") {
            std::vector<std::string> names;
            for (const OdbcRow& row : rows) names.push_back(CellRight(row, 0));
            if (!names.empty()) host.ShowNames(names);
            return;
        }
        const std::string grantee = OraGrantee(selection.grantee);
        for (size_t i = 0; i < rows.size();) {
            run.CheckStop();
            const std::string name = CellRight(rows[i], 0);
            std::string text;
            size_t next = i;
            for (; next < rows.size() && CellRight(rows[next], 0) == name; ++next)
                text += Cell(rows[next], 1);
            host.Progress(static_cast<int>(next), static_cast<int>(rows.size()));
            i = next;
            const std::string object = OraQualified(owner, name);
            if (mode == "CREATE") {
                // Oracle keeps a unit's text as typed even when it does not compile, a "/" line after
                // its end included.
                if (run.StoredTextPasses(SplitTextLines(text), {}, LowerCase(kind) + " " + object, true)) {
                    run.Out(OraSourceLines(kind, owner, name, text));
                    OraEndStatement(run);
                }
            } else if (mode == "DROP") {
                run.Out("DROP " + kind + " " + object + (kind == "TYPE" ? " FORCE;" : ";"));
            } else if (mode == "GRANT") {
                run.Out({"GRANT EXECUTE ON " + object + " TO " + grantee, "/"});
                continue;
            } else if (mode == "REVOKE") {
                run.Out({"REVOKE EXECUTE ON " + object + " FROM " + grantee, "/"});
                continue;
            } else {
                continue;
            }
            run.EndObject(owner, name);
        }
    });
}
