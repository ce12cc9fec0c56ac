// The tables the workbench keeps in its repository file velmora.sdb, as data: the create lines the
// install sends to kvosql, one script per table, and the columns with their widths, which value
// checks read. One copy for the set-up program, the windows and the test fixtures.
// Constant data; any thread.
#pragma once

#include <string>
#include <vector>

// The job repository's numbers are int columns and its run days date columns (char(10) in the file,
// "MM/DD/YYYY"); every column of velmora.sdb is char(width).
enum class RepositoryColumnType { Char, Int, Date };

struct RepositoryColumn {
    std::string name;
    int width = 0;
    bool notNull = false;
    RepositoryColumnType type = RepositoryColumnType::Char;
};

// "kvo_dsns", "qj_bnr_ora", "qj_bnr_sqlsyb", "qj_bnr_orapw": the order of creation, so their table
// records take the slots 1000 to 1003; a table that came later comes last, so an older file that
// gains it keeps the slots of the others.
const std::vector<std::string>& RepositoryTableNames();

// The eight tables of the job repository brisajob.sdb, in their order of creation. A row of the
// widest values of some of them is longer than a record keeps (StoredRowFits).
const std::vector<std::string>& JobRepositoryTableNames();

// The columns of a table in order (either repository); empty for a table not listed.
const std::vector<RepositoryColumn>& RepositoryTableColumns(const std::string& table);

// The characters a row of `table` takes in a repository file's record, as the engine stores it: its
// table id, then for each column "~" and the value: a number trimmed, a char value as written
// between double quotes. The values are given in column order.
size_t StoredRowLength(const std::string& table, const std::vector<std::string>& values);
// The most a stored row may take: a record keeps its check value behind it.
size_t StoredRowRoom();
// Whether such a row fits a record.
inline bool StoredRowFits(const std::string& table, const std::vector<std::string>& values) {
    return StoredRowLength(table, values) <= StoredRowRoom();
}

// A char column that repositories made before hold narrower than their table here: each upgrade of
// a repository widens it (a file's catalogue, a server's table) and keeps its rows.
struct WidenedColumn {
    std::string table, column;
};
const std::vector<WidenedColumn>& WidenedColumns();

// "create table <table>", "(", a line per column ("name<TAB>    char(n)<TAB>not null," with no comma
// after the last; "int" for a number column), ")" (") " for qj_bnr_sqlsyb): the script without its
// "go". Empty for a table not listed.
std::vector<std::string> RepositoryTableScript(const std::string& table);
