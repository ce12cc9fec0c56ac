#include "common/transfer/odbctransfer.h"

#include "common/session/connectionstrings.h"
#include "common/sqltext/sqlscan.h"
#include "common/sqltext/sqltext.h"
#include "common/text/secrets.h"
#include "platform/text/strings.h"

TransferProfile ProfileFor(TransferCaller caller) {
    TransferProfile p;
    p.connectPrefix = "E:1 > ";
    switch (caller) {
        case TransferCaller::RebuildMain:
            p.connectPrefix = "Error: > ";
            p.statementPrefix = "Error:- > ";
            p.batchPrefix = "Error:- > ";
            break;
        case TransferCaller::RebuildCopy:
            p.statementPrefix = "Error: 21 > ";
            p.batchPrefix = "Error: 22 > ";
            p.connectionPrefix = "Error: 23 > ";
            break;
        case TransferCaller::Migration:
            p.statementPrefix = "Error: 2 > ";
            p.keepConnection = true;
            break;
        case TransferCaller::Etl:
            p.statementPrefix = "E:2 > ";
            p.everyError = true;
            break;
        case TransferCaller::Installer:
            p.dropGoLines = false;
            p.passInformational = false;
            p.connectPrefix.clear();
            p.trimValues = false;
            break;
    }
    return p;
}

std::string TransferBatchText(const std::vector<std::string>& lines, bool dropGoLines) {
    std::string text;
    // A value's line that reads "GO" lies in a literal and is sent.
    for (const ScannedLine& line : ScanScript(lines, SqlDialect::TransactSql)) {
        if (dropGoLines && GoLineCount(line) > 0) continue;
        text += line.text;
        text += "\r\n";
    }
    return text;
}

std::string TrimValueRight(const std::string& value) {
    size_t end = value.size();
    while (end > 0 && static_cast<unsigned char>(value[end - 1]) <= ' ') --end;
    return value.substr(0, end);
}

namespace {

// Rows as the runner keeps them; a value the driver could not give fails its row, so no row
// reaches a caller with a value silently left out.
class TransferSink : public OdbcSink {
  public:
    TransferSink(TransferRunResult& result, bool trim) : result_(result), trim_(trim) {}

    void BeginResultSet(const std::vector<ColumnInfo>& columns) override {
        columns_ = columns;
        unreadable_.clear();
    }
    bool Row(const OdbcRow& row) override {
        if (!unreadable_.empty()) {
            result_.errorLines.push_back("Error: row " + std::to_string(result_.rows.size() + 1) +
                                         " not read: " + unreadable_);
            if (result_.lastError.empty()) result_.lastError = unreadable_;
            result_.errorFlag = 1;
            unreadable_.clear();
            return true;
        }
        OdbcRow kept = row;
        if (trim_) {
            for (OdbcValue& v : kept) {
                if (v) *v = TrimValueRight(*v);
            }
        }
        result_.rows.push_back(std::move(kept));
        return true;
    }
    void Message(const Diagnostic& message) override {
        // A value that could not be converted comes as a record ahead of its row.
        if (message.column > 0 && message.state.rfind("01", 0) != 0) {
            std::string column = message.column <= static_cast<int>(columns_.size())
                                     ? columns_[message.column - 1].name
                                     : std::to_string(message.column);
            if (column.empty()) column = std::to_string(message.column);
            if (unreadable_.empty()) {
                unreadable_ = "column " + column + ": " + StripDriverPrefix(message.message);
            }
            return;
        }
        result_.messages.push_back(StripDriverPrefix(message.message));
    }

  private:
    TransferRunResult& result_;
    bool trim_;
    std::vector<ColumnInfo> columns_;
    std::string unreadable_;
};

}  // namespace

OdbcTransferContext::OdbcTransferContext(TransferCaller caller) : profile_(ProfileFor(caller)) {}

OdbcTransferContext::OdbcTransferContext(TransferCaller caller, bool keepConnection)
    : profile_(ProfileFor(caller)) {
    profile_.keepConnection = keepConnection;
}

OdbcTransferContext::~OdbcTransferContext() = default;

void OdbcTransferContext::CloseKeptConnection() {
    std::lock_guard<std::mutex> lock(busy_);
    kept_.reset();
    keptFor_.clear();
}

OdbcConnection* OdbcTransferContext::KeptConnection(const std::string& connectionString,
                                                    int loginTimeoutSeconds, TransferRunResult& result,
                                                    unsigned& serial) {
    std::lock_guard<std::mutex> lock(busy_);
    std::unique_ptr<OdbcConnection> own;
    OdbcConnection* connection =
        profile_.keepConnection ? Connection(connectionString, loginTimeoutSeconds, result, own) : nullptr;
    serial = keptSerial_;
    return connection;
}

OdbcConnection* OdbcTransferContext::Connection(const std::string& connectionString,
                                                int loginTimeoutSeconds, TransferRunResult& result,
                                                std::unique_ptr<OdbcConnection>& own) {
    if (profile_.keepConnection && kept_ && kept_->connected() && keptFor_ == connectionString)
        return kept_.get();
    own = std::make_unique<OdbcConnection>();
    Status connected = own->Connect(connectionString, loginTimeoutSeconds);
    for (const Diagnostic& d : own->messages()) result.messages.push_back(StripDriverPrefix(d.message));
    if (!connected.ok()) {
        auto addError = [&](const std::string& text) {
            const std::string line = MaskSecrets(profile_.connectPrefix + text);
            result.errorLines.push_back(line);
            result.traceLines.push_back(line);
            if (result.lastError.empty()) result.lastError = text;
        };
        result.errorFlag = 1;
        result.loginFailed = true;
        if (own->diagnostics().empty()) addError(StripDriverPrefix(connected.message()));
        for (const Diagnostic& d : own->diagnostics()) addError(StripDriverPrefix(d.message));
        own.reset();
        return nullptr;
    }
    if (!profile_.keepConnection) return own.get();
    kept_ = std::move(own);
    keptFor_ = connectionString;
    ++keptSerial_;
    return kept_.get();
}

TransferRunResult OdbcTransferContext::Run(const std::string& connectionString,
                                           const std::vector<std::string>& lines, int loginTimeoutSeconds,
                                           OdbcCancel* cancel) {
    TransferRunResult result;
    std::unique_lock<std::mutex> lock(busy_, std::try_to_lock);
    if (!lock.owns_lock()) {
        result.refused = true;
        result.errorFlag = 1;
        result.lastError = "A run is already going on this connection.";
        result.errorLines.push_back("Error: " + result.lastError);
        return result;
    }
    const std::string batch = TransferBatchText(lines, profile_.dropGoLines);
    const std::string maskedConnection = MaskSecrets(connectionString);
    result.traceLines.push_back(maskedConnection);
    result.traceLines.push_back(MaskSecrets(batch));

    auto addError = [&](const std::string& prefix, const std::string& text) {
        const std::string line = MaskSecrets(prefix + text);
        result.errorLines.push_back(line);
        result.traceLines.push_back(line);
    };

    std::unique_ptr<OdbcConnection> own;
    OdbcConnection* connection = Connection(connectionString, loginTimeoutSeconds, result, own);
    if (!connection) return result;

    TransferSink sink(result, profile_.trimValues);
    OdbcRunOptions options;
    options.continueAfterError = true;
    const OdbcRunResult run = connection->Execute(batch, sink, cancel, options);
    result.cancelled = run.cancelled;
    bool reported = false;
    std::vector<Diagnostic> errors = run.diagnostics;
    if (errors.empty() && !run.status.ok() && !run.cancelled) {
        errors.push_back({"", 0, run.status.message()});
    }
    for (const Diagnostic& d : errors) {
        if (profile_.passInformational && IsInformationalRecord(d)) continue;
        const std::string text = StripDriverPrefix(d.message);
        result.errorFlag = 1;
        if (reported && !profile_.everyError) continue;
        if (result.lastError.empty()) result.lastError = text;
        addError(profile_.statementPrefix, text);
        if (!reported) {
            if (!profile_.batchPrefix.empty()) {
                const std::string line = MaskSecrets(profile_.batchPrefix + batch);
                result.errorLines.push_back(line);
            }
            if (!profile_.connectionPrefix.empty()) {
                result.errorLines.push_back(profile_.connectionPrefix + maskedConnection);
            }
        }
        reported = true;
    }
    if (run.cancelled) {
        result.errorFlag = 1;
        if (result.lastError.empty()) result.lastError = "The run was cancelled.";
    }
    result.linkLost = !run.status.ok() && (run.linkLost || HasLinkFailure(run.diagnostics));
    // A connection the server dropped is not kept for the next call.
    if (profile_.keepConnection && kept_ && result.linkLost) {
        kept_.reset();
        keptFor_.clear();
    }
    return result;
}

void OdbcTransferContext::SwitchDatabases(const std::string& kindWord, int version) {
    profile_.keepConnection = true;
    switching_ = true;
    useKind_ = kindWord;
    useVersion_ = version;
}

void OdbcTransferContext::DatabaseUnknown() { in_.clear(); }

bool OdbcTransferContext::InDatabase(const std::string& connectionString, const std::string& database,
                                     int loginTimeoutSeconds, OdbcCancel* cancel,
                                     TransferRunResult& result) {
    unsigned serial = 0;
    OdbcConnection* c = KeptConnection(connectionString, loginTimeoutSeconds, result, serial);
    if (!c) return false;
    if (serial != inSerial_) in_.clear();
    inSerial_ = serial;
    if (database.empty() || in_ == database) return true;
    const std::vector<std::string> use = WithQuotedIdentifiers(
        useKind_, useVersion_, {database}, {UseDatabaseSql(useKind_, database, useVersion_)});
    CollectingSink sink;
    const OdbcRunResult run = c->Execute(TransferBatchText(use, true), sink, cancel);
    if (use.size() > 1) c->Execute("set quoted_identifier off", sink, nullptr);
    if (run.status.ok() && !run.cancelled) {
        in_ = database;
        return true;
    }
    in_.clear();
    result.errorFlag = 1;
    result.cancelled = run.cancelled;
    const std::string why =
        run.diagnostics.empty() ? run.status.message() : StripDriverPrefix(run.diagnostics[0].message);
    result.lastError = why;
    result.errorLines.push_back(MaskSecrets(profile_.statementPrefix + why));
    result.traceLines.push_back(MaskSecrets(profile_.statementPrefix + why));
    if (run.linkLost || HasLinkFailure(run.diagnostics)) {
        result.linkLost = true;
        CloseKeptConnection();
    }
    return false;
}

OdbcConnection* OdbcTransferContext::KeptIn(const std::string& connectionString,
                                            const std::string& database, int loginTimeoutSeconds,
                                            TransferRunResult& result) {
    if (!InDatabase(connectionString, database, loginTimeoutSeconds, nullptr, result)) return nullptr;
    unsigned serial = 0;
    return KeptConnection(connectionString, loginTimeoutSeconds, result, serial);
}

TransferRunResult OdbcTransferContext::RunIn(const std::string& connectionString,
                                             const std::string& database,
                                             const std::vector<std::string>& lines, int loginTimeoutSeconds,
                                             OdbcCancel* cancel) {
    TransferRunResult in;
    if (!InDatabase(connectionString, database, loginTimeoutSeconds, cancel, in)) return in;
    TransferRunResult result = Run(connectionString, lines, loginTimeoutSeconds, cancel);
    result.messages.insert(result.messages.begin(), in.messages.begin(), in.messages.end());
    // What the batch left of the session goes back, so the next batch starts as on a new connection.
    bool setuser = false, quoted = false, used = false;
    for (const ScannedLine& line : ScanScript(lines, SqlDialect::TransactSql)) {
        if (!line.startsInCode) continue;
        const std::string t = LowerCase(Trim(line.text));
        if (t.rfind("use ", 0) == 0) used = true;
        if (t == "setuser")
            setuser = false;
        else if (t.rfind("setuser ", 0) == 0)
            setuser = true;
        if (t == "set quoted_identifier on") quoted = true;
        if (t == "set quoted_identifier off") quoted = false;
    }
    if (used) in_.clear();
    if (!setuser && !quoted) return result;
    unsigned serial = 0;
    TransferRunResult none;
    OdbcConnection* c = kept_ && !result.linkLost
                            ? KeptConnection(connectionString, loginTimeoutSeconds, none, serial)
                            : nullptr;
    if (!c || serial != inSerial_) return result;
    CollectingSink sink;
    if (setuser) c->Execute("setuser", sink, nullptr);
    if (quoted) c->Execute("set quoted_identifier off", sink, nullptr);
    return result;
}

std::string RebuildTargetConnectionString(const std::string& sourceKind, const std::string& aseDriver,
                                          const std::string& mssDriver, const std::string& oraDriver,
                                          const RebuildTarget& t) {
    const std::string login = ";UID=" + ConnValue(t.login) + ";PWD=" + ConnValue(t.password);
    if (sourceKind == "SYB") {
        const std::string driver = ConnectionDriverPart(aseDriver, "SYB", "");
        if (AseDriverTakesServerPort(aseDriver)) {
            return driver + ";Server=" + ConnValue(t.host) + ";Port=" + ConnValue(t.port) + login;
        }
        return driver + ";NetworkAddress=" + ConnValue(t.host + "," + t.port) + login;
    }
    if (sourceKind == "SQL")
        return ConnectionDriverPart(mssDriver, "SQL", "") + ";Server=" + ConnValue(t.server) + login;
    if (sourceKind == "ORA")
        return BuildConnectionString({"ORA", oraDriver, "NN", t.server, "", "", t.login, t.password});
    return {};
}

std::string WithDatabase(const std::string& connectionString, const std::string& database) {
    if (database.empty()) return connectionString;
    return connectionString + ";database=" + ConnValue(database);
}
