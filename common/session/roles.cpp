#include "common/session/roles.h"

#include "platform/text/strings.h"

namespace {

bool IsBreak(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

bool HasDbaRole(const std::string& roleSlot) {
    const std::string word = "DBA";
    for (size_t at = roleSlot.find(word); at != std::string::npos; at = roleSlot.find(word, at + 1)) {
        const size_t end = at + word.size();
        if ((at == 0 || IsBreak(roleSlot[at - 1])) && (end == roleSlot.size() || IsBreak(roleSlot[end])))
            return true;
    }
    return false;
}

std::vector<std::string> SqlServerRoleMembershipSql(const std::string& user) {
    return {"SELECT SDPS.name AS [Database Role] ",
            "FROM sys.database_principals SDP    ",
            "INNER JOIN sys.database_role_members SDRM ",
            "ON SDP.principal_id=SDRM.member_principal_id ",
            "INNER JOIN sys.database_principals SDPS      ",
            "ON SDRM.role_principal_id = SDPS.principal_id",
            "and SDP.name = " + QuotedStr(user)};
}
