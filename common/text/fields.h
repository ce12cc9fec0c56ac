// Splitting of one result line into its fields: repository and transfer rows ("~"), rows of a DBMS
// client's output ("^") and comma lists. Pure and thread-safe.
#pragma once

#include <string>

#include "platform/text/stringlist.h"

// Clears fields and adds the pieces of line between separators in order, then the text after the
// last separator: n separators give n + 1 fields, and an empty line one empty field. With trim every
// field loses blanks and control characters at both ends; without it fields are kept as they are.
void SplitFields(const std::string& line, const std::string& separator, StringList& fields,
                 bool trim = true);

// Clears fields and adds the cells of one "^"-separated client output row: a leading "^" is
// dropped; with trim each cell is trimmed on both sides, otherwise only its trailing blanks go; the
// last remainder is added unless, trimmed, it is empty or "^".
void SplitResultRow(const std::string& row, StringList& fields, bool trim = true,
                    const std::string& separator = "^");
