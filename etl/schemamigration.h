// The Schema tab's logic: the catalogue lists of the source and the target, the checks before Map,
// the target names, and how OK sends a script and reports it. Pure functions.
//
// Threading: any thread.
#pragma once

#include <string>
#include <vector>

// Source lists (slot 0). Names and owners go in as literals, a database as an identifier named as the
// server of the normalised `version` reads it (ASE before 15.0: set quoted_identifier on ahead).
std::vector<std::string> SourceOwnersSql(const std::string& sessionType, const std::string& database,
                                         int version = 0);
// The owner's tables; with `indexed` only those with an index (Oracle too: its indexed tables).
std::vector<std::string> SourceTablesSql(const std::string& sessionType, const std::string& database,
                                         const std::string& owner, bool indexed, int version = 0);

// Target lists (slot 1).
std::vector<std::string> TargetUsersSql();        // Oracle: owner and default tablespace
std::vector<std::string> TargetTablespacesSql();  // Oracle
std::vector<std::string> TargetDatabasesSql();    // ASE, SQL Server
std::vector<std::string> TargetOwnersSql(const std::string& targetType, const std::string& database,
                                         int version = 0);

// The attribute lines a target database or tablespace starts with.
std::vector<std::string> TargetAttributeLines(const std::string& targetType);

// The target name of a source table: `affix` before it (prefix) or after it.
std::string AffixedName(const std::string& table, const std::string& affix, bool prefix);

// Why Map cannot run, in the order it checks; empty when it can.
std::string MapRefusal(const std::string& targetOwner, const std::string& tablespace,
                       const std::string& tableBox);

// The statements OK sends, one batch each: an Oracle script's statements end at a line holding only
// ";" (lines after the last one are not sent: `rest` gets them); another target's at "GO" lines.
struct ScriptBatches {
    std::vector<std::vector<std::string>> batches;
    std::vector<std::string> rest;
};
ScriptBatches SplitTargetScript(const std::vector<std::string>& lines, bool oracleTarget);

// Whether a batch's failure counts against the report: an Oracle "drop table" of a table that is not
// there (ORA-00942) does not.
bool BatchFailureCounts(const std::vector<std::string>& batch, const std::vector<std::string>& errorLines,
                        bool oracleTarget);

// The drop lines of a script, which OK asks about before it sends them.
std::vector<std::string> DroppedTables(const std::vector<std::string>& lines);
