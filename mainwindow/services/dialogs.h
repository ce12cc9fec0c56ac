// The small stay-on-top dialogs of the main window: the password prompt (TFDBDlg), the
// conditional-replace dialog (TFCondDlg), the find and replace dialogs (TFFindDlg, TFReplaceDlg)
// and the FTP connection dialog (TFFtpDlg). None of them works on an editor or a connection: each
// posts its request to the main window's command channel and the dispatcher serves it.
//
// Threading: user-interface thread only.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "platform/text/status.h"
#include "platform/text/stringlist.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Writes a dialog's history list to its file, under the file's shared-file lock: the entries the file
// holds that the list lacks (another dialog's or workbench's, case ignored) stay, after the list's.
Status SaveHistoryFile(const std::string& path, const std::vector<std::string>& entries);

// A dialog registered with a window key: its close posts the key as the close notice.
class KeyedDialog : public QWidget {
    Q_OBJECT
  public:
    explicit KeyedDialog(QWidget* parent = nullptr);
    // The key OpenMenuItem gave; taken from WindowKeySlot when empty at the first show.
    std::string OwnKey;
    // The dialog serves `window` (the module window it was opened over) and closes with it.
    void CloseWith(QWidget* window);

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    bool noticePosted_ = false;
};

// The password prompt: shows the data source and login of the PasswordRequest in MMisc and answers
// with a reply. OK sends the typed password; Cancel, Escape and the title bar's close send a reply
// flagged as cancelled, which carries no password. Every prompt sends exactly one reply.
class TFDBDlg : public QWidget {
    Q_OBJECT
  public:
    explicit TFDBDlg(QWidget* parent = nullptr);

    QLabel* Label4 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* EUser = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* EPass = nullptr;
    QPushButton* SBOK = nullptr;
    QPushButton* SBCancel = nullptr;

    void FormShow();
    void SBOKClick();
    void SBCancelClick();
    bool ReplySent() const { return replySent_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void SendReply(bool cancelled);
    bool replySent_ = false;
    bool shown_ = false;
};

// The request values the prompt keeps between prompts (requester, data source, group, env type);
// a prompt opened without a request of the main window empties them.
const StringList& KeptPasswordRequest();

class TFCondDlg : public KeyedDialog {
    Q_OBJECT
  public:
    explicit TFCondDlg(QWidget* parent = nullptr);

    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QPushButton* SBOK = nullptr;
    QPushButton* SBCancel = nullptr;

    void SBOKClick();
    void SBCancelClick();
};

// The find dialog: OK and Next post a "find9.txt" request; OK keeps the search text in findrec.dat.
class TFFindDlg : public KeyedDialog {
    Q_OBJECT
  public:
    // installDir: where the history lives (empty: the current directory).
    explicit TFFindDlg(const std::string& installDir = {}, QWidget* parent = nullptr);

    QComboBox* CBFind = nullptr;
    QCheckBox* CBoxWword = nullptr;
    QCheckBox* CBoxMCase = nullptr;
    QPushButton* SBOK = nullptr;
    QPushButton* SBNext = nullptr;
    QPushButton* SBCancel = nullptr;

    void FormShow();
    void CBFindChange();
    void SBOKClick();
    void SBNextClick();
    void SBCancelClick();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Post(bool restart);
    std::string installDir_;
    bool shown_ = false;
};

// The replace dialog: Replace, ReplaceAll and Find Next post a "repl9.txt" request; Replace,
// ReplaceAll and Cancel keep both texts in replfind.dat and replrepl.dat. Each activation takes the
// clipboard's first line into Find Text and leaves the clipboard as it is.
class TFReplaceDlg : public KeyedDialog {
    Q_OBJECT
  public:
    explicit TFReplaceDlg(const std::string& installDir = {}, QWidget* parent = nullptr);

    QComboBox* CBFind = nullptr;
    QComboBox* CBReplace = nullptr;
    QCheckBox* CBoxWword = nullptr;
    QCheckBox* CBoxMCase = nullptr;
    QRadioButton* RBGlobal = nullptr;
    QRadioButton* RBSelected = nullptr;
    QPushButton* SBRepl = nullptr;
    QPushButton* SBReplAll = nullptr;
    QPushButton* SBFindNext = nullptr;
    QPushButton* SBCancel = nullptr;

    void FormShow();
    void FormActivate();
    void SBReplClick();
    void SBReplAllClick();
    void SBFindNextClick();
    void SBCancelClick();

  protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void Post(char mode, bool keepHistory);
    void SaveHistories();
    std::string installDir_;
    bool shown_ = false;
};

// The FTP connection dialog. Editor mode (the file field shown) posts "ftpparam99"; FTP-window
// mode (the file field hidden, holding the pane side) writes "ftpparam9" for the FTP window whose
// key TargetKey holds, 0600 as it holds the password. Both modes keep the connection in
// ftphosts.dat (0600).
class TFFtpDlg : public KeyedDialog {
    Q_OBJECT
  public:
    // installDir: where ftphosts.dat, ftpftp9 and ftpparam9 live.
    explicit TFFtpDlg(const std::string& installDir, QWidget* parent = nullptr);

    QComboBox* CBHost = nullptr;
    QLineEdit* EPort = nullptr;
    QLineEdit* ELogin = nullptr;
    QLineEdit* EPassword = nullptr;
    QLabel* LFile = nullptr;
    QLineEdit* EFile = nullptr;
    QPushButton* SBOK = nullptr;
    QPushButton* SBCancel = nullptr;
    // The FTP window that asked (line 2 of its "FTP" request); written as line 5 of ftpparam9.
    std::string TargetKey;

    void FormShow();
    void CBHostDropDown();
    void CBHostChange();
    void SBOKClick();
    void SBCancelClick();
    bool FtpWindowMode() const { return ftpWindowMode_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::string HostsFile() const;
    std::string installDir_;
    StringList hosts_;  // the host list as last read
    bool ftpWindowMode_ = false;
    bool shown_ = false;
};

// The password the FTP dialog proposes: the setting FtpDefaultPassword, else "user@host".
std::string FtpDefaultPassword();

// Centres a top-level form over the main window (halves truncated toward zero).
void CentreOver(QWidget* form, const QWidget* mainWindow);
