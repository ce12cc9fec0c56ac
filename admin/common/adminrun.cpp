#include "admin/common/adminrun.h"

#include <filesystem>

#include "admin/common/adminlist.h"
#include "admin/common/adminscan.h"
#include "admin/common/adminsql.h"
#include "common/odbc/odbc.h"
#include "common/session/connectionstrings.h"
#include "common/session/serverlocation.h"
#include "common/session/servertype.h"
#include "common/text/secrets.h"
#include "platform/files/files.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"

namespace {

// Rows and statement errors in the order the server sends them.
class AdminSink : public OdbcSink {
  public:
    AdminSink(AdminRunOutcome& out, bool names) : out_(out), names_(names) {}
    void BeginResultSet(const std::vector<ColumnInfo>& columns) override {
        if (!names_) return;
        std::vector<std::string> cells;
        for (const ColumnInfo& c : columns) cells.push_back(c.name);
        Add(std::move(cells));
    }
    bool Row(const OdbcRow& row) override {
        out_.resultLines.push_back(AdminRowLine(row));
        out_.resultCells.push_back(AdminRowCells(row));
        out_.rows.push_back(row);
        return true;
    }
    void Error(const Diagnostic& error) override {
        if (IsInformationalRecord(error)) return;
        Add({StripDriverPrefix(error.message)});
    }

  private:
    // The line for the messages and the readers of a first field; the cells for the grids.
    void Add(std::vector<std::string> cells) {
        std::string line;
        for (size_t i = 0; i < cells.size(); ++i) line += (i ? "^" : "") + cells[i];
        out_.resultLines.push_back(std::move(line));
        out_.resultCells.push_back(std::move(cells));
    }
    AdminRunOutcome& out_;
    bool names_;
};

std::string InDir(const std::string& dir, const std::string& name) {
    return dir.empty() ? name : (std::filesystem::path(dir) / name).string();
}

}  // namespace

std::string AdminRowLine(const OdbcRow& row) {
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) {
        if (i) line += '^';
        if (row[i]) line += *row[i];
    }
    return line;
}

std::vector<std::string> AdminRowCells(const OdbcRow& row) {
    std::vector<std::string> cells;
    cells.reserve(row.size());
    for (const auto& value : row) cells.push_back(value ? *value : "NULL");
    return cells;
}

std::string AdminValue(const OdbcRow& row, size_t i) {
    return i < row.size() && row[i] ? TrimRight(*row[i]) : std::string();
}

namespace {

template <class Names, class Row>
auto EachLine(const ScriptRunResult& run, bool withNames, Names names, Row row) {
    std::vector<decltype(row(OdbcRow{}))> out;
    for (const ScriptResultSet& set : run.resultSets) {
        if (withNames) out.push_back(names(set.columns));
        for (const std::vector<ScriptCell>& cells : set.rows) {
            OdbcRow values;
            for (const ScriptCell& c : cells) values.push_back(c.null ? OdbcValue() : OdbcValue(c.text));
            out.push_back(row(values));
        }
    }
    return out;
}

}  // namespace

std::vector<OdbcRow> AdminRowsOf(const ScriptRunResult& run) {
    return EachLine(
        run, false, [](const std::vector<ColumnInfo>&) { return OdbcRow(); },
        [](const OdbcRow& row) { return row; });
}

std::vector<std::string> AdminLinesOf(const ScriptRunResult& run, bool withNames) {
    return EachLine(
        run, withNames,
        [](const std::vector<ColumnInfo>& columns) {
            std::string line;
            for (size_t i = 0; i < columns.size(); ++i) line += (i ? "^" : "") + columns[i].name;
            return line;
        },
        AdminRowLine);
}

std::vector<std::vector<std::string>> AdminCellsOf(const ScriptRunResult& run, bool withNames) {
    return EachLine(
        run, withNames,
        [](const std::vector<ColumnInfo>& columns) {
            std::vector<std::string> cells;
            for (const ColumnInfo& c : columns) cells.push_back(c.name);
            return cells;
        },
        AdminRowCells);
}

AdminTarget AdminTargetOf(const DataSourceEntry& entry) {
    // Where the target's client entry says it is now.
    DataSourceEntry e = entry;
    std::string service;
    const Status located = EntryWhereNow(e, &service);
    return {e.server,
            e.login,
            e.password,
            e.loginFlags,
            e.host,
            e.port,
            NormaliseVersionOrZero(e.version),
            service,
            located.message()};
}

std::string AdminRunDatabase(bool tempdb, bool useDatabase, const std::string& windowDatabase) {
    if (tempdb) return "tempdb";
    return useDatabase ? windowDatabase : "master";
}

ConnectionInput TargetConnectionInput(const std::string& typeCode, const std::string& driver,
                                      const AdminTarget& t) {
    return {typeCode, driver,  t.loginFlags, t.server,  t.host,
            t.port,   t.login, t.password,   t.version, t.service};
}

AdminRunOutcome AdminOdbcRunner::Run(const AdminOdbcSettings& settings,
                                     const std::vector<std::string>& statements, Mode mode,
                                     OdbcCancel* cancel, std::vector<std::string>* executed) {
    if (mode == Target && !TargetServer.refused.empty()) {
        AdminRunOutcome refused;
        refused.status = 1;
        refused.refused = true;
        refused.boxes = {TargetServer.refused};
        return refused;
    }
    const ConnectionInput target = TargetConnectionInput("SYB", settings.aseDriver, TargetServer);
    const auto connectTo = [&](const std::string& database) {
        return mode == Target
                   ? RegisteredServerConnectionString(target, database, {.databaseAsGiven = true})
                   : settings.sessionConnectionString + ";database=" + ConnValue(database);
    };
    const std::string conn =
        connectTo(AdminRunDatabase(TempdbRunFlag, DatabaseRunFlag, settings.windowDatabase));
    std::vector<std::string> lines = statements;
    const bool wrapped = SingleUserFlag;
    std::vector<std::string> listTrace;
    if (wrapped) {
        SingleUserFlag = false;
        if (!KnownDatabasesSql.empty()) {
            AdminRunOutcome names = RunOnce(connectTo("master"), settings, KnownDatabasesSql, Rows, cancel);
            if (names.status == 1 || names.cancelled) {
                // Without the server's list nothing is wrapped, and the batch does not run unwrapped.
                DatabaseRunFlag = false;
                return names;
            }
            KnownDatabases.clear();
            for (const std::string& line : names.resultLines) {
                const std::vector<std::string> f = SplitAdminFields(line);
                if (!f.empty() && !f[0].empty()) KnownDatabases.push_back(f[0]);
            }
            listTrace = names.traceLines;
        }
        auto wrap = WrapSingleUser(statements, SingleUserDatabase, KnownDatabases, SingleUserVersion);
        if (!wrap) {
            // A name the server does not list never reaches sp_dboption.
            DatabaseRunFlag = false;
            AdminRunOutcome refused;
            refused.status = 1;
            refused.resultLines = {"No database " + SingleUserDatabase + " on the server"};
            return refused;
        }
        lines = *wrap;
    }
    if (executed) {
        executed->clear();
        for (const std::string& l : lines)
            if (UpperCase(l) != "GO") executed->push_back(l);
    }
    AdminRunOutcome out = RunOnce(conn, settings, lines, mode, cancel);
    out.traceLines.insert(out.traceLines.begin(), listTrace.begin(), listTrace.end());
    if (wrapped && (out.status == 1 || out.cancelled)) {
        // The batch stopped before switching back: the database must not stay single-user. After a
        // cancel the switch goes on a connection of its own, which the cancel does not reach.
        AdminRunOutcome back =
            RunOnce(conn, settings, SingleUserBlock(SingleUserDatabase, false, SingleUserVersion), Rows,
                    out.cancelled ? nullptr : cancel);
        out.resultLines.insert(out.resultLines.end(), back.resultLines.begin(), back.resultLines.end());
        out.resultCells.insert(out.resultCells.end(), back.resultCells.begin(), back.resultCells.end());
        out.boxes.insert(out.boxes.end(), back.boxes.begin(), back.boxes.end());
        if (out.cancelled) {
            const std::string stamp = DateTimeToStr(Now());
            std::string why;
            for (const std::string& l : back.resultLines) why += (why.empty() ? "" : " ") + l;
            for (const std::string& b : back.boxes) why += (why.empty() ? "" : " ") + b;
            out.traceLines.push_back(
                back.status == 0 ? stamp + ": Cancelled: " + SingleUserDatabase + " is back to multi-user"
                                 : "Error:" + stamp + ": Cancelled: " + SingleUserDatabase +
                                       " may still be single-user: " + why);
        }
    }
    DatabaseRunFlag = false;
    return out;
}

AdminRunOutcome AdminOdbcRunner::RunOnce(const std::string& conn, const AdminOdbcSettings& settings,
                                         const std::vector<std::string>& statements, Mode mode,
                                         OdbcCancel* cancel) {
    AdminRunOutcome out;
    if (settings.trace) out.traceLines.push_back("dbadmin " + MaskSecrets(conn));
    OdbcScriptRunner runner;
    AdminSink sink(out, mode == WithNames);
    const ScriptRunResult r = runner.RunToSink(statements, OdbcScriptRunner::Choice::Own, conn,
                                               settings.loginTimeout, sink, cancel);
    out.status = r.status == 1 ? 1 : 0;
    out.cancelled = r.cancelled;
    out.refused = r.refused;
    // A refused connection: its records as boxes, only the driver's words (the messages of the
    // runner carry the statements too).
    if (r.refused) {
        for (const std::string& e : r.errorLines) out.boxes.push_back("error1 " + e);
    }
    if (r.cancelled) {
        out.resultLines.push_back("Cancelled");
        out.resultCells.push_back({"Cancelled"});
    }
    return out;
}

AdminClientOutcome RunAdminClient(const AdminClientRequest& request, const ClientRunOptions& options) {
    AdminClientOutcome out;
    ClientScriptRequest r;
    r.login = request.login;
    r.login.kind = ClientKind::Sybase;
    if (request.onTarget) {
        r.login.login = request.target.login;
        r.login.password = request.target.password;
        r.login.server = request.target.server;
        r.ownLogin = true;
    }
    r.statements = request.statements;
    r.scriptFile = request.scriptFile;
    r.outputFile = request.outputFile;
    r.separator = request.onTarget ? "~" : "^";
    ScriptFraming framing;
    framing.kind = ClientKind::Sybase;
    framing.terminateOnlyWhenOpen = true;
    r.framing = framing;
    r.filter = AdminOutputFilter(r.separator);
    // A failed "use" must not leave the action to the login's default database.
    r.leadingSwitch = true;
    const ClientRunResult run = RunClientScript(r, options);
    out.commandLine = run.commandLine;
    if (request.trace) out.traceLines.push_back("dbadmin ocqry " + run.commandLine);
    out.resultLines = run.lines;
    if (!run.status.ok()) {
        out.failed = true;
        out.startFailed = true;
        out.actionText = run.status.message();
    } else if (run.error) {
        out.failed = true;
        // A client that wrote no output says why on its console (its error lines).
        out.actionText = AdminActionErrorText(run.lines.empty() ? run.errorLines : run.lines);
        if (run.switchFailed)
            out.actionText =
                std::string(kSwitchFailedLine) + " (" + r.login.server + ")\r\n" + out.actionText;
    }
    if (!request.keepFiles) {
        // The output may hold a password hash read from syslogins.
        DeleteFileIfExists(InDir(options.workDir, request.scriptFile));
        DeleteFileIfExists(InDir(options.workDir, request.outputFile));
    }
    return out;
}
