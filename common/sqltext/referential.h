// The referential actions of a foreign key and the deferral of an Oracle constraint: read from each
// server kind's catalogue into one model, and written as the DDL of the server kind and version the
// script runs on. One rule for the DDL generators, the ETL's target scripts and the table designer.
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

enum class RefAction { NoAction, Cascade, SetNull, SetDefault };

struct ReferentialRule {
    RefAction onDelete = RefAction::NoAction;
    RefAction onUpdate = RefAction::NoAction;
    bool deferrable = false;         // Oracle: DEFERRABLE
    bool initiallyDeferred = false;  // Oracle: INITIALLY DEFERRED
};

// SQL Server's action codes (sys.foreign_keys: 0 no action, 1 cascade, 2 set null, 3 set default;
// the cascade marks of objectproperty read 1); any other code is no action.
RefAction SqlServerRefAction(long long code);
// The select-list expressions of a SQL Server key's delete and update codes for the constraint id
// `constid`, by the server's normalised version: sys.foreign_keys from 2005, objectproperty's
// cascade marks in 2000, "0" before (no actions).
std::string SqlServerDeleteActionSql(int version, const std::string& constid);
std::string SqlServerUpdateActionSql(int version, const std::string& constid);
// Oracle's all_constraints: delete_rule ("CASCADE", "SET NULL", "NO ACTION"), deferrable
// ("DEFERRABLE") and deferred ("DEFERRED"); blanks and NULL count as none.
ReferentialRule OracleReferentialRule(const std::string& deleteRule, const std::string& deferrable,
                                      const std::string& deferred);
// "CASCADE", "SET NULL", "SET DEFAULT" or "NO ACTION".
std::string RefActionWords(RefAction action);

// A key of the rule as the server of `typeCode` and `version` (normalised, 0 unknown: the newest)
// writes it: the lines after its REFERENCES ("ON DELETE CASCADE", "ON UPDATE SET NULL", "DEFERRABLE
// INITIALLY DEFERRED"), and what that server has no words for: ASE takes no action; SQL Server 2000
// only CASCADE, before 2000 none, nowhere deferral; Oracle no ON UPDATE and no SET DEFAULT.
struct ReferentialClause {
    std::vector<std::string> lines;
    std::vector<std::string> unwritable;  // "ON DELETE SET NULL", "DEFERRABLE" ...
};
ReferentialClause ReferentialClauseFor(const std::string& typeCode, int version,
                                       const ReferentialRule& rule);
// The unwritable parts joined for a note: "ON DELETE SET NULL, DEFERRABLE".
std::string UnwritableText(const ReferentialClause& clause);

// Oracle's state words of any constraint from all_constraints' status ("ENABLED", "DISABLED") and
// validated ("VALIDATED", "NOT VALIDATED"): "ENABLE VALIDATE", "DISABLE NOVALIDATE" ...; both words
// always, since a constraint added without them is enabled and validated. Empty for a blank status.
std::string OracleStateWords(const std::string& status, const std::string& validated);
// Oracle's deferral words of any constraint ("DEFERRABLE", "DEFERRABLE INITIALLY DEFERRED"), empty
// for one that is not deferrable.
std::string OracleDeferralWords(const ReferentialRule& rule);
