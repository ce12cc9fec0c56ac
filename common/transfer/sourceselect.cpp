#include "common/transfer/sourceselect.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "common/sqltext/sqlscan.h"
#include "platform/text/strings.h"
#include "platform/text/textformat.h"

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

// Passes on to `sink` all but what a derived sink changes.
class Forwarding : public BoundRowSink {
  public:
    explicit Forwarding(OdbcSink& sink) : sink_(sink) {}
    void EndResultSet() override { sink_.EndResultSet(); }
    void RowCount(long long count) override { sink_.RowCount(count); }
    void Message(const Diagnostic& message) override { sink_.Message(message); }
    void Error(const Diagnostic& error) override { sink_.Error(error); }

  protected:
    OdbcSink& sink_;
};

// Passes everything on, the columns as the source's own select describes them.
class DescribedAs : public Forwarding {
  public:
    DescribedAs(OdbcSink& sink, std::vector<ColumnInfo> columns)
        : Forwarding(sink), columns_(std::move(columns)) {}
    void BeginResultSet(const std::vector<ColumnInfo>& columns) override {
        sink_.BeginResultSet(columns.size() == columns_.size() ? columns_ : columns);
    }
    bool Row(const OdbcRow& row) override { return sink_.Row(row); }

  private:
    std::vector<ColumnInfo> columns_;
};

// The select without the blanks and semicolons that may end it, and a line break after it: it goes
// inside another, and a comment on its last line must not take the bracket that closes it.
std::string Inner(const std::string& select) {
    std::string s = select;
    while (!s.empty() && (static_cast<unsigned char>(s.back()) <= ' ' || s.back() == ';')) s.pop_back();
    return s + "\n";
}

// SQLite's exact text of `c` where it holds a REAL; `otherwise` where not (empty: NULL).
std::string SqliteRealText(const std::string& c, const std::string& otherwise) {
    return "case when typeof(" + c + ") = 'real' then printf('%!.20e', " + c + ")" +
           (otherwise.empty() ? "" : " else " + otherwise) + " end";
}

bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// `statement` up to the end of its code (a trailing ";" and comments left off) when it is one query
// as the scanner reads it; empty otherwise. `codeOut`: its code (literals and comments blanked).
std::string SingleQuery(const std::string& statement, std::string* codeOut = nullptr) {
    const std::vector<ScannedLine> lines = ScanScript(SplitEditorText(statement), SqlDialect::Standard);
    if (lines.empty() || !lines.back().endsInCode) return {};
    std::string text, code;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].code.size() != lines[i].text.size()) return {};
        text += (i ? "\n" : "") + lines[i].text;
        code += (i ? "\n" : "") + lines[i].code;
    }
    size_t end = code.size();
    while (end > 0 && (static_cast<unsigned char>(code[end - 1]) <= ' ' || code[end - 1] == ';')) --end;
    if (code.find(';') < end) return {};
    size_t begin = 0;
    while (begin < end && static_cast<unsigned char>(code[begin]) <= ' ') ++begin;
    size_t wordEnd = begin;
    while (wordEnd < end && IsWordChar(code[wordEnd])) ++wordEnd;
    const std::string word = UpperCase(code.substr(begin, wordEnd - begin));
    if (word != "SELECT" && word != "WITH" && word != "VALUES") return {};
    if (codeOut) *codeOut = code.substr(0, end);
    return text.substr(0, end);
}

// Whether the code holds one of the words, as a whole word, in any case.
bool HoldsWord(const std::string& code, std::initializer_list<const char*> words) {
    const std::string upper = UpperCase(code);
    for (size_t i = 0; i < upper.size();) {
        if (!IsWordChar(upper[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < upper.size() && IsWordChar(upper[end])) ++end;
        const std::string word = upper.substr(i, end - i);
        for (const char* w : words)
            if (word == w) return true;
        i = end;
    }
    return false;
}

// The columns `select` gives, as a run of it that gives no row describes them (LIMIT 0 stops the
// plan before any row, or function of a row, is computed); false where it cannot be so read.
bool DescribeByEmptyRun(OdbcConnection& connection, const std::string& select, OdbcCancel* cancel,
                        std::vector<ColumnInfo>& columns) {
    CollectingSink described;
    const OdbcRunResult probe = connection.Execute(
        "select * from (" + Inner(select) + ") velmora_source limit 0", described, cancel);
    if (!probe.status.ok() || described.resultSets.size() != 1) return false;
    columns = described.resultSets[0].columns;
    return true;
}

// Passes a run of SqliteExactSelect on with the query's own columns: each value the query's own,
// or where its REAL text came after the columns, that number as OdbcFloatText writes it.
class ExactReals : public Forwarding {
  public:
    ExactReals(OdbcSink& sink, std::vector<ColumnInfo> own)
        : Forwarding(sink), bound_(dynamic_cast<BoundRowSink*>(&sink)), own_(std::move(own)) {}

    void BeginResultSet(const std::vector<ColumnInfo>& columns) override {
        const size_t n = own_.size();
        folding_ = columns.size() == 2 * n;
        if (!folding_) return sink_.BeginResultSet(columns);
        // The wrapped columns keep the types the driver gives a query's columns when it runs; the
        // names are the query's, which SQLite gives a column of a subquery otherwise.
        std::vector<ColumnInfo> shown(columns.begin(), columns.begin() + static_cast<std::ptrdiff_t>(n));
        for (size_t i = 0; i < n; ++i) shown[i].name = own_[i].name;
        texts_.assign(n, std::string());
        views_.assign(n, std::string_view());
        nulls_.reset(new bool[n + 1]);
        sink_.BeginResultSet(shown);
    }
    bool Row(const OdbcRow& row) override {
        const size_t n = own_.size();
        if (!folding_ || row.size() != 2 * n) return sink_.Row(row);
        OdbcRow values(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(n));
        for (size_t i = 0; i < n; ++i) {
            if (row[n + i] && OdbcFloatTextOf(*row[n + i], texts_[i])) values[i] = texts_[i];
        }
        return sink_.Row(values);
    }
    bool RowViews(const std::string_view* values, const bool* nulls, size_t count) override {
        const size_t n = own_.size();
        if (!folding_ || count != 2 * n)
            return bound_ ? bound_->RowViews(values, nulls, count)
                          : BoundRowSink::RowViews(values, nulls, count);
        for (size_t i = 0; i < n; ++i) {
            const bool real = !nulls[n + i] && OdbcFloatTextOf(values[n + i], texts_[i]);
            views_[i] = real ? std::string_view(texts_[i]) : values[i];
            nulls_[i] = real ? false : nulls[i];
        }
        if (bound_) return bound_->RowViews(views_.data(), nulls_.get(), n);
        return BoundRowSink::RowViews(views_.data(), nulls_.get(), n);
    }

  private:
    BoundRowSink* bound_;
    std::vector<ColumnInfo> own_;
    bool folding_ = false;
    std::vector<std::string> texts_;
    std::vector<std::string_view> views_;
    std::unique_ptr<bool[]> nulls_;
};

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
        if (changed(columns[i])) value = postgres ? c + "::text" : SqliteRealText(c, c);
        names += (i ? "," : "") + c;
        values += (i ? "," : "") + value + " as " + QuotedName(columns[i].name);
    }
    // Each column by its place: the select's names may repeat or be none.
    if (postgres)
        return "select " + values + " from (" + Inner(select) + ") as velmora_source(" + names + ")";
    return "with velmora_source(" + names + ") as (" + Inner(select) + ") select " + values +
           " from velmora_source";
}

std::string SqliteExactSelect(const std::string& statement, size_t columnCount) {
    const std::string query = SingleQuery(statement);
    if (query.empty() || columnCount == 0) return {};
    std::string names, own, reals;
    for (size_t i = 0; i < columnCount; ++i) {
        const std::string c = "c" + std::to_string(i + 1);
        names += (i ? "," : "") + c;
        own += (i ? "," : "") + c;
        reals += "," + SqliteRealText(c, "");
    }
    // Each column by its place: the query's names may repeat or be none.
    return "with velmora_source(" + names + ") as (" + query + "\n) select " + own + reals +
           " from velmora_source";
}

OdbcRunResult ExecuteExact(OdbcConnection& connection, const std::string& statement, OdbcSink& sink,
                           OdbcCancel* cancel, const OdbcRunOptions& options) {
    const std::string dbms = connection.DbmsName();
    if (IsDbms(dbms, "POSTGRES")) {
        // Only a query that can stand inside another is read so: SELECT INTO and a WITH that
        // writes rows cannot, and a refused read would end a transaction the script has open.
        std::string code;
        const std::string query = SingleQuery(statement, &code);
        std::vector<ColumnInfo> own;
        if (query.empty() || HoldsWord(code, {"INTO", "INSERT", "UPDATE", "DELETE", "MERGE"}) ||
            !DescribeByEmptyRun(connection, query, cancel, own))
            return IsCancelled(cancel) ? Cancelled() : connection.Execute(statement, sink, cancel, options);
        const std::string exact = ExactSourceSelect(dbms, query, own);
        if (exact == query) return connection.Execute(statement, sink, cancel, options);
        DescribedAs as(sink, own);
        return connection.Execute(exact, as, cancel, options);
    }
    if (!IsDbms(dbms, "SQLITE") || SingleQuery(statement).empty())
        return connection.Execute(statement, sink, cancel, options);
    // SQLite's prepare runs nothing: the query's columns as it names them, and whether SQLite takes
    // the wrapped form (a query that writes rows, "with ... insert ... returning", it does not).
    std::vector<ColumnInfo> own, wrapped;
    std::string exact;
    if (connection.Describe(statement, own).ok() && !own.empty())
        exact = SqliteExactSelect(statement, own.size());
    if (exact.empty() || !connection.Describe(exact, wrapped).ok() || wrapped.size() != 2 * own.size())
        return connection.Execute(statement, sink, cancel, options);
    ExactReals reals(sink, std::move(own));
    return connection.Execute(exact, reals, cancel, options);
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
    return RunOdbcConnected(
        connectionString, loginTimeoutSeconds, sink, cancel, [&](OdbcConnection& connection) {
            return RunSourceSelect(connection, select, sink, cancel, options, utcSession);
        });
}

OdbcRunResult RunSourceSelect(OdbcConnection& connection, const std::string& select, OdbcSink& sink,
                              OdbcCancel* cancel, const OdbcRunOptions& options, bool* utcSession) {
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
    // The select's columns as it describes them; a select that cannot be read so runs as it is.
    std::vector<ColumnInfo> columns;
    const bool described = DescribeByEmptyRun(connection, select, cancel, columns);
    if (IsCancelled(cancel)) return Cancelled();
    if (described) {
        const std::string exact = ExactSourceSelect(dbms, select, columns);
        if (exact != select) {
            DescribedAs as(sink, columns);
            return connection.Execute(exact, as, cancel, options);
        }
    }
    return connection.Execute(select, sink, cancel, options);
}
