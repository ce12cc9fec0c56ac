// TFMainHelp: the login panel's help window, a static text on how to fill the panel and what to
// check when no server is listed. Created once, shown by Help and hidden by Cancel. UI thread only.
#pragma once

#include <QWidget>
#include <string>

class QPlainTextEdit;
class QPushButton;

class TFMainHelp : public QWidget {
    Q_OBJECT
  public:
    explicit TFMainHelp(QWidget* parent = nullptr);

    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* BBPrint = nullptr;
    QPushButton* BBCancel = nullptr;

    void BBPrintClick();
    void BBCancelClick();
};

// The help text, line by line.
std::string MainHelpText();

extern TFMainHelp* FMainHelp;
