// The password of an Oracle export or import definition in the stored form of the data sources'
// passwords (password.h), for its row of qj_bnr_orapw (bnrdefinitions.h). Definitions saved before
// that table kept it in clear in orapass, and still give it from there. Used by the backup window
// and the job agent.
// Threading: pure but for the random draw of the scrambling; any thread.
#pragma once

#include <string>

#include "common/kvo/bnrdefinitions.h"
#include "platform/text/status.h"

// The stored form of `clear` (empty for an empty password). Refused, with a message for the user,
// beyond Oracle's 30 characters or with a character outside the alphabet.
Status ScrambleDefinitionPassword(const std::string& clear, const std::string& alphabet,
                                  std::string& stored);
// The password of its row, else the clear orapass of an older definition, else empty.
std::string DefinitionPassword(const DumpLoadDefinition& def, const std::string& alphabet);
