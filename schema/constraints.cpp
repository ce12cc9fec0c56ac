/*
 * Writes primary key, unique, foreign key and check constraints as DDL for SQL Server and ASE.
 * Functions ending in Sql build catalogue queries, and the readers take the result by cell
 * position, so a select list and its reader must change together. ScriptTableConstraints lists a
 * table's constraints and sends key and check clauses straight to the output, while foreign keys
 * are collected in a TableConstraints as separate ALTER statements. Untrusted checks are left to
 * ScriptCheckStates, which has to come after the table exists. The Extract functions each write
 * one constraint as a statement of its own.
 */
#include "schema/constraints.h"

#include "common/sqltext/referential.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"
#include "schema/keycolumns.h"
#include "schema/objecttext.h"
#include "schema/tablekeys.h"

namespace {

// Both ends are included: ("fkey", 1, 3) gives "fkey1,fkey2,fkey3".
std::string KeyList(const std::string& prefix, int from, int to) {
    std::string list;
    for (int k = from; k <= to; ++k) list += (k > from ? "," : "") + prefix + IntToStr(k);
    return list;
}

// ASE 12.5 marks the index of a unique constraint by the unique bit alone; earlier versions also
// set 128.
std::string AseUniqueBits(const DdlServer& server) {
    // 130 is 128 + 2, so the older test asks for both bits. The text uses the alias s1i, which the
    // query around it must give to sysindexes.
    return server.Version() >= 125 ? "s1i.status&2 = 2" : "s1i.status&130 = 130";
}

// The ConstraintState cells of constraint `id`; 7.0 keeps no trust of its own: a disabled constraint
// is the untrusted one there.
std::string StateColumns(const DdlServer& server, const std::string& id) {
    // `id` is pasted in as SQL, so it may be a column name or a whole expression. There are three
    // cells on every version: 7.0 repeats the disabled one so that the replication cell keeps its
    // place for ConstraintStateOf.
    const std::string disabled = "objectproperty(" + id + ",'CnstIsDisabled')";
    return disabled + "," +
           (server.Version() >= 20000 ? "objectproperty(" + id + ",'CnstIsNotTrusted')" : disabled) +
           ",objectproperty(" + id + ",'CnstIsNotRepl')";
}

}  // namespace

std::vector<std::string> ConstraintStateSql(const DdlServer& server, const std::string& owner,
                                            const std::string& constraint) {
    // The state starts at cell 0 here, but at cell 2 in the rows of ConstraintListSql, after name
    // and type. Readers pass that position as `first`.
    return {"select " + StateColumns(server, ObjectIdSql(server, owner, constraint))};
}

ConstraintState ConstraintStateOf(const DdlServer& server, const OdbcRow& row, size_t first) {
    ConstraintState state;
    // Returns before a cell is touched, since the ASE rows of ConstraintListSql end after name and
    // type.
    if (server.IsAse()) return state;
    state.disabled = CellInt(row, first) != 0;
    // Disabled implies untrusted here, so a disabled constraint is added with nocheck before it is
    // switched off, and a disabled check is written by ScriptCheckStates and not inside the table.
    state.notTrusted = CellInt(row, first + 1) != 0 || state.disabled;
    state.notForReplication = CellInt(row, first + 2) != 0;
    return state;
}

// Empty unless the constraint is disabled, so callers can append the result without a test of
// their own. The statement names the constraint and so has to follow the one that adds it.
std::vector<std::string> DisabledConstraintLines(const DdlServer& server, const std::string& owner,
                                                 const std::string& table, const std::string& constraint,
                                                 const ConstraintState& state) {
    if (!state.disabled) return {};
    return {"ALTER TABLE " + DdlQualified(server, owner, table) + " NOCHECK CONSTRAINT " +
                DdlName(server, constraint),
            "go"};
}

// Cell 0 is the name and cell 1 the type code; SQL Server adds the three state cells. Sorting by
// code downwards gives the same order on both servers: unique keys, primary key, foreign keys,
// checks.
std::vector<std::string> ConstraintListSql(const DdlServer& server, const std::string& owner,
                                           const std::string& table) {
    const std::string object = ObjectIdSql(server, owner, table);
    if (!server.IsAse()) {
        return {"select convert(" + VarcharName(server) + ",name),xtype," + StateColumns(server, "id"),
                "from sysobjects", "where parent_obj = " + object, "and xtype in ('PK','F','UQ','C')",
                "order by 2 desc,1"};
    }
    // 2050 is 2048 + 2, so both bits must be set for a primary key. The unique branch asks for
    // 2048 to be clear, without which a primary key could be listed a second time as 'U'.
    return {"select s1i.name,'P'",
            "from sysindexes s1i",
            "where s1i.status &2050 = 2050 and s1i.id = " + object,
            "union",
            "select s1i.name,'U'",
            "from sysindexes s1i",
            "where s1i.status2&2 = 2 and " + AseUniqueBits(server) + " and s1i.status &2048 != 2048",
            "and s1i.id = " + object,
            "union",
            "select object_name(constrid),'F'",
            "from sysconstraints",
            "where tableid = " + object + " and status &64 = 64",
            "union",
            "select object_name(constrid),'C'",
            "from sysconstraints",
            "where tableid = " + object + " and status &128 = 128",
            "order by 2 desc,1"};
}

// Maps the codes of both servers to one letter. The code is trimmed because xtype is a
// two-character column and "F" comes padded. Anything else gives 0, which ScriptTableConstraints
// passes over.
char ConstraintKindOf(const std::string& code) {
    std::string c = UpperCase(Trim(code));
    if (c == "PK" || c == "P") return 'P';
    if (c == "UQ" || c == "U") return 'U';
    if (c == "F") return 'F';
    if (c == "C") return 'C';
    return 0;
}

// The three select lists keep one layout for ReadKeyIndex: name, index id, filegroup or segment,
// fill factor, status, status2. SQL Server puts 0 in the place of status2, and only the data space
// form adds the partitioning column as cell 6.
std::vector<std::string> KeyConstraintIndexSql(const DdlServer& server, const std::string& owner,
                                               const std::string& table, const std::string& constraint,
                                               bool primary) {
    std::vector<std::string> sql;
    const bool spaces = HasDataSpaces(server);
    if (server.IsAse()) {
        sql = {"select s1i.name,s1i.indid,s.name,s1i.fill_factor,s1i.status,s1i.status2",
               "from sysindexes s1i,syssegments s"};
    } else if (spaces) {
        // A partitioned key's index has no filegroup id: its data space and partitioning column.
        sql = {"select s1i.name,s1i.indid," + IndexDataSpaceSql("s1i.id", "s1i.indid") +
                   ",s1i.origfillfactor,s1i.status,0," + IndexPartitionColumnSql("s1i.id", "s1i.indid"),
               "from sysindexes s1i"};
    } else {
        sql = {"select s1i.name,s1i.indid,g.groupname,s1i.origfillfactor,s1i.status,0",
               "from sysindexes s1i,sysfilegroups g"};
    }
    sql.push_back("where s1i.id = " + ObjectIdSql(server, owner, table));
    sql.push_back("and s1i.name = " + SqlLiteral(server.typeCode, constraint));
    // Needed only where the from clause names a second table; without it the index would come back
    // once for each segment or filegroup.
    if (!spaces)
        sql.push_back(server.IsAse() ? "and s1i.segment = s.segment" : "and s1i.groupid = g.groupid");
    // These bits tie the index to the kind asked for. An index of that name which is not of that
    // kind gives no row, and WriteKeyConstraint then reports "index not found".
    if (server.IsAse())
        sql.push_back(primary ? "and s1i.status &2048 = 2048"
                              : "and s1i.status2&2 = 2 and " + AseUniqueBits(server) +
                                    " and s1i.status &2048 != 2048");
    else
        sql.push_back(primary ? "and (s1i.status & 2048) = 2048" : "and (s1i.status & 4096) = 4096");
    return sql;
}

// Gives one row of sixteen column ids, from the table that holds the key; ReadForeignKey turns
// them into names.
std::vector<std::string> ForeignKeyIdsSql(const DdlServer& server, const std::string& owner,
                                          const std::string& table, const std::string& constraint) {
    const std::string key = server.IsAse() ? "fokey" : "fkey";
    return {"select " + KeyList(key, 1, 7) + ",", KeyList(key, 8, 16), "from sysreferences",
            std::string(server.IsAse() ? "where constrid = " : "where constid = ") +
                ObjectIdSql(server, owner, constraint),
            std::string(server.IsAse() ? "and tableid = " : "and fkeyid = ") +
                ObjectIdSql(server, owner, table)};
}

// The layout is fixed: cell 0 is the referenced table, 1 its owner, 2 to 17 the sixteen column
// ids, 18 and 19 the delete and update actions. ASE selects "0,0" so that its rows are as wide.
std::vector<std::string> ForeignKeyReferencesSql(const DdlServer& server, const std::string& owner,
                                                 const std::string& constraint) {
    const std::string name = VarcharName(server);
    const bool ase = server.IsAse();
    const std::string refTable = ase ? "r.reftabid" : "r.rkeyid";
    const std::string key = ase ? "r.refkey" : "r.rkey";
    // ASE knows no referential action.
    const std::string actions = ase ? "0,0"
                                    : SqlServerDeleteActionSql(server.Version(), "r.constid") + "," +
                                          SqlServerUpdateActionSql(server.Version(), "r.constid");
    return {"select convert(" + name + ",object_name(" + refTable + ")),convert(" + name + "," +
                ObjectOwnerSql(server.typeCode, server.Version(), "o.uid") + "),",
            KeyList(key, 1, 8) + ",",
            KeyList(key, 9, 16) + "," + actions,
            "from sysreferences r, sysobjects o",
            std::string(ase ? "where r.constrid = " : "where r.constid = ") +
                ObjectIdSql(server, owner, constraint),
            "and o.id = " + refTable};
}

ReferentialRule ForeignKeyRuleOf(const DdlServer& server, const OdbcRow& row) {
    ReferentialRule rule;
    if (server.IsAse()) return rule;
    // The actions follow two name cells and sixteen ids, and 2 + 16 = 18. A change to the select
    // list of ForeignKeyReferencesSql moves these numbers.
    rule.onDelete = SqlServerRefAction(CellInt(row, 18));
    rule.onUpdate = SqlServerRefAction(CellInt(row, 19));
    return rule;
}

// The first line starts with a comma because the clause continues the list inside a create table;
// ScriptCheckStates takes the comma off again. Only that line gets a prefix, the others follow as
// stored. Empty text gives no lines, which callers report as not read.
std::vector<std::string> CheckClauseLines(const DdlServer& server, const DdlSettings& settings,
                                          const std::string& constraint,
                                          const std::vector<std::string>& text,
                                          const ConstraintState& state) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    std::string whole;
    // The joined text serves the ASE branch alone: if "CONSTRAINT " already stands anywhere in it,
    // no name is put in front a second time.
    for (const std::string& line : text) whole += line + "\n";
    if (!server.IsAse())
        // SQL Server keeps the expression alone.
        lines.push_back(",CONSTRAINT " + DdlName(server, constraint) + " CHECK " +
                        (state.notForReplication ? "NOT FOR REPLICATION " : "") + text[0]);
    else if (settings.namedCheckClause && UpperCase(whole).find("CONSTRAINT ") == std::string::npos)
        lines.push_back(",CONSTRAINT " + DdlName(server, constraint) + " " + text[0]);
    else
        lines.push_back("," + text[0]);
    lines.insert(lines.end(), text.begin() + 1, text.end());
    return lines;
}

namespace {

struct KeyIndex {
    // Stays false when the query gave no row; the other fields then hold nothing read.
    bool found = false;
    std::string type;  // "CLUSTERED" / "NONCLUSTERED"
    std::string segment;
    std::string partitionColumn;  // SQL Server 2005 on, when the data space is a partition scheme
    long long indexId = 0, fillFactor = 0;
};

// Reads only the first row, by the cell positions KeyConstraintIndexSql sets.
KeyIndex ReadKeyIndex(DdlRun& run, const std::string& owner, const std::string& table,
                      const std::string& constraint, bool primary) {
    KeyIndex index;
    DdlResult result =
        run.Read(KeyConstraintIndexSql(run.server, owner, table, constraint, primary), run.server.database,
                 "constraint " + owner + "." + table + "." + constraint);
    std::vector<OdbcRow> rows = AllRows(result);
    if (rows.empty()) return index;
    const OdbcRow& row = rows.front();
    index.found = true;
    index.indexId = CellInt(row, 1);
    index.segment = CellRight(row, 2);
    index.fillFactor = CellInt(row, 3);
    index.partitionColumn = CellTrim(row, 6);
    // Index id 1 is the clustered index. On ASE an index with another id counts too when bit 512
    // is set in cell 5, its status2.
    bool clustered = index.indexId == 1 || (run.Ase() && (CellInt(row, 5) & 512) != 0);
    index.type = clustered ? "CLUSTERED" : "NONCLUSTERED";
    return index;
}

// Writes the clause for the inside of a create table, hence the comma in the head. Returns false
// when it could not be written whole, so that ScriptTableConstraints can name the constraint in
// its status.
bool WriteKeyConstraint(DdlRun& run, const std::string& owner, const std::string& table,
                        const std::string& constraint, bool primary) {
    const std::string what = "constraint " + owner + "." + table + "." + constraint;
    const std::string head = ",CONSTRAINT " + run.Name(constraint);
    KeyIndex index = ReadKeyIndex(run, owner, table, constraint, primary);
    if (!index.found) {
        run.Unread({head}, what, "index not found");
        return false;
    }
    KeyColumns keys = ListIndexKeyColumns(run, owner, table, index.indexId);
    std::string key = std::string("   ") + (primary ? "PRIMARY KEY " : "UNIQUE ") + index.type + " (" +
                      keys.Text(run.server) + ")";
    // From 2008 a nonclustered key's index keeps its own compression (a clustered one is the table's,
    // which the table's storage clause writes).
    std::string compression;
    if (!run.Ase() && run.server.Version() >= 20080 && index.indexId > 1) {
        const DdlResult read =
            run.Read(DataCompressionSql(run.ObjectId(owner, table), "= " + IntToStr(index.indexId)),
                     run.server.database, what);
        compression = DataCompressionOption(AllRows(read));
    }
    // Two options need the parenthesised list: fill factor 80 with compression gives "WITH
    // (FILLFACTOR = 80, ...)", and 80 alone gives "WITH FILLFACTOR=80". A fill factor of 0 writes
    // nothing.
    if (!compression.empty())
        key += " WITH (" + (index.fillFactor > 0 ? "FILLFACTOR = " + IntToStr(index.fillFactor) + ", " : "") +
               compression + ")";
    else if (!run.Ase() && index.fillFactor > 0)
        key += " WITH FILLFACTOR=" + IntToStr(index.fillFactor);
    // A unique key's index has its filegroup or segment as a primary key's has.
    std::vector<std::string> lines{head, key};
    // SQL Server gets the storage line whatever the filegroup is; ASE gets it only for a segment
    // other than the default one.
    if (!run.Ase())
        lines.push_back("   " + SqlServerOnClause(index.segment, index.partitionColumn));
    else if (UpperCase(index.segment) != "DEFAULT")
        lines.push_back("   ON " + run.Name(index.segment));
    // Tested only now, although the columns were read earlier, so that Unread receives the whole
    // clause with its storage and not just the head.
    if (!keys.status.ok()) {
        run.Unread(lines, what, "key columns not read (" + keys.status.message() + ")");
        return false;
    }
    run.Out(lines);
    return true;
}

// When status is an error, the fields read before the failure stay filled, and the callers still
// build lines from them to show what was found.
struct ForeignKey {
    Status status;
    std::vector<std::string> columns;
    std::string refOwner, refTable;
    std::vector<std::string> refColumns;
    ReferentialClause actions;  // as the server the script runs on writes them
};

// Works in two rounds: the ids of the key's own columns are read and resolved against its table,
// then the referenced table, its columns and the actions. The first failure ends the reading and
// leaves its reason in status.
ForeignKey ReadForeignKey(DdlRun& run, const std::string& owner, const std::string& table,
                          const std::string& constraint) {
    ForeignKey key;
    const std::string what = "foreign key " + owner + "." + table + "." + constraint;
    DdlResult ids =
        run.Read(ForeignKeyIdsSql(run.server, owner, table, constraint), run.server.database, what);
    std::vector<OdbcRow> rows = AllRows(ids);
    std::vector<long long> columnIds = rows.empty() ? std::vector<long long>{} : KeyIdsOf(rows.front(), 0);
    ColumnNames columns = ResolveColumnIds(run, owner, table, columnIds);
    if (!columns.status.ok()) {
        key.status = Status::Error("columns not read (" + columns.status.message() + ")");
        return key;
    }
    key.columns = columns.names;
    DdlResult refs =
        run.Read(ForeignKeyReferencesSql(run.server, owner, constraint), run.server.database, what);
    rows = AllRows(refs);
    if (rows.empty()) {
        key.status = Status::Error("referenced table not read");
        return key;
    }
    // The referenced table and owner must be known before its column ids can be resolved, because
    // the ids mean something only within that table.
    key.refTable = CellRight(rows.front(), 0);
    key.refOwner = CellRight(rows.front(), 1);
    // Copies cells 2 to 17, so the ids start at 0 as in the first query and the two action cells
    // stay out. The min calls keep both iterators inside a row that is shorter than expected.
    OdbcRow refIds(rows.front().begin() + std::min<size_t>(2, rows.front().size()),
                   rows.front().begin() + std::min<size_t>(18, rows.front().size()));
    ColumnNames refColumns = ResolveColumnIds(run, key.refOwner, key.refTable, KeyIdsOf(refIds, 0));
    if (!refColumns.status.ok()) {
        key.status = Status::Error("referenced columns not read (" + refColumns.status.message() + ")");
        return key;
    }
    key.refColumns = refColumns.names;
    // The rule comes from the server that was read, but the wording follows the version the script
    // is written for, so an action can exist in the first and have no form in the second.
    key.actions = ReferentialClauseFor(run.server.typeCode, run.server.ScriptVersion(),
                                       ForeignKeyRuleOf(run.server, rows.front()));
    // A key without its action would delete or refuse what the server's key does not.
    if (!key.actions.unwritable.empty())
        key.status = Status::Error("the server it is written for has no " + UnwritableText(key.actions));
    return key;
}

// The key as the server keeps it: an untrusted one added WITH NOCHECK (the rows it never checked stay
// loadable), NOT FOR REPLICATION after its actions, and a disabled one disabled again.
std::vector<std::string> ForeignKeyAlterLines(DdlRun& run, const std::string& owner,
                                              const std::string& table, const std::string& constraint,
                                              const ForeignKey& key, const ConstraintState& state) {
    // Also called for a key whose reading failed; column lists may then be empty, and the caller
    // writes the lines as comments or through Unread.
    std::vector<std::string> lines{
        "ALTER TABLE " + run.Qualified(owner, table) + (state.notTrusted ? " WITH NOCHECK" : ""),
        "ADD CONSTRAINT " + run.Name(constraint), "FOREIGN KEY (" + JoinNames(run.server, key.columns) + ")",
        "REFERENCES " + run.Qualified(key.refOwner, key.refTable) + "(" + JoinNames(run.server, key.refColumns) +
            ")"};
    lines.insert(lines.end(), key.actions.lines.begin(), key.actions.lines.end());
    if (state.notForReplication) lines.push_back("NOT FOR REPLICATION");
    lines.push_back("go");
    // Goes after the "go", in a batch of its own, since the constraint must exist before it can be
    // disabled.
    const std::vector<std::string> disabled = DisabledConstraintLines(run.server, owner, table, constraint, state);
    lines.insert(lines.end(), disabled.begin(), disabled.end());
    return lines;
}

// The state of one constraint, read on SQL Server; ASE's constraints are always checked.
ConstraintState ReadConstraintState(DdlRun& run, const std::string& owner, const std::string& constraint) {
    // ConstraintStateSql asks objectproperty for SQL Server properties, so ASE gets the default
    // state without a query.
    if (run.Ase()) return {};
    const DdlResult read = run.Read(ConstraintStateSql(run.server, owner, constraint), run.server.database,
                                    "state of constraint " + owner + "." + constraint);
    const std::vector<OdbcRow> rows = AllRows(read);
    return rows.empty() ? ConstraintState{} : ConstraintStateOf(run.server, rows.front(), 0);
}

// Every name the statement writes.
std::vector<std::string> ForeignKeyNames(const std::string& owner, const std::string& table,
                                         const std::string& constraint, const ForeignKey& key) {
    // The names decide whether the script needs quoted identifiers. One that is written but left
    // out here would not be considered, so a new name in ForeignKeyAlterLines belongs in this list
    // as well.
    std::vector<std::string> names{owner, table, constraint, key.refOwner, key.refTable};
    names.insert(names.end(), key.columns.begin(), key.columns.end());
    names.insert(names.end(), key.refColumns.begin(), key.refColumns.end());
    return names;
}

}  // namespace

bool ScriptPrimaryKeys(DdlRun& run, const std::string& owner, const std::string& table,
                       const std::string& constraint) {
    return WriteKeyConstraint(run, owner, table, constraint, true);
}

bool ScriptUniqueKeys(DdlRun& run, const std::string& owner, const std::string& table,
                      const std::string& constraint) {
    return WriteKeyConstraint(run, owner, table, constraint, false);
}

// The lines go to `out` and not to the output, because they are ALTER TABLE statements and cannot
// stand inside the create table being written. The caller places them once the table is complete.
bool ScriptForeignKeyColumns(DdlRun& run, const std::string& owner, const std::string& table,
                             const std::string& constraint, TableConstraints& out,
                             const ConstraintState& state) {
    ForeignKey key = ReadForeignKey(run, owner, table, constraint);
    // Built before the status is tested, so a key that could not be read whole still appears in
    // the script, commented out and followed by its reason.
    std::vector<std::string> lines = ForeignKeyAlterLines(run, owner, table, constraint, key, state);
    if (!key.status.ok()) {
        const std::string what = "foreign key " + owner + "." + table + "." + constraint;
        for (const std::string& line : CommentedOut(lines)) out.foreignKeys.push_back(line);
        out.foreignKeys.push_back(LineComment(what + ": " + key.status.message()));
        run.Error(what + ": " + key.status.message());
        return false;
    }
    // One key that needs the setting is enough for the table, so the flag is only ever switched
    // on. A failed key has returned before this and does not count, as its lines are comments.
    out.quotedIdentifiers =
        out.quotedIdentifiers ||
        !QuotedIdentifierLines(run.server, ForeignKeyNames(owner, table, constraint, key)).empty();
    out.foreignKeys.insert(out.foreignKeys.end(), lines.begin(), lines.end());
    return true;
}

// The stored text is tested as it was read, and only then adapted by CatalogueText and given its
// prefix by CheckClauseLines. The result is one clause of the create table, starting with a comma.
bool ScriptCheckConstraint(DdlRun& run, const std::string& owner, const std::string& table,
                           const std::string& constraint, const std::vector<std::string>& columns,
                           const ConstraintState& state) {
    const std::string what = "check constraint " + owner + "." + table + "." + constraint;
    DdlResult result = run.Read(ObjectTextSql(run.ObjectId(owner, constraint)), run.server.database, what);
    const std::vector<std::string> text = ReadObjectText(result);
    if (!run.StoredTextPasses(text, {",CONSTRAINT " + run.Name(constraint)}, what)) return false;
    std::vector<std::string> lines =
        CheckClauseLines(run.server, run.settings, constraint, run.CatalogueText(text, columns), state);
    // CheckClauseLines gives nothing for empty text. Writing just the name would leave a clause
    // without a condition, so the constraint is reported.
    if (lines.empty()) {
        run.Unread({",CONSTRAINT " + run.Name(constraint)}, what, "text not read");
        return false;
    }
    run.Out(lines);
    return true;
}

// The list is read once and each entry goes to the writer for its kind. A list that cannot be read
// ends the work with an error, while a single constraint that fails does not stop the others.
TableConstraints ScriptTableConstraints(DdlRun& run, const std::string& owner, const std::string& table,
                                        const std::vector<std::string>& columns) {
    TableConstraints out;
    DdlResult result = run.Read(ConstraintListSql(run.server, owner, table), run.server.database,
                                "constraints of " + owner + "." + table);
    if (!result.status.ok()) {
        out.status = Status::Error("constraints not read (" + result.status.message() + ")");
        return out;
    }
    std::vector<ConstraintEntry> entries;
    // The state sits after name and type, from cell 2 on; for ASE that position is passed but not
    // used.
    for (const OdbcRow& row : AllRows(result))
        entries.push_back({CellRight(row, 0), ConstraintKindOf(Cell(row, 1)), ConstraintStateOf(run.server, row, 2)});
    std::vector<std::string> unread;
    for (const ConstraintEntry& entry : entries) {
        run.CheckStop();
        // Stays true for kinds that are passed over and for untrusted checks, so a check left to
        // ScriptCheckStates is not reported as unread.
        bool whole = true;
        switch (entry.kind) {
            case 'F':
                whole = ScriptForeignKeyColumns(run, owner, table, entry.name, out, entry.state);
                break;
            case 'U':
                whole = ScriptUniqueKeys(run, owner, table, entry.name);
                break;
            case 'P':
                whole = ScriptPrimaryKeys(run, owner, table, entry.name);
                break;
            case 'C':
                // An untrusted check follows the table as its companion.
                if (!entry.state.notTrusted)
                    whole = ScriptCheckConstraint(run, owner, table, entry.name, columns, entry.state);
                break;
            default:
                break;
        }
        if (!whole) unread.push_back(entry.name);
    }
    if (!unread.empty()) {
        // The status names all the failed constraints, as in "constraints not read (fk_a, ck_b)".
        // The foreign keys in `out` remain usable beside this error.
        std::string names;
        for (const std::string& name : unread) names += (names.empty() ? "" : ", ") + name;
        out.status = Status::Error("constraints not read (" + names + ")");
    }
    return out;
}

// Writes the checks that ScriptTableConstraints left out, as ALTER TABLE statements. Inside a
// create table they could not carry WITH NOCHECK, and existing rows that break the condition would
// then have no way to stay.
void ScriptCheckStates(DdlRun& run, const std::string& owner, const std::string& table) {
    if (run.Ase()) return;
    const DdlResult listed = run.Read(ConstraintListSql(run.server, owner, table), run.server.database,
                                      "constraints of " + owner + "." + table);
    for (const OdbcRow& row : AllRows(listed)) {
        const ConstraintState state = ConstraintStateOf(run.server, row, 2);
        // This is the counterpart of the 'C' case in ScriptTableConstraints: trusted checks are
        // written there, the others here. The two tests must change together, or a check would be
        // written twice or not at all.
        if (ConstraintKindOf(Cell(row, 1)) != 'C' || !state.notTrusted) continue;
        run.CheckStop();
        const std::string constraint = CellRight(row, 0);
        const std::string what = "check constraint " + owner + "." + table + "." + constraint;
        const DdlResult text = run.Read(ObjectTextSql(run.ObjectId(owner, constraint)), run.server.database, what);
        const std::vector<std::string> stored = ReadObjectText(text);
        // Until the text has been read this first line is the whole statement; the two failure
        // paths below pass it on as the part to show.
        std::vector<std::string> lines{"ALTER TABLE " + run.Qualified(owner, table) + " WITH NOCHECK"};
        if (!run.StoredTextPasses(stored, lines, what)) continue;
        std::vector<std::string> clause =
            CheckClauseLines(run.server, run.settings, constraint, run.CatalogueText(stored), state);
        if (clause.empty()) {
            run.Unread(lines, what, "text not read");
            continue;
        }
        // Turns ",CONSTRAINT ck CHECK (a>0)" into "ADD CONSTRAINT ck CHECK (a>0)". It relies on
        // CheckClauseLines starting its first line with a comma.
        clause.front() = "ADD " + clause.front().substr(1);  // ",CONSTRAINT ..." as an ADD
        lines.insert(lines.end(), clause.begin(), clause.end());
        lines.push_back("go");
        const std::vector<std::string> off = DisabledConstraintLines(run.server, owner, table, constraint, state);
        lines.insert(lines.end(), off.begin(), off.end());
        run.Out(lines);
    }
}

// The text is read and tested first, so the further queries for column names and state run only
// for a check that can be written.
Status ExtractCheckConstraint(DdlHost& host, const std::string& owner, const std::string& table,
                              const std::string& constraint) {
    DdlRun run(host);
    return RunGenerator([&] {
        const std::string what = "check constraint " + owner + "." + table + "." + constraint;
        std::vector<std::string> lines{"alter table " + run.Qualified(owner, table)};
        DdlResult result =
            run.Read(ObjectTextSql(run.ObjectId(owner, constraint)), run.server.database, what);
        std::vector<std::string> text = ReadObjectText(result);
        if (text.empty()) {
            run.Unread(lines, what, "text not read");
            return;
        }
        if (!run.StoredTextPasses(text, lines, what)) return;
        // The text may name the table's columns in double quotes: where the server takes delimited
        // names only so, they decide whether the script sets quoted_identifier on, as the table
        // script does; under that setting they stay columns while the text's strings are rewritten.
        ColumnNames columns;
        // When neither condition holds the query is saved and columns.names stays empty; just
        // owner, table and constraint then decide the setting.
        if (QuotesInDoubleQuotes(run.server.typeCode, run.server.ScriptVersion()) ||
            run.host.quotedIdentifiers)
            columns = ReadTableColumnNames(run, owner, table);
        const ConstraintState state = ReadConstraintState(run, owner, constraint);
        if (state.notTrusted) lines.front() += " with nocheck";
        // Works on a copy of `lines`, so the same head serves the normal output and the one for
        // unread columns. On ASE only "add" goes in front of the stored text; on SQL Server, where
        // the expression is stored alone, name and keyword are supplied. The clause must not be
        // empty, as its first line is used without a test.
        const auto add = [&](const std::vector<std::string>& clause) {
            std::vector<std::string> out = lines;
            out.push_back(run.Ase() ? "add " + clause[0]
                                    : "add constraint " + run.Name(constraint) + " check " +
                                          (state.notForReplication ? "not for replication " : "") + clause[0]);
            out.insert(out.end(), clause.begin() + 1, clause.end());
            if (state.disabled) {
                // Only the ALTER line is taken, not the "go" after it, so the lines built here end
                // without a "go" whether the constraint is disabled or not.
                const std::vector<std::string> off =
                    DisabledConstraintLines(run.server, owner, table, constraint, state);
                out.insert(out.end(), {"go", off.front()});
            }
            return out;
        };
        if (!columns.status.ok()) {
            run.Unread(add(text), what, "columns not read (" + columns.status.message() + ")");
            return;
        }
        std::vector<std::string> names{owner, table, constraint};
        names.insert(names.end(), columns.names.begin(), columns.names.end());
        // The value returned here has to reach CloseQuoted, and the clause is written between the
        // two calls.
        const bool quoted = run.OpenQuoted(names);
        run.Out(add(run.CatalogueText(text, columns.names)));
        run.CloseQuoted(quoted);
    });
}

// Uses the same reader and line builder as the table script, so both write a key alike. Here the
// lines go straight to the output, and a failed key goes through Unread and not into a
// TableConstraints.
Status ExtractFkConstraint(DdlHost& host, const std::string& owner, const std::string& table,
                           const std::string& constraint) {
    DdlRun run(host);
    return RunGenerator([&] {
        ForeignKey key = ReadForeignKey(run, owner, table, constraint);
        std::vector<std::string> lines = ForeignKeyAlterLines(run, owner, table, constraint, key,
                                                              ReadConstraintState(run, owner, constraint));
        if (!key.status.ok()) {
            run.Unread(lines, "foreign key " + owner + "." + table + "." + constraint,
                       key.status.message());
            return;
        }
        run.OutQuoted(ForeignKeyNames(owner, table, constraint, key), lines);
    });
}

namespace {

// Builds the statement from a row that was listed before, so type, keys and segment are not read
// again; the partitioning column is the one thing fetched from the catalogue.
Status ExtractKeyConstraint(DdlHost& host, const KeyConstraintRow& row, bool primary) {
    DdlRun run(host);
    return RunGenerator([&] {
        // The listed key text is written again as this script writes names, and they decide the
        // setting as the table script's do.
        const KeyColumns keys = KeyColumnsOfText(row.keys);
        std::vector<std::string> lines{"ALTER TABLE " + run.Qualified(row.owner, row.table),
                                       "ADD CONSTRAINT " + run.Name(row.name),
                                       std::string(primary ? "PRIMARY KEY " : "UNIQUE ") + Trim(row.type) +
                                           " (" + keys.Text(run.server) + ")"};
        // Gathers each name the statement uses, so that OutQuoted can decide on the setting; the
        // segment joins them below if it is written.
        std::vector<std::string> names = keys.names;
        names.insert(names.end(), {row.owner, row.table, row.name});
        std::string segment = Trim(row.segment);
        // An empty or default segment gets no ON line on either server, unlike WriteKeyConstraint,
        // which writes one for SQL Server in any case.
        if (!segment.empty() && UpperCase(segment) != "DEFAULT") {
            // A key on a partition scheme names its partitioning column too.
            std::string column;
            // The query reads sys.indexes and its data space, so it is sent only to servers that
            // have them.
            if (HasDataSpaces(run.server)) {
                const DdlResult read = run.Read(
                    {"select " + IndexPartitionColumnSql("x.object_id", "x.index_id"),
                     "from sys.indexes x where x.object_id = " + run.ObjectId(row.owner, row.table) +
                         " and x.name = " + QuotedStr(row.name)},
                    run.server.database, "constraint " + row.owner + "." + row.table + "." + row.name);
                // Without a row the column stays empty, and SqlServerOnClause then gets the
                // segment name alone.
                for (const OdbcRow& r : AllRows(read)) column = CellTrim(r, 0);
            }
            lines.push_back(run.Ase() ? "ON " + run.Name(segment) : SqlServerOnClause(segment, column));
            names.push_back(segment);
        }
        lines.push_back("go");
        // Tested after the lines are complete, so that Unread can show the statement; its column
        // list would be empty and it could not run.
        if (keys.names.empty()) {
            run.Unread(lines, "constraint " + row.owner + "." + row.table + "." + row.name,
                       "no key columns listed");
            return;
        }
        run.OutQuoted(names, WithSetuser(run.server, row.owner, lines));
    });
}

}  // namespace

Status ExtractPkConstraint(DdlHost& host, const KeyConstraintRow& row) {
    return ExtractKeyConstraint(host, row, true);
}
Status ExtractUkConstraint(DdlHost& host, const KeyConstraintRow& row) {
    return ExtractKeyConstraint(host, row, false);
}
