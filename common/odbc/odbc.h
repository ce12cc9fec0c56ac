// ODBC runner shared by every window that talks to a server: the SQL window, the explorer, the
// transfer engines and the session's single-query helper. A run connects with SQLDriverConnect on its
// own environment and connection, executes one statement text, walks every result set it produces
// and hands columns, rows, row counts and informational messages to an OdbcSink. All values arrive as
// text, read whole however long; NULL is an empty optional, never an empty string. Floats are read as
// numbers and written exactly (OdbcFloatText), since drivers print them with 15 digits; the rest as
// the driver's text (SQL_C_CHAR). Rows are read value by value, or in row arrays for large results
// (OdbcRunOptions::fetch).
//
// Threading: a connection and its runs belong to one thread. OdbcCancel::Cancel() is the one call
// that may come from another thread (typically the UI thread while a worker runs the query).
// The first connection of the process fills unixODBC's caches alone (see Connect); after that,
// threads open connections at once.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/status.h"

// One diagnostic record as SQLGetDiagRec reports it. `message` is the driver's text unchanged,
// bracketed vendor prefixes included.
struct Diagnostic {
    std::string state;
    long nativeCode = 0;
    std::string message;
    // The column (from 1) of a value that could not be read, for records of a row; 0 otherwise.
    int column = 0;

    // "[state] (native) message", the form logs and error texts use.
    std::string Text() const;
};

// Several records joined one per line with Diagnostic::Text().
std::string DiagnosticsText(const std::vector<Diagnostic>& diagnostics);

// What users see of "[vendor][driver][server]message": the message without the bracketed prefixes
// that open it (and without the "[state] (native) " of Diagnostic::Text), each line of a joined text
// (DiagnosticsText, a Status of several records) on its own, so no record is lost and a "]" inside
// the message ("Incorrect syntax near ']'.") cuts nothing.
std::string StripDriverPrefix(const std::string& message);

// Message numbers of ASE and SQL Server that only inform.
inline constexpr long kContextChangedMessage = 5701;   // "Changed database context to ..."
inline constexpr long kLanguageChangedMessage = 5703;  // "Changed language setting to ..."
inline constexpr long kCharsetChangedMessage = 5704;   // "Changed client character set setting to ..."
inline constexpr long kDbccCompletedMessage = 2528;    // "DBCC execution completed. ..."

// A record that reports no failure, though it may come among a failed statement's records: SQLSTATE
// class 01 (a warning, or a server message below error level such as PRINT output and showplan
// lines) or one of the message numbers above. A record's words decide nothing, so an error about an
// object named user_context or warning_log stays an error.
bool IsInformationalRecord(const Diagnostic& record);

// A record the driver or the driver manager makes of its own, not a server's answer: a link that
// failed or was never made (SQLSTATE class 08), a time-out (HYT00, HYT01), the driver manager's (IM),
// a warning (01), a general error without a server's message number (HY000, native 0). FreeTDS adds
// "[08001] Unable to connect to data source" after the server's own "Login failed.".
bool IsDriverOwnRecord(const Diagnostic& record);
// Whether a failed connect's records show that a server answered (a login refused, an account
// locked, a database it cannot open): one of them is not the driver's own. Only where none is did
// the connect reach no server.
bool ServerAnswered(const std::vector<Diagnostic>& records);
// Why a connect or statement failed, in one line: the text of each record the server sent, else of
// each record, without their prefixes, each once, joined by "; ". Empty for no records.
std::string FailureReason(const std::vector<Diagnostic>& records);

// A record that says the link to the server is gone (SQLSTATE class 08): whatever follows on that
// connection fails the same way.
bool IsLinkFailureRecord(const Diagnostic& record);
bool HasLinkFailure(const std::vector<Diagnostic>& records);

enum class Nullable { No, Yes, Unknown };

struct ColumnInfo {
    std::string name;      // in full, however long
    int sqlType = 0;       // SQL_INTEGER, SQL_VARCHAR, ...
    std::string typeName;  // SQL_DESC_TYPE_NAME as the driver gives it ("varchar", "int", ...)
    unsigned long long size = 0;
    int decimalDigits = 0;
    Nullable nullable = Nullable::Unknown;
};

using OdbcValue = std::optional<std::string>;
using OdbcRow = std::vector<OdbcValue>;

// Whether the runner reads a column's values as floats: 53 (a double), 24 (a 4-byte float), or 0
// (as the driver's text: not a float, or a money or exact number a driver describes as one, or a
// float wider than a double, as Oracle's FLOAT of 126 bits).
int OdbcFloatBits(const ColumnInfo& column);

// A float as a result gives it: the fewest significant digits, from 15 (a 4-byte float: 6) on, that
// read back as the same number, as "%g" writes them ("0.1", "0.30000000000000004", "100000",
// "-1.7976931348623157e+308"); zero keeps its sign ("-0"); "NaN", "Infinity", "-Infinity".
std::string OdbcFloatText(double value);
std::string OdbcFloatText(float value);
// The double a source printed in more digits than a result gives ("3.00000000000000044409e-01"),
// as OdbcFloatText writes it; false, `out` untouched, for a text that is not wholly a finite number.
bool OdbcFloatTextOf(std::string_view printed, std::string& out);

// Receives what a run produces, in the order the server sends it. For each result set with columns:
// BeginResultSet, Row per row, EndResultSet. A result without columns gives RowCount instead.
class OdbcSink {
  public:
    virtual ~OdbcSink() = default;
    virtual void BeginResultSet(const std::vector<ColumnInfo>& columns) = 0;
    // Return false to stop the run: the cursor is closed and no further results are read.
    virtual bool Row(const OdbcRow& row) = 0;
    virtual void EndResultSet() {}
    // SQLRowCount of a result without columns (-1 when the driver does not know).
    virtual void RowCount(long long count) { (void)count; }
    // SUCCESS_WITH_INFO records (PRINT output, context changes, warnings).
    virtual void Message(const Diagnostic& message) { (void)message; }
    // An error inside a batch when the run continues after errors (OdbcRunOptions).
    virtual void Error(const Diagnostic& error) { (void)error; }
};

// A sink that can take a row as views into the runner's buffers, without a copy per value. The
// bound fetch (OdbcFetch::BoundArrays) hands rows to RowViews; the other fetch calls Row, which must
// give the same result.
class BoundRowSink : public OdbcSink {
  public:
    // One row: `values[i]` is valid until the call returns; `nulls[i]` marks NULL. Return false to
    // stop the run. The default builds an OdbcRow and calls Row().
    virtual bool RowViews(const std::string_view* values, const bool* nulls, size_t count);
};

// Keeps everything; for tests and for small catalogue reads.
class CollectingSink : public OdbcSink {
  public:
    struct ResultSet {
        std::vector<ColumnInfo> columns;
        std::vector<OdbcRow> rows;
    };
    // Events in arrival order, e.g. "result 0", "rowcount 3", "info 01000 ...", "error 42S02 ...".
    std::vector<std::string> events;
    std::vector<ResultSet> resultSets;
    std::vector<long long> rowCounts;
    std::vector<Diagnostic> messages;
    std::vector<Diagnostic> errors;
    // Stop after this many rows in total (0 = no limit).
    size_t rowLimit = 0;

    void BeginResultSet(const std::vector<ColumnInfo>& columns) override;
    bool Row(const OdbcRow& row) override;
    void EndResultSet() override;
    void RowCount(long long count) override;
    void Message(const Diagnostic& message) override;
    void Error(const Diagnostic& error) override;

  private:
    size_t rowsSeen_ = 0;
};

// The driver's own cancel for one statement: the SQLCancel entry of the driver's library and the
// driver's handle of the statement, as the driver manager reports them. Empty when not connected.
struct DriverStatementCancel {
    short (*entry)(void*) = nullptr;
    void* statement = nullptr;
};

// The two ways the driver's SQLCancel entry is found for a connected connection handle: libltdl's
// record of the library the manager loaded, else the loaded file of the name the driver reports.
// Null when the way finds nothing, and never the driver manager's own SQLCancel.
namespace odbcdriver {
short (*CancelEntryByLoaderRecord(void* connection))(void*);
short (*CancelEntryByDriverName(void* connection))(void*);
}  // namespace odbcdriver

// Lets another thread stop a run: Cancel() sets the flag and sends the driver's cancel for the
// statement that is running, if any. Safe to call at any time, also when nothing runs. A run checks
// the flag before it connects, before it executes and between rows, so a cancel during connect
// still stops it before any statement. Runs never clear the flag: the owner calls Reset() before
// starting the next.
//
// The cancel goes to the driver directly, never through the driver manager: unixODBC's SQLCancel
// first empties the statement's diagnostic records, unlocked and at every Threading level, while
// the run's thread fills and reads them in its own calls on that statement (a free racing an
// allocation in the manager's heap). The driver's SQLCancel is the call ODBC lets another thread
// make while a function runs on the statement. Where the driver's entry cannot be found at all, the
// manager's SQLCancel is sent after all: a cancel is never dropped.
class OdbcCancel {
  public:
    void Cancel();
    // Only the flag, at once; Cancel() sends the driver's cancel (a caller that must not wait for
    // the driver calls it from another thread).
    void MarkCancelled();
    bool cancelled() const;
    // The flag itself, for a wait that looks at it on its own (a login's stop: OdbcConnection::Connect).
    const std::atomic<bool>* StopFlag() const { return &cancelled_; }
    void Reset();

    // Used by the runner, on the run's thread, around the lifetime of its statement handle
    // (OdbcConnection::DriverCancel gives the argument).
    void Attach(const DriverStatementCancel& driver);
    void Detach();
    // SendOdbcCancel's part: Cancel(), then again while a statement stays attached, up to
    // kCancelResendSpan.
    void CancelUntilDetached();

  private:
    // Under mutex_.
    void SendLocked();

    // The flag is read between rows without the lock, which a driver's slow SQLCancel may hold.
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::condition_variable detached_;
    bool attached_ = false;
    DriverStatementCancel driver_;
};

// Marks `cancel` at once and sends the driver's cancel from a worker thread of its own: SQLCancel may
// wait for the server (psqlodbc opens a connection to send it), so the UI thread never makes the call
// itself. A cancel that reaches the driver between the run's last look at the flag and the start of
// its call has no effect (nothing runs yet), so while the statement stays attached the cancel is
// sent again a few times, the last kCancelResendSpan after the first. The thread holds `cancel`
// until then.
void SendOdbcCancel(std::shared_ptr<OdbcCancel> cancel);
inline constexpr std::chrono::milliseconds kCancelResendSpan{10000};

// How the rows of a result set are read.
enum class OdbcFetch {
    // SQLGetData value by value: every value whole, and a value the driver cannot convert an empty
    // cell with its diagnostics as messages.
    ByValue,
    // For large results: 100 rows a fetch into bound column buffers. A value longer than its buffer
    // is still read whole (SQLSetPos and SQLGetData, where the driver allows that for block
    // cursors; otherwise that result set is read value by value, the rows of a first block of one
    // row excepted, or, where no column's size says a value may be cut, one row a fetch, read again
    // where the cursor stands). A value the driver cannot give is an empty cell without a message; a
    // value that cannot be read whole after all fails the run with an error (01004) naming its column
    // and row, never silently cut.
    BoundArrays,
};

struct OdbcRunOptions {
    // Go on with the next result after a statement of the batch fails (the SQL window shows every
    // result and every error of a script). The run still ends with an error status.
    bool continueAfterError = false;
    OdbcFetch fetch = OdbcFetch::ByValue;
    // Binary columns (SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY, or a type named IMAGE) arrive as their
    // bytes (SQL_C_BINARY) instead of the driver's hexadecimal text; such result sets are read value by
    // value. For images kept as files.
    bool binaryAsBytes = false;
};

struct OdbcRunResult {
    Status status;                        // error: the driver's diagnostics as text
    bool cancelled = false;               // the run ended because of OdbcCancel
    // The link to the server was lost (a class 08 record, or the driver reports the connection
    // dead): the run stopped at the first report of it, and its connection is closed, so a caller
    // that keeps it opens it again on its next run.
    bool linkLost = false;
    std::vector<Diagnostic> diagnostics;  // the error records, for callers that filter them
};

class OdbcEnvironment;
class OdbcPreparedStatement;

// An environment plus connection, connected or not. Freed (disconnect included) on destruction.
// Disconnecting frees the handles of the statements prepared on it (common/odbc/prepared.h) and rolls
// back what a connection without autocommit left uncommitted: a driver refuses to disconnect inside
// a transaction, and nothing is committed that the caller did not commit.
class OdbcConnection {
  public:
    OdbcConnection();
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // SQLDriverConnect without prompting. On failure the status message is the diagnostics text and
    // diagnostics() holds the records; on success any informational records are in messages(). A
    // positive `loginTimeoutSeconds` ends a login its server does not answer, whatever the protocol
    // (common/odbc/loginwatch.h), its socket closed and its one record "The server did not answer the
    // login within N s." (HYT00). A `stop` set before the login or while the server has not answered
    // it ends it the same way, its one record "The login was stopped." (HY008).
    Status Connect(const std::string& connectionString, int loginTimeoutSeconds,
                   const std::atomic<bool>* stop = nullptr);
    bool connected() const { return connected_; }
    void Disconnect();

    // Runs one statement text on a statement handle of its own, freed before it returns.
    OdbcRunResult Execute(const std::string& sql, OdbcSink& sink, OdbcCancel* cancel = nullptr,
                          const OdbcRunOptions& options = {});
    // The columns `sql` would give, from SQLPrepare on a statement handle of its own and never run
    // (none for a statement without rows). Only for a driver whose prepare runs nothing (SQLite's).
    // On failure the status carries the driver's records.
    Status Describe(const std::string& sql, std::vector<ColumnInfo>& columns);

    // Transactions: with autocommit off (SQL_ATTR_AUTOCOMMIT) the statements of the connection stay
    // one transaction until Commit or Rollback (SQLEndTran). On failure diagnostics() holds the
    // driver's records. A new connection starts with autocommit on.
    Status SetAutoCommit(bool on);
    bool autoCommit() const { return autoCommit_; }
    Status Commit();
    Status Rollback();

    const std::vector<Diagnostic>& diagnostics() const { return diagnostics_; }
    const std::vector<Diagnostic>& messages() const { return messages_; }
    void* handle() const;
    // What the driver reports as the server's product (SQL_DBMS_NAME); empty when not connected or
    // not told.
    std::string DbmsName() const;
    // The server's version as the driver reports it (SQL_DBMS_VER, "19.00.0000"); empty likewise.
    std::string DbmsVersion() const;
    // The driver's own cancel for `statement`, a statement handle of this connection; called on
    // the connection's thread (it asks the driver manager for the driver's handle).
    DriverStatementCancel DriverCancel(void* statement) const;

  private:
    friend class OdbcPreparedStatement;
    Status EndTransaction(bool commit);

    std::unique_ptr<OdbcEnvironment> environment_;
    void* connection_ = nullptr;
    bool connected_ = false;
    bool autoCommit_ = true;
    // The SQLCancel of the driver's library, found once per connect.
    short (*driverCancelEntry_)(void*) = nullptr;
    std::vector<Diagnostic> diagnostics_;
    std::vector<Diagnostic> messages_;
    // Statements prepared on this connection, whose handles Disconnect frees first.
    std::vector<OdbcPreparedStatement*> prepared_;
};

// The whole of one run: connect, execute, free. A failed connect never executes the statement;
// informational records of the connect reach the sink as messages. The cancel is the login's stop
// too: a login its server has not answered ends at once, and the run is cancelled.
OdbcRunResult RunOdbc(const std::string& connectionString, int loginTimeoutSeconds, const std::string& sql,
                      OdbcSink& sink, OdbcCancel* cancel = nullptr, const OdbcRunOptions& options = {});
// The same with the work on the connected connection `work`'s own (statements that ready the
// session first): it is never called after a failed connect or a cancel.
OdbcRunResult RunOdbcConnected(const std::string& connectionString, int loginTimeoutSeconds, OdbcSink& sink,
                               OdbcCancel* cancel,
                               const std::function<OdbcRunResult(OdbcConnection& connection)>& work);
