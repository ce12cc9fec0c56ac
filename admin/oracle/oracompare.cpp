#include "admin/oracle/oracompare.h"

#include <unordered_map>

#include "admin/oracle/oralines.h"
#include "common/sqltext/oracledictionary.h"
#include "platform/text/strings.h"

std::vector<std::string> OraSchemaNamesSql() { return {"select username from dba_users order by 1;"}; }

std::vector<std::string> OraObjectKindsSql(const std::string& schema) {
    return {"select distinct object_type from all_objects ", "where OWNER=" + QuotedStr(schema),
            "order by 1;"};
}

std::vector<std::string> OraCompareSql(const std::string& kind, const std::string& schema, int version) {
    std::vector<std::string> sql;
    if (kind == "TABLE") {
        // Tables in the recycle bin are no tables of the schema.
        sql = {"select table_name,num_rows from all_tables",
               "where OWNER=" + QuotedStr(schema) + OracleLiveObjects("", version)};
    } else if (kind == "INDEX") {
        // Neither a dropped table's indexes nor the one a key brings with it (scripted with its key).
        sql = {"select i.index_name", "from all_indexes i where 1=1",
               "and i.owner = " + QuotedStr(schema) + OracleLiveObjects("i.", version)};
        for (const std::string& line : OracleKeyIndexFilter("i.", version)) sql.push_back(line);
    } else {
        sql = {"select object_name from all_objects ", "where OWNER=" + QuotedStr(schema),
               "and OBJECT_TYPE=" + QuotedStr(kind)};
    }
    sql.push_back("order by 1;");
    return sql;
}

OraCompareGrid OraCompareTitles(const std::string& kind, const std::string& sourceServer,
                                const std::string& target) {
    OraCompareGrid g;
    if (kind == "TABLE") {
        g.rows = {{"Sr#", sourceServer, "Rows", target, "Rows"}};
        g.colWidths = {200, 96, 200, 60};
    } else {
        g.rows = {{"Sr#", sourceServer, target}};
        g.colWidths = {200, 200};
    }
    return g;
}

OraCompareGrid OraCompareObjects(const std::string& kind, const std::string& sourceServer,
                                 const std::string& target, const std::vector<std::string>& sourceRows,
                                 const std::vector<std::string>& targetRows) {
    OraCompareGrid g = OraCompareTitles(kind, sourceServer, target);
    const bool table = kind == "TABLE";
    const size_t cols = g.rows[0].size();
    // Each side keyed once by its name as the dictionary holds it ("Emp" is not EMP); the first source
    // row of a name takes the target's.
    std::unordered_map<std::string, size_t> sourceRowOf;
    sourceRowOf.reserve(sourceRows.size());
    for (size_t i = 0; i < sourceRows.size(); ++i) {
        const auto f = OraFields(sourceRows[i]);
        std::vector<std::string> row(cols);
        row[0] = std::to_string(i + 1);
        row[1] = Field(f, 0);
        if (table) row[2] = Field(f, 1);
        sourceRowOf.emplace(Field(f, 0), i + 1);
        g.rows.push_back(std::move(row));
    }
    for (const std::string& line : targetRows) {
        const auto f = OraFields(line);
        const std::string name = Field(f, 0);
        const auto found = sourceRowOf.find(name);
        size_t at = found == sourceRowOf.end() ? 0 : found->second;
        if (!at) {
            std::vector<std::string> row(cols);
            row[0] = std::to_string(g.rows.size());
            g.rows.push_back(row);
            at = g.rows.size() - 1;
        }
        if (table) {
            g.rows[at][3] = name;
            g.rows[at][4] = Field(f, 1);
        } else {
            g.rows[at][2] = name;
        }
    }
    return g;
}
