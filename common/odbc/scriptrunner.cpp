#include "common/odbc/scriptrunner.h"

#include "common/text/secrets.h"
#include "platform/text/strings.h"

namespace {

// Rows as "^" lines; a column-name line ahead of each result set when asked.
class LineSink : public BoundRowSink {
  public:
    LineSink(ScriptRunResult& result, bool names) : result_(result), names_(names) {}

    void BeginResultSet(const std::vector<ColumnInfo>& columns) override {
        if (!names_) return;
        std::string line;
        for (size_t i = 0; i < columns.size(); ++i) line += (i ? "^" : "") + columns[i].name;
        result_.lines.push_back(line);
    }
    bool Row(const OdbcRow& row) override {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i)
            line += (i ? "^" : "") + (row[i] ? *row[i] : std::string("NULL"));
        result_.lines.push_back(line);
        return true;
    }
    bool RowViews(const std::string_view* values, const bool* nulls, size_t count) override {
        std::string line;
        for (size_t i = 0; i < count; ++i) {
            if (i) line += '^';
            if (nulls[i])
                line += "NULL";
            else
                line.append(values[i]);
        }
        result_.lines.push_back(std::move(line));
        return true;
    }
    // Execution errors: database-context messages are none; the first other one is the run's error.
    void Error(const Diagnostic& error) override {
        if (UpperCase(error.message).find("CONTEXT") != std::string::npos) return;
        result_.errorText = StripDriverPrefix(error.message);
        if (result_.status == 0) {
            result_.status = 1;
            firstError_ = result_.errorText;
        }
    }
    const std::string& firstError() const { return firstError_; }

  private:
    ScriptRunResult& result_;
    bool names_;
    std::string firstError_;
};

std::string WithDatabase(const std::string& connStr, const std::string& database) {
    std::string db = Trim(database);
    if (db.empty() || UpperCase(db) == "ALL") return connStr;
    bool plain = db.find_first_of(";{}") == std::string::npos;
    return connStr + ";database=" + (plain ? db : "{" + db + "}");
}

}  // namespace

std::string OtherServerConnectionString(const OtherServerEntry& e, const std::string& aseDriver,
                                        const std::string& mssDriver, const std::string& oraDriver) {
    std::string type = UpperCase(e.typeCode.substr(0, 3));
    bool local = !e.loginFlags.empty() && e.loginFlags[0] == 'L';
    bool yes = e.loginFlags.size() > 1 && e.loginFlags[1] == 'Y';
    if (type == "SQL") {
        std::string server = local ? e.host + "\\" + e.server : e.server;
        std::string conn =
            yes ? "Driver={" + mssDriver + "};Server=" + server + ";trusted_connection=yes"
                : "Driver={" + mssDriver + "};Uid=" + e.login + ";Server=" + server + ";Pwd=" + e.password;
        return WithDatabase(conn, e.database);
    }
    if (type == "ORA") {
        std::string upper = UpperCase(oraDriver);
        std::string conn;
        if (upper.find("IN XE") != std::string::npos) {
            conn = "Driver={" + oraDriver + "};Uid=" + e.login + ";Dbq=" + e.host + ":" + e.port +
                   ";Pwd=" + e.password;
        } else if (upper.find("HOME") != std::string::npos) {
            conn = "Driver={" + oraDriver + "};Uid=" + e.login + ";Dbq=" + e.server + ";Pwd=" + e.password;
        } else {
            conn =
                "Driver={" + oraDriver + "};Uid=" + e.login + ";Server=" + e.server + ";Pwd=" + e.password;
        }
        return yes ? conn + " as sysdba" : conn;
    }
    std::string conn = UpperCase(aseDriver).substr(0, 8) == "ADAPTIVE"
                           ? "Driver={" + aseDriver + "};Server=" + e.host + ";Port=" + e.port +
                                 ";Uid=" + e.login + ";Pwd=" + e.password
                           : "Driver={" + aseDriver + "};Uid=" + e.login + ";Pwd=" + e.password +
                                 ";NA=" + e.host + "," + e.port;
    return type == "SYB" ? WithDatabase(conn, e.database) : conn;
}

std::string ScriptRunText(const std::vector<std::string>& statementLines) {
    std::string text;
    for (const std::string& line : statementLines) {
        if (UpperCase(line) == "GO") continue;
        text += line + "\n";
    }
    return text;
}

ScriptRunResult OdbcScriptRunner::Run(const std::vector<std::string>& statementLines, Choice choice,
                                      const std::string& connectionString, int loginTimeoutSeconds,
                                      OdbcCancel* cancel) {
    ScriptRunResult result;
    if (statementLines.empty()) return result;
    result.ran = true;
    result.executedText = ScriptRunText(statementLines);
    if (choice == Choice::Other) runCounter_ = 0;
    if (!keep_ || runCounter_ <= 1 || !connection_.connected()) {
        Status status = connection_.Connect(connectionString, loginTimeoutSeconds);
        if (!status) {
            // A refused connection ends the run: nothing runs on the unconnected handle.
            result.status = 1;
            for (const Diagnostic& d : connection_.diagnostics()) {
                result.errorText = StripDriverPrefix(d.message);
                result.messages.push_back(MaskSecrets("Error2 :" + result.errorText + result.executedText +
                                                      "," + connectionString));
            }
            if (result.messages.empty()) {
                result.errorText = status.message();
                result.messages.push_back(
                    MaskSecrets("Error2 :" + status.message() + "," + connectionString));
            }
            ++runCounter_;
            if (!keep_) connection_.Disconnect();
            return result;
        }
    }
    LineSink sink(result, choice == Choice::OwnWithNames);
    OdbcRunOptions options;
    options.continueAfterError = true;
    // Value by value: a value the driver cannot give is an empty cell in its place, where a row
    // array would lose the whole block to the error.
    options.fetch = OdbcFetch::ByValue;
    OdbcRunResult run = connection_.Execute(result.executedText, sink, cancel, options);
    if (result.status == 1) {
        result.messages.push_back(
            MaskSecrets("Error:1> " + sink.firstError() + result.executedText + "," + connectionString));
    } else if (!run.status && !run.cancelled) {
        result.status = 1;
        result.errorText = StripDriverPrefix(run.status.message());
        result.messages.push_back(
            MaskSecrets("Error:1> " + result.errorText + result.executedText + "," + connectionString));
    }
    ++runCounter_;
    if (!keep_) connection_.Disconnect();
    return result;
}

void OdbcScriptRunner::Release() {
    connection_.Disconnect();
    runCounter_ = 0;
}
