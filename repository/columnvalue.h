// One rule for the values of a column: how insert and update store a written value, and how a stored
// cell reads back for a comparison. Pure functions over plain data; safe from any thread.
#pragma once

#include <string>
#include <vector>

namespace kvo {

enum class ColumnKind { kChar, kInt, kNumber, kOther };

struct ColumnDef {
    std::string name;
    std::string type;  // as the catalogue holds it ("char", "int", "FLOAT", ...)
    int length = 0;
    bool notNull = false;
    ColumnKind Kind() const;
};

// A value as an insert's list or an update's set clause wrote it.
struct WrittenValue {
    std::string text;     // without its quotes when quoted
    bool quoted = false;  // in double quotes
};

// The cell stored for `value` in `column`, or false with the refusal in `message`. An unquoted NULL
// (any case) is the empty value: refused for a not null column.
bool StoredCell(const ColumnDef& column, const WrittenValue& value, std::string& cell, std::string& message);

// A char cell's text: the stored quotes removed.
std::string CharOfCell(const std::string& cell);
// A whole number: optional sign and up to 18 digits.
bool IntOfText(const std::string& text, long long& value);
// A finite decimal number, blanks around it allowed.
bool NumberOfText(const std::string& text, double& value);

}  // namespace kvo
