/*
 * Turns a server family code and a kind word into what the schema window needs: table rows, list
 * queries and the function that scripts the kind. Two constant tables hold the kinds. The Oracle
 * one is offered whole, while the T-SQL one is shared by ASE and SQL Server and filtered through
 * OfferedTsql. A lookup therefore first settles the family with IsOracleKind, and on the T-SQL
 * side the filter must also agree before a row or a generator comes back. The SQL builders only
 * return lines for the caller to run, and no call leaves state behind for the next.
 */
#include "schema/window/schemakinds.h"

#include <algorithm>
#include <set>

#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"
#include "schema/databases.h"
#include "schema/dbobjects.h"
#include "schema/devices.h"
#include "schema/gettable.h"
#include "schema/indexes.h"
#include "schema/logins.h"
#include "schema/oradatabase.h"
#include "schema/oraindex.h"
#include "schema/orakeys.h"
#include "schema/orasmall.h"
#include "schema/orasource.h"
#include "schema/oratable.h"
#include "schema/orausers.h"
#include "schema/oraviews.h"
#include "schema/roles.h"
#include "schema/source.h"
#include "schema/users.h"

namespace {

// kind, extension, grant/revoke, compareDDL; "offered" below.
const std::vector<SchemaKind>& TsqlKinds() {
    // Built on the first call and kept until the program ends, so the row pointers FindSchemaKind
    // hands out stay valid. Rows give four values and leave compare at its default of true.
    // TBLINDEX shares .tbl with TABLE, so an extension does not identify a kind.
    static const std::vector<SchemaKind> kinds = {
        {"ALIAS", ".als", false, false},
        {"DATA DEVICE", ".dev", false, false},
        {"DATABASE", ".db", false, true},
        {"DATATYPE", ".dtp", false, false},
        {"DEFAULT", ".def", false, false},
        {"DUMP DISK DEVICE", ".ddd", false, false},
        {"DUMP TAPE DEVICE", ".dtd", false, false},
        {"FUNCTION", ".fn", true, false},
        {"GROUP", ".grp", true, false},
        {"INDEX", ".idx", false, false},
        {"LOGIN", ".lgn", false, false},
        {"MESSAGE", ".msg", false, false},
        {"ROLE", ".rol", false, false},
        {"RULE", ".rul", false, false},
        {"SCHEMA", ".sch", false, false},
        {"SEGMENT", ".seg", false, false},
        {"STORED PROCEDURE", ".sp", true, true},
        {"TABLE", ".tbl", true, true},
        {"TBLINDEX", ".tbl", false, false},
        {"TRIGGER", ".trg", false, true},
        {"USER", ".usr", true, false},
        {"VIEW", ".vw", true, true},
    };
    return kinds;
}

const std::vector<SchemaKind>& OracleKinds() {
    // Rows here give all five values because compare varies: FOREIGN KEY turns it off, CHECK
    // CONSTRAINT leaves it on. The fields are positional, so a new one in SchemaKind has to go
    // last or every row shifts.
    static const std::vector<SchemaKind> kinds = {
        {"CHECK CONSTRAINT", ".CC", false, false, true},
        {"COMMENTS", ".CMT", false, false, false},
        {"DATABASE LINK", ".DL", false, false, false},
        {"FOREIGN KEY", ".FK", false, false, false},
        {"FUNCTION", ".FN", true, false, true},
        {"INDEX", ".IDX", false, false, true},
        {"MATERIALIZED VIEW", ".MVW", false, false, true},
        {"PACKAGE", ".PKG", true, false, true},
        {"PACKAGE BODY", ".PKGB", false, false, true},
        {"PRIMARY KEY", ".PK", false, false, false},
        {"PROCEDURE", ".SP", true, false, true},
        {"SEQUENCE", ".SEQ", false, false, false},
        {"SYNONYM", ".SYN", false, false, true},
        {"TABLE", ".TBL", true, false, true},
        {"TABLESPACE", "", false, false, true},
        {"TBLINDEX", ".TBL", false, false, true},
        {"TRIGGER", ".TRG", false, false, true},
        {"TYPE", ".TYP", false, false, true},
        {"UNIQUE KEY", ".UK", false, false, false},
        {"USER", "", true, false, true},
        {"VIEW", ".VW", true, false, true},
    };
    return kinds;
}

// Filters words of the T-SQL table. A word found in no table falls through to true, so a caller
// must match the table as well or, like TsqlGenerator, end with an empty result for unknown words.
// GROUP gives true for SYB and false for SQL; SCHEMA gives the reverse.
bool OfferedTsql(const std::string& serverKind, const std::string& kind) {
    static const std::set<std::string> aseOnly = {"ALIAS", "DATA DEVICE", "GROUP", "MESSAGE", "SEGMENT"};
    const bool ase = serverKind == "SYB";
    if (aseOnly.count(kind)) return ase;
    if (kind == "FUNCTION") return serverKind == "SQL";
    // SQL Server's schemas came with 2005; the generator says so to an older server.
    if (kind == "ROLE" || kind == "SCHEMA") return !ase;
    return true;
}

// The two lines of an Oracle owner query; empty for a kind without one.
std::vector<std::string> OracleOwnerSql(const std::string& kind) {
    // Puts the optional condition on the second line, in front of the sort. With constraint_type =
    // 'C' that line reads "where constraint_type = 'C' order by owner ;", and with an empty
    // condition just "order by owner ;".
    auto from = [](const std::string& view, const std::string& where) {
        return std::vector<std::string>{"select distinct owner from " + view,
                                        (where.empty() ? "" : "where " + where + " ") + "order by owner ;"};
    };
    if (kind == "CHECK CONSTRAINT") return from("all_constraints", "constraint_type = 'C'");
    if (kind == "COMMENTS") return from("all_tab_comments", "table_type = 'TABLE'");
    if (kind == "DATABASE LINK") return from("all_db_links", "");
    if (kind == "FOREIGN KEY") return from("all_constraints", "constraint_type = 'R'");
    if (kind == "PRIMARY KEY") return from("all_constraints", "constraint_type = 'P'");
    if (kind == "UNIQUE KEY") return from("all_constraints", "constraint_type = 'U'");
    // The dictionary's type column holds the same words as these kinds, so the kind goes straight
    // into the literal. Only the five words tested here get that far, none of which contains a
    // quote.
    if (kind == "FUNCTION" || kind == "PACKAGE" || kind == "PACKAGE BODY" || kind == "PROCEDURE" ||
        kind == "TYPE")
        return from("all_source", "type = '" + kind + "'");
    if (kind == "INDEX") return from("all_indexes", "");
    if (kind == "MATERIALIZED VIEW") return from("all_mviews", "");
    // This view calls its owner column sequence_owner, so the helper, which selects owner, cannot
    // build the query.
    if (kind == "SEQUENCE")
        return {"select distinct sequence_owner from all_sequences", "order by sequence_owner ;"};
    if (kind == "SYNONYM") return from("all_synonyms", "");
    if (kind == "TABLE" || kind == "TBLINDEX") return from("all_tables", "");
    if (kind == "TRIGGER") return from("all_triggers", "");
    if (kind == "VIEW") return from("all_views", "");
    // Reached by kinds that have an owner on the T-SQL side alone, such as RULE or STORED
    // PROCEDURE.
    return {};
}

}  // namespace

bool IsOracleKind(const std::string& serverKind) { return serverKind == "ORA"; }

// Both tables are sorted again after filtering, so the order of their rows does not matter to the
// box. The sort compares bytes: DATA DEVICE comes before DATABASE, because a space sorts below B.
std::vector<std::string> SchemaKindNames(const std::string& serverKind) {
    std::vector<std::string> names;
    if (IsOracleKind(serverKind)) {
        for (const SchemaKind& k : OracleKinds()) names.push_back(k.kind);
    } else {
        for (const SchemaKind& k : TsqlKinds())
            if (OfferedTsql(serverKind, k.kind)) names.push_back(k.kind);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Both table functions return references, so the conditional yields the static table itself and
// the address of a row outlives this call. A table returned by value here would leave the pointer
// dangling. On the T-SQL side a row that exists but is filtered out, such as ALIAS for SQL, also
// gives nullptr.
const SchemaKind* FindSchemaKind(const std::string& serverKind, const std::string& kind) {
    const bool oracle = IsOracleKind(serverKind);
    for (const SchemaKind& k : oracle ? OracleKinds() : TsqlKinds())
        if (k.kind == kind && (oracle || OfferedTsql(serverKind, kind))) return &k;
    return nullptr;
}

// Holds the words of both families in one set, for instance PROCEDURE next to STORED PROCEDURE,
// and takes no server kind. A true result therefore does not mean that the session offers the
// kind.
bool KindHasOwner(const std::string& kind) {
    static const std::set<std::string> owned = {"CHECK CONSTRAINT",
                                                "COMMENTS",
                                                "DATABASE LINK",
                                                "DATATYPE",
                                                "DEFAULT",
                                                "FOREIGN KEY",
                                                "FUNCTION",
                                                "INDEX",
                                                "MATERIALIZED VIEW",
                                                "MESSAGE",
                                                "PACKAGE",
                                                "PACKAGE BODY",
                                                "PROCEDURE",
                                                "PRIMARY KEY",
                                                "RULE",
                                                "SEQUENCE",
                                                "SYNONYM",
                                                "STORED PROCEDURE",
                                                "TABLE",
                                                "TBLINDEX",
                                                "TRIGGER",
                                                "TYPE",
                                                "UNIQUE KEY",
                                                "VIEW"};
    return owned.count(kind) > 0;
}

namespace {

// The switch to the database has to come first in the batch, since the queries that follow name
// sysusers and sysobjects without a database and read whichever one is current.
std::vector<std::string> InDatabase(const std::string& serverKind, const std::string& database, int version,
                                    std::initializer_list<std::string> lines) {
    std::vector<std::string> sql = UseDatabaseLines(serverKind, database, version);
    sql.insert(sql.end(), lines.begin(), lines.end());
    return sql;
}

}  // namespace

// The owner test comes before the family test, so USER or TABLESPACE yields nothing on Oracle too.
// The T-SQL query does not depend on the kind: it lists the owners of anything in sysobjects, even
// where they own no object of the chosen kind. It sorts by position because the selected column is
// a built expression.
std::vector<std::string> OwnerListSql(const std::string& serverKind, const std::string& kind,
                                      const std::string& database, int version) {
    if (!KindHasOwner(kind)) return {};
    if (IsOracleKind(serverKind)) return OracleOwnerSql(kind);
    // The owners objects have: schemas on SQL Server 2005 and later, never principals.
    return InDatabase(serverKind, database, version,
                      {"select distinct " + ObjectOwnerSql(serverKind, version, "uid") + " from sysobjects",
                       "order by 1 "});
}

// The first line must keep its where clause, because the owner condition is appended as a separate
// line beginning with "and". The test for ALL is exact, so "all" would be taken as an owner's
// name.
std::vector<std::string> TableNamesSql(const std::string& serverKind, const std::string& database,
                                       const std::string& owner, int version) {
    std::vector<std::string> sql =
        InDatabase(serverKind, database, version, {"select name from sysobjects where type = 'U'"});
    if (!owner.empty() && owner != "ALL")
        sql.push_back("and " + ObjectOwnerIsSql(serverKind, version, "uid", owner));
    sql.push_back("order by 1");
    return sql;
}

// Needs no switch of database, since the system table is named through master.
std::vector<std::string> CompareDatabasesSql(const std::string& serverKind) {
    return {"select " + WholeNameSql(serverKind, "name") + " from master..sysdatabases order by 1"};
}

// On ASE the union also removes duplicates, so a name present in both tables is listed once, and
// the sort covers the combined result. In the last query the bounds 3 and 16383 are included: uid
// 16383 is listed, 16384 to 16393 are not, and 16394 is again.
std::vector<std::string> GranteeListSql(const std::string& serverKind, const std::string& database,
                                        int version) {
    if (IsOracleKind(serverKind)) return {"select username from all_users", "order by 1;"};
    if (serverKind == "SYB")
        return InDatabase(serverKind, database, version,
                          {"select name from sysusers", "union",
                           "select name from master..syssrvroles where srid > 31", "order by 1 "});
    return InDatabase(
        serverKind, database, version,
        {"select name", "from sysusers where (uid between 3 and 16383) or uid > 16393", "order by 1 "});
}

namespace {

// Rejects a kind that is not offered and a mode outside the five before choosing anything. The
// order of the tests below then matters: kinds above the second mode check accept GRANT and
// REVOKE, those after it do not.
SchemaGenerator TsqlGenerator(const std::string& serverKind, const std::string& kind,
                              const std::string& mode) {
    if (!OfferedTsql(serverKind, kind)) return {};
    const bool writes = mode == "SHOW" || mode == "CREATE" || mode == "DROP";
    const bool grants = mode == "GRANT" || mode == "REVOKE";
    if (!writes && !grants) return {};
    // The code is captured by value because the returned function is called after this one has
    // ended; a reference would dangle by then.
    auto source = [](const std::string& code) {
        return SchemaGenerator([code](DdlHost& h) { return ScriptSourceObject(h, code); });
    };
    // Kinds scripted in every mode.
    if (kind == "FUNCTION") return source("FN");
    if (kind == "STORED PROCEDURE") return source("P");
    if (kind == "VIEW") return source("V");
    if (kind == "GROUP") return ScriptGroup;
    if (kind == "TABLE") return [](DdlHost& h) { return GetTable(h); };
    if (kind == "USER") return [](DdlHost& h) { return ScriptUser(h); };
    // From here on GRANT and REVOKE yield an empty function. Moving a kind across this line
    // changes the modes it answers to: VIEW accepts GRANT, TRIGGER gets nothing for it although
    // both are scripted from source.
    if (!writes) return {};
    if (kind == "ALIAS") return ScriptAlias;
    if (kind == "DATABASE") return ScriptDatabases;
    if (kind == "DATATYPE") return ScriptDatatype;
    if (kind == "DEFAULT") return [](DdlHost& h) { return ScriptDefaultsAndRules(h, "DEFAULT"); };
    if (kind == "RULE") return [](DdlHost& h) { return ScriptDefaultsAndRules(h, "RULE"); };
    if (kind == "DATA DEVICE") return ScriptDataDevice;
    if (kind == "DUMP DISK DEVICE") return [](DdlHost& h) { return ScriptDumpDevices(h, "DISK"); };
    if (kind == "DUMP TAPE DEVICE") return [](DdlHost& h) { return ScriptDumpDevices(h, "TAPE"); };
    if (kind == "INDEX") return [](DdlHost& h) { return ScriptIndexes(h); };
    if (kind == "TBLINDEX") return ScriptTableIndexes;
    if (kind == "LOGIN") return ScriptLogin;
    if (kind == "MESSAGE") return ScriptUserMessage;
    if (kind == "ROLE") return ScriptRole;
    if (kind == "SCHEMA") return ScriptSchema;
    if (kind == "SEGMENT") return ScriptSegment;
    if (kind == "TRIGGER") return source("TR");
    return {};
}

// The row is looked up only to reject unknown words. Which kinds take GRANT and REVOKE is decided
// by the list below, not by the row's grantRevoke, which serves the window's buttons.
SchemaGenerator OracleGenerator(const std::string& kind, const std::string& mode) {
    const SchemaKind* row = FindSchemaKind("ORA", kind);
    if (!row) return {};
    const bool grants = mode == "GRANT" || mode == "REVOKE";
    if (grants && !(kind == "FUNCTION" || kind == "MATERIALIZED VIEW" || kind == "PACKAGE" ||
                    kind == "PACKAGE BODY" || kind == "PROCEDURE" || kind == "SEQUENCE" ||
                    kind == "TABLE" || kind == "TYPE" || kind == "VIEW"))
        return {};
    if (!grants && mode != "SHOW" && mode != "CREATE" && mode != "DROP") return {};
    if (kind == "CHECK CONSTRAINT") return ScriptOraCheckConstraints;
    if (kind == "COMMENTS") return ScriptOraComments;
    if (kind == "DATABASE LINK") return ScriptOraDbLinks;
    // One generator covers three kinds. It receives nothing but the host, so it has to learn from
    // there which constraint was chosen.
    if (kind == "FOREIGN KEY" || kind == "PRIMARY KEY" || kind == "UNIQUE KEY")
        return ScriptOraKeyConstraint;
    if (kind == "FUNCTION" || kind == "PACKAGE" || kind == "PACKAGE BODY" || kind == "PROCEDURE" ||
        kind == "TYPE")
        return ScriptOraSourceObject;
    if (kind == "INDEX") return ScriptOraIndex;
    // SHOW goes through the table generator, while CREATE and DROP go through the index generator.
    if (kind == "TBLINDEX") return mode == "SHOW" ? SchemaGenerator(ScriptOraTable) : ScriptOraIndex;
    if (kind == "MATERIALIZED VIEW") return ScriptOraMView;
    if (kind == "SEQUENCE") return ScriptOraSequence;
    if (kind == "SYNONYM") return ScriptOraSynonym;
    if (kind == "TABLE") return ScriptOraTable;
    if (kind == "TABLESPACE") return ScriptOraTablespaces;
    if (kind == "TRIGGER") return ScriptOraTrigger;
    if (kind == "USER") return ScriptOraUser;
    if (kind == "VIEW") return ScriptOraView;
    return {};
}

}  // namespace

// Test the result before calling it: invoking an empty std::function throws
// std::bad_function_call. RunSchemaScript turns the empty case into an info line.
SchemaGenerator SchemaGeneratorFor(const std::string& serverKind, const std::string& kind,
                                   const std::string& mode) {
    if (IsOracleKind(serverKind)) return OracleGenerator(kind, mode);
    return TsqlGenerator(serverKind, kind, mode);
}
