#include "session/odbcquery.h"

#include "common/text/secrets.h"
#include "platform/text/strings.h"

namespace {

// Keeps the first result set only, as text lines.
class LineSink : public OdbcSink {
  public:
    LineSink(StringList& lines, std::string separator, bool columnTitles)
        : lines_(lines), separator_(std::move(separator)), columnTitles_(columnTitles) {}

    void BeginResultSet(const std::vector<ColumnInfo>& columns) override {
        ++resultSets_;
        if (resultSets_ != 1 || !columnTitles_) return;
        std::string line;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) line += separator_;
            line += columns[i].name;
        }
        lines_.Add(line);
    }
    bool Row(const OdbcRow& row) override {
        if (resultSets_ != 1) return false;
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0) line += separator_;
            line += row[i] ? *row[i] : std::string("NULL");
        }
        lines_.Add(line);
        return true;
    }
    void Message(const Diagnostic& message) override { messages.push_back(message); }

    bool HadResultSet() const { return resultSets_ > 0; }
    std::vector<Diagnostic> messages;

  private:
    StringList& lines_;
    std::string separator_;
    bool columnTitles_;
    int resultSets_ = 0;
};

}  // namespace

MainQueryResult RunMainOdbcQuery(const std::string& connStr, const std::string& statement, int loginTimeout,
                                 const std::string& stamp, OdbcCancel* cancel) {
    MainQueryResult result;
    if (Trim(statement).empty()) return result;
    result.ran = true;

    auto report = [&](const std::string& kind, const std::string& text) {
        result.status = 1;
        result.errorText = text;
        result.messageLines.push_back(MaskSecrets("Error:" + stamp + ": " + kind + " " + text));
    };
    // Records that came with a success: SQLSTATE class 01 is information; anything else (a value
    // the driver could not convert, read as an empty field) lost data and shows as an error line,
    // though the rows themselves were read.
    auto inform = [&](const std::vector<Diagnostic>& messages) {
        for (const Diagnostic& d : messages) {
            const bool warning = d.state.empty() || d.state.rfind("01", 0) == 0;
            result.messageLines.push_back(MaskSecrets((warning ? "Info:" : "Error:") + stamp + ": " +
                                                      DiagnosticText(d.message, false)));
        }
    };

    OdbcConnection connection;
    Status connected = connection.Connect(connStr, loginTimeout);
    if (!connected) {
        if (connection.diagnostics().empty()) report("Error-1", connected.message());
        for (const Diagnostic& d : connection.diagnostics())
            report("Error-1", DiagnosticText(d.message, false));
        return result;
    }
    inform(connection.messages());

    LineSink sink(result.lines, "~", false);
    OdbcRunResult run = connection.Execute(statement, sink, cancel);
    inform(sink.messages);
    if (run.cancelled) {
        report("Error-2", "Cancelled");
        return result;
    }
    if (!run.status) {
        if (run.diagnostics.empty()) report("Error-2", DiagnosticText(run.status.message(), true));
        for (const Diagnostic& d : run.diagnostics) report("Error-2", DiagnosticText(d.message, true));
        return result;
    }
    result.status = sink.HadResultSet() ? 0 : 2;
    return result;
}

TestQueryResult TestOdbcConnection(const std::string& connStr, const std::string& statement,
                                   int loginTimeout, bool quiet) {
    TestQueryResult result;
    OdbcConnection connection;
    Status connected = connection.Connect(connStr, loginTimeout);
    if (!connected) {
        result.failed = true;
        result.lines.Add("connection failed");
        if (!quiet) {
            if (connection.diagnostics().empty())
                result.lines.Add(DiagnosticText(connected.message(), true));
            for (const Diagnostic& d : connection.diagnostics()) {
                result.lines.Add(DiagnosticText(d.message, true));
            }
        }
        return result;
    }
    LineSink sink(result.lines, "^", true);
    OdbcRunResult run = connection.Execute(statement, sink);
    if (!run.status || run.cancelled) {
        result.failed = true;
        result.lines.Add(run.diagnostics.empty() ? DiagnosticText(run.status.message(), true)
                                                 : DiagnosticText(run.diagnostics.front().message, true));
    }
    return result;
}
