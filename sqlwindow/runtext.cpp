#include "sqlwindow/runtext.h"

#include "platform/text/strings.h"

std::string DurationText(long long seconds) {
    long long h = 0, m = 0, e = seconds;
    if (e >= 3600) {
        h = e / 3600;
        e %= 3600;
    }
    if (e >= 60) {
        m = e / 60;
        e %= 60;
    }
    return std::to_string(h) + ":" + std::to_string(m) + ":" + std::to_string(e);
}

int ErrorLineNumber(const std::string& cellText) {
    size_t at = cellText.find("Line ");
    if (at == std::string::npos) return 0;
    std::string rest = cellText.substr(at + 5);
    if (rest.empty()) return 0;
    rest.pop_back();
    int line = 0;
    return TryStrToInt(Trim(rest), line) ? line : 0;
}
