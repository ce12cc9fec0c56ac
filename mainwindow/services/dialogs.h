// The small stay-on-top dialogs of the main window: the password prompt (TFDBDlg), the
// conditional-replace dialog (TFCondDlg), the find and replace dialogs (TFFindDlg, TFReplaceDlg)
// and the FTP connection dialog (TFFtpDlg). None of them works on an editor or a connection: each
// posts its request to the main window's command channel and the dispatcher serves it.
//
// Threading: user-interface thread only.
#pragma once

#include <QWidget>
#include <string>

#include "platform/text/stringlist.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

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

class TFFindDlg : public KeyedDialog {
    Q_OBJECT
  public:
    explicit TFFindDlg(QWidget* parent = nullptr);

    QComboBox* CBFind = nullptr;
    QCheckBox* CBoxWword = nullptr;
    QCheckBox* CBoxMCase = nullptr;
    QPushButton* SBOK = nullptr;
    QPushButton* SBNext = nullptr;

    void SBOKClick();
    void SBNextClick();

  private:
    void Post(const char* how);
};

class TFReplaceDlg : public KeyedDialog {
    Q_OBJECT
  public:
    explicit TFReplaceDlg(QWidget* parent = nullptr);

    QComboBox* CBFind = nullptr;
    QComboBox* CBReplace = nullptr;
    QCheckBox* CBoxWword = nullptr;
    QCheckBox* CBoxMCase = nullptr;
    QRadioButton* RBGlobal = nullptr;
    QRadioButton* RBSelected = nullptr;
    QPushButton* SBRepl = nullptr;
    QPushButton* SBReplAll = nullptr;
    QPushButton* SBFindNext = nullptr;

    void SBReplClick();
    void SBReplAllClick();
    void SBFindNextClick();

  private:
    void Post(const char* mode);
};

// The FTP connection dialog. Text-editor mode (the file field shown) posts "ftpparam99"; FTP-window
// mode (the file field hidden, holding the pane side) writes "ftpparam9" for the FTP window, 0600
// as it holds the password.
class TFFtpDlg : public KeyedDialog {
    Q_OBJECT
  public:
    // installDir: where ftphosts.dat, ftpftp9 and ftpparam9 live.
    explicit TFFtpDlg(const std::string& installDir, QWidget* parent = nullptr);

    QComboBox* CBHost = nullptr;
    QLineEdit* EPort = nullptr;
    QLineEdit* ELogin = nullptr;
    QLineEdit* EPass = nullptr;
    QLabel* LFile = nullptr;
    QLineEdit* EFile = nullptr;
    QPushButton* BBOK = nullptr;
    QPushButton* BBCancel = nullptr;

    void FormShow();
    void BBOKClick();
    bool FtpWindowMode() const { return ftpWindowMode_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::string installDir_;
    bool ftpWindowMode_ = false;
    bool shown_ = false;
};

// Centres a top-level form over the main window (halves truncated toward zero).
void CentreOver(QWidget* form, const QWidget* mainWindow);
