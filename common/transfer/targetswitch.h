// What a copy switches off on its target table while the rows go in, and on again after: the
// table's enabled triggers, each by name (ASE, SQL Server, Oracle), and Oracle's enabled foreign keys,
// as exact SQL per kind. Only what was enabled is switched, so the table ends as it began: a trigger
// the DBA had disabled is never named. Beside them the reads that say why a foreign key cannot be enabled
// again (the rows that name no parent row), and the one message every runner gives for what it left
// disabled.
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "common/odbc/odbc.h"

// Oracle: the table's enabled foreign keys (constraint name, table name). Owner and table go in as
// literals.
std::vector<std::string> EnabledForeignKeysSql(const std::string& owner, const std::string& table);

// Oracle: one foreign key of owner.table off or on.
std::string ForeignKeySwitchSql(const std::string& owner, const std::string& table,
                                const std::string& constraint, bool disable);

// A trigger of the target table: its owner, its name, and whether it was disabled before the run.
struct TargetTrigger {
    std::string owner, name;
    bool disabled = false;
};

// The triggers of owner.table on a target of `kindWord` ("SYB", "SQL", "ORA") and normalised
// `version` (0: not known), one row each: owner, name, 0 when enabled (anything else: disabled), by
// name. Oracle: all_triggers.status. SQL Server 2005 on: sys.triggers.is_disabled; before, and with the
// version unknown, OBJECTPROPERTY 'ExecIsTriggerDisabled'. ASE: every trigger of the table and its
// state as the version keeps them (AseTableTriggerSql, AseTriggerDisabledSql). The table is named as
// the switch statements name it. Empty for any other kind word.
std::vector<std::string> TargetTriggersSql(const std::string& kindWord, int version,
                                           const std::string& owner, const std::string& table);
// The rows of TargetTriggersSql; a row without a name is passed over, one of no readable state is taken
// as disabled, so it is left as it is.
std::vector<TargetTrigger> TargetTriggersOf(const std::vector<OdbcRow>& rows);
// One trigger of owner.table off or on, as the batch to send: Oracle "ALTER TRIGGER owner.name
// DISABLE"; SQL Server 2005 on "DISABLE TRIGGER owner.name ON owner.table"; before, and on ASE, "alter
// table owner.table disable trigger name" (TriggerSwitchSql of common/sqltext), with "set
// quoted_identifier on" at its head where ASE before 15.0 takes a name in double quotes.
std::vector<std::string> TargetTriggerSwitchSql(const std::string& kindWord, int version,
                                                const std::string& owner, const std::string& table,
                                                const TargetTrigger& trigger, bool disable);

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
