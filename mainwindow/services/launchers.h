// The module launchers of the main window's menus and toolbar as data: which kind each item opens,
// its caption, toolbar hint and handler name; the administration window by server type; the
// enabled state of the module commands per server type; and the start and stop of the job agent
// and the start of the job installer, whose start results are checked.
//
// Threading: pure, except StartJobProgram and StopAgent (files and processes; any thread).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/status.h"

struct LauncherItem {
    const char* menu;     // "DB&MS"
    const char* name;     // menu item component name ("Sql1")
    const char* caption;  // "SQL Editor"
    const char* button;   // toolbar button name ("SBRun"), empty when none
    const char* hint;     // the button's hint
    const char* kind;     // window kind given to OpenMenuItem; "" for the About box
    bool pause;           // the launcher stops the dispatcher's timer around the opening
};
const std::vector<LauncherItem>& LauncherItems();
const LauncherItem* FindLauncher(const std::string& name);

// The administration window kind of a server-type code: "ORA" ODBAdmin, "SYB" DBAdmin, "REP"
// SRDBAdmin, anything else MDBAdmin.
std::string AdminKindFor(const std::string& typeCode);

// True when a window caption belongs to that kind (the caption begins with it).
bool CaptionOfKind(const std::string& caption, const std::string& kind);

// The enabled states EnableServerMenus sets for a server type word; a missing name stays as it is.
std::vector<std::pair<std::string, bool>> ServerMenuStates(const std::string& serverGroup);

inline constexpr const char* kAgentStopFile = "qjakill";
inline constexpr const char* kStartAgentCaption = "StartAgent";
inline constexpr const char* kStopAgentCaption = "StopAgent";

// The agent item is enabled while the job repository record exists ("Repo9", or "repo9").
bool AgentItemEnabled(const std::string& installDir);
// What a click on the agent item does now: "StopAgent" while an agent runs in the install
// directory (it holds its lock file), else "StartAgent".
std::string AgentItemCaption(const std::string& installDir);

// Starts bin/velmoraagent or bin/brisajobsetup of the install directory, detached; the error says
// why it could not start.
Status StartJobProgram(const std::string& installDir, const std::string& program);
// Writes the stop file qjakill into the install directory.
Status StopAgent(const std::string& installDir);

// The agent item's click: by its caption, start (then "StopAgent") or stop (then "StartAgent").
// On a failed start the caption stays and the error is returned.
struct AgentClick {
    std::string caption;
    Status status;
};
AgentClick ClickAgentItem(const std::string& caption, const std::string& installDir);
