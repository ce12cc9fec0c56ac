// How a name reaches an ASE system procedure: a regular identifier stays bare, as the procedures
// have always been called; any other name (a blank, a quote, a leading digit) goes in as a literal,
// so it cannot end the argument list. Pure; thread-safe.
#pragma once

#include <string>

#include "common/sqltext/sqltext.h"

inline std::string AseNameArg(const std::string& name) {
    return !name.empty() && QuoteIdentifier("SYB", name) == name ? name : QuotedStr(name);
}
