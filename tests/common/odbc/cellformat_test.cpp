// Typed cell texts: integer columns right-aligned in the column's width, other texts trimmed.
#include <gtest/gtest.h>
#include <sqlext.h>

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

}  // namespace
