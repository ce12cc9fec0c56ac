// The one rule by which every copy and generator pairs values with the columns of a target table:
// by name, never by position. A source (a table's columns, a grid's titles, a mapping's target
// column names) gives names; the target's catalogue gives its columns; each source name finds the
// target column of its name, and a name that finds none, or a required target column that no name
// finds, refuses the whole copy before any row moves. Here also the catalogue read of a target's
// columns per server kind, as pure functions whose text tests compare.
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "platform/text/status.h"

// A column of the target table.
struct TargetColumn {
    std::string name;
    // Takes no NULL, has no default and is not filled by the server: a row must give it a value.
    bool required = false;
    // Filled by the server and refusing a value (a row version, a computed or virtual column, an
    // identity GENERATED ALWAYS): a source value paired with it is not sent.
    bool serverFilled = false;
};

// The catalogue read of a table's columns in column order, for the kind ("SYB", "SQL", "ORA" or the
// words; "PostgreSQL"; any other kind has no catalogue read here and gets an empty list). Owner and
// table go in as literals. ASE and SQL Server read syscolumns (name, null bit, default, identity
// bit, type name, and on SQL Server the computed flag) after a "use" of `database` when one is
// given, else of the connection's database, named as the server of the normalised `version` (0
// unknown) reads it; Oracle its column view of that version, as the INSERT generator reads it; PostgreSQL
// information_schema.columns (the current schema without an owner). One batch each.
std::vector<std::string> TargetColumnsSql(const std::string& kind, const std::string& owner,
                                          const std::string& table, int version = 0,
                                          const std::string& database = "");

// The columns the rows of a TargetColumnsSql read describe. A row without a name fails the read.
Status ReadTargetColumns(const std::string& kind, const std::vector<OdbcRow>& rows,
                         std::vector<TargetColumn>& columns);
// For a kind without a catalogue read: the columns a "select * from <table> where 1=0" describes, by
// name alone (nothing is known to be required).
std::vector<TargetColumn> DescribedTargetColumns(const std::vector<ColumnInfo>& described);

// Per source name, the target column it pairs with.
struct ColumnPairing {
    std::vector<std::string> targetNames;  // the target's own spelling
    std::vector<bool> leftOut;             // the target column is filled by the server
    std::vector<size_t> targetIndex;       // its place in the target list
};

// Pairs each source name with the target column of the same name: spelt exactly alike, or else,
// where only one target column is, alike without regard to case (servers that fold names, and
// catalogues that give them in another case, both meet there). Refused with a message naming
// `table`: no target columns at all (none could be read); a source name with no target column of
// its name, or with two that differ only in case; two source names on one target column; a
// required target column no source name finds.
Status PairColumnsByName(const std::vector<std::string>& sourceNames,
                         const std::vector<TargetColumn>& target, const std::string& table,
                         ColumnPairing& pairing);
