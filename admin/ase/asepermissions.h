// Statements of the permission tabs and of Get's report on the ASE administration window, and the
// grant rows Get reads back. Filter values go in as QuotedStr literals. Pure; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "admin/common/adminroles.h"
#include "admin/common/grantlists.h"

// Get's filters as the tab's boxes hold them (not trimmed).
struct AsePermissionFilter {
    std::string owner;       // W
    std::string objectType;  // T: "Table", "View", "Procedure", "Column" or empty
    std::string object;      // O: a name, "ALL" or empty
    std::string grantee;     // U
};

enum class AseGetCase { None, ObjectGrants, ObjectReport, OwnerReport, GranteeReport, ColumnReport };

AseGetCase ChooseGetCase(const AsePermissionFilter& f);

// Work tables of the report; the window passes names of its own.
struct AseReportWorkTables {
    std::string grants = "testtbl";
    std::string columns = "testtbl1";
};

// The batch of select-intos for a case (empty for None): the grant rows, then the column grants,
// each with the case's conditions. Runs in the window database.
std::vector<std::string> AsePermissionQuerySql(AseGetCase c, const AsePermissionFilter& f,
                                               const AseReportWorkTables& work = {});
// Names the column, grantee kind, object type, permission and grant option of the rows. Runs in
// the window database, whose sysroles tells roles from groups.
std::vector<std::string> AsePermissionUpdateSql(const AseReportWorkTables& work = {});
// The report grid's select (header option).
std::vector<std::string> AsePermissionReportSql(const AseReportWorkTables& work = {});
// The object grants case's list select (no header).
std::vector<std::string> AseGrantListSql(const AseReportWorkTables& work = {});

// The permission words Get offers for an object type.
std::vector<std::string> AsePermissionWords(const std::string& objectType);

// The grants of the list select's lines ("^" fields ObjType, PermType, ObjName, ColumnName,
// WithGrantOption, ...): one per line, each with the object it is held on (under "ALL" the grantee's
// grants on every object). The grant list shows DistinctGrantRows of them.
std::vector<HeldGrant> GrantRowsFromLines(const std::vector<std::string>& lines);

// ---- drop-downs and command permissions ---------------------------------------------------------

std::vector<std::string> AseOwnerNamesSql();
std::vector<std::string> AseGranteeNamesSql();
std::vector<std::string> AseUserNamesSql();
std::vector<std::string> AseColumnNamesSql(const std::string& object, const std::string& owner);
// Command permissions granted to a grantee; revoke rows are no grants.
std::vector<std::string> AseCommandGrantsSql(const std::string& grantee);
std::vector<std::string> AseCommandPermissionsSql();
// The object-name picker: the objects of the window database of one type ("Table" and "Column"
// tables, "View", "Procedure", anything else every object) owned by the trimmed owner, whole names.
std::vector<std::string> AseObjectNamesSql(const std::string& objectType, const std::string& owner);

// ---- OK on the permission tabs ------------------------------------------------------------------

// What OK on a permission tab runs: a stop message, or the caption and the scripts, one run each.
struct AsePermissionRun {
    std::string stop;
    std::string caption;
    std::vector<std::vector<std::string>> scripts;
    size_t objects = 0;  // the objects the statements may touch: more than one is confirmed first
};

// The grant rows of the object tab's lists by position (column and option empty where the lists
// run short); in revoke mode the revoke entries.
std::vector<GrantListRow> AseObjectPermissionRows(const PermissionLists& lists, bool grant);

// The objects a statement of the object tab acts on: "ALL" (exactly) every listed object after the
// first entry, else the trimmed box.
std::vector<std::string> AsePermissionObjects(const std::string& objectBox,
                                              const std::vector<std::string>& listedObjects);

// The object tab: "No Object Name" for an empty object box; "No User/Group " when owner or grantee
// is blank; the objects of AsePermissionObjects. Only what changed against `held` (what Get read) is
// sent, object by object: GrantChangeStatements. One script per
// statement: "use <database>", "go" (UseDatabaseLines of `version`), the statement (and its option
// line), "go".
AsePermissionRun AseObjectPermissionScripts(const std::vector<GrantListRow>& rows,
                                            const std::vector<HeldGrant>& held, const std::string& owner,
                                            const std::string& objectBox,
                                            const std::vector<std::string>& listedObjects,
                                            const std::string& grantee, bool grant,
                                            const std::string& database, int version = 0);

// The command tab: "must select user/group" for an empty grantee; else one script of one line per
// entry, "GRANT <entry> TO <grantee>" or "REVOKE <entry> FROM <grantee>" (it may be empty); the
// grantee delimited for ASE of `version`, under quoted_identifier where that takes double quotes.
AsePermissionRun AseCommandPermissionScript(const std::vector<std::string>& entries,
                                            const std::string& grantee, bool grant, int version = 0);
