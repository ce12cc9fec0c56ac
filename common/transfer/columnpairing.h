// The one rule by which every copy and generator pairs values with the columns of a target table:
// by name, never by position. A source (a table's columns, a grid's titles, a mapping's target
// column names) gives names; the target's catalogue gives its columns; each source name finds the
// target column of its name, and a name that finds none, or a required target column that no name
// finds, refuses the whole copy before any row moves. Beside it the one judgement of every copy's
// pairs: a target column whose type, length, precision, scale, fraction or identity would change
// the values the source gives it refuses the copy before any row moves too. Here also the catalogue
// read of a target's columns per server kind, as pure functions whose text tests compare.
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "common/transfer/valuedomain.h"
#include "platform/text/status.h"

// How a target column numbers its rows.
enum class IdentityKind {
    None,
    Given,       // takes the row's value: ASE's and SQL Server's under identity_insert, BY DEFAULT
    Overriding,  // GENERATED ALWAYS that takes a value with OVERRIDING SYSTEM VALUE (PostgreSQL)
    Refusing,    // GENERATED ALWAYS that takes none (Oracle)
};

// A column of the target table.
struct TargetColumn {
    std::string name;
    // Takes no NULL, has no default and is not filled by the server: a row must give it a value.
    bool required = false;
    // Derived by the server and refusing a value (a row version, a computed or virtual column): a
    // source value paired with it is not sent.
    bool serverFilled = false;
    IdentityKind identity = IdentityKind::None;
    ValueDomain domain = {};  // Unknown where the catalogue read gives no type
    // Numbered by the server from a generator of its own (an identity; PostgreSQL's serial too): a
    // copy that gives it values sets that generator past them.
    bool numbered = false;
    // Oracle: the identity's generation as the catalogue gives it ("BY DEFAULT", "BY DEFAULT ON NULL").
    std::string generation;
};

// A target column the server numbers, paired with a source column.
struct NumberedColumn {
    std::string name;        // the target's own spelling
    std::string generation;  // TargetColumn::generation
};

// The catalogue read of a table's columns in column order, for the kind ("SYB", "SQL", "ORA" or the
// words; "PostgreSQL"; any other kind has no catalogue read here and gets an empty list). Owner and
// table go in as literals. ASE and SQL Server read syscolumns (name, null bit, default, identity
// bit, type name, on SQL Server the computed flag, then length, precision and scale, and from SQL
// Server 2000 the code page of the column's collation, on ASE the name of the server's default
// character set, which its character columns keep) after a "use" of `database` when one is
// given, else of the connection's database, named as the server of the normalised `version` (0
// unknown) reads it; Oracle its column view of that version, as the INSERT generator reads it, with
// each column's type and measures and the database's character set; PostgreSQL information_schema.columns
// (the current schema without an owner) with the same. One batch each.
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
    std::vector<bool> leftOut;             // the target column is derived by the server
    std::vector<size_t> targetIndex;       // its place in the target list
    std::vector<ValueDomain> domains;      // what the target column holds
    // A paired identity GENERATED ALWAYS that takes the source's value only so (PostgreSQL).
    bool overridingSystemValue = false;
    // The paired columns the server numbers: after the rows, each generator goes on past them.
    std::vector<NumberedColumn> numbered;
};

// The statement that sets the generator of `column` of owner.table past the highest value the
// table holds, for a target of `kind` (no owner: the current schema's table): PostgreSQL's setval of
// the column's sequence, never below where it stood; Oracle's START WITH LIMIT VALUE, its generation
// kept. Empty for ASE and SQL Server, whose identity goes on past an explicit value by itself, and for
// any other kind.
std::vector<std::string> IdentityContinuationSql(const std::string& kind, const std::string& owner,
                                                 const std::string& table, const NumberedColumn& column,
                                                 int version = 0);

// Pairs each source name with the target column of the same name: spelt exactly alike, or else,
// where only one target column is, alike without regard to case (servers that fold names, and
// catalogues that give them in another case, both meet there). Refused with a message naming
// `table`: no target columns at all (none could be read); a source name with no target column of
// its name, or with two that differ only in case; two source names on one target column; a
// required target column no source name finds; a source name on an identity that takes no value
// (Oracle's GENERATED ALWAYS: the server would number the rows anew).
Status PairColumnsByName(const std::vector<std::string>& sourceNames,
                         const std::vector<TargetColumn>& target, const std::string& table,
                         ColumnPairing& pairing);

// Judges every pair before any row moves: the source's columns as the rows it gives describe them
// (`source`, the positions of the source names; an empty list or an Unknown domain judges nothing)
// against the target columns they pair with (DomainShortfall). Refused with one message that names
// every column whose target would round, cut or move its values.
Status JudgeColumnPairs(const std::vector<std::string>& sourceNames, const std::vector<ValueDomain>& source,
                        const ColumnPairing& pairing, const std::string& table);
