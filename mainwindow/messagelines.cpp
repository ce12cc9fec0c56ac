/*
 * Turns raw message text into numbered, coloured lines. Both forms put the number in front and
 * mask the finished string last, so the prefix passes through the masking too.
 */
#include "mainwindow/messagelines.h"

#include <cstdio>

#include "common/text/secrets.h"
#include "platform/text/strings.h"

std::string MessageNumberPrefix(int number) {
    // Three places is a minimum width: 1000 gives "1000> ", and 32 bytes hold any int.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%3d> ", number);
    return buf;
}

PaneLine SingleMessageLine(int number, const std::string& stamp, const std::string& text) {
    PaneLine line;
    std::string body = text;
    if (body.compare(0, 4, "Info") == 0) {
        body.erase(0, 4);
        line.colour = LineColour::Blue;
    }
    line.text = MaskSecrets(MessageNumberPrefix(number) + stamp + body);
    return line;
}

std::vector<PaneLine> BatchMessageLines(int& number, const StringList& batch) {
    std::vector<PaneLine> out;
    for (const std::string& raw : batch) {
        std::string body = raw;
        const std::string upper = UpperCase(body);
        if (body == "mesg9" || upper == "GENERAL SQL ERROR." || upper == "CATALOG.") body.clear();
        LineColour colour = LineColour::Blue;
        if (body.compare(0, 6, "Error:") == 0) {
            body.erase(0, 6);
            colour = LineColour::Red;
        } else if (body.compare(0, 5, "Info:") == 0) {
            body.erase(0, 5);
            colour = LineColour::Green;
        }
        if (body.empty()) continue;
        // Counted after the empty check, so dropped lines leave no gap: from 4, "mesg9" then
        // "Error:x" gives just a red "  5> x".
        ++number;
        out.push_back({MaskSecrets(MessageNumberPrefix(number) + body), colour});
    }
    return out;
}
