#include "monitoring/monitorrun.h"

#include "common/client/clientoutput.h"
#include "common/odbc/cellformat.h"
#include "common/text/secrets.h"
#include "common/odbc/oraclesql.h"
#include "platform/text/strings.h"

namespace {

std::string Join(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

}  // namespace

void MonitorLinesSink::BeginResultSet(const std::vector<ColumnInfo>& columns) {
    sawResult = true;
    columns_ = columns;
    if (!headings_) return;
    std::vector<std::string> names;
    for (const ColumnInfo& c : columns) names.push_back(c.name);
    lines.push_back(Join(names, "^"));
    nulls.emplace_back(names.size(), false);
    cells.push_back(std::move(names));
}

bool MonitorLinesSink::Row(const OdbcRow& row) {
    std::vector<std::string> row_;
    std::vector<bool> marks;
    for (const OdbcValue& v : row) marks.push_back(!v);
    nulls.push_back(std::move(marks));
    for (size_t i = 0; i < row.size(); ++i)
        row_.push_back(headings_ && i < columns_.size() ? FormatCell(columns_[i], row[i])
                                                         : (row[i] ? *row[i] : std::string("NULL")));
    lines.push_back(Join(row_, "^"));
    cells.push_back(std::move(row_));
    return true;
}

void MonitorLinesSink::Message(const Diagnostic& message) {
    const std::string text = StripDriverPrefix(message.message);
    messages.push_back(text);
    if (keepMessages_) {
        lines.push_back(text);
        cells.push_back({text});
        nulls.push_back({false});
    }
}

void MonitorLinesSink::Error(const Diagnostic& error) {
    const std::string text = StripDriverPrefix(error.message);
    if (!IsInformationalRecord(error)) errors.push_back("Error:2 > " + text);
}

namespace {

MonitorRunResult Finish(MonitorLinesSink& sink, const OdbcRunResult& run) {
    MonitorRunResult out;
    out.cancelled = run.cancelled;
    out.lines = std::move(sink.lines);
    out.cells = std::move(sink.cells);
    out.nulls = std::move(sink.nulls);
    out.errors = std::move(sink.errors);
    if (!run.status.ok()) {
        bool shown = false;
        for (const Diagnostic& d : run.diagnostics) {
            if (IsInformationalRecord(d)) continue;
            out.errors.push_back("Error:2 > " + StripDriverPrefix(d.message));
            shown = true;
        }
        if (run.diagnostics.empty() && !run.cancelled) {
            out.errors.push_back("Error:2 > " + run.status.message());
            shown = true;
        }
        out.connectionLost = run.linkLost || HasLinkFailure(run.diagnostics);
        // A DBCC or showplan run whose only errors are its own notices still shows what it wrote.
        if (shown || run.cancelled) {
            out.status = 1;
            return out;
        }
    }
    out.status = sink.sawResult ? 0 : 2;
    return out;
}

}  // namespace

MonitorRunResult RunMonitorOdbc(const std::string& connectionString, int loginTimeout, const std::string& sql,
                                bool headings, OdbcCancel* cancel, bool keepMessages) {
    OdbcConnection connection;
    return RunMonitorOdbcOn(connection, connectionString, loginTimeout, sql, headings, cancel, keepMessages);
}

MonitorRunResult RunMonitorOdbcOn(OdbcConnection& connection, const std::string& connectionString,
                                  int loginTimeout, const std::string& sql, bool headings, OdbcCancel* cancel,
                                  bool keepMessages) {
    MonitorLinesSink sink(headings, keepMessages);
    if (!connection.connected()) {
        const Status st = connection.Connect(connectionString, loginTimeout);
        if (!st.ok()) {
            MonitorRunResult out;
            out.status = 1;
            for (const Diagnostic& d : connection.diagnostics())
                out.errors.push_back("Connection Error: " + StripDriverPrefix(d.message));
            if (out.errors.empty()) out.errors.push_back("Connection Error: " + st.message());
            out.connectionLost = true;
            return out;
        }
        for (const Diagnostic& d : connection.messages()) sink.Message(d);
        sink.lines.clear();
        sink.cells.clear();
    }
    if (Trim(sql).empty()) return MonitorRunResult{};
    const OdbcRunResult run = connection.Execute(sql, sink, cancel);
    MonitorRunResult out = Finish(sink, run);
    if (out.connectionLost) connection.Disconnect();
    return out;
}

std::optional<std::string> ClientStartError(const std::vector<std::string>& lines, bool loginWord) {
    for (size_t i = 0; i < lines.size() && i < 3; ++i) {
        const std::string u = Trim(UpperCase(lines[i]));
        const std::string six = u.substr(0, 6);
        if (six == "INVALI" || six == "CT_CON" || six == "DB-LIB" || (loginWord && six == "LOGIN ") ||
            u.rfind("ORA-", 0) == 0) {
            const size_t colon = lines[i].rfind(':');
            return colon == std::string::npos ? lines[i] : lines[i].substr(colon + 1);
        }
    }
    return std::nullopt;
}

std::string MonitorStatementText(const std::vector<std::string>& lines, const std::string& kind) {
    return Join(kind == "ORA" ? OracleExecutableLines(lines) : lines, "\r\n");
}

MonitorRunResult RunOnMonitoredServer(const MonitorTarget& t, const std::vector<std::string>& lines,
                                      bool headings, const RssdLogin* rssd, WorkerStop& stop) {
    if (t.server.kind != "REP" && !rssd)
        return RunMonitorOdbc(t.connectionString, t.loginTimeout, MonitorStatementText(lines, t.server.kind),
                              headings, &stop.odbc);
    MonitorRunResult out;
    ClientScriptRequest req;
    if (rssd) {
        req.login.kind = ClientKind::Sybase;
        req.login.program = t.isql;
        req.login.login = rssd->login;
        req.login.password = rssd->password;
        req.login.server = rssd->server;
        req.ownLogin = true;
        req.database = rssd->database;
        req.readsOnly = true;
        req.filter = LoadFilter(ClientKind::Sybase);
    } else if (t.client) {
        req.login = *t.client;
        req.filter = LoadFilter(ClientKind::RepServer);
    } else {
        out.status = 1;
        out.errors.push_back("Unable to Execute: no client for this server");
        return out;
    }
    req.statements = lines;
    req.headings = headings;
    req.scriptFile = t.scriptFile;
    req.outputFile = t.outputFile;
    ClientRunOptions options;
    options.workDir = t.workDir;
    options.cancel = &stop.flag;
    const ClientRunResult r = RunClientScript(req, options);
    out.cancelled = r.cancelled;
    if (ClientRunFailed(r)) {
        out.status = 1;
        for (const std::string& line : ClientFailureLines(r))
            out.errors.push_back(MaskSecrets(line, {req.login.password}));
        return out;
    }
    out.lines = r.lines;
    out.status = 0;
    if (const auto error = ClientStartError(out.lines, false)) {
        out.status = 1;
        out.errors.push_back("error:" + MaskSecrets(*error, {req.login.password}));
    }
    return out;
}

namespace {

std::string JoinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
    return text;
}

}  // namespace

RefreshOutcome::Shown RefreshOutcome::Done(const std::string& time, const std::vector<std::string>& notes) {
    failing_ = false;
    Shown shown{"Last Refresh: " + time, time, true, {}};
    const std::string text = JoinedLines(notes);
    if (text != notes_) shown.box = text;
    notes_ = text;
    return shown;
}

RefreshOutcome::Shown RefreshOutcome::Failed(const std::vector<std::string>& errors) {
    Shown shown{"Refresh failed", {}, false, {}};
    if (!failing_) shown.box = JoinedLines(errors);
    failing_ = true;
    // After the outage the notes are news again.
    notes_.clear();
    return shown;
}

RefreshOutcome::Shown RefreshOutcome::Cancelled() { return {"Cancelled", {}, false, {}}; }
