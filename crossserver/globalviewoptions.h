// The global view's information options: the words offered per server kind, what choosing one does
// to the panel, and the fixed queries (direct answers and the object lists filled from the
// window's own server). Pure functions over plain data; any thread.
#pragma once

#include <string>
#include <vector>

// "Query" and the words of `kind` ("SYB", "SQL", "ORA", "REP"), sorted.
std::vector<std::string> GlobalViewOptionWords(const std::string& kind);

// What an option word leaves: the panel's state and the scripts.
struct GlobalViewOption {
    bool known = false;      // the word is one of the kind's (compared exactly)
    bool okEnabled = false;  // a direct option: the run can start
    bool ownerEnabled = false;
    bool objectEnabled = false;
    bool queryShown = false;  // the typed query
    bool allDatabasesShown = false;
    bool addTotalRow = true;
    std::string objectTypeCode;          // "U", "P", ... for the owner options
    std::string ownerCaption;            // "Owner", "Select", "select", "Level", "" (Configuration)
    std::string ownerText;               // preset text of the owner box (Alias, DBOption)
    std::string objectCaption;           // "select " + word unless the option names another
    std::vector<std::string> script;     // a direct option's query
    std::vector<std::string> listQuery;  // the object list's query, "use" lines in front
};

// The option change for `word` (trimmed by the caller) on a server of `kind` and `version`
// (normalised) whose current database is `database`.
GlobalViewOption ApplyGlobalViewOption(const std::string& kind, int version, const std::string& word,
                                       const std::string& database);
