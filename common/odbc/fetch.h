// What the runner's result walk and its two ways of fetching rows share: diagnostics, whole-value
// reads with SQLGetData and the state of one run. Internal to common_odbc; other folders use odbc.h.
//
// Threading: as OdbcConnection: everything here belongs to the thread of the run.
#pragma once

#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <vector>

#include "common/odbc/odbc.h"

namespace odbcfetch {

inline bool Succeeded(SQLRETURN ret) { return ret == SQL_SUCCESS || ret == SQL_SUCCESS_WITH_INFO; }

std::vector<Diagnostic> ReadDiagnostics(SQLSMALLINT type, SQLHANDLE handle);

// A row given as views, copied.
OdbcRow RowOfViews(const std::string_view* values, const bool* nulls, size_t count);

// The statement's records as sink messages, less those of `skipState` (when given).
void ReportMessages(SQLHSTMT statement, OdbcSink& sink, const char* skipState = nullptr);

// Reads values whole with SQLGetData, however long, on the row the statement is positioned on.
class RowReader {
  public:
    explicit RowReader(SQLHSTMT statement);

    // One row of `columnCount` values. A value the driver cannot convert becomes an empty cell, so
    // later columns keep their place; its diagnostics go to `problems` for the caller to show as
    // messages. Without `problems` such a value is left empty silently and never ends the row.
    SQLRETURN Read(SQLUSMALLINT columnCount, OdbcRow& row, std::vector<Diagnostic>* problems);

    // One value; on failure `value` is left as it was.
    SQLRETURN ReadValue(SQLUSMALLINT column, OdbcValue& value);

    // Columns (from 0) read as bytes with SQL_C_BINARY; empty: every column as text.
    void SetBinaryColumns(std::vector<bool> binary) { binary_ = std::move(binary); }
    // Columns (from 0) read as floats (OdbcFloatBits: 24 SQL_C_FLOAT, 53 SQL_C_DOUBLE) and written
    // exactly; 0 or empty: as text.
    void SetFloatColumns(std::vector<int> bits) { floats_ = std::move(bits); }

  private:
    SQLHSTMT statement_;
    std::vector<char> buffer_;
    std::vector<bool> binary_;
    std::vector<int> floats_;
};

// Whether the connection's driver gives floats exactly as numbers: not SQLite's, which makes the
// number from its own text of 15 digits and gives a text that is no number as NULL.
bool FloatsAsNumbers(SQLHDBC connection);
// The float as OdbcFloatText writes it, into `out` (32 bytes at least); its length.
size_t FormatFloat(double value, bool single, char* out);

// One run's statement and where its rows go.
struct FetchContext {
    FetchContext(SQLHDBC connection, SQLHSTMT statement, OdbcSink& sink, OdbcCancel* cancel)
        : connection(connection), statement(statement), sink(sink), cancel(cancel), reader(statement) {}

    bool Cancelled() const { return cancel && cancel->cancelled(); }

    SQLHDBC connection;
    SQLHSTMT statement;
    OdbcSink& sink;
    OdbcCancel* cancel;
    RowReader reader;
    // The records of a failed fetch, taken before unbinding cleared them; the walk reports these
    // in place of the statement's.
    std::vector<Diagnostic> pending;
    // Where the driver lets SQLGetData read (SQL_GETDATA_EXTENSIONS, asked once a run): a bound
    // column, a row of a block cursor.
    std::optional<SQLUINTEGER> getDataExtensions;
    // Whether SQLSetPos positions in a block of rows (learnt on the first result set that needs it).
    std::optional<bool> setPos;
    // Whether floats are read as numbers (FloatsAsNumbers, asked once a run).
    std::optional<bool> floatsAsNumbers;
    // Per column of the current result set, OdbcFloatBits where floats are read as numbers, else 0.
    std::vector<int> floatBits;
    // Rows of the current result set passed on by the bound fetch.
    long long rows = 0;
    // Values the bound fetch passed on cut, which it could not read again: each fails the run.
    std::vector<Diagnostic> cut;
};

// Every result of an executed statement to the sink, `ret` being what the execute returned: rows,
// row counts, messages, and errors as the options say. The status is an error when a result failed;
// a cancel gives CancelledResult().
OdbcRunResult WalkResults(SQLHDBC connection, SQLHSTMT statement, SQLRETURN ret, OdbcSink& sink,
                          OdbcCancel* cancel, const OdbcRunOptions& options);

// The records as one error, or `fallback` when the driver gave none.
Status ErrorStatus(const std::vector<Diagnostic>& records, const char* fallback);

// The result of a run that OdbcCancel stopped.
OdbcRunResult CancelledResult();

inline bool IsCancelled(const OdbcCancel* cancel) { return cancel && cancel->cancelled(); }

// Keeps the statement known to the canceller exactly while it runs.
class CancelAttachment {
  public:
    CancelAttachment(OdbcCancel* cancel, const OdbcConnection& connection, SQLHSTMT statement)
        : cancel_(cancel) {
        if (cancel_) cancel_->Attach(connection.DriverCancel(statement));
    }
    ~CancelAttachment() {
        if (cancel_) cancel_->Detach();
    }
    CancelAttachment(const CancelAttachment&) = delete;
    CancelAttachment& operator=(const CancelAttachment&) = delete;

  private:
    OdbcCancel* cancel_;
};

// The rows of the current result set to the sink, one SQLFetch and SQLGetData per value. `quiet`:
// values that cannot be read are left empty without a message. Returns the code of the last call;
// `stop` is set when the sink declined a row.
SQLRETURN FetchByValue(FetchContext& context, SQLUSMALLINT columnCount, bool quiet, bool& stop);

// The same with bound column buffers and row arrays (OdbcFetch::BoundArrays).
SQLRETURN FetchBound(FetchContext& context, const std::vector<ColumnInfo>& columns, bool& stop);

}  // namespace odbcfetch
