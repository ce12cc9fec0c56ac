// TFDBAdmin, the administration window of one ASE server: twelve tabs listing devices, segments,
// databases, aliases, logins with their server roles, groups, users, object and command
// permissions, caches, thresholds and fragmentation, with the look-ups that set each tab's actions.
// The statements come from asestatements/asepermissions; the runs, lists and relay from the shared
// administration form.
//
// Threading: user-interface thread; runs as AdminFormPattern says.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <functional>
#include <string>
#include <vector>

#include "admin/ase/asecaches.h"
#include "admin/ase/aselogins.h"
#include "admin/ase/asemaintenance.h"
#include "admin/ase/asepermissions.h"
#include "admin/ase/asestatements.h"
#include "admin/ase/aseusers.h"
#include "admin/common/adminform.h"
#include "admin/common/grantlists.h"
#include "admin/common/permissionboxes.h"
#include "platform/ui/dropdowncombo.h"

class QGroupBox;
class QListWidget;
class QMenu;
class QAction;
class QPainter;
class QStyleOptionViewItem;
class QTabWidget;
class QTextEdit;
class QTimer;
class QTreeWidget;

class TFDBAdmin : public AdminFormPattern {
    Q_OBJECT
  public:
    explicit TFDBAdmin(const std::string& key, QWidget* parent = nullptr);
    ~TFDBAdmin() override;

    QTabWidget* PageControl1 = nullptr;
    // Device
    QRadioButton *RBData, *RBDump, *RBTape;
    DropDownComboBox *CBLogicalName, *CBDevNo;
    QLineEdit *EPhysicalName, *ESize;
    QComboBox* CBDSync;
    QLabel *LMirror, *Label1, *Label2, *Label3, *Label4, *Label51;
    QRadioButton *RBAdd, *RBDrop, *RBResize, *RBModify;
    StringGridView* SG1;
    // Segment
    DropDownComboBox *CBSegment, *CBDatabase, *CBDevice;
    QRadioButton *RBSegAdd, *RBSegDrop, *RBSegExtend;
    StringGridView* SG6;
    // Database
    DropDownComboBox* CBDDatabase;
    QCheckBox *CheckBox1, *CBoxDropDev, *CBoxRForLoad;
    StringGridView* SG2;
    QRadioButton *RBDBAdd, *RBDBDrop, *RBDBAlter, *RBDBMove;
    DropDownComboBox* CBDBSrvrMove;
    QLabel* LMServer;
    StringGridView* SG22;
    DropDownComboBox* CBoxDev;  // over the size grid's chosen cell
    QComboBox* CBoxType;        // "Data" / "Log", over the size grid's chosen cell
    QLabel* LDBname;
    QLineEdit* EDBname;
    int FirstNewRow = 0;                // layout rows read for the current database
    int NextSizeRow = 0;                // the last filled row of the size grid
    std::string NewDatabaseFlag = "F";  // "T": new rows may be edited through the combos
    int SizeGridCol = 0, SizeGridRow = 1;
    std::vector<std::string> LayoutPairs;  // device, use, device, use ... of the layout read
    // Alias
    DropDownComboBox *CBAliasLogin, *CBAliasUser;
    QCheckBox* CBoxAllDB;
    QRadioButton *RBAliasAdd, *RBAliasDrop;
    StringGridView* SGAlias;
    // Login
    QWidget* Panel6;
    DropDownComboBox *CBLogin1, *CBDefaultDB, *CBLSrvrMove;
    QLineEdit *EPassword, *EFullName, *Epwdexpire, *Emaxfailedlogin, *Eminpwdlen, *ENewPass;
    QLabel *Lstatus, *Label25, *Label16, *LServer;
    QGroupBox* GBRole;
    QTreeWidget* ListView1;
    QRadioButton *RBLoginAdd, *RBLoginModify, *RBLoginDrop, *RBChangePass, *RBLockUnlock, *RBLMove;
    StringGridView* SG4;
    // Group
    DropDownComboBox *GrpCBGroup, *CBGSrvrMove;
    QRadioButton *RBGroupAdd, *RBGroupDrop, *RBGMove;
    StringGridView* SG5;
    // User
    QGroupBox* GBSybUser;
    DropDownComboBox *CBNameInDB, *CBLogin, *CBGroup, *CBUSrvrMove;
    QRadioButton *RBUserAdd, *RBUserDrop, *RBUserChngGrp, *RBUMove;
    StringGridView* SG7;
    // ObjPermission
    DropDownComboBox *CBOwner, *CBObjectName, *CBColumn, *CBObjType, *CBUserGroup;
    QLabel *Label23, *Label33, *Label34, *Label35, *Label43, *Label44;
    QPushButton* BBGo;
    QRadioButton *RBGrant, *RBRevoke;
    QWidget *PGrid, *PListBox;
    StringGridView* SG3;
    QListWidget *LBPer1, *LBGrant1, *LBRevoke1, *LBColumn, *LBGOption;
    QPushButton *SBGrant1, *SBGrant2, *SBRevoke1, *SBRevoke2;
    // CmdPermission
    DropDownComboBox* CBUserGroup1;
    QRadioButton *RBGrant1, *RBRevoke1;
    QListWidget *LBPer, *LBGrant, *LBRevoke;
    QPushButton *SBGrant, *SBGrantt, *SBRevoke, *SBRevokee;
    // Cache
    QRadioButton *RBSelCache, *RBSelPool, *RBSelObject;
    QWidget *PCache, *PPool, *PObject;
    DropDownComboBox *CBCache, *CBCacheType, *CBCacheRPolicy, *CBPool, *CBPCache;
    QLineEdit *ECacheSize, *ECacheRunSize, *ECachePartn, *EPSize;
    QLabel *LCStatus, *Label38;
    QRadioButton *RBODB, *RBOTable, *RBOIndex;
    DropDownComboBox *CBODatabase, *CBOOwner, *CBOTable, *CBOIndex, *CBOCache;
    QLabel *Label46, *Label47, *Label50;
    QRadioButton *RBCAdd, *RBCModify, *RBCDrop;
    StringGridView* SG8;
    // What the last cache look-up found: name, config size, run size, type, policy, partitions.
    std::vector<std::string> LoadedCacheValues;
    // Threshold
    DropDownComboBox *CBTProc, *CBTSize, *CBTSegment;
    QLineEdit* ETSize;
    QRadioButton *RBTAdd, *RBTModify, *RBTDrop;
    QPushButton* SBTShowProc;
    QTextEdit* RichEdit1;
    StringGridView* SG9;
    // Fragmentation
    StringGridView* SG10;
    QMenu* PopupMenu10;
    QAction *UpdateStatistics1, *UpdateIndexStatistics1, *UpdateAllStatistics1, *ReorgRebuild1,
        *ReorgReclaimSpace1, *ReorgForwardedRows1, *ReorgCompact1, *RecreateIndex1;

    PermissionLists ObjLists;        // behind LBPer1, LBGrant1, LBColumn, LBGOption, LBRevoke1
    std::vector<HeldGrant> ObjHeld;  // what Get read the grantee holds, object by object
    PermissionLists CmdLists;        // behind LBPer, LBGrant, LBRevoke
    AdminSnapshot CmdSnapshot;       // the grantee's command grants as read (held list "commands")
    bool FoundFlag = false;
    std::string DsyncValue;  // what CBDSync showed when a database device was last looked up

    // Login, Group and User tabs: what their actions read beyond the controls above.
    QLabel *LLStatus = nullptr, *LGServer = nullptr, *LUServer = nullptr;
    // What the server holds for the chosen login: boxes "defdb", "fullname", "pwdexpire",
    // "minpwdlen", "maxfailed", "locked" and "expired" ("Y"/"N"), and its server roles (held list
    // "roles").
    AdminSnapshot LoginSnapshot;
    AdminSnapshot DbSnapshot;        // the Database tab's database as its layout was read
    std::string SourcePasswordHash;  // its stored password value as isql printed it
    void CBLogin1Change();
    // Reads the login into the tab and the snapshot; a failed read leaves both empty.
    void ReadLogin(const std::string& login);
    // After a run: the login read again (a login Add made, the one Modify changed ...).
    void ReadLoginAgain();
    // The tab's state for a typed name: Add, nothing of a login held.
    void NewLoginState();
    void RBLMoveClick();
    void CBLSrvrMoveDropDown();
    void GrpCBGroupDropDown();
    void GrpCBGroupChange();
    void GroupActionClick(QRadioButton* button);
    void CBGSrvrMoveDropDown();
    void UserActionClick(QRadioButton* button);
    void CBUSrvrMoveDropDown();
    void CBLoginChange();

    void FormShow();
    void PageShow(int index);
    void DeviceShow();
    void RBDataClick();
    void RBDumpClick();
    void RBTapeClick();
    void CBLogicalNameDropDown();
    void CBLogicalNameChange();
    void CBDevNoDropDown();
    void SegmentShow();
    void CBSegmentDropDown();
    void CBSegmentChange();
    void CBDatabaseDropDown();
    void CBDeviceDropDown();
    void DatabaseShow();
    void CBDDatabaseDropDown();
    void CBDDatabaseExit();
    // The database in the box as the server holds it: status, layout into the size grid, radios.
    void ReadDatabase();
    void CBoxDevDropDown();
    void CBoxDevChange();
    void SG2SelectCell(int col, int row);
    void CBoxTypeChange();
    void RBDBAddClick();
    void RBDBDropClick();
    void RBDBAlterClick();
    void RBDBMoveClick();
    void CBDBSrvrMoveDropDown();
    void RBResizeClick();
    void CBDSyncChange();
    void AliasShow();
    void CBAliasLoginDropDown();
    void CBAliasUserDropDown();
    void CBAliasLoginChange();
    void LoginShow();
    void CBLogin1DropDown();
    void CBDefaultDBDropDown();
    void LoginActionClick(QRadioButton* button);
    void GroupShow();
    void UserShow();
    void CBNameInDBDropDown();
    void CBNameInDBChange();
    void CBLoginDropDown();
    void CBGroupDropDown();
    void ObjPermissionShow();
    void CBOwnerDropDown();
    void CBOwnerChange();
    void CBUserGroupDropDown();
    void CBObjTypeDropDown();
    void CBObjTypeChange();
    void CBObjectNameDropDown();
    void CBObjectNameChange();
    void CBColumnDropDown();
    void BBGoClick();
    void RBGrantClick();
    void RBRevokeClick();
    void SBGetClick();
    // Get's reads (the grantee's object permissions), also after a run.
    void ReadObjectPermissions();
    void CmdPermissionShow();
    void CBUserGroup1DropDown();
    void CBUserGroup1Change();
    // The grantee's command grants read into the lists and the snapshot, also after a run.
    void ReadCommandGrants();
    void RBGrant1Click();
    void RBRevoke1Click();
    // The arrows and double-clicks of both permission tabs.
    void MoveClick(ListMove move);
    PermissionBoxes PermissionBoxList() const;
    void CacheShow();
    void RBSelCacheClick();
    void RBSelPoolClick();
    void RBSelObjectClick();
    void CBCacheDropDown();
    void CBCacheChange();
    void ComboBox2DropDown();
    void CBPCacheDropDown();
    void CBPCacheChange();
    void CBPoolDropDown();
    void CBPoolChange();
    void RBODBClick();
    void RBOTableClick();
    void RBOIndexClick();
    void CBOCacheDropDown();
    void CBOCacheChange();
    // F8 writes the bind script, F9 the unbind script (Cache tab only); true when the key was taken.
    bool CBOCacheKeyDown(int key);
    void CBODatabaseChange();
    void CBOOwnerDropDown();
    void CBOTableDropDown();
    void CBOTableChange();
    void CBOIndexDropDown();
    void CBOIndexChange();
    // The bind or unbind script of the cache bindings (all caches when CBOCache is empty) saved in
    // the install directory.
    void ScriptCacheBindings(CacheScriptMode mode);
    // Reads each database's rows with `select` and inserts them into the work table with `insert`,
    // more than `batch` at a time saved as cache9.txt first (0: one run per database); false when a
    // read failed.
    bool CollectAcrossDatabases(
        const std::vector<std::string>& databases,
        const std::function<std::vector<std::string>(const std::string&)>& select,
        const std::function<std::string(const std::string&, const std::vector<std::string>&)>& insert,
        size_t batch);
    void ThresholdShow();
    void CBTProcDropDown();
    void CBTProcChange();
    void CBTSegmentDropDown();
    void CBTSizeDropDown();
    void ETSizeChange();
    void SBTShowProcClick();
    void FragmentationShow();
    void SG10SelectCell(int col, int row);
    bool SG10DrawCell(QPainter* painter, const QStyleOptionViewItem& option, int col, int row);
    void UpdateStatistics1Click();
    void UpdateIndexStatistics1Click();
    void UpdateAllStatistics1Click();
    void ReorgRebuild1Click();
    void ReorgReclaimSpace1Click();
    void ReorgForwardedRows1Click();
    void ReorgCompact1Click();
    void RecreateIndex1Click();
    // The table names of the rows selected in SG10, each once, in grid order.
    std::vector<OwnedTable> SelectedGridTables() const;

    // OK: the frame around the active tab's section (confirm, build, confirm the script, run,
    // report, reload).
    void SBOKClick();
    // The sections: each checks its tab's controls and builds the action, or stops it.
    AdminAction DeviceSection();
    AdminAction SegmentSection();
    AdminAction DatabaseSection();
    AdminAction ThresholdSection();
    AdminAction AliasSection();
    AdminAction LoginSection();
    AdminAction GroupSection();
    AdminAction UserSection();
    AdminAction ObjPermissionSection();
    AdminAction CmdPermissionSection();
    AdminAction CacheSection();
    // What follows the frame's run on the tab that asked: the login's role steps; the dropped
    // database's devices.
    void LoginAfterRun(const AdminAction& action);
    void DatabaseAfterRun(const AdminAction& action);
    // The outcome of the frame's run of the current action: -1 nothing ran, 0 success, 1 failed.
    int ActionRunStatus = -1;
    // The Cache tab's view after a run, by its Select radio.
    void ReloadCacheView();
    // The active tab's list after an ODBC run, by the tab's caption.
    void ReloadAfterRun(const std::string& caption, const AdminAction& action);

    // The device type code of the checked type button.
    std::string DeviceTypeCode() const;
    // Runs the look-ups still waiting for a typing pause.
    void FlushPendingLookups();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    // The device listing's tempdb tables, named for this window.
    AseDeviceWorkTables DeviceWorkTables() const;
    // False when the server refused the connection (the rest is left out).
    bool DropDeviceWorkTables();
    QWidget* BuildDeviceTab();
    QWidget* BuildSegmentTab();
    QWidget* BuildDatabaseTab();
    QWidget* BuildAliasTab();
    QWidget* BuildLoginTab();
    QWidget* BuildGroupTab();
    QWidget* BuildUserTab();
    QWidget* BuildObjPermissionTab();
    QWidget* BuildCmdPermissionTab();
    QWidget* BuildCacheTab();
    QWidget* BuildThresholdTab();
    QWidget* BuildFragmentationTab();
    // The size grid's combos over a cell; the replicate's target controls.
    void ShowOverCell(QWidget* box, int col, int row);
    void ShowReplicateControls(bool on);
    // The registered data sources (MDataSrc).
    StringList RegisteredSources() const;
    // The server's page size for level and size sums (2048 before 12.5); 0 when the read failed.
    long long ServerPageBytes();
    StringGridView* ListGrid(QWidget* parent, const char* name);
    // A look-up that fires after a typing pause, or at once when a name is picked from the list.
    void PausedLookup(DropDownComboBox* box, QTimer*& timer, void (TFDBAdmin::*handler)());
    void LoadList(AseList member, StringGridView* grid, const std::string& deviceType = kDataDevices);
    void SetDeviceTypeControls(bool dsync, bool number, bool size);
    // Cache tab: SG8 from one run with names; a look-up's rows (false when it failed).
    void FillCacheGrid(const std::vector<std::string>& lines);
    bool RunCacheRead(const std::vector<std::string>& lines);
    void FlushCacheLookups();
    std::string BindingWorkTable() const;
    // The table (or index) bindings to `cache` in every database ResultList names, gathered in a
    // work table and shown in SG8.
    void ShowBindingsAcrossDatabases(const std::string& cache, bool indexes);
    // Fragmentation tab: the script to a new SQL window, or an "Error:" line.
    void HandOffScript(const std::vector<std::string>& lines);
    void RunMaintenance(MaintenanceCommand command);
    void ShowPermissionLists();
    AseReportWorkTables ReportWorkTables() const;
    bool DropWorkTables(const std::vector<std::string>& tables);

    QTimer *grantee1Pause_ = nullptr, *segmentPause_ = nullptr, *aliasPause_ = nullptr,
           *userPause_ = nullptr, *devicePause_ = nullptr;
    bool devicePicked_ = false;
    QTimer *cachePause_ = nullptr, *poolPause_ = nullptr, *pCachePause_ = nullptr,
           *oDatabasePause_ = nullptr, *oTablePause_ = nullptr, *oIndexPause_ = nullptr,
           *oCachePause_ = nullptr;
    // Login and Group tabs: a name picked from the list counts as found, a typed one does not.
    QTimer *loginPause_ = nullptr, *groupPause_ = nullptr;
    bool loginPicked_ = false, groupPicked_ = false;
    // What follows the frame's run of a Login action (roles, or the replicate's reset and lock).
    struct LoginRunPlan {
        enum Kind { None, Roles, Replicate } kind = None;
        bool resetUpdates = false;
        bool existedOnTarget = false;
        std::string login, target, caption;
        // The roles the login holds on the replicate's target (none for a login the run makes there).
        std::vector<std::string> targetRoles;
    };
    LoginRunPlan loginPlan_;
    AseLoginBoxes LoginBoxes() const;
    std::vector<CheckedRole> RoleItems() const;
    AdminAction LoginReplicateSection(const AseLoginBoxes& boxes);
    // Looks the replicate target up; false (with the message) when it may not be used.
    bool TakeTarget(const std::string& name, std::string& message);
    // An ODBC run on the target that a cancel does not stop (the steps that put the target right).
    // Puts right on the target what a failed or stopped replicate left there; also after a stop.
    void PutRightLoginReplicate(const LoginRunPlan& plan);
    std::string workToken_;
    bool workTablesLeft_ = false;
};

extern TFDBAdmin* FDBAdmin;

ModuleWindow* CreateDBAdmin(const std::string& key);
