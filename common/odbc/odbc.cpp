#include "common/odbc/odbc.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

#include "common/odbc/fetch.h"
#include "common/odbc/loginwatch.h"
#include "common/odbc/prepared.h"
#include "platform/process/workers.h"
#include "platform/text/strings.h"

namespace odbcfetch {

namespace {

constexpr int kMaxDiagnostics = 1000;
constexpr SQLLEN kValueBuffer = 8192;

}  // namespace

std::vector<Diagnostic> ReadDiagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    std::vector<Diagnostic> records;
    if (!handle) return records;
    for (SQLSMALLINT i = 1; i <= kMaxDiagnostics; ++i) {
        SQLCHAR state[8] = {};
        SQLINTEGER native = 0;
        std::vector<SQLCHAR> text(1024);
        SQLSMALLINT textLength = 0;
        SQLRETURN ret = SQLGetDiagRec(type, handle, i, state, &native, text.data(),
                                      static_cast<SQLSMALLINT>(text.size()), &textLength);
        if (ret == SQL_SUCCESS_WITH_INFO && textLength >= static_cast<SQLSMALLINT>(text.size())) {
            text.assign(static_cast<size_t>(textLength) + 1, 0);
            ret = SQLGetDiagRec(type, handle, i, state, &native, text.data(),
                                static_cast<SQLSMALLINT>(text.size()), &textLength);
        }
        if (!Succeeded(ret)) break;
        Diagnostic d;
        d.state = reinterpret_cast<const char*>(state);
        d.nativeCode = native;
        d.message = reinterpret_cast<const char*>(text.data());
        records.push_back(std::move(d));
    }
    return records;
}

OdbcRow RowOfViews(const std::string_view* values, const bool* nulls, size_t count) {
    OdbcRow row(count);
    for (size_t c = 0; c < count; ++c) {
        if (!nulls[c]) row[c] = std::string(values[c]);
    }
    return row;
}

void ReportMessages(SQLHSTMT statement, OdbcSink& sink, const char* skipState) {
    for (const Diagnostic& d : ReadDiagnostics(SQL_HANDLE_STMT, statement)) {
        if (!skipState || d.state != skipState) sink.Message(d);
    }
}

RowReader::RowReader(SQLHSTMT statement) : statement_(statement), buffer_(kValueBuffer) {}

bool FloatsAsNumbers(SQLHDBC connection) {
    char name[64] = {};
    SQLSMALLINT length = 0;
    if (!connection || !Succeeded(SQLGetInfo(connection, SQL_DBMS_NAME, name, sizeof name, &length)))
        return false;
    std::string dbms = name;
    for (char& c : dbms) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return dbms.rfind("SQLITE", 0) != 0;
}

namespace {

// printf's "%.Pg" of the value whose shortest digits (to_chars' scientific text, from `text` to
// `end`) are these, when that text is exactly those digits: a sign, the digits placed by the exponent
// (plainly from 1e-4 up to below 1e+P, else as d.ddde+XX), trailing zeros dropped.
size_t GeneralOfShortest(const char* text, const char* end, int precision, char* out) {
    char* o = out;
    const char* p = text;
    if (*p == '-') *o++ = *p++;
    char digits[24];
    int count = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') digits[count++] = *p;
    int exponent = 0;
    std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent);
    if (exponent < -4 || exponent >= precision) {
        *o++ = digits[0];
        if (count > 1) {
            *o++ = '.';
            for (int i = 1; i < count; ++i) *o++ = digits[i];
        }
        *o++ = 'e';
        *o++ = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude < 10) *o++ = '0';
        o = std::to_chars(o, o + 4, magnitude).ptr;
    } else if (exponent < 0) {
        *o++ = '0';
        *o++ = '.';
        for (int i = -1; i > exponent; --i) *o++ = '0';
        for (int i = 0; i < count; ++i) *o++ = digits[i];
    } else {
        for (int i = 0; i <= exponent; ++i) *o++ = i < count ? digits[i] : '0';
        if (count > exponent + 1) {
            *o++ = '.';
            for (int i = exponent + 1; i < count; ++i) *o++ = digits[i];
        }
    }
    return static_cast<size_t>(o - out);
}

template <class T>
size_t FormatExact(T value, int fewest, int most, char* out) {
    if (std::isnan(value)) {
        std::memcpy(out, "NaN", 3);
        return 3;
    }
    if (std::isinf(value)) {
        const char* text = value < 0 ? "-Infinity" : "Infinity";
        const size_t n = std::strlen(text);
        std::memcpy(out, text, n);
        return n;
    }
    // No text of fewer digits than the shortest one reads back, so the search starts there: most
    // values then take one try rather than three.
    char shortest[32];
    const char* end = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific).ptr;
    int needed = 0;
    for (const char* p = shortest; p < end && *p != 'e'; ++p) needed += *p >= '0' && *p <= '9';
    // Where the first try is known to be the shortest digits themselves, they are written as it
    // would write them, without formatting and reading back. For a normal value: up to `fewest`
    // digits every such decimal keeps its digits through the type; at `most` the nearest decimal of
    // that length always reads back, and the shortest text is the nearest one that does; between
    // them the same holds unless the value is a power of two, whose neighbour below is nearer than
    // the one above. Subnormal values keep fewer digits and take the search.
    if (std::fpclassify(value) == FP_NORMAL) {
        int exponent = 0;
        const T mantissa = std::frexp(value, &exponent);
        const bool powerOfTwo = mantissa == static_cast<T>(0.5) || mantissa == static_cast<T>(-0.5);
        if (needed <= fewest || needed == most || (needed < most && !powerOfTwo))
            return GeneralOfShortest(shortest, end, std::clamp(needed, fewest, most), out);
    }
    size_t n = 0;
    for (int digits = std::clamp(needed, fewest, most); digits <= most; ++digits) {
        n = static_cast<size_t>(std::to_chars(out, out + 31, value, std::chars_format::general, digits).ptr - out);
        T back = 0;
        std::from_chars(out, out + n, back);
        if (back == value) break;
    }
    return n;
}

}  // namespace

size_t FormatFloat(double value, bool single, char* out) {
    return single ? FormatExact(static_cast<float>(value), 6, 9, out) : FormatExact(value, 15, 17, out);
}

SQLRETURN RowReader::Read(SQLUSMALLINT columnCount, OdbcRow& row, std::vector<Diagnostic>* problems) {
    row.assign(columnCount, std::nullopt);
    for (SQLUSMALLINT c = 1; c <= columnCount; ++c) {
        SQLRETURN ret = ReadValue(c, row[c - 1]);
        if (Succeeded(ret)) continue;
        if (problems) {
            if (ret == SQL_INVALID_HANDLE) return ret;
            std::vector<Diagnostic> records = ReadDiagnostics(SQL_HANDLE_STMT, statement_);
            if (records.empty()) return ret;
            for (Diagnostic& d : records) d.column = c;
            problems->insert(problems->end(), records.begin(), records.end());
        }
        row[c - 1] = std::string();
    }
    return SQL_SUCCESS;
}

// Repeats SQLGetData until the whole value is in; the indicator tells a last piece from a cut one.
SQLRETURN RowReader::ReadValue(SQLUSMALLINT column, OdbcValue& value) {
    const int bits = column >= 1 && column <= floats_.size() ? floats_[column - 1] : 0;
    if (bits != 0) {
        SQLDOUBLE d = 0;
        SQLREAL f = 0;
        SQLLEN indicator = 0;
        const SQLRETURN ret = bits == 24 ? SQLGetData(statement_, column, SQL_C_FLOAT, &f, sizeof f, &indicator)
                                         : SQLGetData(statement_, column, SQL_C_DOUBLE, &d, sizeof d, &indicator);
        if (!Succeeded(ret)) return ret;
        if (indicator == SQL_NULL_DATA) {
            value = std::nullopt;
            return SQL_SUCCESS;
        }
        char text[32];
        value = std::string(text, FormatFloat(bits == 24 ? f : d, bits == 24, text));
        return SQL_SUCCESS;
    }
    std::string text;
    bool first = true;
    const bool binary = column >= 1 && column <= binary_.size() && binary_[column - 1];
    for (;;) {
        SQLLEN indicator = 0;
        SQLRETURN ret = SQLGetData(statement_, column, binary ? SQL_C_BINARY : SQL_C_CHAR, buffer_.data(),
                                   kValueBuffer, &indicator);
        if (ret == SQL_NO_DATA) {
            if (first)
                value = std::string();
            else
                value = std::move(text);
            return SQL_SUCCESS;
        }
        if (!Succeeded(ret)) return ret;
        if (indicator == SQL_NULL_DATA) {
            value = std::nullopt;
            return SQL_SUCCESS;
        }
        first = false;
        // Text pieces end in a terminator; bytes fill the whole buffer.
        const SQLLEN room = binary ? kValueBuffer : kValueBuffer - 1;
        bool cut = indicator == SQL_NO_TOTAL || indicator > room;
        size_t piece = cut ? static_cast<size_t>(room) : static_cast<size_t>(indicator);
        if (cut && !binary) piece = strnlen(buffer_.data(), piece);
        text.append(buffer_.data(), piece);
        if (ret == SQL_SUCCESS || !cut || piece == 0) {
            value = std::move(text);
            return SQL_SUCCESS;
        }
    }
}

SQLRETURN FetchByValue(FetchContext& context, SQLUSMALLINT columnCount, bool quiet, bool& stop) {
    OdbcRow row;
    std::vector<Diagnostic> problems;
    SQLRETURN ret = SQL_SUCCESS;
    for (;;) {
        if (context.Cancelled()) break;
        ret = SQLFetch(context.statement);
        if (ret == SQL_NO_DATA) break;
        if (ret == SQL_SUCCESS_WITH_INFO) ReportMessages(context.statement, context.sink);
        if (Succeeded(ret)) {
            problems.clear();
            ret = context.reader.Read(columnCount, row, quiet ? nullptr : &problems);
            for (const Diagnostic& d : problems) context.sink.Message(d);
        }
        if (!Succeeded(ret)) break;
        if (!context.sink.Row(row)) {
            stop = true;
            break;
        }
    }
    return ret;
}

}  // namespace odbcfetch

namespace {

using odbcfetch::CancelAttachment;
using odbcfetch::CancelledResult;
using odbcfetch::ErrorStatus;
using odbcfetch::IsCancelled;
using odbcfetch::ReadDiagnostics;
using odbcfetch::Succeeded;

// A batch that keeps failing without ever producing a new record must not keep the run alive.
constexpr int kMaxBatchErrors = 10000;

// A class 08 record, or a driver that knows its connection is dead (psqlodbc reports a backend
// gone mid-statement as HY000).
bool LinkLost(SQLHDBC connection, const std::vector<Diagnostic>& records) {
    if (HasLinkFailure(records)) return true;
    SQLUINTEGER dead = SQL_CD_FALSE;
    return connection &&
           Succeeded(SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) &&
           dead == SQL_CD_TRUE;
}

SQLRETURN DescribeColumns(SQLHSTMT statement, SQLSMALLINT count, std::vector<ColumnInfo>& columns) {
    columns.clear();
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c) {
        std::vector<SQLCHAR> name(1024);
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
        SQLULEN size = 0;
        SQLRETURN ret = SQLDescribeCol(statement, c, name.data(), static_cast<SQLSMALLINT>(name.size()),
                                       &nameLength, &type, &size, &digits, &nullable);
        if (Succeeded(ret) && nameLength >= static_cast<SQLSMALLINT>(name.size())) {
            name.assign(static_cast<size_t>(nameLength) + 1, 0);
            ret = SQLDescribeCol(statement, c, name.data(), static_cast<SQLSMALLINT>(name.size()),
                                 &nameLength, &type, &size, &digits, &nullable);
        }
        if (!Succeeded(ret)) return ret;
        ColumnInfo info;
        info.name = reinterpret_cast<const char*>(name.data());
        info.sqlType = type;
        info.size = size;
        info.decimalDigits = digits;
        info.nullable = nullable == SQL_NO_NULLS   ? Nullable::No
                        : nullable == SQL_NULLABLE ? Nullable::Yes
                                                   : Nullable::Unknown;
        char typeName[256] = {};
        SQLSMALLINT typeLength = 0;
        if (Succeeded(SQLColAttribute(statement, c, SQL_DESC_TYPE_NAME, typeName, sizeof typeName,
                                      &typeLength, nullptr))) {
            info.typeName = typeName;
        }
        columns.push_back(std::move(info));
    }
    return SQL_SUCCESS;
}

// Frees a handle of any kind when it goes out of scope.
class HandleGuard {
  public:
    HandleGuard(SQLSMALLINT type, SQLHANDLE handle) : type_(type), handle_(handle) {}
    ~HandleGuard() {
        if (handle_) SQLFreeHandle(type_, handle_);
    }
    HandleGuard(const HandleGuard&) = delete;
    HandleGuard& operator=(const HandleGuard&) = delete;

  private:
    SQLSMALLINT type_;
    SQLHANDLE handle_;
};

}  // namespace

namespace odbcfetch {

Status ErrorStatus(const std::vector<Diagnostic>& records, const char* fallback) {
    if (records.empty()) return Status::Error(fallback);
    return Status::Error(DiagnosticsText(records));
}

OdbcRunResult CancelledResult() {
    OdbcRunResult result;
    result.status = Status::Error("The run was cancelled.");
    result.cancelled = true;
    return result;
}

OdbcRunResult WalkResults(SQLHDBC connection, SQLHSTMT statement, SQLRETURN ret, OdbcSink& sink,
                          OdbcCancel* cancel, const OdbcRunOptions& options) {
    OdbcRunResult result;
    FetchContext context(connection, statement, sink, cancel);
    std::vector<ColumnInfo> columns;
    int batchErrors = 0;
    bool hadError = false;

    // On failure of the current result: stop, or report it and go on with the next result. A lost
    // link is reported once and stops the run: every later call on it would fail the same way.
    auto failed = [&](SQLRETURN code) -> bool {
        if (IsCancelled(cancel)) return false;
        hadError = true;
        std::vector<Diagnostic> records = context.pending.empty()
                                              ? ReadDiagnostics(SQL_HANDLE_STMT, statement)
                                              : std::move(context.pending);
        context.pending.clear();
        result.diagnostics.insert(result.diagnostics.end(), records.begin(), records.end());
        if (!records.empty() && LinkLost(connection, records)) result.linkLost = true;
        if (!options.continueAfterError || records.empty() || code == SQL_INVALID_HANDLE ||
            ++batchErrors > kMaxBatchErrors) {
            return false;
        }
        for (const Diagnostic& d : records) sink.Error(d);
        return !result.linkLost;
    };

    // Only SUCCESS, SUCCESS_WITH_INFO and NO_DATA carry on; an error ends the result or the run.
    for (;;) {
        if (IsCancelled(cancel)) break;
        if (ret == SQL_NO_DATA) {
            // A searched UPDATE or DELETE that touched nothing still has a row count.
            SQLLEN count = 0;
            if (!Succeeded(SQLRowCount(statement, &count))) count = 0;
            sink.RowCount(count);
        } else if (!Succeeded(ret)) {
            if (!failed(ret)) break;
        } else {
            if (ret == SQL_SUCCESS_WITH_INFO) ReportMessages(statement, sink);
            SQLSMALLINT columnCount = 0;
            ret = SQLNumResultCols(statement, &columnCount);
            if (Succeeded(ret) && columnCount > 0) ret = DescribeColumns(statement, columnCount, columns);
            if (!Succeeded(ret)) continue;
            if (columnCount == 0) {
                SQLLEN count = -1;
                if (!Succeeded(SQLRowCount(statement, &count))) count = -1;
                sink.RowCount(count);
            } else {
                sink.BeginResultSet(columns);
                bool stop = false;
                bool anyBinary = false;
                if (!context.floatsAsNumbers) context.floatsAsNumbers = FloatsAsNumbers(connection);
                context.floatBits.assign(columns.size(), 0);
                if (*context.floatsAsNumbers)
                    for (size_t c = 0; c < columns.size(); ++c) context.floatBits[c] = OdbcFloatBits(columns[c]);
                context.reader.SetFloatColumns(context.floatBits);
                if (options.binaryAsBytes) {
                    std::vector<bool> binary(columns.size());
                    for (size_t c = 0; c < columns.size(); ++c) {
                        const int t = columns[c].sqlType;
                        std::string name = columns[c].typeName;
                        for (char& ch : name)
                            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                        // SQLite's driver reports a column declared IMAGE by a text type.
                        binary[c] = t == SQL_BINARY || t == SQL_VARBINARY || t == SQL_LONGVARBINARY ||
                                    name == "IMAGE";
                        anyBinary = anyBinary || binary[c];
                    }
                    context.reader.SetBinaryColumns(anyBinary ? binary : std::vector<bool>{});
                }
                context.rows = 0;
                ret = options.fetch == OdbcFetch::BoundArrays && !anyBinary
                          ? FetchBound(context, columns, stop)
                          : FetchByValue(context, static_cast<SQLUSMALLINT>(columnCount), false, stop);
                sink.EndResultSet();
                // A value shown cut is an error of the run, whatever else the result set did.
                for (const Diagnostic& d : context.cut) {
                    hadError = true;
                    result.diagnostics.push_back(d);
                    sink.Error(d);
                }
                context.cut.clear();
                if (stop) {
                    SQLCloseCursor(statement);
                    break;
                }
                if (IsCancelled(cancel)) break;
                if (ret != SQL_NO_DATA) continue;
            }
        }
        ret = SQLMoreResults(statement);
        if (ret == SQL_NO_DATA) break;
    }
    if (IsCancelled(cancel)) return CancelledResult();
    if (hadError) result.status = ErrorStatus(result.diagnostics, "The statement failed.");
    return result;
}

}  // namespace odbcfetch

int OdbcFloatBits(const ColumnInfo& column) {
    std::string type = column.typeName;
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Drivers describe money (PostgreSQL's) and exact numbers (Oracle's NUMBER) as floats too:
    // their text holds more than a double would.
    for (const char* exact : {"money", "num", "dec", "int"})
        if (type.find(exact) != std::string::npos) return 0;
    switch (column.sqlType) {
        case SQL_REAL:
            return 24;
        case SQL_DOUBLE:
            return 53;
        case SQL_FLOAT:
            return column.size <= 53 ? 53 : 0;
        default:
            return 0;
    }
}

std::string OdbcFloatText(double value) {
    char text[32];
    return std::string(text, odbcfetch::FormatFloat(value, false, text));
}

std::string OdbcFloatText(float value) {
    char text[32];
    return std::string(text, odbcfetch::FormatFloat(value, true, text));
}

bool OdbcFloatTextOf(std::string_view printed, std::string& out) {
    const char* begin = printed.data() + (!printed.empty() && printed[0] == '+');
    const char* end = printed.data() + printed.size();
    double value = 0;
    const auto [stop, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || stop != end || begin == end || !std::isfinite(value)) return false;
    out = OdbcFloatText(value);
    return true;
}

std::string Diagnostic::Text() const {
    return "[" + state + "] (" + std::to_string(nativeCode) + ") " + message;
}

std::string DiagnosticsText(const std::vector<Diagnostic>& diagnostics) {
    std::string text;
    for (const Diagnostic& d : diagnostics) {
        if (!text.empty()) text += '\n';
        text += d.Text();
    }
    return text;
}

namespace {

// One line of StripDriverPrefix.
std::string StripLinePrefix(const std::string& line) {
    size_t p = 0;
    // Diagnostic::Text's "[42S02] (208) " before the driver's prefixes.
    if (line.size() > 1 && line[0] == '[') {
        const size_t close = line.find(']');
        if (close != std::string::npos && line.compare(close + 1, 2, " (") == 0) {
            size_t q = close + 3;
            if (q < line.size() && line[q] == '-') ++q;
            const size_t digits = q;
            while (q < line.size() && line[q] >= '0' && line[q] <= '9') ++q;
            if (q > digits && line.compare(q, 2, ") ") == 0) p = q + 2;
        }
    }
    while (p < line.size() && line[p] == '[') {
        const size_t close = line.find(']', p);
        if (close == std::string::npos) break;
        p = close + 1;
    }
    return line.substr(p);
}

}  // namespace

std::string StripDriverPrefix(const std::string& message) {
    if (message.find('\n') == std::string::npos) return StripLinePrefix(message);
    std::string text;
    size_t start = 0;
    while (start <= message.size()) {
        size_t end = message.find('\n', start);
        if (end == std::string::npos) end = message.size();
        text += (start == 0 ? "" : "\n") + StripLinePrefix(message.substr(start, end - start));
        start = end + 1;
    }
    return text;
}

bool IsDriverOwnRecord(const Diagnostic& record) {
    const std::string& s = record.state;
    return s.compare(0, 2, "08") == 0 || s == "HYT00" || s == "HYT01" || s.compare(0, 2, "IM") == 0 ||
           s.compare(0, 2, "01") == 0 || (s == "HY000" && record.nativeCode == 0);
}

bool ServerAnswered(const std::vector<Diagnostic>& records) {
    return std::any_of(records.begin(), records.end(),
                       [](const Diagnostic& d) { return !IsDriverOwnRecord(d); });
}

std::string FailureReason(const std::vector<Diagnostic>& records) {
    const bool answered = ServerAnswered(records);
    std::vector<std::string> said;
    for (const Diagnostic& d : records) {
        if (answered && IsDriverOwnRecord(d)) continue;
        const std::string text = Trim(StripDriverPrefix(d.message));
        if (!text.empty() && std::find(said.begin(), said.end(), text) == said.end()) said.push_back(text);
    }
    std::string reason;
    for (const std::string& t : said) reason += (reason.empty() ? "" : "; ") + t;
    return reason;
}

bool IsInformationalRecord(const Diagnostic& record) {
    if (record.state.compare(0, 2, "01") == 0) return true;
    switch (record.nativeCode) {
        case kContextChangedMessage:
        case kLanguageChangedMessage:
        case kCharsetChangedMessage:
        case kDbccCompletedMessage:
            return true;
        default:
            return false;
    }
}

bool IsLinkFailureRecord(const Diagnostic& record) { return record.state.compare(0, 2, "08") == 0; }

bool HasLinkFailure(const std::vector<Diagnostic>& records) {
    for (const Diagnostic& d : records)
        if (IsLinkFailureRecord(d)) return true;
    return false;
}

bool BoundRowSink::RowViews(const std::string_view* values, const bool* nulls, size_t count) {
    return Row(odbcfetch::RowOfViews(values, nulls, count));
}

void CollectingSink::BeginResultSet(const std::vector<ColumnInfo>& columns) {
    events.push_back("result " + std::to_string(resultSets.size()));
    resultSets.push_back({columns, {}});
}

bool CollectingSink::Row(const OdbcRow& row) {
    if (!resultSets.empty()) resultSets.back().rows.push_back(row);
    ++rowsSeen_;
    return rowLimit == 0 || rowsSeen_ < rowLimit;
}

void CollectingSink::EndResultSet() { events.push_back("end"); }

void CollectingSink::RowCount(long long count) {
    events.push_back("rowcount " + std::to_string(count));
    rowCounts.push_back(count);
}

void CollectingSink::Message(const Diagnostic& message) {
    events.push_back("info " + message.Text());
    messages.push_back(message);
}

void CollectingSink::Error(const Diagnostic& error) {
    events.push_back("error " + error.Text());
    errors.push_back(error);
}

void OdbcCancel::Cancel() {
    cancelled_ = true;
    std::lock_guard<std::mutex> lock(mutex_);
    SendLocked();
}

void OdbcCancel::SendLocked() {
    if (attached_ && driver_.entry) driver_.entry(driver_.statement);
}

void OdbcCancel::MarkCancelled() { cancelled_ = true; }

void SendOdbcCancel(std::shared_ptr<OdbcCancel> cancel) {
    if (!cancel) return;
    cancel->MarkCancelled();
    StartWorkerThread([cancel = std::move(cancel)] { cancel->CancelUntilDetached(); });
}

void OdbcCancel::CancelUntilDetached() {
    Cancel();
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    for (auto pause = std::chrono::milliseconds(100);; pause *= 2) {
        const auto at = std::min(std::chrono::steady_clock::now() + pause, start + kCancelResendSpan);
        if (detached_.wait_until(lock, at, [this] { return !attached_; })) return;
        SendLocked();
        if (at >= start + kCancelResendSpan) return;
    }
}

bool OdbcCancel::cancelled() const { return cancelled_; }

void OdbcCancel::Reset() { cancelled_ = false; }

void OdbcCancel::Attach(const DriverStatementCancel& driver) {
    std::lock_guard<std::mutex> lock(mutex_);
    attached_ = true;
    driver_ = driver;
}

void OdbcCancel::Detach() {
    std::lock_guard<std::mutex> lock(mutex_);
    attached_ = false;
    driver_ = {};
    detached_.notify_all();
}

class OdbcEnvironment {
  public:
    ~OdbcEnvironment() {
        if (handle) SQLFreeHandle(SQL_HANDLE_ENV, handle);
    }
    Status Create() {
        if (!Succeeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle))) {
            handle = SQL_NULL_HENV;
            return Status::Error("Failed to allocate henv handle");
        }
        SQLRETURN ret =
            SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (!Succeeded(ret)) {
            return ErrorStatus(ReadDiagnostics(SQL_HANDLE_ENV, handle), "Failed to set the ODBC version");
        }
        return Status::Ok();
    }
    SQLHENV handle = SQL_NULL_HENV;
};

OdbcConnection::OdbcConnection() = default;

OdbcConnection::~OdbcConnection() { Disconnect(); }

void* OdbcConnection::handle() const { return connection_; }

namespace {

std::string InfoText(void* connection, bool connected, SQLUSMALLINT what) {
    if (!connected) return {};
    SQLCHAR text[256] = {0};
    SQLSMALLINT length = 0;
    if (!odbcfetch::Succeeded(SQLGetInfo(static_cast<SQLHDBC>(connection), what, text, sizeof text, &length)))
        return {};
    return reinterpret_cast<const char*>(text);
}

}  // namespace

namespace {

// The SQLCancel of the driver library this connection loaded. unixODBC reports its handle of the
// library (SQL_DRIVER_HLIB) as libltdl's; libltdl's record of it names the file, which the dynamic
// loader already holds, so dlopen with RTLD_NOLOAD finds that very object without loading anything.
// Only reads: libltdl's own lookups write its shared error state, which the manager's connects on
// other threads use under the manager's lock.
using CancelEntry = short (*)(void*);

// The entry of a loaded object, or none; never the manager's own SQLCancel.
CancelEntry CancelEntryOf(const char* file) {
    void* loaded = dlopen(file, RTLD_LAZY | RTLD_NOLOAD);
    if (!loaded) return nullptr;
    auto entry = reinterpret_cast<CancelEntry>(dlsym(loaded, "SQLCancel"));
    // The manager keeps the library loaded while the connection is open.
    dlclose(loaded);
    if (entry == reinterpret_cast<CancelEntry>(&::SQLCancel)) return nullptr;
    return entry;
}

}  // namespace

namespace odbcdriver {

CancelEntry CancelEntryByLoaderRecord(void* connection) {
    struct LibraryInfo {
        const char* filename;  // the first member of libltdl's lt_dlinfo
    };
    using InfoOf = const LibraryInfo* (*)(void*);
    static const auto infoOf = reinterpret_cast<InfoOf>(dlsym(RTLD_DEFAULT, "lt_dlgetinfo"));
    if (!infoOf || !connection) return nullptr;
    SQLPOINTER library = nullptr;
    if (!odbcfetch::Succeeded(SQLGetInfo(static_cast<SQLHDBC>(connection), SQL_DRIVER_HLIB, &library,
                                         sizeof library, nullptr)) ||
        !library) {
        return nullptr;
    }
    const LibraryInfo* info = infoOf(library);
    if (!info || !info->filename) return nullptr;
    return CancelEntryOf(info->filename);
}

// A manager built without a libltdl of its own still loads the driver: the loaded object whose
// file name is the one the driver reports (SQL_DRIVER_NAME), compared whole.
CancelEntry CancelEntryByDriverName(void* connection) {
    if (!connection) return nullptr;
    SQLCHAR name[512] = {0};
    SQLSMALLINT length = 0;
    if (!odbcfetch::Succeeded(
            SQLGetInfo(static_cast<SQLHDBC>(connection), SQL_DRIVER_NAME, name, sizeof name, &length)) ||
        !name[0]) {
        return nullptr;
    }
    struct Search {
        std::string name;
        std::vector<std::string> paths;
    } search{reinterpret_cast<const char*>(name), {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* search = static_cast<Search*>(data);
            if (!info->dlpi_name || !info->dlpi_name[0]) return 0;
            const std::string path = info->dlpi_name;
            const size_t slash = path.rfind('/');
            if (path.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, search->name) == 0)
                search->paths.push_back(path);
            return 0;
        },
        &search);
    // Two loaded files of one name: which one the manager took cannot be told.
    if (search.paths.size() != 1) return nullptr;
    return CancelEntryOf(search.paths.front().c_str());
}

}  // namespace odbcdriver

namespace {

// Where neither way finds the driver's entry, the manager's own cancel: it empties the statement's
// records unlocked (see OdbcCancel), but a Cancel that never reaches the server leaves the DBA
// waiting on it for as long as the statement runs.
short ManagerCancel(void* statement) { return SQLCancel(static_cast<SQLHSTMT>(statement)); }

CancelEntry FindDriverCancelEntry(SQLHDBC dbc) {
    if (CancelEntry entry = odbcdriver::CancelEntryByLoaderRecord(dbc)) return entry;
    return odbcdriver::CancelEntryByDriverName(dbc);
}

}  // namespace

DriverStatementCancel OdbcConnection::DriverCancel(void* statement) const {
    if (!connected_ || !statement) return {};
    if (!driverCancelEntry_) return {&ManagerCancel, statement};
    // In: the manager's handle of the statement; out: the driver's.
    SQLPOINTER driverStatement = statement;
    if (!odbcfetch::Succeeded(SQLGetInfo(static_cast<SQLHDBC>(connection_), SQL_DRIVER_HSTMT,
                                         &driverStatement, sizeof driverStatement, nullptr)) ||
        !driverStatement || driverStatement == statement) {
        return {&ManagerCancel, statement};
    }
    return {driverCancelEntry_, driverStatement};
}

std::string OdbcConnection::DbmsName() const { return InfoText(connection_, connected_, SQL_DBMS_NAME); }

std::string OdbcConnection::DbmsVersion() const { return InfoText(connection_, connected_, SQL_DBMS_VER); }

void OdbcConnection::Disconnect() {
    // Close() unregisters the statement, so take them from the back.
    while (!prepared_.empty()) prepared_.back()->Close();
    if (connection_) {
        auto dbc = static_cast<SQLHDBC>(connection_);
        if (connected_) {
            // SQLDisconnect fails with 25000 while a transaction is open, leaving the connection alive.
            if (!autoCommit_) SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
            SQLDisconnect(dbc);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
    connection_ = nullptr;
    connected_ = false;
    autoCommit_ = true;
    driverCancelEntry_ = nullptr;
    environment_.reset();
}

Status OdbcConnection::SetAutoCommit(bool on) {
    diagnostics_.clear();
    if (!connected_) return Status::Error("Not connected.");
    auto dbc = static_cast<SQLHDBC>(connection_);
    const SQLULEN value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    if (!Succeeded(SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), 0))) {
        diagnostics_ = ReadDiagnostics(SQL_HANDLE_DBC, dbc);
        return ErrorStatus(diagnostics_, "The driver refused to change autocommit.");
    }
    autoCommit_ = on;
    return Status::Ok();
}

Status OdbcConnection::Commit() { return EndTransaction(true); }

Status OdbcConnection::Rollback() { return EndTransaction(false); }

Status OdbcConnection::EndTransaction(bool commit) {
    diagnostics_.clear();
    if (!connected_) return Status::Error("Not connected.");
    auto dbc = static_cast<SQLHDBC>(connection_);
    if (!Succeeded(SQLEndTran(SQL_HANDLE_DBC, dbc, commit ? SQL_COMMIT : SQL_ROLLBACK))) {
        diagnostics_ = ReadDiagnostics(SQL_HANDLE_DBC, dbc);
        return ErrorStatus(diagnostics_, commit ? "The commit failed." : "The rollback failed.");
    }
    return Status::Ok();
}

namespace {

// unixODBC fills caches of its own (the configuration files' paths) on its first connect without a
// lock, so threads that open their first connections together race. One connect to a driver that
// cannot exist fills them, alone, before any real one: it fails without reaching a server, so a real
// login that waits for its server never holds up another thread's.
void WarmDriverManagerOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        SQLHENV env = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return;
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLHDBC dbc = SQL_NULL_HDBC;
        if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
            SQLCHAR text[] = "DRIVER={velmora-no-such-driver}";
            SQLDriverConnect(dbc, nullptr, text, SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    });
}

}  // namespace

namespace {

// Whether a connection string names the driver (a non-blank DRIVER) or a data source (DSN, FILEDSN)
// to log in through: without either the driver manager takes its default or first driver, which may
// be another server kind's.
bool NamesDriverOrSource(const std::string& text) {
    for (const auto& [key, value] : ConnectionAttributes(text))
        if ((key == "DRIVER" || key == "DSN" || key == "FILEDSN") && !Trim(value).empty()) return true;
    return false;
}

}  // namespace

Status OdbcConnection::Connect(const std::string& connectionString, int loginTimeoutSeconds,
                               const std::atomic<bool>* stop) {
    Disconnect();
    diagnostics_.clear();
    messages_.clear();
    const auto stopped = [this] {
        diagnostics_ = {{"HY008", 0, "The login was stopped."}};
        return Status::Error(diagnostics_.front().message);
    };
    if (stop && stop->load()) return stopped();
    // A session whose server's client entry is gone keeps no string: nothing is reached, and the
    // driver manager's "Data source name not found" would not say why.
    if (Trim(connectionString).empty()) {
        diagnostics_ = {
            {"08001", 0, "No address to connect to: the server's client entry is gone or names none, or no ODBC driver "
                        "serves the server's kind."}};
        return Status::Error(diagnostics_.front().message);
    }
    if (!NamesDriverOrSource(connectionString)) {
        diagnostics_ = {{"IM002", 0,
                         "No ODBC driver named for the connection: the settings AseDriver, MssDriver and OraDriver "
                         "under HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0 name the driver of each server kind."}};
        return Status::Error(diagnostics_.front().message);
    }
    WarmDriverManagerOnce();
    environment_ = std::make_unique<OdbcEnvironment>();
    Status status = environment_->Create();
    if (!status) {
        environment_.reset();
        return status;
    }
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_DBC, environment_->handle, &dbc))) {
        diagnostics_ = ReadDiagnostics(SQL_HANDLE_ENV, environment_->handle);
        environment_.reset();
        return ErrorStatus(diagnostics_, "Failed to allocate hdbc handle");
    }
    connection_ = dbc;
    // Every login ends at its time-out, whatever its protocol: the driver's own where it keeps it,
    // the watch's where it does not (loginwatch.h).
    const bool watched = loginTimeoutSeconds > 0 && LoginBoundByWatch(connectionString);
    if (loginTimeoutSeconds > 0 && !watched) {
        SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);
    }
    std::vector<SQLCHAR> text(connectionString.begin(), connectionString.end());
    text.push_back(0);
    SQLRETURN ret = SQL_ERROR;
    bool unanswered = false, cut = false;
    {
        LoginWatch watch(std::chrono::seconds(watched ? loginTimeoutSeconds : 0),
                         LoginPort(connectionString), stop);
        ret =
            SQLDriverConnect(dbc, nullptr, text.data(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        watch.End();
        unanswered = watch.Fired();
        cut = watch.Stopped();
    }
    if (!Succeeded(ret) && cut) {
        Disconnect();
        return stopped();
    }
    if (!Succeeded(ret)) {
        diagnostics_ = ReadDiagnostics(SQL_HANDLE_DBC, dbc);
        for (const Diagnostic& d : diagnostics_) unanswered = unanswered || d.state == "HYT00";
        // The driver's records of a login cut at its time-out ("Unexpected EOF from the server",
        // "Timeout expired") do not say what happened.
        if (unanswered)
            diagnostics_ = {{"HYT00", 0,
                             "The server did not answer the login within " +
                                 std::to_string(loginTimeoutSeconds) + " s."}};
        Disconnect();
        return ErrorStatus(diagnostics_, "The connection failed without a message from the driver.");
    }
    connected_ = true;
    if (ret == SQL_SUCCESS_WITH_INFO) messages_ = ReadDiagnostics(SQL_HANDLE_DBC, dbc);
    driverCancelEntry_ = FindDriverCancelEntry(dbc);
    return Status::Ok();
}

OdbcRunResult OdbcConnection::Execute(const std::string& sql, OdbcSink& sink, OdbcCancel* cancel,
                                      const OdbcRunOptions& options) {
    OdbcRunResult result;
    if (!connected_) {
        result.status = Status::Error("Not connected.");
        return result;
    }
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(connection_), &statement))) {
        result.diagnostics = ReadDiagnostics(SQL_HANDLE_DBC, static_cast<SQLHDBC>(connection_));
        result.status = ErrorStatus(result.diagnostics, "Failed to allocate hstmt handle");
        result.linkLost = HasLinkFailure(result.diagnostics);
        if (result.linkLost) Disconnect();
        return result;
    }
    {
        HandleGuard statementGuard(SQL_HANDLE_STMT, statement);
        CancelAttachment attachment(cancel, *this, statement);
        if (IsCancelled(cancel)) return CancelledResult();
        std::vector<SQLCHAR> text(sql.begin(), sql.end());
        text.push_back(0);
        SQLRETURN ret = SQLExecDirect(statement, text.data(), static_cast<SQLINTEGER>(sql.size()));
        result = odbcfetch::WalkResults(static_cast<SQLHDBC>(connection_), statement, ret, sink, cancel,
                                        options);
    }
    // Once its statement is freed: a dead link is closed, so whoever keeps the connection opens it
    // again.
    if (result.linkLost) Disconnect();
    return result;
}

Status OdbcConnection::Describe(const std::string& sql, std::vector<ColumnInfo>& columns) {
    columns.clear();
    if (!connected_) return Status::Error("Not connected.");
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(connection_), &statement)))
        return ErrorStatus(ReadDiagnostics(SQL_HANDLE_DBC, static_cast<SQLHDBC>(connection_)),
                           "Failed to allocate hstmt handle");
    HandleGuard statementGuard(SQL_HANDLE_STMT, statement);
    std::vector<SQLCHAR> text(sql.begin(), sql.end());
    text.push_back(0);
    SQLRETURN ret = SQLPrepare(statement, text.data(), static_cast<SQLINTEGER>(sql.size()));
    SQLSMALLINT count = 0;
    if (Succeeded(ret)) ret = SQLNumResultCols(statement, &count);
    if (Succeeded(ret) && count > 0) ret = DescribeColumns(statement, count, columns);
    if (Succeeded(ret)) return Status::Ok();
    columns.clear();
    return ErrorStatus(ReadDiagnostics(SQL_HANDLE_STMT, statement), "The statement could not be prepared.");
}

OdbcRunResult RunOdbc(const std::string& connectionString, int loginTimeoutSeconds, const std::string& sql,
                      OdbcSink& sink, OdbcCancel* cancel, const OdbcRunOptions& options) {
    return RunOdbcConnected(connectionString, loginTimeoutSeconds, sink, cancel,
                            [&](OdbcConnection& connection) { return connection.Execute(sql, sink, cancel, options); });
}

OdbcRunResult RunOdbcConnected(const std::string& connectionString, int loginTimeoutSeconds, OdbcSink& sink,
                               OdbcCancel* cancel,
                               const std::function<OdbcRunResult(OdbcConnection& connection)>& work) {
    if (IsCancelled(cancel)) return CancelledResult();
    OdbcConnection connection;
    OdbcRunResult result;
    result.status =
        connection.Connect(connectionString, loginTimeoutSeconds, cancel ? cancel->StopFlag() : nullptr);
    if (!result.status) {
        if (IsCancelled(cancel)) return CancelledResult();
        result.diagnostics = connection.diagnostics();
        return result;
    }
    for (const Diagnostic& d : connection.messages()) sink.Message(d);
    if (IsCancelled(cancel)) return CancelledResult();
    return work(connection);
}
