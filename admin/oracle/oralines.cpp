#include "admin/oracle/oralines.h"

#include <cctype>

#include "admin/oracle/oratext.h"
#include "common/sqltext/sqltext.h"
#include "common/text/fields.h"
#include "platform/text/strings.h"

namespace {

bool IdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$' || c == '#';
}

bool UpperWord(const std::string& word) {
    if (word.empty() || !IdentStart(word[0]) || UpperCase(word) != word) return false;
    for (char c : word)
        if (!IdentChar(c)) return false;
    return true;
}

}  // namespace

std::string OraName(const std::string& name) { return OraTypedName(name); }

std::string OraRoleName(const std::string& name) { return UpperWord(name) ? name : OraName(name); }

std::string OraPickedRoleName(const std::string& name) {
    return UpperWord(name) ? name : OraPickedName(name);
}

std::string OraPrivilegeName(const std::string& name) {
    size_t start = 0;
    while (true) {
        const size_t blank = name.find(' ', start);
        const std::string word =
            name.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        if (!UpperWord(word)) return OraName(name);
        if (blank == std::string::npos) return name;
        start = blank + 1;
    }
}

std::optional<std::string> OraPassword(const std::string& password, std::string& problem) {
    std::string text = OraPasswordText(password, problem);
    if (!problem.empty()) return std::nullopt;
    return text;
}

std::string OraGrantLine(const std::string& what, const std::string& grantee, bool adminOption) {
    return "GRANT " + what + " TO " + grantee + (adminOption ? " WITH ADMIN OPTION;" : ";");
}

std::string OraRevokeLine(const std::string& what, const std::string& grantee) {
    return "REVOKE " + what + " FROM " + grantee + ";";
}

std::string JoinLines(const std::vector<std::string>& values, const std::string& separator) {
    std::string text;
    for (size_t i = 0; i < values.size(); ++i) text += (i ? separator : "") + values[i];
    return text;
}

std::vector<std::string> OraFields(const std::string& row) {
    StringList list;
    SplitFields(row, "^", list);
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
    return out;
}

std::string Field(const std::vector<std::string>& fields, size_t i) {
    return i < fields.size() ? fields[i] : "";
}
