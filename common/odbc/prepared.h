// Prepared statements with parameters, for senders that write many rows: one statement text with `?`
// markers, prepared once on an OdbcConnection and executed for one row (Execute) or for a batch of
// rows (ExecuteArray). Every value goes as text (SQL_C_CHAR) and the server converts it to the
// column's type, except in the parameters marked binary, whose values are bytes (SQL_C_BINARY), and
// numbers for a server of untyped columns (SetNumberParameters); NULL
// is an empty OdbcValue, sent with a NULL indicator, never the text "NULL".
//
// ExecuteArray works with every driver. Where the driver takes parameter arrays (TakesArrays()) the
// batch is bound column-wise and sent in one execute (or in the largest sets the driver keeps);
// where it does not, the rows are sent one execute each. Either way every row gets its own status
// and diagnostics, so callers need not care which way the rows went.
//
// Threading: as OdbcConnection: a statement belongs to the thread of its connection. OdbcCancel::
// Cancel() may come from another thread; it stops a running execute as for OdbcConnection::Execute.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "platform/text/status.h"

// What became of one row of a batch.
enum class OdbcRowStatus {
    Success,
    SuccessWithInfo,  // done, with informational records (warnings, messages)
    Error,
    NotRun,  // the driver did not get to it: a cancel, an earlier failure that ended the batch
};

struct OdbcRowResult {
    OdbcRowStatus status = OdbcRowStatus::NotRun;
    // The records the driver gave for this row: those it numbered with the row, or all of a set in
    // which only this row failed.
    std::vector<Diagnostic> diagnostics;
};

struct OdbcArrayResult {
    // Ok only when every row succeeded (with or without information). Otherwise the error records
    // as text; a cancel gives "The run was cancelled.".
    Status status;
    bool cancelled = false;
    std::vector<OdbcRowResult> rows;      // one per row given, in order
    std::vector<Diagnostic> diagnostics;  // every record of the batch, informational ones included
};

class OdbcPreparedStatement {
  public:
    OdbcPreparedStatement();
    ~OdbcPreparedStatement();
    OdbcPreparedStatement(const OdbcPreparedStatement&) = delete;
    OdbcPreparedStatement& operator=(const OdbcPreparedStatement&) = delete;

    // SQLPrepare on a statement handle of its own, the one held before freed first. The statement
    // must not outlive `connection` beyond its Disconnect, which frees the handle (Close()). On
    // failure the status carries the driver's records, also in diagnostics().
    Status Prepare(OdbcConnection& connection, const std::string& sql);
    bool prepared() const { return statement_ != nullptr; }
    // Frees the handle; the statement can be prepared again.
    void Close();
    // Marks the parameters (by position, from 0) whose values are bytes, for this prepared text.
    void SetBinaryParameters(std::vector<bool> binary);
    // Marks the parameters whose values are numbers, written bare in a statement's text. A server
    // whose columns take values of any type (SQLite) would keep their text as TEXT: there a set's
    // values of such a parameter go as whole numbers (SQL_C_SBIGINT) where every one is one, else as
    // doubles (SQL_C_DOUBLE) where every one reads as one, as the bare literal would be stored.
    void SetNumberParameters(std::vector<bool> numbers);

    // The most bytes of value buffers one set of rows has held since Prepare. A set is cut where its
    // buffers (rows times the longest value of each column) would pass kArraySetBytes, down to one
    // row: one long value among short ones does not multiply by the batch's rows.
    size_t largestSetBytes() const;
    static constexpr size_t kArraySetBytes = size_t{8} << 20;

    // Whether the driver keeps SQL_ATTR_PARAMSET_SIZE as set (no 01S02, the value read back the
    // same). Asked once per Prepare; false when nothing is prepared.
    bool TakesArrays();

    // Sends `rows`, each holding one value per marker (all rows as wide). Rows run in order; a
    // failed row does not stop the others unless the driver stops there. Transactions are the
    // caller's: with autocommit off nothing is committed here. Value buffers are as wide as the
    // longest value of their column in the set, and a set holds as many rows as kArraySetBytes takes.
    //
    // How precisely a failed set is told row by row is the driver's: one that keeps row statuses
    // (SQL_ATTR_PARAM_STATUS_PTR) gives each row its own; one that keeps none (SQLite's) leaves every
    // row up to the failure Error and the rest NotRun; PostgreSQL's runs a set inside a transaction
    // as one unit and fails every row. Records no row can claim stay in `diagnostics`. To learn
    // which row failed, roll back and send the rows one by one.
    OdbcArrayResult ExecuteArray(const std::vector<OdbcRow>& rows, OdbcCancel* cancel = nullptr);

    // One row, with every result the statement gives reaching `sink` as for OdbcConnection::Execute.
    OdbcRunResult Execute(const OdbcRow& row, OdbcSink& sink, OdbcCancel* cancel = nullptr,
                          const OdbcRunOptions& options = {});

    const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }

  private:
    struct Buffers;

    // Binds `count` rows column-wise and sets the parameter-set size to `count`.
    bool Bind(const OdbcRow* rows, size_t count);
    // Binds column `c` of those rows as whole numbers or doubles; false (nothing bound) when a value
    // is neither.
    bool BindNumbers(const OdbcRow* rows, size_t count, size_t c);
    // Executes the bound set; fills rows [begin, begin + count) of `result`.
    void ExecuteSet(size_t begin, size_t count, OdbcCancel* cancel, OdbcArrayResult& result);
    // The set size to use for `wanted` rows: what the driver keeps, 1 without arrays.
    size_t SetSize(size_t wanted);
    // Of the `available` rows from `rows`, how many one set binds within kArraySetBytes (at least 1).
    static size_t RowsWithinBudget(const OdbcRow* rows, size_t available);

    OdbcConnection* connection_ = nullptr;
    void* statement_ = nullptr;
    std::optional<bool> takesArrays_;
    std::vector<bool> binary_;
    std::vector<bool> numbers_;
    bool anyTyped_ = false;  // the server keeps a value of any type in any column (SQLite)
    size_t largestSetBytes_ = 0;
    std::vector<Diagnostic> diagnostics_;
    std::unique_ptr<Buffers> buffers_;
};
