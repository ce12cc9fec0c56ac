/*
 * Reads index definitions from the system tables and writes their drop and create statements in
 * four styles. ReadIndexes runs the query of IndexListSql and turns each row into an IndexRow;
 * ReadIndexDetails then adds what SQL Server 2005 and later keep elsewhere, and the key columns
 * come from a read of their own. IndexStatementLines only formats, so the details must be in the
 * row before it is called. An index whose keys could not be read is either commented out or left
 * out, so that no drop stands without a usable create. The public functions differ in how they
 * choose indexes, in style and in framing.
 */
#include "schema/indexes.h"

#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

// 1 for an index SQL Server builds only under ARITHABORT ON, which ODBC and osql leave off (Msg 1934):
// one of an indexed view, or one whose key or included column is computed. Before 2000 there is none.
std::string ArithAbortIndexSql(const DdlServer& server) {
    if (server.Version() < 20000) return "0";
    // The text uses the aliases s1i and o, so it can only stand in the select list of
    // IndexListSql. sys.index_columns holds key and included columns alike, so one lookup covers
    // both.
    const std::string computed =
        HasDataSpaces(server)
            ? "select 1 from sys.index_columns ic, sys.columns c where ic.object_id = s1i.id and ic.index_id "
              "= s1i.indid and c.object_id = ic.object_id and c.column_id = ic.column_id and c.is_computed = 1"
            : "select 1 from sysindexkeys k, syscolumns c where k.id = s1i.id and k.indid = s1i.indid and "
              "c.id = k.id and c.colid = k.colid and c.iscomputed = 1";
    return "case when o.type = 'V' or exists (" + computed + ") then 1 else 0 end";
}

// The comparison is case sensitive and an empty name is not a default, so callers test for an
// empty segment themselves.
bool IsDefaultSegment(const std::string& segment) {
    std::string s = Trim(segment);
    return s == "default" || s == "system";
}

// The options of a SQL Server index as its WITH list takes them: FILLFACTOR, IGNORE_DUP_KEY,
// STATISTICS_NORECOMPUTE.
std::string SqlServerIndexOptions(const IndexRow& row) {
    // Stays empty when no option applies; the caller then leaves out the WITH line.
    std::string with;
    // A separator is put only between options: a fill factor of 80 with duplicates ignored gives
    // "FILLFACTOR = 80, IGNORE_DUP_KEY".
    auto add = [&with](const std::string& option) { with += (with.empty() ? "" : ", ") + option; };
    // Zero means that no fill factor was given for the index, so the option is left out.
    if (row.fillFactor > 0) add("FILLFACTOR = " + IntToStr(row.fillFactor));
    if (!row.dupOption.empty()) add(DupOptionWord(row.dupOption));
    if ((row.status & 16777216) != 0) add("STATISTICS_NORECOMPUTE");
    if (!row.compression.empty()) add(row.compression);
    return with;
}

// The statement of an index SQL Server builds only under ARITHABORT ON (a filtered one too), with
// the setting on for it and off after it.
std::vector<std::string> ArithAbortFramed(const DdlServer& server, const IndexRow& row,
                                          const std::vector<std::string>& lines) {
    // The flag comes from the index list and the filter from ReadIndexDetails, so a filtered index
    // is framed only if its details were read first.
    if (server.IsAse() || (!row.arithAbort && Trim(row.filter).empty())) return lines;
    return Framed(SessionSettingFrame("ARITHABORT"), lines);
}

}  // namespace

// The three branches put the same thing at the same position, because IndexRowOf reads by number:
// 4 id, 5 status, 6 second status, 7 segment or filegroup, 8 fill factor, 9 page gap, 10 rows per
// page. A server without one of them selects 0 to hold the place. Position 11, the ARITHABORT
// flag, exists on SQL Server only.
std::vector<std::string> IndexListSql(const DdlServer& server, const DdlSettings& settings,
                                      const IndexFilter& filter) {
    std::vector<std::string> sql;
    if (settings.useLines) sql = {"use " + DdlName(server, server.database), "go"};
    const std::string name = VarcharName(server);
    std::string crdate = "o.crdate";
    // With indexCrdate set, ASE gives the creation date of the index from 12.5 on and null before
    // that. Otherwise, and on SQL Server, the date is the table's.
    if (filter.indexCrdate && server.IsAse()) crdate = server.Version() >= 125 ? "s1i.crdate" : "null";
    sql.push_back("select convert(" + name + ",s1i.name),convert(" + name + "," +
                  ObjectOwnerSql(server.typeCode, server.Version(), "o.uid") + "),convert(" + name +
                  ",o.name)," + crdate + ",");
    if (server.IsAse()) {
        sql.push_back(
            "s1i.indid,s1i.status,s1i.status2,s.name,s1i.fill_factor,isnull(s1i.res_page_gap,0),s1i."
            "maxrowsperpage");
        sql.push_back("from sysindexes s1i,sysobjects o,syssegments s");
        // The lower bound passes over id 0, the row of a table without a clustered index.
        sql.push_back("where o.id = s1i.id and s1i.indid between 1 and 250");
        sql.push_back("and o.type = 'U' and s1i.segment = s.segment");
        sql.push_back("and s1i.status &2048 != 2048 and s1i.status2 &2 != 2");
    } else if (HasDataSpaces(server)) {
        // A partitioned index has no filegroup id: its data space is read by the index's ids.
        sql.push_back("s1i.indid,s1i.status,0," + IndexDataSpaceSql("s1i.id", "s1i.indid") +
                      ",s1i.origfillfactor,0,0," + ArithAbortIndexSql(server));
        sql.push_back("from sysindexes s1i,sysobjects o");
        sql.push_back("where o.id = s1i.id and s1i.indid between 1 and 250");
        // An indexed view's indexes are the view's data: they go with the tables'.
        sql.push_back("and o.type in ('U','V')");
        sql.push_back("and (s1i.status & 2048) = 0 and (s1i.status & 4096) = 0 and (s1i.status & 96) = 0");
    } else {
        sql.push_back("s1i.indid,s1i.status,0,g.groupname,s1i.origfillfactor,0,0," + ArithAbortIndexSql(server));
        // The inner join on groupid turns the filegroup's number into its name, so an index whose
        // number has no filegroup row is not listed.
        sql.push_back("from sysindexes s1i,sysobjects o,sysfilegroups g");
        sql.push_back("where o.id = s1i.id and s1i.indid between 1 and 250");
        // An indexed view's indexes are the view's data: they go with the tables'.
        sql.push_back("and o.type in ('U','V') and s1i.groupid = g.groupid");
        sql.push_back("and (s1i.status & 2048) = 0 and (s1i.status & 4096) = 0 and (s1i.status & 96) = 0");
    }
    // An empty filter field adds no condition, so an empty filter lists the indexes of the whole
    // database.
    if (!filter.owner.empty())
        sql.push_back("and " + ObjectOwnerIsSql(server.typeCode, server.Version(), "o.uid", filter.owner));
    if (!filter.table.empty()) sql.push_back("and o.name = " + SqlLiteral(server.typeCode, filter.table));
    if (!filter.index.empty()) sql.push_back("and s1i.name = " + SqlLiteral(server.typeCode, filter.index));
    // By index name, owner and table, which is also the order in which the scripts are written.
    sql.push_back("order by 1,2,3");
    return sql;
}

// One batch whose result sets are read by position: 0 the partition column and the filter, 1 the
// included columns in their order, 2 the compression. Before 2008 the filter is selected as null
// to keep its place, and the third set is missing.
std::vector<std::string> IndexDetailsSql(const DdlServer& server, const std::string& owner,
                                         const std::string& table, long long indexId) {
    const std::string id = ObjectIdSql(server, owner, table);
    const std::string which = " and x.index_id = " + IntToStr(indexId);
    // Filtered indexes and compression came with 2008.
    std::vector<std::string> sql{"select " + IndexPartitionColumnSql("x.object_id", "x.index_id") + "," +
                                     (server.Version() >= 20080 ? "x.filter_definition" : "null"),
                                 "from sys.indexes x where x.object_id = " + id + which,
                                 "select c.name from sys.indexes x, sys.index_columns ic, sys.columns c",
                                 "where x.object_id = " + id + which,
                                 "and ic.object_id = x.object_id and ic.index_id = x.index_id and "
                                 "ic.is_included_column = 1",
                                 "and c.object_id = ic.object_id and c.column_id = ic.column_id",
                                 "order by ic.index_column_id"};
    // Added last, so that the positions of the first two sets are the same on every version.
    if (server.Version() >= 20080) {
        const std::vector<std::string> compression = DataCompressionSql(id, "= " + IntToStr(indexId));
        sql.insert(sql.end(), compression.begin(), compression.end());
    }
    return sql;
}

// Completes a row in place. The included columns are appended, so a second call on the same row
// would list them twice.
void ReadIndexDetails(DdlRun& run, IndexRow& row) {
    // On ASE and older SQL Server the row stays as the list gave it.
    if (!HasDataSpaces(run.server)) return;
    const DdlResult details =
        run.Read(IndexDetailsSql(run.server, row.owner, row.table, row.indexId), run.server.database,
                 "details of index " + row.owner + "." + row.table + "." + row.name);
    // Each set is tested before use: one that did not arrive leaves its fields unchanged.
    if (!details.resultSets.empty() && !details.resultSets[0].empty()) {
        row.partitionColumn = CellTrim(details.resultSets[0][0], 0);
        row.filter = Trim(Cell(details.resultSets[0][0], 1));
    }
    if (details.resultSets.size() > 1)
        for (const OdbcRow& r : details.resultSets[1]) row.included.push_back(CellRight(r, 0));
    if (details.resultSets.size() > 2) row.compression = DataCompressionOption(details.resultSets[2]);
}

// Takes off a leading "with", in any case, because the writers put their own in front: "with
// ignore_dup_key" gives "ignore_dup_key".
std::string DupOptionWord(const std::string& text) {
    std::string word = Trim(text);
    if (LowerCase(word.substr(0, 5)) == "with ") word = Trim(word.substr(5));
    return word;
}

// Position 3, the creation date, is not kept. The included columns, filter, partition column and
// compression are left for ReadIndexDetails.
IndexRow IndexRowOf(const DdlServer& server, const OdbcRow& row) {
    IndexRow index;
    index.name = CellRight(row, 0);
    index.owner = CellRight(row, 1);
    index.table = CellRight(row, 2);
    index.indexId = CellInt(row, 4);
    index.status = CellInt(row, 5);
    long long status2 = CellInt(row, 6);
    index.segment = CellRight(row, 7);
    index.fillFactor = CellInt(row, 8);
    bool unique = (index.status & 2) != 0;
    // ASE marks the clustered index of a data-only-locked table in status2 (512); its id is above 1.
    bool clustered = index.indexId == 1 || (server.IsAse() && (status2 & 512) != 0);
    // This text goes into the create statement as it is: status 2 with id 1 gives "unique
    // Clustered".
    index.kind = std::string(unique ? "unique " : "") + (clustered ? "Clustered" : "NonClustered");
    // Positions 9 and 10 are read for ASE only; SQL Server's select holds plain zeros there.
    if (server.IsAse()) {
        index.reservePageGap = CellInt(row, 9);
        index.maxRowsPerPage = CellInt(row, 10);
        // Later bits win, as the option updates of the work table did.
        if (index.status & 1) index.dupOption = "ignore_dup_key";
        if (index.status & 4) index.dupOption = "ignore_dup_row";
        // A status of 65 has bits 64 and 1 set: ignore_dup_key is stored first and then replaced
        // by allow_dup_row.
        if (index.status & 64) index.dupOption = "allow_dup_row";
    } else {
        // A load that relies on duplicates being passed over fails without it.
        if (index.status & 1) index.dupOption = "IGNORE_DUP_KEY";
        index.arithAbort = CellInt(row, 11) != 0;
    }
    return index;
}

// Puts the parts in the order the server's syntax asks for: name, table and keys, INCLUDE and
// WHERE, options, then segment or filegroup. The Explorer style returns from its own branch, and
// the other three share the code after it. The key text is taken as given, even when the caller
// knows that its read failed.
std::vector<std::string> IndexStatementLines(const DdlServer& server, IndexStyle style, const IndexRow& row,
                                             const std::string& keyText) {
    const bool ase = server.IsAse();
    const std::string dup = DupOptionWord(row.dupOption);
    const std::string on = "ON " + DdlQualified(server, row.owner, row.table) + "(" + keyText + ")";
    std::vector<std::string> lines;
    std::string segment = Trim(row.segment);
    // SQL Server's clauses after the key: INCLUDE (2005 on) and a filtered index's WHERE (2008 on).
    auto keyClauses = [&] {
        // Called right after the key line in every style, since INCLUDE and WHERE have to precede
        // the options. On ASE both fields are empty, as ReadIndexDetails does not fill them there.
        if (!row.included.empty()) {
            std::string names;
            for (const std::string& c : row.included)
                names += (names.empty() ? "" : ",") + DdlName(server, c);
            lines.push_back("INCLUDE (" + names + ")");
        }
        if (!Trim(row.filter).empty()) lines.push_back("WHERE " + Trim(row.filter));
    };
    // A partitioned index needs its ON clause to name the partition column too, so it gets one
    // whatever its data space is called.
    const bool partitioned = !ase && !Trim(row.partitionColumn).empty();
    if (style == IndexStyle::Explorer) {
        lines.push_back("Create " + row.kind + " Index " + DdlName(server, row.name));
        lines.push_back(on);
        keyClauses();
        if (ase) {
            // ASE takes the options before the segment: [with ...] [on segment].
            std::string with = dup.empty() ? "With " : "with " + dup + ",";
            // Every option brings its own trailing comma, and the last one is cut off below.
            if (row.fillFactor > 0) with += "fillfactor = " + IntToStr(row.fillFactor) + ",";
            if (row.reservePageGap > 0) with += "Reservepagegap = " + IntToStr(row.reservePageGap) + ",";
            if (row.maxRowsPerPage > 0) with += "max_rows_per_page = " + IntToStr(row.maxRowsPerPage) + ",";
            // "With " alone has five characters, so a length above six means that an option was
            // added. With a fill factor of 80, "With fillfactor = 80," loses its comma and is
            // written.
            if (with.size() > 6) lines.push_back(with.substr(0, with.size() - 1));
            if (!segment.empty() && !IsDefaultSegment(segment))
                lines.push_back("ON " + DdlName(server, segment));
        } else {
            const std::string with = SqlServerIndexOptions(row);
            if (!with.empty()) lines.push_back("WITH " + with);
            // A default filegroup is left unnamed here unless the index is partitioned.
            if (partitioned || (!segment.empty() && !IsDefaultSegment(segment)))
                lines.push_back(SqlServerOnClause(segment, row.partitionColumn));
        }
        lines.push_back("go");
        return ArithAbortFramed(server, row, lines);
    }
    lines.push_back("CREATE " + row.kind + " " + " INDEX " + DdlName(server, row.name));
    lines.push_back(on);
    keyClauses();
    if (style == IndexStyle::Schema) {
        std::string with;
        // Everything goes on one line: the first option brings "with " and later ones a comma, as
        // in "with fillfactor = 80,ignore_dup_key".
        auto add = [&with](const std::string& option) { with += (with.empty() ? "with " : ",") + option; };
        if (row.fillFactor > 0) add("fillfactor = " + IntToStr(row.fillFactor));
        // Page gap and rows per page are ASE options; the tests keep them out of SQL Server
        // statements.
        if (ase && row.reservePageGap > 0) add("reservepagegap = " + IntToStr(row.reservePageGap));
        if (ase && row.maxRowsPerPage > 0) add("max_rows_per_page = " + IntToStr(row.maxRowsPerPage));
        if (!dup.empty()) add(dup);
        if (!ase && (row.status & 16777216) != 0) add("STATISTICS_NORECOMPUTE");
        if (!ase && !row.compression.empty()) add(row.compression);
        if (!with.empty()) lines.push_back(with);
    } else {
        bool with = false;
        // Here each option has a line of its own, the first starting with "WITH " and the others
        // with a comma.
        auto add = [&](const std::string& option) {
            lines.push_back((with ? "," : "WITH ") + option);
            with = true;
        };
        if (row.fillFactor > 0) add("FILLFACTOR = " + IntToStr(row.fillFactor));
        // The re-creation keeps the value test it was given, not the bit.
        const bool noRecompute =
            style == IndexStyle::Recreate ? row.status == 16777218 : !ase && (row.status & 16777216) != 0;
        if (noRecompute) add("STATISTICS_NORECOMPUTE");
        if (!dup.empty()) add(dup);
        if (!ase && !row.compression.empty()) add(row.compression);
    }
    // Unlike the Explorer style, SQL Server's filegroup is written here even when it is the
    // default one. ASE's is left out only when it is called default, in any case.
    if (!segment.empty()) {
        if (!ase)
            lines.push_back(SqlServerOnClause(segment, row.partitionColumn));
        else if (UpperCase(segment) != "DEFAULT")
            lines.push_back("ON " + DdlName(server, segment));
    }
    lines.push_back("GO");
    return ArithAbortFramed(server, row, lines);
}

// The names that appear in the statement, for OutQuoted to look at along with the lines.
std::vector<std::string> IndexNames(const IndexRow& row, const std::vector<std::string>& keys) {
    std::vector<std::string> names{row.owner, row.table, row.name};
    names.insert(names.end(), keys.begin(), keys.end());
    // "default" is a reserved word, but a default segment is never written.
    const std::string segment = Trim(row.segment);
    // IsDefaultSegment knows only the lower-case spelling, so the second test catches the others.
    if (!IsDefaultSegment(segment) && UpperCase(segment) != "DEFAULT") names.push_back(segment);
    return names;
}

namespace {

// What "drop index" names. Inside the setuser frame ASE and SQL Server 2000 find owner.table by the
// table's name; SQL Server 2005 on looks in the user's default schema, another schema's table of the
// name, so there the index is named with its table's schema.
std::string DropTarget(const DdlRun& run, const IndexRow& row) {
    // The drop is shaped for the version the script is written for, while the catalogue queries in
    // this code go by Version().
    const int version = run.server.ScriptVersion();
    const bool schema = OwnerIsSchema(run.server.typeCode, version);
    // The schema stays empty where owners are not schemas, and the index is then named by its
    // table alone.
    return DropIndexTarget(run.server.typeCode, version, schema ? row.owner : std::string(), row.table,
                           row.name);
}

// One index with its key columns; an index whose keys were not read is written commented out.
void WriteIndex(DdlRun& run, IndexStyle style, IndexRow row, bool framed) {
    // The row is a copy, so the details added to it do not reach the caller's list.
    ReadIndexDetails(run, row);
    KeyColumns keys = ListIndexKeyColumns(run, row.owner, row.table, row.indexId);
    std::vector<std::string> lines = IndexStatementLines(run.server, style, row, keys.Text(run.server));
    // The statement is built before the status is tested, so that it can still be shown, commented
    // out, with the reason.
    if (!keys.status.ok()) {
        run.Unread(lines, row.owner + "." + row.table + "." + row.name,
                   "key columns not read (" + keys.status.message() + ")");
        return;
    }
    // An index written as part of its table's script comes unframed; the schema window's indexes
    // each get their own setuser frame.
    run.OutQuoted(IndexNames(row, keys.names), framed ? WithSetuser(run.server, row.owner, lines) : lines);
}

// Keeps the order of the query. The rows hold no details yet; callers that write a create
// statement add them one index at a time.
std::vector<IndexRow> ReadIndexes(DdlRun& run, const IndexFilter& filter, const std::string& what) {
    DdlResult result = run.Read(IndexListSql(run.server, run.settings, filter), run.server.database, what);
    std::vector<IndexRow> rows;
    for (const OdbcRow& row : AllRows(result)) rows.push_back(IndexRowOf(run.server, row));
    return rows;
}

// The schema window's index kinds: the selection's owner and a name filter per kind.
Status SchemaIndexes(DdlHost& host, bool tableKind) {
    // Serves both index kinds. With tableKind the selected name is a table, otherwise it is an
    // index.
    DdlRun run(host);
    return RunGenerator([&] {
        DdlSelection selection = host.Selection();
        IndexFilter filter{Trim(selection.owner), "", ""};
        const bool all = selection.name == "ALL";
        // Listing index names ignores the selected name, so SHOW gives all indexes of the owner.
        if (!all && (tableKind || selection.mode != "SHOW")) {
            if (tableKind) {
                filter.table = selection.name;
            } else {
                // "index->table" as the name list shows it.
                size_t arrow = selection.name.find("->");
                // For "ix1->t1" the arrow is at 3, which gives index ix1 and, two characters
                // further, table t1. Without an arrow the whole text is the index name and no
                // table is set, so indexes of that name on any table are taken.
                filter.index = selection.name.substr(0, arrow);
                if (arrow != std::string::npos) filter.table = selection.name.substr(arrow + 2);
            }
        }
        // The table kind has no name list, so any other mode ends before the database is read.
        if (tableKind && selection.mode != "CREATE" && selection.mode != "DROP") return;
        std::vector<IndexRow> rows = ReadIndexes(run, filter, "indexes");
        if (selection.mode == "SHOW") {
            std::vector<std::string> names;
            for (const IndexRow& row : rows) names.push_back(row.name + "->" + row.table);
            // With no index found, the host is not called at all.
            if (!names.empty()) host.ShowNames(names);
            return;
        }
        const int count = static_cast<int>(rows.size());
        for (int i = 0; i < count; ++i) {
            const IndexRow& row = rows[i];
            // Checked before an index is begun, so that a stop falls between two indexes and not
            // inside a statement.
            run.CheckStop();
            host.Progress(i + 1, count);
            // A drop needs only the names from the list, so neither details nor keys are read for
            // it.
            if (selection.mode == "DROP") {
                run.OutQuoted({row.owner, row.table, row.name},
                              WithSetuser(run.server, row.owner, {"DROP INDEX " + DropTarget(run, row), "go"}));
            } else if (selection.mode == "CREATE") {
                WriteIndex(run, tableKind ? IndexStyle::SchemaTable : IndexStyle::Schema, row, true);
                run.EndObject(row.owner, row.table + "." + row.name);
            }
        }
    });
}

}  // namespace

// For use inside a table's script, in a generator already running: it reads with the caller's run
// and writes no frame and no end of object.
void ScriptIndexesOfTable(DdlRun& run, const std::string& owner, const std::string& table) {
    for (const IndexRow& row : ReadIndexes(run, {owner, table, ""}, "indexes of " + owner + "." + table)) {
        run.CheckStop();
        WriteIndex(run, IndexStyle::Explorer, row, false);
    }
}

Status ScriptIndexes(DdlHost& host) { return SchemaIndexes(host, false); }
Status ScriptTableIndexes(DdlHost& host) { return SchemaIndexes(host, true); }

// Settings for the drop and re-create script: no "use" lines, and a failed read does not end the
// run. This fits the ScriptIndexes below, which reports an index with unread keys and goes on to
// the next.
DdlSettings RecreateIndexSettings() {
    DdlSettings s = DdlSettings::Schema("");
    s.useLines = false;
    s.stopOnFailedRead = false;
    return s;
}

Status ScriptIndexes(DdlHost& host, const std::string& owner, const std::string& table) {
    DdlRun run(host);
    return RunGenerator([&] {
        // An empty filter would take every owner's table, or every table.
        if (Trim(owner).empty() || Trim(table).empty()) return;
        const std::string what = "indexes of " + owner + "." + table;
        // The loop takes the rows by reference because ReadIndexDetails fills them in.
        for (IndexRow& row : ReadIndexes(run, {owner, table, ""}, what)) {
            run.CheckStop();
            ReadIndexDetails(run, row);
            KeyColumns keys = ListIndexKeyColumns(run, row.owner, row.table, row.indexId);
            if (!keys.status.ok()) {
                // A drop without its create would lose the index.
                run.Error(row.owner + "." + row.table + "." + row.name +
                          " left out: key columns not read (" + keys.status.message() + ")");
                continue;
            }
            // The drop and the create go out together in one setuser frame, so both run as the
            // table's owner. The drop has its own GO and comes first, since the name must be free
            // for the create.
            std::vector<std::string> lines = {"drop index " + DropTarget(run, row), "GO"};
            for (const std::string& line :
                 IndexStatementLines(run.server, IndexStyle::Recreate, row, keys.Text(run.server)))
                lines.push_back(line);
            run.OutQuoted(IndexNames(row, keys.names), WithSetuser(run.server, row.owner, lines));
        }
    });
}

// Scripts one index picked from a list, as a guarded drop and a create. Both are built in every
// case, and the checks at the end decide whether they are written live or commented out.
Status ExtractIndex(DdlHost& host, const IndexRow& listed) {
    DdlRun run(host);
    return RunGenerator([&] {
        const DdlServer& server = run.server;
        IndexRow row = listed;
        // SQL Server's grid row holds none of the index's options: they are read with it.
        bool optionsRead = server.IsAse();
        if (!optionsRead) {
            const std::vector<IndexRow> read =
                ReadIndexes(run, {row.owner, row.table, row.name},
                            "index " + row.owner + "." + row.table + "." + row.name);
            // When the index is not found, the listed row is kept so that there is something to
            // show, and the flag makes the script come out commented.
            if (!read.empty()) {
                row = read.front();
                optionsRead = true;
            }
        }
        // Has to follow the re-read above, which replaces the whole row and would discard details
        // already stored in it.
        ReadIndexDetails(run, row);
        // The guard looks for the index by name and table id, so the script also runs where the
        // index does not exist yet.
        std::vector<std::string> drop =
            WriteDropBlock("IF EXISTS (select * from " + run.Name(server.database) +
                               "..sysindexes Where name = " + SqlLiteral(server.typeCode, row.name) +
                               " and id=" + run.ObjectId(row.owner, row.table) + ")",
                           "drop index " + DropTarget(run, row));
        KeyColumns keys = ListIndexKeyColumns(run, row.owner, row.table, row.indexId);
        // The drop and the create share one list, so that when something was not read both are
        // commented out and the index is not dropped without being rebuilt.
        std::vector<std::string> lines = drop;
        for (const std::string& line :
             IndexStatementLines(server, IndexStyle::Explorer, row, keys.Text(server)))
            lines.push_back(line);
        if (!keys.status.ok() || !optionsRead) {
            // If both reads failed, the missing options are the reason given.
            run.Unread(lines, row.owner + "." + row.table + "." + row.name,
                       !optionsRead ? std::string("its options were not read")
                                    : "key columns not read (" + keys.status.message() + ")");
            return;
        }
        std::vector<std::string> names = IndexNames(row, keys.names);
        // The drop's guard names the database, so its name belongs with the others.
        names.push_back(server.database);
        run.OutQuoted(names, WithSetuser(run.server, row.owner, lines));
    });
}
