// The runner's fast fetch for large results (OdbcFetch::BoundArrays).
#include <algorithm>
#include <array>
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

// Bytes the text of the longest value can take: characters may take four bytes, binary two hex
// digits a byte.
SQLLEN WorstLength(const ColumnInfo& c) {
    SQLLEN size = static_cast<SQLLEN>(std::min<unsigned long long>(c.size, 1ull << 40));
    switch (c.sqlType) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
            return std::max<SQLLEN>(size * 4 + 1, 16);
        case SQL_BINARY:
        case SQL_VARBINARY:
            return std::max<SQLLEN>(size * 2 + 1, 16);
        default:
            return std::max<SQLLEN>(size + 48, 64);
    }
}

SQLLEN BufferLength(const ColumnInfo& c) {
    if (LongType(c)) return kLongBound;
    return std::min(WorstLength(c), kLongBuffer);
}

// A column whose buffer may be too short for some value: long columns, and those whose widest
// value does not fit the capped buffer (an nvarchar(3000) of CJK text needs 9,000 bytes). A float
// read as a number never is.
bool MayCut(const ColumnInfo& c, int floatBits) {
    return floatBits == 0 && (LongType(c) || WorstLength(c) > BufferLength(c));
}

SQLUINTEGER GetDataExtensions(FetchContext& context) {
    if (!context.getDataExtensions) {
        SQLUINTEGER extensions = 0;
        if (!Succeeded(SQLGetInfo(context.connection, SQL_GETDATA_EXTENSIONS, &extensions,
                                  sizeof extensions, nullptr)))
            extensions = 0;
        context.getDataExtensions = extensions;
    }
    return *context.getDataExtensions;
}

// Long values cut by their buffers can be read again only where SQLGetData works on a bound row of
// a block cursor.
bool GetDataOnBlocks(FetchContext& context) {
    const SQLUINTEGER extensions = GetDataExtensions(context);
    return (extensions & SQL_GD_BLOCK) && (extensions & SQL_GD_BOUND);
}

// Or, in blocks of one row, where it works on a bound column.
bool GetDataOnBound(FetchContext& context) { return GetDataExtensions(context) & SQL_GD_BOUND; }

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
    // A value cut by its buffer must be read again, whole: where the driver cannot do that on a
    // bound row of a block, or has refused SQLSetPos in this run already, read the result set
    // value by value, without messages, as this fetch reads values it cannot convert.
    const std::vector<int>& floats = context.floatBits;
    auto floatBits = [&](size_t c) { return c < floats.size() ? floats[c] : 0; };
    bool mayCut = false;
    for (size_t c = 0; c < n; ++c) mayCut = mayCut || MayCut(columns[c], floatBits(c));
    const bool inBlocks = GetDataOnBlocks(context) && context.setPos != false;
    if (mayCut && !inBlocks) {
        return FetchByValue(context, static_cast<SQLUSMALLINT>(n), true, stop);
    }
    // A value may still be longer than its column's size says (SQLite keeps any length in a
    // varchar(10)): where the driver cannot read a value of a block again but can read a bound
    // column, each fetch is one row, on which the cursor stands.
    // Whether SQLSetPos works is learnt on a first block of one row, which needs no positioning
    // to be read again (some drivers, FreeTDS among them, refuse SQLSetPos on ordinary results).
    bool probe = mayCut && !context.setPos;
    SQLULEN arraySize = inBlocks || !GetDataOnBound(context) ? kRowArray : 1;
    if (!Succeeded(SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE,
                                  reinterpret_cast<SQLPOINTER>(probe ? 1 : arraySize), 0))) {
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
        const int bits = floatBits(c);
        b.length = bits == 24 ? sizeof(SQLREAL) : bits == 53 ? sizeof(SQLDOUBLE) : BufferLength(columns[c]);
        b.data.assign(static_cast<size_t>(b.length) * arraySize, 0);
        b.indicators.assign(arraySize, 0);
        ret = SQLBindCol(statement, static_cast<SQLUSMALLINT>(c + 1),
                         bits == 24 ? SQL_C_FLOAT : bits == 53 ? SQL_C_DOUBLE : SQL_C_CHAR, b.data.data(),
                         b.length, b.indicators.data());
    }
    if (!Succeeded(ret)) {
        Unbind(statement);
        return FetchByValue(context, static_cast<SQLUSMALLINT>(n), true, stop);
    }
    BoundRowSink* bound = dynamic_cast<BoundRowSink*>(&context.sink);
    std::vector<std::string_view> views(n);
    std::unique_ptr<bool[]> nulls(new bool[n]);
    std::vector<OdbcValue> whole(n);
    std::vector<std::array<char, 32>> floatText(n);
    bool fallBack = false;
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
        // 01004 says some value of the block was cut; a driver that gives the copied length as
        // the indicator shows it only there, with a full buffer.
        bool truncated = false;
        if (ret == SQL_SUCCESS_WITH_INFO) {
            for (const Diagnostic& d : ReadDiagnostics(SQL_HANDLE_STMT, statement)) {
                if (d.state == kTruncated)
                    truncated = true;
                else
                    context.sink.Message(d);
            }
        }
        // The block of one row: the cursor stands on it, so its cut values need no SQLSetPos.
        bool single = probe || arraySize == 1;
        if (probe && fetched > 0) {
            probe = false;
            context.setPos = Succeeded(SQLSetPos(statement, 1, SQL_POSITION, SQL_LOCK_NO_CHANGE));
            if (*context.setPos) {
                SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(arraySize),
                               0);
            } else {
                fallBack = true;
            }
        }
        for (SQLULEN r = 0; r < fetched && !stop; ++r) {
            if (status[r] == SQL_ROW_NOROW) continue;
            for (size_t c = 0; c < n; ++c) {
                const ColumnBuffer& b = buffers[c];
                SQLLEN indicator = b.indicators[r];
                const char* text = b.data.data() + static_cast<size_t>(b.length) * r;
                nulls[c] = indicator == SQL_NULL_DATA;
                const int bits = floatBits(c);
                bool cut = bits == 0 && (indicator == SQL_NO_TOTAL || indicator >= b.length ||
                                         (truncated && indicator == b.length - 1));
                if (nulls[c]) {
                    views[c] = {};
                } else if (bits != 0) {
                    double value = 0;
                    if (bits == 24) {
                        SQLREAL f = 0;
                        std::memcpy(&f, text, sizeof f);
                        value = f;
                    } else {
                        std::memcpy(&value, text, sizeof value);
                    }
                    views[c] = indicator < 0 ? std::string_view()
                                             : std::string_view(floatText[c].data(),
                                                                FormatFloat(value, bits == 24, floatText[c].data()));
                } else if (cut) {
                    // Longer than its buffer: read again, whole.
                    // A driver without SQLGetData on blocks is not asked to position: SQLite's
                    // answers for another row.
                    const bool positioned =
                        single ||
                        (inBlocks && Succeeded(SQLSetPos(statement, static_cast<SQLSETPOSIROW>(r + 1),
                                                         SQL_POSITION, SQL_LOCK_NO_CHANGE)));
                    if (!positioned) {
                        context.setPos = false;
                        fallBack = true;
                    }
                    if (positioned &&
                        Succeeded(context.reader.ReadValue(static_cast<SQLUSMALLINT>(c + 1), whole[c]))) {
                        nulls[c] = !whole[c];
                        views[c] = whole[c] ? std::string_view(*whole[c]) : std::string_view();
                    } else {
                        // Never passed on as if whole: the driver's word goes with it, and the run
                        // fails naming the cell.
                        for (const Diagnostic& d : ReadDiagnostics(SQL_HANDLE_STMT, statement))
                            context.sink.Message(d);
                        context.cut.push_back({kTruncated, 0,
                                               "String data, right truncated: the value of column " +
                                                   columns[c].name + " in row " +
                                                   std::to_string(context.rows + 1) +
                                                   " could not be read whole."});
                        views[c] = std::string_view(text, strnlen(text, static_cast<size_t>(b.length)));
                    }
                } else if (indicator < 0) {
                    // A value the driver could not give keeps its cell, empty.
                    views[c] = {};
                } else {
                    views[c] = std::string_view(text, static_cast<size_t>(indicator));
                }
            }
            ++context.rows;
            if (!Deliver(context.sink, bound, views.data(), nulls.get(), n)) stop = true;
        }
        if (stop || fallBack) break;
    }
    Unbind(statement);
    if (fallBack && !stop && !context.Cancelled()) {
        // The driver cannot position in a block: the rest of this result set value by value, or
        // where no column needs it and the driver reads a bound column, a row a fetch.
        if (mayCut || !GetDataOnBound(context))
            return FetchByValue(context, static_cast<SQLUSMALLINT>(n), true, stop);
        return FetchBound(context, columns, stop);
    }
    return ret;
}

}  // namespace odbcfetch
