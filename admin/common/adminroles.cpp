#include "admin/common/adminroles.h"

#include <algorithm>

#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

bool HeldBy(const std::vector<std::string>& held, const std::string& role) {
    for (const std::string& h : held)
        if (SameText(h, role)) return true;
    return false;
}

std::string Name(const std::string& typeCode, const std::string& name) {
    return name.empty() ? name : QuoteIdentifier(typeCode, name);
}

}  // namespace

std::vector<RoleChange> DiffCheckedRoles(const std::vector<CheckedRole>& items,
                                         const std::vector<std::string>& held) {
    std::vector<RoleChange> out;
    for (const CheckedRole& item : items) {
        const bool isHeld = HeldBy(held, item.role);
        if (item.checked && !isHeld)
            out.push_back({item.role, true});
        else if (!item.checked && isHeld)
            out.push_back({item.role, false});
    }
    return out;
}

std::vector<std::vector<std::string>> BuildGrantStatements(const std::vector<GrantListRow>& rows,
                                                           const std::vector<std::string>& objects,
                                                           const std::string& owner,
                                                           const std::string& grantee, GrantMode mode,
                                                           const std::string& typeCode,
                                                           const std::string& objectClass) {
    const bool grant = mode == GrantMode::Grant;
    // An Oracle directory belongs to no schema: it is named "ON DIRECTORY name".
    const bool directory = UpperCase(Trim(objectClass)) == "DIRECTORY";
    // Oracle revokes an object privilege from the whole object and cascades a grant option itself
    // (a column or CASCADE there is ORA-00905).
    const bool oracleRevoke = !grant && typeCode == "ORA";
    std::vector<std::vector<std::string>> out;
    for (const GrantListRow& row : rows) {
        if (Trim(row.permission).empty()) continue;
        for (const std::string& object : objects) {
            const std::string column =
                row.column.empty() || oracleRevoke ? "" : "(" + Name(typeCode, row.column) + ")";
            // Oracle takes a column list after the privilege only ("UPDATE (SAL) ON SCOTT.EMP").
            const bool columnFirst = typeCode == "ORA";
            std::string s = (grant ? "GRANT " : "REVOKE ") + row.permission +
                            (columnFirst && !column.empty() ? " " + column : "") + " ON " +
                            (directory ? "DIRECTORY " + Name(typeCode, object)
                                       : Name(typeCode, owner) + "." + Name(typeCode, object));
            if (!columnFirst) s += column;
            s += (grant ? " TO " : " FROM ") + Name(typeCode, grantee);
            std::vector<std::string> lines{s};
            if (row.option == "YES" && !oracleRevoke)
                lines.push_back(grant ? "WITH GRANT OPTION" : "CASCADE");
            out.push_back(std::move(lines));
        }
    }
    return out;
}

namespace {

bool SameRow(const GrantListRow& a, const GrantListRow& b) {
    return SameText(Trim(a.permission), Trim(b.permission)) && SameText(Trim(a.column), Trim(b.column));
}

bool Denies(const GrantListRow& row) { return StateOf(row) == GrantState::Denied; }

// One row of the grant list: a DENY is a row of its own beside a grant of the same permission and
// column, so that a revoke of one never lifts the other.
bool SameListedRow(const GrantListRow& a, const GrantListRow& b) { return SameRow(a, b) && Denies(a) == Denies(b); }

bool SamePermission(const GrantListRow& a, const GrantListRow& b) {
    return SameText(Trim(a.permission), Trim(b.permission));
}

bool WholeObject(const GrantListRow& row) { return Trim(row.column).empty(); }

// The grant of `row` on `object` as held there: its own row, or for a column the grant on the whole
// object; null when none is.
const HeldGrant* HeldOn(const std::vector<HeldGrant>& held, const GrantListRow& row,
                        const std::string& object) {
    const HeldGrant* found = nullptr;
    for (const HeldGrant& h : held) {
        if (h.object != object || StateOf(h.row) == GrantState::Denied || !SamePermission(h.row, row))
            continue;
        if (SameRow(h.row, row)) return &h;
        if (WholeObject(h.row) && !found) found = &h;
    }
    return found;
}

// A DENY of `row`'s permission on `object` that a grant of the row would lift: on the same column, or
// where either names the whole object (a grant on the whole object replaces the column entries).
const HeldGrant* DeniedOn(const std::vector<HeldGrant>& held, const GrantListRow& row,
                          const std::string& object) {
    for (const HeldGrant& h : held)
        if (h.object == object && StateOf(h.row) == GrantState::Denied && SamePermission(h.row, row) &&
            (SameRow(h.row, row) || WholeObject(h.row) || WholeObject(row)))
            return &h;
    return nullptr;
}

// The rows the DBA added: `rows` less one entry for each distinct held row.
std::vector<GrantListRow> AddedRows(const std::vector<GrantListRow>& rows,
                                    const std::vector<HeldGrant>& held) {
    std::vector<GrantListRow> shown = DistinctGrantRows(held);
    std::vector<GrantListRow> added;
    for (const GrantListRow& row : rows) {
        if (Trim(row.permission).empty()) continue;
        auto it = std::find_if(shown.begin(), shown.end(),
                               [&](const GrantListRow& s) { return SameListedRow(s, row); });
        if (it != shown.end()) {
            shown.erase(it);
            continue;
        }
        added.push_back(row);
    }
    return added;
}

}  // namespace

GrantState StateOf(const GrantListRow& row) {
    const std::string option = UpperCase(Trim(row.option));
    if (option == "DENY") return GrantState::Denied;
    return option == "YES" ? GrantState::WithGrantOption : GrantState::Granted;
}

std::vector<GrantListRow> DistinctGrantRows(const std::vector<HeldGrant>& held) {
    std::vector<GrantListRow> rows;
    for (const HeldGrant& h : held) {
        bool seen = false;
        for (const GrantListRow& r : rows) seen = seen || SameListedRow(r, h.row);
        if (!seen) rows.push_back(h.row);
    }
    return rows;
}

void ShowHeldGrants(PermissionLists& lists, const std::vector<HeldGrant>& held) {
    for (const GrantListRow& row : DistinctGrantRows(held)) {
        lists.grant.push_back(row.permission);
        lists.column.push_back(row.column);
        lists.option.push_back(row.option);
    }
}

std::vector<std::string> OfferedPermissions(const std::vector<std::string>& words,
                                            const std::vector<HeldGrant>& held,
                                            const std::vector<std::string>& objects) {
    std::vector<std::string> offer;
    for (const std::string& word : words) {
        bool everywhere = !objects.empty();
        for (const std::string& object : objects) {
            bool here = false;
            for (const HeldGrant& h : held)
                here = here ||
                       (h.object == object && WholeObject(h.row) && SameText(Trim(h.row.permission), word));
            everywhere = everywhere && here;
        }
        if (!everywhere) offer.push_back(word);
    }
    return offer;
}

GrantChange GrantChangeStatements(const std::vector<GrantListRow>& rows, const std::vector<HeldGrant>& held,
                                  const std::vector<std::string>& objects, const std::string& owner,
                                  const std::string& grantee, GrantMode mode, const std::string& typeCode,
                                  const std::string& objectClass) {
    GrantChange out;
    const auto add = [&out](std::vector<std::string> statement) {
        if (std::find(out.statements.begin(), out.statements.end(), statement) == out.statements.end())
            out.statements.push_back(std::move(statement));
    };
    if (mode == GrantMode::Grant) {
        for (const GrantListRow& row : AddedRows(rows, held)) {
            const bool wantsOption = StateOf(row) == GrantState::WithGrantOption;
            for (const std::string& object : objects) {
                if (DeniedOn(held, row, object)) {
                    const std::string column = WholeObject(row) ? "" : "(" + Trim(row.column) + ")";
                    out.skipped.push_back(Trim(row.permission) + column + " on " + Trim(owner) + "." +
                                          object + ": denied to " + Trim(grantee) + ", not granted");
                    continue;
                }
                const HeldGrant* h = HeldOn(held, row, object);
                if (h && (!wantsOption || StateOf(h->row) == GrantState::WithGrantOption)) continue;
                for (auto& statement :
                     BuildGrantStatements({row}, {object}, owner, grantee, mode, typeCode, objectClass))
                    add(std::move(statement));
            }
        }
        return out;
    }
    const auto revoked = [&rows](const GrantListRow& h) {
        return std::any_of(rows.begin(), rows.end(), [&h](const GrantListRow& r) { return SameListedRow(r, h); });
    };
    for (const GrantListRow& row : rows) {
        if (Trim(row.permission).empty()) continue;
        for (const std::string& object : objects) {
            // A revoke goes only where the row is held, in the state it is held in there: a grant row
            // never lifts a DENY of that permission, nor a DENY row a grant.
            const auto it = std::find_if(held.begin(), held.end(), [&](const HeldGrant& h) {
                return h.object == object && SameListedRow(h.row, row);
            });
            if (it == held.end()) {
                const bool otherState = std::any_of(held.begin(), held.end(), [&](const HeldGrant& h) {
                    return h.object == object && SameRow(h.row, row);
                });
                if (otherState) {
                    const std::string column = WholeObject(row) ? "" : "(" + Trim(row.column) + ")";
                    out.skipped.push_back(Trim(row.permission) + column + " on " + Trim(owner) + "." + object +
                                          (Denies(row) ? ": granted to " : ": denied to ") + Trim(grantee) +
                                          ", not revoked");
                }
                continue;
            }
            GrantListRow asHeld = row;
            asHeld.option = StateOf(it->row) == GrantState::WithGrantOption ? "YES" : "";
            for (auto& statement :
                 BuildGrantStatements({asHeld}, {object}, owner, grantee, mode, typeCode, objectClass))
                add(std::move(statement));
            // Oracle revokes a privilege from the whole object, every column grant of it included: the
            // rows of that privilege the DBA did not name are granted again, each as it was held.
            if (typeCode != "ORA") continue;
            for (const HeldGrant& h : held) {
                if (h.object != object || !SamePermission(h.row, row) || Denies(h.row) || revoked(h.row)) continue;
                GrantListRow again = h.row;
                again.option = StateOf(h.row) == GrantState::WithGrantOption ? "YES" : "";
                if (StateOf(h.row) == GrantState::WithGrantOption) {
                    const std::string column = WholeObject(h.row) ? "" : "(" + Trim(h.row.column) + ")";
                    const std::string cascade = Trim(h.row.permission) + column + " on " + Trim(owner) +
                                                "." + object + ": held by " + Trim(grantee) +
                                                " with its grant option; the grants " + Trim(grantee) +
                                                " passed on of it are revoked and not given back";
                    if (std::find(out.cascades.begin(), out.cascades.end(), cascade) == out.cascades.end())
                        out.cascades.push_back(cascade);
                }
                for (auto& statement :
                     BuildGrantStatements({again}, {object}, owner, grantee, GrantMode::Grant, typeCode, objectClass))
                    add(std::move(statement));
            }
        }
    }
    return out;
}
