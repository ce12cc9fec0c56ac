/*
 * Adapts the shared password scrambling to definitions, with their own length limit when storing
 * and a fallback when reading.
 */
#include "common/session/bnrpassword.h"

#include "common/session/password.h"

Status ScrambleDefinitionPassword(const std::string& clear, const std::string& alphabet,
                                  std::string& stored) {
    return ScramblePassword(clear, alphabet, kMaxDefinitionPasswordLength, stored);
}

std::string DefinitionPassword(const DumpLoadDefinition& def, const std::string& alphabet) {
    const std::optional<std::string> kept = TryUnscramblePassword(def.storedPassword, alphabet);
    // A failed unscramble and an empty result both fall through to orapass.
    if (kept && !kept->empty()) return *kept;
    return def.orapass;
}
