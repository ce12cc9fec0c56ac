// Where a copy run switched its target's triggers among the statements the target received: the
// statements that name any of the given triggers, in order, and the places of the first and last of
// them and of the first and last INSERT, so a test can say the switches framed the rows.
#pragma once

#include <string>
#include <vector>

struct TriggerSwitches {
    std::vector<std::string> statements;
    size_t first = 0, last = 0;              // the first and last statement naming a trigger
    size_t firstInsert = 0, lastInsert = 0;  // the first and last "insert into"
};

inline TriggerSwitches FindTriggerSwitches(const std::vector<std::string>& sent,
                                           const std::vector<std::string>& triggers) {
    TriggerSwitches found;
    for (size_t i = 0; i < sent.size(); ++i) {
        for (const std::string& name : triggers) {
            if (sent[i].find(name) == std::string::npos) continue;
            if (found.statements.empty()) found.first = i;
            found.last = i;
            found.statements.push_back(sent[i]);
            break;
        }
        if (sent[i].find("insert into") != std::string::npos) {
            if (found.firstInsert == 0) found.firstInsert = i;
            found.lastInsert = i;
        }
    }
    return found;
}
