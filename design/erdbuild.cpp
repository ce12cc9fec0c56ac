#include "design/erdbuild.h"

#include "common/odbc/oraclesql.h"
#include "common/session/connectionstrings.h"
#include "common/sqltext/columntype.h"
#include "common/sqltext/oracledictionary.h"
#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"
#include "schema/constraints.h"
#include "schema/ddlframe.h"
#include "schema/keycolumns.h"
#include "schema/objecttext.h"
#include "schema/oraindex.h"
#include "schema/oratable.h"
#include "schema/tablekeys.h"

namespace {

bool IsOracle(const DdlServer& server) { return server.IsOracle(); }

const char* AseTypeCode(const std::string& objectType) {
    if (objectType == "Table") return "('U','S')";
    if (objectType == "Procedure") return "('P')";
    if (objectType == "Trigger") return "('TR')";
    if (objectType == "View") return "('V')";
    return nullptr;
}

const char* OraTypeWord(const std::string& objectType) {
    if (objectType == "Procedure") return "PROCEDURE";
    if (objectType == "Trigger") return "TRIGGER";
    if (objectType == "View") return "VIEW";
    return nullptr;
}

// The lines of one object-list query without its order line: Oracle's owner condition and the type
// condition, the first of them opening the WHERE clause.
std::vector<std::string> OraObjectLines(const std::string& objectType, const std::string& owner,
                                        const std::string& nameCondition, int version) {
    std::vector<std::string> sql;
    if (objectType == "Table") {
        // No table of the recycle bin: it is dropped.
        sql = {"select dt.table_name", "from all_all_tables dt, all_objects o",
               "where dt.owner = o.OWNER and dt.table_name = o.OBJECT_NAME" +
                   OracleLiveObjects("dt.", version)};
        if (owner != "ALL") sql.push_back("and dt.owner  =" + QuotedStr(owner));
        sql.push_back("and o.object_type in ('TABLE')");
        if (!nameCondition.empty()) sql.push_back("and dt.table_name like " + QuotedStr(nameCondition));
        return sql;
    }
    const char* word = OraTypeWord(objectType);
    if (!word) return {};
    sql = {"select object_name from all_objects "};
    if (owner != "ALL") {
        sql.push_back("where owner  =" + QuotedStr(owner));
        sql.push_back("and object_type = '" + std::string(word) + "'");
    } else {
        sql.push_back("where object_type = '" + std::string(word) + "'");
    }
    if (!nameCondition.empty()) sql.push_back("and object_name like " + QuotedStr(nameCondition));
    return sql;
}

// Ends a build from inside: a failed read or the host's stop.
struct BuildStop {
    Status status;
    bool stopped = false;
};

// The schema library's readers (key columns, column ids) run on the diagram's host through this.
class KeyReadHost : public DdlHost {
  public:
    KeyReadHost(DiagramQueryHost& host, const DdlServer& server) : host_(host), server_(server) {
        settings_.stopOnFailedRead = true;
    }
    DdlServer Server() const override { return server_; }
    const DdlSettings& Settings() const override { return settings_; }
    DdlResult Run(const std::vector<std::string>& batch, const std::string&) override {
        return host_.Query(batch);
    }
    void Write(const std::string&) override {}
    void Note(const std::string&) override {}
    bool StopRequested() override { return host_.StopRequested(); }

  private:
    DiagramQueryHost& host_;
    DdlServer server_;
    DdlSettings settings_;
};

class Builder {
  public:
    Builder(const DiagramRequest& request, DiagramQueryHost& host)
        : request_(request),
          host_(host),
          server_(request.server),
          keyHost_(host, request.server),
          keyRun_(keyHost_) {}

    DiagramModel model;

    void Build();

  private:
    DdlResult Read(const std::vector<std::string>& lines) {
        if (host_.StopRequested()) throw BuildStop{Status::Ok(), true};
        DdlResult result = host_.Query(lines);
        if (!result.status.ok()) throw BuildStop{result.status, false};
        return result;
    }
    bool Oracle() const { return IsOracle(server_); }
    bool HasMarker(const std::string& table, const std::string& column) const {
        for (const KeyMarker& m : model.markers)
            if (m.table == table && m.column == column) return true;
        return false;
    }
    void Mark(const std::string& table, const std::string& column, const std::string& kind) {
        model.markers.push_back({table, column, kind});
    }
    void MarkIndexKeys(const std::string& table, const std::vector<std::string>& names,
                       const std::string& kind) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i].empty()) continue;
            if (!kind.empty()) {
                Mark(table, names[i], kind);
            } else if (!HasMarker(table, names[i])) {
                Mark(table, names[i], "I" + IntToStr(static_cast<long long>(i + 1)));
            }
        }
    }
    // The key columns of one ASE or SQL Server index; none when the index has none.
    std::vector<std::string> IndexKeys(const std::string& table, long long indexId) {
        if (host_.StopRequested()) throw BuildStop{Status::Ok(), true};
        try {
            return ListIndexKeyColumns(keyRun_, request_.owner, table, indexId).names;
        } catch (const DdlStop& stop) {
            throw BuildStop{stop.status, false};
        }
    }
    std::vector<std::string> ColumnNames(const std::string& table, const std::vector<long long>& ids) {
        if (ids.empty()) return {};
        try {
            return ResolveColumnIds(keyRun_, request_.owner, table, ids).names;
        } catch (const DdlStop& stop) {
            throw BuildStop{stop.status, false};
        }
    }

    void AddColumnBox(const std::string& object, bool attributes);
    void CollectTableKeys(const std::string& object);
    void CollectAseConstraints(const std::string& object);
    void CollectOraConstraints(const std::string& object);
    void AddDependencyBox(const std::string& object);

    const DiagramRequest& request_;
    DiagramQueryHost& host_;
    DdlServer server_;
    KeyReadHost keyHost_;
    DdlRun keyRun_;
};

void Builder::AddColumnBox(const std::string& object, bool attributes) {
    DdlResult rows = Read(DiagramColumnsSql(server_, request_.owner, object));
    DiagramBox box;
    box.name = object;
    for (const OdbcRow& row : AllRows(rows)) {
        DiagramRow r;
        r.name = CellTrim(row, 1);
        r.type = DiagramTypeText(server_, row);
        if (Oracle()) {
            r.nullability = CellTrim(row, 6) == "N" ? "NOT NULL" : "NULL";
        } else {
            // Only bit 8 says NULL: bits 1, 2 and 4 hold a bit column's place, 128 is identity.
            r.nullability = (CellInt(row, 6) & 8) ? "NULL" : "NOT NULL";
        }
        box.rows.push_back(r);
        if (attributes && !Oracle()) {
            std::string table = CellTrim(row, 0);
            if (CellInt(row, 7) > 0 || (CellInt(row, 6) & 128)) Mark(table, r.name, "T");
            // A default or rule named NULL is one all the same: only the driver's NULL is none.
            if (!CellTrim(row, 8).empty()) Mark(table, r.name, "D");
            if (!CellTrim(row, 9).empty()) Mark(table, r.name, "R");
        }
    }
    model.boxes.push_back(std::move(box));
}

void Builder::CollectTableKeys(const std::string& object) {
    DdlResult indexes = Read(DiagramIndexListSql(server_, request_.owner, object));
    for (const OdbcRow& row : AllRows(indexes)) {
        if (Oracle()) {
            DdlResult keys = Read(OraIndexColumnsSql(request_.owner, object, CellTrim(row, 0)));
            std::vector<std::string> names;
            for (const OdbcRow& k : AllRows(keys)) names.push_back(CellTrim(k, 0));
            MarkIndexKeys(object, names, "");
        } else {
            MarkIndexKeys(object, IndexKeys(object, CellInt(row, 1)), "");
        }
    }
    if (request_.base == DiagramBase::IndexKey) return;
    if (Oracle())
        CollectOraConstraints(object);
    else
        CollectAseConstraints(object);
}

void Builder::CollectAseConstraints(const std::string& object) {
    if (server_.IsAse()) {
        for (const OdbcRow& row : AllRows(Read(PrimaryKeyRowsSql(server_, request_.owner, object))))
            for (const std::string& name : ColumnNames(object, KeyIdsOf(row, 0))) Mark(object, name, "PK");
        for (const OdbcRow& row : AllRows(Read(ForeignKeyRowsSql(server_, request_.owner, object))))
            for (const std::string& name : ColumnNames(object, KeyIdsOf(row, 1))) Mark(object, name, "FK");
    }
    std::vector<OdbcRow> constraints = AllRows(Read(ConstraintListSql(server_, request_.owner, object)));
    for (const OdbcRow& row : constraints) {
        std::string name = CellTrim(row, 0);
        char kind = ConstraintKindOf(CellTrim(row, 1));
        if (kind == 'P' || kind == 'U') {
            DdlResult index =
                Read(KeyConstraintIndexSql(server_, request_.owner, object, name, kind == 'P'));
            for (const OdbcRow& i : AllRows(index))
                MarkIndexKeys(object, IndexKeys(object, CellInt(i, 1)), kind == 'P' ? "PKC" : "UKC");
        } else if (kind == 'F') {
            DdlResult ids = Read(ForeignKeyIdsSql(server_, request_.owner, object, name));
            for (const OdbcRow& r : AllRows(ids)) {
                std::vector<long long> keyIds;
                for (size_t c = 0; c < r.size(); ++c) {
                    std::string cell = CellTrim(r, c);
                    if (cell.empty() || CellIsNull(r, c) || UpperCase(cell) == "NULL") continue;
                    int id = 0;
                    if (!TryStrToInt(cell, id))
                        throw BuildStop{Status::Error("'" + cell + "' is not a valid integer value"),
                                        false};
                    if (id != 0) keyIds.push_back(id);
                }
                for (const std::string& col : ColumnNames(object, keyIds)) Mark(object, col, "FKC");
            }
        } else if (kind == 'C') {
            DdlResult text = Read(ObjectTextSql(ObjectIdSql(server_, request_.owner, name)));
            for (const std::string& line : ReadObjectText(text)) Mark(object, line, "CC");
        }
    }
}

void Builder::CollectOraConstraints(const std::string& object) {
    std::vector<OdbcRow> constraints = AllRows(Read(OraTableConstraintsSql(request_.owner, object)));
    for (const OdbcRow& row : constraints) {
        std::string type = CellTrim(row, 1);
        std::string kind = type == "R" ? "FKC" : type == "P" ? "PKC" : type == "U" ? "UKC" : "";
        if (kind.empty()) continue;
        for (const OdbcRow& c : AllRows(Read(OraConsColumnsSql(request_.owner, CellTrim(row, 0)))))
            Mark(object, CellTrim(c, 1), kind);
        if (type != "R") continue;
        for (const OdbcRow& c : AllRows(Read(OraConsColumnsSql(CellTrim(row, 6), CellTrim(row, 5)))))
            Mark(CellTrim(c, 0), CellTrim(c, 1), "FKC");
    }
}

void Builder::AddDependencyBox(const std::string& object) {
    std::vector<OdbcRow> rows = AllRows(
        Read(DependencySql(server_, request_.objectType, request_.owner, object, request_.dbaRole)));
    if (rows.empty()) return;
    DiagramBox box;
    box.name = object;
    for (const OdbcRow& row : rows)
        box.rows.push_back({CellTrim(row, 0), DependencyKindWord(CellTrim(row, 1)), " "});
    model.boxes.push_back(std::move(box));
}

void Builder::Build() {
    int count = static_cast<int>(request_.objects.size());
    for (int i = 0; i < count; ++i) {
        const std::string object = Trim(request_.objects[i]);
        if (object.empty() || object == "ALL") continue;
        if (host_.StopRequested()) throw BuildStop{Status::Ok(), true};
        switch (request_.base) {
            case DiagramBase::ColumnName:
            case DiagramBase::ColumnDataType:
                host_.Progress("Processing < " + object + " >", i + 1, count);
                AddColumnBox(object, true);
                if (request_.highlightKeys) CollectTableKeys(object);
                break;
            case DiagramBase::IndexKey:
            case DiagramBase::IndexKeyMatch: {
                host_.Progress("Processing < " + object + " >", i + 1, count);
                size_t before = model.markers.size();
                CollectTableKeys(object);
                bool found = false;
                for (size_t m = before; m < model.markers.size(); ++m)
                    if (model.markers[m].kind[0] == 'I') found = true;
                // A table without index keys gets no box: the base draws tables with indexes only.
                if (request_.base == DiagramBase::IndexKey && !found) break;
                AddColumnBox(object, false);
                break;
            }
            case DiagramBase::Dependency:
                AddDependencyBox(object);
                break;
            case DiagramBase::Unknown:
                return;
        }
    }
}

}  // namespace

DiagramBase DiagramBaseOf(const std::string& text) {
    if (text == "ColumnName") return DiagramBase::ColumnName;
    if (text == "Column+DataType") return DiagramBase::ColumnDataType;
    if (text == "IndexKey") return DiagramBase::IndexKey;
    if (text == "IndexKeyMatch") return DiagramBase::IndexKeyMatch;
    if (text == "Dependency") return DiagramBase::Dependency;
    return DiagramBase::Unknown;
}

std::vector<std::string> OwnerListSql(const DdlServer& server) {
    if (IsOracle(server)) return {"select distinct username from all_users order by username ;"};
    return {"select distinct convert(" + VarcharName(server) + "," +
            ObjectOwnerSql(server.typeCode, server.Version(), "uid") +
            ") from sysobjects where type in ('U','S')"};
}

std::vector<std::string> ObjectListSql(const DdlServer& server, const std::string& objectType,
                                       const std::string& owner, const std::string& tableType) {
    if (IsOracle(server)) {
        std::vector<std::string> sql = OraObjectLines(objectType, owner, "", server.Version());
        if (sql.empty()) return {};
        sql.push_back("order by 1; ");
        return sql;
    }
    const char* types = AseTypeCode(objectType);
    if (!types) return {};
    std::vector<std::string> sql = {"select convert(" + VarcharName(server) +
                                    ",name) from sysobjects where type in " + types};
    if (owner != "ALL")
        sql.push_back("and " + ObjectOwnerSql(server.typeCode, server.Version(), "uid") + " =" +
                      SqlLiteral(server.typeCode, owner));
    if (objectType == "Table") sql.push_back("and type = " + QuotedStr(tableType == "S" ? "S" : "U"));
    sql.push_back("order by 1 ");
    return sql;
}

std::vector<std::string> PatternListSql(const DdlServer& server, const std::string& objectType,
                                        const std::string& owner, const std::string& pattern) {
    if (IsOracle(server)) {
        std::vector<std::string> sql =
            OraObjectLines(objectType, owner, pattern.empty() ? "%" : pattern, server.Version());
        if (sql.empty()) return {};
        sql.push_back("order by 1; ");
        return sql;
    }
    const char* types = AseTypeCode(objectType);
    if (!types) return {};
    // The boxes are read for the chosen owner: another owner's object of the name would draw a
    // second box or an empty one.
    std::vector<std::string> sql = {"select convert(" + VarcharName(server) +
                                    ",name) from sysobjects where type in " + types};
    if (owner != "ALL")
        sql.push_back("and " + ObjectOwnerSql(server.typeCode, server.Version(), "uid") + " =" +
                      SqlLiteral(server.typeCode, owner));
    sql.push_back("and name like " + SqlLiteral(server.typeCode, pattern));
    sql.push_back("order by 1 ");
    return sql;
}

std::vector<std::string> DiagramColumnsSql(const DdlServer& server, const std::string& owner,
                                           const std::string& table) {
    if (IsOracle(server)) {
        std::vector<std::string> sql = {
            "select table_name,column_name,data_type,data_length,data_precision as precision,",
            "data_scale as scale,nullable,char_length,char_used from all_tab_columns ",
            "where owner = " + QuotedStr(owner)};
        if (table != "ALL") sql.push_back("and table_name =" + QuotedStr(table) + " ");
        sql.push_back("order by table_name,column_id ;");
        return sql;
    }
    const std::string name = VarcharName(server);
    // ASE stores nchar in @@ncharsize bytes a character and unichar (12.5 on) in @@unicharsize.
    const std::string sizes = !server.IsAse()           ? ""
                              : server.Version() >= 125 ? ",@@ncharsize,@@unicharsize"
                                                        : ",@@ncharsize";
    const std::string attributes =
        "'nulltype'=a.status,'identity'=convert(bit,(a.status & 0x80)),'default'=object_name(a.cdefault),"
        "'rule'=object_name(a.domain),a.colid" +
        sizes;
    std::vector<std::string> sql = {
        "select 'tbl'=convert(" + name + ",c.name),'column'=convert(" + name +
            ",a.name),'datatype'=convert(" + name + ",b.name),a.length,a.prec,a.scale,",
        attributes, "From syscolumns a,systypes b,sysobjects c ",
        "where c.type in  ('U','S') and a.id = c.id and a.usertype = b.usertype and a.usertype <= 100"};
    auto conditions = [&] {
        if (table != "ALL") sql.push_back("and c.name = " + SqlLiteral(server.typeCode, table));
        sql.push_back("and " + ObjectOwnerIsSql(server.typeCode, server.Version(), "c.uid", owner));
    };
    conditions();
    if (!server.IsAse()) sql.push_back("and a.xtype = b.xtype");
    sql.push_back("union");
    sql.push_back("select 'tbl'=convert(" + name + ",c.name),'column'=convert(" + name +
                  ",a.name),'datatype'=convert(" + name + ",v.name),a.length,a.prec,a.scale,");
    sql.push_back(attributes);
    sql.push_back("From syscolumns a,systypes b,sysobjects c,master..spt_values v ");
    sql.push_back(
        "where c.type in ('U','S') and a.id = c.id and a.usertype = b.usertype and a.usertype > 100");
    conditions();
    sql.push_back("and b.type = v.low and v.type = 'J' ");
    if (!server.IsAse()) sql.push_back("and a.xtype = b.xtype");
    sql.push_back("order by 1,a.colid");
    return sql;
}

std::vector<std::string> DiagramIndexListSql(const DdlServer& server, const std::string& owner,
                                             const std::string& table) {
    if (IsOracle(server)) {
        // No join with the table's objects: a partitioned table has one per partition.
        std::vector<std::string> sql = {
            "select di.index_name,di.owner",
            "from all_indexes di where 1=1" + OracleLiveObjects("di.", server.Version()),
            "and di.owner = " + QuotedStr(owner) + " and di.table_name = " + QuotedStr(table)};
        for (const std::string& line : OracleKeyIndexFilter("di.", server.Version())) sql.push_back(line);
        sql.push_back("order by 1,2 ;");
        return sql;
    }
    std::vector<std::string> sql = {
        "select dj.name,di.indid", "from sysindexes di,sysobjects dj",
        "where di.id = dj.id and di.indid > 0 and di.indid < 255 ",
        "and dj.id = " + ObjectIdSql(server, owner, table) + " and dj.type in ('U','S')"};
    // SQL Server's statistics rows (status bit 64) are no indexes, whatever the version.
    if (!server.IsAse()) sql.push_back("and di.status & 64 = 0 ");
    sql.push_back("order by dj.name,di.indid ");
    return sql;
}

std::vector<std::string> DependencySql(const DdlServer& server, const std::string& objectType,
                                       const std::string& owner, const std::string& object, bool dbaRole) {
    if (IsOracle(server)) {
        const std::string view = dbaRole ? "from dba_dependencies" : "from all_dependencies";
        // A table's dependents in any schema: the table named by its own owner, never another
        // schema's of the same name.
        if (objectType == "Table")
            return {"select distinct name,type", view, "where referenced_owner = " + QuotedStr(owner),
                    "and referenced_name =" + QuotedStr(object) + " ", "order by 2;"};
        return {"select distinct referenced_name,type", view, "where name =" + QuotedStr(object),
                "and owner = " + QuotedStr(owner) + " ", "order by 2;"};
    }
    const std::string name = VarcharName(server);
    if (objectType == "Table")
        return {
            "select distinct convert(" + name + ",o.name),o.type",
            "from sysdepends s,sysobjects o where s.id = o.id ",
            "and s.depid = " + ObjectIdSql(server, owner, object),
            "and " + ObjectOwnerIsSql(server.typeCode, server.Version(), "o.uid", owner) + " order by 2"};
    return {"select distinct convert(" + name + ",object_name(depid)),'U'",
            "from sysdepends s,sysobjects o, sysobjects o1 where s.id = o.id ",
            "and o.id = " + ObjectIdSql(server, owner, object), "and o1.id = s.depid", "order by 2"};
}

std::string DiagramTypeText(const DdlServer& server, const OdbcRow& row) {
    const std::string type = CellTrim(row, 2);
    if (IsOracle(server)) {
        auto measure = [&row](size_t i) -> std::optional<int> {
            if (CellTrim(row, i).empty()) return std::nullopt;
            return static_cast<int>(CellInt(row, i));
        };
        return ColumnTypeSql("ORA", OracleCatalogueType(type, CellInt(row, 3), measure(4), measure(5),
                                                        CellInt(row, 7), CellTrim(row, 8)));
    }
    const int ncharSize = static_cast<int>(CellInt(row, 11));
    const int uniCharSize = CellTrim(row, 12).empty() ? 2 : static_cast<int>(CellInt(row, 12));
    return ColumnTypeSql(server.typeCode,
                         CatalogueColumnType(server.typeCode, type, CellTrim(row, 3), CellTrim(row, 4),
                                             CellTrim(row, 5), ncharSize, uniCharSize));
}

std::string DependencyKindWord(const std::string& code) {
    std::string upper = UpperCase(code);
    if (upper == "U") return "Table";
    if (upper == "P") return "Procedure";
    if (upper == "TR") return "Trigger";
    if (upper == "V") return "View";
    return code;
}

std::vector<std::string> FirstCells(const DdlResult& result) {
    std::vector<std::string> out;
    for (const OdbcRow& row : AllRows(result)) out.push_back(CellTrim(row, 0));
    return out;
}

DiagramBuild BuildDiagram(const DiagramRequest& request, DiagramQueryHost& host) {
    DiagramBuild build;
    Builder builder(request, host);
    try {
        builder.Build();
    } catch (const BuildStop& stop) {
        build.status = stop.status;
        build.stopped = stop.stopped;
    }
    build.model = std::move(builder.model);
    return build;
}

std::vector<std::string> DiagramStatements(const DdlServer& server, const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    if (IsOracle(server)) {
        // Oracle's drivers refuse a closing ";" (ORA-00911) and take one statement per execution.
        for (const std::vector<std::string>& statement : SplitStatements(lines)) {
            std::string text;
            for (const std::string& line : OracleExecutableLines(statement))
                text += (text.empty() ? "" : "\n") + line;
            if (!text.empty()) out.push_back(text);
        }
        return out;
    }
    for (const ScriptBatch& batch : SplitBatches(lines, SqlDialect::TransactSql)) {
        std::string text;
        for (const std::string& line : batch.lines) text += (text.empty() ? "" : "\n") + line;
        for (int i = 0; i < batch.count; ++i) out.push_back(text);
    }
    return out;
}

OdbcDiagramHost::OdbcDiagramHost(const DdlServer& server, const std::string& connectionString,
                                 int loginTimeout, WorkerStopView stop)
    : server_(server), connectionString_(connectionString), loginTimeout_(loginTimeout), stop_(stop) {}

std::string DiagramConnectionString(const std::string& sessionString, const DdlServer& server) {
    if (IsOracle(server)) return sessionString;
    return sessionString + ";database=" + ConnValue(server.database);
}

DdlResult OdbcDiagramHost::Query(const std::vector<std::string>& lines) {
    DdlResult result;
    if (!connected_) {
        // One connection for the whole build; a refused connect runs nothing further.
        if (refused_) {
            result.status = connectStatus_;
            return result;
        }
        connectStatus_ = connection_.Connect(connectionString_, loginTimeout_);
        if (!connectStatus_.ok()) {
            refused_ = true;
            std::string text;
            for (const Diagnostic& d : connection_.diagnostics())
                text += (text.empty() ? "" : "\n") + StripDriverPrefix(d.message);
            connectStatus_ = Status::Error(text.empty() ? connectStatus_.message() : text);
            result.status = connectStatus_;
            return result;
        }
        connected_ = true;
    }
    for (const std::string& statement : DiagramStatements(server_, lines)) {
        if (StopRequested()) {
            result.status = Status::Error("Stopped");
            return result;
        }
        CollectingSink sink;
        OdbcRunResult run = connection_.Execute(statement, sink, stop_.odbc);
        if (!run.status.ok()) {
            std::string text;
            for (const Diagnostic& d : run.diagnostics)
                text += (text.empty() ? "" : "\n") + StripDriverPrefix(d.message);
            result.status = Status::Error(text.empty() ? run.status.message() : text);
            result.resultSets.clear();
            return result;
        }
        for (CollectingSink::ResultSet& set : sink.resultSets)
            result.resultSets.push_back(std::move(set.rows));
    }
    ++queries_;
    return result;
}

bool OdbcDiagramHost::StopRequested() { return stop_.flag && stop_.flag->load(); }

void OdbcDiagramHost::Progress(const std::string& text, int position, int count) {
    if (progress_) progress_(text, position, count);
}
