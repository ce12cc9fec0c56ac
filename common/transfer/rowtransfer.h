// Row transfer of the data-transfer windows: values written as literals by their column's type class
// (QuoteValueByType), INSERT batches framed per target kind (FrameBatch), the files of failed
// statements, and the engine TransferRows that copies one table's rows. The engine reads the source
// on a thread of its own into a bounded queue of whole batches while the caller's thread sends them,
// so memory stays bounded whatever the table's size. Two senders give the same batches, counts,
// lines and files: text batches (the framed INSERTs) and parameter arrays (one prepared INSERT, a
// batch bound column-wise, committed only when every row succeeded). A failed batch is rolled back
// and its rows are sent one by one; each row that fails alone is saved with the target's answer.
//
// Threading: TransferRows blocks its caller (a worker) until the table is done; its callbacks run on
// that thread. OdbcCancel may come from any thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "common/odbc/prepared.h"
#include "common/sqltext/insertgen.h"
#include "common/transfer/columnpairing.h"
#include "common/transfer/transfervalue.h"
#include "common/transfer/typemappings.h"
#include "platform/text/status.h"

// How QuoteValueByType writes for one target.
struct QuoteOptions {
    TransferMember member = TransferMember::Rebuild;
    std::string targetKind;  // "SYB", "SQL", "ORA" (or the words), anything else: a generic target
    std::string dateFormat;  // the ETL's date format (or decimal mark) of the column
    int targetVersion = 0;   // the target's normalised version: the INSERT's names as it reads them
    ValueDomain target;      // the target column, where its type is known
    ValueDomain source;      // the source column, where the source described it
};

// The value rule (common/transfer/transfervalue.h) of a column of `columnClass` written so.
ValueRule QuoteRule(const std::string& columnClass, const QuoteOptions& options);

// One value as an SQL literal, followed by `suffix`: read by the one value rule (ReadTransferValue),
// written by TransferLiteral. NULL (an empty OdbcValue) is NULL; the text "NULL" is a string like
// any other; an empty value of a class other than text is NULL, never '' (which ASE and SQL Server
// would store as 1900-01-01 or 0). A text is one literal, its quotes doubled and its line breaks
// inside it, however long; on SQL Server text beyond ASCII is N'..'. An IMAGE value (hex digits,
// bare or after "0x" or "\x") is the target kind's binary literal; a date is an instant written in a
// language-neutral form. A value that does not read by its column's rule, or that the target
// column would change, gives an error: its row cannot be written.
Status QuoteValueByType(const OdbcValue& value, const std::string& columnClass, const std::string& suffix,
                        const QuoteOptions& options, std::string& literal);

// An identifier of the target kind: QuoteIdentifier of the kind and `version` (0: not known) for ASE,
// SQL Server and Oracle, else StandardIdentifier (a name the server would fold to another quoted).
std::string TargetIdentifier(const std::string& kind, const std::string& name, int version = 0);

// What frames a batch of one table.
struct FrameOptions {
    int version = 0;        // the target's normalised version (0: not known)
    std::string table;      // the table's name (identity line)
    std::string owner;      // a setuser frame when set and not "dbo"
    bool identity = false;  // "set identity_insert <table> on"
    std::string identityName;  // the identity line's table as written (owner-qualified); empty: table
    bool quotedIdentifierOff = true;
    bool goAfterQuotedIdentifier = false;
    std::vector<std::string> leading;  // lines ahead of everything (a member's "use", "set nocount on")
};

// One row's statement: its INSERT header line and its values line.
struct RowStatement {
    std::string header;
    std::string values;
};

// The batch sent for `statements`: ASE and SQL Server get the T-SQL frame, in which every values line
// notes its own failure in @sts, so the batch commits only when every row went in; ASE's also sets
// string_rtruncation on, so a text longer than its column fails its row instead of being cut; Oracle
// gets the PL/SQL block, whose handler rolls back and raises the server's own error again; any other
// kind gets the statements alone (the sender runs them in one ODBC transaction). Where ASE before
// 15.0 (the frame's version) takes a name of the statements in double quotes, the frame says "set
// quoted_identifier on" in place of off: its values are all in single quotes.
std::vector<std::string> FrameBatch(const std::string& kind, const std::vector<RowStatement>& statements,
                                    const FrameOptions& options);
// The lines a single statement is retried with: ASE's string_rtruncation, the identity and setuser
// lines of the frame (and its quoted_identifier line where a name needs it), no transaction.
std::vector<std::string> RetryBatch(const std::string& kind, const RowStatement& statement,
                                    const FrameOptions& options);

// What LogFailedRows counts as an error line of a target's answer ("LOGIN ", "ORA-", "ERROR:", ...).
bool IsTargetErrorLine(const std::string& line);

// A table name as one safe file name component that leaves `suffixRoom` bytes of a 255-byte file
// name free: a longer name keeps its start and gains a hash of the whole name, so names alike in
// their first 200 characters still get files of their own.
std::string BoundedFileComponent(const std::string& table, size_t suffixRoom);

// Names of failed-statement files: table + marker + number in `folder`, the table as one safe file
// name component, numbered past the files already there so no name repeats.
class FailedFileNames {
  public:
    FailedFileNames(std::string folder, std::string marker = ".Failed.");
    // The next name, bare (as the pane shows it); Path() gives it inside the folder.
    std::string Next(const std::string& table);
    std::string Path(const std::string& name) const;

  private:
    std::string folder_;
    std::string marker_;
    std::string table_;
    long long last_ = -1;
};

// Saves a failed statement (0600, CR LF) and the target's answer beside it as name + ".err".
Status SaveFailedStatement(const std::string& path, const std::vector<std::string>& statement,
                           const std::vector<std::string>& answer);

struct TransferTableShape {
    std::string owner;  // empty: the table alone
    std::string table;
    // Per position of the source's values, the column's name. TransferRows pairs them with the
    // target's columns by name (PairColumnsByName) and goes on with the target's; every INSERT names
    // its columns.
    std::vector<std::string> columns;
    std::vector<std::string> classes;  // the source columns' classes, same positions
    bool identity = false;             // identity insert on
    std::vector<std::string> dateFormats;  // per position, the ETL's date format (else QuoteOptions')
    // Per position, a target column the server derives itself (a row version, a computed or virtual
    // column): it is not named and the source's value there is not sent. Empty: none.
    std::vector<bool> leftOut;
    // Per position, what the target column holds (Unknown where not known): each value is read and
    // checked by it. Empty: none known.
    std::vector<ValueDomain> domains;
    // Per position, the source column as the source described it (SourceDomains), set once the
    // source's rows are described: its money text, its zone, its characters. Empty: none known.
    std::vector<ValueDomain> sourceDomains;
    // The INSERT takes the source's values for an identity GENERATED ALWAYS (PostgreSQL's OVERRIDING
    // SYSTEM VALUE), so the rows keep their keys.
    bool overridingSystemValue = false;
};

// The kind a copy writes for: a target of no listed kind that says it is PostgreSQL is
// "PostgreSQL" (its own literals and catalogue), any other kind as it is.
std::string TargetKindOf(OdbcConnection& connection, const std::string& kind);

// A target table's columns, read on `connection`: TargetColumnsSql of the kind and the target's
// normalised `version` (0: not known; Oracle's is then asked of the connection), or for a kind
// without one what "select * from <table> where 1=0" describes. A read the server refuses is an
// error with its answer.
Status ReadTargetTableColumns(OdbcConnection& connection, const std::string& kind, const std::string& owner,
                              const std::string& table, const std::string& database, OdbcCancel* cancel,
                              std::vector<TargetColumn>& columns, int version = 0);

// Pairs the shape's column names with `target` (PairColumnsByName): the shape then names the
// target's columns, its left-out positions are the derived ones it pairs with, its domains the
// paired columns', and an identity GENERATED ALWAYS it pairs with is overridden. `pairing` (when
// given) receives the pairing, for JudgeColumnPairs once the source's columns are described.
Status PairShapeColumns(TransferTableShape& shape, const std::vector<TargetColumn>& target,
                        ColumnPairing* pairing = nullptr);

// A failed-statement file's lines as the statement has them: a line break inside a literal of the
// kind's dialect stays inside its line, byte for byte, so a value with line breaks reads back whole.
std::vector<std::string> StatementFileLines(const std::string& text, const std::string& kind);

enum class TransferSender { TextBatches, ParameterArrays };

struct TransferOptions {
    TransferMember member = TransferMember::Rebuild;
    TransferSender sender = TransferSender::TextBatches;
    size_t batchSize = 100;
    size_t queueBatches = 4;  // batches read ahead at most
    std::string failedFolder = ".";
    std::string failedMarker = ".Failed.";
    bool quotedIdentifierOff = true;
    int loginTimeoutSeconds = 30;
    OdbcFetch fetch = OdbcFetch::ByValue;
    // Without it a failed batch is not sent again row by row: it is saved whole in its text form
    // (whichever sender sent it) and all its rows count as failed, for a later pass over the files.
    bool retryFailedRows = true;
    // Run once on the target just before the first batch ("GO" lines dropped): a source that gives
    // no row, or cannot be read, leaves the target untouched. An error stops the copy.
    std::vector<std::vector<std::string>> setupBatches;
    // Lines ahead of every text batch's frame, and a "go" after its quoted_identifier line; "GO"
    // lines are never sent, they stay in the saved text.
    std::vector<std::string> batchLeading;
    // The identity line's table as written (owner-qualified); empty: the table alone.
    std::string identityName;
    bool goAfterQuotedIdentifier = false;
    // The caller's connected target: used instead of a connection of the copy's own and given back
    // open, with no transaction left, autocommit on and the identity_insert and string_rtruncation
    // of its frames off again.
    OdbcConnection* target = nullptr;
    // The caller's connected source, in the database the select reads: the rows are read on it (on
    // the copy's reading thread, while the copy runs) instead of on a connection of the copy's own.
    OdbcConnection* source = nullptr;
    // Once set (from any thread) the copy ends after the batch it is sending.
    const std::atomic<bool>* stopAfterBatch = nullptr;
    // The target's informational records become lines.
    bool messageLines = false;
    // ASE and SQL Server: the database the target's columns are read in; empty: the connection's.
    std::string targetDatabase;
    // The target's normalised version (0: not known): names in the column read and the INSERTs as
    // it reads them.
    int targetVersion = 0;
};

struct TransferLine {
    std::string text;
    bool red = false;
};

struct TransferProgress {
    long long read = 0;
    long long target = 0;
    long long failed = 0;
};

struct TransferReport {
    long long sourceRows = 0;
    long long targetRows = 0;
    long long failedRows = 0;
    std::vector<TransferLine> lines;
    std::vector<std::string> failedFiles;
    Status status;  // error: the copy stopped (source or target unreachable, connection lost)
    bool cancelled = false;
    bool stopped = false;   // ended after a batch at the caller's stopAfterBatch
    bool setupRan = false;  // the setup batches were sent (rows came)
    // Refused before any row moved: a pair of columns that would change the source's values.
    bool refused = false;
    // What set the target's numbered columns past the copied rows (IdentityContinuationSql), run
    // after the rows went in; a later pass that adds rows runs it again.
    std::vector<std::vector<std::string>> continuation;
};

struct TransferCallbacks {
    std::function<void(const TransferLine&)> line;
    std::function<void(const TransferProgress&)> progress;
};

// The error records of a target's answer that count (context changes and DBCC notes do not),
// after the driver's prefixes.
std::vector<std::string> TargetErrors(const OdbcRunResult& run);

// One row's values read once, each by its column's rule (QuoteRule of its class, the ETL's format of
// its position and its target column), the left-out positions skipped; an error names the column
// of the first value that cannot be written. Both senders write what this read.
Status ReadRowValues(const TransferTableShape& table, const OdbcRow& row, const QuoteOptions& quote,
                     std::vector<TransferValue>& values);
// The INSERT of read values as text (the form failed files hold), naming the shape's columns but the
// left-out ones.
Status RowStatementOf(const TransferTableShape& table, const std::string& targetKind,
                      const std::vector<TransferValue>& values, const QuoteOptions& quote,
                      RowStatement& statement);
// Both at once.
Status BuildRowStatement(const TransferTableShape& table, const std::string& targetKind, const OdbcRow& row,
                         const QuoteOptions& quote, RowStatement& statement);

// The parameter-array sender's pieces, for every copy that sends rows through a prepared INSERT.
// The INSERT with one marker per value, naming the table and columns as BuildRowStatement does; an
// Oracle date column's marker converts its text by the mask its column needs (BoundMarker).
Status ArrayInsertSql(const TransferTableShape& table, const std::string& targetKind,
                      const QuoteOptions& quote, std::string& sql);
// Per marker of that INSERT, whether its values are bound as bytes (OdbcPreparedStatement's binary
// parameters).
std::vector<bool> BinaryParameters(const TransferTableShape& table, const QuoteOptions& quote);
// Per marker, whether its values are numbers (OdbcPreparedStatement's number parameters).
std::vector<bool> NumberParameters(const TransferTableShape& table, const QuoteOptions& quote);
// Read values as that INSERT binds them (TransferBound): the same digits, instants and bytes as the
// text form writes.
Status BoundRowOf(const TransferTableShape& table, const std::vector<TransferValue>& values,
                  const QuoteOptions& quote, OdbcRow& bound);
// Both at once: one source row as the INSERT binds it, or why it cannot be written.
Status ArrayRowValues(const TransferTableShape& table, const OdbcRow& row, const QuoteOptions& quote,
                      OdbcRow& bound);

struct ArrayBatchResult {
    bool committed = false;
    bool cancelled = false;
    bool connectionLost = false;
    std::vector<std::string> answer;  // the target's error records, after the driver's prefixes
};
// Sends `rows` through `insert` on its connection (autocommit off) in one transaction: committed only
// when every row succeeded, else rolled back whole.
ArrayBatchResult SendArrayBatch(OdbcConnection& connection, OdbcPreparedStatement& insert,
                                const std::vector<OdbcRow>& rows, OdbcCancel* cancel);

// Copies the rows `selectSql` reads on `sourceConnection` into `table` on `targetConnection`. A
// target of no listed kind is asked what server it is, so a PostgreSQL target gets its own binary
// literal. Before any row is read the target's columns are read (TargetColumnsSql, or what a
// select of no rows describes) and the shape's names paired with them (PairShapeColumns): a copy
// they refuse ends with that message, its setup batches not run. Once rows went in, each numbered
// column's generator is set past them (a failure there fails the copy, named).
TransferReport TransferRows(const std::string& sourceConnection, const std::string& selectSql,
                            const TransferTableShape& table, const std::string& targetKind,
                            const std::string& targetConnection, const TransferOptions& options,
                            OdbcCancel* cancel = nullptr, const TransferCallbacks& callbacks = {});
