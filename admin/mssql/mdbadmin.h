// TFMDBAdmin, the administration window of one SQL Server: seven tabs listing backup devices,
// databases with their files, logins with their server roles, roles, users and permissions, with the
// look-ups that set each tab's actions and the OK action that confirms, runs and reports a tab's
// statements. Statements come from mssstatements (by the server's statement form); runs from
// mssrun, on the session's server or on a registered target. The Login, Role and User tabs live in
// mdbadmin_security.cpp, the permission tabs in mdbadmin_permissions.cpp.
//
// Threading: user-interface thread; every run goes to a worker while the event loop turns without
// user input (AdminFormPattern), one run at a time; a close meanwhile cancels the run and waits.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <string>
#include <vector>

#include "admin/common/adminform.h"
#include "admin/common/grantlists.h"
#include "admin/common/permissionboxes.h"
#include "admin/mssql/mssrun.h"
#include "admin/mssql/mssstatements.h"
#include "platform/ui/dropdowncombo.h"

class QListWidget;
class QPushButton;
class QTabWidget;
class QTimer;
class QTreeWidget;

class TFMDBAdmin : public AdminFormPattern {
    Q_OBJECT
  public:
    explicit TFMDBAdmin(const std::string& key, QWidget* parent = nullptr);
    ~TFMDBAdmin() override;

    QTabWidget* PageControl1 = nullptr;
    // Device
    QRadioButton *RBDisk, *RBTape, *RBPipe;
    DropDownComboBox* CBDevLName;
    QLineEdit* EDevPName;
    QRadioButton *RBDevAdd, *RBDevDrop;
    StringGridView* SG1;
    // Database
    DropDownComboBox* CBDDatabase;
    QCheckBox* CBoxForAttach;
    StringGridView* SG2;
    QRadioButton *RBDBAdd, *RBDBDrop, *RBDBAlter, *RBDBCopy;
    QLabel* LDServer;
    DropDownComboBox* CBDSrvrMove;
    // Login
    DropDownComboBox *CBLLogin, *CBLDefDB, *CBLSrvrMove;
    QLineEdit *ELPass, *ELNewPass;
    QLabel *LStatus, *LNewPass, *LServer;
    QTreeWidget* ListView2;
    QRadioButton *RBLAdd, *RBLDrop, *RBLModify, *RBLChangePass, *RBLLock, *RBLCopy;
    StringGridView* SG4;
    // Role
    DropDownComboBox *CBGrpGroup, *CBGSrvrMove;
    QRadioButton *RBGrpAdd, *RBGrpDrop, *RBGrpCopy;
    QLabel* LGServer;
    StringGridView* SG5;
    // User
    DropDownComboBox *CBUUser, *CBULogin, *CBUGroup, *CBUSrvrMove, *CBUNewGroup;
    QLabel *Label13, *LUServer, *LUNewGroup;
    QTreeWidget* ListView1;
    QCheckBox* CBoxAllDB;
    QRadioButton *RBUAdd, *RBUDrop, *RBUChangeGrp, *RBUModify, *RBUCopy;
    StringGridView* SG6;
    // ObjPermission
    DropDownComboBox *CBOwner, *CBUserGroup, *CBObjType, *CBObjectName, *CBColumn;
    QLabel* Label18;
    QPushButton* SBGo;
    QRadioButton *RBGrant, *RBRevoke;
    QWidget *PListBox, *PGrid;
    QListWidget *LBPer1, *LBGrant1, *LBColumn, *LBGOption, *LBRevoke1;
    QPushButton *SBGrant1, *SBGrant2, *SBRevoke1, *SBRevoke2;
    StringGridView* SG7;
    // CmdPermission
    DropDownComboBox* CBUserGroup1;
    QRadioButton *RBGrant1, *RBRevoke1;
    QListWidget *LBPer, *LBGrant, *LBRevoke;
    QPushButton *SBGrant, *SBGrantt, *SBRevoke, *SBRevokee;
    PermissionLists ObjLists;        // behind LBPer1, LBGrant1, LBColumn, LBGOption, LBRevoke1
    std::vector<HeldGrant> ObjHeld;  // what Get read the grantee holds on the object
    PermissionLists CmdLists;        // behind LBPer, LBGrant, LBRevoke

    // What the server holds for the loaded login (box "defdb", held list "roles": server roles), the
    // loaded user (held list "roles": database roles) and the command tab's grantee (held list
    // "commands": grants only, a DENY is no grant).
    AdminSnapshot LoginSnapshot, UserSnapshot, CmdSnapshot;
    // The user read last (2005 on): its default schema, WITHOUT LOGIN and kind, for the copy.
    std::string userSchema_;
    bool userWithoutLogin_ = false;
    char userKind_ = 'S';
    std::string SortText;  // emptied by every tab's show; nothing fills it
    int SessionVersion = 0;
    MssVersionForm Form() const { return MssForm(SessionVersion); }

    // Pickers (the drop-downs) do nothing while a run of the window waits.
    void FormShow();
    void PageShow(int index);
    void LoadSessionParams();

    void DeviceShow();
    void RBDiskClick();
    void CBDevLNameDropDown();
    // picked: an item of the list was chosen; otherwise the text was typed.
    void CBDevLNameChange(bool picked);

    void DatabaseShow();
    void LoadDatabaseList();
    void CBDDatabaseDropDown();
    void CBDDatabaseChange(bool picked);
    void CBDSrvrMoveDropDown();

    void LoginShow();
    void LoadLoginList();
    void CBLLoginDropDown();
    void CBLLoginChange(bool picked);
    // Reads the login (the user) into the tab and its snapshot; a failed read leaves both empty.
    void ReadLogin(const std::string& login);
    void NewLoginState();
    // After a run: the login (the user) read again, as the action left it on the server.
    void ReadLoginAgain();
    void ReadUserAgain();
    void CBLDefDBDropDown();
    void LoginRadioClick();

    void RoleShow();
    void LoadRoleList();
    void CBGrpGroupDropDown();
    void CBGrpGroupChange(bool picked);

    void UserShow();
    void LoadUserList();
    void CBUUserDropDown();
    void CBUUserChange(bool picked);
    void ReadUser(const std::string& user);
    void CBULoginDropDown();
    void CBULoginChange(bool picked);
    void CBUGroupDropDown();
    void CBUNewGroupDropDown();
    void UserRadioClick();

    void ObjPermissionShow();
    void CmdPermissionShow();
    void CBOwnerDropDown();
    void CBUserGroupDropDown();
    void CBObjectNameDropDown();
    void CBColumnDropDown();
    void CBObjTypeChange();
    void SBGoClick();
    void RBGrantClick();
    void RBRevokeClick();
    // Get: the grants the grantee holds on the object and what can still be granted.
    void SBGetClick();
    void CBUserGroup1DropDown();
    void CBUserGroup1Change();
    void CBUserGroup1ChangeTyped(bool);
    void RBGrant1Click();
    void RBRevoke1Click();
    void MoveClick(ListMove move);
    PermissionBoxes PermissionBoxList() const;
    void ShowPermissionLists();

    // The registered SQL Servers in a target combo.
    void FillTargets(QComboBox* box);

    void SBOKClick();
    AdminAction RoleSection();
    AdminAction UserSection();
    AdminAction ObjPermissionSection();
    AdminAction CmdPermissionSection();
    AdminAction DeviceSection();
    AdminAction DatabaseSection();
    AdminAction LoginSection();

    // One ODBC run on the session's server (target null) or a target: ResultList, RunErrorFlag,
    // the runner's boxes shown, the trace relayed.
    MssRunOutcome RunMss(const std::vector<std::string>& lines, bool withNames,
                         const MssTarget* target = nullptr);
    // A read on the session's server through RunRead: false when it failed, its failure in the pane.
    bool ReadMss(const std::vector<std::string>& lines, bool withNames);
    // The shared runs (RunEach) in this window's form: 0 rows, 1 with names, 9 on the target.
    void RunOdbcScript(int mode) override;
    MssClientOutcome RunOsql(const std::vector<std::string>& lines, const MssTarget& target);

  protected:
    void SetBusy(bool busy);
    bool LoadList(StringGridView* grid, const std::vector<std::string>& lines, const std::string& caption);
    bool FillCombo(QComboBox* box, const std::vector<std::string>& lines);
    void FlushPendingLookups();

  private:
    QWidget* BuildDeviceTab();
    QWidget* BuildDatabaseTab();
    QWidget* BuildLoginTab();
    QWidget* BuildRoleTab();
    QWidget* BuildUserTab();
    QWidget* BuildObjPermissionTab();
    QWidget* BuildCmdPermissionTab();
    // Looks the target up; false (and nothing of an earlier target kept) when it cannot be used.
    bool TakeTarget(const std::string& name, std::string& message);
    StringGridView* ListGrid(QWidget* parent, const char* name);
    QTimer* TypingPause(DropDownComboBox* box, void (TFMDBAdmin::*handler)(bool));
    MssOdbcSettings OdbcSettings() const;
    void ReloadAfterRun(const std::string& tab);
    MssDeviceType DeviceType() const;

    MssTarget target_;
    std::vector<QTimer*> pauses_;
    std::vector<void (TFMDBAdmin::*)(bool)> pauseHandlers_;
};

extern TFMDBAdmin* FMDBAdmin;
ModuleWindow* CreateMDBAdmin(const std::string& key);
