// TFFtp, the two-pane FTP window: the left pane shows the local disk ("LOCAL") or a host, the right
// pane a host; a double-click copies files from one pane to the other (through the local disk
// between two hosts) and Delete removes them. Connections come from the connection dialog (through
// ftpparam9, taken only by the window whose key it names) or from the host list.
//
// Threading: user-interface thread. Each pane's FtpClient works on a worker thread, one operation of
// the window at a time under its run guard (a second is refused and the buttons are disabled while
// one lasts); the worker owns the connection it uses, so a window that closes gives a late answer
// up, and a run given up keeps its connections until its worker has returned. Cancel stops the
// running operation; a close stops it and the window goes once it returned.
#pragma once

#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ftp/ftpclient.h"
#include "common/ftp/ftphosts.h"
#include "common/modulewindow/modulewindow.h"
#include "platform/ui/statuspanels.h"
#include "tools/ftplogic.h"

class DropDownComboBox;
class ListingNames;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

inline constexpr const char* kFtpKind = "Ftp";

// One pane's connection: the client and what its notifications said during the last operation.
struct FtpConnection {
    enum class Event { HostResolved, ConnectionFailed, Packet, TransactionStop, Unsupported, AuthNeeded };
    std::atomic<bool> cancel{false};
    // A worker uses the connection: set by the run that starts it, cleared by the worker when its
    // work has returned, also for a run the window gave up.
    std::atomic<bool> held{false};
    std::atomic<bool> invalidHost{false};
    std::atomic<bool> authFailed{false};
    // A packet shown is not posted again until the window has shown it.
    std::atomic<bool> packetPending{false};
    std::atomic<bool> lastPacketReceived{true};
    FtpClient client{FtpLimits{}, &cancel};
    // `post` is called on the operating thread; it must only hand the event on (with the command's
    // code for Unsupported, else 0).
    explicit FtpConnection(std::function<void(Event, int)> post = {});
};

class TFFtp;
// The window a worker's posts reach: set and cleared on the user-interface thread, and read there
// only. A worker carries the holder, so nothing of the window is touched or freed on its thread.
struct FtpWindowLink {
    TFFtp* window = nullptr;
};

class TFFtp : public ModuleWindow {
    Q_OBJECT
  public:
    TFFtp(const std::string& key, const std::string& installDir, QWidget* parent = nullptr);
    ~TFFtp() override;

    QRadioButton *RBASCII = nullptr, *RBBinary = nullptr, *RBAuto = nullptr;
    QPushButton *SBCancle = nullptr, *SBHelp = nullptr;
    DropDownComboBox* CBHostL = nullptr;
    QPushButton *SBConnect1 = nullptr, *SBDisconnect1 = nullptr, *SBDelete1 = nullptr;
    DropDownComboBox* CBDirL = nullptr;
    QPushButton* SBLPre = nullptr;
    QWidget* PLocal = nullptr;
    // The local folders and files, read on the user-interface thread when a folder is chosen and
    // after the window's own changes (no background reader, as the lists are small and local).
    QListWidget* DirectoryListBox1 = nullptr;
    QListWidget* FileListBox1 = nullptr;
    QWidget* PRemote = nullptr;
    QListWidget* LBLFile = nullptr;
    DropDownComboBox* CBHostR = nullptr;
    QPushButton *SBConnect2 = nullptr, *SBDisconnect2 = nullptr, *SBDelete2 = nullptr;
    QLineEdit* EDirR = nullptr;
    QPushButton* SBRPre = nullptr;
    QLabel* Lcount2 = nullptr;
    QListWidget *LBRDir = nullptr, *LBRFile = nullptr;
    StatusPanels StatusBar1;
    QTimer* Timer14 = nullptr;
    FtpConnParams LeftParams, RightParams;

    void FormShow();
    void SBConnect1Click();
    void SBConnect2Click();
    void Timer14Timer();
    void CBHostLDropDown();
    void CBHostLChange();
    void CBHostRDropDown();
    void CBHostRChange();
    void SBDisconnect1Click();
    void SBDisconnect2Click();
    void SBCancleClick();
    void led();
    void EDirRExit();
    void LBRDirDblClick();
    void SBRPreClick();
    void CBDirLDropDown();
    void CBDirLChange();
    void SBLPreClick();
    void LBRFileDblClick();
    void FileListBox1DblClick();
    void LBLFileDblClick();
    void SBDelete1Click();
    void SBDelete2Click();

    // The local folder the left pane shows.
    const std::string& LocalDir() const { return localDir_; }
    void SetLocalDir(const std::string& dir);
    bool LocalLayout() const;
    bool Busy() const { return running_; }
    bool LeftConnected() const { return left_->client.Connected(); }
    bool RightConnected() const { return right_->client.Connected(); }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    struct Outcome {
        Status status = Status::Ok();
        bool invalidHost = false;
        bool authFailed = false;
        std::string dir;
        std::vector<std::string> lines;
        RightListing listing;  // the lines as the right pane's lists show them
        bool listed = false;
        int handled = 0;
    };
    using Work = std::function<Outcome()>;
    using Done = std::function<void(Outcome&)>;
    // Runs `work` on a worker under the window's guard; `done` gets its outcome unless the window
    // is closing. False when refused.
    bool Run(const std::string& what, Work work, Done done);
    void RunEnded(Outcome outcome);
    // A run the window gave up (at the workbench's close) still holds a connection: its cancel flag
    // must stay set and no other run may use the connection until that worker has returned.
    bool ConnectionsHeld() const;
    // The one question before files go, local or on a host: "Delete these files?" and their names.
    static bool ConfirmDelete(const std::vector<std::string>& names);
    void UpdateButtons();
    void Connect(bool left, const FtpConnParams& params);
    void ConnectFailed(bool left, const FtpConnParams& params, const Outcome& out);
    void Disconnect(bool left, std::function<void()> then = {});
    void RefreshRight(const std::string& dir, const std::string& failureText = {});
    void RefreshLeft(const std::string& dir);
    void Refresh(bool left, const std::string& dir, const std::string& failureText);
    struct TransferItem {
        std::string name, local;
    };
    // Downloads each item from one pane's host into its local path and, with a staging folder (the
    // items' paths lie in it), uploads it to the other pane's host under the same name; the staging
    // folder goes once the batch ends.
    void CopyFrom(bool fromLeft, const std::vector<TransferItem>& items, const std::string& staging = {});
    // DELE of each name on one pane's host, then that pane's listing.
    void DeleteRemote(bool left, const std::vector<std::string>& names);
    // Take the listing's lines from `out`.
    void ShowRight(Outcome& out);
    void ShowLeft(Outcome& out);
    void SetLocalLayout(bool local);
    // A notification of one pane's client, shown in the status bar.
    void ShowEvent(bool left, FtpConnection::Event event, int code);
    // Asks before a transfer replaces a file the pane's host lists; false when the user says no.
    bool AskRemoteOverwrite(bool left, const ListingNames& listed, const std::string& name) const;
    void BeginBatch();
    void EndBatch();
    FtpTransferType ChosenType() const;
    std::vector<std::string> SelectedLines(QListWidget* list) const;
    std::vector<std::string> SelectedLocalFiles() const;
    bool AskOverwrite(const std::string& path) const;
    std::string InstallPath(const std::string& name) const;

    std::string installDir_;
    std::shared_ptr<FtpWindowLink> link_;
    std::string localDir_;
    std::shared_ptr<FtpConnection> left_, right_;
    std::vector<std::string> rightRaw_;
    std::vector<std::string> leftRaw_;  // the left host's listing as shown in LBLFile
    RunGuard guard_;
    std::shared_ptr<int> runToken_;
    Done done_;
    bool running_ = false;
    bool shown_ = false;
    // Transfer display.
    bool transferActive_ = false;
    long long transferStart_ = 0;
    std::string transferFile_;
    std::string currentItem_;
    std::shared_ptr<FtpConnection> speedSource_;
    bool speedReceived_ = true;
    long long lastByteCount_ = 0;
    long long speed_ = 0;
};

ModuleWindow* CreateFtp(const std::string& key);
