/*
 * Runs the schema window's jobs against one or two servers: scripting a kind, listing objects
 * missing on either side, and comparing structures line by line. SchemaRunHost stands between a
 * job and the outside. It sends batches to the session's own or the compare connection and gathers
 * lines, names, notes and messages under one mutex, so that they can be collected while the job
 * goes on. Each job returns a SchemaRunOutcome holding rows, an info line or a status. A stop
 * request makes RunOn refuse further batches, and the jobs check for it after their reads so that
 * half-read data is not compared.
 */
#include "schema/window/schemarun.h"

#include <algorithm>
#include <unordered_set>

#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"
#include "schema/ddlframe.h"
#include "schema/objecttext.h"
#include "schema/window/schemakinds.h"

// The settings read the suffix from request_, since the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so request_ must be declared before
// settings_.
SchemaRunHost::SchemaRunHost(SchemaRunRequest request, OdbcScriptRunner& runner, OdbcCancel& cancel,
                             const std::atomic<bool>* stopFlag)
    : request_(std::move(request)),
      settings_(DdlSettings::Schema(request_.workSuffix)),
      runner_(runner),
      cancel_(cancel),
      stopFlag_(stopFlag) {}

ScriptRunResult SchemaRunHost::RunOn(bool compareSide, const std::vector<std::string>& batch) {
    // Asks Stopping() rather than StopRequested(), which would set stopSeen_ and so let Run send
    // later batches past this check. The made-up result has status 1 and the cancelled flag, so
    // callers treat it like a statement cancelled on the server.
    if (Stopping()) {
        ScriptRunResult stopped;
        stopped.status = 1;
        stopped.cancelled = true;
        stopped.errorText = "Cancelled";
        return stopped;
    }
    ScriptRunResult r = runner_.Run(
        batch, compareSide ? OdbcScriptRunner::Choice::Other : OdbcScriptRunner::Choice::Own,
        compareSide ? request_.compareConnection : request_.connection, request_.loginTimeout, &cancel_);
    // A cancelled statement is the user's doing: no box for it.
    if (!r.cancelled && !Stopping()) {
        // The lock is taken after the batch has finished, so TakeMessages is not held up while a
        // long statement runs.
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& m : r.messages) messages_.push_back(m);
    }
    return r;
}

// Sends a generator's batch in one of two ways. Until the generator has learned of a stop, RunOn
// may refuse the batch; afterwards it goes directly to the runner without the cancel object, and
// its messages are not collected.
DdlResult SchemaRunHost::Run(const std::vector<std::string>& batch, const std::string& database) {
    (void)database;  // the generators' own "use" lines choose it on the kept connection
    // A generator that saw the stop only drops its work tables now: those reads must reach the server.
    const ScriptRunResult r = stopSeen_ ? runner_.Run(batch, OdbcScriptRunner::Choice::Own,
                                                      request_.connection, request_.loginTimeout)
                                        : RunOn(false, batch);
    DdlResult result = DdlResultOf(r);
    // Replaces an empty error text with "failed", so that a generator does not report an error
    // without words.
    result.status =
        r.status == 0 ? Status::Ok() : Status::Error(r.errorText.empty() ? "failed" : r.errorText);
    return result;
}

// More than a question: a true answer sets stopSeen_, and from then on Run lets batches through
// for the generator's clean-up. Ask only where the caller will really wind down.
bool SchemaRunHost::StopRequested() {
    const bool stopping = Stopping();
    if (stopping) stopSeen_ = true;
    return stopping;
}

// When objects are saved, lines collect in object_ until Save takes them for one file; otherwise
// they go to lines_ for TakeLines.
void SchemaRunHost::Write(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    (SavesObjects() ? object_ : lines_).push_back(line);
}

// Writes the lines gathered since the last Save as one file. The buffer is emptied before the
// check and the write, so after a failure the next object does not start with this one's lines.
// The mutex covers just the swap, not the file work.
Status SchemaRunHost::Save(const std::string& fileName, bool secret) {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines.swap(object_);
    }
    // Each file is a script of its own for sqlplus.
    if (request_.server.IsOracle()) {
        // The head goes in before the check, so that what is checked is exactly what is written.
        const std::vector<std::string> head = SqlPlusScriptHead();
        lines.insert(lines.begin(), head.begin(), head.end());
    }
    // The file is run by isql, osql or sqlplus: the client's guard reads it whole before it is kept.
    if (Status checked = CheckClientScript(SqlDialectOf(request_.server.typeCode), lines); !checked)
        return Status::Error(fileName + request_.saveExtension + " is not saved: " + checked.message());
    return SaveObjectFile(request_.saveFolder, fileName, request_.saveExtension, lines, secret);
}

void SchemaRunHost::ShowNames(const std::vector<std::string>& names) {
    std::lock_guard<std::mutex> lock(mutex_);
    names_.insert(names_.end(), names.begin(), names.end());
}

void SchemaRunHost::Note(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    notes_.push_back(line);
}

// Trace files are optional: an empty workDir turns them off, and a failed write is ignored so that
// it cannot fail the run.
void SchemaRunHost::WorkFile(const std::string& name, const std::vector<std::string>& lines) {
    if (!workDir.empty()) (void)SaveWorkFile(workDir, name, lines);
}

void SchemaRunHost::Progress(int position, int maximum) {
    maximum_ = maximum;
    position_ = position;
}

// Goes round RunOn, which would refuse the batch after a stop, and clears the earlier cancel
// first. The outcome is dropped because the caller already has the error that led here. The stop
// flag stays set.
void SchemaRunHost::RunCleanup(bool compareSide, const std::vector<std::string>& batch) {
    cancel_.Reset();
    (void)runner_.Run(batch, compareSide ? OdbcScriptRunner::Choice::Other : OdbcScriptRunner::Choice::Own,
                      compareSide ? request_.compareConnection : request_.connection,
                      request_.loginTimeout);
}

// Rescues lines written after the last Save, or all of them when a generator did not save. Without
// this they would stay in object_ and not reach TakeLines.
void SchemaRunHost::KeepUnsavedLines() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.insert(lines_.end(), object_.begin(), object_.end());
    object_.clear();
}

// The flag is raised before the cancel, so that when the broken statement returns, the job already
// sees the stop and does not send its next batch.
void SchemaRunHost::RequestStop() {
    stop_ = true;
    cancel_.Cancel();
}

// Swapping empties the buffer under the lock, so each line is handed out once and repeated calls
// during a run give just the new ones.
std::vector<std::string> SchemaRunHost::TakeLines() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    out.swap(lines_);
    return out;
}

std::vector<std::string> SchemaRunHost::TakeMessages() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    out.swap(messages_);
    return out;
}

// Returns a copy of the whole list and keeps it, unlike the Take methods: a second call repeats
// the earlier names.
std::vector<std::string> SchemaRunHost::Names() {
    std::lock_guard<std::mutex> lock(mutex_);
    return names_;
}

std::vector<std::string> SchemaRunHost::Notes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return notes_;
}

// ---- runs --------------------------------------------------------------------------------------

SchemaRunOutcome RunSchemaScript(SchemaRunHost& host) {
    SchemaRunOutcome out;
    const SchemaRunRequest& q = host.Request();
    const SchemaGenerator generator =
        SchemaGeneratorFor(q.server.typeCode, q.selection.kind, q.selection.mode);
    // No server is contacted in this case, and generatorCalled stays as it was. TRIGGER in GRANT
    // mode on SQL Server ends here.
    if (!generator) {
        out.info = "Info: " + q.selection.kind + " has nothing to script in " + q.selection.mode + " mode";
        return out;
    }
    out.generatorCalled = true;
    // The pane's script runs with sqlplus too; saved objects get the head in each file.
    if (q.server.IsOracle() && !host.SavesObjects())
        for (const std::string& line : SqlPlusScriptHead()) host.Write(line);
    out.status = generator(host);
    // Done whatever the status says, so that a generator that failed or was stopped halfway still
    // shows what it wrote.
    host.KeepUnsavedLines();
    out.cancelled = host.StopRequested();
    return out;
}

namespace {

// Joins the rows of every result set into one list, which loses the borders between sets;
// CountRows needs them and so reads the result sets itself. A NULL cell becomes an empty value,
// distinct from an empty text.
std::vector<OdbcRow> RowsOf(const ScriptRunResult& r) {
    std::vector<OdbcRow> rows;
    for (const ScriptResultSet& set : r.resultSets)
        for (const auto& cells : set.rows) {
            OdbcRow row;
            for (const ScriptCell& c : cells) row.push_back(c.null ? OdbcValue() : OdbcValue(c.text));
            rows.push_back(std::move(row));
        }
    return rows;
}

// Also true for a batch that succeeded while a stop was requested, so callers can simply return.
// It fills in the outcome itself, and cancelled then tells a stop from a server error.
bool Failed(SchemaRunOutcome& out, SchemaRunHost& host, const ScriptRunResult& r) {
    if (r.status == 0 && !host.StopRequested()) return false;
    out.cancelled = host.StopRequested() || r.cancelled;
    out.status = Status::Error(r.errorText);
    return true;
}

// owner.name of a listed table (name, owner), letter case folded: what replicated tables are known by.
std::string TableKey(const ListedObject& table) {
    // The cells {"Orders ", "dbo"} give "dbo.orders"; without an owner cell the key is ".orders".
    // Trimming and folding let the two servers' spellings meet.
    const std::string name = table.cells.empty() ? "" : Trim(table.cells[0]);
    return LowerCase((table.cells.size() > 1 ? Trim(table.cells[1]) : "") + "." + name);
}

// Row counts of the listed tables in one batch, a result set each; `only` limits them to these keys.
bool CountRows(SchemaRunHost& host, bool compareSide, std::vector<ListedObject>& tables,
               const std::unordered_set<std::string>* only, SchemaRunOutcome& out) {
    std::vector<std::pair<std::string, std::string>> pairs;
    // Remembers which table each result set belongs to, since skipped tables send no query. If
    // tables 0 and 3 pass the filter, which is {0, 3} and the second set fills tables[3].
    std::vector<size_t> which;
    for (size_t i = 0; i < tables.size(); ++i) {
        if (only && !only->count(TableKey(tables[i]))) continue;
        pairs.push_back({tables[i].cells.size() > 1 ? Trim(tables[i].cells[1]) : "",
                         tables[i].cells.empty() ? "" : Trim(tables[i].cells[0])});
        which.push_back(i);
    }
    // Nothing to count is a success, and no empty batch is sent.
    if (pairs.empty()) return true;
    const SchemaRunRequest& q = host.Request();
    const int version = compareSide ? StrToIntDef(Trim(q.compareVersion), 0) : q.server.Version();
    const ScriptRunResult r = host.RunOn(compareSide, RowCountSql(q.server.typeCode, pairs, version));
    if (Failed(out, host, r)) return false;
    // Stops at the shorter of the two lists, so a table without a result set keeps the count it
    // had. A set that is there but has no rows counts as "0".
    for (size_t k = 0; k < which.size() && k < r.resultSets.size(); ++k) {
        const auto& rows = r.resultSets[k].rows;
        tables[which[k]].count = rows.empty() || rows[0].empty() ? "0" : Trim(rows[0][0].text);
    }
    return true;
}

}  // namespace

namespace {

// Oracle: each side lists its own owner's objects; tables carry the dictionary's row counts.
SchemaRunOutcome RunOracleMissingCompare(SchemaRunHost& host) {
    SchemaRunOutcome out;
    const SchemaRunRequest& q = host.Request();
    const std::string& kind = q.selection.kind;
    const std::vector<std::string> currentSql =
        OracleMissingObjectsSql(kind, q.selection.owner, q.selection.name, q.server.Version());
    // An empty query is how OracleMissingObjectsSql says that the kind has no comparison, so this
    // is checked before either server is asked.
    if (currentSql.empty()) {
        out.info = "Info: " + kind + " cannot be compared";
        return out;
    }
    // On Oracle the compare database field carries the other side's owner. It is used only when an
    // owner was chosen here; otherwise both sides are listed without one, as narrowing just one
    // side would report false differences.
    const std::string compareOwner = q.selection.owner.empty() ? "" : Trim(q.compareDatabase);
    if (!host.workDir.empty()) (void)SaveWorkFile(host.workDir, "xx3", currentSql);
    const ScriptRunResult current = host.RunOn(false, currentSql);
    if (Failed(out, host, current)) return out;
    const ScriptRunResult compare = host.RunOn(
        true,
        OracleMissingObjectsSql(kind, compareOwner, q.selection.name, VersionNumber(q.compareVersion)));
    if (Failed(out, host, compare)) return out;
    std::vector<ListedObject> a = ListedObjects(RowsOf(current));
    std::vector<ListedObject> b = ListedObjects(RowsOf(compare));
    const bool table = kind == "TABLE";
    for (auto* side : {&a, &b})
        for (ListedObject& o : *side) {
            // The count has to be read before the cells are cut to the name. {"ORDERS", "120"}
            // becomes the name ORDERS with count 120; left in the cells, a differing count would
            // become part of the key.
            if (table) o.count = o.cells.size() > 1 ? o.cells[1] : "";
            // The table of an index or constraint is read, not shown, and no part of the key.
            o.cells.resize(1);
        }
    out.countCheck = CountCheckText(a.size(), b.size());
    out.rows = PairMissingObjects(table ? CompareLayout::Table : CompareLayout::Plain, a, b);
    return out;
}

}  // namespace

SchemaRunOutcome RunMissingCompare(SchemaRunHost& host) {
    SchemaRunOutcome out;
    const SchemaRunRequest& q = host.Request();
    const std::string& kind = q.selection.kind;
    if (IsOracleKind(q.server.typeCode)) return RunOracleMissingCompare(host);
    const bool ase = q.server.typeCode == "SYB";
    // Filled by position, so the values must follow the order of CompareChoice's fields. The
    // replicated filter takes effect for tables on ASE alone, whatever the request says.
    CompareChoice choice{q.server.typeCode,
                         q.server.version,
                         q.server.database,
                         kind,
                         q.selection.owner,
                         q.selection.name,
                         q.replicatedOnly && ase && kind == "TABLE",
                         WorkTableName("kvo_temp1", q.workSuffix)};
    const std::vector<std::string> currentSql = MissingObjectsSql(choice);
    if (currentSql.empty()) {
        out.info = "Info: " + kind + " cannot be compared";
        return out;
    }
    const CompareLayout layout = MissingObjectsLayout(q.server.typeCode, kind);
    const bool sizes = layout == CompareLayout::AseDatabase;
    // The compare side starts as a copy and keeps the owner and the work table's name. Its list is
    // not limited to replicated tables, and in a size comparison its name is the other database,
    // which may be called differently.
    CompareChoice other = choice;
    other.version = q.compareVersion;
    other.replicatedOnly = false;
    if (sizes) other.name = q.compareDatabase;
    const std::vector<std::string> compareSql = MissingObjectsSql(other);

    ScriptRunResult current;
    ScriptRunResult compare;
    // The sizes' work table is dropped before it is made and after it is read, in the same batch; a
    // run that failed or was cancelled on the way drops it by itself.
    auto failed = [&](bool compareSide, const ScriptRunResult& r) {
        // Drops the work table only on the side that failed. If the compare side fails, the
        // current side's batch has already finished with its own drop.
        if (!Failed(out, host, r)) return false;
        if (sizes) host.RunCleanup(compareSide, SizesTableDropSql(choice.workTable));
        return true;
    };
    std::vector<std::string> currentBatch = currentSql;
    std::vector<std::string> compareBatch = compareSql;
    // Both batches become drop, query, drop. The leading drop removes a table left by an earlier
    // run, which would otherwise make its creation fail.
    if (sizes) {
        std::vector<std::string> drop = SizesTableDropSql(choice.workTable);
        currentBatch.insert(currentBatch.begin(), drop.begin(), drop.end());
        compareBatch.insert(compareBatch.begin(), drop.begin(), drop.end());
        currentBatch.insert(currentBatch.end(), drop.begin(), drop.end());
        compareBatch.insert(compareBatch.end(), drop.begin(), drop.end());
    }
    // Trace files for diagnosis: the query, the current server's keys, the compare server's rows.
    if (!host.workDir.empty()) (void)SaveWorkFile(host.workDir, "xx99", currentSql);
    current = host.RunOn(false, currentBatch);
    if (failed(false, current)) return out;
    std::vector<ListedObject> a = ListedObjects(RowsOf(current));
    auto traceRows = [&host](const char* name, const std::vector<ListedObject>& objects) {
        if (host.workDir.empty()) return;
        std::vector<std::string> lines;
        for (const ListedObject& o : objects) {
            std::string line;
            // Cells are joined with a caret and none leads the line: {"orders", "dbo"} is written
            // as orders^dbo.
            for (size_t i = 0; i < o.cells.size(); ++i) line += (i ? "^" : "") + o.cells[i];
            lines.push_back(line);
        }
        (void)SaveWorkFile(host.workDir, name, lines);
    };
    traceRows("x19", a);
    const bool counts = kind == "TABLE" && q.includeRowCount;
    // The current side is counted before the compare server is queried, so an error here ends the
    // run without contacting the other server.
    if (counts && !CountRows(host, false, a, nullptr, out)) return out;

    compare = host.RunOn(true, compareBatch);
    if (failed(true, compare)) return out;
    std::vector<ListedObject> b = ListedObjects(RowsOf(compare));
    traceRows("x29", b);
    host.Progress(static_cast<int>(b.size()), static_cast<int>(b.size()));
    if (counts) {
        // In a replicated run list a holds just the replicated tables, so its keys tell which of
        // the compare server's tables are worth counting. Otherwise a null filter counts them all.
        std::unordered_set<std::string> replicated;
        for (const ListedObject& o : a) replicated.insert(TableKey(o));
        if (!CountRows(host, true, b, choice.replicatedOnly ? &replicated : nullptr, out)) return out;
    }
    // The cut that follows keeps the first a.size() rows, for example 3 rows for 3 replicated
    // tables. It depends on the pairing placing the current server's objects first.
    out.rows = PairMissingObjects(layout, a, b);
    // Only replicated tables were counted: the compare server's other tables fall outside the grid.
    if (choice.replicatedOnly && counts && !a.empty()) out.rows.rows.resize(a.size());
    return out;
}

namespace {

// An empty code tells the caller that the kind cannot be compared line by line. TABLE is not
// listed because the caller gives it "U" and compares columns instead of text.
std::string TypeCodeOfKind(const std::string& kind) {
    if (kind == "TRIGGER") return "TR";
    if (kind == "VIEW") return "V";
    if (kind == "STORED PROCEDURE") return "P";
    return "";
}

const char* const kNotFound = "Object Not Found...";

}  // namespace

SchemaRunOutcome RunStructureCompare(SchemaRunHost& host) {
    SchemaRunOutcome out;
    const SchemaRunRequest& q = host.Request();
    const std::string& kind = q.selection.kind;
    const std::string& serverKind = q.server.typeCode;
    if (IsOracleKind(serverKind)) {
        out.info = "Info: " + kind + " cannot be compared on Oracle here";
        return out;
    }
    if (kind == "DATABASE") {
        if (serverKind != "SYB") {
            out.info = "Info: DATABASE structure is compared on ASE only";
            return out;
        }
        const ScriptRunResult a =
            host.RunOn(false, DatabaseFragmentsSql(StrToIntDef(q.server.version, 0), q.selection.name));
        if (Failed(out, host, a)) return out;
        const ScriptRunResult b =
            host.RunOn(true, DatabaseFragmentsSql(StrToIntDef(q.compareVersion, 0), q.compareDatabase));
        if (Failed(out, host, b)) return out;
        out.rows = CompareDatabaseFragments(RowsOf(a), RowsOf(b));
        return out;
    }
    const bool table = kind == "TABLE";
    const std::string code = table ? "U" : TypeCodeOfKind(kind);
    if (code.empty()) {
        out.info = "Info: " + kind + " cannot be compared line by line";
        return out;
    }
    // The list comes from the current server, so an object that exists only on the compare server
    // does not appear in this comparison.
    const ScriptRunResult listed =
        host.RunOn(false, StructureObjectsSql(serverKind, q.server.version, q.server.database, code,
                                              q.selection.owner, q.selection.name));
    if (Failed(out, host, listed)) return out;
    const std::vector<OdbcRow> objects = RowsOf(listed);
    const DdlServer server = q.server;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Checked before each object, so a stop takes effect between two of them; blocks already
        // appended stay in the outcome.
        if (host.StopRequested()) {
            out.cancelled = true;
            return out;
        }
        host.Progress(static_cast<int>(i), static_cast<int>(objects.size()));
        const std::string name = Trim(objects[i].size() > 0 && objects[i][0] ? *objects[i][0] : "");
        const std::string owner = Trim(objects[i].size() > 1 && objects[i][1] ? *objects[i][1] : "");
        StructureSide sides[2];
        // Side 0 is the current server and side 1 the compare server; the index also selects the
        // connection, the version and the meaning of an empty result.
        for (int side = 0; side < 2; ++side) {
            std::vector<std::string> sql;
            if (table) {
                // Each side's catalogue as its own version keeps it.
                sql = TableColumnsSql(serverKind,
                                      side == 0 ? q.server.Version() : VersionNumber(q.compareVersion),
                                      owner, name);
            } else {
                // The current side's kept connection may stand anywhere; the compare side opens in its
                // database.
                if (side == 0) sql = UseDatabaseLines(serverKind, q.server.database, q.server.Version());
                for (const std::string& l : ObjectTextSql(ObjectIdSql(server, owner, name)))
                    sql.push_back(l);
            }
            const ScriptRunResult r = host.RunOn(side == 1, sql);
            // Tested before the status, because a cancelled read also comes back as failed and
            // would otherwise be recorded as an object that could not be read.
            if (host.StopRequested()) {
                out.cancelled = true;
                return out;
            }
            const std::vector<OdbcRow> rows = RowsOf(r);
            // One unreadable object does not end the run: the error is kept for this side, and the
            // other side and the remaining objects are still read.
            if (r.status != 0) {
                sides[side] = StructureSide::NotRead(r.errorText);
                continue;
            }
            // The current server listed the object, so nothing read there is a read that failed; the
            // compare server may simply lack it.
            if (rows.empty()) {
                sides[side] = side == 1 ? StructureSide({kNotFound})
                                        : StructureSide::NotRead(table ? "no columns" : "no text");
                continue;
            }
            if (table) {
                sides[side] = TableStructureLines(rows, serverKind == "SYB");
            } else {
                std::vector<std::string> pieces;
                // A NULL or missing cell counts as an empty piece, so the pieces keep the order
                // and number of the rows.
                for (const OdbcRow& row : rows) pieces.push_back(row.empty() || !row[0] ? "" : *row[0]);
                sides[side] = NormalisedSourceLines(pieces);
            }
        }
        if (table && !host.workDir.empty()) {
            (void)SaveWorkFile(host.workDir, "xx19", sides[0].lines);
            (void)SaveWorkFile(host.workDir, "xx29", sides[1].lines);
        }
        // Runs for every object whose two sides were gone through, including those not read or not
        // found, so each of them gets its block in the grid.
        AppendStructureBlock(out.rows, name, sides[0], sides[1]);
    }
    // The loop reports the position before working on an object and so ends one short: four
    // objects give 0 to 3, and this call brings it to 4 of 4.
    host.Progress(static_cast<int>(objects.size()), static_cast<int>(objects.size()));
    return out;
}
