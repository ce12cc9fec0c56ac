// TFConfDlg, the parameter dialog the main window opens for "ShowConfDlg": it takes the request file
// confval9 (deleted once read: it may hold a password), shows the parameter with its default and run
// values, and for a Replication Server sends rs_configure with the edited value to the RSSD through
// the client, after "Execute ?". Other server kinds are shown but not changed here yet.
//
// Threading: user-interface thread; the client runs on a worker under the window's run guard, so
// Cancel stops it and a close waits for it.
#pragma once

#include <string>
#include <vector>

#include "common/client/clientrunner.h"
#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The eleven lines of confval9.
struct ConfRequest {
    std::string parameter, defaultValue, runValue, dynamic, value, kind, server, origin, login, password,
        database;
};
ConfRequest ReadConfRequest(const std::vector<std::string>& lines);

// The statements of a Replication Server change: rs_configure with the parameter and the value,
// their quotes doubled.
std::vector<std::string> RsConfigureStatements(const ConfRequest& request, const std::string& value);

class TFConfDlg : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFConfDlg(const std::string& key, QWidget* parent = nullptr);

    QLabel *LParam = nullptr, *LDefault = nullptr, *LRun = nullptr, *LServer = nullptr;
    QLineEdit* EValue = nullptr;
    QPlainTextEdit* Memo1 = nullptr;  // the server's answer
    QPushButton *BBOK = nullptr, *BBCancel = nullptr;

    const ConfRequest& Request() const { return request_; }
    void FormShow();
    void BBOKClick();
    // During the run it stops the client; otherwise it closes the dialog.
    void BBCancelClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void ShowResult(const RunOutcome<ClientRunResult>& outcome);

    ConfRequest request_;
    bool shown_ = false;
    WorkerRun<ClientRunResult> run_;
};

inline constexpr const char* kConfDlgKind = "ConfDlg";
ModuleWindow* CreateConfDlg(const std::string& key);
