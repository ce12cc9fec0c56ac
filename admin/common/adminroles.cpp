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
                                                           const std::string& typeCode) {
    const bool grant = mode == GrantMode::Grant;
    std::vector<std::vector<std::string>> out;
    for (const GrantListRow& row : rows) {
        if (Trim(row.permission).empty()) continue;
        for (const std::string& object : objects) {
            std::string s = (grant ? "GRANT " : "REVOKE ") + row.permission + " ON " +
                            Name(typeCode, owner) + "." + Name(typeCode, object);
            if (!row.column.empty()) s += "(" + Name(typeCode, row.column) + ")";
            s += (grant ? " TO " : " FROM ") + Name(typeCode, grantee);
            std::vector<std::string> lines{s};
            if (row.option == "YES") lines.push_back(grant ? "WITH GRANT OPTION" : "CASCADE");
            out.push_back(std::move(lines));
        }
    }
    return out;
}
