// What the administration windows' role and permission steps share: the grants and revokes that a
// list of ticked roles asks for against the roles a login or user holds, and the GRANT and REVOKE
// statements of permission rows over one or more objects. Plain data in, statements out; each
// window keeps its own run policy. Pure; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "admin/common/grantlists.h"

// One item of a role check list: its caption and tick.
struct CheckedRole {
    std::string role;
    bool checked = false;
};

// A role to grant (ticked, not held) or to revoke (held, not ticked).
struct RoleChange {
    std::string role;
    bool grant = true;
    bool operator==(const RoleChange&) const = default;
};

// The changes in the items' order; a held role is matched without regard to case, as the held list
// is looked up everywhere else. Items neither ticked-and-missing nor held-and-unticked give nothing.
std::vector<RoleChange> DiffCheckedRoles(const std::vector<CheckedRole>& items,
                                         const std::vector<std::string>& held);

enum class GrantMode { Grant, Revoke };

// A grant a Get read: its row and the object it is held on.
struct HeldGrant {
    GrantListRow row;
    std::string object;
    bool operator==(const HeldGrant&) const = default;
};

// Each permission and column once (without regard to case), in the order read: what the grant list
// shows of the held grants, a permission held on two columns as two rows.
std::vector<GrantListRow> DistinctGrantRows(const std::vector<HeldGrant>& held);

// What OK on an object tab sends, so only what the DBA changed reaches the server: grant mode grants
// each row Get did not read as held (on any object) on every object; revoke mode revokes each row on
// the objects that hold it. Rows match on permission and column without regard to case. Statements as
// BuildGrantStatements writes them, rows first to last and for each row the objects in order.
std::vector<std::vector<std::string>> GrantChangeStatements(const std::vector<GrantListRow>& rows,
                                                            const std::vector<HeldGrant>& held,
                                                            const std::vector<std::string>& objects,
                                                            const std::string& owner,
                                                            const std::string& grantee, GrantMode mode,
                                                            const std::string& typeCode = "SYB");

// One statement per row and object, rows first to last and for each row the objects in order:
// "GRANT perm ON owner.object[(column)] TO grantee" or "REVOKE ... FROM grantee", followed by the
// line "WITH GRANT OPTION" (grant) or "CASCADE" (revoke) when the row's option is "YES". Each
// statement is its lines (one or two). A row whose permission is empty (a place kept in the grant
// list) gives none. Owner, object, column and grantee go through QuoteIdentifier of `typeCode`, so
// plain names keep their text; the permission is inserted as the list holds it. An `objectClass` of
// "DIRECTORY" (an Oracle directory, owned by no schema) is named "ON DIRECTORY object".
std::vector<std::vector<std::string>> BuildGrantStatements(const std::vector<GrantListRow>& rows,
                                                           const std::vector<std::string>& objects,
                                                           const std::string& owner,
                                                           const std::string& grantee, GrantMode mode,
                                                           const std::string& typeCode = "SYB",
                                                           const std::string& objectClass = "");
