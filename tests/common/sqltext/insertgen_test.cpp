// The INSERT builder shared by the table export and the SQL window's generator.
#include "common/sqltext/insertgen.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

TEST(InsertColumnQuery, PerKindWithLiteralsForNames) {
    EXPECT_EQ(InsertColumnQuery("ORA", "", "APP", "DEPT"),
              (Lines{"select column_name,data_type,column_id", "from all_tab_cols ", "where owner = 'APP'",
                     "and table_name ='DEPT' ", "order by column_id;"}));
    const Lines ase = InsertColumnQuery("SYB", "pubs2", "dbo", "o'emp");
    ASSERT_EQ(ase.size(), 13u);
    EXPECT_EQ(ase[0], "use pubs2");
    EXPECT_EQ(ase[3], "From pubs2..syscolumns a,pubs2..systypes b,pubs2..sysobjects c ");
    EXPECT_EQ(ase[5], "and user_name(c.uid) = 'dbo'");
    EXPECT_EQ(ase[6], "and c.name = 'o''emp' and a.usertype <= 100 ");
    EXPECT_EQ(ase[12], "and c.name = 'o''emp' and b.type = v.low and v.type ='J' order by 3");
    EXPECT_EQ(InsertColumnQuery("SQL", "my db", "dbo", "t")[3],
              "From [my db]..syscolumns a,[my db]..systypes b,[my db]..sysobjects c ");
}

TEST(InsertValueItem, ByColumnType) {
    struct Case {
        std::string type, columnType, value;
        bool isNull;
        std::string item;
    } cases[] = {
        {"SYB", "varchar", "O'Brien", false, "'O''Brien'"},
        {"SYB", "varchar", "NULL", true, "NULL"},
        {"SYB", "int", "NULL", true, "NULL"},
        {"SYB", "int", "", false, "0"},
        {"SYB", "int", "42", false, "42"},
        {"SYB", "bit", "1", false, "1"},
        {"SYB", "bit", "0", false, "0"},
        {"SQL", "bit", "True", false, "1"},
        {"SYB", "varbinary", "0x0A", false, "strtobin('0x0A')"},
        {"SYB", "datetime", "Jan 1 2024", false, "'Jan 1 2024'"},
        {"ORA", "DATE", "01-02-2024 10:00:00 AM", false,
         "TO_DATE('01-02-2024 10:00:00','MM-DD-YYYY HH:MI:SS AM')"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InsertValueItem(c.type, c.columnType, c.value, c.isNull), c.item)
            << c.columnType << c.value;
}

}  // namespace
