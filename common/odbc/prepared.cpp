#include "common/odbc/prepared.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/odbc/fetch.h"
#include "platform/text/strings.h"

namespace {

using odbcfetch::CancelAttachment;
using odbcfetch::ErrorStatus;
using odbcfetch::IsCancelled;
using odbcfetch::ReadDiagnostics;
using odbcfetch::Succeeded;

// SQL Server and ASE cap VARCHAR at 8000 and 16000 bytes; a longer value is declared as long text.
constexpr size_t kLongText = 8000;
// A status and a count no driver writes, to tell the rows a driver left alone.
constexpr SQLUSMALLINT kUnwritten = 0xFFFF;
constexpr SQLULEN kUnwrittenCount = ~SQLULEN{0};
// Batch drivers give a result per row; a few more cover statements that give several.
constexpr size_t kExtraResults = 16;

struct RowRecord {
    Diagnostic diagnostic;
    SQLLEN row = SQL_ROW_NUMBER_UNKNOWN;  // the parameter set it belongs to, from 1
};

// The statement's records with the row each belongs to.
void CollectRecords(SQLHSTMT statement, std::vector<RowRecord>& records) {
    std::vector<Diagnostic> read = ReadDiagnostics(SQL_HANDLE_STMT, statement);
    for (size_t i = 0; i < read.size(); ++i) {
        SQLLEN row = SQL_ROW_NUMBER_UNKNOWN;
        if (!Succeeded(SQLGetDiagField(SQL_HANDLE_STMT, statement, static_cast<SQLSMALLINT>(i + 1),
                                       SQL_DIAG_ROW_NUMBER, &row, 0, nullptr))) {
            row = SQL_ROW_NUMBER_UNKNOWN;
        }
        records.push_back({std::move(read[i]), row});
    }
}

OdbcRowStatus FromReturn(SQLRETURN ret) {
    if (ret == SQL_SUCCESS || ret == SQL_NO_DATA) return OdbcRowStatus::Success;
    if (ret == SQL_SUCCESS_WITH_INFO) return OdbcRowStatus::SuccessWithInfo;
    return OdbcRowStatus::Error;
}

OdbcRowStatus FromParameterStatus(SQLUSMALLINT status, SQLRETURN ret) {
    switch (status) {
        case SQL_PARAM_SUCCESS:
            return OdbcRowStatus::Success;
        case SQL_PARAM_SUCCESS_WITH_INFO:
            return OdbcRowStatus::SuccessWithInfo;
        case SQL_PARAM_UNUSED:
            return OdbcRowStatus::NotRun;
        // A driver that runs the set as one unit: the row ran, its fate is the set's.
        case SQL_PARAM_DIAG_UNAVAILABLE:
            return FromReturn(ret);
        default:
            return OdbcRowStatus::Error;
    }
}

bool Done(OdbcRowStatus status) {
    return status == OdbcRowStatus::Success || status == OdbcRowStatus::SuccessWithInfo;
}

bool IsWarning(const Diagnostic& d) { return d.state.compare(0, 2, "01") == 0; }

}  // namespace

struct OdbcPreparedStatement::Buffers {
    struct Column {
        std::vector<char> data;
        std::vector<SQLLEN> indicators;
    };
    std::vector<Column> columns;
    std::vector<SQLUSMALLINT> statuses;
    SQLULEN processed = 0;
    SQLULEN setSize = 1;       // the statement's SQL_ATTR_PARAMSET_SIZE now
    bool pointersSet = false;  // status and processed pointers handed to the driver
};

OdbcPreparedStatement::OdbcPreparedStatement() : buffers_(std::make_unique<Buffers>()) {}

OdbcPreparedStatement::~OdbcPreparedStatement() { Close(); }

void OdbcPreparedStatement::Close() {
    if (statement_) SQLFreeHandle(SQL_HANDLE_STMT, static_cast<SQLHSTMT>(statement_));
    statement_ = nullptr;
    if (connection_) {
        auto& list = connection_->prepared_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    connection_ = nullptr;
    takesArrays_.reset();
    binary_.clear();
    numbers_.clear();
    anyTyped_ = false;
    largestSetBytes_ = 0;
    *buffers_ = Buffers();
}

void OdbcPreparedStatement::SetBinaryParameters(std::vector<bool> binary) { binary_ = std::move(binary); }

void OdbcPreparedStatement::SetNumberParameters(std::vector<bool> numbers) {
    numbers_ = std::move(numbers);
}

size_t OdbcPreparedStatement::largestSetBytes() const { return largestSetBytes_; }

size_t OdbcPreparedStatement::RowsWithinBudget(const OdbcRow* rows, size_t available) {
    if (available == 0) return 0;
    const size_t width = rows[0].size();
    std::vector<size_t> longest(width, 0);
    size_t rowBytes = 0;  // the sum of each column's longest value + 1
    for (size_t r = 0; r < available; ++r) {
        size_t grown = rowBytes;
        for (size_t c = 0; c < width && c < rows[r].size(); ++c) {
            const size_t size = rows[r][c] ? rows[r][c]->size() : 0;
            if (size > longest[c]) {
                grown += size - longest[c];
                longest[c] = size;
            }
        }
        if (r == 0) grown += width;
        if (r > 0 && (r + 1) * grown > kArraySetBytes) return r;
        rowBytes = grown;
    }
    return available;
}

Status OdbcPreparedStatement::Prepare(OdbcConnection& connection, const std::string& sql) {
    Close();
    diagnostics_.clear();
    if (!connection.connected()) return Status::Error("Not connected.");
    auto dbc = static_cast<SQLHDBC>(connection.handle());
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement))) {
        diagnostics_ = ReadDiagnostics(SQL_HANDLE_DBC, dbc);
        return ErrorStatus(diagnostics_, "Failed to allocate hstmt handle");
    }
    std::vector<SQLCHAR> text(sql.begin(), sql.end());
    text.push_back(0);
    if (!Succeeded(SQLPrepare(statement, text.data(), static_cast<SQLINTEGER>(sql.size())))) {
        diagnostics_ = ReadDiagnostics(SQL_HANDLE_STMT, statement);
        SQLFreeHandle(SQL_HANDLE_STMT, statement);
        return ErrorStatus(diagnostics_, "The statement could not be prepared.");
    }
    statement_ = statement;
    connection_ = &connection;
    connection.prepared_.push_back(this);
    anyTyped_ = UpperCase(connection.DbmsName()).rfind("SQLITE", 0) == 0;
    return Status::Ok();
}

bool OdbcPreparedStatement::TakesArrays() {
    if (!statement_) return false;
    if (takesArrays_) return *takesArrays_;
    auto statement = static_cast<SQLHSTMT>(statement_);
    const SQLULEN probe = 2;
    SQLRETURN ret =
        SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(probe), 0);
    bool takes = ret == SQL_SUCCESS;
    if (ret == SQL_SUCCESS_WITH_INFO) {
        std::vector<Diagnostic> records = ReadDiagnostics(SQL_HANDLE_STMT, statement);
        takes = std::none_of(records.begin(), records.end(),
                             [](const Diagnostic& d) { return d.state == "01S02"; });
    }
    SQLULEN kept = 0;
    if (takes && Succeeded(SQLGetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, &kept, 0, nullptr))) {
        takes = kept == probe;
    }
    SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN{1}), 0);
    buffers_->setSize = 1;
    takesArrays_ = takes;
    return takes;
}

size_t OdbcPreparedStatement::SetSize(size_t wanted) {
    if (wanted <= 1 || !TakesArrays()) return 1;
    // SQLite's driver reads every binary value of a set by the first row's length and NULL mark
    // (X'414243' after X'41' arrives as X'41'): its binary values go one row per execute.
    if (std::find(binary_.begin(), binary_.end(), true) != binary_.end() &&
        UpperCase(connection_->DbmsName()).rfind("SQLITE", 0) == 0)
        return 1;
    auto statement = static_cast<SQLHSTMT>(statement_);
    SQLRETURN ret = SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE,
                                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(wanted)), 0);
    SQLULEN kept = ret == SQL_SUCCESS ? wanted : 1;
    // A driver that caps the size (01S02) keeps a smaller one: send sets of that size.
    if (Succeeded(ret)) {
        SQLULEN readBack = 0;
        if (Succeeded(SQLGetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, &readBack, 0, nullptr)))
            kept = readBack;
    }
    kept = std::clamp<SQLULEN>(kept, 1, wanted);
    buffers_->setSize = Succeeded(ret) ? kept : buffers_->setSize;
    return static_cast<size_t>(kept);
}

namespace {

// A whole number as its text is written bare: digits after an optional minus, within 64 bits.
bool WholeNumberText(const std::string& text, long long& value) {
    if (text.empty() || text.size() > 20) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    for (size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end == text.c_str() + text.size();
}

// A number with a point or an exponent, read whole into a finite double.
bool DoubleText(const std::string& text, double& value) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

}  // namespace

bool OdbcPreparedStatement::BindNumbers(const OdbcRow* rows, size_t count, size_t c) {
    bool whole = true, doubles = true;
    for (size_t r = 0; r < count && (whole || doubles); ++r) {
        if (!rows[r][c]) continue;
        long long n = 0;
        double d = 0;
        whole = whole && WholeNumberText(*rows[r][c], n);
        doubles = doubles && DoubleText(*rows[r][c], d);
    }
    if (!whole && !doubles) return false;
    Buffers::Column& column = buffers_->columns[c];
    const size_t stride = whole ? sizeof(long long) : sizeof(double);
    column.data.assign(count * stride, 0);
    for (size_t r = 0; r < count; ++r) {
        if (!rows[r][c]) {
            column.indicators[r] = SQL_NULL_DATA;
            continue;
        }
        char* cell = column.data.data() + r * stride;
        if (whole) {
            long long n = 0;
            WholeNumberText(*rows[r][c], n);
            memcpy(cell, &n, sizeof n);
        } else {
            double d = 0;
            DoubleText(*rows[r][c], d);
            memcpy(cell, &d, sizeof d);
        }
        column.indicators[r] = static_cast<SQLLEN>(stride);
    }
    const SQLRETURN ret = SQLBindParameter(
        static_cast<SQLHSTMT>(statement_), static_cast<SQLUSMALLINT>(c + 1), SQL_PARAM_INPUT,
        whole ? SQL_C_SBIGINT : SQL_C_DOUBLE, whole ? SQL_BIGINT : SQL_DOUBLE, whole ? 19 : 15, 0,
        column.data.data(), static_cast<SQLLEN>(stride), column.indicators.data());
    return Succeeded(ret);
}

bool OdbcPreparedStatement::Bind(const OdbcRow* rows, size_t count) {
    auto statement = static_cast<SQLHSTMT>(statement_);
    Buffers& b = *buffers_;
    const size_t width = rows[0].size();
    SQLFreeStmt(statement, SQL_RESET_PARAMS);
    b.columns.resize(width);
    size_t setBytes = 0;
    for (size_t c = 0; c < width; ++c) {
        Buffers::Column& column = b.columns[c];
        column.indicators.resize(count);
        if (c < numbers_.size() && numbers_[c] && anyTyped_ && BindNumbers(rows, count, c)) {
            setBytes += column.data.size();
            continue;
        }
        size_t longest = 0;
        for (size_t r = 0; r < count; ++r) {
            if (rows[r][c]) longest = std::max(longest, rows[r][c]->size());
        }
        const size_t stride = longest + 1;
        column.data.resize(count * stride);
        setBytes += column.data.size();
        for (size_t r = 0; r < count; ++r) {
            const OdbcValue& value = rows[r][c];
            if (!value) {
                column.indicators[r] = SQL_NULL_DATA;
                continue;
            }
            char* cell = column.data.data() + r * stride;
            memcpy(cell, value->data(), value->size());
            cell[value->size()] = 0;
            column.indicators[r] = static_cast<SQLLEN>(value->size());
        }
        const bool binary = c < binary_.size() && binary_[c];
        const SQLSMALLINT sqlType = binary ? (longest > kLongText ? SQL_LONGVARBINARY : SQL_VARBINARY)
                                           : (longest > kLongText ? SQL_LONGVARCHAR : SQL_VARCHAR);
        SQLRETURN ret =
            SQLBindParameter(statement, static_cast<SQLUSMALLINT>(c + 1), SQL_PARAM_INPUT,
                             binary ? SQL_C_BINARY : SQL_C_CHAR, sqlType, std::max<SQLULEN>(longest, 1), 0,
                             column.data.data(), static_cast<SQLLEN>(stride), column.indicators.data());
        if (!Succeeded(ret)) return false;
    }
    largestSetBytes_ = std::max(largestSetBytes_, setBytes);
    if (count != b.setSize) {
        if (!Succeeded(SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE,
                                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(count)), 0))) {
            return false;
        }
        b.setSize = count;
    }
    b.statuses.assign(count, kUnwritten);
    b.processed = kUnwrittenCount;
    // A driver without arrays may refuse these pointers; a single row needs none.
    if (count > 1 || b.pointersSet) {
        const bool set = count > 1;
        SQLSetStmtAttr(statement, SQL_ATTR_PARAM_BIND_TYPE,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_PARAM_BIND_BY_COLUMN)), 0);
        SQLSetStmtAttr(statement, SQL_ATTR_PARAM_STATUS_PTR, set ? b.statuses.data() : nullptr, 0);
        SQLSetStmtAttr(statement, SQL_ATTR_PARAMS_PROCESSED_PTR, set ? &b.processed : nullptr, 0);
        b.pointersSet = set;
    }
    return true;
}

void OdbcPreparedStatement::ExecuteSet(size_t begin, size_t count, OdbcCancel* cancel,
                                       OdbcArrayResult& result) {
    auto statement = static_cast<SQLHSTMT>(statement_);
    Buffers& b = *buffers_;
    std::vector<RowRecord> records;
    SQLRETURN ret = SQLExecute(statement);
    SQLRETURN worst = ret;
    if (ret == SQL_SUCCESS_WITH_INFO || ret == SQL_ERROR) CollectRecords(statement, records);
    // Drivers that run a set as a batch report the later rows through further results.
    if (Succeeded(ret) || ret == SQL_NO_DATA) {
        for (size_t i = 0; i < count + kExtraResults && !IsCancelled(cancel); ++i) {
            SQLRETURN more = SQLMoreResults(statement);
            if (more == SQL_NO_DATA) break;
            const size_t before = records.size();
            if (more == SQL_SUCCESS_WITH_INFO || more == SQL_ERROR) CollectRecords(statement, records);
            if (more == SQL_ERROR) worst = SQL_ERROR;
            if (more == SQL_SUCCESS_WITH_INFO && worst != SQL_ERROR) worst = more;
            if (!Succeeded(more) && (more != SQL_ERROR || records.size() == before)) break;
        }
    }
    SQLFreeStmt(statement, SQL_CLOSE);
    const bool cancelled = IsCancelled(cancel);
    const bool statusesWritten =
        std::any_of(b.statuses.begin(), b.statuses.end(), [](SQLUSMALLINT s) { return s != kUnwritten; });
    // Without statuses the processed count is all there is: it includes a failed set (ODBC), or stops
    // before it (SQLite's driver), so a failure leaves every row up to and including it in doubt.
    const size_t reached = b.processed == kUnwrittenCount ? count
                           : worst == SQL_ERROR           ? static_cast<size_t>(b.processed) + 1
                                                          : static_cast<size_t>(b.processed);
    for (size_t r = 0; r < count; ++r) {
        OdbcRowResult& row = result.rows[begin + r];
        if (statusesWritten)
            row.status = FromParameterStatus(b.statuses[r], worst);
        else if (cancelled || r >= reached)
            row.status = OdbcRowStatus::NotRun;
        else
            row.status = FromReturn(worst);
    }
    // Only a driver that keeps row statuses numbers its records reliably; others leave garbage there.
    std::vector<Diagnostic> unplaced;
    for (RowRecord& record : records) {
        result.diagnostics.push_back(record.diagnostic);
        if (count == 1)
            result.rows[begin].diagnostics.push_back(std::move(record.diagnostic));
        else if (statusesWritten && record.row >= 1 && static_cast<size_t>(record.row) <= count)
            result.rows[begin + static_cast<size_t>(record.row) - 1].diagnostics.push_back(
                std::move(record.diagnostic));
        else
            unplaced.push_back(std::move(record.diagnostic));
    }
    // Records without a row belong to the one row that did not simply succeed, if there is one.
    if (unplaced.empty()) return;
    OdbcRowResult* only = nullptr;
    for (size_t r = 0; r < count; ++r) {
        OdbcRowResult& row = result.rows[begin + r];
        if (row.status != OdbcRowStatus::Success && row.status != OdbcRowStatus::NotRun) {
            if (only) return;
            only = &row;
        }
    }
    if (only) only->diagnostics.insert(only->diagnostics.end(), unplaced.begin(), unplaced.end());
}

OdbcArrayResult OdbcPreparedStatement::ExecuteArray(const std::vector<OdbcRow>& rows, OdbcCancel* cancel) {
    OdbcArrayResult result;
    result.rows.resize(rows.size());
    if (!statement_) {
        result.status = Status::Error("The statement is not prepared.");
        return result;
    }
    for (size_t r = 1; r < rows.size(); ++r) {
        if (rows[r].size() != rows[0].size()) {
            result.status =
                Status::Error("Row " + std::to_string(r + 1) + " holds " + std::to_string(rows[r].size()) +
                              " values, row 1 holds " + std::to_string(rows[0].size()) + ".");
            return result;
        }
    }
    auto statement = static_cast<SQLHSTMT>(statement_);
    CancelAttachment attachment(cancel, *connection_, statement);
    const size_t set = rows.empty() ? 1 : SetSize(rows.size());
    for (size_t begin = 0, count = 0; begin < rows.size(); begin += count) {
        if (IsCancelled(cancel)) break;
        count = RowsWithinBudget(rows.data() + begin, std::min(set, rows.size() - begin));
        if (!Bind(rows.data() + begin, count)) {
            std::vector<Diagnostic> records = ReadDiagnostics(SQL_HANDLE_STMT, statement);
            result.diagnostics.insert(result.diagnostics.end(), records.begin(), records.end());
            result.status = ErrorStatus(records, "The values could not be bound.");
            return result;
        }
        ExecuteSet(begin, count, cancel, result);
    }
    if (IsCancelled(cancel)) {
        result.cancelled = true;
        result.status = odbcfetch::CancelledResult().status;
        return result;
    }
    const size_t failed =
        static_cast<size_t>(std::count_if(result.rows.begin(), result.rows.end(),
                                          [](const OdbcRowResult& row) { return !Done(row.status); }));
    if (failed > 0) {
        std::vector<Diagnostic> errors;
        std::copy_if(result.diagnostics.begin(), result.diagnostics.end(), std::back_inserter(errors),
                     [](const Diagnostic& d) { return !IsWarning(d); });
        const std::string fallback =
            std::to_string(failed) + " of " + std::to_string(rows.size()) + " rows were not done.";
        result.status = ErrorStatus(errors, fallback.c_str());
    }
    return result;
}

OdbcRunResult OdbcPreparedStatement::Execute(const OdbcRow& row, OdbcSink& sink, OdbcCancel* cancel,
                                             const OdbcRunOptions& options) {
    OdbcRunResult result;
    if (!statement_) {
        result.status = Status::Error("The statement is not prepared.");
        return result;
    }
    auto statement = static_cast<SQLHSTMT>(statement_);
    CancelAttachment attachment(cancel, *connection_, statement);
    if (IsCancelled(cancel)) return odbcfetch::CancelledResult();
    if (!Bind(&row, 1)) {
        result.diagnostics = ReadDiagnostics(SQL_HANDLE_STMT, statement);
        result.status = ErrorStatus(result.diagnostics, "The values could not be bound.");
        return result;
    }
    SQLRETURN ret = SQLExecute(statement);
    result = odbcfetch::WalkResults(static_cast<SQLHDBC>(connection_->handle()), statement, ret, sink,
                                    cancel, options);
    SQLFreeStmt(statement, SQL_CLOSE);
    return result;
}
