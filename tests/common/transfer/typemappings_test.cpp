// The members' default datatype pairs and the three lookup modes, the last matching pair winning.
#include "common/transfer/typemappings.h"

#include <gtest/gtest.h>

namespace {

using M = TransferMember;

struct MapCase {
    const char* name;
    M member;
    const char* sourceKind;
    MappingTable table;
    MapMode mode;
    const char* type;
    const char* expected;  // nullptr: no pair matches
};

const MapCase kCases[] = {
    {"EtlTextIsLong", M::Etl, "SYB", MappingTable::Run, MapMode::Forward, "TEXT", "LONG"},
    {"EtlBitIsVarchar2", M::Etl, "SYB", MappingTable::Run, MapMode::Forward, "BIT", "VARCHAR2(1)"},
    {"EtlVarbinaryIsRaw", M::Etl, "SQL", MappingTable::Run, MapMode::Forward, "VARBINARY", "RAW(8)"},
    {"InstallerTextIsClob", M::Installer, "SYB", MappingTable::Run, MapMode::Forward, "TEXT", "CLOB"},
    {"MigrationBitIsBit", M::Migration, "SYB", MappingTable::Run, MapMode::Forward, "BIT", "BIT"},
    {"RebuildRunTextForwardLastWins", M::Rebuild, "SYB", MappingTable::Run, MapMode::Forward, "TEXT",
     "CLOB"},
    {"RebuildValidateKeepsText", M::Rebuild, "SYB", MappingTable::Run, MapMode::Validate, "TEXT", "TEXT"},
    {"MigrationReverseDate", M::Migration, "ORA", MappingTable::Run, MapMode::Reverse, "DATE", "DATE"},
    {"MigrationReverseNumber", M::Migration, "ORA", MappingTable::Run, MapMode::Reverse, "NUMBER",
     "NUMERIC"},
    {"MigrationReverseChar", M::Migration, "ORA", MappingTable::Run, MapMode::Reverse, "CHAR", "VARCHAR"},
    {"MigrationReverseRaw", M::Migration, "ORA", MappingTable::Run, MapMode::Reverse, "RAW(8)",
     "TIMESTAMP"},
    {"MigrationVarcharForward", M::Migration, "SYB", MappingTable::Run, MapMode::Forward, "VARCHAR",
     "VARCHAR2"},
    {"MigrationVarcharValidate", M::Migration, "SYB", MappingTable::Run, MapMode::Validate, "VARCHAR",
     "VARCHAR"},
    {"LowerCaseMatchesNothing", M::Migration, "SYB", MappingTable::Run, MapMode::Validate, "int", nullptr},
    {"NoPrefixMatch", M::Etl, "ORA", MappingTable::Run, MapMode::Forward, "NUMBER(10)", nullptr},
    {"RebuildMissingDatetimn", M::Rebuild, "SYB", MappingTable::Run, MapMode::Validate, "DATETIMN",
     nullptr},
    {"RebuildWindowHasNoNumericn", M::Rebuild, "SYB", MappingTable::WindowCreation, MapMode::Validate,
     "NUMERICN", nullptr},
    {"RebuildRunHasNumericn", M::Rebuild, "SYB", MappingTable::Run, MapMode::Validate, "NUMERICN",
     "NUMERICN"},
    {"EtlOracleSourceForward", M::Etl, "ORA", MappingTable::Run, MapMode::Forward, "LONG", "TEXT"},
};

class MapDataTypeTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapDataTypeTest, MapsOrKeepsTheResult) {
    const MapCase& c = GetParam();
    const std::vector<std::string> pairs = InitTypeMappings(c.member, c.sourceKind, c.table);
    std::string result = "previous";
    const bool found = MapDataType(pairs, c.type, c.mode, result);
    if (c.expected) {
        EXPECT_TRUE(found);
        EXPECT_EQ(result, c.expected);
    } else {
        EXPECT_FALSE(found);
        EXPECT_EQ(result, "previous");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MapDataTypeTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TypeMappingsTest, ListsKeepTheirOrderAndLength) {
    const auto run = InitTypeMappings(M::Rebuild, "SYB", MappingTable::Run);
    ASSERT_EQ(run.size(), 23u);
    EXPECT_EQ(run[2], "DATE,DATE");
    EXPECT_EQ(run[21], "TEXT,CLOB");
    EXPECT_EQ(run[22], "IMAGE,BLOB");
    EXPECT_EQ(InitTypeMappings(M::Rebuild, "SYB", MappingTable::WindowCreation).size(), 21u);
    EXPECT_EQ(InitTypeMappings(M::Etl, "SQL").size(), 17u);
    EXPECT_EQ(InitTypeMappings(M::Installer, "ORA").size(), 17u);
    const auto oraRun = InitTypeMappings(M::Rebuild, "ORA", MappingTable::Run);
    ASSERT_EQ(oraRun.size(), 14u);
    EXPECT_EQ(oraRun[3], "DATE,DATETIME");
    EXPECT_EQ(InitTypeMappings(M::Migration, "ORA")[3], "DATETIME,DATE");
    EXPECT_EQ(InitTypeMappings(M::Etl, "ORA").size(), 11u);
}

TEST(TypeMappingsTest, ModesByKindsAndMissingTexts) {
    EXPECT_EQ(MappingModeFor(M::Migration, "ORACLE", "SYBASE"), MapMode::Reverse);
    EXPECT_EQ(MappingModeFor(M::Etl, "ORA", "SYB"), MapMode::Forward);
    EXPECT_EQ(MappingModeFor(M::Migration, "SQLSERVER", "SYBASE"), MapMode::Validate);
    EXPECT_EQ(MappingModeFor(M::Migration, "SYBASE", "ORACLE"), MapMode::Forward);
    EXPECT_EQ(MappingModeFor(M::Rebuild, "SYB", "SYB"), MapMode::Validate);
    EXPECT_EQ(MappingNotFoundText(M::Rebuild, "DATETIMN"), "----Mapping not found for datatype DATETIMN");
    EXPECT_EQ(MappingNotFoundText(M::Etl, "X"), "Mapping not found for datatype X");
}

}  // namespace
