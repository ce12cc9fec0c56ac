#include "common/session/drivers.h"

#include <gtest/gtest.h>

#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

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

    // FreeTDS's driver, as Debian's tdsodbc registers it, serves ASE and SQL Server unless a
    // vendor's driver is listed.
    c = ClassifyDriverNames({"FreeTDS", "PostgreSQL ANSI", "SQLite3"}, none);
    EXPECT_EQ(c.ase, "FreeTDS");
    EXPECT_EQ(c.mss, "FreeTDS");
    EXPECT_EQ(c.ora, "");
    c = ClassifyDriverNames({"FreeTDS", "Adaptive Server Enterprise"}, none);
    EXPECT_EQ(c.ase, "Adaptive Server Enterprise");
    EXPECT_EQ(c.mss, "FreeTDS");
    EXPECT_NE(MissingDriverText("AseDriver").find("AseDriver"), std::string::npos);

    // The settings name any driver.
    DriverChoice settings{"FreeTDS", "FreeTDS", ""};
    c = ClassifyDriverNames({"FreeTDS", "PostgreSQL Unicode", "Oracle in XE"}, settings);
    EXPECT_EQ(c.ase, "FreeTDS");
    EXPECT_EQ(c.mss, "FreeTDS");
    EXPECT_EQ(c.ora, "Oracle in XE");
}

// Name, library and version come from the one driver chosen per kind; a driver that states no
// version (usual with unixODBC) counts as an ODBC 3 driver.
TEST(ReadDriverVersions, TheChosenDriversWithTheirLibrariesAndVersions) {
    TempDir tmp("velmora-drivers-");
    ScopedEnv registry("VELMORA_REGISTRY", tmp / "registry.ini");
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server", "Oracle in XE",
                                "PostgreSQL Unicode", "MySQL ODBC 8.0 Driver"});
    const struct {
        std::string ase, ora, expectAse, expectOra;
    } cases[] = {{"", "09.00", "03.00", "09.00"}, {"03.51", "", "03.51", "09.00"}};
    for (const auto& c : cases) {
        if (!c.ase.empty()) stub.SetDriverKey("Adaptive Server Enterprise", "DriverODBCVer", c.ase);
        if (!c.ora.empty()) stub.SetDriverKey("Oracle in XE", "DriverODBCVer", c.ora);
        DriverVersions v;
        ASSERT_TRUE(ReadDriverVersions(v).ok());
        EXPECT_EQ(v.ase, c.expectAse);
        EXPECT_EQ(v.ora, c.expectOra);
        EXPECT_EQ(v.names.ase, "Adaptive Server Enterprise");
        EXPECT_EQ(v.names.mss, "SQL Server");
        EXPECT_EQ(v.names.ora, "Oracle in XE");
        for (const std::string* file : {&v.files.ase, &v.files.mss, &v.files.ora})
            EXPECT_EQ(*file, odbcstub::DriverPath());
    }
    std::vector<std::string> names;
    ASSERT_TRUE(ListOdbcDrivers(names).ok());
    EXPECT_EQ(names.back(), "MySQL ODBC 8.0 Driver");
}
