#include "common/session/drivers.h"

#include <gtest/gtest.h>

TEST(ClassifyDriverNames, MarkersRolesAndSettings) {
    DriverChoice none;
    DriverChoice c =
        ClassifyDriverNames({"Adaptive Server Enterprise", "SQL Server", "Oracle in OraHome92"}, none);
    EXPECT_EQ(c.ase, "Adaptive Server Enterprise");
    EXPECT_EQ(c.mss, "SQL Server");
    EXPECT_EQ(c.ora, "Oracle in OraHome92");

    // "SQL " inside a longer word is no SQL Server driver any more.
    c = ClassifyDriverNames({"SQL Server", "PostgreSQL Unicode", "MySQL ODBC 8.0 Driver"}, none);
    EXPECT_EQ(c.mss, "SQL Server");
    c = ClassifyDriverNames({"ODBC Driver 18 for SQL Server", "Oracle SQL driver"}, none);
    EXPECT_EQ(c.mss, "Oracle SQL driver");
    EXPECT_EQ(c.ora, "");
    c = ClassifyDriverNames(
        {"Sybase ASE ODBC Driver", "Adaptive Server Enterprise", "Native Client", "Driver for ORACLE"},
        none);
    EXPECT_EQ(c.ase, "Adaptive Server Enterprise");
    EXPECT_EQ(c.ora, "");

    // Linux drivers match no marker; the settings name them.
    DriverChoice settings{"FreeTDS", "FreeTDS", ""};
    c = ClassifyDriverNames({"FreeTDS", "PostgreSQL Unicode", "Oracle in XE"}, settings);
    EXPECT_EQ(c.ase, "FreeTDS");
    EXPECT_EQ(c.mss, "FreeTDS");
    EXPECT_EQ(c.ora, "Oracle in XE");
}
