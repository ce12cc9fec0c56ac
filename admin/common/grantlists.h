// The lists of a permission tab as plain data, and the moves between them that the arrows and
// double-clicks make. On the object tab a grant row is read by position across the grant, column
// and grant-option lists; a revoke entry keeps the column and grant option of the row it came from,
// so a row moved out and back keeps all three. The command tab uses the permission names only.
// The SQL Server and Oracle windows use the same moves on lists of the same names. Pure.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct GrantListRow {
    std::string permission, column, option;
    bool operator==(const GrantListRow&) const = default;
};

struct PermissionLists {
    std::vector<std::string> per;      // LBPer1 / LBPer
    std::vector<std::string> grant;    // LBGrant1 / LBGrant
    std::vector<std::string> column;   // LBColumn: may run ahead of the grants (a picked column)
    std::vector<std::string> option;   // LBGOption
    std::vector<GrantListRow> revoke;  // LBRevoke1 / LBRevoke
};

// The fourteen handlers: the object tab's arrows and double-clicks, then the command tab's.
enum class ListMove {
    SBGrant1,
    SBGrant2,
    SBRevoke1,
    SBRevoke2,
    LBPer1DblClick,
    LBGrant1DblClick,
    LBRevoke1DblClick,
    SBGrant,
    SBGrantt,
    SBRevoke,
    SBRevokee,
    LBPerDblClick,
    LBGrantDblClick,
    LBRevokeDblClick,
};

// Which list a move takes its selected entry from.
enum class ListId { Per, Grant, Revoke };
ListId MoveSource(ListMove move);

// Moves the entry `selected` of the move's source (-1: nothing selected, nothing changes).
// `grantMode`: the tab's Grant button is checked (the grant list's double-click target). Returns the
// buttons the move sets, by name, with their new enabled state.
std::vector<std::pair<std::string, bool>> MoveListItems(PermissionLists& lists, ListMove move, int selected,
                                                        bool grantMode);

// The grant rows of the object tab by position: each permission with the column and option beside
// it (empty where none was picked).
std::vector<GrantListRow> GrantListRows(const PermissionLists& lists);

// Appends a picked column with grant option "NO" ahead of the permission that will take it; false
// when the column list holds it already (case ignored).
bool AddPickedColumn(PermissionLists& lists, const std::string& column);
