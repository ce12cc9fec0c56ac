#include "explorer/sessionlookup.h"

#include <sstream>

#include "platform/text/strings.h"

bool RoleHasDba(const std::string& roles) {
    std::istringstream words(UpperCase(roles));
    std::string word;
    while (words >> word)
        if (word == "DBA") return true;
    return false;
}
