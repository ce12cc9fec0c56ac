// TFConfDlg, the parameter dialog the main window opens for "ShowConfDlg", one per request: it takes
// the request file confval9 (deleted once read: it may hold a password), shows the parameter with its
// values, builds the change of the kind (sp_configure on ASE and SQL Server, alter system on Oracle,
// rs_configure in a Replication Server's RSSD), shows it under "Execute ?" and runs it through the
// client; the client's answer stays in the dialog, errors marked.
//
// Threading: user-interface thread; the client runs on a worker under the window's run guard, so
// Cancel stops it and a close waits for it.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "common/client/clientrunner.h"
#include "common/modulewindow/modulewindow.h"
#include "common/modulewindow/workerrun.h"
#include "configuration/configsql.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The client run of a change: the session's client for ASE, SQL Server and Oracle, isql with the
// request's RSSD login for a Replication Server (its database only as a plain name). `error` when
// it cannot be run.
struct ConfChangeRun {
    ClientScriptRequest request;
    std::string error;
};
ConfChangeRun ConfChangeClientRequest(const ConfRequest& request, const ConfChange& change,
                                      const std::optional<ClientLogin>& session, const std::string& isql,
                                      const std::string& scriptFile, const std::string& outputFile);

// The change's run; for an advanced SQL Server option, what became of 'show advanced options' when
// the change was stopped midway (`afterStop`, empty when nothing was left to set back).
struct ConfChangeResult {
    ClientRunResult run;
    std::string afterStop;
};
ConfChangeResult RunConfChange(const ClientScriptRequest& request, bool showsAdvanced,
                               const ClientRunOptions& options, const std::atomic<bool>* cancel);

class TFConfDlg : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFConfDlg(const std::string& key, QWidget* parent = nullptr);

    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
    QLineEdit *EParam = nullptr, *EDefValue = nullptr, *ERunValue = nullptr, *EDynamic = nullptr;
    QLineEdit* EConfigVal = nullptr;
    QPlainTextEdit* Memo1 = nullptr;  // the client's answer
    QPushButton *SBOK = nullptr, *SBCancel = nullptr;

    const ConfRequest& Request() const { return request_; }
    void FormShow();
    void SBOKClick();
    // During the run it stops the client; otherwise it closes the dialog.
    void SBCancelClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void ShowResult(const RunOutcome<ConfChangeResult>& outcome);

    ConfRequest request_;
    bool shown_ = false;
    WorkerRun<ConfChangeResult> run_;
};

inline constexpr const char* kConfDlgKind = "ConfDlg";
ModuleWindow* CreateConfDlg(const std::string& key);
