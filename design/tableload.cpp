#include "design/tableload.h"

#include <algorithm>

#include "common/sqltext/columntype.h"
#include "common/sqltext/sqltext.h"
#include "design/tableclient.h"
#include "platform/text/strings.h"
#include "schema/ddlframe.h"
#include "schema/objecttext.h"

namespace {

std::string Field(const std::vector<std::string>& f, size_t i) {
    return i < f.size() ? Trim(f[i]) : std::string();
}

// A precision or scale: "NULL" reads as none.
std::string Number(const std::string& value) { return UpperCase(value) == "NULL" ? std::string() : value; }

}  // namespace

std::vector<std::string> DesignerColumnsSql(const DdlServer& server, const std::string& owner,
                                            const std::string& table) {
    const std::string& kind = server.typeCode;
    const std::string id = ObjectIdSql(server, owner, table);
    if (server.IsAse())
        return {
            "select 'column'=" + WholeNameSql(kind, "a.name") +
                ",'datatype'=" + WholeNameSql(kind, "b.name") + ",a.length,a.prec,a.scale,",
            "'nulltype'=a.status,'identity'=convert(bit,(a.status & "
            "0x80)),'default'=object_name(a.cdefault),",
            "'rule'=object_name(a.domain),s.name,'locking'=convert(char(20),(sysstat2 & 57344)),a.colid,",
            std::string("@@ncharsize,") + (server.Version() >= 125 ? "@@unicharsize" : "2"),
            "From syscolumns a,systypes b,sysobjects c ,sysindexes i,syssegments s",
            "where c.type = 'U' and a.id = c.id and a.usertype = b.usertype ",
            "and c.id = " + id,
            "and  i.indid < 2 ",
            "and  i.id   = c.id",
            "and  i.segment = s.segment ",
            "order by a.colid"};
    return {"select distinct 'column'=" + WholeNameSql(kind, "a.name") +
                ",'datatype'=" + WholeNameSql(kind, "b.name") + ",a.length,a.prec,a.scale,",
            "'nulltype'=a.isnullable,'identity'=convert(bit,(a.status & 0x80)),a.cdefault,'',"
            "'filegroup'=" +
                WholeNameSql(kind, "g.groupname") + ",'',a.colid,a.collation",
            "from syscolumns a,systypes b,sysobjects c,sysindexes i,sysfilegroups g",
            "where i.indid < 2 ",
            "and   c.type in ('U')    ",
            "and   a.id   = c.id          ",
            "and   a.usertype = b.usertype ",
            "and   a.xtype = b.xtype ",
            "and   i.id   = c.id   and i.groupid = g.groupid",
            "and   c.id = " + id,
            "order by a.colid"};
}

std::vector<std::string> DesignerDefaultsSql(const DdlServer& server, const std::string& owner,
                                             const std::string& table) {
    return {"select 'column'=" + WholeNameSql(server.typeCode, "c.name") +
                ",'default'=" + WholeNameSql(server.typeCode, "object_name(c.cdefault)") + ",t.text",
            "from syscolumns c, syscomments t", "where c.id = " + ObjectIdSql(server, owner, table),
            "and c.cdefault > 0 and t.id = c.cdefault and t.colid = 1", "order by c.colid"};
}

void ApplyLoadedDefaults(const DdlServer& server, const std::vector<std::vector<std::string>>& rows,
                         std::vector<DesignColumn>& columns, std::vector<std::string>& defaultNames) {
    defaultNames.assign(columns.size(), std::string());
    for (const std::vector<std::string>& f : rows) {
        if (f.size() < 3) continue;
        const std::string column = Trim(f[0]);
        // The text may hold the separator: what follows the name is the text.
        std::string text = f[2];
        for (size_t i = 3; i < f.size(); ++i) text += "^" + f[i];
        const std::optional<std::string> value = DefaultTextOf(server, {text});
        if (!value || value->empty()) continue;
        std::string details = *value;
        // ASE keeps a declared default as its clause: the value follows the word.
        if (server.IsAse()) details = Trim(details.substr(std::string("DEFAULT").size()));
        for (size_t r = 0; r < columns.size(); ++r) {
            if (Trim(columns[r].Cell(1)) != column) continue;
            columns[r].cells[7] = "DEFAULT";
            columns[r].cells[8] = details;
            if (!server.IsAse()) defaultNames[r] = Trim(f[1]);
        }
    }
}

std::vector<std::string> DesignerStorageSql(const DdlServer& server, const std::string& owner,
                                            const std::string& table) {
    // By the table's id and its data row: an index named like the table, or another owner's table
    // of that name, lends no values.
    return {"select maxrowsperpage,exp_rowsize,res_page_gap,identitygap",
            "from sysindexes where id = " + ObjectIdSql(server, owner, table) + " and indid < 2"};
}

DesignerTable LoadedColumns(const DdlServer& server, const std::vector<std::vector<std::string>>& rows) {
    DesignerTable out;
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::vector<std::string>& f = rows[r];
        DesignColumn c;
        const std::string type = Field(f, 1);
        c.cells[0] = IntToStr(static_cast<long long>(r + 1));
        c.cells[1] = Field(f, 0);
        c.cells[2] = type;
        // syscolumns counts bytes: the grid shows what the DDL writes, characters and (max).
        // ASE's row ends in @@ncharsize and @@unicharsize, SQL Server's in the column's collation.
        const bool ase = server.IsAse();
        const ColumnType model = CatalogueColumnType(server.typeCode, type, Field(f, 2), Field(f, 3),
                                                     Field(f, 4), ase ? StrToIntDef(Field(f, 12), 1) : 1,
                                                     ase ? StrToIntDef(Field(f, 13), 2) : 2);
        const std::string collation = ase ? std::string() : Field(f, 12);
        out.collations.push_back(UpperCase(collation) == "NULL" ? std::string() : collation);
        c.cells[3] = model.maxLength ? "max" : model.length >= 0 ? IntToStr(model.length) : std::string();
        c.cells[4] = Number(Field(f, 3));
        c.cells[5] = Number(Field(f, 4));
        const long long status = StrToIntDef(Field(f, 5), 0);
        // ASE: bit 8 is NULL; bits 1, 2 and 4 hold a bit column's place, 128 is identity.
        const bool nullable = server.IsAse() ? (status & 8) != 0 : status != 0;
        c.cells[6] = nullable ? "NULL" : "NOT NULL";
        if (StrToIntDef(Field(f, 6), 0) > 0 || (server.IsAse() && (status & 128))) c.cells[6] = "IDENTITY";
        out.columns.push_back(c);
    }
    if (rows.empty()) return out;
    const std::vector<std::string>& last = rows.back();
    out.segment = Field(last, 9);
    if (!server.IsAse()) {
        out.lock = "allpages";
    } else {
        const std::string bits = Field(last, 10);
        if (bits == "0" || bits == "8192") out.lock = "allpages";
        if (bits == "16384") out.lock = "datapages";
        if (bits == "32768") out.lock = "datarows";
    }
    return out;
}

StorageOptions StorageOf(const std::vector<std::string>& fields) {
    auto value = [&](size_t i) {
        std::string v = Field(fields, i);
        if (UpperCase(v) == "NULL") return std::string();
        return StrToIntDef(v, 0) < 1 ? std::string() : v;
    };
    return {value(0), value(1), value(2), value(3)};
}

namespace {

// Where the script not run begins: after the last end marker; the pane's end while an answer is open.
size_t ScriptStart(const std::vector<std::string>& pane) {
    for (size_t i = pane.size(); i-- > 0;) {
        if (pane[i] == kEndMarker) return i + 1;
        if (pane[i] == kResultMarker) return pane.size();
    }
    return 0;
}

}  // namespace

std::vector<std::string> PaneStatements(const std::vector<std::string>& pane) {
    std::vector<std::string> out(pane.begin() + static_cast<std::ptrdiff_t>(ScriptStart(pane)), pane.end());
    const bool blank = std::all_of(out.begin(), out.end(), [](const std::string& l) { return Trim(l).empty(); });
    if (blank) out.clear();
    return out;
}

std::vector<std::string> PaneWithScript(const std::vector<std::string>& pane,
                                        const std::vector<std::string>& script) {
    std::vector<std::string> out(pane.begin(), pane.begin() + static_cast<std::ptrdiff_t>(ScriptStart(pane)));
    out.insert(out.end(), script.begin(), script.end());
    return out;
}

std::vector<std::string> PaneAnswer(const std::vector<std::string>& rows,
                                    const std::vector<std::string>& errors) {
    std::vector<std::string> out = {kResultMarker};
    for (const std::string& row : rows) {
        std::vector<std::string> f = DesignerFields(row);
        out.push_back(f.empty() ? std::string() : f[0]);
    }
    for (const std::string& e : errors) out.push_back(e);
    out.push_back(kEndMarker);
    return out;
}

namespace {

std::string NameColumn(const DdlServer& server, const std::string& expression) {
    return WholeNameSql(server.typeCode, expression);
}

}  // namespace

std::vector<std::string> DesignerOwnerListSql(const DdlServer& server) {
    return {"select distinct 'oname'=" +
            NameColumn(server, ObjectOwnerSql(server.typeCode, server.Version(), "uid")) +
            " from sysobjects order by 1"};
}

std::vector<std::string> DesignerTypeListSql(const DdlServer& server) {
    return {"select 'oname'=" + NameColumn(server, "name") + " from systypes order by 1"};
}

std::vector<std::string> DesignerTableListSql(const DdlServer& server, const std::string& owner) {
    return {"select 'oname'=" + NameColumn(server, "name") + " from sysobjects ",
            "where " + ObjectOwnerSql(server.typeCode, server.Version(), "uid") + " =" +
                SqlLiteral(server.typeCode, owner) + " and type = 'U' order by 1"};
}

std::vector<std::string> DesignerSegmentListSql(const DdlServer& server) {
    // SQL Server places tables in filegroups; syssegments is ASE's.
    if (!server.IsAse())
        return {"select 'xx'=" + NameColumn(server, "groupname") + " from sysfilegroups", "order by 1"};
    return {"select 'xx'=" + NameColumn(server, "name") + " from syssegments", "order by 1"};
}

std::vector<std::string> LockSchemes(const DdlServer& server) {
    if (server.IsAse()) return {"allpages", "datapages", "datarows"};
    return {"allpages"};
}

std::vector<std::pair<int, std::string>> DataTypeChoice(const std::vector<DesignColumn>& grid, int row,
                                                        const std::string& type) {
    std::vector<std::pair<int, std::string>> cells = {{2, type}};
    const std::string upper = UpperCase(type);
    if (upper.find("CHAR") != std::string::npos) cells.push_back({3, "30"});
    if (upper.find("NUMERIC") != std::string::npos) {
        cells.push_back({4, "10"});
        cells.push_back({5, "0"});
    }
    // Rows are counted from 1; grid[0] is row 1.
    if (row >= 2 && static_cast<size_t>(row - 2) < grid.size()) cells.push_back({6, grid[row - 2].Cell(6)});
    return cells;
}

std::string PropertyTemplate(const std::string& property, const std::string& fieldName) {
    if (property == "DEFAULT") return "Type Details Here...";
    if (property == "REFERENCES") return "Type Details As Table (ColumnList )";
    if (property == "CHECK CONSTRAINT")
        return "Constraint_Name CHECK ( " + Trim(fieldName) + " IN ( < Conditions Here > ) )";
    return "";
}

std::optional<std::string> FillDownText(const std::vector<DesignColumn>& grid, int col, int row) {
    if ((col != 2 && col != 6) || row < 2 || static_cast<size_t>(row) > grid.size()) return std::nullopt;
    const std::string& above = grid[row - 2].Cell(col);
    if (!Trim(grid[row - 1].Cell(col)).empty() || Trim(above).empty()) return std::nullopt;
    return above;
}

std::vector<std::string> KeyColumnChoices(const std::vector<DesignColumn>& grid) {
    std::vector<std::string> names;
    for (const DesignColumn& c : ColumnRows(grid)) names.push_back(Trim(c.Cell(1)));
    return names;
}

std::string AddKeyColumn(const std::string& details, const std::string& column) {
    return Trim(details).empty() ? column : details + "," + column;
}

std::string KeyDetailsOnLeave(const std::string& constraintType, const std::string& details) {
    const std::string keys = Trim(details);
    if (Trim(constraintType) != "FOREIGN KEY" || keys.empty()) return details;
    // A key that already names its table (a loaded one, or a second pass) is not wrapped again.
    if (UpperCase(keys).find(") REFERENCES") != std::string::npos) return details;
    return "(" + keys + ") REFERENCES  ref_table  (" + keys + ") ";
}
