// The three query-universe windows over qryworld.db (sqlwindow/universe.h): TFWHAdd saves, shows,
// changes and removes a query (its text waits in wh9.qry after a run); TFWHSelect hands a chosen
// query, with one WHERE condition per parameter, to the asking SQL window through report9.sql;
// TFWHParameter keeps a query's parameters. Each change re-reads the store under its lock and finds
// the query by name, so windows open side by side do not undo each other's work.
//
// Threading: UI thread only.
#pragma once

#include <string>
#include <vector>

#include "common/modulewindow/modulewindow.h"
#include "platform/text/stringlist.h"
#include "sqlwindow/universe.h"

class DropDownComboBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTextEdit;

class TFWHAdd : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFWHAdd(const std::string& windowKey, QWidget* parent = nullptr);

    QPushButton *SBAdd = nullptr, *SBEdit = nullptr, *SBDelete = nullptr, *SBCancel = nullptr,
                *SBHelp = nullptr;
    DropDownComboBox* CBQryName = nullptr;
    QLineEdit* EQryTitle = nullptr;
    QCheckBox *CBoxDSN = nullptr, *CBoxDB = nullptr;
    QLabel *LDatasource = nullptr, *LDatabase = nullptr, *LOwner = nullptr, *LCreateDate = nullptr;
    QTextEdit* RESqlCode = nullptr;

    void FormShow();
    void CBQryNameChange();
    void CBQryNameDropDown();
    void CBQryNameExit();
    void SBAddClick();
    void SBEditClick();
    void SBDeleteClick();
    void SBCancelClick();
    void SBHelpClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::string InstallPath(const std::string& name) const;
    UniverseSession SessionNow() const;
    UniverseQueryInput Input() const;
    void ShowLabels(bool shown);
    bool shown_ = false;
    bool located_ = false;  // the last lookup found the query
    std::string lookedUp_;
    StringList scratch_;
};

class TFWHSelect : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFWHSelect(const std::string& windowKey, QWidget* parent = nullptr);

    QPushButton *SBOK = nullptr, *SBCancel = nullptr;
    DropDownComboBox* CBQuery = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QTextEdit* MQuery = nullptr;

    void FormShow();
    void CBQueryDropDown();
    void CBQueryChange();
    void SBOKClick();
    void SBCancelClick();

    bool WhereMark() const { return whereMark_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::string InstallPath(const std::string& name) const;
    void LoadStore();
    bool shown_ = false;
    bool whereMark_ = false;
    std::string handled_;  // the name the last choice acted on
    StringList store_;
};

class TFWHParameter : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFWHParameter(const std::string& windowKey, QWidget* parent = nullptr);

    DropDownComboBox* CBQuery = nullptr;
    QPushButton *SBAdd = nullptr, *SBEdit = nullptr, *SBDelete = nullptr, *SBCancel = nullptr,
                *SBHelp = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QComboBox* cb = nullptr;
    DropDownComboBox* CBOpr = nullptr;

    void FormShow();
    void CBQueryDropDown();
    void CBQueryChange();
    void StringGrid1SelectCell(int col, int row);
    void cbChange();
    void CBOprDropDown();
    void CBOprChange();
    // False when the key is refused (a letter in the value of a NUMBER row).
    bool StringGrid1KeyPress(int col, int row, QChar key);
    void SBAddClick();
    void SBEditClick();
    void SBDeleteClick();
    void SBCancelClick();
    void SBHelpClick();

    std::string Cell(int col, int row) const;
    void SetCell(int col, int row, const std::string& text);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::string InstallPath(const std::string& name) const;
    UniverseSession SessionNow() const;
    std::vector<UniverseParameter> GridParameters() const;
    // Runs the change under the store's lock after the right is checked on the store as read.
    bool Change(UniverseRight right, const std::string& refusal,
                const std::function<Status(StringList&)>& change);
    bool shown_ = false;
    std::string handled_;
    std::string chosen_;
    int cellCol_ = -1, cellRow_ = -1;
    StringList scratch_;
};

ModuleWindow* CreateWHAddWindow(const std::string& windowKey);
ModuleWindow* CreateWHSelectWindow(const std::string& windowKey);
ModuleWindow* CreateWHParameterWindow(const std::string& windowKey);

extern TFWHAdd* FWHAdd;
extern TFWHSelect* FWHSelect;
extern TFWHParameter* FWHParameter;
