#include "crossserver/findcolumn.h"

#include "common/odbc/oraclesql.h"
#include "common/sqltext/sqltext.h"
#include "common/transfer/odbctransfer.h"
#include "platform/text/stringlist.h"

std::vector<std::string> FindColumnNames(const std::string& entry) {
    StringList list;
    list.SetCommaText(entry);
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list[i]);
    return names;
}

std::vector<std::string> FindColumnSql(const std::string& kind, int version, const std::string& entry) {
    const bool like = entry.find('%') != std::string::npos;
    std::string quoted;
    for (const std::string& name : FindColumnNames(entry))
        quoted += (quoted.empty() ? "" : ",") + SqlLiteral(kind, name);
    if (kind == "ORA") {
        return OracleExecutableLines({"select distinct column_name,",
                                      "data_type DataType,data_length,table_name,owner",
                                      "from all_tab_columns",
                                      like ? "where column_name like " + QuotedStr(entry) + " "
                                           : "where column_name in (" + quoted + ")",
                                      "order by table_name ;"});
    }
    // Whole names: cut ones merge two tables alike in their first 30 characters under "distinct".
    return {"select distinct 'column'=" + WholeNameSql(kind, "a.name") + ",",
            "'datatype'=" + WholeNameSql(kind, "b.name") +
                ",a.length,'table'=" + WholeNameSql(kind, "c.name") + ",",
            "'owner'=" + WholeNameSql(kind, ObjectOwnerSql(kind, version, "c.uid")),
            "from syscolumns a,systypes b,sysobjects c",
            "where a.id = c.id and a.usertype = b.usertype",
            like ? "and a.name like " + SqlLiteral(kind, entry) : "and a.name in ( " + quoted + ")",
            "and c.type in ('U','S')",
            "order by 4"};
}

std::string FindColumnConnection(const std::string& kind, const std::string& connectionString,
                                 const std::string& database) {
    if (kind == "SYB" || kind == "SQL") return WithDatabase(connectionString, database);
    return connectionString;
}

std::vector<std::vector<ScriptCell>> FindColumnGrid(const ScriptRunResult& result) {
    std::vector<std::vector<ScriptCell>> rows;
    for (const ScriptResultSet& set : result.resultSets) {
        std::vector<ScriptCell> title = {{rows.empty() ? "Sr#" : std::to_string(rows.size())}};
        for (const ColumnInfo& c : set.columns) title.push_back({c.name});
        rows.push_back(std::move(title));
        for (const auto& values : set.rows) {
            std::vector<ScriptCell> row = {{std::to_string(rows.size())}};
            row.insert(row.end(), values.begin(), values.end());
            rows.push_back(std::move(row));
        }
    }
    if (rows.empty()) rows.push_back({{"Sr#"}, {""}});
    if (rows.size() < 2) rows.push_back({});
    return rows;
}
