#include "common/session/roles.h"

namespace {

bool IsBreak(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

bool HasDbaRole(const std::string& roleSlot) {
    const std::string word = "DBA";
    for (size_t at = roleSlot.find(word); at != std::string::npos; at = roleSlot.find(word, at + 1)) {
        const size_t end = at + word.size();
        if ((at == 0 || IsBreak(roleSlot[at - 1])) && (end == roleSlot.size() || IsBreak(roleSlot[end])))
            return true;
    }
    return false;
}
