// One rule for the values of a column: how insert and update store a written value, and how a stored
// cell reads back for a comparison. Pure functions over plain data; safe from any thread.
#pragma once

#include <string>
#include <string_view>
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

// What is wrong with the shape of a stored row (its cells after the table id) for its table's
// columns, as a NUL or a line break written into it would leave it: fewer values than columns ("holds
// 2 of its 3 values"), or as many with a char value not within its double quotes ("holds a value cut
// short"). Empty when it reads. A row with more values than columns (a value that held "~", stored by
// earlier engines) reads as it always did.
std::string RowShape(std::string_view row, const std::vector<ColumnKind>& columns);

// A char cell's text: the stored quotes removed.
std::string CharOfCell(const std::string& cell);
// A whole number: optional sign and up to 18 digits, blanks around it allowed.
bool IntOfText(std::string_view text, long long& value);
// A finite decimal number, blanks around it allowed.
bool NumberOfText(const std::string& text, double& value);

}  // namespace kvo
