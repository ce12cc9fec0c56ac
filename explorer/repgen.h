// The RCL that recreates the objects of a Replication Server folder, one selected grid row at a time:
// pure generators from the row's cells and the rows of their RSSD queries to script lines. A
// generator asks its queries of an RsQueries (the explorer runs them on the RSSD; tests answer them
// from tables) and stops when one fails; the lines written until then stay.
//
// Names go into commands through RsName (delimited where they are no plain identifier), lines of
// text the server stores through RsStoredText. Values we put between quotes have their quotes
// doubled; stored passwords are written as they are (that is what the script is for), but one the
// RSSD keeps only encrypted (its NULL, told by the cell's mark, never by the text "NULL", which is a
// password like any other) turns its statement into comment lines.
//
// Threading: pure; any thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// One row of an RSSD query, its cells as the driver gave them, whole, whatever they hold. A NULL
// shows as "NULL", as the grid shows it, and is told from the text "NULL" only by its mark in
// `nulls`. `text` is the cells joined by "^".
struct RsResultLine {
    std::string text;
    std::vector<std::string> cells;
    std::vector<bool> nulls;
};

// A row as the driver gave it (a NULL as none).
RsResultLine RsLineOf(const std::vector<std::optional<std::string>>& values);

// Runs one RSSD script (complete, "go" lines included) and gives its rows, or nothing when the run
// failed. `minCells`: a row with fewer cells is a failed query, so no generator reads a cell that a
// row lacks.
class RsQueries {
  public:
    virtual ~RsQueries() = default;
    virtual std::optional<std::vector<RsResultLine>> Run(const std::vector<std::string>& script,
                                                         size_t minCells) = 0;
};

struct RsGenInput {
    std::string rssd;    // RSSD database name
    std::string server;  // the Replication Server's name
    // The selected row as the folder fetched it, column 0 the row number ("Sr#"); passwords in
    // clear.
    std::vector<std::string> row;
    // The NULL marks of `row` (true: the driver's NULL, shown "NULL"); none: no cell is a NULL.
    std::vector<bool> nulls;
    int gridCols = 0;     // columns of SG1 (column 0 included)
    std::string subItem;  // the folder's sub-node filter (Exception Log detail: the transaction)
    // Queues: every row of the grid (row 0 the headings), passwords in clear.
    std::vector<std::vector<std::string>> allRows;
};

struct RsScript {
    std::vector<std::string> lines;
    bool failed = false;
};

// The generator of a folder; none for folders without RCL.
using RsGenerator = std::function<void(const RsGenInput&, RsQueries&, RsScript&)>;
RsGenerator FindRsGenerator(const std::string& folder);

// The RSSD query step's script: "set nocount on", "go", the query, "go".
std::vector<std::string> RssdQueryScript(const std::vector<std::string>& query);

// The where-clause writer of articles and subscriptions: the first condition opens with "where ",
// the next of the same clause with "and ", the first of another clause with "or where ". A bound
// is quoted unless its column is numeric and it reads as a number; a bound the RSSD does not give
// as text (none: its NULL) becomes a comment line naming it.
class RuleConditionWriter {
  public:
    void Add(const std::string& clause, const std::string& column, const std::string& type,
             const std::string& op, const std::optional<std::string>& value, std::vector<std::string>& out);

  private:
    bool first_ = true;
    std::string clause_;
};

// Whether a line of a logged transaction or a queue dump is left out of the script: its first word
// is begin, commit or rollback (a queue's purge too), it names an rs_ object (as a word: "users_audit"
// is kept), or it is blank.
bool IsTransactionControlLine(const std::string& line, bool queue);

namespace explorer {
// An optional sign and decimal digits within a signed 32-bit integer.
bool IsWholeNumber(const std::string& text);
}  // namespace explorer
// A decimal number (sign, digits, one point).
bool IsNumber(const std::string& text);
// The lines of a statement whose password cannot be read, as comments.
std::vector<std::string> UnreadablePassword(const std::vector<std::string>& statement);
