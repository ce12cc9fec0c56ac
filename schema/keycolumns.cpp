#include "schema/keycolumns.h"

#include "platform/text/strings.h"

int KeyPositions(const DdlServer& server) { return server.IsAse() ? 31 : 16; }

std::vector<std::string> KeyColumnNamesSql(const DdlServer& server, const DdlSettings& settings,
                                           const std::string& owner, const std::string& table,
                                           long long indexId) {
    std::vector<std::string> sql;
    if (settings.keyColumnPreamble) sql = {"set nocount on ", "go"};
    std::string object = ObjectNameLiteral(server, owner, table);
    for (int k = 1; k <= KeyPositions(server); ++k)
        sql.push_back("select convert(" + VarcharName(server) + ",index_col(" + object + "," +
                      IntToStr(indexId) + "," + IntToStr(k) + "))");
    return sql;
}

std::vector<std::string> KeyColumnOrderSql(const DdlServer& server, const std::string& owner,
                                           const std::string& table, long long indexId, int count) {
    std::vector<std::string> sql;
    std::string object = ObjectNameLiteral(server, owner, table);
    for (int n = 1; n <= count; ++n) {
        if (server.IsAse())
            sql.push_back("select convert(varchar(50),index_colorder(" + object + "," + IntToStr(indexId) +
                          "," + IntToStr(n) + "))");
        else
            sql.push_back("select convert(varchar(50),indexkey_property(OBJECT_ID(" + object + ")," +
                          IntToStr(indexId) + "," + IntToStr(n) + ",'IsDescending'))");
    }
    return sql;
}

std::string KeyColumns::Text(const DdlServer& server) const {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) text += ",";
        text += DdlName(server, names[i]);
        if (i < descending.size() && descending[i]) text += " DESC";
    }
    return text;
}

KeyColumns KeyColumnsOfText(const std::string& text) {
    KeyColumns keys;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i == text.size()) break;
        std::string name;
        if (text[i] == '"' || text[i] == '[') {
            const char close = text[i] == '"' ? '"' : ']';
            for (++i; i < text.size(); ++i) {
                if (text[i] != close) {
                    name += text[i];
                } else if (i + 1 < text.size() && text[i + 1] == close) {
                    name += close;
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != ' ') name += text[i++];
        }
        std::string rest;
        while (i < text.size() && text[i] != ',') rest += text[i++];
        if (i < text.size()) ++i;
        keys.names.push_back(name);
        keys.descending.push_back(UpperCase(Trim(rest)) == "DESC");
    }
    return keys;
}

namespace {

// One answer per select: the result sets in order, or (a runner that merges sets) the rows.
std::vector<OdbcRow> Answers(const DdlResult& result) {
    std::vector<OdbcRow> answers;
    bool oneRowEach = true;
    for (const auto& set : result.resultSets) oneRowEach = oneRowEach && set.size() <= 1;
    if (!oneRowEach) return AllRows(result);
    for (const auto& set : result.resultSets) answers.push_back(set.empty() ? OdbcRow{} : set[0]);
    return answers;
}

}  // namespace

std::vector<std::string> KeyNamesOf(const DdlResult& result) {
    std::vector<std::string> names;
    for (const OdbcRow& answer : Answers(result)) {
        std::string name = CellRight(answer, 0);
        // Only the driver's NULL ends the list: a column may be named NULL.
        if (CellIsNull(answer, 0) || name.empty()) break;
        names.push_back(name);
    }
    return names;
}

std::vector<bool> DescendingOf(const DdlServer& server, const DdlResult& result, size_t count) {
    std::vector<OdbcRow> answers = Answers(result);
    std::vector<bool> descending(count, false);
    for (size_t j = 0; j < count && j < answers.size(); ++j) {
        std::string answer = CellTrim(answers[j], 0);
        descending[j] = server.IsAse() ? UpperCase(answer) == "DESC" : answer == "1";
    }
    return descending;
}

KeyColumns ListIndexKeyColumns(DdlRun& run, const std::string& owner, const std::string& table,
                               long long indexId) {
    KeyColumns keys;
    std::string what = "key columns of " + owner + "." + table + " index " + IntToStr(indexId);
    DdlResult names = run.Read(KeyColumnNamesSql(run.server, run.settings, owner, table, indexId),
                               run.server.database, what);
    if (!names.status.ok()) {
        keys.status = names.status;
        return keys;
    }
    keys.names = KeyNamesOf(names);
    if (keys.names.empty()) {
        keys.status = Status::Error("no key columns found");
        return keys;
    }
    DdlResult order =
        run.Read(KeyColumnOrderSql(run.server, owner, table, indexId, static_cast<int>(keys.names.size())),
                 run.server.database, what);
    if (!order.status.ok()) {
        keys.status = order.status;
        keys.names.clear();
        return keys;
    }
    keys.descending = DescendingOf(run.server, order, keys.names.size());
    return keys;
}

std::vector<std::string> ColumnNamesSql(const DdlServer& server, const std::string& owner,
                                        const std::string& table, const std::vector<long long>& ids) {
    std::vector<std::string> sql;
    std::string object = ObjectIdSql(server, owner, table);
    for (long long id : ids) {
        sql.push_back("select name from syscolumns where colid = " + IntToStr(id));
        sql.push_back("and id = " + object);
    }
    return sql;
}

ColumnNames ResolveColumnIds(DdlRun& run, const std::string& owner, const std::string& table,
                             const std::vector<long long>& ids) {
    ColumnNames out;
    if (ids.empty()) {
        out.status = Status::Error("no key columns found");
        return out;
    }
    DdlResult result = run.Read(ColumnNamesSql(run.server, owner, table, ids), run.server.database,
                                "column names of " + owner + "." + table);
    if (!result.status.ok()) {
        out.status = result.status;
        return out;
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i >= result.resultSets.size() || result.resultSets[i].empty() ||
            CellRight(result.resultSets[i][0], 0).empty()) {
            out.names.clear();
            out.status =
                Status::Error("column " + IntToStr(ids[i]) + " of " + owner + "." + table + " not found");
            run.Error(out.status.message());
            if (run.settings.stopOnFailedRead) throw DdlStop{out.status};
            return out;
        }
        out.names.push_back(CellRight(result.resultSets[i][0], 0));
    }
    return out;
}

std::vector<std::string> TableColumnNamesSql(const DdlServer& server, const std::string& owner,
                                             const std::string& table) {
    return {"select name from syscolumns", "where id = " + ObjectIdSql(server, owner, table),
            "order by colid"};
}

ColumnNames ReadTableColumnNames(DdlRun& run, const std::string& owner, const std::string& table) {
    ColumnNames out;
    DdlResult result = run.Read(TableColumnNamesSql(run.server, owner, table), run.server.database,
                                "column names of " + owner + "." + table);
    for (const OdbcRow& row : AllRows(result)) out.names.push_back(CellRight(row, 0));
    if (!result.status.ok())
        out.status = result.status;
    else if (out.names.empty())
        out.status = Status::Error("no columns found");
    if (!out.status.ok()) out.names.clear();
    return out;
}

std::string JoinNames(const DdlServer& server, const std::vector<std::string>& names) {
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) text += (i ? "," : "") + DdlName(server, names[i]);
    return text;
}
