#include "common/odbc/cellformat.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "platform/text/strings.h"

namespace {

bool IntegerTypeName(const std::string& typeName) {
    static const char* const kNames[] = {"INT",  "INTEGER", "SMALLINT", "TINYINT", "BIGINT",   "MEDIUMINT",
                                         "INT2", "INT4",    "INT8",     "SERIAL",  "BIGSERIAL"};
    std::string upper = UpperCase(typeName);
    std::string word;
    for (size_t i = 0; i <= upper.size(); ++i) {
        char c = i < upper.size() ? upper[i] : ' ';
        if (c == ' ' || c == '(' || c == ')') {
            for (const char* name : kNames) {
                if (word == name) return true;
            }
            word.clear();
        } else {
            word += c;
        }
    }
    return false;
}

}  // namespace

bool IsIntegerColumn(const ColumnInfo& column) {
    switch (column.sqlType) {
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIGINT:
            return true;
        default:
            return IntegerTypeName(column.typeName);
    }
}

bool IsFixedCharColumn(const ColumnInfo& column) {
    return column.sqlType == SQL_CHAR || column.sqlType == SQL_WCHAR;
}

std::string FormatCell(const ColumnInfo& column, const OdbcValue& value) {
    if (!value) return "NULL";
    if (IsIntegerColumn(column)) {
        char text[48];
        const size_t length = AlignIntegerText(*value, IntegerColumnWidth(column), text);
        if (length > 0) return std::string(text, length);
    }
    return TrimRight(*value);
}

int IntegerColumnWidth(const ColumnInfo& column) {
    long long w =
        std::max<long long>(static_cast<long long>(std::min<unsigned long long>(column.size, 1000)),
                            static_cast<long long>(Trim(column.name).size()));
    if (w <= 5) return 5;
    if (w <= 14) return static_cast<int>(w);
    return 18;
}

size_t FormatIntegerText(long long n, int width, char* out) {
    char digits[24];
    const size_t count = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, n).ptr - digits);
    const size_t pad = width > static_cast<int>(count) ? static_cast<size_t>(width) - count : 0;
    std::memset(out, ' ', pad);
    std::memcpy(out + pad, digits, count);
    return pad + count;
}

size_t AlignIntegerText(std::string_view text, int width, char* out) {
    // Only the written form: an optional minus, then up to 19 digits without a leading zero, or a
    // lone "0". Any other text ('007', '-0', '+5' in SQLite's untyped column) is a value of its own.
    const size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
    const size_t digits = text.size() - sign;
    bool written = digits >= 1 && digits <= 19 && (text[sign] != '0' || (digits == 1 && sign == 0));
    for (size_t i = sign; written && i < text.size(); ++i) written = text[i] >= '0' && text[i] <= '9';
    if (!written) return 0;
    const size_t pad = width > static_cast<int>(text.size()) ? static_cast<size_t>(width) - text.size() : 0;
    std::memset(out, ' ', pad);
    std::memcpy(out + pad, text.data(), text.size());
    return pad + text.size();
}

bool ParseIntegerText(std::string_view text, long long& value) {
    size_t b = 0, e = text.size();
    while (b < e && text[b] == ' ') ++b;
    while (e > b && text[e - 1] == ' ') --e;
    if (b == e) return false;
    bool negative = text[b] == '-';
    size_t i = (text[b] == '-' || text[b] == '+') ? b + 1 : b;
    if (i == e || e - i > 19) return false;
    unsigned long long magnitude = 0;
    for (size_t k = i; k < e; ++k) {
        if (text[k] < '0' || text[k] > '9') return false;
        magnitude = magnitude * 10 + static_cast<unsigned>(text[k] - '0');
    }
    if (magnitude > (negative ? 9223372036854775808ull : 9223372036854775807ull)) return false;
    value = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
    return true;
}
