#include "common/session/servertype.h"

#include <cctype>

#include "platform/text/strings.h"

std::optional<std::string> NormaliseVersion(const std::string& versionText) {
    std::string text = Trim(versionText);
    if (text.size() > 4) text = text.substr(0, 4);
    if (!text.empty() && text.back() == '.') text.pop_back();
    text = Trim(text);
    // A decimal number: digits with at most one point, at least one digit.
    std::string intPart, fracPart;
    bool point = false;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            (point ? fracPart : intPart) += c;
        } else {
            return std::nullopt;
        }
    }
    if (intPart.empty() && fracPart.empty()) return std::nullopt;
    // Times ten moves the point one place right.
    std::string digits = intPart;
    if (!fracPart.empty()) {
        digits += fracPart[0];
        fracPart.erase(0, 1);
    } else {
        digits += '0';
    }
    while (!fracPart.empty() && fracPart.back() == '0') fracPart.pop_back();
    size_t firstNonZero = digits.find_first_not_of('0');
    digits = firstNonZero == std::string::npos ? "0" : digits.substr(firstNonZero);
    return fracPart.empty() ? digits : digits + "." + fracPart;
}

std::string NormaliseVersionOrZero(const std::string& versionText) {
    return NormaliseVersion(versionText).value_or("0");
}

std::string TypeCodeOf(const std::string& serverGroup) { return serverGroup.substr(0, 3); }

std::string ServerGroupOf(const std::string& typeCode) {
    std::string code = typeCode.substr(0, 3);
    if (code == "REP") return "REPSYBASE";
    if (code == "SYB") return "SYBASE";
    if (code == "SQL") return "SQLSERVER";
    if (code == "ORA") return "ORACLE";
    return {};
}

bool IsServerGroup(const std::string& text) { return !text.empty() && ServerGroupOf(text) == text; }

std::string ServerTypeCode(const std::string& serverGroup, const std::string& versionText) {
    return TypeCodeOf(serverGroup) + NormaliseVersionOrZero(versionText);
}

int VersionNumber(const std::string& normalisedVersion) {
    int value = 0;
    return TryStrToInt(Trim(normalisedVersion), value) ? value : 0;
}

int ServerTypeVersion(const std::string& serverTypeCode) {
    return serverTypeCode.size() > 3 ? VersionNumber(serverTypeCode.substr(3)) : 0;
}
