#include "sqlwindow/completion.h"

#include <algorithm>

#include "common/sqltext/sqltext.h"
#include "platform/text/stringlist.h"
#include "platform/text/strings.h"
#include "sqlwindow/formtext.h"

size_t Utf8OffsetOfColumn(const std::string& line, int column) {
    size_t at = 0;
    int units = 0;
    while (at < line.size() && units < column) {
        const unsigned char lead = static_cast<unsigned char>(line[at]);
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A character past the basic plane takes two UTF-16 units (a surrogate pair).
        units += length == 4 ? 2 : 1;
        at = std::min(at + length, line.size());
    }
    return at;
}

std::string CompletionFragment(const std::string& line) {
    std::string rest = line;
    const size_t blank = rest.find_last_of(' ');
    if (blank != std::string::npos) rest = rest.substr(blank + 1);
    if (rest.find(',') != std::string::npos) {
        StringList items;
        items.SetCommaText(rest);
        rest = items.Empty() ? std::string() : items[items.Count() - 1];
    }
    return Trim(rest).empty() ? std::string() : rest;
}

std::vector<std::string> TableCompletionQuery(const std::string& typeCode, const std::string& fragment) {
    if (IsOracle(typeCode))
        return {"set feed off", "select table_name from all_tables where table_name like " +
                                    QuotedStr(fragment + "%") + " order by 1;"};
    return {"set nocount on", "go",
            "select name from sysobjects where name like " + QuotedStr(fragment + "%") + " order by 1",
            "go"};
}

ColumnTarget ColumnCompletionTarget(const std::string& textFromCaret) {
    std::string word = textFromCaret.substr(0, textFromCaret.find(','));
    word = Trim(word);
    word = word.substr(0, word.find(' '));
    ColumnTarget target;
    const size_t dot = word.find('.');
    if (dot == std::string::npos) {
        target.table = word;
    } else {
        target.owner = word.substr(0, dot);
        target.table = word.substr(dot + 1);
    }
    return target;
}

std::vector<std::string> ColumnCompletionQuery(const std::string& typeCode, int version,
                                               const ColumnTarget& target) {
    const std::string type = UpperCase(typeCode.substr(0, 3));
    if (type == "REP") return {};
    if (type == "ORA") {
        std::vector<std::string> q = {"set feed off", "select column_name||' ; '||data_type ",
                                      "from all_tab_columns ",
                                      "where table_name =" + QuotedStr(target.table) + " "};
        if (!target.owner.empty()) q.push_back("and   owner = " + QuotedStr(target.owner));
        q.push_back("order by column_id;");
        return q;
    }
    std::vector<std::string> q = {"set nocount on",
                                  "go",
                                  "select distinct a.name+' ; '+v.name ",
                                  "from syscolumns a,systypes b,sysobjects c, master..spt_values v ",
                                  "where c.type in ('U','S')     ",
                                  "and   a.id   = c.id           ",
                                  "and   a.usertype = b.usertype ",
                                  "and   c.name = " + SqlLiteral(typeCode, target.table) + "       ",
                                  "and   v.type ='J'             ",
                                  "and   b.type = v.low          "};
    if (!target.owner.empty())
        q.push_back("and   " + ObjectOwnerIsSql(type, version, "c.uid", target.owner));
    q.push_back("order by 1                    ");
    q.push_back("go");
    return q;
}

CompletionEdit InsertListItemIntoEditor(CompletionMode mode, const std::string& line, int caretColumn,
                                        const std::string& fragment,
                                        const std::vector<std::string>& chosen) {
    CompletionEdit edit;
    edit.line = line;
    if (chosen.empty()) return edit;
    if (mode == CompletionMode::Table) {
        // Where the fragment was taken: the end of its line, not its first occurrence in the text.
        if (fragment.empty() || line.size() < fragment.size() ||
            line.compare(line.size() - fragment.size(), fragment.size(), fragment) != 0)
            return edit;
        edit.line = line.substr(0, line.size() - fragment.size()) + chosen.front() + " ";
        edit.changed = true;
        return edit;
    }
    if (mode != CompletionMode::Column) return edit;
    std::string names;
    for (const std::string& item : chosen)
        names += (names.empty() ? "" : ",") + Trim(item.substr(0, item.find(';')));
    if (names.empty()) return edit;
    const size_t at = Utf8OffsetOfColumn(line, caretColumn);
    edit.line = line.substr(0, at) + names + " " + line.substr(at);
    edit.changed = true;
    return edit;
}

std::vector<std::string> CompletionItems(const std::vector<std::string>& lines) {
    std::vector<std::string> items;
    for (const std::string& line : lines) {
        const std::string t = Trim(line);
        if (!t.empty()) items.push_back(t);
    }
    return items;
}
