#include "mainwindow/toolbarboxes.h"

#include <gtest/gtest.h>

namespace {
void AddEntry(StringList& list, const std::string& name, const std::string& kind) {
    for (const std::string& line :
         {std::string("SRV"), name + "_DSN", std::string("sa"), std::string("pw"), std::string("DEV"),
          std::string("Y"), std::string("N"), std::string("NN"), kind, std::string("12.5"),
          std::string("host"), std::string("5000")})
        list.Add(line);
}
}  // namespace

TEST(DataSourceBoxItems, OffersRegisteredKindsSorted) {
    StringList sources;
    AddEntry(sources, "zeta", "SYBASE");
    AddEntry(sources, "alpha", " sqlserver ");
    AddEntry(sources, "nokind", "");
    AddEntry(sources, "other", "POSTGRES");
    const StringList kinds{"ORACLE", "SYBASE", "SQLSERVER", "REPSYBASE"};
    EXPECT_EQ(DataSourceBoxItems(sources, kinds), (StringList{"alpha", "zeta"}));
    EXPECT_TRUE(DataSourceBoxItems(StringList{}, kinds).Empty());
}

TEST(ColoursOfEnvironment, ByExactType) {
    const struct {
        const char* env;
        std::uint32_t background, text;
    } cases[] = {{"PROD", 0xFFFFFF, 0xFF0000}, {"QA", 0x000000, 0xFFFF00},  {"DEV", 0xFFFFFF, 0x008000},
                 {"DR", 0xFFFFFF, 0x800000},   {"UAT", 0xFFFFFF, 0x00FFFF}, {"OTHER", 0xFFFFFF, 0x808000},
                 {"prod", 0xFFFFFF, 0x808000}, {"", 0xFFFFFF, 0x808000}};
    for (const auto& c : cases) {
        EXPECT_EQ(ColoursOfEnvironment(c.env).background, c.background) << c.env;
        EXPECT_EQ(ColoursOfEnvironment(c.env).text, c.text) << c.env;
    }
}
