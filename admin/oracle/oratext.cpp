#include "admin/oracle/oratext.h"

#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

bool PlainPassword(const std::string& p) {
    if (p.empty() || !std::isalpha(static_cast<unsigned char>(p[0]))) return false;
    for (char c : p)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '#') return false;
    return true;
}

}  // namespace

std::string OraPasswordText(const std::string& password, std::string& problem) {
    problem.clear();
    if (PlainPassword(password)) return password;
    for (char c : password) {
        if (c == '"' || c == '\n' || c == '\r' || c == '\0') {
            problem = "A password may not hold a double quote or a line break";
            return "";
        }
    }
    return "\"" + password + "\"";
}

std::string OraStoredName(const std::string& typed) {
    const std::string upper = UpperCase(typed);
    return QuoteIdentifier("ORA", upper) == upper ? upper : typed;
}

std::string OraTypedName(const std::string& name) {
    const std::string upper = UpperCase(name);
    return QuoteIdentifier("ORA", upper) == upper ? name : QuoteIdentifier("ORA", name);
}

std::string OraPickedName(const std::string& stored) { return QuoteIdentifier("ORA", stored); }

std::string OraLinkName(const std::string& name) {
    std::string out;
    size_t start = 0;
    const std::string t = Trim(name);
    while (true) {
        const size_t dot = t.find('.', start);
        out += OraTypedName(t.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        out += ".";
        start = dot + 1;
    }
    return out;
}
