// The Replication Server folders as one table: per folder its list query (or the Replication
// Server's own commands), where the text runs, the captions and action kinds of the three pprepobj
// items, the grid columns that hold passwords, and whether Extract writes RCL for it. Beside it the
// reading of a run's output into grid rows (client frames, separator and count lines, the
// ObjectSummary layout) and the data-server pairs the tree shows under a folder.
//
// Everything here is a pure function of plain values; names and values from the grid or the server
// go into the SQL with their quotes doubled, and database names before ".." must be identifiers.
//
// Threading: pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

// Where a folder's text runs.
enum class RsRoute {
    Odbc,             // over ODBC on the RSSD
    RssdClient,       // isql on the RSSD's data server, with headings
    RepServer,        // isql on the Replication Server, without headings
    RepServerTitled,  // isql on the Replication Server, with headings (the queue dump)
    DataServer,       // isql on a looked-up data server, in its database, with headings
};

// What a pprepobj item does; the handlers test the kind, the caption is what the user reads.
enum class RsAction {
    None,
    Drop,
    DropWithoutPurge,
    DropWithPurge,
    Modify,          // Configuration: the configuration dialog
    Detail,          // Exception Log: one transaction's error text
    ShowAll,         // back to the folder's list
    Delete,          // Exception Log: rs_delexception
    ViewDump,        // Queues: the queue's dump, its first active segment
    NextSegment,     // Queues: the dump of the queue's next active segment
    PurgeFirstOpen,  // Queues, inbound rows
    PurgeQueue,      // Queues: sqm_purge_queue with the server hibernating
    Suspend,
    Resume,
    ShowDetail,  // Replication Definitions: rs_helprep
};

struct RsMenuItem {
    std::string caption;
    RsAction action = RsAction::None;
    bool enabled = true;
    bool visible = true;
};

// The folder names, in the tree's order.
const std::vector<std::string>& RsFolderNames();
bool IsRsFolder(const std::string& folder);
// Grid columns (1-based, as SG1 numbers them) whose cells are passwords: shown masked.
std::vector<int> RsPasswordColumns(const std::string& folder);
// True when Extract writes RCL for the folder's rows.
bool RsFolderHasGenerator(const std::string& folder);

struct RsFolderInput {
    std::string folder;
    std::string rssd;       // RSSD database name (R)
    std::string server;     // Replication Server name (S)
    std::string subItem;    // F: empty, a "server.database" filter, "aa" for a detail, a queue number
    std::string savedItem;  // F2
    std::string version;    // server version text (V)
    int rowMark = 0;        // M
    // Trimmed cells 1 and 2 of the selected grid row (details); of a queue dump, the queue's number
    // and type.
    std::string selected1, selected2;
    // The queue dump's segment (QueueSegmentSql found it); empty: the first active one.
    std::string segment;
};

struct RsFolderPlan {
    std::vector<std::string> sql;
    RsRoute route = RsRoute::Odbc;
    RsMenuItem item1{"Drop", RsAction::Drop};
    RsMenuItem item2{"", RsAction::None, true, false};
    RsMenuItem item3{"", RsAction::None, true, false};
    std::optional<bool> extract;  // none: the Extract button keeps its state
    std::string folderCode;       // "RConfiguration" for Configuration
    std::string subItem;          // F and F2 after the call
    std::string savedItem;
    // The data server and database of a detail run on a data server (DataServer route).
    std::string lookupServer, lookupDatabase;
    bool saveX99 = false;
    bool collectPairs = false;  // the rows name data-server pairs for the tree
    bool detail = false;        // a detail view (no pairs; Latency and Replicated Objects need 2 cells)
    std::string error;          // not empty: nothing runs, the text is shown
};

// The text, route and items of one folder. A name outside the table gives an empty plan.
RsFolderPlan PlanRsFolder(const RsFolderInput& in);

// The first active segment of a queue (its number and type code, "0" outbound, "1" inbound) at or
// after segment `from`, from the RSSD `rssd`: one row, NULL when there is none.
std::vector<std::string> QueueSegmentSql(const std::string& rssd, const std::string& number,
                                         const std::string& typeCode, const std::string& from);
// "0" for an outbound queue (the type cell), "1" for any other.
std::string QueueTypeCode(const std::string& typeCell);

// A filter "server.database" split at its first ".": no "." gives an empty server part.
void SplitRsFilter(const std::string& filter, std::string& server, std::string& database);
// Names a Replication Server command or a ".." prefix may take: letters, digits, "_", "#", "@", "$".
bool IsRsName(const std::string& name);
bool IsDigits(const std::string& text);

struct RsGridRows {
    std::vector<std::vector<std::string>> rows;  // row 0 the headings
    // The NULL marks of `rows`, row for row (true: the driver's NULL, shown "NULL"); a row without
    // marks (client output, which prints a NULL as its text) has an empty one.
    std::vector<std::vector<bool>> nulls;
    std::vector<std::string> pairs;              // "server.database", each once (case ignored)
    bool unableToConnect = false;                // a detail answered with an error text
    std::string lastLine;
};

// Client output lines (isql frames each row with "^") into grid rows: frames cut, separator lines,
// the clients' own count lines and blank lines left out, the rest split at "^". `titled`: the first
// row holds the headings, and a later row is split into no more cells than they name (the last
// keeps the rest, "^" included: a command or text value may hold one).
std::vector<std::vector<std::string>> RsClientRows(const std::vector<std::string>& lines,
                                                   bool titled = false);

// Grid rows from output rows (row 0 the headings): the ObjectSummary layout, the pairs of the
// list views, and the short-line check of the data-server details. `nulls`: the rows' NULL marks
// where the route has them (ListNulls), carried to the grid rows.
RsGridRows RsGridFill(const std::vector<std::vector<std::string>>& rows, const RsFolderPlan& plan,
                      const std::string& folder, const std::vector<std::vector<bool>>& nulls = {});
// A cell as the grid shows it: a password (`secret`) masked whole, unless empty or the driver's NULL.
std::string RsShownCell(const std::string& value, bool null, bool secret);
