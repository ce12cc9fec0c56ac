// The stub driver's answers for the RSSD queries of the Replication Server folders' extracts.
//
// Threading: pure.
#pragma once

#include <string>
#include <vector>

// The rule block answering a Subscriptions extract of subscription `name`: its sixteen cells per
// row ("|" between them, "\N" a NULL).
inline std::string SubscriptionRuleAnswer(const std::string& name, const std::vector<std::string>& rows) {
    std::string block = "match regex s\\.subname = '" + name + "'\n  columns c1 VARCHAR";
    for (int c = 2; c <= 16; ++c) block += " | c" + std::to_string(c) + " VARCHAR";
    block += "\n";
    for (const std::string& row : rows) block += "  row " + row + "\n";
    return block + "end\n";
}
