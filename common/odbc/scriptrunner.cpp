#include "common/odbc/scriptrunner.h"

#include "common/sqltext/sqlscan.h"
#include "common/text/secrets.h"
#include "platform/text/strings.h"

namespace {

const char* const kCancelled = "Cancelled";

// Rows as "^" lines (a column-name line ahead of each result set when asked) and as values.
class CollectSink : public OdbcSink {
  public:
    CollectSink(ScriptRunResult& result, bool names) : result_(result), names_(names) {}

    void BeginResultSet(const std::vector<ColumnInfo>& columns) override {
        result_.resultSets.push_back({columns, {}});
        if (!names_) return;
        std::string line;
        for (size_t i = 0; i < columns.size(); ++i) line += (i ? "^" : "") + columns[i].name;
        result_.lines.push_back(line);
    }
    bool Row(const OdbcRow& row) override {
        std::string line;
        std::vector<ScriptCell> cells;
        cells.reserve(row.size());
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) line += '^';
            if (row[i]) {
                line += *row[i];
                cells.push_back({*row[i], false});
            } else {
                line += "NULL";
                cells.push_back({"NULL", true});
            }
        }
        result_.lines.push_back(std::move(line));
        if (!result_.resultSets.empty()) result_.resultSets.back().rows.push_back(std::move(cells));
        return true;
    }

  private:
    ScriptRunResult& result_;
    bool names_;
};

// Passes everything on to the caller's sink and keeps the run's status: database-context messages
// and other informational records are no errors; the first other error is the run's error.
class StatusSink : public OdbcSink {
  public:
    StatusSink(ScriptRunResult& result, OdbcSink& target) : result_(result), target_(target) {}

    void BeginResultSet(const std::vector<ColumnInfo>& columns) override {
        target_.BeginResultSet(columns);
    }
    bool Row(const OdbcRow& row) override { return target_.Row(row); }
    void EndResultSet() override { target_.EndResultSet(); }
    void RowCount(long long count) override { target_.RowCount(count); }
    void Message(const Diagnostic& message) override { target_.Message(message); }
    void Error(const Diagnostic& error) override {
        target_.Error(error);
        if (IsInformationalRecord(error)) return;
        result_.errorText = StripDriverPrefix(error.message);
        result_.errorLines.push_back(result_.errorText);
        if (result_.status == 0) {
            result_.status = 1;
            firstError_ = result_.errorText;
        }
    }
    const std::string& firstError() const { return firstError_; }

  private:
    ScriptRunResult& result_;
    OdbcSink& target_;
    std::string firstError_;
};

}  // namespace

std::string ScriptRunText(const std::vector<std::string>& statementLines) {
    std::string text;
    // A "GO" line inside a literal or a comment is text of the statement.
    for (const ScannedLine& line : ScanScript(statementLines, SqlDialect::TransactSql)) {
        if (GoLineCount(line) > 0) continue;
        text += line.text + "\n";
    }
    return text;
}

ScriptRunResult OdbcScriptRunner::Run(const std::vector<std::string>& statementLines, Choice choice,
                                      const std::string& connectionString, int loginTimeoutSeconds,
                                      OdbcCancel* cancel) {
    ScriptRunResult result;
    CollectSink sink(result, choice == Choice::OwnWithNames);
    ScriptRunResult run =
        RunToSink(statementLines, choice, connectionString, loginTimeoutSeconds, sink, cancel);
    run.lines = std::move(result.lines);
    run.resultSets = std::move(result.resultSets);
    return run;
}

ScriptRunResult OdbcScriptRunner::RunToSink(const std::vector<std::string>& statementLines, Choice choice,
                                            const std::string& connectionString, int loginTimeoutSeconds,
                                            OdbcSink& target, OdbcCancel* cancel) {
    ScriptRunResult result;
    if (statementLines.empty()) return result;
    result.ran = true;
    const std::string text = ScriptRunText(statementLines);
    // What windows show carries the statements and the connection string: passwords masked.
    result.executedText = MaskSecrets(text);
    auto message = [&](const std::string& head) {
        return MaskSecrets(head + text + "," + connectionString);
    };
    if (cancel && cancel->cancelled()) {
        result.status = 1;
        result.cancelled = true;
        result.errorText = kCancelled;
        return result;
    }
    if (choice == Choice::Other) runCounter_ = 0;
    if (!keep_ || runCounter_ <= 1 || !connection_.connected()) {
        // The run's Cancel also ends a login the server never answers.
        Status status =
            connection_.Connect(connectionString, loginTimeoutSeconds, cancel ? cancel->StopFlag() : nullptr);
        if (!status && cancel && cancel->cancelled()) {
            result.status = 1;
            result.cancelled = true;
            result.errorText = kCancelled;
            return result;
        }
        if (!status) {
            // A refused connection ends the run: nothing runs on the unconnected handle.
            result.status = 1;
            result.refused = true;
            for (const Diagnostic& d : connection_.diagnostics()) {
                result.errorLines.push_back(StripDriverPrefix(d.message));
                result.messages.push_back(message("Error2 :" + result.errorLines.back()));
            }
            // The server's reason, not the driver's "Unable to connect" after it.
            result.errorText = FailureReason(connection_.diagnostics());
            if (result.messages.empty()) {
                result.errorText = status.message();
                result.errorLines.push_back(status.message());
                result.messages.push_back(
                    MaskSecrets("Error2 :" + status.message() + "," + connectionString));
            }
            ++runCounter_;
            if (!keep_) connection_.Disconnect();
            return result;
        }
    }
    StatusSink sink(result, target);
    OdbcRunOptions options;
    options.continueAfterError = true;
    // Value by value: a value the driver cannot give is an empty cell in its place, where a row
    // array would lose the whole block to the error.
    options.fetch = OdbcFetch::ByValue;
    OdbcRunResult run = connection_.Execute(text, sink, cancel, options);
    if (result.status == 1) {
        result.messages.push_back(message("Error:1> " + sink.firstError()));
    } else if (run.cancelled) {
        result.status = 1;
        result.errorText = kCancelled;
    } else if (!run.status) {
        result.status = 1;
        result.errorText = run.diagnostics.empty() ? StripDriverPrefix(run.status.message())
                                                   : FailureReason(run.diagnostics);
        result.messages.push_back(message("Error:1> " + result.errorText));
    }
    // A cancel between rows leaves a run that read only part of its rows: never a success.
    result.cancelled = run.cancelled;
    ++runCounter_;
    if (!keep_) connection_.Disconnect();
    return result;
}

void OdbcScriptRunner::Release() {
    connection_.Disconnect();
    runCounter_ = 0;
}
