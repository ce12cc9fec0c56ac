// Typed cell texts: integer columns right-aligned in the column's width, other texts trimmed.
#include <gtest/gtest.h>
#include <sqlext.h>

#include <string>

#include "common/odbc/cellformat.h"

namespace {

TEST(Cells, IntegersRightAlignedDoublesAsText) {
    ColumnInfo quantity{"quantity", SQL_INTEGER, "int", 10, 0, Nullable::Yes};
    ColumnInfo total{"total_amount_due", SQL_SMALLINT, "smallint", 5, 0, Nullable::Yes};
    ColumnInfo big{"b", SQL_BIGINT, "bigint", 19, 0, Nullable::Yes};
    ColumnInfo ratio{"r", SQL_DOUBLE, "double", 15, 0, Nullable::Yes};
    ColumnInfo point{"p", SQL_VARCHAR, "point", 20, 0, Nullable::Yes};
    EXPECT_EQ(FormatCell(quantity, std::string("42")), "        42");
    EXPECT_EQ(FormatCell(total, std::string("7")), std::string(17, ' ') + "7");  // "%18d" beyond 14
    EXPECT_EQ(FormatCell(big, std::string("9000000000")), "        9000000000");
    EXPECT_EQ(FormatCell(quantity, std::nullopt), "NULL");
    EXPECT_EQ(FormatCell(ratio, std::string("2.75")), "2.75");
    EXPECT_EQ(FormatCell(point, std::string("(1,2) ")), "(1,2)");
}

// An integer's cell text is the driver's text right-aligned, when it is in the integer's written form;
// any other text (SQLite keeps '007' or '+5' in any column) is no integer to align and gives 0.
TEST(Cells, OnlyTheWrittenFormOfAnIntegerIsAligned) {
    struct Case {
        std::string text;
        int width;
        std::string cell;  // empty: not aligned, shown as the driver gave it
    };
    const Case cases[] = {
        {"42", 10, "        42"},
        {"0", 5, "    0"},
        {"-12", 0, "-12"},
        {"-12", 5, "  -12"},
        {"123456789012345678", 5, "123456789012345678"},
        {"1234567890123456789", 18, "1234567890123456789"},
        {"9223372036854775807", 0, "9223372036854775807"},
        {"-9223372036854775808", 0, "-9223372036854775808"},
        {"-0", 5, ""},
        {"007", 5, ""},
        {"+5", 5, ""},
        {" 12 ", 5, ""},
        {"12345678901234567890", 0, ""},
        {"", 5, ""},
        {"-", 5, ""},
        {"1.5", 5, ""},
        {"12a", 5, ""},
        {"- 1", 5, ""},
    };
    for (const Case& c : cases) {
        char out[48];
        const size_t length = AlignIntegerText(c.text, c.width, out);
        EXPECT_EQ(std::string(out, length), c.cell) << "'" << c.text << "' in " << c.width;
    }
    ColumnInfo quantity{"quantity", SQL_INTEGER, "int", 10, 0, Nullable::Yes};
    EXPECT_EQ(FormatCell(quantity, std::string("007")), "007");
    EXPECT_EQ(FormatCell(quantity, std::string("+5")), "+5");
}

}  // namespace
