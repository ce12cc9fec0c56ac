#include "common/transfer/columnreaders.h"

#include "common/sqltext/insertgen.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

bool Has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

}  // namespace

std::vector<std::string> ListTableColumnsSql(TransferMember member, const std::string& kind,
                                             const std::string& owner, const std::string& table,
                                             const std::string& database, int version) {
    const std::string k = TransferKind(kind);
    // The INSERT generator's own query: its rows tell which columns take no value.
    if (k == "ORA") return InsertColumnQuery("ORA", "", owner, table, version);
    const std::string tableLine = "and c.name = " + SqlLiteral(kind, table);
    const std::string ownerLine =
        "and " + ObjectOwnerSql(k, version, "c.uid") + " =" + SqlLiteral(kind, owner);
    std::vector<std::string> lines;
    if (member == TransferMember::Rebuild) {
        // Names as long as the server keeps them: the column list of an identity table's INSERTs
        // is built from them.
        return {"select 'column'=" + WholeNameSql(k, "a.name") +
                    ",'datatype'=" + WholeNameSql(k, "mmv.name") + ",a.colid",
                "From syscolumns a,systypes b,sysobjects c,master..spt_values mmv",
                "where c.type in ('U') and a.id = c.id and a.usertype = b.usertype",
                tableLine,
                ownerLine,
                "and mmv.low = b.type",
                "and mmv.type = 'J'",
                "order by a.colid"};
    }
    if (!database.empty()) lines = UseDatabaseLines(k, database, version);
    if (member == TransferMember::Migration) {
        // Whole names: the column list of identity and array INSERTs is built from them.
        lines.insert(lines.end(), {"select "
                                   "'column'=" +
                                       WholeNameSql(k, "a.name") +
                                       ",'datatype'=" + WholeNameSql(k, "mmv.name") + ",a.colid",
                                   "From syscolumns a,systypes b,sysobjects c,master..spt_values mmv",
                                   "where c.type in ('U') and a.id = c.id and a.usertype = b.usertype",
                                   tableLine, ownerLine, "and mmv.low = b.type", "and mmv.type = 'J'"});
        if (k != "SYB") lines.push_back("and a.xtype = b.xtype");
        lines.push_back("order by a.colid");
        return lines;
    }
    const bool etlSource = member == TransferMember::Etl;
    // Whole names and type names: mapping rows pair by them.
    lines.insert(lines.end(), {std::string(etlSource ? "select  distinct" : "select") +
                                   " 'column'=" + WholeNameSql(k, "a.name") +
                                   ",'datatype'=" + WholeNameSql(k, "v.name") + ",a.colid",
                               "From syscolumns a,systypes b,sysobjects c,master..spt_values v",
                               "where c.type in ('U') and a.id = c.id and a.usertype = b.usertype",
                               tableLine, ownerLine, "and v.low = b.type", "and v.type = 'J'"});
    if (k != "SYB") lines.push_back("and a.xtype = b.xtype");
    lines.insert(lines.end(), {"union ",
                               std::string(etlSource ? "select distinct" : "select") +
                                   " 'column'=" + WholeNameSql(k, "a.name") + ",b.name,a.colid",
                               "From syscolumns a,systypes b,sysobjects c" + std::string(16, ' '),
                               "where c.type in ('U') and a.id = c.id and a.usertype = b.usertype ",
                               tableLine, ownerLine, "and b.usertype < 100 ", "order by a.colid"});
    return lines;
}

std::vector<std::string> ReadColumnTypesSql(TransferMember member, const std::string& kind,
                                            const std::string& owner, const std::string& table,
                                            const std::string& database, int version) {
    const std::string k = TransferKind(kind);
    const std::string tableLine = "and c.name = " + SqlLiteral(kind, table);
    const std::string ownerLine =
        "and " + ObjectOwnerSql(k, version, "c.uid") + " =" + SqlLiteral(kind, owner);
    if (member == TransferMember::Rebuild) {
        return {
            "select 'colname'=" + WholeNameSql(k, "a.name") + ",'datatype'=" + WholeNameSql(k, "b.name") +
                ",a.colid,"
                "convert(int,a.status &0x80)",
            "From syscolumns a,systypes b,sysobjects c ",
            "where c.type in ('U','S') and a.id = c.id and a.usertype = b.usertype --and a.usertype <= 100",
            tableLine, ownerLine,
            // The row version by its own name: its base type would pass for binary data.
            "and b.name in ('text','image','timestamp','TEXT','IMAGE')", "union",
            "select 'colname'=" + WholeNameSql(k, "a.name") + ",'datatype'=" + WholeNameSql(k, "mmv.name") +
                ",a.colid,0",
            "From syscolumns a,systypes b,sysobjects c ,master..spt_values mmv",
            "where c.type in ('U','S') and a.id = c.id and a.usertype = b.usertype --and a.usertype > 100",
            tableLine, ownerLine, "and mmv.low = b.type", "and mmv.type = 'J'", "and b.name != 'timestamp'",
            "order by a.colid"};
    }
    if (k == "ORA") {
        std::vector<std::string> lines = {"select column_name,data_type,data_length,data_precision prec,",
                                          "data_scale scale ,nullable from all_tab_cols ",
                                          "where owner = " + QuotedStr(owner),
                                          "and table_name =" + QuotedStr(table), "order by column_id; "};
        // Hidden columns give no value to "select *": they would shift every later one.
        if (member == TransferMember::Migration) lines.insert(lines.end() - 1, "and hidden_column = 'NO'");
        return lines;
    }
    const std::string db = QuoteIdentifier(k, database, version);
    const std::string from = "From " + db + "..syscolumns a," + db + "..systypes b," + db +
                             "..sysobjects c ,master..spt_values mmv";
    // Names whole: a cut one pairs with no column of the target.
    std::vector<std::string> lines = {"select 'colname'=" + WholeNameSql(k, "a.name") +
                                          ",'datatype'=" + WholeNameSql(k, "mmv.name") +
                                          ",a.colid,"
                                          "convert(int,a.status &0x80)",
                                      from,
                                      "where c.type in ('U') and a.id = c.id and a.usertype = b.usertype",
                                      tableLine,
                                      ownerLine,
                                      "and mmv.low = b.type",
                                      "and mmv.type = 'J'",
                                      "and b.name != 'timestamp'"};
    if (k == "SQL") lines.push_back("and a.xtype = b.xtype");
    lines.insert(
        lines.end(),
        {"union",
         "select 'colname'=" + WholeNameSql(k, "a.name") + ",'datatype'=" + WholeNameSql(k, "b.name") +
             ","
             "a.colid,0",
         from, "where c.type in ('U') and a.id = c.id and a.usertype = b.usertype", tableLine, ownerLine,
         "and mmv.low = b.type", "and mmv.type = 'J'", "and b.name = 'timestamp'"});
    if (k == "SQL") lines.push_back("and a.xtype = b.xtype");
    lines.push_back("order by a.colid");
    return WithQuotedIdentifiers(k, version, {database}, lines);
}

std::string TransferColumnClass(const std::string& sourceType, const std::string& mappedType,
                                long long identityFlag) {
    const std::string source = UpperCase(Trim(sourceType));
    const std::string t = UpperCase(mappedType);
    // The row version of ASE and SQL Server is the server's to set; Oracle's TIMESTAMP(n) is a date.
    if (source == "TIMESTAMP" || source == "ROWVERSION") return "TIMESTAMP";
    if (source.rfind("TIMESTAMP", 0) == 0) return "DATE";
    if (Has(t, "CHAR")) return "STRING";
    if (Has(t, "INT")) return "NUMBER";
    if (Has(t, "DATE")) return "DATE";
    if (Has(t, "MONEY") || t == "FLOAT" || t == "DECIMAL" || t == "REAL" || Has(t, "DOUBLE"))
        return "NUMBER";
    if (t == "NUMERIC" && identityFlag > 0) return "IDENTITY";
    if (Has(t, "NUM")) return "NUMBER";
    for (const char* binary : {"RAW", "BINARY", "IMAGE", "BLOB", "BYTEA"}) {
        if (Has(t, binary) || Has(source, binary)) return "IMAGE";
    }
    if (Has(t, "BIT")) return "BIT";
    return "STRING";
}

Status ReadColumnTypes(const std::vector<OdbcRow>& rows, const std::vector<std::string>& mappings,
                       MapMode mode, TransferMember member, ColumnTypes& out) {
    out = {};
    ColumnTypes read;
    for (size_t r = 0; r < rows.size(); ++r) {
        const OdbcRow& row = rows[r];
        if (row.size() < 2 || !row[0] || !row[1] || Trim(*row[0]).empty() || Trim(*row[1]).empty()) {
            return Status::Error("Column row " + std::to_string(r + 1) + " has no name or no datatype.");
        }
        const std::string type = UpperCase(Trim(*row[1]));
        std::string mapped = type;
        if (!MapDataType(mappings, type, mode, mapped))
            read.missing.push_back(MappingNotFoundText(member, type));
        int identity = 0;
        if (row.size() > 3 && row[3] && !TryStrToInt(Trim(*row[3]), identity)) identity = 0;
        // As the server spells it: the copy pairs it with the target's columns by name.
        const std::string name = Trim(*row[0]);
        read.names.push_back(name);
        read.classes.push_back(TransferColumnClass(type, mapped, identity));
    }
    out = std::move(read);
    return Status::Ok();
}
