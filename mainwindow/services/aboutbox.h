// The About box (TFAbout: version and the release date, the date of the workbench program file)
// and the date-format card (TFSybDate: the style numbers of ASE's date conversion, printable).
//
// Threading: user-interface thread only.
#pragma once

#include <QWidget>
#include <chrono>
#include <string>

#include "common/modulewindow/modulewindow.h"

class QLabel;
class QPushButton;

// Day "/" month "/" year without leading zeros, day first when the date order is "d".
std::string ReleaseDateText(std::chrono::system_clock::time_point when, const std::string& dateOrder);

class TFAbout : public QWidget {
    Q_OBJECT
  public:
    // installDir: where bin/velmora is looked for; dateOrder: DateOrderSlot.
    TFAbout(const std::string& installDir, const std::string& dateOrder, QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* LRelDate = nullptr;
    QPushButton* BBOK = nullptr;

    void FormShow();
    void BBOKClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::string installDir_;
    std::string dateOrder_;
};

class TFSybDate : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFSybDate(const std::string& key, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QPushButton* BPrint = nullptr;
    QPushButton* BExit = nullptr;

    void BPrintClick();
    void BExitClick();
};

inline constexpr const char* kSybDateKind = "SybDate";

// The card's rows: style and format, left pair then right pair.
struct DateStyleRow {
    const char* style;
    const char* format;
    const char* style2;
    const char* format2;
};
const DateStyleRow* DateStyleRows(int& count);
