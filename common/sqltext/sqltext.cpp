#include "common/sqltext/sqltext.h"

#include <cctype>

std::string ConnectionStringValue(const std::string& value) {
    if (value.find_first_of(";{}=") == std::string::npos && Trim(value) == value) return value;
    std::string quoted = "{";
    for (char c : value) {
        quoted += c;
        if (c == '}') quoted += '}';
    }
    return quoted + "}";
}

namespace {

bool PlainIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '_' && c != '$' && c != '#' && c != '@') return false;
    }
    return true;
}

bool IsOracle(const std::string& typeCode) { return UpperCase(typeCode.substr(0, 3)) == "ORA"; }

}  // namespace

std::string QuoteIdentifier(const std::string& typeCode, const std::string& name) {
    if (IsOracle(typeCode)) {
        if (PlainIdentifier(name) && UpperCase(name) == name) return name;
        return "\"" + StringReplace(name, "\"", "\"\"", ReplaceAll) + "\"";
    }
    if (PlainIdentifier(name)) return name;
    return "[" + StringReplace(name, "]", "]]", ReplaceAll) + "]";
}

std::string UseDatabaseSql(const std::string& typeCode, const std::string& database) {
    std::string type = UpperCase(typeCode.substr(0, 3));
    if ((type != "SYB" && type != "SQL") || database.empty()) return {};
    return "use " + QuoteIdentifier(type, database);
}
