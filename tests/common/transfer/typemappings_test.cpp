// The members' default datatype pairs and the three lookup modes, the last matching pair winning.
#include "common/transfer/typemappings.h"

#include <gtest/gtest.h>

namespace {

using M = TransferMember;

// One lookup: member, sourceKind and table select the list of pairs, then type is looked up in it
// with mode. The mode is set by hand rather than taken from MappingModeFor, so a row can try any
// mode on any list.
struct MapCase {
    const char* name;
    M member;
    const char* sourceKind;
    MappingTable table;
    MapMode mode;
    // Compared whole and with its case, so a length belongs to the name: "RAW(8)" is found as it
    // stands, while "int" and "NUMBER(10)" expect no match.
    const char* type;
    const char* expected;  // nullptr: no pair matches
};

// The modes differ on the same input: Migration's SYB list gives VARCHAR2 for VARCHAR in Forward,
// but VARCHAR itself in Validate. Each Validate row that matches expects the very name it asked
// for, so that mode tests whether a type is known rather than translating it. The Reverse rows
// start from Oracle's name and expect the other side's.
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

// Holds no state: it exists to tie the MapCase parameter to TEST_P, and each case builds its own
// list of pairs.
class MapDataTypeTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(MapDataTypeTest, MapsOrKeepsTheResult) {
    const MapCase& c = GetParam();
    const std::vector<std::string> pairs = InitTypeMappings(c.member, c.sourceKind, c.table);
    // A value no mapping yields, so that a failed lookup can be shown to leave the caller's result
    // untouched.
    std::string result = "previous";
    const bool found = MapDataType(pairs, c.type, c.mode, result);
    // Tests the pointer, not the text: nullptr selects the branch that expects no match.
    if (c.expected) {
        EXPECT_TRUE(found);
        EXPECT_EQ(result, c.expected);
    } else {
        EXPECT_FALSE(found);
        EXPECT_EQ(result, "previous");
    }
}

// The row's name becomes the last part of the test's name, as in
// Cases/MapDataTypeTest.MapsOrKeepsTheResult/EtlTextIsLong. GoogleTest needs these names unique
// and free of blanks and punctuation, so a new row must keep to that.
INSTANTIATE_TEST_SUITE_P(Cases, MapDataTypeTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Position matters because a later pair overrides an earlier one for the same type: inserting or
// moving a pair can change a lookup without changing the pair's own text.
TEST(TypeMappingsTest, ListsKeepTheirOrderAndLength) {
    const auto run = InitTypeMappings(M::Rebuild, "SYB", MappingTable::Run);
    // An ASSERT, since the indexes below reach up to 22 and would read past the end of a shorter
    // list.
    ASSERT_EQ(run.size(), 23u);
    EXPECT_EQ(run[2], "DATE,DATE");
    // Next to last, with only the IMAGE pair after it, so this pair decides the TEXT lookup in
    // RebuildRunTextForwardLastWins and gives CLOB.
    EXPECT_EQ(run[21], "TEXT,CLOB");
    EXPECT_EQ(run[22], "IMAGE,BLOB");
    // Two pairs fewer than the Run list's 23; NUMERICN is one type the Run list knows and this one
    // does not, as the cases above check.
    EXPECT_EQ(InitTypeMappings(M::Rebuild, "SYB", MappingTable::WindowCreation).size(), 21u);
    // Without a third argument the table is the function's default.
    EXPECT_EQ(InitTypeMappings(M::Etl, "SQL").size(), 17u);
    EXPECT_EQ(InitTypeMappings(M::Installer, "ORA").size(), 17u);
    const auto oraRun = InitTypeMappings(M::Rebuild, "ORA", MappingTable::Run);
    ASSERT_EQ(oraRun.size(), 14u);
    EXPECT_EQ(oraRun[3], "DATE,DATETIME");
    EXPECT_EQ(InitTypeMappings(M::Migration, "ORA")[3], "DATETIME,DATE");
    EXPECT_EQ(InitTypeMappings(M::Etl, "ORA").size(), 11u);
}

// The mode depends on the member as well as on the two kinds: from Oracle to Sybase, Migration
// reads its pairs in reverse while Etl reads them forward. Two kinds that are both not Oracle,
// equal or not, give Validate here. Long and short kind names both appear as input.
TEST(TypeMappingsTest, ModesByKindsAndMissingTexts) {
    EXPECT_EQ(MappingModeFor(M::Migration, "ORACLE", "SYBASE"), MapMode::Reverse);
    EXPECT_EQ(MappingModeFor(M::Etl, "ORA", "SYB"), MapMode::Forward);
    EXPECT_EQ(MappingModeFor(M::Migration, "SQLSERVER", "SYBASE"), MapMode::Validate);
    EXPECT_EQ(MappingModeFor(M::Migration, "SYBASE", "ORACLE"), MapMode::Forward);
    EXPECT_EQ(MappingModeFor(M::Rebuild, "SYB", "SYB"), MapMode::Validate);
    // The leading dashes belong to Rebuild's text; Etl's has none.
    EXPECT_EQ(MappingNotFoundText(M::Rebuild, "DATETIMN"), "----Mapping not found for datatype DATETIMN");
    EXPECT_EQ(MappingNotFoundText(M::Etl, "X"), "Mapping not found for datatype X");
}

// The ETL's target scripts over each common type: the type that holds every value of the source's,
// per pair of kinds and target version, or the reason none does.
struct FaithfulCase {
    const char* source;  // kind
    const char* type;
    // For SQL Server's and ASE's two-byte character types the count is halved: nvarchar of 80
    // becomes NVARCHAR2(40), while varchar of 40 stays 40. A length of -1 is SQL Server's mark for
    // a (max) type and leads to CLOB or NCLOB.
    const char* length;  // as the catalogue gives it (bytes)
    // Empty means the catalogue gives none, which is not the same as zero: a NUMBER with neither
    // precision nor scale is refused, but with scale "0" it becomes NUMERIC(38,0).
    const char* precision;
    // Oracle allows a scale below zero or above the precision, so the precision is widened: 5
    // digits at scale -2 need 5 + 2 = 7 places, NUMERIC(7,0), and 3 digits at scale 5 need
    // NUMERIC(5,5).
    const char* scale;
    const char* target;
    // The target's version, numbered in its own way per kind. It can change the answer: a CLOB
    // goes to NVARCHAR(max) at SQL 20080 but to NTEXT at 20000.
    int version;
    const char* expected;  // the target type, or "!" + why there is none
};

// The expected sizes follow from the largest source value. An int has up to 10 digits, so
// NUMBER(10); money has 15 before the point and 4 after, so NUMBER(19,4); an unsigned int passes
// the signed int's limit, so BIGINT. The nchar rows step through the limits: 3000 bytes are 1500
// characters, too many for NCHAR but not for NVARCHAR2.
const FaithfulCase kFaithful[] = {
    {"SYB", "int", "4", "", "", "ORA", 190, "NUMBER(10)"},
    {"SYB", "bigint", "8", "", "", "ORA", 190, "NUMBER(19)"},
    {"SQL", "tinyint", "1", "", "", "ORA", 190, "NUMBER(3)"},
    {"SYB", "numeric", "9", "18", "4", "ORA", 190, "NUMBER(18,4)"},
    {"SYB", "money", "8", "", "", "ORA", 190, "NUMBER(19,4)"},
    {"SQL", "float", "8", "", "", "ORA", 190, "BINARY_DOUBLE"},
    {"SQL", "real", "4", "", "", "ORA", 190, "BINARY_FLOAT"},
    {"SYB", "bit", "1", "", "", "ORA", 190, "NUMBER(1)"},
    // Characters, not bytes: ten letters beyond ASCII fit an AL32UTF8 database's column too.
    {"SYB", "varchar", "40", "", "", "ORA", 190, "VARCHAR2(40 CHAR)"},
    {"SYB", "char", "10", "", "", "ORA", 190, "CHAR(10 CHAR)"},
    {"SQL", "varchar", "10", "", "", "ORA", 92, "VARCHAR2(10 CHAR)"},
    // NCHAR holds 1000 characters (ORA-00910), NVARCHAR2 2000; past them NCLOB.
    {"SQL", "nchar", "2000", "", "", "ORA", 190, "NCHAR(1000)"},
    {"SQL", "nchar", "3000", "", "", "ORA", 190, "NVARCHAR2(1500)"},
    {"SQL", "nvarchar", "4000", "", "", "ORA", 190, "NVARCHAR2(2000)"},
    {"SYB", "unichar", "5000", "", "", "ORA", 190, "NCLOB"},
    {"SQL", "nvarchar", "80", "", "", "ORA", 190, "NVARCHAR2(40)"},
    {"SQL", "nvarchar", "-1", "", "", "ORA", 190, "NCLOB"},
    {"SQL", "varchar", "-1", "", "", "ORA", 190, "CLOB"},
    {"SYB", "univarchar", "40", "", "", "ORA", 190, "NVARCHAR2(20)"},
    {"SYB", "text", "16", "", "", "ORA", 190, "CLOB"},
    {"SYB", "unitext", "16", "", "", "ORA", 190, "NCLOB"},
    {"SYB", "varbinary", "255", "", "", "ORA", 190, "RAW(255)"},
    {"SYB", "binary", "16", "", "", "ORA", 190, "RAW(16)"},
    {"SYB", "image", "16", "", "", "ORA", 190, "BLOB"},
    {"SQL", "datetime", "8", "", "", "ORA", 190, "TIMESTAMP(3)"},
    {"SYB", "smalldatetime", "4", "", "", "ORA", 190, "DATE"},
    {"SQL", "date", "3", "", "", "ORA", 190, "DATE"},
    {"SQL", "datetime2", "8", "27", "7", "ORA", 190, "TIMESTAMP(7)"},
    {"SQL", "datetimeoffset", "10", "34", "7", "ORA", 190, "TIMESTAMP(7) WITH TIME ZONE"},
    {"SQL", "uniqueidentifier", "16", "", "", "ORA", 190, "CHAR(36)"},
    {"SQL", "time", "5", "16", "7", "ORA", 190, "!Oracle holds no time of day without its date"},
    {"ORA", "NUMBER", "22", "", "", "SQL", 20080,
     "!a NUMBER without precision holds 38 digits wherever its point stands, which no exact type fixes and "
     "a float rounds"},
    {"ORA", "NUMBER", "22", "", "", "SYB", 157,
     "!a NUMBER without precision holds 38 digits wherever its point stands, which no exact type fixes and "
     "a float rounds"},
    {"ORA", "NUMBER", "22", "", "0", "SQL", 20080, "NUMERIC(38,0)"},
    {"ORA", "NUMBER", "22", "10", "2", "SYB", 157, "NUMERIC(10,2)"},
    {"ORA", "NUMBER", "22", "3", "5", "SQL", 20080, "NUMERIC(5,5)"},
    {"ORA", "NUMBER", "22", "5", "-2", "SQL", 20080, "NUMERIC(7,0)"},
    {"ORA", "FLOAT", "22", "126", "", "SQL", 20080, "!it holds more digits than a float keeps"},
    {"ORA", "BINARY_DOUBLE", "8", "", "", "SQL", 20080, "FLOAT"},
    {"ORA", "VARCHAR2", "40", "", "", "SQL", 20080, "NVARCHAR(40)"},
    {"ORA", "CHAR", "10", "", "", "SQL", 20080, "NCHAR(10)"},
    {"ORA", "NVARCHAR2", "80", "", "", "SYB", 157, "UNIVARCHAR(80)"},
    {"ORA", "VARCHAR2", "40", "", "", "SYB", 157, "UNIVARCHAR(40)"},
    {"ORA", "CLOB", "4000", "", "", "SQL", 20080, "NVARCHAR(max)"},
    {"ORA", "CLOB", "4000", "", "", "SQL", 20000, "NTEXT"},
    {"ORA", "CLOB", "4000", "", "", "SYB", 157, "UNITEXT"},
    {"ORA", "CLOB", "4000", "", "", "SYB", 125, "!ASE before 15.0 holds no Unicode text of its size"},
    {"ORA", "BLOB", "4000", "", "", "SQL", 20080, "VARBINARY(max)"},
    {"ORA", "BLOB", "4000", "", "", "SYB", 157, "IMAGE"},
    {"ORA", "RAW", "16", "", "", "SYB", 157, "VARBINARY(16)"},
    {"ORA", "DATE", "7", "", "", "SQL", 20080, "DATETIME2(0)"},
    {"ORA", "DATE", "7", "", "", "SYB", 157, "DATETIME"},
    {"ORA", "TIMESTAMP(6)", "11", "", "6", "SQL", 20080, "DATETIME2(6)"},
    {"ORA", "TIMESTAMP(6)", "11", "", "6", "SYB", 157, "BIGDATETIME"},
    {"ORA", "TIMESTAMP(6)", "11", "", "6", "SQL", 20000,
     "!its fraction of a second is finer than datetime keeps"},
    {"ORA", "TIMESTAMP(9)", "11", "", "9", "SQL", 20080,
     "!its fraction of a second is finer than datetime2 keeps"},
    {"ORA", "TIMESTAMP(6) WITH TIME ZONE", "13", "", "6", "SQL", 20080, "DATETIMEOFFSET(6)"},
    {"ORA", "TIMESTAMP(6) WITH TIME ZONE", "13", "", "6", "SYB", 157, "!ASE holds no time zone offset"},
    {"SQL", "nvarchar", "80", "", "", "SYB", 157, "UNIVARCHAR(40)"},
    {"SQL", "datetime2", "8", "27", "3", "SYB", 157, "BIGDATETIME"},
    {"SQL", "datetime2", "8", "27", "7", "SYB", 157, "!its fraction of a second is finer than ASE keeps"},
    {"SQL", "bigint", "8", "", "", "SYB", 125, "NUMERIC(19,0)"},
    {"SQL", "varchar", "-1", "", "", "SYB", 157, "TEXT"},
    {"SYB", "unitext", "16", "", "", "SQL", 20080, "NVARCHAR(max)"},
    {"SYB", "bigdatetime", "8", "", "", "SQL", 20080, "DATETIME2(6)"},
    {"SYB", "unsigned int", "4", "", "", "SQL", 20080, "BIGINT"},
    {"SYB", "money", "8", "", "", "SQL", 20080, "MONEY"},
    {"SYB", "varchar", "20", "", "", "SYB", 157, "VARCHAR(20)"},
};

// Runs all rows in one test with EXPECT checks, so one failing row does not hide the others; the
// label in each message tells which row it was.
TEST(FaithfulColumnTypeTest, EachCommonTypeHoldsEveryValueOrIsNamed) {
    for (const FaithfulCase& c : kFaithful) {
        const ColumnType source =
            CatalogueColumnType(c.source, c.type, c.length, c.precision, c.scale, 0, 2);
        // Declared inside the loop so that neither a type nor a reason is left over from the
        // previous row.
        ColumnType target;
        std::string why;
        const bool held = FaithfulColumnType(c.source, source, c.target, c.version, target, why);
        const std::string what = std::string(c.source) + " " + c.type + " -> " + c.target;
        // The marker is not part of the reason, hence the + 1 when the rest is compared with why.
        if (c.expected[0] == '!') {
            EXPECT_FALSE(held) << what;
            EXPECT_EQ(why, c.expected + 1) << what;
        } else {
            EXPECT_TRUE(held) << what << ": " << why;
            // The type is written out in the target's own syntax before comparing, so this checks
            // FaithfulColumnType and ColumnTypeSql together.
            EXPECT_EQ(ColumnTypeSql(c.target, target), c.expected) << what;
        }
    }
}

// CatalogueDefault reduces a stored default to its bare expression; CarriedDefault then takes such
// an expression to another kind of server, or returns false.
TEST(FaithfulColumnTypeTest, DefaultsAsTheirCataloguesHoldThemAndCarried) {
    EXPECT_EQ(CatalogueDefault("DEFAULT  getdate()"), "getdate()");
    EXPECT_EQ(CatalogueDefault("create default d_zero as 0"), "0");
    // Nested wrapping parentheses all go, not just the outer pair.
    EXPECT_EQ(CatalogueDefault("((0))"), "0");
    // Only the wrapping pair goes; the call's own parentheses stay.
    EXPECT_EQ(CatalogueDefault("(getdate())"), "getdate()");
    EXPECT_EQ(CatalogueDefault("('a')"), "'a'");
    // The first and last parentheses are not a pair here: removing them would leave "1)+(2", so
    // the text must stay whole.
    EXPECT_EQ(CatalogueDefault("(1)+(2)"), "(1)+(2)");
    EXPECT_EQ(CatalogueDefault("SYSDATE "), "SYSDATE");
    std::string carried;
    EXPECT_TRUE(CarriedDefault("SQL", "getdate()", "ORA", carried));
    EXPECT_EQ(carried, "SYSDATE");
    EXPECT_TRUE(CarriedDefault("ORA", "SYSDATE", "SYB", carried));
    EXPECT_EQ(carried, "getdate()");
    // The doubled quote is the same escape on both sides, so the literal is carried unchanged.
    EXPECT_TRUE(CarriedDefault("SYB", "'it''s'", "ORA", carried));
    EXPECT_EQ(carried, "'it''s'");
    EXPECT_TRUE(CarriedDefault("SYB", "-1.5", "ORA", carried));
    // The same function is accepted from SYB to SQL and refused towards ORA just below, so the
    // answer depends on the target as well as on the expression.
    EXPECT_TRUE(CarriedDefault("SYB", "suser_name()", "SQL", carried));
    EXPECT_FALSE(CarriedDefault("SYB", "suser_name()", "ORA", carried));
}

}  // namespace
