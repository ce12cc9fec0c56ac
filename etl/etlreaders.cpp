#include "etl/etlreaders.h"

#include "common/session/datasourceentry.h"
#include "common/session/datasourcelookup.h"
#include "common/session/serverlocation.h"
#include "common/session/servertype.h"
#include "common/sqltext/columntype.h"
#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "common/transfer/columnreaders.h"
#include "common/transfer/typemappings.h"
#include "platform/text/strings.h"
#include "schema/ddlframe.h"

namespace {

std::string PadTo(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string Field(const std::vector<std::string>& row, size_t i) { return i < row.size() ? row[i] : ""; }

}  // namespace

std::string EtlName(const std::string& type, const std::string& name, int version) {
    const std::string plain = type == "ORA" ? UpperCase(name) : name;
    return QuoteIdentifier(type, plain, version) == plain ? name : QuoteIdentifier(type, name, version);
}

EtlServerLookup LookupEtlServer(const StringList& dataSources, const std::string& name) {
    EtlServerLookup out;
    const DataSourceLookup found = LookupDataSource(dataSources, name);
    if (found.status == DataSourceLookupStatus::NotFound) {
        out.message = "Invalid server " + name;
        return out;
    }
    // Where the server's client entry says it is now; one gone from it is not reached.
    DataSourceEntry e = found.entry;
    std::string service;
    if (const Status located = EntryWhereNow(e, &service); !located.ok()) {
        out.message = located.message();
        return out;
    }
    const std::string type = TypeCodeOf(Trim(e.serverGroup));
    const std::string kind = EtlKindCode(type);
    if (kind.empty()) {
        out.message = "The data source " + name + " is no ASE, SQL Server or Oracle server.";
        return out;
    }
    const std::optional<std::string> version = NormaliseVersion(e.version);
    if (!version) {
        out.message = "The version '" + e.version + "' of the data source " + name + " is not a number.";
        return out;
    }
    out.found = true;
    out.server = {e.server,     e.login, e.password, e.host, e.port,
                  e.loginFlags, type,    *version,   kind,   service};
    return out;
}

std::vector<std::string> EtlDataSourceNames(const StringList& dataSources) {
    std::vector<std::string> names;
    for (const DataSourceEntry& e : ReadDataSourceEntries(dataSources)) names.push_back(e.Name());
    return names;
}

std::vector<std::string> EtlTableColumnsSql(const std::string& kind, const std::string& owner,
                                            const std::string& table, const std::string& database,
                                            int version) {
    return ListTableColumnsSql(TransferMember::Etl, kind, owner, table, database, version);
}

std::vector<std::string> EtlColumnTableScript(const std::string& sessionType, const std::string& database,
                                              const std::string& owner, const std::string& table,
                                              const std::string& workTable, int version) {
    const std::string db = QuoteIdentifier(sessionType, database, version);
    const std::string work = TempdbName(workTable);
    const std::string tableLine = "and c.name = " + SqlLiteral(sessionType, table);
    const std::string ownerLine =
        "and " + ObjectOwnerSql(sessionType, version, "c.uid") + " =" + SqlLiteral(sessionType, owner);
    const std::string length =
        "'length'=convert(char(7),a.length),'prec'=convert(char(5),isnull(a.prec,0)),"
        "'scale'=convert(char(6),isnull(a.scale,0)),";
    const std::string type = "'type'=convert(char(20),''),a.status,a.colid,";
    const std::string identity = "'Isidentity'=convert(bit,(a.status & 0x80)),";
    // The default's text, which the target script carries (its first 255 characters: a default).
    const std::string dflt = "'dflt'=(select convert(varchar(255),m.text) from " + db +
                             "..syscomments m where m.id = a.cdefault and m.colid = 1)";
    // Column names run to 255 characters (128 on SQL Server): a char(30) column cut them, and the
    // second select's "not exists" then added the column a second time. Type names run past 13
    // ("datetimeoffset", "unsigned smallint").
    std::vector<std::string> lines = WorkTableDropSql(workTable);
    for (const std::string& line : UseDatabaseLines(sessionType, database, version)) lines.push_back(line);
    lines.insert(lines.end(), {"select  distinct 'colname'=" + WholeNameSql(sessionType, "a.name") +
                                   ",'datatype'=" + WholeNameSql(sessionType, "v.name") + ",",
                               length, type, identity, dflt, "into " + work,
                               "From " + db + "..syscolumns a," + db + "..systypes b," + db +
                                   "..sysobjects c ,master..spt_values v",
                               "where c.type in ('U') and a.id = c.id and a.usertype = b.usertype",
                               tableLine, ownerLine, "and v.low = b.type", "and v.type = 'J'"});
    if (sessionType != "SYB") lines.push_back("and a.xtype = b.xtype");
    lines.insert(
        lines.end(),
        {"insert " + work,
         "select  distinct 'colname'=" + WholeNameSql(sessionType, "a.name") + ",'datatype'=b.name,",
         length, type, identity, dflt, "From syscolumns a,systypes b,sysobjects c" + std::string(16, ' '),
         "where c.type in ('U') and a.id = c.id and a.usertype = b.usertype ", tableLine, ownerLine,
         "and b.usertype < 100 ",
         "and not exists (select t.colname from  " + work + " t where a.name = t.colname)", "go",
         // Only bit 8 says NULL: identity (128) and a bit column's place (1, 2, 4) do not.
         "update " + work, "set type = 'NOT NULL'", "where status & 8 = 0", "update " + work,
         "set type = 'NULL'", "where status & 8 != 0"});
    return lines;
}

std::vector<std::string> EtlColumnTableReadSql(const std::string& workTable) {
    std::vector<std::string> lines = {
        "select colname,datatype,prec,scale,length,type,Isidentity,colid,dflt from " +
            TempdbName(workTable),
        "order by colid"};
    for (const std::string& line : WorkTableDropSql(workTable)) lines.push_back(line);
    return lines;
}

std::vector<std::string> EtlOracleColumnTypesSql(const std::string& owner, const std::string& table,
                                                 int version) {
    // A NULL precision and scale is a floating NUMBER, a NULL precision alone NUMBER(*,s): not 0. The
    // view gives each column once; its data_default is a LONG, which takes no DISTINCT.
    return {"select column_name,data_type,data_length,data_precision prec,",
            "data_scale scale ,nullable,column_id,data_default" +
                std::string(version >= 120 ? ",identity_column" : "") + " from all_tab_columns ",
            "where owner = " + QuotedStr(owner), "and table_name =" + QuotedStr(table),
            "order by column_id; "};
}

std::vector<std::string> FirstValues(const std::vector<OdbcRow>& rows) {
    std::vector<std::string> out;
    for (const OdbcRow& row : rows)
        if (!row.empty() && row[0]) out.push_back(TrimRight(*row[0]));
    return out;
}

std::vector<std::vector<std::string>> RowTexts(const std::vector<OdbcRow>& rows) {
    std::vector<std::vector<std::string>> out;
    for (const OdbcRow& row : rows) {
        std::vector<std::string> texts;
        for (const OdbcValue& v : row) texts.push_back(TrimRight(EtlValue(v)));
        out.push_back(std::move(texts));
    }
    return out;
}

EtlColumnRead ReadEtlColumnTypes(const EtlColumnRequest& r, OdbcCancel* cancel,
                                 const std::atomic<bool>* stop) {
    EtlColumnRead out;
    const bool oracle = r.connections.sessionType == "ORA";
    EtlOdbcRequest read;
    read.connectionString = EtlSlotConnectionString(0, r.connections, "");
    read.oracle = oracle;
    read.loginTimeout = r.connections.loginTimeout;
    read.batchFile = r.batchFile;
    if (oracle) {
        read.statements = EtlOracleColumnTypesSql(r.owner, r.table, r.connections.sessionVersion);
    } else {
        EtlClientRequest build = r.client;
        build.statements = EtlColumnTableScript(r.connections.sessionType, r.sessionDatabase, r.owner,
                                                r.table, r.workTable, r.connections.sessionVersion);
        // The script names its database itself, after the work table's drop.
        build.sessionScript = false;
        const EtlClientResult built = RunEtlClient(build, stop);
        if (built.failed || built.cancelled) {
            out.failed = true;
            out.cancelled = built.cancelled;
            out.error = built.errorText;
            out.logLines = built.logLines;
            // Whatever the failed run left is not read, and not left behind.
            EtlOdbcRequest drop = read;
            drop.statements = WorkTableDropSql(r.workTable);
            drop.batchFile.clear();
            if (!built.cancelled) RunEtlOdbc(drop, cancel);
            return out;
        }
        read.statements = EtlColumnTableReadSql(r.workTable);
    }
    const EtlOdbcResult rows = RunEtlOdbc(read, cancel);
    out.cancelled = rows.cancelled;
    if (rows.failed) {
        out.failed = true;
        out.error = rows.errorLines.empty() ? "The column read failed." : rows.errorLines.front();
        return out;
    }
    out.rows = RowTexts(rows.rows);
    return out;
}

namespace {

// ASE's nullable forms of its types, as the catalogue's type table names them, by their length.
std::string AseBaseType(const std::string& type, const std::string& lengthBytes) {
    const std::string t = UpperCase(Trim(type));
    const int bytes = StrToIntDef(Trim(lengthBytes), 0);
    if (t == "INTN")
        return bytes == 1 ? "TINYINT" : bytes == 2 ? "SMALLINT" : bytes == 8 ? "BIGINT" : "INT";
    if (t == "UINTN")
        return bytes == 2 ? "UNSIGNED SMALLINT" : bytes == 8 ? "UNSIGNED BIGINT" : "UNSIGNED INT";
    if (t == "FLOATN") return bytes == 4 ? "REAL" : "FLOAT";
    if (t == "MONEYN") return bytes == 4 ? "SMALLMONEY" : "MONEY";
    if (t == "DATETIMN") return bytes == 4 ? "SMALLDATETIME" : "DATETIME";
    if (t == "NUMERICN") return "NUMERIC";
    if (t == "DECIMALN") return "DECIMAL";
    if (t == "DATEN") return "DATE";
    if (t == "TIMEN") return "TIME";
    return t;
}

}  // namespace

ColumnType EtlSourceColumnType(const std::string& sessionType, const std::vector<std::string>& f) {
    ColumnType type;
    if (sessionType == "ORA") {
        type =
            CatalogueColumnType("ORA", UpperCase(Trim(Field(f, 1))), Field(f, 2), Field(f, 3), Field(f, 4));
        type.nullable = Trim(Field(f, 5)) != "N";
        type.defaultExpr = CatalogueDefault(Field(f, 7));
        type.identity = UpperCase(Trim(Field(f, 8))) == "YES";
        type.identityByDefault = true;
        return type;
    }
    type = CatalogueColumnType(sessionType, AseBaseType(Field(f, 1), Field(f, 4)), Field(f, 4), Field(f, 2),
                               Field(f, 3));
    type.nullable = UpperCase(Trim(Field(f, 5))) != "NOT NULL";
    type.identity = Trim(Field(f, 6)) == "1";
    type.defaultExpr = CatalogueDefault(Field(f, 8));
    return type;
}

EtlTableScript ScriptTargetTable(const EtlTableScriptInput& in) {
    EtlTableScript out;
    const bool oracleTarget = in.targetType == "ORA";
    const int v = in.targetVersion;
    const std::string name =
        EtlName(in.targetType, in.owner, v) + "." + EtlName(in.targetType, in.table, v);
    if (in.rows.empty()) {
        out.lines.push_back(LineComment(name + ": no columns were read, no table is scripted"));
        return out;
    }
    // A name the target's client would read a line of as a command of its own leaves the table out.
    for (const std::string& part : {in.owner, in.table})
        if (Status st = CheckClientScriptName(in.targetType, part); !st) {
            out.missing.push_back(st.message());
            out.lines = {LineComment(name + " is not scripted: " + st.message())};
            return out;
        }
    // Names in double quotes (ASE before 15.0) are read as names only under this setting.
    std::vector<std::string> names = {in.owner, in.table};
    for (const std::vector<std::string>& f : in.rows) names.push_back(TrimRight(Field(f, 0)));
    // Turned off again after the table, so the next part of the script runs as it would alone.
    const SettingsFrame quoted =
        oracleTarget ? SettingsFrame{} : QuotedIdentifierSettings(in.targetType, v, names);
    out.lines = quoted.before;
    if (in.dropIfExists) {
        if (oracleTarget) {
            out.lines.insert(out.lines.end(), {"drop table " + name, ";"});
        } else {
            out.lines.insert(out.lines.end(),
                             {"IF OBJECT_ID(" + ObjectNameLiteral(in.targetType, v, in.owner, in.table) +
                                  ") IS NOT NULL",
                              "drop table " + name, "GO"});
        }
    }
    out.lines.insert(out.lines.end(), {"create table " + name, "("});
    std::vector<std::string> columnLines, unfaithful;
    for (size_t i = 0; i < in.rows.size(); ++i) {
        const std::vector<std::string>& f = in.rows[i];
        const std::string column = TrimRight(Field(f, 0));
        if (Status st = CheckClientScriptName(in.targetType, column); !st) {
            unfaithful.push_back(column + ": " + st.message());
            continue;
        }
        ColumnType source = EtlSourceColumnType(in.sessionType, f);
        ColumnType type;
        std::string why;
        if (!FaithfulColumnType(in.sessionType, source, in.targetType, v, type, why)) {
            unfaithful.push_back(column + " (" + UpperCase(Trim(Field(f, 1))) + "): " + why);
            continue;
        }
        if (type.identity && oracleTarget && v > 0 && v < 120) {
            out.missing.push_back(name + "." + column +
                                  ": its identity is not carried: Oracle before 12c has none");
            type.identity = false;
        }
        if (!type.defaultExpr.empty()) {
            std::string carried;
            const bool read = CarriedDefault(in.sessionType, type.defaultExpr, in.targetType, carried);
            if (Status st = read ? CheckClientScriptName(in.targetType, carried) : Status::Ok(); !st) {
                out.missing.push_back(name + "." + column +
                                      ": its default is not carried: " + st.message());
                type.defaultExpr.clear();
            } else if (read) {
                type.defaultExpr = carried;
            } else {
                out.missing.push_back(name + "." + column + ": its default " + type.defaultExpr +
                                      " is not carried: the target reads it otherwise");
                type.defaultExpr.clear();
            }
        }
        std::string tail = ColumnTailSql(in.targetType, type);
        if (i + 1 < in.rows.size()) tail += ",";
        columnLines.push_back(PadTo(EtlName(in.targetType, column, v), 30) +
                              PadTo(ColumnTypeSql(in.targetType, type), 20) + tail);
    }
    if (!unfaithful.empty()) {
        // A column whose values its target type would change leaves the whole table out.
        std::string list;
        for (const std::string& u : unfaithful) {
            out.missing.push_back(name + "." + u);
            list += (list.empty() ? "" : "; ") + u;
        }
        out.lines = {LineComment(name + " is not scripted: " + list)};
        return out;
    }
    out.lines.insert(out.lines.end(), columnLines.begin(), columnLines.end());
    out.lines.push_back(")");
    if (oracleTarget) {
        out.lines.push_back("TABLESPACE " + EtlName("ORA", in.tablespace, v));
        for (const std::string& a : in.attributes) out.lines.push_back(a);
        out.lines.push_back(";");
    } else {
        for (const std::string& a : in.attributes)
            if (UpperCase(Trim(a)) != "ON SEGMENT") out.lines.push_back(a);
        out.lines.push_back("GO");
        for (const std::string& line : FrameClose(quoted, true)) out.lines.push_back(line);
    }
    return out;
}
