#include "sqlwindow/boundfetch.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr SQLULEN kRowArray = 100;
constexpr SQLLEN kLongBuffer = 8192;
// Bound buffer of a long column: most values fit; longer ones are read again whole, so the row
// array stays small enough for the cache.
constexpr SQLLEN kLongBound = 512;
constexpr int kMaxDiagnostics = 1000;
constexpr int kMaxBatchErrors = 10000;

bool Succeeded(SQLRETURN ret) { return ret == SQL_SUCCESS || ret == SQL_SUCCESS_WITH_INFO; }

std::vector<Diagnostic> ReadDiagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    std::vector<Diagnostic> records;
    for (SQLSMALLINT i = 1; i <= kMaxDiagnostics; ++i) {
        SQLCHAR state[8] = {};
        SQLINTEGER native = 0;
        std::vector<SQLCHAR> text(1024);
        SQLSMALLINT length = 0;
        SQLRETURN ret = SQLGetDiagRec(type, handle, i, state, &native, text.data(),
                                      static_cast<SQLSMALLINT>(text.size()), &length);
        if (ret == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
            text.assign(static_cast<size_t>(length) + 1, 0);
            ret = SQLGetDiagRec(type, handle, i, state, &native, text.data(),
                                static_cast<SQLSMALLINT>(text.size()), &length);
        }
        if (!Succeeded(ret)) break;
        records.push_back({reinterpret_cast<const char*>(state), static_cast<long>(native),
                           reinterpret_cast<const char*>(text.data())});
    }
    return records;
}

// Informational records of a fetch, less the truncation warnings the walk repairs itself.
void ReportMessages(SQLHSTMT statement, OdbcSink& sink) {
    for (const Diagnostic& d : ReadDiagnostics(SQL_HANDLE_STMT, statement)) {
        if (d.state != "01004") sink.Message(d);
    }
}

SQLRETURN Describe(SQLHSTMT statement, SQLSMALLINT count, std::vector<ColumnInfo>& columns) {
    columns.clear();
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c) {
        std::vector<SQLCHAR> name(256);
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

bool LongType(const ColumnInfo& c) {
    switch (c.sqlType) {
        case SQL_LONGVARCHAR:
        case SQL_WLONGVARCHAR:
        case SQL_LONGVARBINARY:
            return true;
        default:
            return c.size == 0 || c.size > 4000;
    }
}

// Bytes of the text of a value: characters may take four bytes, binary two hex digits a byte.
SQLLEN BufferLength(const ColumnInfo& c) {
    if (LongType(c)) return kLongBound;
    SQLLEN size = static_cast<SQLLEN>(c.size);
    switch (c.sqlType) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
            return std::clamp<SQLLEN>(size * 4 + 1, 16, kLongBuffer);
        case SQL_BINARY:
        case SQL_VARBINARY:
            return std::clamp<SQLLEN>(size * 2 + 1, 16, kLongBuffer);
        default:
            return std::clamp<SQLLEN>(size + 48, 64, kLongBuffer);
    }
}

// Reads one value whole with SQLGetData (the statement positioned on its row).
SQLRETURN GetWhole(SQLHSTMT statement, SQLUSMALLINT column, std::string& text, bool& isNull) {
    text.clear();
    isNull = false;
    std::vector<char> buffer(static_cast<size_t>(kLongBuffer));
    for (;;) {
        SQLLEN indicator = 0;
        SQLRETURN ret = SQLGetData(statement, column, SQL_C_CHAR, buffer.data(), kLongBuffer, &indicator);
        if (ret == SQL_NO_DATA) return SQL_SUCCESS;
        if (!Succeeded(ret)) return ret;
        if (indicator == SQL_NULL_DATA) {
            isNull = true;
            return SQL_SUCCESS;
        }
        bool cut = indicator == SQL_NO_TOTAL || indicator >= kLongBuffer;
        size_t piece = cut ? strnlen(buffer.data(), static_cast<size_t>(kLongBuffer - 1))
                           : static_cast<size_t>(indicator);
        text.append(buffer.data(), piece);
        if (ret == SQL_SUCCESS || !cut || piece == 0) return SQL_SUCCESS;
    }
}

struct ColumnBuffer {
    SQLLEN length = 0;
    std::vector<char> data;
    std::vector<SQLLEN> indicators;
};

class Walker {
  public:
    Walker(SQLHDBC connection, SQLHSTMT statement, OdbcSink& sink, OdbcCancel* cancel,
           const OdbcRunOptions& options, OdbcRunResult& result)
        : statement_(statement),
          sink_(sink),
          bound_(dynamic_cast<BoundRowSink*>(&sink)),
          cancel_(cancel),
          options_(options),
          result_(result) {
        SQLUINTEGER extensions = 0;
        if (Succeeded(
                SQLGetInfo(connection, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions, nullptr))) {
            repairLong_ = (extensions & SQL_GD_BLOCK) && (extensions & SQL_GD_BOUND);
        }
    }

    bool Cancelled() const { return cancel_ && cancel_->cancelled(); }

    // The error of the current result: reported and the walk goes on, or the walk stops.
    bool Failed(SQLRETURN code) {
        if (Cancelled()) return false;
        hadError_ = true;
        std::vector<Diagnostic> records =
            pending_.empty() ? ReadDiagnostics(SQL_HANDLE_STMT, statement_) : std::move(pending_);
        pending_.clear();
        result_.diagnostics.insert(result_.diagnostics.end(), records.begin(), records.end());
        if (!options_.continueAfterError || records.empty() || code == SQL_INVALID_HANDLE ||
            ++batchErrors_ > kMaxBatchErrors) {
            return false;
        }
        for (const Diagnostic& d : records) sink_.Error(d);
        return true;
    }

    bool hadError() const { return hadError_; }

    // Reads the rows of the current result set; the return code of the last call.
    SQLRETURN Rows(const std::vector<ColumnInfo>& columns, bool& stop) {
        bool mayTruncate = std::any_of(columns.begin(), columns.end(), LongType);
        if (mayTruncate && !repairLong_) return ValueByValue(columns, stop);
        size_t n = columns.size();
        SQLULEN arraySize = kRowArray;
        if (!Succeeded(SQLSetStmtAttr(statement_, SQL_ATTR_ROW_ARRAY_SIZE,
                                      reinterpret_cast<SQLPOINTER>(arraySize), 0))) {
            arraySize = 1;
        }
        SQLULEN fetched = 0;
        std::vector<SQLUSMALLINT> status(arraySize);
        SQLSetStmtAttr(statement_, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN),
                       0);
        SQLSetStmtAttr(statement_, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        SQLSetStmtAttr(statement_, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0);
        std::vector<ColumnBuffer> buffers(n);
        SQLRETURN ret = SQL_SUCCESS;
        for (size_t c = 0; c < n && Succeeded(ret); ++c) {
            ColumnBuffer& b = buffers[c];
            b.length = BufferLength(columns[c]);
            b.data.assign(static_cast<size_t>(b.length) * arraySize, 0);
            b.indicators.assign(arraySize, 0);
            ret = SQLBindCol(statement_, static_cast<SQLUSMALLINT>(c + 1), SQL_C_CHAR, b.data.data(),
                             b.length, b.indicators.data());
        }
        if (!Succeeded(ret)) {
            Unbind();
            return ValueByValue(columns, stop);
        }
        std::vector<std::string_view> views(n);
        std::unique_ptr<bool[]> nulls(new bool[n]);
        std::vector<std::string> whole(n);
        for (;;) {
            if (Cancelled()) break;
            fetched = 0;
            ret = SQLFetch(statement_);
            if (ret == SQL_NO_DATA) break;
            if (!Succeeded(ret)) {
                // Unbinding clears the records: keep them for the error report.
                pending_ = ReadDiagnostics(SQL_HANDLE_STMT, statement_);
                break;
            }
            if (ret == SQL_SUCCESS_WITH_INFO) ReportMessages(statement_, sink_);
            for (SQLULEN r = 0; r < fetched && !stop; ++r) {
                if (status[r] == SQL_ROW_NOROW) continue;
                for (size_t c = 0; c < n; ++c) {
                    const ColumnBuffer& b = buffers[c];
                    SQLLEN indicator = b.indicators[r];
                    const char* text = b.data.data() + static_cast<size_t>(b.length) * r;
                    nulls[c] = indicator == SQL_NULL_DATA;
                    if (nulls[c]) {
                        views[c] = {};
                    } else if (indicator == SQL_NO_TOTAL || indicator >= b.length) {
                        // Longer than its buffer: read again, whole.
                        bool isNull = false;
                        if (Succeeded(SQLSetPos(statement_, static_cast<SQLSETPOSIROW>(r + 1), SQL_POSITION,
                                                SQL_LOCK_NO_CHANGE)) &&
                            Succeeded(
                                GetWhole(statement_, static_cast<SQLUSMALLINT>(c + 1), whole[c], isNull))) {
                            nulls[c] = isNull;
                            views[c] = whole[c];
                        } else {
                            views[c] = std::string_view(text, strnlen(text, static_cast<size_t>(b.length)));
                        }
                    } else if (indicator < 0) {
                        // A value the driver could not give keeps its cell, empty.
                        views[c] = {};
                    } else {
                        views[c] = std::string_view(text, static_cast<size_t>(indicator));
                    }
                }
                if (!Deliver(views.data(), nulls.get(), n)) stop = true;
            }
            if (stop) break;
        }
        Unbind();
        return ret;
    }

  private:
    bool Deliver(const std::string_view* views, const bool* nulls, size_t n) {
        if (bound_) return bound_->RowViews(views, nulls, n);
        OdbcRow row(n);
        for (size_t c = 0; c < n; ++c) {
            if (!nulls[c]) row[c] = std::string(views[c]);
        }
        return sink_.Row(row);
    }

    void Unbind() {
        SQLFreeStmt(statement_, SQL_UNBIND);
        SQLSetStmtAttr(statement_, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
        SQLSetStmtAttr(statement_, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        SQLSetStmtAttr(statement_, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    }

    SQLRETURN ValueByValue(const std::vector<ColumnInfo>& columns, bool& stop) {
        size_t n = columns.size();
        std::vector<std::string> values(n);
        std::vector<std::string_view> views(n);
        std::unique_ptr<bool[]> nulls(new bool[n]);
        SQLRETURN ret = SQL_SUCCESS;
        for (;;) {
            if (Cancelled()) break;
            ret = SQLFetch(statement_);
            if (ret == SQL_NO_DATA || !Succeeded(ret)) break;
            if (ret == SQL_SUCCESS_WITH_INFO) ReportMessages(statement_, sink_);
            for (size_t c = 0; c < n; ++c) {
                bool isNull = false;
                // A value that cannot be fetched keeps its (empty) cell: later columns do not shift.
                if (!Succeeded(GetWhole(statement_, static_cast<SQLUSMALLINT>(c + 1), values[c], isNull))) {
                    values[c].clear();
                }
                nulls[c] = isNull;
                views[c] = values[c];
            }
            if (!Deliver(views.data(), nulls.get(), n)) {
                stop = true;
                break;
            }
        }
        return ret;
    }

    SQLHSTMT statement_;
    OdbcSink& sink_;
    BoundRowSink* bound_;
    OdbcCancel* cancel_;
    const OdbcRunOptions& options_;
    OdbcRunResult& result_;
    bool repairLong_ = false;
    bool hadError_ = false;
    std::vector<Diagnostic> pending_;
    int batchErrors_ = 0;
};

}  // namespace

bool BoundRowSink::RowViews(const std::string_view* values, const bool* nulls, size_t count) {
    OdbcRow row(count);
    for (size_t c = 0; c < count; ++c) {
        if (!nulls[c]) row[c] = std::string(values[c]);
    }
    return Row(row);
}

OdbcRunResult ExecuteBound(OdbcConnection& connection, const std::string& sql, OdbcSink& sink,
                           OdbcCancel* cancel, const OdbcRunOptions& options) {
    OdbcRunResult result;
    if (!connection.connected()) {
        result.status = Status::Error("Not connected.");
        return result;
    }
    SQLHDBC dbc = static_cast<SQLHDBC>(connection.handle());
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!Succeeded(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &statement))) {
        result.diagnostics = ReadDiagnostics(SQL_HANDLE_DBC, dbc);
        result.status = Status::Error(result.diagnostics.empty() ? "Failed to allocate hstmt handle"
                                                                 : DiagnosticsText(result.diagnostics));
        return result;
    }
    if (cancel) cancel->Attach(statement);
    Walker walker(dbc, statement, sink, cancel, options, result);
    std::vector<ColumnInfo> columns;
    SQLRETURN ret = SQL_SUCCESS;
    if (!walker.Cancelled()) {
        std::vector<SQLCHAR> text(sql.begin(), sql.end());
        text.push_back(0);
        ret = SQLExecDirect(statement, text.data(), static_cast<SQLINTEGER>(sql.size()));
        // Only SUCCESS, SUCCESS_WITH_INFO and NO_DATA carry on; an error ends the result or the run.
        for (;;) {
            if (walker.Cancelled()) break;
            if (ret == SQL_NO_DATA) {
                SQLLEN count = 0;
                if (!Succeeded(SQLRowCount(statement, &count))) count = 0;
                sink.RowCount(count);
            } else if (!Succeeded(ret)) {
                if (!walker.Failed(ret)) break;
            } else {
                if (ret == SQL_SUCCESS_WITH_INFO) {
                    for (const Diagnostic& d : ReadDiagnostics(SQL_HANDLE_STMT, statement)) sink.Message(d);
                }
                SQLSMALLINT columnCount = 0;
                ret = SQLNumResultCols(statement, &columnCount);
                if (Succeeded(ret) && columnCount > 0) ret = Describe(statement, columnCount, columns);
                if (!Succeeded(ret)) continue;
                if (columnCount == 0) {
                    SQLLEN count = -1;
                    if (!Succeeded(SQLRowCount(statement, &count))) count = -1;
                    sink.RowCount(count);
                } else {
                    sink.BeginResultSet(columns);
                    bool stop = false;
                    ret = walker.Rows(columns, stop);
                    sink.EndResultSet();
                    if (stop) {
                        SQLCloseCursor(statement);
                        break;
                    }
                    if (walker.Cancelled()) break;
                    if (ret != SQL_NO_DATA && !Succeeded(ret)) continue;
                }
            }
            ret = SQLMoreResults(statement);
            if (ret == SQL_NO_DATA) break;
        }
    }
    bool cancelled = walker.Cancelled();
    if (cancel) cancel->Detach();
    SQLFreeHandle(SQL_HANDLE_STMT, statement);
    if (cancelled) {
        result.status = Status::Error("The run was cancelled.");
        result.cancelled = true;
    } else if (walker.hadError()) {
        result.status = Status::Error(result.diagnostics.empty() ? "The statement failed."
                                                                 : DiagnosticsText(result.diagnostics));
    }
    return result;
}
