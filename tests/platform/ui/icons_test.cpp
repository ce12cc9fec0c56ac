#include "platform/ui/icons.h"

#include <gtest/gtest.h>

#include "tests/platform/ui/testapp.h"

namespace {

TEST(IconInitials, WordsOfTheHint) {
    struct Case {
        const char* hint;
        const char* initials;
    } cases[] = {
        {"Save", "Sa"},
        {"Server Health Dashboard", "SHD"},
        {"Extract Transform Load (ETL)", "ETL"},
        {"Schema Extraction and Compare", "SEa"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(IconInitials(c.hint), c.initials) << c.hint;
}

class IconsTest : public AppTest {};

// The offscreen platform names no theme: breeze is taken when installed.
TEST_F(IconsTest, ThemeIconsByNameAndTheInitialsForAMissingOne) {
    const QIcon missing = ThemeIcon({"no-such-icon-anywhere"}, "Data Graph");
    EXPECT_TRUE(missing.name().isEmpty());
    EXPECT_FALSE(missing.pixmap(26, 22).isNull());
    EXPECT_TRUE(ThemeIcon({}, "New").name().isEmpty());

    if (IconThemeName() != "breeze") GTEST_SKIP() << "breeze-icon-theme is not installed";
    const QIcon save = ThemeIcon({"no-such-icon-anywhere", "document-save"}, "Save");
    EXPECT_EQ(save.name(), "document-save");
    EXPECT_FALSE(save.pixmap(22, 22).isNull());
}

}  // namespace
