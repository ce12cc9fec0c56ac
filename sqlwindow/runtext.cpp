#include "sqlwindow/runtext.h"

#include "platform/text/strings.h"

int ErrorLineNumber(const std::string& cellText) {
    size_t at = cellText.find("Line ");
    if (at == std::string::npos) return 0;
    std::string rest = cellText.substr(at + 5);
    if (rest.empty()) return 0;
    rest.pop_back();
    int line = 0;
    return TryStrToInt(Trim(rest), line) ? line : 0;
}
