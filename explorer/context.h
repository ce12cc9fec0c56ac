// The explorer's shared state: what the tree expansion learnt about the branch the user opened
// (ExplorerContext), the marks that steer the next listing and run (ExplorerMarks), the result lists
// the runners fill, and the grid's multi-cell selection. Plain data with a few pure operations, so
// the listers, the actions and the tests work on it without a window.
//
// Threading: user-interface thread only, like the window that owns it.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "platform/text/stringlist.h"

// The grid columns (after "Sr#") of the list shown that hold an object's name, owner, table and state
// (0: none); every action and the extraction read them here, never by a fixed position.
struct ListColumns {
    int name = 1;
    int owner = 2;
    int table = 0;
    int state = 0;
};

struct ExplorerContext {
    std::string DbmsName;  // "SYBASE", "SQLSERVER", "ORACLE" or "REPSYBASE"
    std::string DsnName;
    std::string OpenDsn;
    std::string LastOpenedDsn;
    std::string DatabaseName;
    std::string NodeText;
    std::string ParentText;
    std::string OwnerFilter;
    std::string FolderCode;
    std::string ListKind;
    std::string RsSubItem;
    std::string RsExceptionItem;
    std::string ObjectKind;
    std::string TableTypeMark;  // "U" after the Tables list, "S" after System Tables: the column view
    std::string TypePrefix;     // "SYB", "SQL", "ORA" or "REP"
    std::string ServerVersion;  // normalised: "125", "20050", "92"
    std::string ConnString;
    std::string ServerName;
    std::string Login;
    std::string Password;
    std::string EnvType;
    std::string AutoConnect;
    std::string ServerGroup;
    std::string Role;
    std::string ClientCommand;
    std::string QuoteChar = "\"";
    std::string ScriptFile = "kvodbe9.sql";
    std::string ScriptOutputFile = "kvodbe9.sql.out";
    int GridRow = 0;
    int GridCol = 0;
    int TypeAheadRow = 0;
    std::string ObjectName;
    std::string ObjectOwner;
    std::string ParentName;
    int ActionRow = 0;
    ListColumns Columns;  // of the list shown; every list sets its own
    // The system database of the current Replication Server, kept by ConnectRssd.
    std::string RssdServer;
    std::string RssdDatabase;
    std::string RssdLogin;
    std::string RssdPassword;
    int RssdVersion = 0;  // the RSSD data server's registered version, normalised
};

// The explorer state beside the context, one per program.
struct ExplorerMarks {
    int SwitchMode = 0;  // 0 none, 1 entry connects by itself, 2 the password dialog answers
    int RunState = 0;    // 0 ok, 1 failed, 2 (inside a run) a result without columns
    int RefreshMode = 0;
    int RebuildMark = 0;
    int KeepDatabaseNodes = 0;
    std::string OraOwnerNodes = "F";
    int ImageCounter = 0;
    int OrderByEnv = 0;
    int RebuildRequest = 0;
    bool Initialised = false;
    int RsRowMark = 0;
    // Run options the listers set before a run; the runners put them back afterwards.
    int ColumnTitleMode = 1;
    int KeepBlankLines = 0;
    int RunInDatabase = 0;
    int TrimSplitFields = 1;
};

// One result set of an ODBC run: its columns and its rows as values (NULL an empty optional).
struct DbeResultSet {
    std::vector<ColumnInfo> columns;
    bool titled = true;  // run with column titles: values formatted by their column type
    std::vector<OdbcRow> rows;
};

// One of the four result lists. An ODBC run fills `sets`; a client run fills `lines` with the
// output lines it keeps ("^"-framed rows of isql, osql's and sqlplus's rows).
struct DbeResultList {
    std::vector<DbeResultSet> sets;
    std::vector<std::string> lines;

    void Clear() {
        sets.clear();
        lines.clear();
    }
    bool Empty() const;
    // Data rows of every set, or the client lines.
    int RowCount() const;
};

inline constexpr int kResultListCount = 4;

// The title row of a set: column names cut to 31 characters.
std::vector<std::string> TitleCells(const DbeResultSet& set);
// The cells of one row as the grid shows them: NULL as "NULL"; in a titled set integer columns
// right-aligned by their own column's size and name, other values as the driver gave them.
std::vector<std::string> RowCells(const DbeResultSet& set, const OdbcRow& row);
// Every row of a list in order, each titled set led by its title row; client lines as one cell.
std::vector<std::vector<std::string>> ListRows(const DbeResultList& list);
// ListRows' NULL marks, row for row and cell for cell: true where the driver gave a NULL (shown
// "NULL"); a title row and a client line hold none.
std::vector<std::vector<bool>> ListNulls(const DbeResultList& list);

struct GridCell {
    int col = 0;
    int row = 0;
    friend bool operator==(const GridCell&, const GridCell&) = default;
};

// The cells selected in SG1 across Ctrl+clicks, keyed by row so that a range of thousands of rows
// costs no more than its own size. Kept by the mouse, key and selection handlers; painting only
// reads it.
class CellList {
  public:
    int CellCount() const { return count_; }
    bool HasCell(int col, int row) const;
    // Any cell of the row.
    bool HasRow(int row) const { return rows_.count(row) != 0; }
    void AddCell(int col, int row);
    void RemoveCell(int col, int row);
    // Every cell of a row (the grid selects whole rows).
    void RemoveRow(int row);
    void ClearCells() {
        rows_.clear();
        count_ = 0;
    }
    // Every cell of the rectangle.
    void AddSelectionCells(int left, int top, int right, int bottom);
    // The selected rows in ascending order.
    std::vector<int> Rows() const;

  private:
    std::map<int, std::set<int>> rows_;  // row -> its selected columns
    int count_ = 0;
};

// Row first, then column: negative, zero or positive.
int CompareCells(const GridCell& a, const GridCell& b);

// The distinct selected rows in ascending order, as decimal text.
StringList CollectSelectedRows(const CellList& cells);
