// The key columns of an index and the names of column ids: one batch per question, every answer
// checked. ListIndexKeyColumns serves the index and key-constraint scripts of every window;
// ResolveColumnIds the key walks of syskeys and sysreferences rows. SQL builders are pure; the
// readers run on the generator's thread.
#pragma once

#include <string>
#include <vector>

#include "schema/ddlframe.h"

// How many key positions are asked: ASE allows 31 key columns, SQL Server 16.
int KeyPositions(const DdlServer& server);

// index_col for every key position, one select each (after "set nocount on " / "go" where the host
// wants that preamble).
std::vector<std::string> KeyColumnNamesSql(const DdlServer& server, const DdlSettings& settings,
                                           const std::string& owner, const std::string& table,
                                           long long indexId);
// Whether each of the first `count` keys is descending: index_colorder on ASE, indexkey_property
// 'IsDescending' on SQL Server.
std::vector<std::string> KeyColumnOrderSql(const DdlServer& server, const std::string& owner,
                                           const std::string& table, long long indexId, int count);

struct KeyColumns {
    Status status;  // an error when the keys could not be read or the index has none
    std::vector<std::string> names;
    std::vector<bool> descending;
    // The names as DDL writes them, joined by ",", a descending key followed by " DESC".
    std::string Text(const DdlServer& server) const;
};

// The key columns of a key text as Text writes it ("a,\"order\" DESC,[b c]"), names undelimited.
KeyColumns KeyColumnsOfText(const std::string& text);

// The key names in position order, up to the first position answered NULL (or empty).
std::vector<std::string> KeyNamesOf(const DdlResult& result);
// The order answers: true where a key is descending ("DESC" on ASE, "1" on SQL Server).
std::vector<bool> DescendingOf(const DdlServer& server, const DdlResult& result, size_t count);

KeyColumns ListIndexKeyColumns(DdlRun& run, const std::string& owner, const std::string& table,
                               long long indexId);

// One select per column id: its name in syscolumns of owner.table.
std::vector<std::string> ColumnNamesSql(const DdlServer& server, const std::string& owner,
                                        const std::string& table, const std::vector<long long>& ids);

struct ColumnNames {
    Status status;  // an error when the read failed or an id has no name
    std::vector<std::string> names;
};

// The names of `ids` (none of them 0) in one batch; an id without a name is a failed read.
ColumnNames ResolveColumnIds(DdlRun& run, const std::string& owner, const std::string& table,
                             const std::vector<long long>& ids);
// Every column name of owner.table, in column order.
std::vector<std::string> TableColumnNamesSql(const DdlServer& server, const std::string& owner,
                                             const std::string& table);
// Them read; a failed read or a table without columns is an error.
ColumnNames ReadTableColumnNames(DdlRun& run, const std::string& owner, const std::string& table);
// The names as DDL writes them, joined by ",".
std::string JoinNames(const DdlServer& server, const std::vector<std::string>& names);
