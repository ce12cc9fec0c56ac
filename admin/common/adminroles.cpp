#include "admin/common/adminroles.h"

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
    std::vector<std::vector<std::string>> out;
    for (const GrantListRow& row : rows) {
        if (Trim(row.permission).empty()) continue;
        for (const std::string& object : objects) {
            std::string s = (grant ? "GRANT " : "REVOKE ") + row.permission + " ON " +
                            (directory ? "DIRECTORY " + Name(typeCode, object)
                                       : Name(typeCode, owner) + "." + Name(typeCode, object));
            if (!row.column.empty()) s += "(" + Name(typeCode, row.column) + ")";
            s += (grant ? " TO " : " FROM ") + Name(typeCode, grantee);
            std::vector<std::string> lines{s};
            if (row.option == "YES") lines.push_back(grant ? "WITH GRANT OPTION" : "CASCADE");
            out.push_back(std::move(lines));
        }
    }
    return out;
}

namespace {

bool SameRow(const GrantListRow& a, const GrantListRow& b) {
    return SameText(Trim(a.permission), Trim(b.permission)) && SameText(Trim(a.column), Trim(b.column));
}

bool HeldOn(const std::vector<HeldGrant>& held, const GrantListRow& row, const std::string& object) {
    for (const HeldGrant& h : held)
        if (h.object == object && SameRow(h.row, row)) return true;
    return false;
}

}  // namespace

std::vector<GrantListRow> DistinctGrantRows(const std::vector<HeldGrant>& held) {
    std::vector<GrantListRow> rows;
    for (const HeldGrant& h : held) {
        bool seen = false;
        for (const GrantListRow& r : rows) seen = seen || SameRow(r, h.row);
        if (!seen) rows.push_back(h.row);
    }
    return rows;
}

std::vector<std::vector<std::string>> GrantChangeStatements(const std::vector<GrantListRow>& rows,
                                                            const std::vector<HeldGrant>& held,
                                                            const std::vector<std::string>& objects,
                                                            const std::string& owner,
                                                            const std::string& grantee, GrantMode mode,
                                                            const std::string& typeCode) {
    std::vector<std::vector<std::string>> out;
    for (const GrantListRow& row : rows) {
        // A row Get read as held was not added by the DBA: it is not restated anywhere.
        bool heldAnywhere = false;
        for (const HeldGrant& h : held) heldAnywhere = heldAnywhere || SameRow(h.row, row);
        if (mode == GrantMode::Grant && heldAnywhere) continue;
        for (const std::string& object : objects) {
            // A revoke goes only where the grant is held.
            if (mode == GrantMode::Revoke && !HeldOn(held, row, object)) continue;
            for (auto& statement : BuildGrantStatements({row}, {object}, owner, grantee, mode, typeCode))
                out.push_back(std::move(statement));
        }
    }
    return out;
}
