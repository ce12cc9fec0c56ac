// The session record and the shared lists: what every window of the workbench knows of the current
// session (TFData) and the named lists the windows exchange (TFParams). Both are plain objects with
// public members, created once by the program entry and reached through the globals FData and
// FParams; a test makes its own instances.
//
// Threading: user-interface thread only; nothing here is locked.
#pragma once

#include <deque>
#include <string>

#include "platform/text/stringlist.h"

// A request slot that keeps every request until its reader takes it, first in, first out. The
// command word and the close notice used to be single strings where the last writer won, so a
// second window closing, or a reply arriving, between two dispatcher ticks was lost.
class SlotQueue {
  public:
    // An empty text is no request and is ignored.
    void Post(const std::string& value);
    bool Empty() const { return items_.empty(); }
    int Count() const { return static_cast<int>(items_.size()); }
    // The oldest request, empty when none waits.
    std::string Front() const;
    // Removes and returns the oldest request; empty when none waits.
    std::string Take();
    void Clear() { items_.clear(); }

  private:
    std::deque<std::string> items_;
};

class TFData {
  public:
    TFData();

    // Flag edits of the form: they start with their design texts.
    std::string EConfirm = "EConfirm";
    std::string EAutoConnect = "EAutoConnect";

    std::string WindowKeySlot;
    std::string ClientCmdSlot;
    // Keys of module windows that have just closed; the dispatcher takes one per tick.
    SlotQueue CloseNoticeSlot;
    // Command words for the main window; the dispatcher takes one per tick.
    SlotQueue CommandSlot;
    std::string PwdAlphabetSlot;
    std::string RoleSlot;
    std::string SwitchStateSlot;
    std::string ServerVersionSlot;
    std::string ServerSlot;
    std::string LoginSlot;
    std::string PasswordSlot;
    std::string AutoConnectSlot;
    std::string DatabaseSlot;
    std::string ServerTypeSlot;
    std::string WindowRoleSlot;
    std::string InstallDirSlot;
    std::string ConfirmActionSlot;
    std::string EnvTypeSlot;
    std::string DsnKeySlot;
    std::string SqlIniSlot;
    std::string SqlMsSlot;
    std::string TnsNamesSlot;
    std::string IsqlSlot;
    std::string OsqlSlot;
    std::string SqlPlusSlot;
    std::string LoginFlagsSlot;
    std::string ConnStrSlot;
    std::string DateOrderSlot;
    std::string SettingsChangedSlot;
    std::string ConnResultSlot;
    std::string AseDriverSlot;
    std::string MssDriverSlot;
    std::string OraDriverSlot;
    std::string HostSlot;
    std::string PortSlot;
    std::string RssdDataServerSlot;
    std::string RssdLoginSlot;
    std::string RssdPasswordSlot;
    std::string RssdDatabaseSlot;
    std::string RssdHostSlot;
    std::string RssdPortSlot;
    std::string SwitchArgSlot;
    int LoginTimeout = 0;

    // The debug switch: SwitchArgSlot, lower-cased, is "-d".
    bool DebugOn() const;
};

class TFParams {
  public:
    // Memos start with one line holding their own name; the two list boxes start empty, sorted.
    TFParams();

    StringList MChildCap;
    StringList MConfigDSN;
    StringList MDataSrc;
    StringList MClient;
    StringList MHelp;
    StringList MOther;
    StringList MMsg;
    StringList LBEnvType;
    StringList LBDSN;
    StringList MModule;
    StringList MMisc;
    StringList MRepo;
    StringList MPopup;
    StringList MRunning;
    StringList MChildCounts;
    StringList REClip;
};

// Created by the program entry (or a test) and never replaced while it runs.
extern TFData* FData;
extern TFParams* FParams;

// The install directory of the running program; empty before the program entry made FData.
std::string SessionInstallDir();
