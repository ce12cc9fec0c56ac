// Reading what a command-line client (or KVOSQL) wrote: one filter, whose parameters carry the few
// ways the windows differ (separator frame, heading underline, row-count lines, error words), and the
// readers built on it. Every line is scanned for error words, whatever the filter keeps (output read
// by its result sets: every line but their rows), and an error once seen stays: a later row count
// never clears it. Pure apart from the file readers; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/client/clientcommand.h"

// A line is an error when it holds every word of one rule, its first word where `at` says. The
// clients start their error lines with the error word ("Msg 208, ...", "ORA-00942: ...", "ERROR:")
// or end them with it ("CT-LIBRARY error:"), so a data row that merely holds such a word inside a
// value ("no error: none") is no error.
struct ErrorRule {
    std::vector<std::string> words;
    bool anyCase = false;  // compare the upper-cased line with the (upper-case) words
    enum class At {
        Start,     // the first word begins the line (leading blanks ignored)
        Head,      // as Start, or right after a leading "tool:" word, or at the very end of the line
        Anywhere,  // anywhere in the line
    };
    At at = At::Start;
    // Above 0: a matching line that reads "Level " and a number is an error only when the number
    // is at least this (server messages of levels 0 to 10 are information). A level that does not
    // read as a number keeps the line an error.
    int minLevel = 0;
};

struct OutputFilter {
    std::string separator = "^";
    enum class Frame {
        Keep,
        Both,           // a line that starts and ends with the separator loses both
        BothOrLeading,  // as Both; a line that only starts with it loses that first character
        Scan,           // starts with it: the last character goes, then the first if it still starts so
    };
    Frame frame = Frame::Keep;
    enum class Underline {
        None,
        Framed,  // starts with separator + "-" and ends with "-" + separator
        Dashes,  // made only of "-", the separator and blanks, with at least one "-" (frame cut first)
    };
    Underline underline = Underline::None;
    // Count lines: "(N rows affected)", "N rows selected.", "N row(s) affected", "no rows selected"
    // in any case, a number (or "no") and then the words, nothing else on the line.
    bool dropRowCounts = false;
    bool trimTrailing = false;  // blanks at the end of a line go before anything else
    bool dropBlank = false;     // drop lines of blanks too, not only empty ones
    // A client that cannot leave its headings out: the line above each underline goes with it.
    bool dropHeadings = false;
    // Output with headings, told apart by its structure (ResultSetReader): each result set's heading
    // (ClientOutput::headings says where) and its rows stay, whatever words the rows hold; every line
    // outside a result set is one of the client's messages ("DBCC execution completed.", a PRINT) and
    // goes, and so does a line in one in the client's error form. Only the messages are judged by
    // the error words. Needs `underline`.
    bool resultRowsOnly = false;
    // sqlplus's result sets (ResultSetReader::Shape::sqlplus).
    bool sqlplusSets = false;
    // sqlplus's output under the framing's line size: the lines of a row it wrapped are joined first
    // (SqlPlusLineJoiner).
    bool sqlplusWrapped = false;
    // The client frames every row and heading with the separator (isql): a line without the frame is
    // one of its messages and goes, with or without headings.
    bool framedRows = false;
    // A server message is no row: its "Msg N, Level L, State S" header and the lines that go with it
    // (MessageGoesOnAfter) go, whatever its level (an error among them still counts as one).
    bool serverMessagesOut = false;
    // Error rules; a line that begins with the separator is a framed data row and never an error.
    std::vector<ErrorRule> errors;
    // The line the framing prints once its own statements are done (ScriptFraming::startMark): what
    // comes before it is the framing's ("Changed database context to 'pubs'."), no result; only an error
    // there is kept, with the lines that say why. Output without the mark (a client stopped before it)
    // is read whole: nothing of it is lost. Empty: the output is read from its first line.
    std::string startMark;
};

struct ClientOutput {
    bool found = false;  // the output file was there and could be read
    std::vector<std::string> lines;
    // resultRowsOnly: where in `lines` each result set's heading stands, in order, and the set's
    // underline (its frame cut), which tells its columns (CellsByUnderline).
    std::vector<size_t> headings;
    std::vector<std::string> underlines;
    bool error = false;
    // Every line that matched an error rule, as written, each followed by the lines of its message
    // (ErrorLineCollector).
    std::vector<std::string> errorLines;
};

// isql/osql/sqlplus error words, any case, at the head of a line: "Msg " with "Level " and "State "
// (level 11 and above), "error:", "ORA-"; for Oracle also "SP2-" (SQL*Plus's own errors, such as
// "Not connected" after a refused connect).
std::vector<ErrorRule> ClientErrorWords(ClientKind kind);

// The filter of RunClientScript: framed underlines and row-count lines dropped, the frame removed
// for ASE (kept for Replication Server), the client error words.
OutputFilter RunScriptFilter(ClientKind kind, const std::string& separator = "^");

// The filter of ScanClientOutput (client and KVOSQL output): trailing blanks trimmed, the "~" frame
// removed, dash underlines dropped; errors: "Msg "+"Level "+"State " as written, "ORA-",
// " FAILED." and "CT-LIBRARY" in any case, "error:" as written.
OutputFilter ScanFilter(const std::string& separator = "~");

// The filter of a monitor's LoadClientOutput: trailing blanks trimmed, row-count lines dropped, the
// frame removed for ASE and Replication Server (both ends, or a leading one alone).
OutputFilter LoadFilter(ClientKind kind, const std::string& separator = "^");

// The SQL window's live load: trailing blanks trimmed, blank lines left out, row counts kept (the
// output timer reads them); the frame is removed (both ends, or a leading one) unless `keepFrame`.
OutputFilter WindowLoadFilter(const std::string& separator, bool keepFrame);

// The main window's reader: lines kept as written unless blank; errors "error:", "ct_connect" and
// "ORA-" as written, in every line.
OutputFilter MainOutputFilter();

bool IsErrorLine(const std::string& line, const std::vector<ErrorRule>& rules);

// A console line in which the client itself reports a failure, whatever its level or exit code:
// FreeTDS's client messages ("Msg 20012, Level 2", "... for msgno 20012", "Can't connect to
// server"), Open Client's ("CT-LIBRARY error:", "Open Client Message:", DB-LIBRARY errors),
// sqlplus's "SP2-" and "ORA-", and a refused login ("Login failed", "Login incorrect").
bool IsClientOwnErrorLine(const std::string& line);

// A line in which a client says it could not reach its server at all (no listener, no such server
// in its configuration, a connect that timed out): FreeTDS's msgno 20002, 20003, 20009, 20012,
// Open Client's ct_connect(), osql's providers and login time-out, Oracle's TNS errors. Whoever
// reads such a failure needs the server and the address that were tried.
bool IsConnectFailureLine(const std::string& line);

// Whether a client's error lines say it never reached its server: a connect failure among them
// (IsConnectFailureLine) and no message of a server (a "Msg N" that is no client's own, an "ORA-"
// that is no connect failure): Open Client says "ct_connect(): ... failed" also for a login the
// server refused with its Msg 4002.
bool NeverReachedServer(const std::vector<std::string>& lines);

// A count line as dropRowCounts means it: the client's own line, whole, never a value that holds
// such words ("printer jam, 3 floors affected", "nothing selected.").
bool IsRowCountLine(const std::string& line);
// The number a count line gives ("(3 rows affected)": "3", "no rows selected": "0"); empty for a
// line that is no count line.
std::string RowCountOf(const std::string& line);

// Whether a client's message goes on after `line`, one of its lines (`header`: its first): a
// server message's header ("Msg 208, Level 16, State 1:" from isql, "Msg 20012, ..., Line -1" from
// osql and FreeTDS) is followed by the text that says why (isql puts "Server 'X', Line 1:" between),
// and a line ending with ":" ("CT-LIBRARY error:") by what it introduces.
bool MessageGoesOnAfter(const std::string& line, bool header);

// Gathers a client's error lines with the lines of each message that say why (MessageGoesOnAfter).
// A blank line, a count line or a framed data row ends a message; so does a line that does not go
// on, after it is taken.
class ErrorLineCollector {
  public:
    // The next line of the output or console; `error`: an error line itself; `row`: a framed data
    // row. True when the line joins `lines`.
    bool Add(const std::string& line, bool error, bool row = false);
    std::vector<std::string> lines;

  private:
    bool open_ = false;
    int taken_ = 0;  // lines taken after the header
};

// The one reading of a client's output with headings by its structure, a line at a time. A result
// set starts at an underline (a line of dashes, separators and blanks), the line above it its
// heading (blank for an unnamed column); from there each line is a row, whatever words it holds,
// unless it is in the client's error form there: a line without isql's frame, one with fewer
// separators than the underline, an osql message header ("Msg 8115, Level 16, State 2, Server S,
// Line 1") with the lines that go with it, or sqlplus's "ERROR:" with the "ORA-" line under it, which
// ends the rows. The rows end at a blank line, or at a count line that is not in the form of a row;
// the count after them is the set's. Outside a set every line is a message of the client's, and only
// messages are judged by the error words. sqlplus prints a one-column NULL as an empty line and
// repeats the heading after a blank line at a page's end: blank lines in its sets are rows where
// another row follows, and a repeated heading is no new set. An osql message header in a set waits,
// with the lines after it, for the set's count: where the count names them as rows too (a table of
// saved error texts), they are rows; else they are the message they read as.
class ResultSetReader {
  public:
    struct Shape {
        std::string separator = "^";
        bool framedRows = false;  // isql: every row carries the separator frame
        bool sqlplus = false;
        std::vector<ErrorRule> errors;
    };
    // The shape of a kind's output: isql frames (ASE, Replication Server), sqlplus (Oracle), the
    // kind's error words.
    static Shape ShapeOf(ClientKind kind, const std::string& separator);

    enum class Kind {
        Message,  // outside a set, or in the client's error form in one
        // A set starts; the line read before it, a Message or Blank, was its heading. Its text is the
        // set's underline, for a set without titles one laid out by its rows (their separators'
        // places in the row that has the fewest), which reads them by CellsByUnderline alike.
        Underline,
        Row,
        Count,  // a count line: a set's, or a statement's outside any set
        Blank,  // a blank line outside a set's rows, or the one ending them
    };
    struct Line {
        std::string text;
        Kind kind = Kind::Message;
        bool error = false;  // a message matching the error words
        bool inSet = false;  // read inside a set (a message there is no heading)
    };

    explicit ResultSetReader(Shape shape) : shape_(std::move(shape)) {}
    // The next line, its frame already cut (`framed`: it carried isql's frame). A line may wait for
    // the next one to tell what it is: the lines decided so far are appended to `out`, in order.
    void Read(const std::string& text, bool framed, std::vector<Line>& out);
    // The end of the output (or of a batch): what waits is decided. The reader is outside any set.
    void Finish(std::vector<Line>& out);
    bool InSet() const { return inSet_; }

  private:
    void Outside(const std::string& text, std::vector<Line>& out);
    void OutsideLine(const std::string& text, std::vector<Line>& out);
    void ReleaseHeld(std::vector<Line>& out);
    void InSetLine(const std::string& text, bool framed, std::vector<Line>& out);
    void ReleaseBlanks(size_t rows, std::vector<Line>& out);
    void Emit(std::vector<Line>& out, const std::string& text, Kind kind);

    Shape shape_;
    bool inSet_ = false;
    size_t separators_ = 0;  // between the columns of the set's underline
    std::string heading_, lastOutside_;
    bool lastWasOutside_ = false;
    size_t blanks_ = 0;          // sqlplus: blank lines of a set waiting for the next line
    bool pageHeading_ = false;   // sqlplus: the set's heading again after them, waiting for its underline
    bool errorWord_ = false;     // sqlplus: "ERROR:" in a set, waiting for the "ORA-" line
    bool messageGoesOn_ = false; // a message in a set whose next line is still its own
    int messageLines_ = 0;
    // sqlplus: a line after blank lines in a set, waiting for its next line (an underline makes it
    // the next set's heading), and lines outside a set that a count of exactly them makes rows.
    bool holding_ = false;
    std::string candidate_;
    std::vector<std::string> held_;
    size_t heldBlanks_ = 0;
    // osql: the rows of the set so far, and from a line in the form of its message header on, the
    // lines waiting for the set's count (and the blank line that ended the set, when it came).
    size_t setRows_ = 0;
    bool osqlHolding_ = false, osqlHeldBlank_ = false, osqlReplaying_ = false;
    std::vector<std::string> osqlHeld_;
    // What the waiting lines were, told by `next`, the line after them (a count that names them
    // rows, or anything else); then `next` itself is read.
    void DecideOsqlHeld(const std::string* next, bool framed, std::vector<Line>& out);
};

// The cells of a row of a client's result set by the columns of its `underline` (both with any frame
// cut): isql, osql and sqlplus pad every value to its column's width and put the separator after it,
// so a value holding the separator ("^ABC$", "copy of ~dba/orders.bcp") stays one cell. A row whose
// separators do not stand where the underline puts them (a value padded by another measure, such as
// characters instead of bytes) is split at its separators where that gives exactly the underline's
// columns; otherwise its cells cannot be told apart: none, never cells shifted under other titles.
// Cells as printed, padding kept; the last runs to the line's end. An underline of one column (or
// none) gives the whole line as one cell.
std::optional<std::vector<std::string>> CellsByUnderline(const std::string& row,
                                                         const std::string& underline,
                                                         const std::string& separator);

// Puts back together the rows sqlplus wrapped at the framing's line size (kSqlPlusLineSize): a line of
// exactly that many characters whose last one is no blank goes on in the next line, unless that one
// is empty. A line padded to the line size (a spool without "set trimspool on") ends with blanks and
// stays as it is. What plain output cannot tell: a row exactly as wide as the line size takes the
// next line with it, a wrap that fell on blanks (which trimspool drops) leaves two lines, and a value's
// own line breaks (a CLOB's) end lines as a row's end does.
class SqlPlusLineJoiner {
  public:
    explicit SqlPlusLineJoiner(size_t lineSize = kSqlPlusLineSize) : lineSize_(lineSize) {}
    // The next line as written (a trailing CR dropped); the lines now whole are appended to `out`.
    void Add(const std::string& line, std::vector<std::string>& out);
    // The end of the output: a line still waiting is whole.
    void Finish(std::vector<std::string>& out);

  private:
    bool GoesOn(std::string_view line) const;
    size_t lineSize_;
    std::string held_;
    bool holding_ = false;
};

// Every line of `lines` through a SqlPlusLineJoiner.
std::vector<std::string> JoinSqlPlusLines(const std::vector<std::string>& lines);

// A one-column sqlplus set (its `underline` holds no separator) whose count line says one row but
// that printed `lines` rows: they are the lines of that one value (a CLOB's line breaks), one value
// again when joined by "\n". Where the count is higher, a value's line breaks cannot be told from
// the rows' ends in sqlplus's plain output.
bool SqlPlusOneValueOverLines(const std::string& underline, const std::string& separator,
                              const std::string& countLine, size_t lines);

// Tells the framing's lines of an output from its results by the framing's start mark
// (OutputFilter::startMark): every line up to the mark is the framing's, the mark itself too; only an
// error among them and the lines of its message are kept. Feed every line in turn.
class StartMarkGate {
  public:
    explicit StartMarkGate(std::string mark) : mark_(std::move(mark)), started_(mark_.empty()) {}
    enum class Line { Result, Framing, FramingError };
    // `error`: the line is an error line by the reader's rules.
    Line Read(const std::string& line, bool error);
    // The mark came (or none was asked for).
    bool Started() const { return started_; }

  private:
    std::string mark_;
    bool started_;
    ErrorLineCollector message_;
};

// Error lines gathered as above, one entry per message with its lines joined by blanks: what a box
// or a one-line record shows.
std::vector<std::string> ErrorMessages(const std::vector<std::string>& errorLines);
// The first of them; empty for none.
std::string FirstErrorMessage(const std::vector<std::string>& errorLines);

// Filters lines already read. `found` is left false.
ClientOutput FilterClientOutput(const std::vector<std::string>& raw, const OutputFilter& filter);

// Reads a text file (LF or CR LF, lines of any length) and filters it. A missing or unreadable
// file gives found == false and no lines. While the client may still be writing (`growing`), a
// last line without its line break is left for the next load, so no row is read half-written.
ClientOutput LoadClientOutput(const std::string& path, const OutputFilter& filter, bool growing = false);

// Reads `scriptFile` + ".out" with ScanFilter after deleting `scriptFile` + ".done"; when the output
// was there, deletes the script, the marker and the output afterwards.
ClientOutput ScanClientOutput(const std::string& scriptFile, const std::string& separator = "~");

// The bulk tools, each judged by its own words rather than by the script clients' error words: bcp
// (ASE's and SQL Server's), exp and imp, and Data Pump's expdp and impdp with them.
enum class BulkTool { Bcp, Export, Import };

// expdp's and impdp's exit code for a job completed with errors (EX_SUCC_ERR).
inline constexpr int kDataPumpCompletedWithErrors = 5;

// What a bulk tool said of its run.
struct ToolVerdict {
    bool failed = false;
    // The lines that fail it, each followed by the lines of its message; none for a failure that no
    // line of its own says (an exit code, a signal, a count of 0 rows).
    std::vector<std::string> errors;
    // What a run that got through reported on the way (exp's "EXP-00091: Exporting questionable
    // statistics."), each once: no failure.
    std::vector<std::string> warnings;
    // Why it failed, in one line: the line that says why (SQL Server bcp's "Error = [...] ..." rather
    // than the SQLState line before it), or how it ended.
    std::string reason;
};

// Judges a bulk tool's run from the lines it wrote (its log and its console, fed in order) and how it
// ended. A run is whole only when what it read proves it. The Oracle tools: their summary line ("...
// terminated successfully [with|without] warnings.", "Job ... successfully completed", "... completed
// with N error(s)") must be there and not say it failed, the exit code must be 0 (Data Pump's 5 for a
// job it completed with errors too, once those are all known as harmless and at least N of them were
// read), and every line of their error form (EXP-, IMP-, ORA-, UDE-, UDI-, LRM-, KUP-, numbered) fails
// the run unless it is known to lose nothing: questionable statistics (EXP-00091), an object created
// with compilation warnings (IMP-00041, ORA-39082), an object already there that holds no rows
// (ORA-31684; IMP-00015 over a statement creating no table), a table already there whose rows were
// added or replaced as asked (ORA-39152, ORA-39153), or one left as it was where the parameter file
// asks that (`existingTablesKept`, KeepsExistingTables of
// common/sqltext's dumpstatement.h: ORA-39151, IMP-00015 over a table). A count saying rows were left
// out (". . imported ... 9998 out of 10000 rows", "rows rolled back") fails it too. Known-harmless
// lines are the verdict's warnings. bcp fails on its own failure lines ("bcp copy in failed", "3 rows
// rejected by server", a server message of level 11 and up, a Client-Library error), on SQL Server's
// "SQLState = 22001, NativeError = 0" with its "Error = ..." line (a SQLState of class 01 comes with
// "Warning = ..." and is a warning), when it ends without its "N rows copied." count, and when it
// copied 0 rows in from a data file that holds some.
class ToolJudge {
  public:
    // `inputBytes`: the size of the data file a bcp in reads (-1: not a bcp in, or not known).
    explicit ToolJudge(BulkTool tool, long long inputBytes = -1, bool existingTablesKept = false);
    // One line as the tool wrote it; true when it is one of its error lines (or of their message).
    bool Add(const std::string& line);
    void AddLines(const std::vector<std::string>& lines);
    // The verdict once the tool has ended: `exitCode` and `signal` as it ended (signal 0: by exit).
    ToolVerdict End(int exitCode, int signal) const;

  private:
    enum class Summary { None, Clean, Warned, Failed };
    // How an Oracle tool's message is judged: IMP-00015 waits for its statement, the next line.
    enum class Kind { Harmless, Fails, Pending };
    Kind OracleErrorKind(const std::string& upper) const;
    void Decide(size_t at, Kind kind);
    BulkTool tool_;
    long long inputBytes_;
    bool existingTablesKept_;
    Summary summary_ = Summary::None;
    bool dataPumpCompleted_ = false;           // Data Pump's "completed with N error(s)"
    std::optional<long long> reportedErrors_;  // its N
    size_t harmless_ = 0;                      // error lines known to lose nothing
    std::optional<size_t> failAt_;     // where in errorLines_ the first line not known as harmless stands
    std::optional<size_t> pendingAt_;  // an IMP-00015 waiting for its statement
    Kind messageKind_ = Kind::Fails;   // the message the collector is in
    std::vector<Kind> lineKinds_;      // of each of errorLines_
    std::string rowsLeftOut_;          // the first count saying rows were left out
    std::optional<long long> rowsCopied_;
    std::vector<std::string> errorLines_;  // every error line with its message's lines
    std::string reason_;                   // the line that says why, of the first error
    std::vector<std::string> warnings_;
    ErrorLineCollector collector_;
    bool sqlStatePair_ = false;   // the last line was a failing SQLState: its "Error =" line says why
    bool reasonIsState_ = false;  // the reason is such a SQLState line, until its "Error =" line
};

// Judges whole lines read back (a tool's log and console, in order).
ToolVerdict JudgeToolRun(BulkTool tool, const std::vector<std::string>& lines, int exitCode, int signal,
                         long long inputBytes = -1, bool existingTablesKept = false);
