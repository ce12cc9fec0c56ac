// The main window's working values of the current session and what a session routine asks the
// main window to show. The main window owns one MainSession; the routines of this library read and
// write it together with the session record, and return a ToolbarUpdate for the main window to
// apply to its boxes, menus and timer.
//
// Threading: user-interface thread (the routines that use it are called from handlers).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/session/datasourceentry.h"
#include "common/session/sessionblock.h"
#include "platform/text/stringlist.h"

struct MainSession {
    // The entry being connected and its derived values.
    DataSourceEntry CurrentEntry;
    std::string CurrentConnStr;
    std::string CurrentServerGroup;
    std::string CurrentTypeCode;
    std::string CurrentVersion;
    std::string CurrentEnvType;
    std::string ClientToolPath;

    std::string ConnectedDsnName;
    bool NoPasswordPrompt = false;
    bool LoginDone = false;
    int QueryStatus = 0;
    std::string QueryErrorText;
    StringList ResultLines;

    std::string SelectedWindowKey;
    std::string LastBoxChoice;
    SessionBlocks Blocks;
};

// Changes for the main window to make after a routine returns. Unset members change nothing.
struct ToolbarUpdate {
    // CBDataSrc: new text, selecting the entry of that name when listed; no change handler runs.
    std::optional<std::string> dataSourceText;
    // Draw CBDataSrc (and the tab bar) in the colours of CurrentEnvType.
    bool repaintDataSource = false;
    // CBDatabase: text (no change handler), items (replace the list), enabled, focus.
    std::optional<std::string> databaseText;
    std::optional<std::vector<std::string>> databaseItems;
    std::optional<bool> databaseEnabled;
    bool focusDatabase = false;
    std::optional<bool> tableMenuEnabled;         // Table1
    std::optional<bool> dbOptionEnabled;          // DBOption1
    std::optional<std::string> dumpLoadCaption;   // DumpLoad1
    std::optional<std::string> connectedCaption;  // LIAM: "Connected as < login >"
    // Run EnableServerMenus for CurrentServerGroup.
    bool enableServerMenus = false;
    // setparam: relabel this window's list entry, tab and Windows-menu item with ConnectedDsnName.
    std::optional<std::string> relabelWindow;
    // Lines of a request for the dispatcher, saved as the command file doitnow9 ("ShowDBDlg";
    // "ReConnect" and a name). Empty: none.
    std::vector<std::string> commandFile;
    // Switch the dispatcher timer on at the end.
    bool timerOn = false;

    // Takes the later routine's changes over this one's.
    void Merge(const ToolbarUpdate& later);
};
