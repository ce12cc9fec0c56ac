// TFDBECust, the explorer settings dialog: fonts and background colours of the explorer's tree and
// grid, whether the next start reconnects to the data source current at the end of this run, and
// the ODBC login timeout. OK writes dbecust.dat and tells the explorer, which applies the look
// within 200 ms; the other two settings take effect at the next start.
//
// Threading: user-interface thread only.
#pragma once

#include <string>

#include "common/modulewindow/modulewindow.h"
#include "explorer/settings.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFDBECust : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFDBECust(const std::string& key, QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr;
    QPushButton *BBTVFont = nullptr, *BBTVColor = nullptr, *BBGridFont = nullptr, *BBGridColor = nullptr;
    QLineEdit *ETVFont = nullptr, *ETVFontSize = nullptr, *ETVColor = nullptr;
    QLineEdit *EGridFont = nullptr, *EGridFontSize = nullptr, *EGridColor = nullptr;
    QLabel *Label1 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr, *Label6 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QLineEdit* ECTO = nullptr;
    QPushButton *BBOK = nullptr, *BBCancel = nullptr;

    void FormShow();
    void BBTVFontClick();
    void BBGridFontClick();
    void BBTVColorClick();
    void BBGridColorClick();
    // A character typed into the timeout box; false when it is refused.
    bool ECTOKeyPress(char typed, bool editingKey);
    void BBOKClick();
    void BBCancelClick();

    ExplorerSettingsForm Values() const;

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    std::string SettingsPath() const;
    bool shown_ = false;
};

inline constexpr const char* kDBECustKind = "DBECust";
ModuleWindow* CreateDBECust(const std::string& key);
