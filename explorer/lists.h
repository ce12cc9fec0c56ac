// The explorer's object lists: one table of list views (FolderList) keyed by lister name, server
// kind and version, and one runner (RunListView) that builds the batch, fills SG1 and the count
// label, and hangs the owner sub-nodes. The few lists that gather their rows in several steps
// (version, databases, tables, devices, logins, configuration) are routines of their own built on
// the same pieces: RunFolderList, AddOwnerNodes, the work-table scope and the exact-count helper.
// Every list is registered under the name the explorer calls (RegisterObjectLists).
//
// Names in SQL: owners, captions, the database and names read back from the catalogue go in as
// literals with quotes doubled, or as identifiers of the dialect (QuoteIdentifier, "[x]" on
// SQL Server); ordinary names give the plain texts. Work tables in tempdb carry the explorer's own
// suffix and are dropped when a list ends, also when it fails.
//
// Threading: user-interface thread, like the explorer's runs. The SQL builders are pure.
#pragma once

#include <string>
#include <vector>

#include "explorer/host.h"

// What a list does besides its query.
enum ListExtra : unsigned {
    kNoExtra = 0,
    kClearListBox2 = 1u << 0,  // empties ListBox2 first
    kTblOpenItem = 1u << 1,    // enables TBLOpen ("Open")
    kMapUserItem = 1u << 2,    // enables map1 as "Map Userid"
    kSysTableItems = 1u << 3,  // disables renameobj and dropobj
    kOraLoginItems = 1u << 4,  // shows chgdfltts and chgtmpts
    kHideOraItems = 1u << 5,   // hides chgdfltts and chgtmpts
    kMaskPassword = 1u << 7,   // masks the grid column titled PASSWORD
    kOraOwnerStep = 1u << 8,   // owner nodes only while OraOwnerNodes is "F" (after Compile: kept)
};

// One list view. Query lines may hold markers: a line "{owner}" is where the owner condition goes
// (left out without an owner); "{db}" becomes DatabaseName as an identifier, "{dblit}" as a literal
// body, "{TYPE}" the object type word in capitals (a literal body), "{ownerof:o.uid}" the owner's name
// from that owner id as the kind and version keep it (ObjectOwnerSql); the owner prefixes may hold it
// too. Work-table names written "tempdb..<base>" get the explorer's suffix.
struct FolderList {
    const char* lister = "";
    const char* kind = "";  // "SYB", "SQL", "ORA"; "" every kind
    int minVersion = 0;     // inclusive range of the version as a whole number
    int maxVersion = 999999;
    const char* listKind = nullptr;   // ListKind set first; nullptr keeps the previous
    const char* countWord = nullptr;  // nullptr: the object type word (ShowOraObjects)
    bool inDatabase = false;          // BeginDbQuery: the batches run in DatabaseName
    std::vector<std::string> query{};
    const char* ownerPrefix = nullptr;   // owner line for the argument; nullptr: takes no owner
    const char* filterPrefix = nullptr;  // for OwnerFilter when it differs
    const char* orderBy = nullptr;
    std::vector<std::string> ownerQuery{};  // empty: no owner sub-nodes
    const char* placeholder = "End";        // the owner nodes' child
    unsigned extras = kNoExtra;
    const char* gridMenu = nullptr;         // the grid's popup menu afterwards
    const char* tableTypeMark = nullptr;    // "U" or "S" for the column view
    std::vector<std::string> workTables{};  // bases dropped before and after the list
    // Batches run before the list (title-less, into result list 2), e.g. filling a work table;
    // they may hold the "{owner}" marker too.
    std::vector<std::vector<std::string>> prepare{};
    // True: the list does not run on this kind; the grid is emptied to its title row, count 0.
    bool emptyList = false;
    const char* objectKind = nullptr;  // ObjectKind set by the list
    ListColumns columns{};             // where its rows hold name, owner, table and state
};

// The list of a lister for a server kind and version; nullptr when none matches.
const FolderList* FindFolderList(const std::string& lister, const std::string& typePrefix, int version);
// Every list, in lookup order.
const std::vector<FolderList>& FolderLists();

// The values a batch is built from.
struct ListArgs {
    std::string typePrefix;
    std::string database;
    std::string owner;        // the argument
    std::string ownerFilter;  // OwnerFilter, used when the argument is empty
    std::string typeWord;     // ShowOraObjects' object type word
    std::string workSuffix;
    int version = 0;  // the server's normalised version: how {db} is delimited, whose owner rule
};

// A literal body: quotes doubled.
std::string SqlLit(const std::string& value);
// The lines of a list with markers and work-table names filled in (no owner line when
// `withOwner` is false).
std::vector<std::string> ExpandListLines(const std::vector<std::string>& lines, const FolderList& list,
                                         const ListArgs& args, bool withOwner = true);
// The list's main batch: query with the owner condition, then the ORDER BY line.
std::vector<std::string> ListViewSql(const FolderList& list, const ListArgs& args);
// The owner query's batch.
std::vector<std::string> OwnerQuerySql(const FolderList& list, const ListArgs& args);

// The suffix the explorer adds to its work tables ("_" + suffix); a per-process word unless set.
const std::string& ListWorkSuffix();
void SetListWorkSuffix(const std::string& suffix);
// "tempdb..<base>_<suffix>".
std::string WorkTable(const std::string& base);
// Replaces every "tempdb..<base>" (a whole name) with the suffixed name.
std::string WithWorkNames(const std::string& line, const std::vector<std::string>& bases,
                          const std::string& suffix);

// Drops the work tables (through the DDL library's DropTempdbTable) when made and when it ends.
class WorkTableScope {
  public:
    WorkTableScope(ExplorerHost& host, std::vector<std::string> bases);
    ~WorkTableScope();
    WorkTableScope(const WorkTableScope&) = delete;
    WorkTableScope& operator=(const WorkTableScope&) = delete;
    void Drop();

  private:
    ExplorerHost& host_;
    std::vector<std::string> bases_;
};

// A list gathered in one work table: drop, the fill batch (creates or selects into the table and
// updates it, title-less), the final read as the folder's list, drop.
struct WorkTableList {
    std::string name;                            // base name
    std::vector<std::string> create;             // create lines (empty for a select into)
    std::vector<std::vector<std::string>> fill;  // batches run after the create lines
    bool inDatabase = false;
    std::vector<std::string> finalRead;
    std::string countWord;
};
void RunWorkTableList(ExplorerHost& host, const WorkTableList& list);

// Runs SqlBuffer into result list 0 with titles, shows it in SG1 and sets the count label
// (" Number Of <word>: <n> "; "dVersion": " Sever Started: " and the start time).
void RunFolderList(ExplorerHost& host, const std::string& countWord);
// Shows rows gathered by the list itself (not one read) as the folder's list, with the count label.
void ShowListRows(ExplorerHost& host, const std::vector<std::string>& titles,
                  const std::vector<std::vector<std::string>>& rows, const std::string& countWord);
// Empties the grid to its title row with the count 0: the lists that have nothing to show.
void ClearFolderList(ExplorerHost& host, const std::string& countWord);
// Runs the owner query (title-less, result list 2) and, when it returns owners, replaces the
// folder's children with one node per owner (its own image) holding `placeholder`.
void AddOwnerNodes(ExplorerHost& host, TreeNode folder, const std::vector<std::string>& ownerQuery,
                   bool inDatabase, const std::string& placeholder);

// The list view of a list: ListKind, the extras, the prepare batches, the list, the owner nodes.
void RunListView(ExplorerHost& host, const FolderList& list, TreeNode node, const std::string& owner,
                 const std::string& typeWord = "");

// ---- SQL Server tables with the catalogue's row counts and space (sys.partitions from 2005,
// sysindexes.rows before): counting each table would read it whole and wait behind its writers.

// The Tables folder's rows into `workTable`: one per table (its heap or clustered index), of `owner`
// when one is given.
std::vector<std::string> SqlServerTablesSql(int version, const std::string& workTable,
                                            const std::string& owner);
// The largest tables by space into `workTable` (the caller limits the rows). Before 2005 a table's
// space is its heap or clustered row's (which counts its indexes) and its text row's.
std::vector<std::string> SqlServerLargestTablesSql(int version, const std::string& workTable);

// ---- ASE's largest tables: each table's reserved space once, in KB, into `sizes` (the caller
// limits the rows), then its rows into `counts`, each table found by its id: from 15.0 (after 12.5)
// reserved_pages and row_count of the whole table on its heap or clustered row, before the
// reserved pages of every index row summed and rowcnt of the data row.
std::vector<std::string> AseLargestTablesSql(int version, const std::string& sizes,
                                             const std::string& counts);

// ---- the leading integer of a text ("7.00" -> 7); false when it starts with no digit.
bool LeadingInteger(const std::string& text, int& value);

// ---- GetVersion's reading of the version text

struct VersionText {
    std::string typePrefix;  // "SQL", "SYB", or "" when the text names neither
    std::string word;        // SQL Server's version word ("2000", "2005", "7.00")
    int wordNumber = 0;      // its leading integer, 0 when none
};
VersionText ReadVersionText(const std::string& text);

// Registers every list under the name the explorer calls.
void RegisterObjectLists();
// The index and key-constraint lists (part of RegisterObjectLists).
void RegisterKeyLists();

// ---- the column view (ShowTableColumns, ShowSysTableColumns)

// The column read of a table: ASE and SQL Server from syscolumns (`mark` the sysobjects type, "U"
// or "S"), Oracle from all_tab_columns.
std::vector<std::string> ColumnViewSql(const std::string& typePrefix, int version, const std::string& mark,
                                       const std::string& owner, const std::string& table);
// The detail line of one index from its last status row: status number, index name, status name
// and location (segment or filegroup).
std::string IndexDescription(bool ase, int indexId, int status, const std::string& name,
                             const std::string& statusName, const std::string& location);
void RegisterColumnView();
// The largest tables and the database summary.
void RegisterSummaryLists();
// The ASE server summary.
void RegisterServerSummary();
