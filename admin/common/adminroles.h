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

// What a grant row a Get read holds: a grant, a grant with its grant option ("YES" in the row's option),
// or a DENY ("DENY" there: SQL Server keeps the permission from the grantee).
enum class GrantState { Granted, WithGrantOption, Denied };
GrantState StateOf(const GrantListRow& row);

// A grant a Get read: its row (permission, column, option) and the object it is held on. A row is held
// only where it was read: on its object, its column (a grant on the whole object holds each column
// too) and in its state.
struct HeldGrant {
    GrantListRow row;
    std::string object;
    bool operator==(const HeldGrant&) const = default;
};

// Each permission and column once (without regard to case), in the order read: what the grant list
// shows of the held grants, a permission held on two columns as two rows, and a DENY as a row of its
// own beside a grant of the same permission and column.
std::vector<GrantListRow> DistinctGrantRows(const std::vector<HeldGrant>& held);

// The grant list, column list and option list of an object tab as Get shows what is held: one row per
// DistinctGrantRows entry.
void ShowHeldGrants(PermissionLists& lists, const std::vector<HeldGrant>& held);

// The permission words an object tab offers: `words` less those held (granted or denied) on the whole
// object of every one of `objects`, so a permission one object of "ALL" lacks is still offered. With no
// object every word is offered.
std::vector<std::string> OfferedPermissions(const std::vector<std::string>& words,
                                            const std::vector<HeldGrant>& held,
                                            const std::vector<std::string>& objects);

// What OK on an object tab sends, judged object by object against what Get read, so only what the DBA
// changed reaches the server and nothing held elsewhere stands for a grant here. The grant list starts
// as DistinctGrantRows(held); a row beyond those is one the DBA added. Grant mode grants each added row
// on every object that does not hold it (a row asking for the grant option holds only where the option
// is held); an object where the permission is denied is left out and said in `skipped`, as a grant
// would lift the DENY. Revoke mode revokes each row on the objects that hold it in the row's state (a
// grant row where a grant is held, a DENY row where a DENY is), with CASCADE where it is held with its
// grant option; an object holding the other state is left out and said in `skipped`. On Oracle, whose
// revoke takes every grant of the privilege on the object, the held rows of that privilege not named are
// granted again as held. Rows match on permission, column and DENY without regard to case. Statements
// as BuildGrantStatements writes them, rows first to last and for each row the objects in order; a
// statement already written is not written again.
struct GrantChange {
    std::vector<std::vector<std::string>> statements;
    // "<permission>[(column)] on <owner>.<object>: denied to <grantee>, not granted" (or "granted to
    // ..., not revoked" / "denied to ..., not revoked")
    std::vector<std::string> skipped;
    // Oracle: what a revoke takes beyond what was named. A privilege granted again after the
    // revoke of the whole object that was held with its grant option comes back, but Oracle revokes
    // the grants the grantee passed on of it with it, and those are not restored: "<permission>
    // [(column)] on <owner>.<object>: held by <grantee> with its grant option; the grants <grantee>
    // passed on of it are revoked and not given back".
    std::vector<std::string> cascades;
};
GrantChange GrantChangeStatements(const std::vector<GrantListRow>& rows, const std::vector<HeldGrant>& held,
                                  const std::vector<std::string>& objects, const std::string& owner,
                                  const std::string& grantee, GrantMode mode,
                                  const std::string& typeCode = "SYB", const std::string& objectClass = "");

// One statement per row and object, rows first to last and for each row the objects in order:
// "GRANT perm ON owner.object[(column)] TO grantee" or "REVOKE ... FROM grantee", followed by the
// line "WITH GRANT OPTION" (grant) or "CASCADE" (revoke) when the row's option is "YES". Each
// statement is its lines (one or two). A row whose permission is empty (a place kept in the grant
// list) gives none. Owner, object, column and grantee go through QuoteIdentifier of `typeCode`, so
// plain names keep their text; the permission is inserted as the list holds it. An `objectClass` of
// "DIRECTORY" (an Oracle directory, owned by no schema) is named "ON DIRECTORY object". Oracle revokes an
// object privilege on the whole object only and cascades a grant option by itself: its revokes name no
// column and carry no CASCADE.
std::vector<std::vector<std::string>> BuildGrantStatements(const std::vector<GrantListRow>& rows,
                                                           const std::vector<std::string>& objects,
                                                           const std::string& owner,
                                                           const std::string& grantee, GrantMode mode,
                                                           const std::string& typeCode = "SYB",
                                                           const std::string& objectClass = "");
