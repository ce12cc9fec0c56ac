// TFSqlCust, the SQL window settings dialog ("SqlCustomize"): edits the sqlcust.dat entry of the
// current session's server type (fonts and colours of editor and grid, what saving and printing
// include, the set options, the row limit, the native client, its column separator, highlighting).
// OK re-reads the file so entries other dialogs wrote meanwhile stay, writes it and options9.new,
// and tells the SQL windows through SettingsChangedSlot "2".
//
// Threading: UI thread only.
#pragma once

#include <string>

#include "common/modulewindow/modulewindow.h"
#include "sqlwindow/settings.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

class TFSqlCust : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFSqlCust(const std::string& windowKey, QWidget* parent = nullptr);

    QTabWidget* Pages = nullptr;
    QLineEdit *EEFont = nullptr, *EEFontSize = nullptr, *EEFontColor = nullptr, *EEBgColor = nullptr;
    QLineEdit *ERFont = nullptr, *ERFontSize = nullptr, *ERFontColor = nullptr, *ERBgColor = nullptr;
    QPushButton *SBEFont = nullptr, *DBEColor = nullptr, *SBEBgColor = nullptr;
    QPushButton *SBRFont = nullptr, *SBRFontColor = nullptr, *SBRBgColor = nullptr;
    QCheckBox *CBoxInclSr = nullptr, *CBoxInclSql = nullptr, *CBoxServerInfo = nullptr,
              *CBoxColHead = nullptr;
    QGroupBox *GBSybSet = nullptr, *GBMsSet = nullptr;
    QCheckBox *CBoxShowPlan = nullptr, *CBoxStatIO = nullptr, *CBoxNoExec = nullptr;
    QCheckBox *CBoxMSText = nullptr, *CBoxMSAll = nullptr, *CBoxMStatIO = nullptr;
    QRadioButton *RBAll = nullptr, *RBRows = nullptr;
    QLineEdit* ESetRows = nullptr;
    QCheckBox* CBoxNClient = nullptr;
    QLineEdit* EColSep = nullptr;
    QCheckBox* CBoxHigh = nullptr;
    QListWidget *LBFunctions = nullptr, *LBCommands = nullptr, *LBLoops = nullptr;
    QPushButton *SBOK = nullptr, *SBCancel = nullptr;

    void FormShow();
    void SBOKClick();
    void SBCancelClick();
    void SBEFontClick();
    void SBRFontClick();
    void DBEColorClick();
    void SBEBgColorClick();
    void SBRFontColorClick();
    void SBRBgColorClick();
    void RBAllClick();
    void RBRowsClick();
    void CBoxNClientClick();

    const std::string& TypeCode() const { return type_; }
    // The entry as the controls hold it now.
    SqlWindowSettings Collect() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void BuildForm();
    std::string SettingsPath() const;
    std::string type_;
    bool shown_ = false;
};

ModuleWindow* CreateSqlCustWindow(const std::string& windowKey);

extern TFSqlCust* FSqlCust;
