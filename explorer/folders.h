// The one table of the explorer's folder listings: for every folder its lister (found by name in
// the lister table), whether the lister takes the owner, the Oracle object-type word, the
// FolderCode and ObjectKind it sets, and what it does to the grid's menu and the Extract button.
// The tree expansion and Refresh both read it; where the two kept different values (the
// ObjectKind of "ObjectSummary", menu effects only on expansion, the owner of Oracle's invalid
// objects) the row holds both.
//
// Threading: pure data and lookups; any thread.
#pragma once

#include <string>
#include <vector>

class MenuModel;

enum class FolderScope {
    Server,       // ASE and SQL Server server-level lists (devices, logins, roles, ...)
    Database,     // ASE and SQL Server database folders (level 4, owners at level 5)
    OraInstance,  // Oracle Instance folders
    OraSchema,    // Oracle Schema folders (level 5, owners at level 6)
    OraSecurity,
    OraStorage,
};

// What opening or refreshing a folder does to the menu and the Extract button.
enum FolderEffect : unsigned {
    kNoEffect = 0,
    kTruncateItem = 1u << 0,       // Truncate1 on, "Truncate"
    kExecuteItem = 1u << 1,        // Truncate1 on, "Execute"
    kEnableDisableItem = 1u << 2,  // Truncate1 on, "Enable/Disable" (level 4 only)
    kErDiagramItem = 1u << 3,      // Compile on, "Entity Relationship (ER)"
    kErDiagramLevel4 = 1u << 4,    // the same, level 4 only
    kCompileItems = 1u << 5,       // Compile and CompileAll on
    kExtractOn = 1u << 6,
    kExtractOff = 1u << 7,
};

struct FolderRow {
    FolderScope scope;
    const char* folder;       // the node text (Oracle: under its parent folder)
    const char* lister;       // name in the lister table
    bool owner;               // the expansion passes the owner
    bool refreshOwner;        // Refresh passes the owner
    const char* typeWord;     // ShowOraObjects' object type; "" for the others
    const char* folderCode;   // nullptr: unchanged
    const char* expandKind;   // ObjectKind set by the expansion; nullptr: unchanged
    const char* refreshKind;  // ObjectKind set by Refresh; nullptr: unchanged
    unsigned expandEffects;
    unsigned refreshEffects;
    // Refresh also takes the row when FolderCode or ListKind holds these (nullptr: no such test).
    const char* refreshFolderCode;
    const char* refreshListKind;
};

// Every row, in Refresh's order of tests.
const std::vector<FolderRow>& FolderTable();

// The expansion's row: level 4 or 5 of ASE and SQL Server by the folder text; level 5 of Oracle by
// node and parent text (Instance folders by the node text alone); level 6 by the Schema folder.
// Nothing when no row matches.
const FolderRow* FindExpandRow(int level, const std::string& typePrefix, const std::string& nodeText,
                               const std::string& parentText);

struct RefreshKey {
    std::string dbmsName, nodeText, parentText, folderCode, listKind;
};
// Refresh's row: the first that matches, ASE and SQL Server or Oracle by DbmsName.
const FolderRow* FindRefreshRow(const RefreshKey& key);

// Applies a row's effects; `level4` tells whether the node is a level-4 folder.
void ApplyFolderEffects(MenuModel& menus, unsigned effects, bool level4);
