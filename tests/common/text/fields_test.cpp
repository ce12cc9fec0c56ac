#include "common/text/fields.h"

#include <gtest/gtest.h>

namespace {

struct FieldsCase {
    std::string line;
    std::string separator;
    FieldTrim trim;
    std::vector<std::string> fields;
};

class SplitFieldsTest : public ::testing::TestWithParam<FieldsCase> {};

TEST_P(SplitFieldsTest, Splits) {
    const auto& c = GetParam();
    StringList fields{"stale"};
    SplitFields(c.line, c.separator, fields, c.trim);
    EXPECT_EQ(fields.Lines(), c.fields);
    EXPECT_EQ(SplitFields(c.line, c.separator, c.trim), c.fields);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitFieldsTest,
    ::testing::Values(FieldsCase{"a~b~c", "~", FieldTrim::All, {"a", "b", "c"}},
                      FieldsCase{"a~~c", "~", FieldTrim::All, {"a", "", "c"}},
                      FieldsCase{"a~b~", "~", FieldTrim::All, {"a", "b", ""}},
                      FieldsCase{"", "~", FieldTrim::All, {""}},
                      FieldsCase{"~", "~", FieldTrim::All, {"", ""}},
                      FieldsCase{" prod1 ~ ASE \t~ 15.7 ", "~", FieldTrim::All, {"prod1", "ASE", "15.7"}},
                      FieldsCase{" a ^ b ", "^", FieldTrim::None, {" a ", " b "}},
                      FieldsCase{" a ~ b ", "~", FieldTrim::AllButLast, {"a", " b "}},
                      FieldsCase{"x, y,z", ",", FieldTrim::All, {"x", "y", "z"}},
                      FieldsCase{"no separator", "~", FieldTrim::All, {"no separator"}}));

struct RowCase {
    std::string row;
    bool dropLeading;
    RowCellTrim trim;
    std::vector<std::string> skipped;
    std::vector<std::string> cells;
};

class SplitResultRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(SplitResultRowTest, Splits) {
    const auto& c = GetParam();
    ResultRowOptions options;
    options.dropLeadingSeparator = c.dropLeading;
    options.trim = c.trim;
    options.skippedRests = c.skipped;
    StringList fields{"stale"};
    SplitResultRow(c.row, fields, options);
    EXPECT_EQ(fields.Lines(), c.cells);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitResultRowTest,
    ::testing::Values(RowCase{"^ master ^ 4 ^", true, RowCellTrim::Both, {"^"}, {"master", "4", ""}},
                      RowCase{"^ master ^ 4 ^", false, RowCellTrim::Both, {"^"}, {"", "master", "4", ""}},
                      RowCase{" master  ^ 4  ", true, RowCellTrim::Trailing, {"^"}, {" master", " 4"}},
                      RowCase{"^ a ^ b ", true, RowCellTrim::None, {"^", "?"}, {" a ", " b "}},
                      RowCase{"a^ ? ", true, RowCellTrim::Both, {"^", "?"}, {"a"}},
                      RowCase{"a^ ? ", true, RowCellTrim::Both, {"^"}, {"a", "?"}},
                      RowCase{"", true, RowCellTrim::Both, {"^"}, {""}},
                      RowCase{"^", true, RowCellTrim::Both, {"^"}, {""}}));

TEST(SplitResultRowTest, DefaultsAreTheCommonMember) {
    StringList fields;
    SplitResultRow("^ pubs2 ^ 12 ^", fields);
    EXPECT_EQ(fields.Lines(), (std::vector<std::string>{"pubs2", "12", ""}));
}

}  // namespace
