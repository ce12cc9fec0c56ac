#include "common/transfer/sourceselect.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>

#include "platform/text/strings.h"

namespace {

OdbcRunResult Cancelled() {
    OdbcRunResult result;
    result.status = Status::Error("The run was cancelled.");
    result.cancelled = true;
    return result;
}

bool IsCancelled(const OdbcCancel* cancel) { return cancel && cancel->cancelled(); }

bool TemporalColumn(const ColumnInfo& c) {
    switch (c.sqlType) {
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME:
        case SQL_TYPE_TIMESTAMP:
        case SQL_DATE:
        case SQL_TIME:
        case SQL_TIMESTAMP:
            return true;
        default:
            return false;
    }
}

bool IsDbms(const std::string& dbms, const char* start) { return UpperCase(dbms).rfind(start, 0) == 0; }

std::string QuotedName(const std::string& name) { return "\"" + StringReplace(name, "\"", "\"\"", ReplaceAll) + "\""; }

// Passes everything on, the columns as the source's own select describes them.
class DescribedAs : public OdbcSink {
  public:
    DescribedAs(OdbcSink& sink, std::vector<ColumnInfo> columns) : sink_(sink), columns_(std::move(columns)) {}
    void BeginResultSet(const std::vector<ColumnInfo>& columns) override {
        sink_.BeginResultSet(columns.size() == columns_.size() ? columns_ : columns);
    }
    bool Row(const OdbcRow& row) override { return sink_.Row(row); }
    void EndResultSet() override { sink_.EndResultSet(); }
    void RowCount(long long count) override { sink_.RowCount(count); }
    void Message(const Diagnostic& message) override { sink_.Message(message); }
    void Error(const Diagnostic& error) override { sink_.Error(error); }

  private:
    OdbcSink& sink_;
    std::vector<ColumnInfo> columns_;
};

// The select without the blanks and semicolons that may end it, and a line break after it: it goes
// inside another, and a comment on its last line must not take the bracket that closes it.
std::string Inner(const std::string& select) {
    std::string s = select;
    while (!s.empty() && (static_cast<unsigned char>(s.back()) <= ' ' || s.back() == ';')) s.pop_back();
    return s + "\n";
}

}  // namespace

std::string ExactSourceSelect(const std::string& dbms, const std::string& select,
                              const std::vector<ColumnInfo>& columns) {
    const bool postgres = IsDbms(dbms, "POSTGRES"), sqlite = IsDbms(dbms, "SQLITE");
    // SQLite keeps a REAL in a column of any declared type, or of none: every column is asked.
    auto changed = [&](const ColumnInfo& c) { return (postgres && TemporalColumn(c)) || sqlite; };
    if (std::none_of(columns.begin(), columns.end(), changed)) return select;
    std::string names, values;
    for (size_t i = 0; i < columns.size(); ++i) {
        const std::string c = "c" + std::to_string(i + 1);
        std::string value = c;
        if (changed(columns[i]))
            value = postgres ? c + "::text"
                             : "case when typeof(" + c + ") = 'real' then printf('%!.20e', " + c + ") else " + c +
                                   " end";
        names += (i ? "," : "") + c;
        values += (i ? "," : "") + value + " as " + QuotedName(columns[i].name);
    }
    // Each column by its place: the select's names may repeat or be none.
    if (postgres)
        return "select " + values + " from (" + Inner(select) + ") as velmora_source(" + names + ")";
    return "with velmora_source(" + names + ") as (" + Inner(select) + ") select " + values +
           " from velmora_source";
}

std::vector<ValueDomain> SourceDomains(const std::vector<ColumnInfo>& described, bool utcSession) {
    std::vector<ValueDomain> domains;
    domains.reserve(described.size());
    for (const ColumnInfo& c : described) domains.push_back(DescribedDomain(c, utcSession));
    return domains;
}

OdbcRunResult RunSourceSelect(const std::string& connectionString, int loginTimeoutSeconds,
                              const std::string& select, OdbcSink& sink, OdbcCancel* cancel,
                              const OdbcRunOptions& options, bool* utcSession) {
    return RunOdbcConnected(connectionString, loginTimeoutSeconds, sink, cancel, [&](OdbcConnection& connection) {
        const std::string dbms = connection.DbmsName();
        if (!IsDbms(dbms, "POSTGRES") && !IsDbms(dbms, "SQLITE"))
            return connection.Execute(select, sink, cancel, options);
        if (IsDbms(dbms, "POSTGRES")) {
            // Instants in UTC, whose offset the text holds; dates in the one form the reader takes.
            CollectingSink ignored;
            connection.Execute("set datestyle to 'ISO'", ignored, cancel);
            const bool utc = connection.Execute("set time zone 'UTC'", ignored, cancel).status.ok();
            if (utcSession) *utcSession = utc;
        }
        // The select's columns as it describes them, from a run that gives no row; a select that
        // cannot be read so runs as it is.
        CollectingSink described;
        const OdbcRunResult probe = connection.Execute(
            "select * from (" + Inner(select) + ") velmora_source limit 0", described, cancel);
        if (IsCancelled(cancel)) return Cancelled();
        if (probe.status.ok() && described.resultSets.size() == 1) {
            const std::vector<ColumnInfo>& columns = described.resultSets[0].columns;
            const std::string exact = ExactSourceSelect(dbms, select, columns);
            if (exact != select) {
                DescribedAs as(sink, columns);
                return connection.Execute(exact, as, cancel, options);
            }
        }
        return connection.Execute(select, sink, cancel, options);
    });
}
