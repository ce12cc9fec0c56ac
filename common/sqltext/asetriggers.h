// Where ASE keeps which triggers a table has and which of them are disabled, as the SQL conditions
// every read of a trigger's state goes through (the schema script and the explorer's extract, the
// explorer's trigger list, a copy's target switch), so no reader sees a disabled trigger as enabled.
//
// A table names the first trigger of each action in its sysobjects row (instrig, updtrig, deltrig)
// and which of those are disabled by bits of its sysstat2 (insert 0x100000, delete 0x200000, update
// 0x400000). From 16.0 an action takes several triggers: the second and later ones of an action, and
// every one created with an order, are linked to the table by a sysconstraints row (tableid, constrid
// the trigger, colid its order) whose status says the action (delete 0x80, insert 0x100, update
// 0x200) and, with 0x400, that the trigger is disabled. A trigger's own sysobjects row names its table
// in deltrig.
//
// Threading: pure; any thread.
#pragma once

#include <string>

// The sysstat2 bits of a table's disabled insert, delete and update triggers.
constexpr long long kAseDisabledTriggerBits = 0x100000 | 0x200000 | 0x400000;
// The status bit of a sysconstraints row linking a disabled trigger.
constexpr long long kAseDisabledTriggerLink = 0x400;

// Whether the server links triggers by sysconstraints rows: from 16.0 on, and with the version not
// known (0), where the form every version reads is the one that misses no trigger (before 16.0 no
// such row names a trigger).
bool AseLinksTriggersByConstraints(int version);

// The condition, in parentheses, that trigger `trigger` (an alias of sysobjects) is one of table
// `table`'s (an alias of sysobjects) on a server of normalised `version`.
std::string AseTableTriggerSql(int version, const std::string& table, const std::string& trigger);
// The condition, in parentheses, that trigger `trigger` of table `table` is disabled: for any action
// it fires on.
std::string AseTriggerDisabledSql(int version, const std::string& table, const std::string& trigger);
