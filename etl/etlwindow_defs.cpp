// The definition tabs (FlatFile, SchMapping, ColMapping, Conditions, Transformation), the run
// (TransRun) and the Save, Edit and Delete buttons of the ETL window.
#include <QAction>
#include <QListWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "etl/etlwindow.h"
#include "platform/ui/combocelldelegate.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

struct EtlDefsState {};

std::shared_ptr<EtlDefsState> MakeEtlDefsState() { return std::make_shared<EtlDefsState>(); }

void TFETL::WireDefinitionTabs() {
    // FlatFile
    CBFFName->OnDropDown = [this] { CBFFNameDropDown(); };
    connect(CBFFName, &QComboBox::activated, this, Guarded([this] { CBFFNameChange(); }));
    connect(SBFFile, &QToolButton::clicked, this, Guarded([this] { SBFFileClick(); }));
    CBDlm->OnDropDown = [this] { CBDlmDropDown(); };
    connect(CBDlm, &QComboBox::activated, this, Guarded([this] { CBDlmChange(); }));
    SGFF->OnSelectCell = [this](int col, int row, bool& canSelect) { SGFFSelectCell(col, row, canSelect); };
    ComboColumn types;
    types.items = [] { return std::vector<std::string>{"STRING", "NUMBER", "DATETIME"}; };
    types.editorName = "CBFF";
    types.onCommit = [this](int col, int row, const std::string& text) { CBFFChange(col, row, text); };
    SGFFChoosers->SetColumn(2, types);
    SGFF->setItemDelegateForColumn(2, SGFFChoosers);
    // SchMapping
    CBSchMap->OnDropDown = [this] { CBSchMapDropDown(); };
    connect(CBSchMap, &QComboBox::activated, this, Guarded([this] { CBSchMapExit(); }));
    CBDSOwner->OnDropDown = [this] { CBDSOwnerDropDown(); };
    connect(CBDSOwner, &QComboBox::activated, this, Guarded([this] { CBDSOwnerChange(); }));
    CBDTSrvr->OnDropDown = [this] { CBDTSrvrDropDown(); };
    connect(CBDTSrvr, &QComboBox::activated, this, Guarded([this] { CBDTSrvrChange(); }));
    connect(CBDDatabase, &QComboBox::activated, this, Guarded([this] { CBDDatabaseChange(); }));
    connect(CBDTOwner, &QComboBox::activated, this, Guarded([this] { CBDTOwnerChange(); }));
    connect(SBSI1, &QToolButton::clicked, this, Guarded([this] { SBSI1Click(); }));
    connect(SBSE1, &QToolButton::clicked, this, Guarded([this] { SBSE1Click(); }));
    connect(SBSIAll, &QToolButton::clicked, this, Guarded([this] { SBSIAllClick(); }));
    connect(SBSEAll, &QToolButton::clicked, this, Guarded([this] { SBSEAllClick(); }));
    connect(SpeedButton5, &QToolButton::clicked, this, Guarded([this] { SpeedButton5Click(); }));
    connect(SpeedButton6, &QToolButton::clicked, this, Guarded([this] { SpeedButton6Click(); }));
    connect(SpeedButton7, &QToolButton::clicked, this, Guarded([this] { SpeedButton7Click(); }));
    connect(SpeedButton8, &QToolButton::clicked, this, Guarded([this] { SpeedButton8Click(); }));
    connect(ListBox2, &QListWidget::itemDoubleClicked, this, Guarded([this] { ListBox2DblClick(); }));
    connect(ListBox3, &QListWidget::itemDoubleClicked, this, Guarded([this] { ListBox3DblClick(); }));
    connect(ListBox4, &QListWidget::itemDoubleClicked, this, Guarded([this] { ListBox4DblClick(); }));
    connect(ListBox5, &QListWidget::itemDoubleClicked, this, Guarded([this] { ListBox5DblClick(); }));
    // ColMapping
    CBColMap->OnDropDown = [this] { CBColMapDropDown(); };
    connect(CBColMap, &QComboBox::activated, this, Guarded([this] { CBColMapExit(); }));
    CBCSchMap->OnDropDown = [this] { CBCSchMapDropDown(); };
    connect(CBCSchMap, &QComboBox::activated, this, Guarded([this] { CBCSchMapChange(); }));
    connect(SBLink, &QToolButton::clicked, this, Guarded([this] { SBLinkClick(); }));
    SG1->OnSelectCell = [this](int col, int row, bool& canSelect) { SG1SelectCell(col, row, canSelect); };
    ComboColumn dates;
    dates.items = [this] {
        CBDateDropDown();
        return std::vector<std::string>{};
    };
    dates.editorName = "CBDate";
    dates.listOnly = false;
    dates.onCommit = [this](int col, int row, const std::string& text) { CBDateExit(col, row, text); };
    SG1Choosers->SetColumn(6, dates);
    SG1->setItemDelegateForColumn(6, SG1Choosers);
    // Conditions
    CBCColMap->OnDropDown = [this] { CBCColMapDropDown(); };
    connect(CBCColMap, &QComboBox::activated, this, Guarded([this] { CBCColMapChange(); }));
    CBCOpr->OnDropDown = [this] { CBCOprDropDown(); };
    connect(SpeedButton9, &QToolButton::clicked, this, Guarded([this] { SpeedButton9Click(); }));
    // Transformation
    CBTName->OnDropDown = [this] { CBTNameDropDown(); };
    connect(CBTName, &QComboBox::activated, this, Guarded([this] { CBTNameExit(); }));
    connect(TV1, &QTreeWidget::itemExpanded, this,
            Guarded([this](QTreeWidgetItem* node) { TV1Expanding(node); }));
    connect(TV1, &QTreeWidget::itemDoubleClicked, this, Guarded([this] { TV1DblClick(); }));
    connect(Delete1, &QAction::triggered, this, Guarded([this] { Delete1Click(); }));
    // TransRun
    CBTFName->OnDropDown = [this] { CBTFNameDropDown(); };
    connect(CBTFName, &QComboBox::activated, this, Guarded([this] { CBTFNameChange(); }));
    connect(SBRun, &QToolButton::clicked, this, Guarded([this] { SBRunClick(); }));
    connect(LBTF, &QListWidget::itemClicked, this, Guarded([this] { LBTFClick(); }));
}

void TFETL::SBAddClick() {}
void TFETL::SBEditClick() {}
void TFETL::SBDeleteClick() {}

void TFETL::CBFFNameDropDown() {}
void TFETL::CBFFNameChange() {}
void TFETL::SBFFileClick() {}
void TFETL::CBDlmDropDown() {}
void TFETL::CBDlmChange() {}
void TFETL::SGFFSelectCell(int, int, bool&) {}
void TFETL::CBFFChange(int, int, const std::string&) {}

void TFETL::SchMappingShow() {
    FormShow();
    SBOK->setVisible(false);
}
void TFETL::CBSchMapDropDown() {}
void TFETL::CBSchMapExit() {}
void TFETL::CBDSOwnerDropDown() {}
void TFETL::CBDSOwnerChange() {}
void TFETL::CBDTSrvrDropDown() {}
void TFETL::CBDTSrvrChange() {}
void TFETL::CBDDatabaseChange() {}
void TFETL::CBDTOwnerChange() {}
void TFETL::SBSI1Click() {}
void TFETL::SBSE1Click() {}
void TFETL::SBSIAllClick() {}
void TFETL::SBSEAllClick() {}
void TFETL::SpeedButton5Click() {}
void TFETL::SpeedButton6Click() {}
void TFETL::SpeedButton7Click() {}
void TFETL::SpeedButton8Click() {}
void TFETL::ListBox2DblClick() {}
void TFETL::ListBox3DblClick() {}
void TFETL::ListBox4DblClick() {}
void TFETL::ListBox5DblClick() {}

void TFETL::ColMappingShow() {
    FormShow();
    SBOK->setVisible(false);
}
void TFETL::CBColMapDropDown() {}
void TFETL::CBColMapExit() {}
void TFETL::CBCSchMapDropDown() {}
void TFETL::CBCSchMapChange() {}
void TFETL::SBLinkClick() {}
void TFETL::SG1SelectCell(int, int, bool&) {}
void TFETL::CBDateDropDown() {}
void TFETL::CBDateExit(int, int, const std::string&) {}

void TFETL::ConditionsShow() {}
void TFETL::CBCColMapDropDown() {}
void TFETL::CBCColMapChange() {}
void TFETL::CBCOprDropDown() {}
void TFETL::SpeedButton9Click() {}

void TFETL::TransformationShow() {
    FormShow();
    SBOK->setVisible(false);
}
void TFETL::CBTNameDropDown() {}
void TFETL::CBTNameExit() {}
void TFETL::TV1Expanding(QTreeWidgetItem*) {}
void TFETL::TV1DblClick() {}
void TFETL::LBTfmDragDrop() {}
void TFETL::Delete1Click() {}

void TFETL::TransRunShow() {}
void TFETL::CBTFNameDropDown() {}
void TFETL::CBTFNameChange() {}
void TFETL::SBRunClick() {}
void TFETL::LBTFClick() {}
void TFETL::Timer80Timer() {}
