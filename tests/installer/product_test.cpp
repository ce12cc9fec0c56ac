#include "installer/product.h"

#include <gtest/gtest.h>

TEST(ProductTable, ListsTakeEachNameBeforeItsSemicolon) {
    EXPECT_EQ(SplitProductList("bin;help;"), (std::vector<std::string>{"bin", "help"}));
    EXPECT_EQ(SplitProductList(" a ; b;tail"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(SplitProductList("   ").empty());
}

TEST(ProductTable, FilesArePlacedByNameIgnoringCase) {
    const ProductTable p;
    const struct {
        const char* name;
        const char* place;
    } cases[] = {
        {"velmora", "bin/velmora"},      {"kvosql", "bin/kvosql"},
        {"UNINSTALL", "UNINSTALL"},      {"uninstall  ", "uninstall"},
        {"brisa.env", "brisa.env"},      {"kvohelp.hlp", "help/kvohelp.hlp"},
        {"x.HLP.old", "help/x.HLP.old"}, {"kvopict.bmp", "bin/kvopict.bmp"},
    };
    for (const auto& c : cases) EXPECT_EQ(PlaceProductFile(p, c.name), c.place) << c.name;
    EXPECT_TRUE(SecondCopyInFolder("KvoSql "));
    EXPECT_FALSE(SecondCopyInFolder("kvosql.old"));
}

TEST(ProductTable, NamesDerivedFromTheTitle) {
    ProductTable p;
    EXPECT_EQ(ProductName(p.title), "Velmora Tool");
    EXPECT_EQ(ProgramFolderName(p), "VelmoraTool2.0");
    EXPECT_EQ(ProgramDescription(p), "Velmora Tool");
    p.title = "Solo ";
    EXPECT_EQ(ProductName(p.title), "");
    EXPECT_EQ(ProgramFolderName(p), "Solo2.0");
    EXPECT_EQ(ProgramDescription(p), "Solo");
}

TEST(ProductTable, InstallFolderIsMadeAbsolute) {
    const struct {
        const char* typed;
        const char* dir;
    } cases[] = {
        {"~", "/home/u"},
        {"~/velmora", "/home/u/velmora"},
        {"/opt/v ", "/opt/v "},
        {"my dir", "/start/my dir"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveInstallDirectory(c.typed, "/home/u", "/start"), c.dir);
}
