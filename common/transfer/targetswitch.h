// What a copy switches off on its target table while the rows go in, and on again after: the
// table's triggers (ASE and SQL Server all at once, Oracle each enabled one by name) and Oracle's
// enabled foreign keys, as exact SQL per kind. Only what was enabled is switched, so the table ends
// as it began. Beside them the reads that say why a foreign key cannot be enabled again (the rows
// that name no parent row), and the one message every runner gives for what it left disabled.
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "common/odbc/odbc.h"

// Oracle: the table's enabled foreign keys (constraint name, table name) and its enabled triggers
// (owner, trigger name). Owner and table go in as literals.
std::vector<std::string> EnabledForeignKeysSql(const std::string& owner, const std::string& table);
std::vector<std::string> EnabledTriggersSql(const std::string& owner, const std::string& table);

// Oracle: one foreign key of owner.table off or on; one trigger off or on.
std::string ForeignKeySwitchSql(const std::string& owner, const std::string& table,
                                const std::string& constraint, bool disable);
std::string TriggerSwitchSql(const std::string& owner, const std::string& trigger, bool disable);

// ASE and SQL Server: every trigger of the table named `qualified` (as the target reads it) off or
// on; SQL Server wants them named: ALL. Empty for any other kind word.
std::string TableTriggersSwitchSql(const std::string& kindWord, const std::string& qualified, bool disable);

// Oracle: the columns of the foreign key owner.constraint in key order, each with the owner, table
// and column it refers to.
std::vector<std::string> ForeignKeyColumnsSql(const std::string& owner, const std::string& constraint);
// The count of owner.table's rows that break the key whose ForeignKeyColumnsSql rows are `columns`:
// every key column set and no parent row of those values (a row with a NULL in the key is not
// checked). Empty when the rows name no column.
std::vector<std::string> OrphanRowsSql(const std::string& owner, const std::string& table,
                                       const std::vector<OdbcRow>& columns);
// The table those rows refer to, as "OWNER.TABLE"; empty when they name none.
std::string ForeignKeyParent(const std::vector<OdbcRow>& columns);

// What a run says of a trigger or key it could not switch on again: "Left disabled: <what> of
// <table>: <the server's answer>", with the count of rows that break a key where it is known
// (`orphans` below 0: not known).
std::string LeftDisabledMessage(const std::string& what, const std::string& table,
                                const std::string& answer, long long orphans = -1,
                                const std::string& parent = {});
