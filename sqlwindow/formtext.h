// Small helpers the SQL window's forms share: text into Qt, a message box, the server kind test.
// User-interface thread for Say; the others are pure.
#pragma once

#include <QString>
#include <string>

#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline void Say(const std::string& text) { AppDialogs().ShowMessage(text); }
// The session's server type code ("ORA..." for Oracle).
inline bool IsOracle(const std::string& typeCode) { return UpperCase(typeCode.substr(0, 3)) == "ORA"; }
