// The tables the workbench keeps in its repository file velmora.sdb, as data: the create lines the
// install sends to kvosql, one script per table, and the columns with their widths, which value
// checks read. One copy for the set-up program, the windows and the test fixtures.
// Constant data; any thread.
#pragma once

#include <string>
#include <vector>

struct RepositoryColumn {
    std::string name;
    int width = 0;  // every column is char(width)
    bool notNull = false;
};

// "kvo_dsns", "qj_bnr_ora", "qj_bnr_sqlsyb": the order of creation, so their table records take the
// slots 1000, 1001 and 1002.
const std::vector<std::string>& RepositoryTableNames();

// The columns of a table in order; empty for a table not listed.
const std::vector<RepositoryColumn>& RepositoryTableColumns(const std::string& table);

// "create table <table>", "(", a line per column ("name<TAB>    char(n)<TAB>not null," with no comma
// after the last), ")" (") " for qj_bnr_sqlsyb): the script without its "go". Empty for a table not
// listed.
std::vector<std::string> RepositoryTableScript(const std::string& table);
