// Catalogue rows that real servers hold and tidy fixtures forget: names of 60 and 255 characters, two
// names alike in their first 30, one table name under two owners, reserved words as table and column
// names, a value holding "^", a line break and a quote, a bound default object, an identity column
// with its own seed and increment, scaled time types, an Oracle column sized in characters with a
// default, a global temporary table, a view text with a blank line, and a text read the login is
// refused on both servers.
//
// The names and the catalogue are plain data; the functions below turn them into fragments of the
// stub driver's script (tests/support/odbcstub/README.md) that a test wraps into the rules its own
// statements need. Constant data and pure functions: any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace hostile {

// `prefix` followed by a fixed run of letters and digits up to exactly `length` characters.
std::string Padded(const std::string& prefix, size_t length);

// ---- names -------------------------------------------------------------------------------------

inline const std::string kTable60 = Padded("orders_archive_", 60);
inline const std::string kTable255 = Padded("orders_archive_", 255);
inline const std::string kProc60 = Padded("report_monthly_", 60);
inline const std::string kProc255 = Padded("report_monthly_", 255);
// Equal in their first 30 characters.
inline const std::string kTwinNorth = "account_balance_history_region_north";
inline const std::string kTwinSouth = "account_balance_history_region_south";
// One table name under two owners.
inline const std::string kOrders = "orders";
inline const std::vector<std::string> kOwners = {"dbo", "joe"};
// Reserved words of every dialect as table and column names.
inline const std::vector<std::string> kReservedTables = {"order", "key", "user", "desc"};
inline const std::vector<std::string> kReservedColumns = {"key", "desc"};
// A value a client or a line-based reader mistakes: "^", a line break and a quote.
inline const std::string kAwkwardValue = "it's ^ here\nand there";
// A default object bound to a column (ASE and SQL Server), with its stored text.
inline const std::string kBoundDefault = "dflt_zero";
inline const std::string kBoundDefaultText = "create default dflt_zero as 0";
// A view whose stored text holds a blank line.
inline const std::string kBlankLineView = "v_blank_line";
// The identity column's seed and increment.
inline constexpr long long kIdentitySeed = 1000;
inline constexpr long long kIdentityIncrement = 5;

// ---- the catalogue -----------------------------------------------------------------------------

enum class Kind { Ase, SqlServer, Oracle };

struct Column {
    std::string name;
    std::string type;  // as the catalogue names it: "int", "datetime2", "VARCHAR2"
    int length = 0;    // bytes, as stored (Oracle: data_length)
    int precision = 0;
    int scale = 0;
    bool nullable = true;
    bool hasCheck = false;       // a column check constraint (ASE status bit 16)
    std::string defaultText;     // the column's own default as stored; empty: none
    std::string boundDefault;    // a default object bound to it; empty: none
    long long identitySeed = 0;  // identity when identityIncrement is not 0
    long long identityIncrement = 0;
    int charLength = 0;     // Oracle: the length in characters when charUsed
    bool charUsed = false;  // Oracle: sized in characters (char_used 'C')
};

struct Table {
    std::string owner;
    std::string name;
    std::vector<Column> columns;
    bool globalTemporary = false;  // Oracle
    bool preserveRows = false;     // Oracle ON COMMIT PRESERVE ROWS (duration SYS$SESSION)
};

// A stored text: a procedure ("P"), view ("V"), trigger ("TR") or default ("D"); Oracle uses its own
// words ("PROCEDURE", "VIEW").
struct Source {
    std::string owner;
    std::string name;
    std::string type;
    std::string text;
};

struct Catalogue {
    std::vector<Table> tables;
    std::vector<Source> sources;
    // The table whose rows hold kAwkwardValue in their first column.
    std::string awkwardTable;
};

// The hostile catalogue of one server kind: every table above (Oracle's in upper case, as created
// without quotes, under SCOTT and JOE) and the procedures, views and defaults with their texts. The
// 255-character names exist on ASE only (SQL Server takes 128).
const Catalogue& CatalogueOf(Kind kind);
// A table of the catalogue by owner and name; null when there is none.
const Table* FindTable(Kind kind, const std::string& owner, const std::string& name);

// ASE syscolumns.status of a column: 8 nullable, 16 with a check constraint, 0x80 identity.
int AseColumnStatus(const Column& column);

// ---- stub script fragments ---------------------------------------------------------------------

using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;

// A value as a script's `row` line holds it: NULL, backslash, "|", tab, line breaks and edge blanks
// escaped.
std::string ScriptValue(const Cell& value);
// The `columns` line and `row` lines of one result set (column defs such as "name VARCHAR(255)").
std::string ResultSet(const std::vector<std::string>& columns, const std::vector<Row>& rows);
// `match regex PATTERN`, the body, `end`.
std::string Rule(const std::string& regex, const std::string& body);
// A failing answer: `match regex PATTERN` with one error record.
std::string ErrorRule(const std::string& regex, const std::string& state, int native,
                      const std::string& message);
// A `server` block of these names around the rules.
std::string ServerBlock(const std::vector<std::string>& names, const std::string& rules);
// A regex that matches `text` literally.
std::string Literal(const std::string& text);

// Names as a server answers a listing that converts them to `width` characters: cut there, as
// convert(char(30),name) cuts a longer name. Two columns: name, owner.
std::string NameOwnerRows(const std::vector<std::pair<std::string, std::string>>& ownerNames, size_t width);
// The owner and name of every table (or every source of `type`) of the catalogue, in name order.
std::vector<std::pair<std::string, std::string>> TableNames(Kind kind);
std::vector<std::pair<std::string, std::string>> SourceNames(Kind kind, const std::string& type);

// The text read refused: every read of stored texts (syscomments, sys.sql_modules; Oracle's
// all_source, all_views, all_triggers and dbms_metadata) fails with the server's permission error.
// Shared rules, so both servers of a compare refuse it.
std::string RefusedTextRead(Kind kind);
// The message RefusedTextRead's failure carries, as the driver reports it.
std::string RefusedTextMessage(Kind kind);

}  // namespace hostile
