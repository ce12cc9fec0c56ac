// The frame every ASE and SQL Server generator shares: work-table names and their drop, the drop
// block, the setuser frame, object files, reading cells, names in SQL and DDL, and DdlRun, which
// runs reads with the host's failure and stop rules and collects an object's lines. Pure functions
// and one small class; a DdlRun belongs to the thread that runs the generator.
#pragma once

#include <exception>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "schema/ddlhost.h"

// ---- names -------------------------------------------------------------------------------------

// The longest object name the server takes: ASE before 12.5 30, ASE 12.5 on 255, SQL Server 128.
int NameLength(const DdlServer& server);
// The type of a column or convert that holds any of the server's names whole (WholeNameType).
std::string VarcharName(const DdlServer& server);

// A work table's name: base + "_" + suffix, cut to 30 characters (ASE 11.9's limit); the base alone
// without a suffix.
std::string WorkTableName(const std::string& base, const std::string& suffix);
// The table as statements name it: "tempdb.." + name.
std::string TempdbName(const std::string& name);
// Drops a work table when it exists, whatever database the connection stands in.
std::vector<std::string> WorkTableDropSql(const std::string& name);

// An identifier of generated DDL: plain names as they are, others quoted for the dialect of the server
// the lines run on (ScriptVersion).
std::string DdlName(const DdlServer& server, const std::string& name);
// "set quoted_identifier on" / "go" when one of the names is delimited in double quotes (ASE before
// 15.0, the server the lines run on), which that server reads as identifiers only under this setting;
// otherwise nothing.
std::vector<std::string> QuotedIdentifierLines(const DdlServer& server,
                                               const std::vector<std::string>& names);
// A part of a script written on its own (a constraint, an index, a view, a default): `lines` with the
// QuotedIdentifierLines of the names it writes ahead, the same test the table script starts with, so a
// script of one object runs where its names need double quotes, and the setting turned off again
// after it (QuotedIdentifierFrame), so no later part runs under it.
std::vector<std::string> QuotedPart(const DdlServer& server, const std::vector<std::string>& names,
                                    const std::vector<std::string>& lines);
// owner.name with each part as DdlName.
std::string DdlQualified(const DdlServer& server, const std::string& owner, const std::string& name);
// "[" + name + "]" with "]" doubled: the SQL Server explorer's table names.
std::string Bracketed(const std::string& name);
// 'owner.name' as a literal naming the object to object_id on the server read; owner empty: the name
// alone.
std::string ObjectNameLiteral(const DdlServer& server, const std::string& owner, const std::string& name);
// "object_id('owner.name')" with the qualified name as a literal; owner empty: the name alone.
std::string ObjectIdSql(const DdlServer& server, const std::string& owner, const std::string& name);

// ---- where SQL Server 2005 and later stores an index ---------------------------------------------

// True for SQL Server 2005 and later: indexes live in data spaces (a filegroup or a partition scheme)
// that sys.indexes names; sysindexes.groupid is NULL for a partitioned index, so a join with
// sysfilegroups loses it. The same servers keep an object's owner as its schema (OwnerIsSchema).
bool HasDataSpaces(const DdlServer& server);
// The data space (filegroup or partition scheme) of index `indexId` of the table `tableId` (SQL
// expressions of the row read, e.g. "s1i.id", "s1i.indid").
std::string IndexDataSpaceSql(const std::string& tableId, const std::string& indexId);
// The column its partition scheme partitions by; NULL when it is not partitioned.
std::string IndexPartitionColumnSql(const std::string& tableId, const std::string& indexId);
// "ON <data space>" of a SQL Server index or table: "[ps](column)" when partitioned, else the
// filegroup in brackets.
std::string SqlServerOnClause(const std::string& dataSpace, const std::string& partitionColumn);

// SQL Server 2008 on: the compression of each partition of object `objectId`'s indexes whose id meets
// `indexCondition` ("< 2": the table's heap or clustered index; "= 3": one index): partition number,
// compression ("NONE", "ROW", "PAGE").
std::vector<std::string> DataCompressionSql(const std::string& objectId, const std::string& indexCondition);
// The DATA_COMPRESSION option of those rows: nothing when no partition is compressed,
// "DATA_COMPRESSION = PAGE" when every one is alike, else one "DATA_COMPRESSION = X ON PARTITIONS (n,
// ...)" per kind, so no partition is made otherwise than it is.
std::string DataCompressionOption(const std::vector<OdbcRow>& rows);

// Why text the server stores cannot go into a script for the server's client, naming the line (from 1):
// for isql and osql one they read as a command of its own (ClientReadsAsCommand), whatever quotes or
// comment it stands in, since the client cuts the script before the server sees a quote; for sqlplus
// one where it stops reading the text as the statement's (SqlPlusTextEnd: a "/", "." or "#" line, and
// outside a PL/SQL unit (`plsqlUnit`) a line ending in ";" that more of the text follows). Blank lines
// pass: our sqlplus scripts set sqlblanklines on. Empty when every line may go.
std::string StoredTextRefusal(const DdlServer& server, const std::vector<std::string>& lines,
                              bool plsqlUnit = false);

// A text bound for a script the client of `typeCode` reads, as the lines it is written in; one whose
// line breaks would let the client read a line of it as a command of its own (CheckClientScriptName)
// comes commented out, followed by a comment saying why, and `refusal` says it (empty otherwise).
std::vector<std::string> ClientScriptLines(const std::string& typeCode, const std::string& text,
                                           std::string& refusal);

// Drops one work table in the login's default database (nothing on Oracle); a failure is noted.
Status DropTempdbTable(DdlHost& host, const std::string& name);

// ---- blocks of lines ---------------------------------------------------------------------------

// test, "begin", " " + drop, "end", "go".
std::vector<std::string> WriteDropBlock(const std::string& test, const std::string& drop);
// Every line with "-- " in front: a block that must not run.
std::vector<std::string> CommentedOut(const std::vector<std::string>& lines);
// The lines between "setuser 'owner'" / "go" and "setuser" / "go" when the owner is a user other than
// dbo (SetuserFramesOwner, on the server read and the one written for); on SQL Server 2005 and later an
// owner is a schema, whose objects the lines name by it instead.
std::vector<std::string> WithSetuser(const DdlServer& server, const std::string& owner,
                                     const std::vector<std::string>& lines);
bool NeedsSetuser(const DdlServer& server, const std::string& owner);
// The stored text of a procedure, view, trigger, function, default or rule of `owner` as it must run
// where the owner is a schema (SQL Server 2005 on): the name in its CREATE header qualified by the
// schema when it was written without one, as is a trigger's table after ON, since the server would
// make the object in the default schema of whoever runs the script. Anywhere else, or with no such
// header in the text's code, the lines as they are.
std::vector<std::string> InOwnersSchema(const DdlServer& server, const std::string& owner,
                                        const std::vector<std::string>& lines);

// ---- object files ------------------------------------------------------------------------------

// Writes the lines, each followed by "\n", as location/(name + extension), joined as they stand (no
// dot added). The file name is one safe component kept under `location`; an error names the file.
// A link there is followed (it stays a link) and an existing file keeps its mode; `secret` makes a
// new file readable by the user alone (0600).
Status SaveObjectFile(const std::string& location, const std::string& name, const std::string& extension,
                      const std::vector<std::string>& lines, bool secret = false);

// A work file of a host ("xx9", "xxx9", "xx9.sql", "xx9.sql.out"): the lines, each followed by
// "\n", in `folder`, readable by the user alone (0600).
Status SaveWorkFile(const std::string& folder, const std::string& name,
                    const std::vector<std::string>& lines);

// ---- cells -------------------------------------------------------------------------------------

// The value of cell i; NULL and a missing cell read as "".
std::string Cell(const OdbcRow& row, size_t i);
// The same right-trimmed / trimmed at both ends.
std::string CellRight(const OdbcRow& row, size_t i);
std::string CellTrim(const OdbcRow& row, size_t i);
bool CellIsNull(const OdbcRow& row, size_t i);
// The cell as a whole number; NULL, empty or unreadable cells are 0.
long long CellInt(const OdbcRow& row, size_t i);
// Every row of every result set, in order.
std::vector<OdbcRow> AllRows(const DdlResult& result);
// The names in their first order, each once. A set: listings run to tens of thousands of objects.
std::vector<std::string> DistinctNames(const std::vector<std::string>& names);
// A SHOW run's answer: the names in cell `column` of the rows, each once, trimmed, empty ones left out,
// handed to the host when there are any.
void ShowNamesOf(DdlHost& host, const std::vector<OdbcRow>& rows, size_t column);

// ---- the run -----------------------------------------------------------------------------------

// Ends a generator from inside: a failed read under stopOnFailedRead, the host's stop, or a file
// that cannot be saved. Caught by the generator's entry, never passed to a host.
struct DdlStop {
    Status status;
};

class DdlRun {
  public:
    explicit DdlRun(DdlHost& host);

    DdlHost& host;
    const DdlServer server;
    const DdlSettings settings;

    bool Ase() const { return server.IsAse(); }
    std::string Name(const std::string& name) const { return DdlName(server, name); }
    std::string Qualified(const std::string& owner, const std::string& name) const {
        return DdlQualified(server, owner, name);
    }
    std::string ObjectId(const std::string& owner, const std::string& name) const {
        return ObjectIdSql(server, owner, name);
    }
    std::string Work(const std::string& base) const { return WorkTableName(base, settings.workSuffix); }

    // Runs a read. A failure is noted ("Error: " + what + ": " + the driver's message); under
    // stopOnFailedRead it ends the generator, otherwise the read yields no rows.
    DdlResult Read(const std::vector<std::string>& batch, const std::string& database,
                   const std::string& what);
    // A read whose failure is noted but never ends the generator (drops of work tables).
    DdlResult ReadQuiet(const std::vector<std::string>& batch, const std::string& database);
    // Ends the generator when the host asks to stop.
    void CheckStop();

    // Output: to the lines being collected (Collect) or straight to the host. A text holding line
    // breaks becomes several lines; the generators' own lines come one by one, so a break is a name's
    // or a value's, and the text is first checked whole as the client will read it
    // (CheckClientScriptName): refused, it goes out commented out with a note, as Unread writes.
    void Out(const std::string& text);
    void Out(const std::vector<std::string>& lines);
    void Out(std::initializer_list<std::string> lines) { Out(std::vector<std::string>(lines)); }
    // Text the catalogue keeps as typed (a default, a check, a rule) as the script reads it where it
    // goes: once the script has said "set quoted_identifier on", a string in double quotes would be
    // a name, so it is written in single quotes (DoubleQuotedStringsAsSingle). A check's text passes
    // its table's `columns`: one of them in double quotes is the column, not a string.
    std::vector<std::string> CatalogueText(const std::vector<std::string>& lines,
                                           const std::vector<std::string>& columns = {}) const;
    std::string CatalogueText(const std::string& text) const;
    // The frame of a part whose `names` may need "set quoted_identifier on" (QuotedPart): OpenQuoted
    // writes it where they do and the script is not under it already, and says whether it did;
    // CloseQuoted(that) turns it off again. A part inside another's frame so neither turns it on nor
    // ends it early.
    bool OpenQuoted(const std::vector<std::string>& names);
    void CloseQuoted(bool opened);
    void OutQuoted(const std::vector<std::string>& names, const std::vector<std::string>& lines);
    // Collects the output of one object instead of writing it; Flush writes what was collected.
    void Collect();
    std::vector<std::string> TakeCollected();
    void Error(const std::string& text) { host.Note("Error: " + text); }
    void Info(const std::string& text) { host.Note("Info: " + text); }

    // The end of one object in the modes that write DDL: saved in its own file when the host saves
    // objects. Two objects whose names make one file in one run (two owners of one name, or "A/B"
    // and "A_B", as SafeFileComponent writes them) would overwrite one file: the second is saved as
    // owner.name (then owner.name~2, ...), with a note. A file that cannot be saved ends the run.
    // `secret`: the lines hold password hashes (EndSecretObject).
    void EndObject(const std::string& owner, const std::string& name, bool secret = false);

    // The entry of text the server stores (a module's source, a check, a default, a view's query): true
    // when the client reads every line as the statement's (StoredTextRefusal; `plsqlUnit` for a PL/SQL
    // unit's text), and the caller writes it; otherwise the object is left out: `lines`, what was
    // written of it without the text, go out as Unread writes them, naming `what` and the line, and
    // false.
    bool StoredTextPasses(const std::vector<std::string>& text, const std::vector<std::string>& lines,
                          const std::string& what, bool plsqlUnit = false);

    // An object or clause that cannot be written whole: its lines commented out, a line naming
    // what was not read and why, and an "Error:" note.
    void Unread(const std::vector<std::string>& lines, const std::string& what, const std::string& reason);

  private:
    bool collecting_ = false;
    std::vector<std::string> collected_;
    std::map<std::string, std::string> savedNames_;  // each file component saved, with the name it holds
};

// Runs a generator body: ok when it ran to its end, the reason when it stopped.
template <typename Body>
Status RunGenerator(Body&& body) {
    try {
        body();
        return Status::Ok();
    } catch (const DdlStop& stop) {
        return stop.status;
    }
}

// Drops the listed work tables when it goes out of scope: at the end of a run, failed or stopped too.
class WorkTables {
  public:
    WorkTables(DdlRun& run, std::vector<std::string> names);
    ~WorkTables();
    WorkTables(const WorkTables&) = delete;
    WorkTables& operator=(const WorkTables&) = delete;
    // The batch that drops every listed table.
    std::vector<std::string> DropSql() const;
    // Drops them now (before creating them).
    void Drop();

  private:
    DdlRun& run_;
    std::vector<std::string> names_;
};
