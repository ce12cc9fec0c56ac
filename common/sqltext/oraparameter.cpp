#include "common/sqltext/oraparameter.h"

#include <cctype>

#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

bool OraParameterNeedsRestart(const std::string& systemModifiable) {
    const std::string word = UpperCase(Trim(systemModifiable));
    return word != "IMMEDIATE" && word != "DEFERRED";
}

std::string OraAlterSystemSet(const std::string& name, const std::string& value,
                              const std::string& systemModifiable) {
    const std::string set = "alter system set " + name + "=" + value;
    const std::string word = UpperCase(Trim(systemModifiable));
    if (word == "IMMEDIATE") return set + " ;";
    if (word == "DEFERRED") return set + " deferred ;";
    return set + " scope=spfile ;";
}

std::string OraParameterValue(const std::string& value) {
    const std::string v = Trim(value);
    const std::string up = UpperCase(v);
    if (up == "TRUE" || up == "FALSE") return up;
    size_t digits = 0;
    while (digits < v.size() && std::isdigit(static_cast<unsigned char>(v[digits]))) ++digits;
    const bool number = digits > 0 && digits <= 18 &&
                        (digits == v.size() || (digits + 1 == v.size() &&
                                                std::string("KMGTP").find(up.back()) != std::string::npos));
    return number ? v : QuotedStr(value);
}

std::string OraParameterName(const std::string& name) {
    const std::string n = Trim(name);
    bool plain = !n.empty() && std::isalpha(static_cast<unsigned char>(n[0]));
    for (char c : n)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#');
    return plain ? n : QuoteIdentifier("ORA", n);
}
