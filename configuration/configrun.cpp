#include "configuration/configrun.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "common/client/clientoutput.h"
#include "common/gridsort/gridhandlers.h"
#include "common/odbc/oraclesql.h"
#include "common/session/clientlogin.h"
#include "common/session/connectionstrings.h"
#include "common/session/serverlocation.h"
#include "common/session/servertype.h"
#include "common/session/sessionrecord.h"
#include "common/sqltext/sqltext.h"
#include "common/text/fields.h"
#include "common/text/secrets.h"
#include "configuration/configsql.h"
#include "platform/text/strings.h"
#include "platform/ui/stringgrid.h"

namespace {

// Values as the servers hold them, blanks at their ends aside: "/u01/Audit" is not "/u01/audit".
std::vector<std::string> NormalisedRow(const std::vector<std::string>& row) {
    std::vector<std::string> out;
    out.reserve(row.size());
    for (const std::string& v : row) out.push_back(Trim(v));
    return out;
}

ClientRunOptions RunOptions(const ConfigRunContext& context, const std::atomic<bool>* cancel) {
    ClientRunOptions options;
    options.workDir = context.workDir;
    options.cancel = cancel;
    return options;
}

// isql's filter for the listings: the frame, the heading underline, count and blank lines go; an
// error line of the client (a framed data row never is one) stays and marks the run.
OutputFilter ListingFilter() {
    OutputFilter filter = RunScriptFilter(ClientKind::Sybase, "^");
    filter.dropBlank = true;
    return filter;
}

std::vector<std::string> Masked(const std::vector<std::string>& lines,
                                const std::vector<std::string>& secrets) {
    std::vector<std::string> out;
    for (const std::string& l : lines) out.push_back(MaskSecrets(l, secrets));
    return out;
}

// An ODBC run's messages as the windows show them: a refused connection as the driver's own text,
// statement errors after "Error:1> ".
void OdbcMessages(const ScriptRunResult& run, ConfigRunResult& out,
                  const std::vector<std::string>& secrets) {
    if (run.cancelled) {
        out.cancelled = true;
        out.failed = true;
        out.messages.push_back("Cancelled");
        return;
    }
    if (run.status == 0) return;
    out.failed = true;
    for (const std::string& l : run.errorLines)
        out.messages.push_back(MaskSecrets(run.refused ? l : "Error:1> " + l, secrets));
    if (out.messages.empty()) out.messages.push_back(MaskSecrets(run.errorText, secrets));
}

// A client run's outcome as a table, or why there is none.
ConfigRunResult ClientTable(const ClientRunResult& run, const std::vector<std::string>& secrets) {
    ConfigRunResult out;
    if (run.cancelled) {
        out.cancelled = out.failed = true;
        out.messages.push_back("Cancelled");
    } else if (!run.status.ok()) {
        out.failed = true;
        out.messages.push_back(MaskSecrets(run.status.message(), secrets));
    } else if (run.error) {
        out.failed = true;
        out.messages = Masked(run.errorLines.empty() ? run.lines : run.errorLines, secrets);
    } else {
        out.tables.push_back(TableFromClientLines(run.lines));
    }
    return out;
}

}  // namespace

std::vector<ConfigTable> TablesFromResultSets(const std::vector<ScriptResultSet>& sets) {
    std::vector<ConfigTable> tables;
    for (const ScriptResultSet& set : sets) {
        if (set.columns.empty()) continue;
        ConfigTable t;
        for (const ColumnInfo& c : set.columns) t.titles.push_back(Trim(c.name));
        for (const auto& row : set.rows) {
            std::vector<std::string> cells;
            for (const ScriptCell& cell : row) cells.push_back(Trim(cell.text));
            t.rows.push_back(std::move(cells));
        }
        tables.push_back(std::move(t));
    }
    return tables;
}

ConfigTable TableFromClientLines(const std::vector<std::string>& lines) {
    ConfigTable t;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string> cells = SplitFields(lines[i], "^");
        if (i == 0)
            t.titles = std::move(cells);
        else
            t.rows.push_back(std::move(cells));
    }
    return t;
}

void FillConfigGrid(StringGrid& grid, const std::vector<ConfigTable>& tables) {
    grid.BeginUpdate();
    grid.Clear();
    size_t width = 1;
    int rows = 0;
    for (const ConfigTable& t : tables) {
        width = std::max(width, t.titles.size());
        for (const auto& r : t.rows) width = std::max(width, r.size());
        rows += 1 + static_cast<int>(t.rows.size());
    }
    grid.SetColCount(static_cast<int>(width) + 1);
    grid.SetRowCount(std::max(rows, 2));
    int at = 0;
    for (const ConfigTable& t : tables) {
        grid.SetCells(0, at, "");
        for (size_t c = 0; c < t.titles.size(); ++c)
            grid.SetCells(static_cast<int>(c) + 1, at, t.titles[c]);
        ++at;
        for (size_t r = 0; r < t.rows.size(); ++r, ++at) {
            grid.SetCells(0, at, std::to_string(r + 1));
            for (size_t c = 0; c < t.rows[r].size(); ++c)
                grid.SetCells(static_cast<int>(c) + 1, at, t.rows[r][c]);
        }
    }
    FinishGridLayout(grid, std::max(rows, 2));
    grid.EndUpdate();
}

RowDifference DiffConfigRows(const std::vector<std::vector<std::string>>& current,
                             const std::vector<std::vector<std::string>>& target) {
    std::map<std::vector<std::string>, int> inCurrent, inTarget;
    for (const auto& r : current) ++inCurrent[NormalisedRow(r)];
    for (const auto& r : target) ++inTarget[NormalisedRow(r)];
    RowDifference d;
    for (const auto& r : current)
        if (!inTarget.count(NormalisedRow(r))) d.onlyCurrent.push_back(r);
    for (const auto& r : target)
        if (!inCurrent.count(NormalisedRow(r))) d.onlyTarget.push_back(r);
    return d;
}

namespace {

std::string TitleKey(const std::string& title) {
    std::string key;
    for (char c : Trim(title))
        if (c != '_' && c != ' ') key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// A column that says what a version allows or starts from (ASE's and Replication Server's default,
// SQL Server's range, Oracle's "is the default" flag), not what the server is set to: two versions
// of one kind differ there while the setting is the same.
bool DefaultOrRangeColumn(const std::string& key) {
    return key == "defvalue" || key == "defaultvalue" || key == "minimum" || key == "maximum" ||
           key == "isdefault";
}

}  // namespace

ConfigDifference DiffConfigTables(const ConfigTable& current, const ConfigTable& target) {
    ConfigDifference d;
    std::vector<std::string> currentKeys, targetKeys;
    for (const std::string& t : current.titles) currentKeys.push_back(TitleKey(t));
    for (const std::string& t : target.titles) targetKeys.push_back(TitleKey(t));
    // The value columns both have, by their place on each side; the first is the setting's name. A
    // layout shared by two versions is compared by setting too: a setting one side lacks is named.
    std::vector<std::pair<size_t, size_t>> shared;
    for (size_t c = 1; c < currentKeys.size(); ++c)
        for (size_t t = 1; t < targetKeys.size(); ++t)
            if (currentKeys[c] == targetKeys[t] && !DefaultOrRangeColumn(currentKeys[c]))
                shared.emplace_back(c, t);
    auto cell = [](const std::vector<std::string>& row, size_t i) {
        return i < row.size() ? Trim(row[i]) : std::string();
    };
    // A setting's name is the same whatever its letter case; its values are compared as they stand.
    auto nameKey = [&](const std::vector<std::string>& row) { return UpperCase(cell(row, 0)); };
    std::map<std::string, std::vector<size_t>> targetRows;
    for (size_t r = 0; r < target.rows.size(); ++r) targetRows[nameKey(target.rows[r])].push_back(r);
    std::set<std::string> currentNames;
    std::vector<char> targetMatched(target.rows.size(), 0);
    for (const auto& row : current.rows) {
        currentNames.insert(nameKey(row));
        const auto found = targetRows.find(nameKey(row));
        if (found == targetRows.end()) {
            d.rows.onlyCurrent.push_back(row);
            d.onlyCurrentNames.push_back(cell(row, 0));
            continue;
        }
        bool anySame = false;
        for (const size_t r : found->second) {
            bool same = true;
            for (const auto& [c, t] : shared) same = same && cell(row, c) == cell(target.rows[r], t);
            if (same) targetMatched[r] = 1;
            anySame = anySame || same;
        }
        if (!anySame) d.rows.onlyCurrent.push_back(row);
    }
    for (size_t r = 0; r < target.rows.size(); ++r) {
        if (targetMatched[r]) continue;
        d.rows.onlyTarget.push_back(target.rows[r]);
        if (!currentNames.count(nameKey(target.rows[r])))
            d.onlyTargetNames.push_back(cell(target.rows[r], 0));
    }
    return d;
}

ClientScriptRequest RssdNameRequest(const ClientLogin& rep, const std::string& scriptFile,
                                    const std::string& outputFile) {
    ClientScriptRequest r;
    r.login = rep;
    r.ownLogin = true;
    r.statements = {kRssdNameCommand};
    r.scriptFile = scriptFile;
    r.outputFile = outputFile;
    return r;
}

RssdLogin LookUpRssdConnection(const ConfigRunContext& context, const ClientLogin& rep,
                               const std::atomic<bool>* cancel) {
    const ClientRunResult run =
        RunClientScript(RssdNameRequest(rep, context.session.WorkSqlFile, context.session.WorkOutFile),
                        RunOptions(context, cancel));
    RssdLogin rssd;
    if (run.cancelled) {
        rssd.error = "Cancelled";
    } else if (!run.status.ok()) {
        rssd.error = MaskSecrets(run.status.message(), {rep.password});
    } else if (run.error) {
        rssd.error =
            "The RSSD of " + rep.server + " cannot be found: " +
            MaskSecrets(FirstErrorMessage(run.errorLines), {rep.password});
    } else {
        rssd = ReadRssdLogin(run.lines, context.dataSrc, context.aseDriver, rep.server);
        if (rssd.ok && (Trim(rssd.host).empty() || Trim(rssd.port).empty())) {
            rssd.ok = false;
            rssd.error = "The registered data server " + rssd.server + " of the RSSD of " + rep.server +
                         " has no host and port.";
        }
    }
    if (!rssd.ok && rssd.error.empty()) rssd.error = "The RSSD of " + rep.server + " cannot be found.";
    return rssd;
}

ConfigRunContext WorkbenchRunContext(const SessionCopy& session) {
    ConfigRunContext c;
    c.session = session;
    if (FData) {
        c.login = SessionClientLogin(session, *FData);
        c.isql = FData->IsqlSlot;
        c.aseDriver = FData->AseDriverSlot;
        c.mssDriver = FData->MssDriverSlot;
        c.oraDriver = FData->OraDriverSlot;
        c.loginTimeout = FData->LoginTimeout;
        c.workDir = FData->InstallDirSlot;
    }
    if (FParams) c.dataSrc = FParams->MDataSrc;
    return c;
}

ConfigRunResult RunConfigListing(const ConfigRunContext& context, OdbcCancel* odbcCancel,
                                 const std::atomic<bool>* cancel) {
    ConfigRunResult out;
    const std::string& kind = context.session.TypeCode;
    const int version = VersionNumber(context.session.Version);
    const ConfigStatements sql = ConfigSql(ConfigPurpose::Listing, kind, version);
    if (!sql.error.empty()) {
        out.failed = true;
        out.messages.push_back(sql.error);
        return out;
    }
    std::string connection = context.session.ConnStr;
    std::vector<std::string> secrets = {context.session.Password};
    if (kind == "REP") {
        if (!context.login) {
            out.failed = true;
            out.messages.push_back("No client is set up for this session.");
            return out;
        }
        out.rssd = LookUpRssdConnection(context, *context.login, cancel);
        if (!out.rssd.ok) {
            out.failed = true;
            out.cancelled = out.rssd.error == "Cancelled";
            out.messages.push_back(out.rssd.error);
            return out;
        }
        connection = out.rssd.connectionString + ";database=" + ConnValue(out.rssd.database);
        secrets.push_back(out.rssd.password);
    }
    const std::vector<std::string> lines = kind == "ORA" ? OracleExecutableLines(sql.lines) : sql.lines;
    OdbcScriptRunner runner;
    const ScriptRunResult run =
        runner.Run(lines, OdbcScriptRunner::Choice::Own, connection, context.loginTimeout, odbcCancel);
    OdbcMessages(run, out, secrets);
    // After a statement error the results the batch still delivered are shown.
    out.tables = TablesFromResultSets(run.resultSets);
    return out;
}

namespace {

ClientScriptRequest AseClientRequest(const ConfigRunContext& context, ConfigPurpose purpose) {
    ClientScriptRequest r;
    if (context.login) r.login = *context.login;
    r.headings = true;
    const std::string& db = context.session.Database;
    // The listing reads master's tables by their full names; a database goes into "use" only plain.
    if (IsPlainIdentifier(db)) r.database = db;
    r.statements = ConfigSql(purpose, "SYB", VersionNumber(context.session.Version)).lines;
    r.scriptFile = context.session.WorkSqlFile;
    r.outputFile = context.session.WorkOutFile;
    r.filter = ListingFilter();
    r.readsOnly = true;
    return r;
}

}  // namespace

ClientScriptRequest CacheListingRequest(const ConfigRunContext& context) {
    return AseClientRequest(context, ConfigPurpose::Cache);
}

ClientScriptRequest ExtractRequest(const ConfigRunContext& context) {
    return AseClientRequest(context, ConfigPurpose::Extract);
}

ConfigRunResult RunConfigClient(const ConfigRunContext& context, const ClientScriptRequest& request,
                                const std::atomic<bool>* cancel) {
    if (!context.login) {
        ConfigRunResult out;
        out.failed = true;
        out.messages.push_back("No client is set up for this session.");
        return out;
    }
    if (request.statements.empty()) {
        ConfigRunResult out;
        out.failed = true;
        out.messages.push_back(UnreadableVersionMessage());
        return out;
    }
    return ClientTable(RunClientScript(request, RunOptions(context, cancel)), {context.session.Password});
}

ConfigRunResult RunComparisonSide(const ConfigRunContext& context, const std::string& kind, int version,
                                  const std::string& connectionString, const RssdLogin& rssd,
                                  OdbcCancel* odbcCancel, const std::atomic<bool>* cancel) {
    const ConfigStatements sql = ConfigSql(ConfigPurpose::Comparison, kind, version, rssd.database);
    if (!sql.error.empty()) {
        ConfigRunResult out;
        out.failed = true;
        out.messages.push_back(sql.error);
        return out;
    }
    if (kind == "REP") {
        ClientScriptRequest r;
        r.login.kind = ClientKind::Sybase;
        r.login.program = context.isql;
        r.login.server = rssd.server;
        r.login.login = rssd.login;
        r.login.password = rssd.password;
        r.ownLogin = true;
        r.headings = true;
        r.statements = sql.lines;
        r.scriptFile = context.session.WorkSqlFile;
        r.outputFile = context.session.WorkOutFile;
        r.filter = ListingFilter();
        return ClientTable(RunClientScript(r, RunOptions(context, cancel)), {rssd.password});
    }
    ConfigRunResult out;
    const std::vector<std::string> lines = kind == "ORA" ? OracleExecutableLines(sql.lines) : sql.lines;
    OdbcScriptRunner runner;
    const ScriptRunResult run = runner.Run(lines, OdbcScriptRunner::Choice::Own, connectionString,
                                           context.loginTimeout, odbcCancel);
    OdbcMessages(run, out, {});
    if (!out.failed) out.tables = TablesFromResultSets(run.resultSets);
    return out;
}

std::string TargetConnectionString(const ConfigRunContext& context, const DataSourceEntry& registered,
                                   std::string* refusal) {
    const std::string type = TypeCodeOf(registered.serverGroup);
    const std::string driver = type == "SQL"   ? context.mssDriver
                               : type == "ORA" ? context.oraDriver
                                               : context.aseDriver;
    ConnectionInput in;
    if (Status located = EntryConnectionInput(registered, driver, in); !located.ok()) {
        if (refusal) *refusal = located.message();
        return {};
    }
    return RegisteredServerConnectionString(in, "");
}

ClientLogin TargetRepLogin(const ConfigRunContext& context, const DataSourceEntry& entry) {
    ClientLogin login;
    login.kind = ClientKind::RepServer;
    login.program = context.isql;
    login.server = entry.server;
    login.login = entry.login;
    login.password = entry.password;
    return login;
}

namespace {

// A side whose RSSD cannot be found has no rows to give.
ConfigRunResult NoRssd(const RssdLogin& rssd) {
    ConfigRunResult out;
    out.failed = true;
    out.cancelled = rssd.error == "Cancelled";
    out.messages.push_back(rssd.error);
    return out;
}

}  // namespace

ComparisonResult RunComparison(const ConfigRunContext& context, const DataSourceEntry& target,
                               OdbcCancel* odbcCancel, const std::atomic<bool>* cancel) {
    ComparisonResult out;
    const bool rep = context.session.TypeCode == "REP";
    RssdLogin currentRssd, targetRssd;
    if (rep) {
        if (!context.login) {
            out.current.failed = true;
            out.current.messages.push_back("No client is set up for this session.");
            return out;
        }
        currentRssd = LookUpRssdConnection(context, *context.login, cancel);
        if (!currentRssd.ok) {
            out.current = NoRssd(currentRssd);
            out.cancelled = out.current.cancelled;
            return out;
        }
    }
    const std::string& kind = context.session.TypeCode;
    out.current = RunComparisonSide(context, kind, VersionNumber(context.session.Version), context.session.ConnStr,
                                    currentRssd, odbcCancel, cancel);
    if (out.current.cancelled || (cancel && cancel->load())) {
        out.cancelled = true;
        return out;
    }
    if (rep) {
        targetRssd = LookUpRssdConnection(context, TargetRepLogin(context, target), cancel);
        if (!targetRssd.ok) {
            out.target = NoRssd(targetRssd);
            out.cancelled = out.target.cancelled;
            return out;
        }
    }
    std::string refusal;
    const std::string targetConnection =
        rep ? std::string() : TargetConnectionString(context, target, &refusal);
    if (!refusal.empty()) {
        out.target.failed = true;
        out.target.messages.push_back(refusal);
        return out;
    }
    // The target is read with the statement of its own version: a 2000 server has no
    // sys.configurations, an ASE 12.0 no parent column.
    // A registered version that does not read leaves the current side's statement.
    int targetVersion = VersionNumber(NormaliseVersionOrZero(target.version));
    if (targetVersion == 0) targetVersion = VersionNumber(context.session.Version);
    out.target = RunComparisonSide(context, kind, targetVersion, targetConnection, targetRssd, odbcCancel, cancel);
    out.cancelled = out.target.cancelled;
    return out;
}

void FillDiffGrid(StringGrid& grid, const std::string& name, bool failed,
                  const std::vector<std::string>& titles,
                  const std::vector<std::vector<std::string>>& rows) {
    grid.BeginUpdate();
    grid.Clear();
    size_t width = titles.size();
    for (const auto& r : rows) width = std::max(width, r.size());
    grid.SetColCount(static_cast<int>(width) + 1);
    grid.SetRowCount(static_cast<int>(rows.size()) + 2);
    grid.SetCells(0, 0, failed ? name + " (failed)" : name);
    for (size_t c = 0; c < titles.size(); ++c) grid.SetCells(static_cast<int>(c) + 1, 0, titles[c]);
    for (size_t r = 0; r < rows.size(); ++r) {
        grid.SetCells(0, static_cast<int>(r) + 1, std::to_string(r + 1));
        for (size_t c = 0; c < rows[r].size(); ++c)
            grid.SetCells(static_cast<int>(c) + 1, static_cast<int>(r) + 1, Trim(rows[r][c]));
    }
    FitColumns(grid, PlainCellWidth);
    grid.SetFixedRows(1);
    grid.SetFixedCols(0);
    grid.EndUpdate();
}
