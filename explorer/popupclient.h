// The object action window's client output and row splitting: dash lines, blank lines and row-count
// lines dropped, an ASE row freed of its "^" frame; a row cut at every "^" with every field trimmed
// (a leading "^" gives an empty first field, the last field is always kept).
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/text/stringlist.h"

std::vector<std::string> FilterPopupOutput(const std::vector<std::string>& raw,
                                           const std::string& typeCode);
void SplitPopupRow(const std::string& row, StringList& fields);
