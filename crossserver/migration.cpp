#include "crossserver/migration.h"

#include <algorithm>
#include <cstring>

#include "common/odbc/oraclesql.h"
#include "common/odbc/prepared.h"
#include "common/session/connectionstrings.h"
#include "common/session/serverlocation.h"
#include "common/session/servertype.h"
#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "common/text/secrets.h"
#include "common/transfer/columnreaders.h"
#include "common/transfer/dblists.h"
#include "common/transfer/odbctransfer.h"
#include "common/transfer/targetswitch.h"
#include "common/transfer/targettable.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace {

const char* const kNoteFailure = " if @@error != 0 select @sts = 1";

bool IsTsqlKind(const std::string& kind) {
    const std::string k = TransferKind(kind);
    return k == "SYB" || k == "SQL";
}

bool IsOracleKind(const std::string& kind) { return TransferKind(kind) == "ORA"; }

// SQL Server names the table in brackets whatever it holds.
std::string Bracketed(const std::string& name) {
    return "[" + StringReplace(name, "]", "]]", ReplaceAll) + "]";
}

// A name as the server of the kind and normalised `version` (0: not known) reads it.
std::string Part(const std::string& kind, const std::string& name, int version) {
    return TargetIdentifier(TransferKind(kind), name, version);
}

// The batch with "set quoted_identifier on" at its head where an ASE before 15.0 takes one of `names`
// in double quotes.
std::vector<std::string> Naming(const std::string& kind, int version, const std::vector<std::string>& names,
                                const std::vector<std::string>& batch) {
    return WithQuotedIdentifiers(TransferKind(kind), version, names, batch);
}

std::vector<std::string> WithoutGo(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    // A value's line that reads "go" lies in a literal and stays.
    for (const ScannedLine& l : ScanScript(lines, SqlDialect::TransactSql)) {
        if (GoLineCount(l) == 0) kept.push_back(l.text);
    }
    return kept;
}

// One statement list on a connection the run holds; Oracle statements one by one without their
// terminators. Rows of every result, errors as the target's answer gives them.
bool RunOn(OdbcConnection& connection, const std::vector<std::string>& lines, bool oracle,
           OdbcCancel* cancel, std::vector<OdbcRow>& rows, std::vector<std::string>& errors) {
    std::vector<std::vector<std::string>> statements;
    if (oracle) {
        for (const auto& s : SplitStatements(lines)) statements.push_back(OracleExecutableLines(s));
    } else {
        statements.push_back(WithoutGo(lines));
    }
    for (const auto& statement : statements) {
        CollectingSink sink;
        OdbcRunOptions options;
        options.continueAfterError = true;
        const OdbcRunResult run = connection.Execute(JoinCrLf(statement), sink, cancel, options);
        for (auto& set : sink.resultSets) {
            for (auto& row : set.rows) {
                for (OdbcValue& v : row) {
                    if (v) *v = TrimValueRight(*v);
                }
                rows.push_back(std::move(row));
            }
        }
        errors = TargetErrors(run);
        if (run.cancelled && errors.empty()) errors.push_back("The run was cancelled.");
        if (!errors.empty()) return false;
    }
    return true;
}

// A count as the server wrote it; -1 when it is none.
long long WholeNumber(const std::string& text) {
    try {
        return StrToInt64(text);
    } catch (...) {
        return -1;
    }
}

bool Lost(const OdbcRunResult& run) {
    for (const Diagnostic& d : run.diagnostics) {
        if (d.state.rfind("08", 0) == 0) return true;
    }
    return false;
}

}  // namespace

std::string MigrationKindWord(const std::string& code) {
    if (code == "SYB") return "SYBASE";
    if (code == "SQL") return "SQLSERVER";
    if (code == "ORA") return "ORACLE";
    return {};
}

MigrationListQuery MigrationListSql(MigrationList list, const std::string& kind,
                                    const std::string& database, const std::string& owner, int version) {
    const bool oracle = kind == "ORA";
    // The owners objects have: schemas on SQL Server 2005 and later.
    const std::string owned = ObjectOwnerSql(kind, version, "uid");
    const std::string ownersSql =
        "select distinct " + WholeNameSql(kind, owned) + " from sysobjects where type='U' order by 1";
    switch (list) {
        case MigrationList::SourceDatabases:
        case MigrationList::TargetDatabases:
            return {ListDatabasesOrTablespacesSql(kind), ""};
        case MigrationList::SourceOwners:
        case MigrationList::TargetOwners:
            if (oracle) return {{"select distinct username from dba_users order by 1;"}, ""};
            if (database.empty()) return {};
            if (list == MigrationList::TargetOwners) return {{ownersSql}, database};
            return {
                Naming("SYB", version, {database}, {UseDatabaseSql("SYB", database, version), ownersSql}),
                database};
        case MigrationList::SourceTables:
        case MigrationList::TargetTables:
            if (oracle) {
                return {
                    {"select table_name from dba_tables where owner=" + QuotedStr(owner) + " order by 1;"},
                    ""};
            }
            // Whole names: a cut one would read, truncate or fill another table.
            return {{"select " + WholeNameSql(kind, "name") + " from sysobjects where type='U'" +
                         (list == MigrationList::SourceTables ? " " : ""),
                     "and " + owned + "=" + SqlLiteral(kind, owner) + " order by 1"},
                    database};
    }
    return {};
}

std::string MigrationTargetConnection(const DataSourceEntry& entry, const std::string& kindWord,
                                      const std::string& aseDriver, const std::string& mssDriver,
                                      const std::string& oraDriver, const std::string& database,
                                      std::string* refusal) {
    const std::string code = TransferKind(Trim(kindWord));
    if (MigrationKindWord(code) != Trim(kindWord)) return {};
    // The kind chosen reads its own client file.
    DataSourceEntry kindOf = entry;
    kindOf.serverGroup = ServerGroupOf(code);
    ConnectionInput in;
    const std::string driver = code == "SYB" ? aseDriver : code == "SQL" ? mssDriver : oraDriver;
    if (Status located = EntryConnectionInput(kindOf, driver, in); !located.ok()) {
        if (refusal) *refusal = located.message();
        return {};
    }
    return RegisteredServerConnectionString(in, database);
}

Status CheckMigrationChoices(const MigrationChoices& c, size_t& batchSize) {
    const struct {
        const std::string& text;
        std::string message;
    } checks[] = {
        {c.sourceDatabase, "Empty " + c.sourceDatabaseCaption},
        {c.sourceOwner, "Empty " + c.sourceOwnerCaption},
        {c.sourceTable, "Select Source Table "},
        {c.targetKind, "Select Target ServerType "},
        {c.targetDataSource, "Select Target DataSource "},
        {c.targetServer, "Select Target DataSource "},
        {c.targetOwner, "Select " + c.targetOwnerCaption},
        {c.targetTable, "Select Target Table "},
    };
    for (const auto& check : checks) {
        if (Trim(check.text).empty()) return Status::Error(check.message);
    }
    int size = 0;
    if (!TryStrToInt(Trim(c.batchSize), size))
        return Status::Error("'" + c.batchSize + "' is not a valid integer value");
    if (size < 1) return Status::Error("BatchSize must be a whole number from 1");
    if (c.truncate && SameText(Trim(c.sourceServer), Trim(c.targetServer)) &&
        SameText(c.sourceKind, c.targetKind) &&
        MayBeSameTable(TargetTableOf(c.sourceKind, c.sourceVersion, c.sourceDatabase, c.sourceOwner,
                                     c.sourceTable),
                       TargetTableOf(c.targetKind, c.targetVersion, c.targetDatabase, c.targetOwner,
                                     c.targetTable))) {
        return Status::Error(
            "The target table is the source table: Truncate Table would empty it before it is "
            "read");
    }
    batchSize = static_cast<size_t>(size);
    return Status::Ok();
}

std::string MigrationSourceSelect(const MigrationChoices& c) {
    const int v = c.sourceVersion;
    const std::string kind = Trim(c.sourceKind);
    if (kind == "ORACLE")
        return "select * from " + Part(kind, c.sourceOwner, v) + "." + Part(kind, c.sourceTable, v) + ";";
    if (kind == "SYBASE") {
        std::string select;
        for (const std::string& line :
             Naming(kind, v, {c.sourceDatabase, c.sourceOwner, c.sourceTable},
                    {"select * from " + Part(kind, c.sourceDatabase, v) + "." +
                     Part(kind, c.sourceOwner, v) + "." + Part(kind, c.sourceTable, v)}))
            select += (select.empty() ? "" : "\r\n") + line;
        return select;
    }
    if (kind == "SQLSERVER")
        return "select * from " + Part(kind, c.sourceDatabase, v) + "." + Part(kind, c.sourceOwner, v) +
               "." + Bracketed(c.sourceTable);
    return {};
}

std::string MigrationTargetName(const std::string& kindWord, const std::string& owner,
                                const std::string& table, int version) {
    return Part(kindWord, owner, version) + "." + Part(kindWord, table, version);
}

std::vector<std::string> MigrationIdentitySql(const MigrationChoices& c) {
    const std::string db = Part(c.targetKind, c.targetDatabase, c.targetVersion);
    std::vector<std::string> lines = {"select convert(int,a.status &0x80)",
                                      "From " + db + "..syscolumns a," + db + "..systypes b," + db +
                                          "..sysobjects c ,master..spt_values mmv",
                                      "where c.type in ('U') and a.id = c.id and a.usertype = b.usertype",
                                      "and c.name = " + SqlLiteral(c.targetKind, c.targetTable),
                                      "and " + ObjectOwnerSql(c.targetKind, c.targetVersion, "c.uid") +
                                          " =" + SqlLiteral(c.targetKind, c.targetOwner),
                                      "and mmv.low = b.type",
                                      "and mmv.type = 'J'"};
    if (Trim(c.targetKind) != "SYBASE") lines.push_back("and a.xtype = b.xtype");
    return Naming(c.targetKind, c.targetVersion, {c.targetDatabase}, lines);
}

std::vector<std::string> MigrationForeignKeySql(const MigrationChoices& c) {
    return EnabledForeignKeysSql(c.targetOwner, c.targetTable);
}

std::string MigrationConstraintSql(const MigrationChoices& c, const std::string& table,
                                   const std::string& constraint, bool disable) {
    return ForeignKeySwitchSql(c.targetOwner, table, constraint, disable);
}

std::string MigrationTruncateSql(const MigrationChoices& c) {
    const std::string sql = "truncate table " + MigrationTargetName(c.targetKind, c.targetOwner,
                                                                    c.targetTable, c.targetVersion);
    return IsOracleKind(c.targetKind) ? sql + ";" : sql;
}

FrameOptions MigrationFrame(const MigrationChoices& c, bool identity) {
    FrameOptions frame;
    frame.version = c.targetVersion;
    frame.table = c.targetTable;
    frame.identity = identity;
    if (IsTsqlKind(c.targetKind)) {
        // Unqualified, the line names the login's own table of that name, not the chosen owner's.
        frame.identityName =
            MigrationTargetName(c.targetKind, c.targetOwner, c.targetTable, c.targetVersion);
        frame.leading = UseDatabaseLines(TransferKind(c.targetKind), c.targetDatabase, c.targetVersion);
        frame.leading.insert(frame.leading.end(), {"set nocount on", "go"});
        frame.goAfterQuotedIdentifier = true;
    }
    return frame;
}

MigrationReport RunMigration(const MigrationPlan& plan, OdbcCancel* cancel, const std::atomic<bool>* stop,
                             const MigrationLine& line) {
    MigrationReport report;
    const MigrationChoices& c = plan.choices;
    auto say = [&](const std::string& text, bool red = false) {
        if (line) line({text, red});
    };
    auto fail = [&](const std::string& why) {
        report.status = Status::Error(why);
        say(why, true);
        return report;
    };
    const bool sourceOracle = IsOracleKind(c.sourceKind);
    const bool targetOracle = IsOracleKind(c.targetKind);
    const bool tsql = IsTsqlKind(c.targetKind);

    // The source's columns and their classes.
    OdbcTransferContext source(TransferCaller::Migration);
    const std::string sourceConnection =
        sourceOracle ? plan.sourceConnection : WithDatabase(plan.sourceConnection, c.sourceDatabase);
    const TransferRunResult columns = RunMigrationQuery(
        source, sourceConnection,
        ReadColumnTypesSql(TransferMember::Migration, c.sourceKind, c.sourceOwner, c.sourceTable,
                           sourceOracle ? std::string() : c.sourceDatabase, c.sourceVersion),
        sourceOracle, plan.loginTimeoutSeconds, cancel);
    if (columns.errorFlag) {
        for (const std::string& e : columns.errorLines) say(e, true);
        return fail("Error: the source table's columns could not be read.");
    }
    ColumnTypes types;
    const Status classed = ReadColumnTypes(
        columns.rows, plan.mappings, MappingModeFor(TransferMember::Migration, c.sourceKind, c.targetKind),
        TransferMember::Migration, types);
    if (!classed.ok()) return fail("Error: " + classed.message());
    report.mappingMessages = types.missing;
    for (const std::string& m : types.missing) say(m, true);
    if (types.names.empty())
        return fail("Error: the source table " + c.sourceOwner + "." + c.sourceTable + " has no columns.");

    // The one target connection of the run.
    auto target = std::make_shared<MigrationTarget>();
    target->kind = c.targetKind;
    target->folder = plan.folder;
    target->table = c.targetTable;
    const Status connected = target->connection.Connect(plan.targetConnection, plan.loginTimeoutSeconds);
    if (!connected.ok()) {
        for (const Diagnostic& d : target->connection.diagnostics())
            say("E:1 > " + MaskSecrets(StripDriverPrefix(d.message)), true);
        return fail("Error: the target could not be reached.");
    }
    OdbcConnection& connection = target->connection;

    bool arrays = false;
    if (plan.sender == MigrationPlan::Sender::ByDriver) {
        OdbcPreparedStatement probe;
        arrays = probe.Prepare(connection, targetOracle ? "select 1 from dual" : "select 1").ok() &&
                 probe.TakesArrays();
    }
    report.arrays = arrays;

    bool identity = false;
    std::vector<OdbcRow> rows;
    std::vector<std::string> errors;
    auto answer = [&](const char* what) {
        for (const std::string& e : errors) say("Error: 2 > " + MaskSecrets(e), true);
        return fail(std::string("Error: ") + what);
    };
    if (tsql) {
        if (!RunOn(connection, MigrationIdentitySql(c), false, cancel, rows, errors))
            return answer("the target's identity test failed.");
        for (const OdbcRow& r : rows) {
            int flag = 0;
            if (!r.empty() && r[0] && TryStrToInt(Trim(*r[0]), flag) && flag > 0) identity = true;
        }
    }
    // What runs once just before the first block, and what undoes it at the end, each undoing step
    // with what it switches on.
    std::vector<std::vector<std::string>> setup, restore;
    struct Undone {
        std::string what, table, key;  // key: a foreign key's name
    };
    std::vector<Undone> restored;
    if (arrays && tsql)
        setup.push_back(
            Naming(c.targetKind, c.targetVersion, {c.targetDatabase},
                   {UseDatabaseSql(TransferKind(c.targetKind), c.targetDatabase, c.targetVersion)}));
    if (c.switchConstraints && targetOracle) {
        rows.clear();
        if (!RunOn(connection, MigrationForeignKeySql(c), true, cancel, rows, errors))
            return answer("the target's constraints could not be read.");
        for (const OdbcRow& r : rows) {
            if (r.size() < 2 || !r[0] || !r[1]) continue;
            setup.push_back({MigrationConstraintSql(c, *r[1], *r[0], true)});
            restore.push_back({MigrationConstraintSql(c, *r[1], *r[0], false)});
            restored.push_back({"the foreign key " + *r[0], *r[1], *r[0]});
        }
    }
    if (c.switchConstraints && (tsql || targetOracle)) {
        // The enabled triggers, each by name: a trigger that numbers or stamps rows would rewrite the
        // copied ones, and one the DBA disabled is never named, so it stays disabled.
        const std::string word = TransferKind(c.targetKind);
        rows.clear();
        if (!RunOn(connection, TargetTriggersSql(word, c.targetVersion, c.targetOwner, c.targetTable),
                   targetOracle, cancel, rows, errors))
            return answer("the target's triggers could not be read.");
        for (const TargetTrigger& t : TargetTriggersOf(rows)) {
            if (t.disabled) continue;
            setup.push_back(
                TargetTriggerSwitchSql(word, c.targetVersion, c.targetOwner, c.targetTable, t, true));
            restore.push_back(
                TargetTriggerSwitchSql(word, c.targetVersion, c.targetOwner, c.targetTable, t, false));
            restored.push_back(
                {"the trigger " + MigrationTargetName(c.targetKind, t.owner, t.name, c.targetVersion),
                 c.targetTable, ""});
        }
    }
    if (c.truncate) {
        say(MigrationTruncateSql(c));
        setup.push_back(targetOracle ? OracleExecutableLines({MigrationTruncateSql(c)})
                                     : Naming(c.targetKind, c.targetVersion, {c.targetOwner, c.targetTable},
                                              {MigrationTruncateSql(c)}));
    }
    if (arrays && identity)
        setup.push_back(Naming(
            c.targetKind, c.targetVersion, {c.targetOwner, c.targetTable},
            {"set identity_insert " +
             MigrationTargetName(c.targetKind, c.targetOwner, c.targetTable, c.targetVersion) + " on"}));

    target->frame = MigrationFrame(c, identity);
    TransferOptions options;
    options.member = TransferMember::Migration;
    options.sender = arrays ? TransferSender::ParameterArrays : TransferSender::TextBatches;
    options.batchSize = plan.batchSize;
    options.failedFolder = plan.folder;
    options.quotedIdentifierOff = tsql;
    options.loginTimeoutSeconds = plan.loginTimeoutSeconds;
    options.retryFailedRows = false;
    options.setupBatches = setup;
    options.batchLeading = target->frame.leading;
    options.identityName = target->frame.identityName;
    options.goAfterQuotedIdentifier = target->frame.goAfterQuotedIdentifier;
    options.target = &connection;
    options.stopAfterBatch = stop;
    options.messageLines = true;
    options.targetDatabase = tsql ? c.targetDatabase : std::string();
    options.targetVersion = c.targetVersion;
    // The source's names: the copy pairs them with the target's columns by name.
    TransferTableShape shape;
    shape.owner = c.targetOwner;
    shape.table = c.targetTable;
    shape.columns = types.names;
    shape.classes = types.classes;
    shape.identity = identity;
    std::string select = MigrationSourceSelect(c);
    if (sourceOracle) select = JoinCrLf(OracleExecutableLines({select}));
    TransferCallbacks callbacks;
    callbacks.line = [&](const TransferLine& l) { say(l.text, l.red); };
    const TransferReport copied = TransferRows(sourceConnection, select, shape, c.targetKind,
                                               plan.targetConnection, options, cancel, callbacks);
    report.sourceRows = copied.sourceRows;
    report.targetRows = copied.targetRows;
    report.failedRows = copied.failedRows;
    // A copy that ended on a failure (a lost connection) never sent the rows read after it: they
    // did not go in either. A refused copy sent none: none failed.
    if (!copied.status.ok() && !copied.cancelled && !copied.refused)
        report.failedRows = std::max(report.failedRows, copied.sourceRows - copied.targetRows);
    report.failedFiles = copied.failedFiles;
    target->continuation = copied.continuation;
    report.stopped = copied.stopped;
    report.cancelled = copied.cancelled;
    report.status = copied.status;

    // Switched back on whatever became of the rows; a cancel still gets its own statement's chance.
    // What stays off fails the run, named, with the rows that break a key.
    if (copied.setupRan) {
        OdbcCancel restoreCancel;
        for (size_t i = 0; i < restore.size(); ++i) {
            rows.clear();
            if (RunOn(connection, restore[i], false, &restoreCancel, rows, errors)) continue;
            for (const std::string& e : errors) say("Error: 2 > " + MaskSecrets(e), true);
            const Undone& u = restored[i];
            const std::string table =
                MigrationTargetName(c.targetKind, c.targetOwner, u.table, c.targetVersion);
            long long orphans = -1;
            std::string parent;
            std::vector<std::string> ignored;
            std::vector<OdbcRow> columns, count;
            if (!u.key.empty() && RunOn(connection, ForeignKeyColumnsSql(c.targetOwner, u.key), true,
                                        &restoreCancel, columns, ignored)) {
                parent = ForeignKeyParent(columns);
                const std::vector<std::string> sql = OrphanRowsSql(c.targetOwner, u.table, columns);
                if (!sql.empty() && RunOn(connection, sql, true, &restoreCancel, count, ignored) &&
                    !count.empty() && !count[0].empty() && count[0][0])
                    orphans = WholeNumber(Trim(*count[0][0]));
            }
            report.leftDisabled.push_back(MaskSecrets(LeftDisabledMessage(
                u.what, table, errors.empty() ? std::string() : errors.front(), orphans, parent)));
            say(report.leftDisabled.back(), true);
        }
        if (!report.leftDisabled.empty() && report.status.ok())
            report.status = Status::Error(report.leftDisabled.front());
    }
    if (copied.stopped) say("Stopped");
    if (!copied.status.ok()) say(MaskSecrets(copied.status.message()), true);
    if (!report.failedFiles.empty() && !copied.stopped && !copied.cancelled) report.target = target;
    return report;
}

TransferRunResult RunMigrationQuery(OdbcTransferContext& context, const std::string& connectionString,
                                    const std::vector<std::string>& lines, bool oracle,
                                    int loginTimeoutSeconds, OdbcCancel* cancel) {
    if (!oracle) return context.Run(connectionString, lines, loginTimeoutSeconds, cancel);
    TransferRunResult all;
    for (const auto& statement : SplitStatements(lines)) {
        TransferRunResult one =
            context.Run(connectionString, OracleExecutableLines(statement), loginTimeoutSeconds, cancel);
        for (auto& r : one.rows) all.rows.push_back(std::move(r));
        for (auto& e : one.errorLines) all.errorLines.push_back(std::move(e));
        for (auto& m : one.messages) all.messages.push_back(std::move(m));
        if (all.lastError.empty()) all.lastError = one.lastError;
        all.cancelled = all.cancelled || one.cancelled;
        all.refused = all.refused || one.refused;
        all.errorFlag = std::max(all.errorFlag, one.errorFlag);
        if (all.errorFlag) break;
    }
    return all;
}

std::vector<std::string> MigrationFinalLines(const MigrationReport& report, const std::string& endTime) {
    std::vector<std::string> lines = {
        "========== Final Result ============", "Source Rows: " + std::to_string(report.sourceRows),
        "Target Rows: " + std::to_string(report.targetRows),
        "Failed Rows: " + std::to_string(report.failedRows)};
    lines.insert(lines.end(), report.leftDisabled.begin(), report.leftDisabled.end());
    lines.push_back("End:" + endTime);
    return lines;
}

bool ReadFailedBlock(const std::vector<std::string>& lines, const std::string& kindWord,
                     std::vector<RowStatement>& rows) {
    rows.clear();
    const bool tsql = IsTsqlKind(kindWord);
    const bool oracle = IsOracleKind(kindWord);
    size_t start = 0;
    if (tsql || oracle) {
        const std::string opening = tsql ? "begin tran xx" : "begin";
        while (start < lines.size() && LowerCase(Trim(lines[start])) != opening) ++start;
        if (start == lines.size()) return false;
        ++start;
    } else {
        if (lines.empty() || LowerCase(lines[0]).rfind("insert into ", 0) != 0) return false;
        for (size_t i = 0; i + 1 < lines.size(); i += 2) rows.push_back({lines[i], lines[i + 1]});
        return true;
    }
    for (size_t i = start; i + 1 < lines.size(); i += 2) {
        const std::string head = Trim(lines[i]);
        const std::string values = Trim(lines[i + 1]);
        auto closing = [](const std::string& l) {
            return l == "select @sts=@@error" || l == "commit;" || l.rfind("if (@sts=0)", 0) == 0;
        };
        if (closing(head) || closing(values)) break;
        std::string v = lines[i + 1];
        if (tsql && v.size() >= std::strlen(kNoteFailure) &&
            v.compare(v.size() - std::strlen(kNoteFailure), std::string::npos, kNoteFailure) == 0)
            v.resize(v.size() - std::strlen(kNoteFailure));
        if (oracle && !v.empty() && v.back() == ';') v.pop_back();
        rows.push_back({lines[i], v});
    }
    return true;
}

RetryReport RetryFailedBlocks(MigrationTarget& target, const std::vector<std::string>& files,
                              OdbcCancel* cancel, const std::atomic<bool>* stop,
                              const MigrationLine& line) {
    RetryReport report;
    auto say = [&](const std::string& text, bool red = false) {
        if (line) line({text, red});
    };
    FailedFileNames again(target.folder, ".FailedAgain.");
    bool ended = false;
    for (const std::string& name : files) {
        if (ended) break;
        std::string text;
        const Status read = ReadFileText(again.Path(name), text);
        if (!read.ok()) {
            say("Error: " + name + ": " + read.message(), true);
            continue;
        }
        // A value's line breaks are inside its literal: its statement reads back whole.
        const std::vector<std::string> lines = StatementFileLines(text, target.kind);
        std::vector<RowStatement> rows;
        if (!ReadFailedBlock(lines, target.kind, rows)) {
            say(name + ": no block of rows in the file, skipped");
            continue;
        }
        for (const RowStatement& row : rows) {
            if ((stop && stop->load()) || (cancel && cancel->cancelled())) {
                ended = true;
                say("Stopped");
                break;
            }
            const std::vector<std::string> block = FrameBatch(target.kind, {row}, target.frame);
            CollectingSink sink;
            OdbcRunOptions options;
            options.continueAfterError = true;
            const OdbcRunResult run =
                target.connection.Execute(JoinCrLf(WithoutGo(block)), sink, cancel, options);
            ++report.retried;
            const std::vector<std::string> errors = TargetErrors(run);
            if (errors.empty()) {
                ++report.recovered;
                continue;
            }
            if (IsTsqlKind(target.kind)) {
                CollectingSink ignored;
                target.connection.Execute("if @@trancount > 0 rollback tran", ignored, nullptr, options);
            }
            ++report.failedAgain;
            const std::string again_name = again.Next(target.table);
            const Status saved = SaveFailedStatement(again.Path(again_name), block, errors);
            if (saved.ok()) {
                report.failedFiles.push_back(again_name);
                say("Failed SQL Saved to File: " + again_name, true);
            } else {
                say("Error: " + saved.message(), true);
            }
            for (const std::string& e : errors) say(MaskSecrets(e));
            if (run.cancelled || Lost(run)) {
                ended = true;
                break;
            }
        }
    }
    // The rows it put in are numbered past as the copy's were.
    for (const auto& sql :
         report.recovered > 0 ? target.continuation : std::vector<std::vector<std::string>>{}) {
        CollectingSink sink;
        OdbcRunOptions options;
        options.continueAfterError = true;
        const OdbcRunResult run = target.connection.Execute(JoinCrLf(sql), sink, nullptr, options);
        for (const std::string& e : TargetErrors(run))
            say("Error: the numbering of " + target.table +
                    " could not be set past the rows: " + MaskSecrets(e),
                true);
    }
    say("Retried: " + std::to_string(report.retried) + ", recovered: " + std::to_string(report.recovered) +
        ", failed again: " + std::to_string(report.failedAgain));
    return report;
}
