/*
 * Turns table and column lists into a mapping grid, the grid into stored records, and those
 * records back into a grid or into the select items and table lists a run needs. LayOutMapping
 * fills the grid, LinkExpressions can then fill in expressions by name, and RecordsFromGrid
 * flattens the result for GridFromRecords and LoadColumnMapping to read. These steps share one
 * convention: a name with an empty datatype is a table row, a name with a datatype is a column
 * row. Schema mappings take their own path through BuildSchemaMapRecords and ReadSchemaMapEnds,
 * and SchemaListSql words the catalogue queries.
 */
#include "etl/mapping.h"

#include <cctype>
#include <tuple>

#include "common/sqltext/oracledictionary.h"
#include "common/sqltext/sqltext.h"
#include "common/transfer/columnreaders.h"
#include "platform/text/strings.h"

namespace {

bool IsWordChar(char c) {
    // The cast matters: isalnum is undefined for a negative char, which a non-ASCII byte can be.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '#' || c == '@';
}

// The index of a table is the index of its alias. The limits in LayOutMapping follow the array
// sizes, but its messages spell out the ranges, and IsLookupAlias accepts one digit only, so a
// longer list needs changes there too.
const char* const kSourceAliases[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K"};
const char* const kLookupAliases[] = {"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9"};

std::string AfterFirstDot(const std::string& s) {
    const size_t dot = s.find('.');
    return dot == std::string::npos ? s : s.substr(dot + 1);
}

// The alias a source table row ends with ("owner.table A", "FF->name L2").
std::string TableRowAlias(const std::string& entry) {
    // Trailing blanks go first, or the last blank would end the entry and the alias would come out
    // empty. An entry without any blank has no alias.
    const std::string t = TrimRight(entry);
    const size_t blank = t.find_last_of(' ');
    return blank == std::string::npos ? std::string() : t.substr(blank + 1);
}

bool IsLookupAlias(const std::string& alias) {
    return alias.size() == 2 && (alias[0] == 'L' || alias[0] == 'l') && alias[1] >= '1' && alias[1] <= '9';
}

void AddOnce(std::vector<std::string>& list, const std::string& entry) {
    for (const std::string& e : list) {
        if (e == entry) return;
    }
    list.push_back(entry);
}

// Grows the grid with empty rows up to the index. The reference holds only until the next call
// that grows the grid, since resize may move the rows.
MappingGridRow& RowAt(std::vector<MappingGridRow>& grid, size_t index) {
    if (grid.size() <= index) grid.resize(index + 1);
    return grid[index];
}

bool IsPlaceholder(const std::pair<std::string, std::string>& column) {
    // Both halves must match: a column named "--" that has a datatype is kept.
    return Trim(column.first) == "--" && Trim(column.second).empty();
}

}  // namespace

std::string EtlTypeClass(const std::string& type) {
    const std::string t = UpperCase(Trim(type));
    return TransferColumnClass(t, t, 0);
}

bool IsLookupReference(const std::string& text) {
    // Slides a three-character window over the text; writing the bound as i + 2 keeps it right for
    // texts shorter than three. "NVL(L2.name,0)" matches at index 4, where "L2." follows a
    // bracket.
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        if ((text[i] != 'L' && text[i] != 'l') || text[i + 1] < '1' || text[i + 1] > '9' ||
            text[i + 2] != '.')
            continue;
        // "COL1.x" holds "L1." inside a longer word, and in "dbo.L1.x" it follows another
        // qualifier. Neither counts, but the scan goes on because a real reference may come later.
        if (i > 0 && (IsWordChar(text[i - 1]) || text[i - 1] == '.')) continue;
        return true;
    }
    return false;
}

std::string ExpressionFormatField(const std::string& expression, const std::string& dateFormat) {
    // The "~" is written even when the format is empty. "A.flags & ~4" is stored as "A.flags &
    // ~4~", so the split at the last "~" gives the whole expression back.
    return expression + "~" + dateFormat;
}

std::pair<std::string, std::string> ExpressionAndFormat(const std::string& field) {
    const size_t tilde = field.rfind('~');
    // A field without a separator is all expression, with an empty format.
    if (tilde == std::string::npos) return {field, ""};
    return {field.substr(0, tilde), field.substr(tilde + 1)};
}

Status RecordsFromGrid(const std::vector<MappingGridRow>& grid, const std::string& mapname,
                       const std::string& colmapname, const DefinitionScope& scope,
                       std::vector<ColumnMapRecord>& records) {
    records.clear();
    for (const MappingGridRow& row : grid) {
        // Expression "A.d" with format "YY~MM" would be stored as "A.d~YY~MM" and read back as
        // expression "A.d~YY" with format "MM". Records already built are dropped, so a refusal
        // leaves the list empty rather than partly filled.
        if (row.dateFormat.find('~') != std::string::npos) {
            records.clear();
            return Status::Error("The date format of row " + row.serial + " (" + row.dateFormat +
                                 ") holds \"~\", which the stored mapping cannot keep: nothing was saved.");
        }
        // The serial is not stored; GridFromRecords numbers the rows afresh, so the order of the
        // records is what carries the layout.
        ColumnMapRecord r;
        r.mapname = mapname;
        r.colmapname = colmapname;
        r.scope = scope;
        r.srccol = row.source;
        r.srctype = row.sourceType;
        r.tgtcol = row.target;
        r.tgttype = row.targetType;
        r.exprfmt = ExpressionFormatField(row.expression, row.dateFormat);
        records.push_back(std::move(r));
    }
    return Status::Ok();
}

std::vector<MappingGridRow> GridFromRecords(const std::vector<ColumnMapRecord>& records) {
    std::vector<MappingGridRow> grid;
    for (const ColumnMapRecord& r : records) {
        // A record blank in all four name and type fields is dropped, even if its expression field
        // holds something.
        if (Trim(r.srccol).empty() && Trim(r.srctype).empty() && Trim(r.tgtcol).empty() &&
            Trim(r.tgttype).empty())
            continue;
        MappingGridRow row;
        // Taken before the push, so it equals the row's own index from 0. With records 0 and 2
        // kept, the serials are 0 and 1, without a gap.
        row.serial = std::to_string(grid.size());
        row.source = r.srccol;
        row.sourceType = r.srctype;
        row.target = r.tgtcol;
        row.targetType = r.tgttype;
        std::tie(row.expression, row.dateFormat) = ExpressionAndFormat(r.exprfmt);
        grid.push_back(std::move(row));
    }
    return grid;
}

Status LayOutMapping(const std::vector<MappedTable>& sources, const std::vector<MappedTable>& lookups,
                     const std::vector<MappedTable>& targets, std::vector<MappingGridRow>& grid) {
    if (sources.size() > std::size(kSourceAliases)) {
        return Status::Error("A schema mapping takes at most " + std::to_string(std::size(kSourceAliases)) +
                             " source tables (aliases A to K); this one has " +
                             std::to_string(sources.size()) + ".");
    }
    if (lookups.size() > std::size(kLookupAliases)) {
        return Status::Error("A schema mapping takes at most " + std::to_string(std::size(kLookupAliases)) +
                             " lookup tables (aliases L1 to L9); this one has " +
                             std::to_string(lookups.size()) + ".");
    }
    // Rows are built aside and moved into the caller's grid only at the end.
    std::vector<MappingGridRow> out;
    size_t row = 0;
    // Shares the row counter by reference, so each table continues where the last one stopped. A
    // source with two columns fills rows 0 to 2, and a lookup after it starts at row 3.
    auto layOut = [&](const MappedTable& t, const std::string& alias, bool serialOnTable) {
        MappingGridRow& head = RowAt(out, row);
        // A flat file's table entry already carries its "FF->" mark, so no owner is put before it.
        // The blank before the alias is where TableRowAlias later splits the entry.
        head.source = (t.owner == "FF->" ? t.table : t.owner + "." + t.table) + " " + alias;
        // Lookup table rows show their number; source table rows leave it empty.
        if (serialOnTable) head.serial = std::to_string(row);
        ++row;
        for (const auto& column : t.columns) {
            if (IsPlaceholder(column)) continue;
            MappingGridRow& r = RowAt(out, row);
            r.serial = std::to_string(row);
            r.source = alias + "." + column.first;
            r.sourceType = column.second;
            ++row;
        }
    };
    for (size_t i = 0; i < sources.size(); ++i) {
        // Only the entry just before is compared, so repeats must stand next to each other to be
        // dropped. For tables X, X, Y the aliases used are A and C, because the letter comes from
        // the list position.
        if (i > 0 && sources[i].table == sources[i - 1].table) continue;  // its letter stays used
        layOut(sources[i], kSourceAliases[i], false);
    }
    for (size_t i = 0; i < lookups.size(); ++i) layOut(lookups[i], kLookupAliases[i], true);

    // Back to the top, so targets share the rows the sources filled. If sources took 5 rows and
    // targets need 7, RowAt adds the last two with empty source fields.
    row = 0;
    for (size_t i = 0; i < targets.size(); ++i) {
        if (i > 0 && targets[i].table == targets[i - 1].table) continue;
        const MappedTable& t = targets[i];
        // The target type stays empty here, which is how LoadColumnMapping tells a target table
        // from a target column.
        RowAt(out, row++).target = t.owner == "FF->" ? t.table : t.owner + "." + t.table;
        for (const auto& column : t.columns) {
            if (IsPlaceholder(column)) continue;
            MappingGridRow& r = RowAt(out, row++);
            r.target = column.first;
            r.targetType = column.second;
        }
    }
    grid = std::move(out);
    return Status::Ok();
}

void LinkExpressions(std::vector<MappingGridRow>& grid) {
    for (MappingGridRow& target : grid) {
        const std::string t = Trim(target.target);
        if (t.empty()) continue;
        for (const MappingGridRow& source : grid) {
            // Table rows have no datatype and are never offered as an expression.
            if (source.sourceType.empty()) continue;
            const std::string s = Trim(source.source);
            const std::string n = Trim(AfterFirstDot(source.source));
            // There is no break, so a later match overwrites an earlier one: for target "ID" with
            // "A.ID" above "B.ID", the expression becomes "B.ID". Without a match, the existing
            // expression is not touched.
            if (SameText(t, s) || SameText(t, n)) target.expression = s;
        }
    }
}

std::vector<std::string> TargetDateFormats(const std::string& targetType) {
    // The comparison is exact, so any other spelling gets the general list. No format in either
    // list holds a "~", which RecordsFromGrid would refuse.
    if (targetType == "ORA") {
        return {"MM-DD-YYYY HH24:MI:SS", "DD-MM-YYYY HH24:MI:SS", "YYYY-MM-DD HH24:MI:SS",
                "YYYY-DD-MM HH24:MI:SS", "MM/DD/YYYY HH24:MI:SS", "DD/MM/YYYY HH24:MI:SS",
                "YYYY/MM/DD HH24:MI:SS", "YYYY/DD/MM HH24:MI:SS"};
    }
    return {"MM-DD-YYYY", "MM-DD-YYYY HH:MM:SS", "DD-MM-YYYY", "DD-MM-YYYY HH:MM:SS",
            "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS", "MM/DD/YYYY", "MM/DD/YYYY HH:MM:SS",
            "YYYY/MM/DD", "YYYY/MM/DD HH:MM:SS", "DD/MM/YYYY", "DD/MM/YYYY HH:MM:SS"};
}

std::string SchemaCardinality(size_t s, size_t t) {
    if (s == 0) return {};
    // Sources come first in the code: 1 source and 3 targets give "OTM", 3 sources and 1 target
    // give "MTO".
    if (s == 1) return t == 1 ? "OTO" : "OTM";
    return t == 1 ? "MTO" : "MTM";
}

Status BuildSchemaMapRecords(const std::string& mapname, const DefinitionScope& scope,
                             const SchemaMapSide& source, const SchemaMapSide& target,
                             std::vector<SchemaMapRecord>& records) {
    // Cleared before the checks, so a refused mapping leaves no old records behind.
    records.clear();
    if (mapname.empty()) return Status::Error("no mapping name ");
    const std::string cardinality = SchemaCardinality(source.tables.size(), target.tables.size());
    if (cardinality == "MTM") return Status::Error("Many To Many mapping is not supported ");
    // Writes one record per table and repeats the server, owner, database and cardinality of the
    // side on each. The code "S" or "T" is what ReadSchemaMapEnds sorts them by.
    auto add = [&](const SchemaMapSide& side, const char* code) {
        for (const std::string& table : side.tables) {
            SchemaMapRecord r;
            r.mapname = mapname;
            r.scope = scope;
            r.side = code;
            r.srvrname = side.server;
            r.srvrkind = side.kind;
            r.owner = side.owner;
            r.dbname = side.database;
            r.tabname = table;
            r.cardinality = cardinality;
            records.push_back(std::move(r));
        }
    };
    add(source, "S");
    add(target, "T");
    return Status::Ok();
}

SchemaMapEnds ReadSchemaMapEnds(const std::vector<SchemaMapRecord>& records, const std::string& mapname,
                                const DefinitionScope& scope) {
    SchemaMapEnds ends;
    for (const SchemaMapRecord& r : records) {
        // Name and scope must both match, since the same mapping name may be stored in more than
        // one scope.
        if (r.mapname != mapname || !(r.scope == scope)) continue;
        ends.found = true;
        const bool flat = r.tabname.find("FF->") != std::string::npos;
        // The owner is replaced by "FF->" for a flat file, the same mark LayOutMapping tests for
        // in a MappedTable.
        const std::pair<std::string, std::string> table{flat ? "FF->" : r.owner, r.tabname};
        if (r.side == "S") {
            // Single values are overwritten by each record, so the last one stands. That loses
            // nothing for records from BuildSchemaMapRecords, where one side has the same values
            // throughout.
            ends.sourceKind = r.srvrkind;
            ends.sourceDatabase = r.dbname;
            ends.sourceTables.push_back(table);
        } else {
            ends.targetServer = r.srvrname;
            ends.targetKind = r.srvrkind;
            ends.targetDatabase = r.dbname;
            ends.targetOwner = r.owner;
            ends.targetTables.push_back(table);
        }
    }
    return ends;
}

namespace {

std::vector<std::string> SchemaListLines(SchemaList list, const std::string& kind,
                                         const std::string& database, const std::string& owner,
                                         int version) {
    const bool oracle = kind == "ORA";
    const std::string db = QuoteIdentifier(kind, database, version);
    const std::string who = QuotedStr(owner);
    switch (list) {
        case SchemaList::SourceOwners:
            if (oracle) return {"select username from dba_users", "ORDER BY 1;"};
            // sysobjects has a row per object, so distinct is needed to list an owner of several
            // tables once.
            return {"select distinct 'name'=" + ObjectOwnerSql(kind, version, "uid") + " from " + db +
                        "..sysobjects",
                    "where type = 'U' ORDER BY 1"};
        case SchemaList::SourceTables:
            if (oracle)
                return {"select table_name from all_tables",
                        "where owner =" + who + OracleLiveObjects("", version) + " ORDER BY 1;"};
            return {
                "select 'name'=name from " + db + "..sysobjects",
                "where type ='U' and " + ObjectOwnerSql(kind, version, "uid") + " =" + who + " ORDER BY 1"};
        case SchemaList::TargetDatabases:
            // No lines at all means there is no query to run for this list, so a caller has to
            // expect an empty result.
            if (oracle) return {};
            return {"select 'dbname'=name from master..sysdatabases order by 1"};
        case SchemaList::TargetOwners:
            if (oracle) return {"select DISTINCT USERNAME from dba_USERS order by 1;"};
            return {"select 'name'=name from " + db + "..sysusers", "ORDER BY 1"};
        case SchemaList::TargetTables:
            if (oracle) {
                return {"select object_name from all_objects ",
                        "where object_type ='TABLE' and owner=" + who, "order by 1;"};
            }
            // Unlike the source list, this names no database: it reads sysobjects of the
            // connection's current database, which must be the target one.
            return {"select 'name'=name from sysobjects",
                    "where type ='U' and " + ObjectOwnerSql(kind, version, "uid") + "=" + who,
                    "order by 1"};
    }
    return {};
}

}  // namespace

std::vector<std::string> SchemaListSql(SchemaList list, const std::string& kind,
                                       const std::string& database, const std::string& owner, int version) {
    const std::vector<std::string> sql = SchemaListLines(list, kind, database, owner, version);
    // A database in double quotes (ASE before 15.0) is read as a name only so.
    return kind == "ORA" || database.empty() ? sql : WithQuotedIdentifiers(kind, version, {database}, sql);
}

LoadedColumnMapping LoadColumnMapping(const std::vector<ColumnMapRecord>& rows) {
    LoadedColumnMapping m;
    for (const ColumnMapRecord& r : rows) {
        // Set before the blank-row check, so the mapping name is known even when each row is
        // skipped.
        m.schemaMapping = r.mapname;
        if (Trim(r.srccol).empty() && Trim(r.srctype).empty() && Trim(r.tgtcol).empty() &&
            Trim(r.tgttype).empty())
            continue;
        if (!r.srccol.empty()) {
            // Entry and datatype are pushed together to keep the list in pairs. Table rows go in
            // too, with an empty datatype as the second half.
            m.conditionColumns.push_back(r.srccol);
            m.conditionColumns.push_back(r.srctype);
        }
        if (!r.srccol.empty() && r.srctype.empty()) {
            // The alias at the end decides the list: "owner.table A" is a source, "FF->name L2" a
            // lookup. An entry without an alias counts as a source.
            AddOnce(IsLookupAlias(TableRowAlias(r.srccol)) ? m.lookupTables : m.sourceTables, r.srccol);
        }
        if (!r.srccol.empty() && !r.srctype.empty()) m.sourceColumns.push_back(r.srccol);
        if (!r.tgtcol.empty() && r.tgttype.empty()) m.targetTables.push_back(r.tgtcol);

        const auto [expression, dateFormat] = ExpressionAndFormat(r.exprfmt);
        // A row without an expression still gave its tables and columns above, but yields no
        // select item.
        if (Trim(expression).empty()) continue;
        SelectItem item;
        item.targetColumn = Trim(r.tgtcol);
        item.dateFormat = dateFormat;
        item.lookup = IsLookupReference(expression);
        if (item.lookup) {
            // A lookup column travels as the literal of its reference: the run reads no lookup table.
            m.lookupExpressions.push_back(expression);
            item.text = QuotedStr(expression);
            item.columnClass = "STRING";
        } else {
            item.text = expression;
            const std::string named = UpperCase(Trim(expression));
            // Searches all rows, not just this one, because the column an expression names often
            // stands in another row. The whole expression must equal the entry: "a.id" finds
            // "A.ID", while "UPPER(A.name)" finds nothing and is classed as STRING.
            for (const ColumnMapRecord& c : rows) {
                // Rows without a datatype are tables and cannot supply one. The first matching
                // column wins.
                if (!c.srctype.empty() && UpperCase(Trim(c.srccol)) == named) {
                    item.sourceType = c.srctype;
                    break;
                }
            }
            item.columnClass = item.sourceType.empty() ? "STRING" : EtlTypeClass(item.sourceType);
        }
        m.items.push_back(std::move(item));
    }
    return m;
}

std::vector<std::string> ColumnClassLines(const LoadedColumnMapping& mapping) {
    std::vector<std::string> lines;
    // Lookup items are written as well, so line n always belongs to select item n.
    for (const SelectItem& item : mapping.items) lines.push_back(item.columnClass);
    return lines;
}
