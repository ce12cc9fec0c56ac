#include "repository/columnvalue.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "repository/enginetext.h"

namespace kvo {

ColumnKind ColumnDef::Kind() const {
    if (SameText(type, "char")) return ColumnKind::kChar;
    if (SameText(type, "int")) return ColumnKind::kInt;
    if (SameText(type, "double") || SameText(type, "float")) return ColumnKind::kNumber;
    return ColumnKind::kOther;
}

bool StoredCell(const ColumnDef& column, const WrittenValue& written, std::string& cell,
                std::string& message) {
    const ColumnKind kind = column.Kind();
    // A char value in double quotes is stored as written, blanks and quotes included.
    const std::string value = kind == ColumnKind::kChar && written.quoted ? written.text : Trim(written.text);
    const std::string& name = column.name;
    if (!written.quoted && SameText(value, "null")) {
        if (column.notNull) {
            message = "Column does not accept null values for " + name + "-->" + value;
            return false;
        }
        cell = kind == ColumnKind::kChar ? "\"\"" : "";
        return true;
    }
    if (kind == ColumnKind::kChar) {
        if (static_cast<long>(value.size()) > column.length) {
            message = "Column value exceeds limit for " + name + "->" + value;
            return false;
        }
        if (!written.quoted && (StartsWith(value, "'") || EndsWith(value, "'"))) {
            message = "char column value must be enclosed within double quotes " + name + "->" + value;
            return false;
        }
    } else if (kind == ColumnKind::kInt) {
        if (static_cast<long>(value.size()) > column.length) {
            message = "Column value exceeds limit for " + name + "-->" + value;
            return false;
        }
        if (!IsInt32(value)) {
            message = "invalid int value " + name + "-->" + value;
            return false;
        }
    } else if (kind == ColumnKind::kNumber && !value.empty()) {
        // A text no condition could compare would make the row unreachable by any where clause.
        double number = 0;
        if (!NumberOfText(value, number)) {
            message = "invalid " + LowerCase(column.type) + " value " + name + "-->" + value;
            return false;
        }
    }
    if (column.notNull && value.empty()) {
        message = "Column does not accept null values for " + name + "-->" + value;
        return false;
    }
    if (HoldsSeparator(value)) {
        message = "Column value holds the separator ~ for " + name + "-->" + value;
        return false;
    }
    // A record is one line: a line break would end the row there.
    if (value.find_first_of("\r\n") != std::string::npos) {
        message = "Column value holds a line break for " + name;
        return false;
    }
    cell = kind == ColumnKind::kChar ? "\"" + value + "\"" : value;
    return true;
}

std::string RowShape(std::string_view row, const std::vector<ColumnKind>& columns) {
    // One pass over the cells, from separator to separator.
    size_t values = 0;
    bool cut = false;
    size_t start = 0;
    auto cell = [&](size_t end) {
        if (values < columns.size() && columns[values] == ColumnKind::kChar &&
            (end - start < 2 || row[start] != '"' || row[end - 1] != '"'))
            cut = true;
        ++values;
        start = end + 1;
    };
    ForEachPlaceOf(row, '~', cell);
    cell(row.size());
    if (values < columns.size())
        return "holds " + std::to_string(values) + " of its " + std::to_string(columns.size()) + " values";
    if (values == columns.size() && cut) return "holds a value cut short";
    return {};
}

std::string CharOfCell(const std::string& cell) {
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') return cell.substr(1, cell.size() - 2);
    return cell;
}

bool IntOfText(std::string_view t, long long& value) {
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= 32) t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= 32) t.remove_suffix(1);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty() || t.size() > 18) return false;
    long long v = 0;
    for (const char c : t) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    value = negative ? -v : v;
    return true;
}

bool NumberOfText(const std::string& text, double& value) {
    const std::string t = Trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    value = std::strtod(t.c_str(), &end);
    return end == t.c_str() + t.size() && std::isfinite(value);
}

}  // namespace kvo
