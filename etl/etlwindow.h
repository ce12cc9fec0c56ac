// TFETL, the ETL window (window kind "ETL"): seven tabs over one set of members. Schema copies table
// structures to another registered server as scripts; FlatFile, SchMapping, ColMapping, Conditions and
// Transformation keep the stored definitions; TransRun moves rows. The window reaches servers only
// through its five numbered slots (statements, rows, fields, client parameters, work-file prefix):
// 0 and 3 the session's server, 1 and 4 the chosen target, 2 a lookup server.
//
// The Schema tab, the reset, Help, Cancel and close live in etlwindow.cpp; the definition tabs, the
// run and the Save/Edit/Delete buttons in etlwindow_defs.cpp and the files it names.
//
// Threading: user-interface thread. Every server or client run goes to a worker under the window's
// run guard (ModuleWindow): a second request is refused, Cancel stops it, a close waits for it.
#pragma once

#include <QTimer>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"
#include "etl/etlreaders.h"
#include "etl/etlslots.h"
#include "platform/text/stringlist.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class ComboCellDelegate;
class DropDownComboBox;
class StringGridView;

// State the definition tabs and the run keep for themselves (etlwindow_defs.cpp defines it).
struct EtlDefsState;
std::shared_ptr<EtlDefsState> MakeEtlDefsState();

class TFETL : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFETL(const std::string& key, QWidget* parent = nullptr);
    ~TFETL() override;

    // ---- controls -------------------------------------------------------------------------------
    QWidget* Panel1 = nullptr;
    QToolButton *SBMap = nullptr, *SBOK = nullptr, *SBAdd = nullptr, *SBEdit = nullptr, *SBDelete = nullptr,
                *SBCancel = nullptr, *SBHelp = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget *Schema = nullptr, *FlatFile = nullptr, *SchMapping = nullptr, *ColMapping = nullptr,
            *Conditions = nullptr, *Transformation = nullptr, *TransRun = nullptr;

    // Schema
    DropDownComboBox *CBSOwner = nullptr, *CBSTable = nullptr, *CBTSrvr = nullptr, *CBTTblSpc = nullptr,
                     *CBTOwner = nullptr;
    QCheckBox *CBoxIndex = nullptr, *CBoxCons = nullptr, *CBoxTDrop = nullptr;
    QListWidget* ListBox1 = nullptr;
    StringGridView* SG2 = nullptr;
    QLabel *Label4 = nullptr, *Label5 = nullptr;
    QGroupBox *GBAttributes = nullptr, *GBPrefixSuffix = nullptr;
    QPlainTextEdit *RichEdit1 = nullptr, *RichEdit2 = nullptr;
    QRadioButton *RBPrefix = nullptr, *RBSuffix = nullptr;
    QLineEdit* EPrefixSuffix = nullptr;

    // FlatFile (its type picker CBFF is a chooser column of SGFF)
    DropDownComboBox *CBFFName = nullptr, *CBDlm = nullptr;
    QLineEdit* Efname = nullptr;
    QToolButton* SBFFile = nullptr;
    StringGridView* SGFF = nullptr;
    ComboCellDelegate* SGFFChoosers = nullptr;

    // SchMapping
    DropDownComboBox *CBSchMap = nullptr, *CBDSOwner = nullptr, *CBDTSrvr = nullptr, *CBDDatabase = nullptr,
                     *CBDTOwner = nullptr;
    QLabel* LDDatabase = nullptr;
    QListWidget *ListBox2 = nullptr, *ListBox3 = nullptr, *ListBox4 = nullptr, *ListBox5 = nullptr;
    QToolButton *SBSI1 = nullptr, *SBSE1 = nullptr, *SBSIAll = nullptr, *SBSEAll = nullptr,
                *SpeedButton5 = nullptr, *SpeedButton6 = nullptr, *SpeedButton7 = nullptr,
                *SpeedButton8 = nullptr;

    // ColMapping (its date-format picker CBDate is a chooser column of SG1)
    DropDownComboBox *CBColMap = nullptr, *CBCSchMap = nullptr;
    QToolButton* SBLink = nullptr;
    StringGridView* SG1 = nullptr;
    ComboCellDelegate* SG1Choosers = nullptr;

    // Conditions
    DropDownComboBox *CBCColMap = nullptr, *CBCCol1 = nullptr, *CBCOpr = nullptr, *CBCCol2 = nullptr;
    QToolButton* SpeedButton9 = nullptr;
    QPlainTextEdit* MCondition = nullptr;

    // Transformation
    DropDownComboBox* CBTName = nullptr;
    QTreeWidget* TV1 = nullptr;
    QListWidget* LBTfm = nullptr;
    StringGridView* SGFilter = nullptr;
    QMenu* PM2 = nullptr;
    QAction* Delete1 = nullptr;

    // TransRun
    QLabel *Label21 = nullptr, *Label18 = nullptr, *Label24 = nullptr, *Label25 = nullptr;
    DropDownComboBox* CBTFName = nullptr;
    QToolButton* SBRun = nullptr;
    QListWidget* LBTF = nullptr;
    QPlainTextEdit *RESql = nullptr, *REResult = nullptr;
    QTimer* Timer80 = nullptr;

    // ---- members the tabs share ------------------------------------------------------------------
    // The session as the last reset copied it.
    std::string SessionServer, SessionLogin, SessionPassword, SessionDatabase;
    std::string SessionType;                     // "SYB", "SQL", "ORA" or "REP"
    std::string SessionVersion;                  // the normalised version
    std::string ClientKindCode, SourceKindCode;  // "S", "M", "O"; kept as they were for "REP"
    // The program of the session's client (an argv path, never quoted); empty: none known.
    std::string ClientToolPath;
    std::string ShortDateFormat;  // "DD/MM/YYYY" or "MM/DD/YYYY" by the session's date order
    std::string InstallDir;       // where work, log and definition files go

    // The chosen target (Schema, SchMapping) or the run's target.
    EtlServer Target;
    std::string TargetDatabase;
    // The lookup server of the column mapping loaded last.
    EtlServer Lookup;
    std::string LookupDatabase;

    std::array<EtlSlot, kEtlSlotCount> Slots;  // SlotSql0 .. SlotFile4 by index
    int SlotIndex = 0;

    // Datatype pairs "SOURCE,TARGET" of the session's direction.
    std::vector<std::string> MDataType;
    // Aliases the next grid fill takes from the front; refilled by the reset.
    std::vector<std::string> TableAliasLetters, LookupAliases;

    // Working lists the handlers share.
    StringList Memo1, Memo2, Memo3, Memo4, Memo5, Memo6;
    StringList REMsg;  // the lines of a run (the mapping's log)
    StringList OdbcBatch;
    std::vector<std::string> TargetColumns, SourceTypeList;
    // (owner, default tablespace) of an Oracle target, read when the target server is chosen.
    std::vector<std::pair<std::string, std::string>> OwnerTablespaces;
    int DefinitionFound = 0;

    // ---- the reset, Help, Cancel, close --------------------------------------------------------
    // Fresh session copy, date format, client path, buttons and Schema tab, mapping table.
    void FormShow();
    // Looks a source type up in MDataType; false (and a message) when no pair names it.
    bool MapDataType(const std::string& type, bool keeping, std::string& result);
    void SBHelpClick();
    void SBCancelClick();

    // ---- Schema tab ---------------------------------------------------------------------------
    void SchemaShow();
    void CBSOwnerDropDown();
    void CBSOwnerChange();
    void CBSTableChange();
    void ListBox1Click();
    void CBTSrvrDropDown();
    void CBTSrvrChange();
    void CBTOwnerDropDown();
    void CBTOwnerChange();
    void CBTTblSpcChange();
    void SBMapClick();
    void SBOKClick();

    // What the slots connect with now: the session's string and drivers, Target and Lookup.
    EtlConnections Connections() const;
    // The session's client on `slot` (3 for the readers), its program and work files.
    EtlClientRequest SessionClient(int slot) const;
    // The file that keeps the last ODBC batch, and this window's column work table.
    std::string BatchFile() const;
    std::string ColumnWorkTable() const;

    // The tab shown now (its caption).
    std::string ActiveTab() const;
    bool RunInProgress() const { return RunActive(); }

  protected:
    void showEvent(QShowEvent* event) override;

    // ---- served in etlwindow_defs.cpp -------------------------------------------------------------
    // Connects the definition tabs' controls to their handlers; called once by the constructor.
    void WireDefinitionTabs();
    void SBAddClick();
    void SBEditClick();
    void SBDeleteClick();
    // FlatFile
    void CBFFNameDropDown();
    void CBFFNameChange();
    void SBFFileClick();
    void CBDlmDropDown();
    void CBDlmChange();
    void SGFFSelectCell(int col, int row, bool& canSelect);
    void CBFFChange(int col, int row, const std::string& text);
    // SchMapping
    void SchMappingShow();
    void CBSchMapDropDown();
    void CBSchMapExit();
    void CBDSOwnerDropDown();
    void CBDSOwnerChange();
    void CBDTSrvrDropDown();
    void CBDTSrvrChange();
    void CBDDatabaseChange();
    void CBDTOwnerChange();
    // After a stored schema mapping loads: its owners' tables and its target's lists read again.
    void RefillSchemaMapLists();
    void SBSI1Click();
    void SBSE1Click();
    void SBSIAllClick();
    void SBSEAllClick();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void SpeedButton7Click();
    void SpeedButton8Click();
    void ListBox2DblClick();
    void ListBox3DblClick();
    void ListBox4DblClick();
    void ListBox5DblClick();
    // ColMapping
    void ColMappingShow();
    void CBColMapDropDown();
    void CBColMapExit();
    void CBCSchMapDropDown();
    void CBCSchMapChange();
    void SBLinkClick();
    void SG1SelectCell(int col, int row, bool& canSelect);
    void CBDateDropDown();
    void CBDateExit(int col, int row, const std::string& text);
    // Conditions
    void ConditionsShow();
    void CBCColMapDropDown();
    void CBCColMapChange();
    void CBCOprDropDown();
    void SpeedButton9Click();
    // Transformation
    void TransformationShow();
    void CBTNameDropDown();
    void CBTNameExit();
    void TV1Expanding(QTreeWidgetItem* node);
    void TV1DblClick();
    void LBTfmDragDrop();
    void Delete1Click();
    // TransRun
    void TransRunShow();
    void CBTFNameDropDown();
    void CBTFNameChange();
    void SBRunClick();
    void LBTFClick();
    void Timer80Timer();

    std::shared_ptr<EtlDefsState> Defs;

  private:
    // Results of the Schema tab's runs.
    struct TargetLists {
        EtlOdbcResult users, spaces;
    };
    struct MapOutcome {
        std::vector<std::string> lines, missing, errors;
    };
    struct OkOutcome {
        std::vector<std::string> lines;
        bool failed = false;
    };
    // Runs `statements` on `slot` off the UI thread; `done` gets the rows unless the run failed (its
    // first error is shown) or was stopped.
    void StartSlotRun(const std::string& what, int slot, std::vector<std::string> statements,
                      const std::string& database, std::function<void(const EtlOdbcResult&)> done);
    void ShowRefusal(const std::string& refusal);
    void FlatFileMap();
    void ShowColumns(const std::vector<std::vector<std::string>>& rows);

    WorkerRun<EtlOdbcResult> list_;
    WorkerRun<EtlColumnRead> columns_;
    WorkerRun<TargetLists> target_;
    WorkerRun<MapOutcome> map_;
    WorkerRun<OkOutcome> ok_;

    void BuildSchemaTab();
    void BuildFlatFileTab();
    void BuildSchMappingTab();
    void BuildColMappingTab();
    void BuildConditionsTab();
    void BuildTransformationTab();
    void BuildTransRunTab();
    void TabShown(int index);

    bool shownOnce_ = false;
};

// The window created last (the given global).
extern TFETL* FETL;

inline constexpr const char* kEtlKind = "ETL";
ModuleWindow* CreateETL(const std::string& key);

// Widens each column of `view` to its longest text, never narrowing one: the widths the grids were
// laid out for clip this platform's wider fonts.
void WidenColumnsToText(StringGridView& view);
