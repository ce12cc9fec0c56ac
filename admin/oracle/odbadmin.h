// TFODBAdmin, the administration window of one Oracle server: nine pages (tablespaces, database
// links, database files and redo logs, users, roles, object and system privileges, monitor queries,
// schema compare) around one OK frame. Each page lives in its own source file (odbadmin_<page>.cpp)
// with its Build*Page, its show handler and its section; the statements come from the pure builders
// of this folder. Every run goes over ODBC, one statement per execution, on the session's
// connection or on a registered Oracle target.
//
// Threading: user-interface thread; runs as AdminFormPattern says (worker, input held, a close
// meanwhile refused and the run cancelled).
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <set>
#include <string>
#include <vector>

#include "admin/common/adminform.h"
#include "admin/common/adminroles.h"
#include "admin/common/grantlists.h"
#include "admin/oracle/oraclerun.h"
#include "admin/oracle/oracopy.h"
#include "admin/oracle/orausers.h"
#include "platform/ui/dropdowncombo.h"

class QGroupBox;
class QListWidget;
class QTabWidget;
class QTimer;
class QTreeWidget;

class TFODBAdmin : public AdminFormPattern {
    Q_OBJECT
  public:
    explicit TFODBAdmin(const std::string& key, QWidget* parent = nullptr);
    ~TFODBAdmin() override;

    QTabWidget* PageControl1 = nullptr;

    // ---- run state shared by the pages ----
    // "F" the session's server, "T" the target, "" the section ran its statements itself.
    std::string RunTarget = "F";
    // A section that has already told the user why it stopped sets this; the frame then ends quietly.
    bool ActionEnded = false;
    // Appended to the completion message (per target of a copy, what failed where).
    std::string CompletionNote;
    // What the current OK sent and what of it failed: the completion message says "Completed" only
    // when something ran and all of it went through.
    AdminOutcome Outcome;
    // The statements of the last RunStatements that went through before its first failure, of all.
    std::vector<std::string> RanBefore;
    size_t RanTotal = 0;
    StringList Memo2;      // scratch of the pages
    StringList RichEdit1;  // scratch script of the Replicate actions

    // ---- the window ----
    void FormShow();
    void PageShow(int index);
    // The window's runner: one execution of the statement list (its ";" cut), boxes for failures.
    void RunOdbcScript(int mode) override;
    // Each statement of `lines` run alone (SplitStatements); the number that failed. With
    // stopOnFailure the first failure ends the loop.
    int RunStatements(const std::vector<std::string>& lines, bool onTarget, bool stopOnFailure);
    // The target values for a registered Oracle name; false (message shown) when it may not be used.
    bool LookupTarget(const std::string& name);
    // The other registered Oracle servers (the session's own left out), in the file's order.
    std::vector<std::string> OtherOracleServers() const;
    // True when the window's login holds the DBA role.
    bool WindowHasDba() const;
    // OK: confirm, the page's section, confirm the script, run, "Result: ", reload, completion.
    void SBOKClick();
    void SBGetClick();
    void ODBHelpClick();
    // The list of the page whose caption is given, after a run there.
    void ReloadAfterRun(const std::string& caption);
    // The object the page had loaded (a user, the grantee's privileges), read again after a run.
    void ReadObjectAgain(const std::string& caption);

    // ---- Tablespace (odbadmin_tablespace.cpp) ----
    QRadioButton *RBPer = nullptr, *RBTemp = nullptr, *RBUndo = nullptr;
    DropDownComboBox* CBTblSpc = nullptr;
    StringGridView* SGTblSpc = nullptr;
    QComboBox *CBExMgmt = nullptr, *CBExMgmt1 = nullptr, *CBSSMgmt = nullptr;
    QGroupBox *GBExMgmt = nullptr, *GBDflt = nullptr, *GBTblSpc = nullptr;
    QLabel *LExSize = nullptr, *Label8 = nullptr, *LTblSpcMove = nullptr, *LLocation = nullptr;
    QLineEdit *ESize3 = nullptr, *EInitial = nullptr, *EDNext = nullptr, *EMaxExt = nullptr,
              *EPCT = nullptr;
    QLineEdit* ENewLocation = nullptr;
    QCheckBox *CBoxLogging = nullptr, *CBoxOnline = nullptr;
    QCheckBox *CBContents = nullptr, *CBDatafiles = nullptr, *CBCascade = nullptr;
    QRadioButton *RBAdd = nullptr, *RBDrop = nullptr, *RBAlter = nullptr, *RBMove = nullptr,
                 *RBSetDefault = nullptr;
    DropDownComboBox* CBTblSpcMove = nullptr;
    StringGridView* SG1 = nullptr;
    std::string KindWord = "PERMANENT";
    int FileCount = 0;
    int TsRow = 0, TsCol = 0;
    void TablespaceShow();
    void RBPerClick();
    void RBTempClick();
    void RBUndoClick();
    void CBTblSpcDropDown();
    void CBTblSpcChange(bool picked);
    void CBAutoExChange(int row, const std::string& text);
    void CBExMgmtChange();
    void CBExMgmt1Change();
    void RBAddClick();
    void RBDropClick();
    void RBAlterClick();
    void RBMoveClick();
    void CBTblSpcMoveDropDown();
    void LoadTablespaceList(const std::string& kind);
    AdminAction TablespaceSection();

    // ---- DBLink (odbadmin_dblink.cpp) ----
    DropDownComboBox *CBDLName = nullptr, *CBDLUser = nullptr;
    QLineEdit *EDLPass = nullptr, *EDLService = nullptr;
    QCheckBox *CheckBox2 = nullptr, *CBoxPublic = nullptr;
    QRadioButton *RBDLAdd = nullptr, *RBDLDrop = nullptr;
    StringGridView* SG22 = nullptr;
    std::string DLOwner;  // owner of the picked private link
    void DBLinkShow();
    void CBDLNameDropDown();
    void CBDLUserDropDown();
    void CBDLNameChange(bool picked);
    AdminAction DBLinkSection();

    // ---- Database (odbadmin_database.cpp) ----
    DropDownComboBox* CBDDatabase = nullptr;
    QCheckBox* CBoxLogMode = nullptr;
    StringGridView *SG2 = nullptr, *SG3 = nullptr;
    QRadioButton *RBSystem = nullptr, *RBUndoTbs = nullptr, *RBDTemp = nullptr, *RBLog = nullptr;
    QRadioButton *RBDBAdd = nullptr, *RBDBDrop = nullptr, *RBDBAlter = nullptr;
    int ClickedRow = 0;
    int ListedMembers = 0;
    void DatabaseShow();
    void RBSystemClick();
    void RBUndoTbsClick();
    void RBDTempClick();
    void RBLogClick();
    void RBDBAddClick();
    void SG2SelectCell(int col, int row);
    void CBDDatabaseChange();
    AdminAction DatabaseSection();

    // ---- User (odbadmin_users.cpp) ----
    DropDownComboBox *CBOUser = nullptr, *CBOTblspc = nullptr, *CBTTblspc = nullptr, *CBProfile = nullptr;
    DropDownComboBox *CBUserMove = nullptr, *CBUFrom = nullptr, *CBUTo = nullptr;
    QLineEdit *EOPass = nullptr, *ENewPass = nullptr;
    QCheckBox* CBoxPass = nullptr;
    QRadioButton *RBUnlock = nullptr, *RBLock = nullptr;
    StringGridView* SGQuota = nullptr;
    QTreeWidget* ListView1 = nullptr;  // checkable role list
    QRadioButton *RBUserAdd = nullptr, *RBUserDrop = nullptr, *RBUserAlter = nullptr, *RBUserMove = nullptr,
                 *RBChngPass = nullptr, *RBUChngTemp = nullptr, *RBUChngDef = nullptr,
                 *RBUChngQuota = nullptr;
    QLabel *LFr = nullptr, *LTo = nullptr, *LUserMove = nullptr, *LNewPass = nullptr;
    StringGridView* SG4 = nullptr;
    std::vector<std::string> CBTemp;  // the tablespaces the quota grid's chooser offers
    // The quota row the default tablespace box proposed (0 none) and the name it holds.
    bool UserListReady = false;
    // What the server holds for the loaded user: its boxes, and its roles (held list "roles") with
    // their admin options (held list "admin options", at the same places).
    OraUserSnapshot UserSnapshot;
    void UserShow();
    void LoadUserList();
    void CBOUserDropDown();
    void CBOTblspcDropDown();
    void CBProfileDropDown();
    void CBUserMoveDropDown();
    // picked: chosen from the list (a typed name counts as listed when the list holds it).
    void CBOUserChange(bool picked);
    // The loaded user read again (after a run), its boxes, quotas and role ticks as the server has them.
    void ReadUserAgain();
    void ReadUser(const std::string& user);
    // The tab's state for a typed name: Add, nothing of a loaded user held.
    void NewUserState();
    void CBTempChange(int row, const std::string& text);
    void UserActionClick(QRadioButton* button);
    void UserResetClick(OraReset reset);
    OraUserForm UserFormValues() const;
    AdminAction UserSection();
    AdminAction UserReplicate(const std::string& user);
    AdminAction UserReset(OraReset reset);
    // The role step after the frame's run of Add or Alter; false when it failed (the click ends).
    bool UserAfterRun(const AdminAction& action);
    // A copy script confirmed once (targets and masked script) and sent statement by statement to
    // the one target or, for "ALL", every other registered Oracle server; the completion note says
    // what failed where. Returns the action the frame ends with.
    AdminAction ReplayCopy(AdminAction script, const std::string& target, const std::string& oneMessage,
                           const std::string& allMessage, bool sorted);

    // ---- Role (odbadmin_roles.cpp) ----
    DropDownComboBox *CBRole = nullptr, *CBRoleOpt = nullptr, *CBRoleMove = nullptr;
    QLineEdit* ERolePass = nullptr;
    QLabel *Label19 = nullptr, *Label42 = nullptr, *LRoleMove = nullptr;
    QRadioButton *RBRoleAdd = nullptr, *RBRoleDrop = nullptr, *RBRoleAlter = nullptr, *RBRoleMove = nullptr;
    StringGridView* SG5 = nullptr;
    void RoleShow();
    void LoadRoleList();
    void CBRoleDropDown();
    void CBRoleOptDropDown();
    void CBRoleMoveDropDown();
    void CBRoleChange();
    void CBRoleOptChange();
    void RBRoleAddClick();
    void RBRoleAlterClick();
    void RBRoleDropClick();
    void RBRoleMoveClick();
    AdminAction RoleSection();

    // ---- ObjPermission (odbadmin_objperm.cpp) ----
    DropDownComboBox *CBOwner = nullptr, *CBUserGroup = nullptr, *CBObjType = nullptr,
                     *CBObjectName = nullptr;
    QRadioButton *RBGrant = nullptr, *RBRevoke = nullptr;
    QWidget *PHead = nullptr, *PListBox = nullptr, *PGrid = nullptr;
    std::vector<QLabel*> ObjHeadings;
    QListWidget *LBPer1 = nullptr, *LBGrant1 = nullptr, *LBColumn = nullptr, *LBGOption = nullptr,
                *LBRevoke1 = nullptr;
    QPushButton *SBGrant1 = nullptr, *SBGrant2 = nullptr, *SBRevoke1 = nullptr, *SBRevoke2 = nullptr;
    StringGridView* SG7 = nullptr;
    PermissionLists ObjLists;
    std::vector<HeldGrant> ObjHeld;  // what Get found held, object by object, column by column
    void ObjPermissionShow();
    void CBObjectNameDropDown();
    void ShowObjLists();
    void ObjMove(ListMove move);
    void RBGrantClick();
    void RBRevokeClick();
    AdminAction ObjPermissionSection();
    void ObjPermissionGet();

    // ---- SysPermission (odbadmin_sysperm.cpp) ----
    DropDownComboBox* CBUserGroup1 = nullptr;
    QRadioButton *RBGrant1 = nullptr, *RBRevoke1 = nullptr;
    QListWidget *LBPer = nullptr, *LBGrant = nullptr, *LBRevoke = nullptr;
    QPushButton *SBGrant = nullptr, *SBGrantt = nullptr, *SBRevoke = nullptr, *SBRevokee = nullptr;
    PermissionLists SysLists;
    AdminSnapshot SysSnapshot;  // the grantee's held privileges and roles (held list "privileges")
    void SysPermissionShow();
    void ShowSysLists();
    void SysMove(ListMove move);
    void CBUserGroup1Change();
    void RBRevoke1Click();
    AdminAction SysPermissionSection();
    void SysPermissionGet();

    // ---- Monitor (odbadmin_monitor.cpp) ----
    QComboBox* CBMonitor = nullptr;
    QLabel* LDetail = nullptr;
    StringGridView* SG8 = nullptr;
    void MonitorShow();
    void CBMonitorDropDown();
    void CBMonitorChange();
    void RunMonitorQuery();

    // ---- Compare (odbadmin_compare.cpp) ----
    DropDownComboBox *CCBSrvr = nullptr, *CCBTSchema = nullptr, *CCBSSchema = nullptr, *CCBObject = nullptr;
    QPushButton* SBGo = nullptr;
    StringGridView* SGCmp = nullptr;
    void CompareShow();
    void CCBSrvrChange();
    // The chosen target, when it is a listed name, looked up now; false (message shown) otherwise.
    bool CompareTarget();
    void SBGoClick();

  private:
    QWidget* BuildTablespacePage();
    QWidget* BuildDBLinkPage();
    QWidget* BuildDatabasePage();
    QWidget* BuildUserPage();
    QWidget* BuildRolePage();
    QWidget* BuildObjPermissionPage();
    QWidget* BuildSysPermissionPage();
    QWidget* BuildMonitorPage();
    QWidget* BuildComparePage();
    OracleRunSettings RunSettings() const;
    QTimer *rolePause_ = nullptr, *granteePause_ = nullptr;
};

extern TFODBAdmin* FODBAdmin;

ModuleWindow* CreateODBAdmin(const std::string& key);
