#include "admin/common/grantlists.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;
using Buttons = std::vector<std::pair<std::string, bool>>;

struct Step {
    ListMove move;
    int selected;
    bool grantMode = true;
};

struct Case {
    const char* name;
    PermissionLists start;
    std::vector<Step> steps;
    PermissionLists end;
    Buttons lastButtons;
};

PermissionLists Loaded() {
    // Get's four grant rows of a table.
    return {{"ALL", "delete"},
            {"insert", "references", "select", "update"},
            {"", "", "c1", ""},
            {"NO", "NO", "YES", "NO"},
            {}};
}

void ExpectEqual(const PermissionLists& a, const PermissionLists& b, const char* name) {
    EXPECT_EQ(a.per, b.per) << name;
    EXPECT_EQ(a.grant, b.grant) << name;
    EXPECT_EQ(a.column, b.column) << name;
    EXPECT_EQ(a.option, b.option) << name;
    EXPECT_EQ(a.revoke, b.revoke) << name;
}

TEST(MoveListItems, Sequences) {
    const std::vector<Case> cases = {
        {"nothing selected changes nothing", Loaded(), {{ListMove::SBGrant1, -1}}, Loaded(), {}},
        {"forward arrow adds a row with empty column and option",
         Loaded(),
         {{ListMove::SBGrant1, 1}},
         {{"ALL"},
          {"insert", "references", "select", "update", "delete"},
          {"", "", "c1", "", ""},
          {"NO", "NO", "YES", "NO", ""},
          {}},
         {{"SBGrant1", true}, {"SBGrant2", true}}},
        // Revoking row 2 of four keeps its place empty; the revoke entry keeps column and option.
        {"revoke arrow leaves the row's place",
         Loaded(),
         {{ListMove::SBRevoke1, 2, false}},
         {{"ALL", "delete"},
          {"insert", "references", "", "update"},
          {"", "", "c1", ""},
          {"NO", "NO", "YES", "NO"},
          {{"select", "c1", "YES"}}},
         {{"SBRevoke1", true}, {"SBRevoke2", true}}},
        {"back from revokes to the top keeps column and option",
         Loaded(),
         {{ListMove::SBRevoke1, 2, false}, {ListMove::SBRevoke2, 0, false}},
         {{"ALL", "delete"},
          {"select", "insert", "references", "", "update"},
          {"c1", "", "", "c1", ""},
          {"YES", "NO", "NO", "YES", "NO"},
          {}},
         {{"SBRevoke2", false}}},
        {"grant row back to permissions takes its column and option along",
         Loaded(),
         {{ListMove::SBGrant2, 2}},
         {{"ALL", "delete", "select"},
          {"insert", "references", "update"},
          {"", "", ""},
          {"NO", "NO", "NO"},
          {}},
         {{"SBGrant2", true}}},
        {"double-click in revoke mode moves the whole row, no place kept",
         Loaded(),
         {{ListMove::LBGrant1DblClick, 2, false}, {ListMove::LBRevoke1DblClick, 0, false}},
         {{"ALL", "delete"},
          {"insert", "references", "update", "select"},
          {"", "", "", "c1"},
          {"NO", "NO", "NO", "YES"},
          {}},
         {}},
        {"double-click in grant mode goes back to permissions",
         Loaded(),
         {{ListMove::LBGrant1DblClick, 0, true}},
         {{"ALL", "delete", "insert"},
          {"references", "select", "update"},
          {"", "c1", ""},
          {"NO", "YES", "NO"},
          {}},
         {}},
        // A picked column waits ahead of the permission that takes it.
        {"picked column pairs with the next permission",
         {{"ALL", "select"}, {}, {"c9"}, {"NO"}, {}},
         {{ListMove::LBPer1DblClick, 1}},
         {{"ALL"}, {"select"}, {"c9"}, {"NO"}, {}},
         {}},
        {"command tab: grant, revoke, back to the top",
         {{"create table", "create view"}, {"create proc"}, {}, {}, {}},
         {{ListMove::SBGrant, 0}, {ListMove::SBRevoke, 0}, {ListMove::SBRevokee, 0}},
         {{"create view"}, {"create proc", "create table"}, {}, {}, {}},
         {{"SBRevokee", false}}},
        {"command tab: double-clicks",
         {{"create table"}, {"create proc"}, {}, {}, {}},
         {{ListMove::LBGrantDblClick, 0, false},
          {ListMove::LBPerDblClick, 0},
          {ListMove::LBRevokeDblClick, 0}},
         {{}, {"create table", "create proc"}, {}, {}, {}},
         {}},
        {"command tab: grants back to permissions",
         {{}, {"create proc"}, {}, {}, {}},
         {{ListMove::SBGrantt, 0}},
         {{"create proc"}, {}, {}, {}, {}},
         {{"SBGrantt", false}}},
    };
    for (const Case& c : cases) {
        PermissionLists lists = c.start;
        Buttons buttons;
        for (const Step& s : c.steps) buttons = MoveListItems(lists, s.move, s.selected, s.grantMode);
        ExpectEqual(lists, c.end, c.name);
        EXPECT_EQ(buttons, c.lastButtons) << c.name;
    }
}

// Columns picked in turn, each followed by its permission: each permission keeps its own column, and a
// permission granted without a picked column is on the whole object.
TEST(GrantListRows, EachPermissionKeepsItsOwnColumn) {
    PermissionLists lists{{"delete", "select", "update"}, {}, {}, {}, {}};
    ASSERT_TRUE(AddPickedColumn(lists, "c1"));
    MoveListItems(lists, ListMove::SBGrant1, 1, true);  // select
    ASSERT_TRUE(AddPickedColumn(lists, "c2"));
    MoveListItems(lists, ListMove::LBPer1DblClick, 1, true);  // update
    MoveListItems(lists, ListMove::SBGrant1, 0, true);        // delete, no column picked
    EXPECT_EQ(
        GrantListRows(lists),
        (std::vector<GrantListRow>{{"select", "c1", "NO"}, {"update", "c2", "NO"}, {"delete", "", ""}}));
}

TEST(AddPickedColumn, OncePerColumnWhateverTheCase) {
    PermissionLists lists;
    EXPECT_TRUE(AddPickedColumn(lists, "Price"));
    EXPECT_FALSE(AddPickedColumn(lists, "PRICE"));
    EXPECT_EQ(lists.column, (Lines{"Price"}));
    EXPECT_EQ(lists.option, (Lines{"NO"}));
}

}  // namespace
