// The one way the data-transfer windows send a batch of statements over ODBC and get rows back: the
// rebuild (a main run and a copy run), the table-data migration, the ETL and the installer. Each
// caller owns an OdbcTransferContext made from its profile; a run connects (or uses the connection
// the migration and the ETL's target keep), sends the batch as one text, walks every result, keeps
// the rows as OdbcRows and turns the error records into the caller's lines. Informational records
// are never errors.
//
// Threading: a context serves one run at a time (a second start is refused, never nested) on the
// thread that calls Run; the rows and lines come back as values. OdbcCancel may come from anywhere.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "platform/text/status.h"

enum class TransferCaller { RebuildMain, RebuildCopy, Migration, Etl, Installer };

// What a caller does differently with the one runner.
struct TransferProfile {
    bool dropGoLines = true;  // go lines (GoLineCount) are not sent
    // Informational records (IsInformationalRecord) among a failed batch's records are passed over;
    // otherwise every record counts.
    bool passInformational = true;
    bool everyError = false;  // every error record becomes lines, not only the first
    // Line prefixes: connect errors, statement errors (the batch follows with the same prefix where
    // `batchPrefix` is set), and the connection-string line of a copy run's failure.
    std::string connectPrefix;
    std::string statementPrefix;
    std::string batchPrefix;
    std::string connectionPrefix;
    bool keepConnection = false;  // the connection lives across calls (the migration's)
    bool trimValues = true;       // trailing blanks and control characters removed
};

TransferProfile ProfileFor(TransferCaller caller);

// The batch as sent: the kept lines, each followed by CR LF.
std::string TransferBatchText(const std::vector<std::string>& lines, bool dropGoLines);

// Trailing blanks and control characters removed, as row values are kept.
std::string TrimValueRight(const std::string& value);

struct TransferRunResult {
    std::vector<OdbcRow> rows;            // every row of every result, in order
    int errorFlag = 0;                    // 1 once any error was reported; it stays 1 for the run
    std::string lastError;                // text of the first error (after the driver's prefixes)
    std::vector<std::string> errorLines;  // the caller's lines (pane or row list), secrets masked
    std::vector<std::string> traceLines;  // connection string and batch, masked, then the errors
    std::vector<std::string> messages;    // informational records, as text
    bool cancelled = false;
    bool linkLost = false;  // the server dropped the connection (a kept one is dropped too)
    bool refused = false;  // a run was already going on this context
    // The login failed (refused, or no answer within the login time-out): nothing was sent.
    bool loginFailed = false;
};

class OdbcTransferContext {
  public:
    explicit OdbcTransferContext(TransferCaller caller);
    // `keepConnection`: the connection lives across calls whatever the caller's profile says (the
    // ETL's target keeps one for all its batches).
    OdbcTransferContext(TransferCaller caller, bool keepConnection);
    ~OdbcTransferContext();
    OdbcTransferContext(const OdbcTransferContext&) = delete;
    OdbcTransferContext& operator=(const OdbcTransferContext&) = delete;

    const TransferProfile& profile() const { return profile_; }

    // Sends `lines` to `connectionString` and walks every result. A connect that fails reports
    // each record and sends nothing.
    TransferRunResult Run(const std::string& connectionString, const std::vector<std::string>& lines,
                          int loginTimeoutSeconds, OdbcCancel* cancel = nullptr);

    // The kept connection to `connectionString`, connected (autocommit on) when none is kept for it,
    // for what the caller sends on it between runs (a prepared INSERT, a transaction of statements).
    // nullptr when the connect failed: its records are in `result` as a run's, loginFailed set.
    // `serial` changes with every new connection, so what the caller set up on the one before (session
    // settings, prepared statements) is known gone. Only with a kept connection; never during a Run.
    OdbcConnection* KeptConnection(const std::string& connectionString, int loginTimeoutSeconds,
                                   TransferRunResult& result, unsigned& serial);

    // The kept connection: dropped here (also on destruction).
    void CloseKeptConnection();

    // From here on one kept connection serves every database of its server (the rebuild's, which
    // reads and writes several on each side): RunIn switches it with the "use" of `kindWord` named
    // for `version`, and puts back after each batch what the batch changed of the session.
    void SwitchDatabases(const std::string& kindWord, int version);
    // Run on the kept connection to `connectionString` (no database in it) in `database` (empty: in
    // whatever database it is): a "use" first when it is in another one (refused: that is the run's
    // error, nothing else is sent). After the batch a setuser of it is undone, a quoted_identifier it
    // turned on turned off again, and a "use" of it makes the database unknown.
    TransferRunResult RunIn(const std::string& connectionString, const std::string& database,
                            const std::vector<std::string>& lines, int loginTimeoutSeconds,
                            OdbcCancel* cancel = nullptr);
    // The kept connection in `database`, for what a caller sends on it itself (a copy); nullptr with the
    // reason in `result`. The caller says DatabaseUnknown() once done if it may have switched.
    OdbcConnection* KeptIn(const std::string& connectionString, const std::string& database,
                           int loginTimeoutSeconds, TransferRunResult& result);
    void DatabaseUnknown();

  private:
    // `connectionString` connected: the kept connection when it serves it, else a new one (kept when
    // the profile keeps, else in `own`); nullptr with the records in `result` when the connect failed.
    OdbcConnection* Connection(const std::string& connectionString, int loginTimeoutSeconds,
                               TransferRunResult& result, std::unique_ptr<OdbcConnection>& own);

    // The kept connection in `database` ("use" sent when needed); false with the answer in `result`.
    bool InDatabase(const std::string& connectionString, const std::string& database,
                    int loginTimeoutSeconds, OdbcCancel* cancel, TransferRunResult& result);

    TransferProfile profile_;
    std::mutex busy_;
    std::unique_ptr<OdbcConnection> kept_;
    std::string keptFor_;
    unsigned keptSerial_ = 0;
    // SwitchDatabases: the kind and version a "use" is written for, and the database the kept
    // connection is in (empty: not known, as on a new connection).
    bool switching_ = false;
    std::string useKind_;
    int useVersion_ = 0;
    std::string in_;
    unsigned inSerial_ = 0;  // the kept connection `in_` belongs to
};

// The rebuild's target form (channel 1 and the copy run), by the source's kind code ("SYB", "SQL",
// "ORA"); empty for any other code. ASE: "NetworkAddress=host,port", or Server/Port for the drivers
// that take them; values brace-quoted when they need it.
struct RebuildTarget {
    std::string server, login, password, host, port;
};
std::string RebuildTargetConnectionString(const std::string& sourceKind, const std::string& aseDriver,
                                          const std::string& mssDriver, const std::string& oraDriver,
                                          const RebuildTarget& target);

// A connection string with ";database=" and the database when the database is not empty.
std::string WithDatabase(const std::string& connectionString, const std::string& database);
