// The runner's fast fetch for large results (OdbcFetch::BoundArrays).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

#include "common/odbc/fetch.h"

namespace odbcfetch {

namespace {

constexpr SQLULEN kRowArray = 100;
constexpr SQLLEN kLongBuffer = 8192;
// Bound buffer of a long column: most values fit; longer ones are read again whole, so the row
// array stays small enough for the cache.
constexpr SQLLEN kLongBound = 512;
// The truncation warning of a bound value the fetch reads again whole.
const char* const kTruncated = "01004";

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

// Long values cut by their buffers can be read again only where SQLGetData works on a bound row of
// a block cursor.
bool GetDataOnBlocks(FetchContext& context) {
    if (!context.getDataOnBlocks) {
        SQLUINTEGER extensions = 0;
        bool both = false;
        if (Succeeded(SQLGetInfo(context.connection, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions,
                                 nullptr))) {
            both = (extensions & SQL_GD_BLOCK) && (extensions & SQL_GD_BOUND);
        }
        context.getDataOnBlocks = both;
    }
    return *context.getDataOnBlocks;
}

struct ColumnBuffer {
    SQLLEN length = 0;
    std::vector<char> data;
    std::vector<SQLLEN> indicators;
};

void Unbind(SQLHSTMT statement) {
    SQLFreeStmt(statement, SQL_UNBIND);
    SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    SQLSetStmtAttr(statement, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
}

bool Deliver(OdbcSink& sink, BoundRowSink* bound, const std::string_view* views, const bool* nulls,
             size_t n) {
    return bound ? bound->RowViews(views, nulls, n) : sink.Row(RowOfViews(views, nulls, n));
}

}  // namespace

SQLRETURN FetchBound(FetchContext& context, const std::vector<ColumnInfo>& columns, bool& stop) {
    SQLHSTMT statement = context.statement;
    size_t n = columns.size();
    // A value cut by its buffer that cannot be read again would arrive cut: read such results value
    // by value, without messages, as this fetch reads values it cannot convert.
    bool mayTruncate = std::any_of(columns.begin(), columns.end(), LongType);
    if (mayTruncate && !GetDataOnBlocks(context)) {
        return FetchByValue(context, static_cast<SQLUSMALLINT>(n), true, stop);
    }
    SQLULEN arraySize = kRowArray;
    if (!Succeeded(SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE,
                                  reinterpret_cast<SQLPOINTER>(arraySize), 0))) {
        arraySize = 1;
    }
    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> status(arraySize);
    SQLSetStmtAttr(statement, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
    SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    SQLSetStmtAttr(statement, SQL_ATTR_ROW_STATUS_PTR, status.data(), 0);
    std::vector<ColumnBuffer> buffers(n);
    SQLRETURN ret = SQL_SUCCESS;
    for (size_t c = 0; c < n && Succeeded(ret); ++c) {
        ColumnBuffer& b = buffers[c];
        b.length = BufferLength(columns[c]);
        b.data.assign(static_cast<size_t>(b.length) * arraySize, 0);
        b.indicators.assign(arraySize, 0);
        ret = SQLBindCol(statement, static_cast<SQLUSMALLINT>(c + 1), SQL_C_CHAR, b.data.data(), b.length,
                         b.indicators.data());
    }
    if (!Succeeded(ret)) {
        Unbind(statement);
        return FetchByValue(context, static_cast<SQLUSMALLINT>(n), true, stop);
    }
    BoundRowSink* bound = dynamic_cast<BoundRowSink*>(&context.sink);
    std::vector<std::string_view> views(n);
    std::unique_ptr<bool[]> nulls(new bool[n]);
    std::vector<OdbcValue> whole(n);
    for (;;) {
        if (context.Cancelled()) break;
        fetched = 0;
        ret = SQLFetch(statement);
        if (ret == SQL_NO_DATA) break;
        if (!Succeeded(ret)) {
            // Unbinding clears the records: keep them for the error report.
            context.pending = ReadDiagnostics(SQL_HANDLE_STMT, statement);
            break;
        }
        if (ret == SQL_SUCCESS_WITH_INFO) ReportMessages(statement, context.sink, kTruncated);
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
                    if (Succeeded(SQLSetPos(statement, static_cast<SQLSETPOSIROW>(r + 1), SQL_POSITION,
                                            SQL_LOCK_NO_CHANGE)) &&
                        Succeeded(context.reader.ReadValue(static_cast<SQLUSMALLINT>(c + 1), whole[c]))) {
                        nulls[c] = !whole[c];
                        views[c] = whole[c] ? std::string_view(*whole[c]) : std::string_view();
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
            if (!Deliver(context.sink, bound, views.data(), nulls.get(), n)) stop = true;
        }
        if (stop) break;
    }
    Unbind(statement);
    return ret;
}

}  // namespace odbcfetch
