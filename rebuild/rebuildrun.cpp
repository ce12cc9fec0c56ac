#include "rebuild/rebuildrun.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "common/session/servertype.h"
#include "common/sqltext/asetriggers.h"
#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "common/text/secrets.h"
#include "common/transfer/columnreaders.h"
#include "common/transfer/dblists.h"
#include "common/transfer/odbctransfer.h"
#include "common/transfer/rowtransfer.h"
#include "common/transfer/typemappings.h"
#include "platform/files/files.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"
#include "schema/constraints.h"
#include "schema/dbobjects.h"
#include "schema/ddlframe.h"
#include "schema/gettable.h"
#include "schema/indexes.h"
#include "schema/tablekeys.h"

namespace {

std::atomic<bool> g_rebuildRunning{false};

std::string PadLeft(const std::string& text, size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

bool SameName(const std::string& a, const std::string& b) { return UpperCase(Trim(a)) == UpperCase(Trim(b)); }

// The sixteen catalogue tables of the system phase, in their order.
const std::vector<std::string>& SystemTables() {
    static const std::vector<std::string> tables = {
        "sysusers",       "sysroles",    "sysalternates", "systypes",       "sysattributes", "syscomments",
        "sysprotects",    "sysconstraints", "sysdepends", "sysreferences",  "sysobjects",    "syscolumns",
        "sysusermessages", "sysjars",    "sysxtypes",     "systhresholds"};
    return tables;
}

// The three catalogues whose procedure, view and trigger rows are staged and renumbered.
const std::vector<std::string>& StagedCatalogues() {
    static const std::vector<std::string> tables = {"syscolumns", "sysobjects", "syscomments"};
    return tables;
}

// The view a run copies a catalogue's procedure, view and trigger rows out of: named for the run, so
// no user's view and no other run's is dropped.
std::string SystemView(const std::string& table, const std::string& suffix) {
    return WorkTableName(table + "_v2", suffix);
}

std::vector<std::string> SystemViewSql(const std::string& table, const std::string& view) {
    if (table == "syscolumns")
        return {"CREATE VIEW " + view + " as select c.* from syscolumns c ,sysobjects o",
                "where o.type in ('P','V','TR') and c.id = o.id and o.id > 1000"};
    if (table == "syscomments")
        return {"CREATE VIEW " + view + " as select i.* from syscomments i, sysobjects o ",
                "where i.id = o.id and  o.type in ('P','V','TR') and o.id > 1000 "};
    return {"CREATE VIEW " + view + " as select * from sysobjects ",
            "where type in ('P','V','TR')  and id > 1000 "};
}

std::vector<std::string> DropViewSql(const std::string& view) {
    return {"if exists (select 1 from sysobjects where type = 'V' and name = " + QuotedStr(view) + ")",
            "DROP VIEW " + view};
}

std::string Cell0(const OdbcRow& row, size_t i) { return TrimValueRight(Cell(row, i)); }

bool TryStrToInt64(const std::string& text, long long& value) {
    try {
        value = StrToInt64(text);
        return true;
    } catch (...) {
        return false;
    }
}

struct BatchRows {
    std::vector<OdbcRow> rows;
    bool error = false;
    std::string message;
};

class RebuildState;

// The DDL generators' host: reads in the source database, the lines of each object run in the
// target database.
class RebuildHost : public DdlHost {
  public:
    RebuildHost(RebuildState& run, DdlSettings settings, bool perObject)
        : run_(run), settings_(std::move(settings)), perObject_(perObject) {}

    DdlServer Server() const override;
    const DdlSettings& Settings() const override { return settings_; }
    DdlSelection Selection() const override {
        DdlSelection s;
        s.mode = "CREATE";
        s.name = "ALL";
        return s;
    }
    DdlResult Run(const std::vector<std::string>& batch, const std::string& database) override;
    void Write(const std::string& line) override { lines_.push_back(line); }
    bool SavesObjects() const override { return perObject_; }
    Status EndObject(const std::string& fileName) override;
    void ObjectEnded(const std::string& owner, const std::string& name) override;
    void Note(const std::string& line) override;
    void WorkFile(const std::string& name, const std::vector<std::string>& lines) override;
    bool StopRequested() override;

    // Runs what was written and not yet run.
    void Flush();

    std::function<void(const std::string&, const std::string&)> ended;
    // The foreign keys written after every table are kept here instead of run, when set.
    std::vector<std::string>* foreignKeys = nullptr;

  private:
    RebuildState& run_;
    DdlSettings settings_;
    bool perObject_;
    std::vector<std::string> lines_;
    std::vector<std::string> object_;  // the lines of the object just ended
};

class RebuildState {
  public:
    RebuildState(const RebuildRequest& request, RebuildSink& sink, OdbcCancel* cancel,
                 const std::atomic<bool>* stop, RebuildHandover* handover)
        : r(request), handover(handover), sink_(sink), cancel_(cancel), stop_(stop) {
        // One login a side for the whole run, whatever the count of tables and databases.
        source_.SwitchDatabases("SYB", VersionNumber(r.sourceVersion));
        target_.SwitchDatabases("SYB", VersionNumber(r.targetVersion));
    }

    const RebuildRequest& r;
    std::vector<std::string> pane;
    BcpTrace trace{(std::filesystem::path(r.workDir) / "bcp").string()};
    // What went wrong, one entry per failed step; a run with any ends without "Process Complete".
    std::vector<std::string> failures;

    std::string Now() const { return r.now ? r.now() : FormatDateTime(ShortDateFormat() + " " + LongTimeFormat(), ::Now()); }
    bool Stopped() const { return (stop_ && stop_->load()) || (cancel_ && cancel_->cancelled()); }
    RebuildSink& sink() { return sink_; }
    OdbcCancel* Cancel() const { return cancel_; }

    void Pane(const std::string& line) {
        pane.push_back(MaskSecrets(line, Secrets()));
        sink_.Pane(pane.back());
    }
    // The log grows with the pane: each save appends what was added since the last.
    void SaveLog() {
        // Given up: the files may be another run's by now.
        if (GivenUp()) return;
        log_.Write(pane);
    }
    void Fail(const std::string& what) { failures.push_back(MaskSecrets(what, Secrets())); }
    std::vector<std::string> Secrets() const { return {r.source.bcp.password, r.target.bcp.password}; }

    // One batch on a side; its error lines go to the pane unless `quiet` (the generators note
    // their failed reads themselves), and its error is one of the run's failures unless `quiet` or
    // `mayFail` (a caller that tries again). The pane is on disk after every batch.
    BatchRows Batch(bool target, const std::vector<std::string>& lines, const std::string& database,
                    bool quiet = false, OdbcCancel* cancel = nullptr, bool useCancel = true,
                    bool mayFail = false) {
        // Given up: whoever gave the run up has put the target right; nothing more reaches a server.
        if (GivenUp()) return {{}, true, "The run was given up."};
        const std::string& conn = target ? r.target.connectionString : r.source.connectionString;
        TransferRunResult run = (target ? target_ : source_)
                                    .RunIn(conn, database, lines, r.loginTimeout,
                                           useCancel ? (cancel ? cancel : cancel_) : nullptr);
        for (const std::string& line : run.traceLines) trace.lines.push_back(MaskSecrets(line, Secrets()));
        if (!quiet)
            for (const std::string& line : run.errorLines) Pane(line);
        if (!quiet && !mayFail && run.errorFlag != 0 && !run.cancelled && !Stopped())
            Fail(run.lastError.empty() ? "a statement failed" : run.lastError);
        SaveLog();
        return {std::move(run.rows), run.errorFlag != 0 || run.cancelled, run.lastError};
    }
    // A side's one connection, in `database`, for a copy that sends on it itself; nullptr with the
    // reason said and counted as a failure. Its database is not known after the copy.
    OdbcConnection* Connection(bool target, const std::string& database) {
        if (GivenUp()) return nullptr;
        TransferRunResult result;
        OdbcTransferContext& side = target ? target_ : source_;
        OdbcConnection* c = side.KeptIn(target ? r.target.connectionString : r.source.connectionString,
                                        database, r.loginTimeout, result);
        side.DatabaseUnknown();
        if (c) return c;
        for (const std::string& line : result.errorLines) Pane(line);
        Fail(result.lastError.empty() ? "the connection failed" : result.lastError);
        return nullptr;
    }
    BatchRows Source(const std::vector<std::string>& lines, const std::string& database = "", bool quiet = false) {
        return Batch(false, lines, database.empty() ? r.sourceDatabase : database, quiet);
    }
    BatchRows Target(const std::vector<std::string>& lines, const std::string& database = "") {
        return Batch(true, lines, database.empty() ? r.targetDatabase : database);
    }

    // Every batch of `lines` on the target; an index that fails is tried once more without
    // "sorted_data", which the target's fresh rows may not satisfy.
    void RunOnTarget(const std::vector<std::string>& lines) {
        for (const std::vector<std::string>& batch : GoBatches(lines)) {
            if (Stopped()) return;
            bool sortedData = false;
            for (const std::string& line : batch)
                sortedData = sortedData || line.find("sorted_data") != std::string::npos;
            BatchRows done = Batch(true, batch, r.targetDatabase, false, nullptr, true, sortedData);
            if (!done.error) continue;
            std::vector<std::string> retry;
            bool sorted = false;
            for (std::string line : batch) {
                for (const char* word : {"with sorted_data,", ",sorted_data", "with sorted_data"}) {
                    size_t at = line.find(word);
                    if (at == std::string::npos) continue;
                    sorted = true;
                    line.erase(at, std::string(word).size());
                    if (std::string(word) == "with sorted_data,") line.insert(at, "with ");
                    break;
                }
                retry.push_back(line);
            }
            if (sorted) Target(retry);
        }
    }

    // One bcp run of the steps that stage catalogue rows on the target: the table named as its bcp
    // reads it, the password on standard input; waited for, its error file read. A run the
    // client-run rule fails (BcpRunFailureLines) and its error file's lines are one failure of the run.
    void Bcp(const BcpTableParts& table, const std::string& direction, const std::string& dataFile,
             const std::vector<std::string>& more, const std::string& errorFile) {
        if (GivenUp()) return;
        Status named;
        const std::vector<std::string> args =
            BcpStagingArgs(r.bcpProgram, r.target.bcp, VersionNumber(r.targetVersion), table, direction,
                           dataFile, more, &named);
        if (!named.ok()) {
            Pane((direction == "out" ? "Error: bcp-out*** " : "Error: bcp-in *** ") + named.message());
            Fail(table.database + ".." + table.table + ": bcp " + direction + " failed");
            return;
        }
        ClientInvocation call{r.bcpProgram, args, r.target.bcp.password + "\n"};
        std::string line = r.bcpProgram;
        for (const std::string& a : args) line += " " + a;
        trace.lines.push_back(line);
        trace.Save();
        const std::filesystem::path err = std::filesystem::path(r.workDir) / errorFile;
        std::error_code ec;
        std::filesystem::remove(err, ec);
        ClientRunOptions options;
        options.workDir = r.workDir;
        options.timeout = r.clientTimeout;
        options.cancel = stop_;
        options.server = r.target.bcp.server;
        options.serverKind = ClientKind::Sybase;
        ClientRunResult run = RunClientCommand(call, options);
        if (run.cancelled || Stopped()) return;
        const std::string prefix =
            args.size() > 1 && args[1] == "out" ? "Error: bcp-out*** " : "Error: bcp-in *** ";
        const std::string what = args.empty() ? std::string() : args[0];
        if (!run.status.ok() && run.exitCode < 0) {
            Pane("Error: bcp not started: " + run.status.message());
            Fail(what + ": bcp not started");
            return;
        }
        std::vector<std::string> lines = BcpRunFailureLines(prefix, what, args.size() > 1 ? args[1] : "", run);
        std::vector<std::string> file;
        if (ReadTextLines(err.string(), file).ok())
            for (const std::string& l : BcpErrorLines(file, prefix)) lines.push_back(l);
        for (const std::string& l : lines) Pane(l);
        if (!lines.empty())
            Fail(NamingUnreached(run, what) + ": bcp " + (args.size() > 1 ? args[1] : "") + " failed");
    }

    bool GivenUp() const { return handover && handover->GivenUp(); }
    RebuildHandover* const handover;

  private:
    RebuildSink& sink_;
    OdbcCancel* cancel_;
    const std::atomic<bool>* stop_;
    OdbcTransferContext source_{TransferCaller::RebuildMain}, target_{TransferCaller::RebuildMain};
    AppendedLinesFile log_{(std::filesystem::path(r.workDir) / "dbshrink.log").string()};
};

// Reads on the source; the lines written run on the target and name their objects for its version.
DdlServer RebuildHost::Server() const {
    return {"SYB", run_.r.sourceVersion, run_.r.sourceDatabase, run_.r.targetVersion};
}

DdlResult RebuildHost::Run(const std::vector<std::string>& batch, const std::string& database) {
    BatchRows rows = run_.Source(batch, database, true);
    DdlResult result;
    if (rows.error) result.status = Status::Error(rows.message.empty() ? "the read failed" : rows.message);
    result.resultSets.push_back(std::move(rows.rows));
    return result;
}

// The lines are run once the generator says which object they were.
Status RebuildHost::EndObject(const std::string& fileName) {
    (void)fileName;
    object_.insert(object_.end(), lines_.begin(), lines_.end());
    lines_.clear();
    return Status::Ok();
}

void RebuildHost::ObjectEnded(const std::string& owner, const std::string& name) {
    std::vector<std::string> lines;
    lines.swap(object_);
    // The block of foreign keys after every table (no owner: it is no table).
    if (owner.empty() && name == "foreign_keys") {
        if (foreignKeys)
            foreignKeys->insert(foreignKeys->end(), lines.begin(), lines.end());
        else
            run_.RunOnTarget(lines);
        return;
    }
    if (!lines.empty()) run_.RunOnTarget(lines);
    if (ended) ended(owner, name);
}

void RebuildHost::Flush() {
    std::vector<std::string> lines;
    lines.swap(object_);
    lines.insert(lines.end(), lines_.begin(), lines_.end());
    lines_.clear();
    if (!lines.empty()) run_.RunOnTarget(lines);
}

// The generators' notes on where an object's file went mean nothing here: nothing is saved.
void RebuildHost::Note(const std::string& line) {
    if (line.rfind("Info: ", 0) == 0) return;
    run_.Pane(line);
    if (line.rfind("Error", 0) == 0) run_.Fail(line.rfind("Error: ", 0) == 0 ? line.substr(7) : line);
}

void RebuildHost::WorkFile(const std::string& name, const std::vector<std::string>& lines) {
    SaveWorkFile(run_.r.workDir, name, lines);
}

bool RebuildHost::StopRequested() { return run_.Stopped(); }

DdlSettings RebuildSettings(const std::string& suffix) {
    DdlSettings s = DdlSettings::Schema(suffix);
    s.useLines = false;
    s.tableCompanions = false;
    return s;
}

std::vector<std::pair<std::string, std::string>> OwnerNames(const std::vector<OdbcRow>& rows) {
    std::vector<std::pair<std::string, std::string>> names;
    for (const OdbcRow& row : rows) {
        if (row.size() < 2 || !row[0] || !row[1]) continue;
        names.emplace_back(Trim(*row[0]), Trim(*row[1]));
    }
    return names;
}

// owner.table as the server of `version` names it.
std::string Qualified(const std::string& version, const std::pair<std::string, std::string>& name) {
    return DdlQualified(DdlServer{"SYB", version, ""}, name.first, name.second);
}

// The rows of owner.table on the server of `version`, as one batch.
std::vector<std::string> CountSql(const std::string& version,
                                  const std::pair<std::string, std::string>& name) {
    return WithQuotedIdentifiers("SYB", VersionNumber(version), {name.first, name.second},
                                 {"select count(1) from " + Qualified(version, name)});
}

}  // namespace

std::string RebuildRefusal(const RebuildRequest& r, const std::string& sourceServer,
                           const std::string& targetServer) {
    if (Trim(r.sourceDatabase).empty()) return "Empty ";
    if (Trim(r.targetName).empty()) return "Select Target DataSource ";
    if (Trim(r.targetDatabase).empty()) return "Empty ";
    const bool sameAddress = !Trim(r.source.host).empty() && SameName(r.source.host, r.target.host) &&
                             Trim(r.source.port) == Trim(r.target.port);
    const bool sameServer = !Trim(sourceServer).empty() && SameName(sourceServer, targetServer);
    if ((sameAddress || sameServer) && SameName(r.sourceDatabase, r.targetDatabase))
        return "The target is the source database itself: choose another target database.";
    return {};
}

RebuildSlot RebuildSlot::TryTake() {
    bool expected = false;
    return RebuildSlot(g_rebuildRunning.compare_exchange_strong(expected, true));
}

RebuildSlot::RebuildSlot(RebuildSlot&& other) noexcept : held_(other.held_) { other.held_ = false; }

RebuildSlot::~RebuildSlot() {
    if (held_) g_rebuildRunning = false;
}

void RebuildHandover::SettingsRead(const TargetSettings& settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    settings_ = settings;
}

void RebuildHandover::SettingsRestored() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!givenUp_) settings_.reset();
}

bool RebuildHandover::GivenUp() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return givenUp_;
}

void RebuildHandover::RunEnded() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!givenUp_) slot_.reset();
}

std::optional<TargetSettings> RebuildHandover::GiveUp() {
    std::lock_guard<std::mutex> lock(mutex_);
    givenUp_ = true;
    return settings_;
}

void RebuildHandover::FreeSlot() {
    std::lock_guard<std::mutex> lock(mutex_);
    slot_.reset();
}

Status RestoreTargetSettings(const RebuildRequest& request, const TargetSettings& settings) {
    OdbcTransferContext context{TransferCaller::RebuildMain};
    const TransferRunResult back = context.Run(
        WithDatabase(request.target.connectionString, ""),
        RestoreTargetSql(request.targetDatabase, settings, VersionNumber(request.targetVersion)),
        request.loginTimeout, nullptr);
    if (back.errorFlag == 0 && !back.cancelled) return Status::Ok();
    std::string why = back.lastError;
    for (const std::string& line : back.errorLines)
        if (line.find(back.lastError) == std::string::npos) why += (why.empty() ? "" : " ") + line;
    return Status::Error(MaskSecrets(why.empty() ? "no answer" : why,
                                     {request.source.bcp.password, request.target.bcp.password}));
}

std::vector<std::vector<std::string>> GoBatches(const std::vector<std::string>& lines) {
    std::vector<std::vector<std::string>> batches;
    std::vector<std::string> current;
    std::string setuser;
    bool quoted = false;
    auto close = [&] {
        std::vector<std::string> words;
        for (const std::string& l : current)
            if (!Trim(l).empty()) words.push_back(Trim(LowerCase(l)));
        const bool onlySetuser = std::all_of(
            words.begin(), words.end(), [](const std::string& t) { return t.rfind("setuser", 0) == 0; });
        if (words.size() == 1 &&
            (words[0] == "set quoted_identifier on" || words[0] == "set quoted_identifier off")) {
            quoted = words[0] == "set quoted_identifier on";
        } else if (!onlySetuser) {
            if (!setuser.empty()) current.insert(current.begin(), setuser);
            if (quoted) current.insert(current.begin(), "set quoted_identifier on");
            batches.push_back(current);
        }
        current.clear();
    };
    for (const ScannedLine& scanned : ScanScript(lines, SqlDialect::TransactSql)) {
        const std::string& line = scanned.text;
        const std::string t = LowerCase(Trim(line));
        if (GoLineCount(scanned)) {
            close();
            continue;
        }
        if (scanned.startsInCode && t.rfind("setuser", 0) == 0) {
            if (Trim(t) == "setuser") {
                close();
                setuser.clear();
            } else {
                close();
                setuser = Trim(line);
            }
            continue;
        }
        current.push_back(line);
    }
    close();
    return batches;
}

namespace {

// The ids as one IN list each of at most 250, so no statement grows past what the server parses.
std::vector<std::string> IdLists(const std::vector<std::string>& ids) {
    std::vector<std::string> lists;
    for (size_t i = 0; i < ids.size(); i += 250) {
        std::string list;
        for (size_t k = i; k < ids.size() && k < i + 250; ++k) list += (list.empty() ? "" : ",") + ids[k];
        lists.push_back("(" + list + ")");
    }
    return lists;
}

}  // namespace

std::vector<std::string> ParkCopiedRowsSql(const std::vector<std::string>& sourceTableIds) {
    std::vector<std::string> sql;
    for (const std::string& list : IdLists(sourceTableIds)) {
        sql.push_back("delete from sysconstraints where tableid in " + list);
        sql.push_back("delete from sysreferences where tableid in " + list + " or reftabid in " + list);
    }
    sql.push_back("update sysprotects set id = -id where id > 0");
    sql.push_back("update sysdepends set id = -id where id > 0");
    sql.push_back("update sysdepends set depid = -depid where depid > 0");
    return sql;
}

std::vector<std::string> TableIdRemapSql(const std::string& s, const std::string& n) {
    return {"update sysprotects set id = " + n + " where id = -" + s,
            "update sysdepends set depid = " + n + " where depid = -" + s,
            "update sysdepends set id = " + n + " where id = -" + s};
}

std::vector<std::string> RenumberStagedSql(const std::vector<std::string>& stagedTables,
                                           const std::string& database, const std::string& o,
                                           const std::string& n) {
    std::vector<std::string> sql;
    for (const std::string& t : stagedTables)
        sql.push_back("update " + t + " set id = " + n + " where id = " + o);
    sql.push_back("update " + database + "..sysprotects set id = -" + n + " where id = -" + o);
    sql.push_back("update " + database + "..sysdepends set id = -" + n + " where id = -" + o);
    sql.push_back("update " + database + "..sysdepends set depid = -" + n + " where depid = -" + o);
    return sql;
}

std::vector<std::string> UnparkSql() {
    return {"update sysprotects set id = -id where id < 0", "update sysdepends set id = -id where id < 0",
            "update sysdepends set depid = -depid where depid < 0"};
}

std::vector<std::string> DropParkedSql() {
    return {"update sysprotects set id = -id where id < 0 and id > -100",
            "delete from sysprotects where id < 0",
            "update sysdepends set id = -id where id < 0 and id > -100",
            "update sysdepends set depid = -depid where depid < 0 and depid > -100",
            "delete from sysdepends where id < 0 or depid < 0"};
}

std::vector<std::string> ParkTriggerTablesSql(const std::string& stagedObjects) {
    return {"update " + stagedObjects + " set deltrig = -deltrig where type = 'TR' and deltrig > 0"};
}

std::vector<std::string> TriggerTableSql(const std::string& stagedObjects, const std::string& s,
                                         const std::string& n) {
    return {"update " + stagedObjects + " set deltrig = " + n + " where type = 'TR' and deltrig = -" + s};
}

std::vector<std::string> TableTriggersSql(const std::string& n, const std::string& insertTrigger,
                                          const std::string& updateTrigger, const std::string& deleteTrigger,
                                          long long disabledBits) {
    const std::string bits = IntToStr(kAseDisabledTriggerBits);
    return {"update sysobjects set instrig = " + insertTrigger + ", updtrig = " + updateTrigger +
            ", deltrig = " + deleteTrigger + ", sysstat2 = (sysstat2 & ~" + bits + ") | " +
            IntToStr(disabledBits & kAseDisabledTriggerBits) + " where id = " + n};
}

std::vector<std::string> LinkedTriggersSql() {
    return {"select user_name(o.uid),o.name,c.constrid,c.colid,c.status,c.error,c.spare2",
            "from sysobjects o, sysconstraints c, sysobjects tr",
            "where o.type = 'U' and c.tableid = o.id and tr.id = c.constrid and tr.type = 'TR'",
            "order by 1,2,4"};
}

std::map<std::string, std::vector<TriggerLink>> LinkedTriggersOf(const std::vector<OdbcRow>& rows) {
    std::map<std::string, std::vector<TriggerLink>> links;
    const auto number = [](const OdbcRow& row, size_t i) -> std::optional<long long> {
        long long value = 0;
        if (i >= row.size() || !row[i] || !TryStrToInt64(Trim(*row[i]), value)) return std::nullopt;
        return value;
    };
    for (const OdbcRow& row : rows) {
        if (row.size() < 2 || !row[0] || !row[1]) continue;
        const auto trigger = number(row, 2), order = number(row, 3), status = number(row, 4);
        if (!trigger || !order || !status) continue;
        links[Trim(*row[0]) + "." + Trim(*row[1])].push_back(
            {*trigger, *order, *status, number(row, 5), number(row, 6)});
    }
    return links;
}

std::vector<std::string> TriggerLinksSql(const std::string& n, const std::vector<TriggerLink>& links) {
    const auto value = [](const std::optional<long long>& v) {
        return v ? IntToStr(*v) : std::string("NULL");
    };
    std::vector<std::string> sql;
    for (const TriggerLink& l : links)
        sql.push_back("insert into sysconstraints (colid,constrid,tableid,error,status,spare2) values (" +
                      IntToStr(l.order) + "," + IntToStr(l.triggerId) + "," + n + "," + value(l.error) +
                      "," + IntToStr(l.status) + "," + value(l.spare) + ")");
    return sql;
}

std::vector<std::string> TableCatalogueCountsSql() {
    // The linked triggers' count reads the same on every version: no sysconstraints row names a
    // trigger before 16.0.
    return {
        "select user_name(o.uid),o.name,",
        "(select count(*) from sysprotects p where p.id = o.id),",
        "(select count(*) from sysconstraints c where c.tableid = o.id),",
        "(select count(*) from sysobjects t where t.type = 'TR' and t.deltrig = o.id),",
        "(select count(*) from syskeys k where k.id = o.id),",
        "o.sysstat2 & " + IntToStr(kAseDisabledTriggerBits) + ",",
        "(select count(*) from sysconstraints c, sysobjects t where c.tableid = o.id and t.id = c.constrid "
        "and t.type = 'TR' and c.status & " +
            IntToStr(kAseDisabledTriggerLink) + " != 0)",
        "from sysobjects o where o.type = 'U' order by 1,2"};
}

const std::vector<std::string>& TableCataloguePartNames() {
    static const std::vector<std::string> names = {
        "grants",      "constraints",       "triggers",
        "common keys", "disabled triggers", "disabled linked triggers"};
    return names;
}

std::vector<std::string> ColumnBindingsSql() {
    return {"select user_name(o.uid),o.name,c.name,isnull(object_name(c.domain),''),",
            "case when c.cdefault = 0 then '' when exists (select 1 from syscomments t where t.id = c.cdefault "
            "and t.colid = 1 and " +
                DeclaredDefaultSql("SYB", "", "t.text") + ") then 'DEFAULT' else object_name(c.cdefault) end",
            "from sysobjects o, syscolumns c",
            "where o.type = 'U' and c.id = o.id and (c.domain != 0 or c.cdefault != 0)", "order by 1,2,3"};
}

std::string ObjectCountLine(const std::string& kind, const std::string& source, const std::string& target) {
    const std::string s = PadLeft(source, 12);
    std::string t = PadLeft(target, 12);
    if (s != t) t += " *****";
    return PadLeft(kind, 5) + "   " + s + "  " + t;
}

std::string RowCountLine(const std::string& table, const std::string& source, const std::string& target) {
    const std::string s = PadLeft(source, 12);
    std::string t = PadLeft(target, 12);
    if (s != t) t += " *****";
    return PadRight(table, 31) + "  " + s + "  " + t;
}

std::vector<std::string> VerificationFailures(const std::vector<CountCheck>& objects,
                                              const std::vector<std::string>& missingIndexes,
                                              const std::vector<CountCheck>& rows,
                                              const std::vector<CountCheck>& tableParts) {
    std::vector<std::string> lines;
    long long objectsShort = 0, rowsShort = 0;
    // A count that did not come back is none; a source count that is no number says nothing short.
    auto shortBy = [](const CountCheck& c) -> long long {
        long long source = 0, target = 0;
        if (!TryStrToInt64(Trim(c.source), source)) return 0;
        if (!Trim(c.target).empty() && !TryStrToInt64(Trim(c.target), target)) return 0;
        return std::max(0LL, source - target);
    };
    auto shown = [](const std::string& count) { return Trim(count).empty() ? std::string("none") : Trim(count); };
    for (const CountCheck& c : objects) {
        if (Trim(c.source) == Trim(c.target)) continue;
        objectsShort += shortBy(c);
        std::string line = "Verification: " + (c.name == "I" ? std::string("indexes") : "objects of kind " + c.name) +
                           ": source " + shown(c.source) + ", target " + shown(c.target);
        if (c.name == "I" && !missingIndexes.empty()) {
            line += "; missing:";
            for (size_t i = 0; i < missingIndexes.size(); ++i) line += (i ? ", " : " ") + missingIndexes[i];
        }
        lines.push_back(line);
    }
    for (const CountCheck& c : rows) {
        if (Trim(c.source) == Trim(c.target)) continue;
        rowsShort += shortBy(c);
        lines.push_back("Verification: table " + c.name + ": source " + shown(c.source) + " rows, target " +
                        shown(c.target));
    }
    for (const CountCheck& c : tableParts) {
        if (Trim(c.source) == Trim(c.target)) continue;
        lines.push_back("Verification: " + c.name + ": source " + shown(c.source) + ", target " +
                        shown(c.target));
    }
    if (lines.empty()) return lines;
    lines.insert(lines.begin(), "Verification: the target is " + IntToStr(objectsShort) + " objects and " +
                                    IntToStr(rowsShort) + " rows short of the source");
    return lines;
}

std::string StagingTable(const std::string& catalogue, const std::string& suffix) {
    return WorkTableName(catalogue + "_t", suffix);
}

std::vector<std::string> DropShrinkTempTable(const std::string& name) {
    return {"if object_id(" + QuotedStr(name) + ") IS NOT NULL", "drop table " + name};
}

namespace {

// A table's rows as INSERT batches (the "Use BCP" box cleared): its column classes read first; the
// copy pairs its columns with the target's by name.
void InsertCopy(RebuildState& run, const std::string& owner, const std::string& table, bool identity) {
    const RebuildRequest& r = run.r;
    BatchRows read = run.Source(ReadColumnTypesSql(TransferMember::Rebuild, "SYB", owner, table,
                                                   r.sourceDatabase, VersionNumber(r.sourceVersion)));
    if (read.error) return;
    ColumnTypes types;
    const Status classed = ReadColumnTypes(read.rows, InitTypeMappings(TransferMember::Rebuild, "SYB"),
                                           MappingModeFor(TransferMember::Rebuild, "SYB", "SYB"),
                                           TransferMember::Rebuild, types);
    for (const std::string& line : types.missing) run.Pane(line);
    if (!classed.ok()) {
        run.Pane("Error: " + owner + "." + table + ": " + classed.message());
        run.Fail(owner + "." + table + ": " + classed.message());
        return;
    }
    TransferTableShape shape;
    shape.owner = owner;
    shape.table = table;
    shape.columns = types.names;
    shape.classes = types.classes;
    shape.identity = identity;
    TransferOptions options;
    options.member = TransferMember::Rebuild;
    options.batchSize = 100;
    options.failedFolder = r.workDir;
    options.loginTimeoutSeconds = r.loginTimeout;
    options.targetDatabase = r.targetDatabase;
    TransferCallbacks callbacks;
    callbacks.line = [&](const TransferLine& line) { run.Pane(line.text); };
    // The source's names as it reads them; the target's INSERTs name the table for the target.
    options.targetVersion = VersionNumber(r.targetVersion);
    std::string select;
    for (const std::string& line :
         WithQuotedIdentifiers("SYB", VersionNumber(r.sourceVersion), {owner, table},
                               {"select * from " + Qualified(r.sourceVersion, {owner, table})}))
        select += (select.empty() ? "" : "\r\n") + line;
    // On the run's own connections: no login a table.
    options.source = run.Connection(false, r.sourceDatabase);
    options.target = run.Connection(true, r.targetDatabase);
    if (!options.source || !options.target) return;
    const TransferReport report = TransferRows(
        WithDatabase(r.source.connectionString, r.sourceDatabase), select, shape, "SYB",
        WithDatabase(r.target.connectionString, r.targetDatabase), options, run.Cancel(), callbacks);
    if (!report.status.ok()) {
        // The copy's own message may already open with "Error: ".
        std::string why = report.status.message();
        if (why.rfind("Error: ", 0) == 0) why.erase(0, 7);
        run.Pane("Error: " + owner + "." + table + ": " + why);
        if (!report.cancelled) run.Fail(owner + "." + table + ": " + why);
    } else if (report.failedRows > 0) {
        run.Fail(owner + "." + table + ": " + IntToStr(report.failedRows) + " rows failed");
    }
    run.Pane("========== Result ============" + table);
    run.Pane("Source Rows: " + IntToStr(report.sourceRows));
    run.Pane("Target Rows: " + IntToStr(report.targetRows));
    run.Pane("Failed Rows: " + IntToStr(report.failedRows));
    run.Pane("End:" + run.Now());
    run.Pane("");
}

// The steps; true when the run reached its end. Work objects and the target's settings are put
// back when it returns, whichever way.
bool RunSteps(RebuildState& run, RebuildSink& sink, const std::atomic<bool>* stop, RebuildOutcome& outcome) {
    const RebuildRequest& r = run.r;
    auto finish = [](bool completed) { return completed; };
    run.Pane("======================Process Start:" + run.Now());
    outcome.message = RebuildRefusal(r, r.source.bcp.server, r.target.bcp.server);
    if (!outcome.message.empty()) return finish(false);
    run.Pane("Source: " + r.sourceName + "." + r.sourceDatabase);
    run.Pane("Target: " + r.targetName + "." + r.targetDatabase);

    // The target's settings as they were, put back at every end.
    BatchRows old = run.Batch(true, TargetSettingsSql(r.targetDatabase), "");
    std::vector<std::vector<std::string>> oldRows;
    for (const OdbcRow& row : old.rows) {
        std::vector<std::string> cells;
        for (size_t i = 0; i < row.size(); ++i) cells.push_back(Cell0(row, i));
        oldRows.push_back(cells);
    }
    const std::optional<TargetSettings> settings = old.error ? std::nullopt : ReadTargetSettings(oldRows);
    if (!settings) {
        outcome.message = "The target's settings could not be read: nothing was changed.";
        run.Pane("Error: " + outcome.message);
        return finish(false);
    }
    if (run.handover) run.handover->SettingsRead(*settings);
    struct Restore {
        RebuildState& run;
        TargetSettings old;
        ~Restore() {
            const BatchRows back = run.Batch(
                true, RestoreTargetSql(run.r.targetDatabase, old, VersionNumber(run.r.targetVersion)), "",
                false, nullptr, false);
            if (!back.error && run.handover) run.handover->SettingsRestored();
        }
    } restore{run, *settings};
    run.Batch(true, PrepareTargetSql(r.targetDatabase, VersionNumber(r.targetVersion)), "");

    // Work objects are dropped at every end, early ones too.
    bool viewsMade = false, stagingMade = false;
    // Rows parked and not yet given their ids name no object here: an early end drops them.
    bool parked = false;
    std::vector<std::string> staged;
    for (const std::string& c : StagedCatalogues()) staged.push_back(StagingTable(c, r.workSuffix));
    struct Cleanup {
        std::function<void()> f;
        ~Cleanup() { f(); }
    } cleanup{[&] {
        if (viewsMade) {
            // The target holds them too: their catalogue rows came with the staged ones.
            std::vector<std::string> views;
            for (const char* t : {"sysobjects", "syscolumns", "syscomments"}) {
                const std::string v = SystemView(t, r.workSuffix);
                views.insert(views.end(),
                             {"if object_id(" + QuotedStr(v) + ") IS NOT NULL", "drop view " + v});
            }
            run.Batch(true, views, r.targetDatabase, false, nullptr, false);
            run.Batch(false, views, r.sourceDatabase, false, nullptr, false);
        }
        if (parked) run.Batch(true, DropParkedSql(), r.targetDatabase, false, nullptr, false);
        if (stagingMade) {
            std::vector<std::string> drops;
            for (const std::string& t : staged) {
                auto d = DropShrinkTempTable(t);
                drops.insert(drops.end(), d.begin(), d.end());
            }
            run.Batch(true, drops, "tempdb", false, nullptr, false);
        }
    }};

    // Row counts of the system tables: the expected rows of the system phase.
    std::map<std::string, std::string> counts;
    auto countTables = [&](const std::vector<std::pair<std::string, std::string>>& names,
                           std::vector<std::pair<std::string, std::string>>* order) {
        counts.clear();
        for (const auto& name : names) {
            if (run.Stopped()) return;
            BatchRows c = run.Source(CountSql(r.sourceVersion, name));
            const std::string key = name.first + "." + name.second;
            if (!c.rows.empty()) counts[key] = Cell0(c.rows.front(), 0);
            if (order) order->push_back({key, c.rows.empty() ? std::string() : Cell0(c.rows.front(), 0)});
        }
    };
    BatchRows sys = run.Source({"select user_name(uid),name from sysobjects where type = 'S' ",
                                "and name not in ('sysprocedures','sysgams','systabstats','sysstatistics',"
                                "'syslogs','syssegments','sysindexes') order by 1,2"});
    countTables(OwnerNames(sys.rows), nullptr);
    auto expected = [&](const std::string& owner, const std::string& table) -> long long {
        auto it = counts.find(owner + "." + table);
        long long n = 1;
        if (it == counts.end() || !TryStrToInt64(Trim(it->second), n)) return 1;
        return n;
    };

    // System rows.
    sink.Phase("Moving System Objects");
    run.Pane("Moving System Objects: " + run.Now());
    auto copyTable = [&](const std::string& owner, const std::string& table, bool systemPhase, bool text,
                         bool identity) -> BulkCopyResult {
        BulkCopyRequest b;
        b.program = r.bcpProgram;
        b.source = r.source.bcp;
        b.target = r.target.bcp;
        b.sourceDatabase = r.sourceDatabase;
        b.targetDatabase = r.targetDatabase;
        b.sourceVersion = VersionNumber(r.sourceVersion);
        b.targetVersion = VersionNumber(r.targetVersion);
        b.table = {owner, table, text, identity};
        if (systemPhase && !BcpLoadsBack(table)) b.table.sourceObject = SystemView(table, r.workSuffix);
        b.systemPhase = systemPhase;
        b.reloadsEmptiedTable = systemPhase && (table == "systypes" || table == "sysprotects");
        b.batchSize = systemPhase ? 1000 : 100;
        b.expectedRows = expected(owner, table);
        b.packetSize = r.packetSize;
        b.workDir = r.workDir;
        b.timeout = r.clientTimeout;
        // A catalogue is emptied only once its rows are out and about to be loaded back.
        auto beforeLoad = [&] {
            if (!b.reloadsEmptiedTable) return true;
            return !run.Target({"delete from " + table}).error;
        };
        // An emptied table's retry is part of its reload: its count is not cancelled either.
        auto targetRows = [&]() -> std::optional<long long> {
            BatchRows c = run.Batch(true, CountSql(r.targetVersion, {owner, table}), r.targetDatabase,
                                    false, nullptr, !b.reloadsEmptiedTable);
            long long n = 0;
            if (c.rows.empty() || !TryStrToInt64(Trim(Cell0(c.rows.front(), 0)), n)) return std::nullopt;
            return n;
        };
        BulkCopyResult copied = RunBulkCopy(b, run.trace, beforeLoad, targetRows, stop);
        for (const std::string& line : copied.paneLines) run.Pane(line);
        if (copied.failed && !copied.cancelled) {
            std::string why =
                copied.paneLines.empty() ? owner + "." + table + ": not copied" : copied.paneLines.front();
            if (why.rfind("Error: ", 0) == 0) why.erase(0, 7);
            run.Fail(why);
        }
        run.SaveLog();
        return copied;
    };
    const auto& systemTables = SystemTables();
    for (size_t i = 0; i < systemTables.size(); ++i) {
        if (run.Stopped()) return finish(false);
        const std::string& table = systemTables[i];
        sink.Progress(static_cast<int>(i + 1), static_cast<int>(systemTables.size()));
        sink.Current("dbo." + table);
        if (!BcpLoadsBack(table)) {
            viewsMade = true;
            const std::string view = SystemView(table, r.workSuffix);
            run.Source(DropViewSql(view));
            run.Source(SystemViewSql(table, view));
        }
        const BulkCopyResult copied = copyTable("dbo", table, true, false, false);
        if (copied.cancelled || run.Stopped()) return finish(false);
        // Every later step builds on the catalogue rows: without them the run cannot go on.
        if (copied.failed) {
            outcome.message = "The system table " + table + " could not be copied: the run stopped.";
            run.Pane("Error: " + outcome.message);
            return finish(false);
        }
    }

    // User datatypes.
    auto typeCounts = [&]() -> std::optional<std::pair<std::string, std::string>> {
        const std::vector<std::string> sql = {"select count(1) from systypes where usertype > 100 "};
        BatchRows t = run.Target(sql);
        BatchRows s = run.Source(sql);
        if (t.error || s.error || t.rows.empty() || s.rows.empty()) return std::nullopt;
        return std::make_pair(Trim(Cell0(s.rows.front(), 0)), Trim(Cell0(t.rows.front(), 0)));
    };
    auto types = typeCounts();
    if (types && types->first != types->second) {
        RebuildHost host(run, RebuildSettings(r.workSuffix), false);
        DdlResult read = host.Run(UserDatatypesSql(host.Server(), "ALL"), r.sourceDatabase);
        if (read.status.ok()) {
            for (const OdbcRow& row : AllRows(read)) {
                const UserDatatype type = UserDatatypeOf(row);
                if (type.name.empty() || type.owner != "dbo") continue;
                run.Target({"IF EXISTS (select * from systypes Where name = " + QuotedStr(type.name) + ")",
                            "Begin", "exec sp_droptype " + QuotedStr(type.name), "End",
                            AddTypeLine(host.Server(), type, true)});
            }
        } else {
            run.Pane("Error: user datatypes not read: " + read.status.message());
        }
        types = typeCounts();
    }
    if (!types) {
        outcome.message = "The user datatypes could not be counted on the source or the target.";
        run.Pane("Error: " + outcome.message);
        return finish(false);
    }
    if (types->first != types->second) {
        outcome.message = "DataTypes Mismatch source " + types->first + " target " + types->second;
        run.Pane(outcome.message);
        return finish(false);
    }
    if (run.Stopped()) return finish(false);

    // Tables, then defaults, rules and keys.
    run.Pane("Moving User Objects: " + run.Now());
    BatchRows ids =
        run.Source({"select user_name(uid),name,id,instrig,updtrig,deltrig,sysstat2 & " +
                        IntToStr(kAseDisabledTriggerBits) + " from sysobjects where type = 'U' order by 2,1"});
    std::map<std::string, std::string> sourceIds, newIds;
    // Each table's insert, update and delete triggers as the source numbers them, and which are
    // disabled.
    std::map<std::string, std::vector<std::string>> sourceTriggers;
    std::map<std::string, long long> disabledTriggers;
    std::vector<std::pair<std::string, std::string>> tables;
    std::vector<std::string> tableIds;
    long long maxId = 0;
    for (const OdbcRow& row : ids.rows) {
        if (row.size() < 3 || !row[0] || !row[1] || !row[2]) continue;
        tables.emplace_back(Trim(*row[0]), Trim(*row[1]));
        const std::string key = tables.back().first + "." + tables.back().second;
        long long id = 0;
        if (!TryStrToInt64(Trim(*row[2]), id)) continue;
        sourceIds[key] = IntToStr(id);
        tableIds.push_back(IntToStr(id));
        sourceTriggers[key] = {IntToStr(CellInt(row, 3)), IntToStr(CellInt(row, 4)),
                               IntToStr(CellInt(row, 5))};
        disabledTriggers[key] = CellInt(row, 6);
        maxId = std::max(maxId, id);
    }
    // From 16.0 a table's second and later triggers of an action are linked by its sysconstraints rows,
    // which go with the copied constraint rows below: read here, put back with the table's links.
    std::map<std::string, std::vector<TriggerLink>> linkedTriggers;
    if (AseLinksTriggersByConstraints(VersionNumber(r.sourceVersion)))
        linkedTriggers = LinkedTriggersOf(run.Source(LinkedTriggersSql()).rows);
    // The copied rows that name a source table are set apart before any table takes an id here.
    run.Target(ParkCopiedRowsSql(tableIds));
    parked = true;
    run.trace.lines.push_back("MaxID " + IntToStr(maxId));
    for (const auto& t : tables) {
        run.trace.lines.push_back(t.first + "." + t.second);
        run.trace.lines.push_back(sourceIds[t.first + "." + t.second]);
    }
    sink.Phase("Moving User Objects ");
    int made = 0;
    sink.Progress(0, static_cast<int>(tables.size()));
    // Rows that go as INSERTs meet the keys the target enforces: those come after the data.
    std::vector<std::string> foreignKeys;
    {
        RebuildHost host(run, RebuildSettings(r.workSuffix), true);
        if (!r.useBcp) host.foreignKeys = &foreignKeys;
        host.ended = [&](const std::string& owner, const std::string& table) {
            sink.Progress(++made, static_cast<int>(tables.size()));
            sink.Current(owner + "." + table);
            BatchRows id = run.Target({"select id,name  from sysobjects where type = 'U' and name = " +
                                       QuotedStr(table) + " and user_name(uid) = " + QuotedStr(owner)});
            if (id.rows.empty()) return;
            const std::string newId = Trim(Cell0(id.rows.back(), 0));
            run.trace.lines.push_back("table newid " + owner + "." + table + "," + newId);
            auto source = sourceIds.find(owner + "." + table);
            long long n = 0;
            if (source == sourceIds.end() || !TryStrToInt64(newId, n)) return;
            newIds[owner + "." + table] = IntToStr(n);
            run.Target(TableIdRemapSql(source->second, IntToStr(n)));
        };
        Status scripted = GetTable(host);
        host.Flush();
        if (!scripted.ok()) {
            outcome.message = "Schema scripting failed";
            run.Pane("Error: Schema scripting failed: " + scripted.message());
            run.Fail("Schema scripting failed: " + scripted.message());
            return finish(false);
        }
    }
    {
        RebuildHost host(run, RebuildSettings(r.workSuffix), false);
        for (const char* kind : {"DEFAULT", "RULE"}) {
            if (run.Stopped()) return finish(false);
            ScriptDefaultsAndRules(host, kind);
            host.Flush();
        }
        // What each table needs after its CREATE TABLE, as the schema window writes it, in its owner's
        // frame: sp_primarykey and sp_bindrule name a table as its owner finds it.
        DdlRun ddl(host);
        for (const auto& t : tables) {
            if (run.Stopped()) return finish(false);
            ddl.Collect();
            RunGenerator([&] { ScriptTableCompanions(ddl, t.first, t.second); });
            ddl.Out(WithSetuser(ddl.server, t.first, ddl.TakeCollected()));
        }
        host.Flush();
    }

    // Procedures, views and triggers: staged in the target's tempdb, renumbered where their ids are
    // taken, then loaded into the target's catalogue.
    const std::vector<std::string>& catalogues = StagedCatalogues();
    stagingMade = true;
    for (size_t i = 0; i < catalogues.size(); ++i) {
        const std::string& c = catalogues[i];
        run.Target(DropShrinkTempTable(staged[i]), "tempdb");
        // tempdb's own procedures stay out: only the columns are wanted.
        std::string select = c == "sysobjects"
                                 ? "select * into " + staged[i] + " from sysobjects where type in ('P','V','TR')"
                                 : "select c.* into " + staged[i] + " from " + c +
                                       " c, sysobjects o where c.id = o.id and o.type in ('P','V','TR')";
        run.Target({select + " and 1 = 0"}, "tempdb");
    }
    for (size_t i = 0; i < catalogues.size(); ++i) {
        if (run.Stopped()) return finish(false);
        const std::string& c = catalogues[i];
        run.Bcp({"tempdb", "", staged[i]}, "in", BcpDataFile(c), {"-e", BcpDataFile(c) + ".in.err"},
                BcpDataFile(c) + ".in.err");
    }
    const std::string& stagedObjects = staged[1];
    std::map<std::string, std::string> renumbered;  // staged id -> the id it took
    BatchRows targetIds = run.Target({"select id from sysobjects where type != 'S' order by 1"});
    for (const OdbcRow& row : targetIds.rows) {
        if (run.Stopped()) return finish(false);
        long long id = 0;
        if (!TryStrToInt64(Trim(Cell0(row, 0)), id)) continue;
        auto taken = [&](long long value) {
            BatchRows found = run.Target({"select id from " + stagedObjects + " where id = " + IntToStr(value)}, "tempdb");
            return !found.error && !found.rows.empty();
        };
        if (!taken(id)) continue;
        long long next = id + 5000;
        while (taken(next) && !run.Stopped()) next += 5000;
        const std::string n = IntToStr(next), o = IntToStr(id);
        const int targetVersion = VersionNumber(r.targetVersion);
        const std::string db = QuoteIdentifier("SYB", r.targetDatabase, targetVersion);
        renumbered[o] = n;
        run.Target(WithQuotedIdentifiers("SYB", targetVersion, {r.targetDatabase},
                                         RenumberStagedSql({staged[1], staged[0], staged[2]}, db, o, n)),
                   "tempdb");
    }
    // Each staged trigger names its table as the target numbers it.
    {
        std::vector<std::string> links = ParkTriggerTablesSql(stagedObjects);
        for (const auto& [key, newId] : newIds)
            for (const std::string& line : TriggerTableSql(stagedObjects, sourceIds[key], newId))
                links.push_back(line);
        run.Target(links, "tempdb");
    }
    for (const std::string& c : {std::string("sysobjects"), std::string("syscolumns"), std::string("syscomments")}) {
        if (run.Stopped()) return finish(false);
        const std::string table = staged[c == "syscolumns" ? 0 : c == "sysobjects" ? 1 : 2];
        run.Bcp({"tempdb", "", table}, "out", BcpDataFile(table), {"-e", BcpDataFile(table) + ".out.err"},
                BcpDataFile(table) + ".out.err");
        run.Bcp({r.targetDatabase, "", c}, "in", BcpDataFile(table),
                {"-b", "1", "-e", BcpDataFile(table) + ".in.err"}, BcpDataFile(table) + ".in.err");
    }
    // Every object has its id here: each table is linked to its triggers, and the rows still parked
    // get their own ids back. Rows that go as INSERTs would fire the triggers (renumber, stamp,
    // audit the copied rows): such a table is linked once its rows are in, or at any end before.
    struct TriggerLinks {
        RebuildState& run;
        std::map<std::string, std::vector<std::string>> pending;  // owner.table: its link
        void Link(const std::string& key) {
            auto it = pending.find(key);
            if (it == pending.end()) return;
            const std::vector<std::string> link = it->second;
            pending.erase(it);
            run.Batch(true, link, run.r.targetDatabase, false, nullptr, false);
        }
        ~TriggerLinks() {
            while (!pending.empty()) Link(pending.begin()->first);
        }
    } links{run, {}};
    for (const auto& [key, newId] : newIds) {
        std::vector<std::string> ids = sourceTriggers[key];
        std::vector<TriggerLink> linked = linkedTriggers[key];
        if (ids.size() != 3 || (ids[0] == "0" && ids[1] == "0" && ids[2] == "0" && linked.empty()))
            continue;
        for (std::string& id : ids)
            if (renumbered.count(id)) id = renumbered[id];
        for (TriggerLink& l : linked) {
            const auto moved = renumbered.find(IntToStr(l.triggerId));
            if (moved != renumbered.end()) TryStrToInt64(moved->second, l.triggerId);
        }
        std::vector<std::string> link =
            TableTriggersSql(newId, ids[0], ids[1], ids[2], disabledTriggers[key]);
        for (const std::string& line : TriggerLinksSql(newId, linked)) link.push_back(line);
        links.pending[key] = link;
        if (r.useBcp) links.Link(key);
    }
    run.Target(UnparkSql());
    parked = false;

    // Table data.
    run.Pane("Moving Data: " + run.Now());
    BatchRows users = run.Source({"select user_name(uid),name from sysobjects where type = 'U'  order by 2"});
    std::vector<std::pair<std::string, std::string>> sourceCounts;
    countTables(OwnerNames(users.rows), &sourceCounts);
    std::set<std::string> textTables, identityTables;
    for (const auto& [set, test] :
         {std::make_pair(&textTables, std::string("t.name in ('text','image','unitext')")),
          std::make_pair(&identityTables, std::string("c.status & 128 = 128"))}) {
        BatchRows marks = run.Source({"select distinct user_name(o.uid),o.name from sysobjects o,syscolumns c,systypes t",
                                      "where o.type = 'U' and c.id = o.id and c.usertype = t.usertype and " + test});
        for (const auto& name : OwnerNames(marks.rows)) set->insert(name.first + "." + name.second);
    }
    const auto dataTables = OwnerNames(users.rows);
    sink.Phase("Moving Data");
    for (size_t i = 0; i < dataTables.size(); ++i) {
        if (run.Stopped()) return finish(false);
        const auto& [owner, table] = dataTables[i];
        const std::string key = owner + "." + table;
        sink.Progress(static_cast<int>(i + 1), static_cast<int>(dataTables.size()));
        const std::string rows = IntToStr(expected(owner, table));
        sink.Current(key + "--->" + rows);
        run.Pane("    " + key + "--->Rows: " + rows + "  " + run.Now());
        if (r.useBcp)
            copyTable(owner, table, false, textTables.count(key) > 0, identityTables.count(key) > 0);
        else if (expected(owner, table) > 0)
            InsertCopy(run, owner, table, identityTables.count(key) > 0);
        links.Link(key);
    }

    // Indexes.
    run.Pane("Moving Indexes: " + run.Now());
    sink.Phase("Moving Indexes ");
    {
        DdlSettings s = RecreateIndexSettings();
        s.workSuffix = r.workSuffix;
        RebuildHost host(run, s, false);
        DdlRun ddl(host);
        for (size_t i = 0; i < dataTables.size(); ++i) {
            if (run.Stopped()) return finish(false);
            sink.Progress(static_cast<int>(i), static_cast<int>(dataTables.size()));
            sink.Current(dataTables[i].first + "." + dataTables[i].second);
            RunGenerator([&] { ScriptIndexesOfTable(ddl, dataTables[i].first, dataTables[i].second); });
            host.Flush();
        }
    }
    if (!foreignKeys.empty() && !run.Stopped()) run.RunOnTarget(foreignKeys);
    if (run.Stopped()) return finish(false);

    // Counts of both sides.
    sink.Phase("Verifing Objects Count");
    run.Pane("=============Verifing Objects Count");
    run.Pane("               Source         Target");
    std::vector<std::pair<std::string, std::string>> sourceKinds;
    std::map<std::string, std::string> targetKinds;
    // What the comparison finds decides the run: every count marked " *****" is a failure.
    std::vector<CountCheck> objectChecks, rowChecks;
    std::vector<std::string> missingIndexes;
    const std::vector<std::string> indexCount = {"select 'I',count(*) from sysindexes where indid > 0 and indid < 251"};
    const std::vector<std::string> kindCount = {"select type,count(*) from sysobjects group by type order by 1"};
    for (const OdbcRow& row : run.Source(indexCount).rows) sourceKinds.push_back({Trim(Cell0(row, 0)), Trim(Cell0(row, 1))});
    for (const OdbcRow& row : run.Target(indexCount).rows) targetKinds[Trim(Cell0(row, 0))] = Trim(Cell0(row, 1));
    if (!sourceKinds.empty() && targetKinds["I"] != sourceKinds.front().second) {
        run.Pane("Missing Indexes");
        const std::vector<std::string> names = {"select name from sysindexes where indid > 0 and indid < 251 order by 1"};
        std::set<std::string> there;
        BatchRows targetNames = run.Target(names);
        for (const OdbcRow& row : targetNames.rows) there.insert(Trim(Cell0(row, 0)));
        if (!targetNames.error)
            for (const OdbcRow& row : run.Source(names).rows)
                if (!there.count(Trim(Cell0(row, 0)))) {
                    missingIndexes.push_back(Trim(Cell0(row, 0)));
                    run.Pane(missingIndexes.back());
                }
    }
    for (const OdbcRow& row : run.Source(kindCount).rows) sourceKinds.push_back({Trim(Cell0(row, 0)), Trim(Cell0(row, 1))});
    for (const OdbcRow& row : run.Target(kindCount).rows) targetKinds[Trim(Cell0(row, 0))] = Trim(Cell0(row, 1));
    for (const auto& [kind, count] : sourceKinds) {
        auto t = targetKinds.find(kind);
        objectChecks.push_back({kind, count, t == targetKinds.end() ? "" : t->second});
        run.Pane(ObjectCountLine(kind, count, objectChecks.back().target));
    }
    sink.Phase("Verifing RowCount");
    run.Pane("=============Verifing RowCount");
    for (size_t i = 0; i < sourceCounts.size() && i < dataTables.size(); ++i) {
        if (run.Stopped()) return finish(false);
        const auto& [name, count] = sourceCounts[i];
        BatchRows t = run.Target(CountSql(r.targetVersion, dataTables[i]));
        rowChecks.push_back({name, count, t.rows.empty() ? "" : Trim(Cell0(t.rows.front(), 0))});
        run.Pane(RowCountLine(name, count, rowChecks.back().target));
    }
    // Each table's grants, constraints and triggers: a table copied without them is no copy.
    sink.Phase("Verifing Grants, Constraints and Triggers");
    run.Pane("=============Verifing Grants, Constraints and Triggers");
    std::vector<CountCheck> partChecks;
    {
        const std::vector<std::string>& parts = TableCataloguePartNames();
        // Cells from `first` on, keyed by the cells before it.
        auto keyed = [](const std::vector<OdbcRow>& rows, size_t first, size_t count) {
            std::map<std::string, std::vector<std::string>> out;
            for (const OdbcRow& row : rows) {
                std::string key;
                for (size_t i = 0; i < first; ++i) key += (i ? "." : "") + Trim(Cell0(row, i));
                std::vector<std::string>& cells = out[key];
                for (size_t i = 0; i < count; ++i) cells.push_back(Trim(Cell0(row, first + i)));
            }
            return out;
        };
        auto compare = [&](const std::map<std::string, std::vector<std::string>>& source,
                           const std::map<std::string, std::vector<std::string>>& target,
                           const std::vector<std::string>& names, bool whole) {
            std::set<std::string> keys;
            for (const auto& [key, cells] : source) keys.insert(key);
            // A binding the target holds and the source does not is a difference too.
            if (whole)
                for (const auto& [key, cells] : target) keys.insert(key);
            for (const std::string& key : keys) {
                const auto s = source.find(key), t = target.find(key);
                for (size_t k = 0; k < names.size(); ++k) {
                    CountCheck check{key + " " + names[k], s == source.end() ? std::string() : s->second[k],
                                     t == target.end() ? std::string() : t->second[k]};
                    if (check.source != check.target)
                        run.Pane(RowCountLine(check.name, check.source, check.target));
                    partChecks.push_back(check);
                }
            }
        };
        compare(keyed(run.Source(TableCatalogueCountsSql()).rows, 2, parts.size()),
                keyed(run.Target(TableCatalogueCountsSql()).rows, 2, parts.size()), parts, false);
        // Each column's rule and default by name: a count of one could not tell a lost binding from
        // another one.
        compare(keyed(run.Source(ColumnBindingsSql()).rows, 3, 2), keyed(run.Target(ColumnBindingsSql()).rows, 3, 2),
                {"rule", "default"}, true);
    }
    for (const std::string& failure :
         VerificationFailures(objectChecks, missingIndexes, rowChecks, partChecks))
        run.Fail(failure);
    return true;
}

}  // namespace

RebuildOutcome RunRebuild(const RebuildRequest& request, RebuildSink& sink, OdbcCancel* cancel,
                          const std::atomic<bool>* stop, RebuildHandover* handover) {
    RebuildOutcome outcome;
    RebuildState run(request, sink, cancel, stop, handover);
    const auto start = std::chrono::steady_clock::now();
    outcome.completed = RunSteps(run, sink, stop, outcome);
    outcome.cancelled = run.Stopped();
    auto elapsed = [&] {
        const long long seconds =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
        return request.elapsed ? request.elapsed() : ElapsedTimeText(seconds);
    };
    // A run that met failures never ends as complete: it lists them.
    auto listFailures = [&] {
        run.Pane(" ");
        run.Pane("======================Process Failed:" + run.Now());
        run.Pane("Failures: " + IntToStr(static_cast<long long>(run.failures.size())));
        for (const std::string& f : run.failures) run.Pane("Error: " + f);
        run.Pane(elapsed());
        sink.Phase("Process Failed");
    };
    if (!run.failures.empty() && (outcome.completed || !outcome.cancelled)) {
        listFailures();
    } else if (outcome.completed) {
        run.Pane(" ");
        run.Pane("======================Process Complete:" + run.Now());
        run.Pane(elapsed());
        sink.Phase("Process Complete");
    } else if (outcome.cancelled) {
        run.Pane("Process Cancelled");
    }
    outcome.failures = run.failures;
    run.SaveLog();
    outcome.pane = run.pane;
    return outcome;
}
