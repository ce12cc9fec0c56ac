#include "tools/ftpwindow.h"

#include <QAction>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>

#include "common/modulewindow/commandqueue.h"
#include "common/modulewindow/messagerelay.h"
#include "common/session/sessionrecord.h"
#include "platform/files/files.h"
#include "platform/process/workers.h"
#include "platform/text/strings.h"
#include "platform/ui/busycursor.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/uicall.h"
#include "tools/ftplogic.h"

namespace fs = std::filesystem;

namespace {

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

DropDownComboBox* HostBox(const char* name, QWidget* parent) {
    auto* c = new DropDownComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QListWidget* Listing(const char* name, QWidget* parent) {
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    l->setFont(QFont("Courier New", 9));
    l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A folder may hold tens of thousands of names: no size is taken from each line.
    l->setUniformItemSizes(true);
    return l;
}

long long NowSeconds() { return QDateTime::currentSecsSinceEpoch(); }

// The whole listing in one insertion: a view told once, not once a name.
void Fill(QListWidget* list, const std::vector<std::string>& lines) {
    list->clear();
    QStringList items;
    items.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& l : lines) items.append(QString::fromStdString(l));
    list->addItems(items);
}

// The pane's listing after a change, in the same run, so no other operation comes between.
template <class Outcome>
void ListAfter(FtpClient& client, Outcome& out) {
    Status st = client.CurrentDir(out.dir);
    if (st.ok()) st = client.List(out.lines);
    out.listed = st.ok();
    // Read here, off the UI thread: a folder may hold tens of thousands of lines.
    if (out.listed) out.listing = MakeRightListing(out.lines);
    if (out.status.ok() && !st.ok()) out.status = st;
}

// A folder of its own in the (private) install directory for the files a host-to-host copy passes
// through; empty when none can be made.
std::string MakeStagingDir(const std::string& installDir) {
    std::string pattern = (fs::path(installDir) / "ftpcopy9.XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

void RemoveStagingDir(const std::string& dir) {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
}

}  // namespace

FtpConnection::FtpConnection(std::function<void(Event, int)> post) {
    FtpNotifications n;
    n.invalidHost = [this] { invalidHost = true; };
    n.authenticationFailed = [this] { authFailed = true; };
    if (post) {
        n.hostResolved = [post] { post(Event::HostResolved, 0); };
        n.connectionFailed = [post] { post(Event::ConnectionFailed, 0); };
        n.transactionStop = [post] { post(Event::TransactionStop, 0); };
        n.unsupported = [post](FtpCommand command) { post(Event::Unsupported, static_cast<int>(command)); };
        n.authenticationNeeded = [post] { post(Event::AuthNeeded, 0); };
        auto packet = [this, post](bool received) {
            lastPacketReceived = received;
            if (!packetPending.exchange(true)) post(Event::Packet, 0);
        };
        n.packetReceived = [packet] { packet(true); };
        n.packetSent = [packet] { packet(false); };
    }
    client.SetNotifications(n);
}

TFFtp::TFFtp(const std::string& key, const std::string& installDir, QWidget* parent)
    : ModuleWindow(kFtpKind, key, parent),
      installDir_(installDir),
      link_(std::make_shared<FtpWindowLink>()) {
    link_->window = this;
    // The clients notify on their worker: the event is posted, and shown while the window exists.
    const std::shared_ptr<FtpWindowLink> link = link_;
    auto poster = [link](bool left) {
        return [link, left](FtpConnection::Event event, int code) {
            PostToUiThread(nullptr, [link, left, event, code] {
                if (link->window) link->window->ShowEvent(left, event, code);
            });
        };
    };
    left_ = std::make_shared<FtpConnection>(poster(true));
    right_ = std::make_shared<FtpConnection>(poster(false));
    setObjectName("FFtp");
    resize(805, 376);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    auto* mode = new QGroupBox("Mode", this);
    auto* modeLayout = new QHBoxLayout(mode);
    RBASCII = new QRadioButton("ASCII", mode);
    RBASCII->setObjectName("RBASCII");
    RBBinary = new QRadioButton("Binary", mode);
    RBBinary->setObjectName("RBBinary");
    RBBinary->setChecked(true);
    RBAuto = new QRadioButton("Auto", mode);
    RBAuto->setObjectName("RBAuto");
    for (QRadioButton* r : {RBASCII, RBBinary, RBAuto}) modeLayout->addWidget(r);
    SBCancle = Button("SBCancle", "Cancel", this);
    SBHelp = Button("SBHelp", "Help", this);
    top->addWidget(mode);
    top->addStretch(1);
    top->addWidget(SBCancle);
    top->addWidget(SBHelp);
    layout->addLayout(top);

    auto* split = new QSplitter(Qt::Horizontal, this);
    // Left pane.
    auto* left = new QGroupBox("Host1", split);
    auto* leftLayout = new QVBoxLayout(left);
    auto* leftBar = new QHBoxLayout;
    CBHostL = HostBox("CBHostL", left);
    CBHostL->setEditText("LOCAL");
    SBConnect1 = Button("SBConnect1", "Connect", left);
    SBDisconnect1 = Button("SBDisconnect1", "Disconnect", left);
    SBDelete1 = Button("SBDelete1", "Delete", left);
    SBDelete1->setEnabled(false);
    leftBar->addWidget(CBHostL, 1);
    for (QPushButton* b : {SBConnect1, SBDisconnect1, SBDelete1}) leftBar->addWidget(b);
    leftLayout->addLayout(leftBar);
    auto* leftDirBar = new QHBoxLayout;
    CBDirL = HostBox("CBDirL", left);
    SBLPre = Button("SBLPre", "<..", left);
    leftDirBar->addWidget(CBDirL, 1);
    leftDirBar->addWidget(SBLPre);
    leftLayout->addLayout(leftDirBar);
    PLocal = new QSplitter(Qt::Horizontal, left);
    PLocal->setObjectName("PLocal");
    DirectoryListBox1 = new QListWidget(PLocal);
    DirectoryListBox1->setObjectName("DirectoryListBox1");
    FileListBox1 = new QListWidget(PLocal);
    FileListBox1->setObjectName("FileListBox1");
    FileListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FileListBox1->setToolTip("Double Click to Transfer");
    FileListBox1->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction("Copy", FileListBox1);
    copy->setObjectName("Copy1");
    FileListBox1->addAction(copy);
    PRemote = new QWidget(left);
    PRemote->setObjectName("PRemote");
    auto* remoteLayout = new QVBoxLayout(PRemote);
    remoteLayout->setContentsMargins(0, 0, 0, 0);
    LBLFile = Listing("LBLFile", PRemote);
    remoteLayout->addWidget(LBLFile);
    leftLayout->addWidget(PLocal, 1);
    leftLayout->addWidget(PRemote, 1);
    // Right pane.
    auto* right = new QGroupBox("Host2", split);
    auto* rightLayout = new QVBoxLayout(right);
    auto* rightBar = new QHBoxLayout;
    CBHostR = HostBox("CBHostR", right);
    SBConnect2 = Button("SBConnect2", "Connect", right);
    SBDisconnect2 = Button("SBDisconnect2", "Disconnect", right);
    SBDelete2 = Button("SBDelete2", "Delete", right);
    SBDelete2->setEnabled(false);
    rightBar->addWidget(CBHostR, 1);
    for (QPushButton* b : {SBConnect2, SBDisconnect2, SBDelete2}) rightBar->addWidget(b);
    rightLayout->addLayout(rightBar);
    auto* rightDirBar = new QHBoxLayout;
    EDirR = new QLineEdit(right);
    EDirR->setObjectName("EDirR");
    SBRPre = Button("SBRPre", "<..", right);
    SBRPre->setToolTip("Go Previous Dir ");
    Lcount2 = new QLabel("Count", right);
    Lcount2->setObjectName("Lcount2");
    rightDirBar->addWidget(EDirR, 1);
    rightDirBar->addWidget(SBRPre);
    rightDirBar->addWidget(Lcount2);
    rightLayout->addLayout(rightDirBar);
    auto* rightSplit = new QSplitter(Qt::Vertical, right);
    LBRDir = Listing("LBRDir", rightSplit);
    LBRFile = Listing("LBRFile", rightSplit);
    rightSplit->setStretchFactor(1, 2);
    rightLayout->addWidget(rightSplit, 1);
    split->addWidget(left);
    split->addWidget(right);
    split->setSizes({385, 420});
    layout->addWidget(split, 1);
    StatusBar1 = MakeStatusPanels(this, 4, {125, 250, 150});
    layout->addWidget(StatusBar1.bar);

    CBHostL->OnDropDown = [this] { RunGuarded([this] { CBHostLDropDown(); }); };
    CBHostR->OnDropDown = [this] { RunGuarded([this] { CBHostRDropDown(); }); };
    CBDirL->OnDropDown = [this] { RunGuarded([this] { CBDirLDropDown(); }); };
    connect(CBHostL, &QComboBox::editTextChanged, this, Guarded(this, &TFFtp::CBHostLChange));
    connect(CBHostR, &QComboBox::editTextChanged, this, Guarded(this, &TFFtp::CBHostRChange));
    connect(CBDirL, &QComboBox::textActivated, this, Guarded(this, &TFFtp::CBDirLChange));
    connect(CBDirL->lineEdit(), &QLineEdit::returnPressed, this, Guarded(this, &TFFtp::CBDirLChange));
    connect(SBConnect1, &QPushButton::clicked, this, Guarded(this, &TFFtp::SBConnect1Click));
    connect(SBConnect2, &QPushButton::clicked, this, Guarded(this, &TFFtp::SBConnect2Click));
    connect(SBDisconnect1, &QPushButton::clicked, this, Guarded(this, &TFFtp::SBDisconnect1Click));
    connect(SBDisconnect2, &QPushButton::clicked, this, Guarded(this, &TFFtp::SBDisconnect2Click));
    connect(SBDelete1, &QPushButton::clicked, this, Guarded(this, &TFFtp::SBDelete1Click));
    connect(SBDelete2, &QPushButton::clicked, this, Guarded(this, &TFFtp::SBDelete2Click));
    connect(SBCancle, &QPushButton::clicked, this, Guarded(this, &TFFtp::SBCancleClick));
    connect(SBHelp, &QPushButton::clicked, this, Guarded(this, &TFFtp::led));
    connect(SBLPre, &QPushButton::clicked, this, Guarded(this, &TFFtp::SBLPreClick));
    connect(SBRPre, &QPushButton::clicked, this, Guarded(this, &TFFtp::SBRPreClick));
    connect(EDirR, &QLineEdit::returnPressed, this, Guarded(this, &TFFtp::EDirRExit));
    connect(LBRDir, &QListWidget::itemDoubleClicked, this, Guarded(this, &TFFtp::LBRDirDblClick));
    connect(LBRFile, &QListWidget::itemDoubleClicked, this, Guarded(this, &TFFtp::LBRFileDblClick));
    connect(LBLFile, &QListWidget::itemDoubleClicked, this, Guarded(this, &TFFtp::LBLFileDblClick));
    connect(FileListBox1, &QListWidget::itemDoubleClicked, this,
            Guarded(this, &TFFtp::FileListBox1DblClick));
    connect(copy, &QAction::triggered, this, Guarded(this, &TFFtp::FileListBox1DblClick));
    connect(FileListBox1, &QListWidget::itemClicked, this, [this] { SBDelete1->setEnabled(true); });
    connect(LBLFile, &QListWidget::itemClicked, this, [this] { SBDelete1->setEnabled(true); });
    connect(DirectoryListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        SBDelete1->setEnabled(false);
        SetLocalDir(item->data(Qt::UserRole).toString().toStdString());
    });
    connect(LBRFile, &QListWidget::itemClicked, this, [this] { SBDelete2->setEnabled(true); });
    connect(LBRDir, &QListWidget::itemClicked, this, [this] { SBDelete2->setEnabled(false); });

    Timer14 = new QTimer(this);
    Timer14->setInterval(1000);
    connect(Timer14, &QTimer::timeout, this, Guarded(this, &TFFtp::Timer14Timer));
    Timer14->start();
    SetLocalDir(installDir_);
    SetLocalLayout(true);
}

TFFtp::~TFFtp() {
    // What a worker still posts finds no window; the worker itself holds only the link and the
    // connections, never the window or anything of Qt's that the window frees.
    link_->window = nullptr;
    // A connection still open says QUIT from a worker, so a server that does not answer keeps no
    // window waiting.
    for (const std::shared_ptr<FtpConnection>& c : {left_, right_}) {
        if (!c->client.Connected()) continue;
        StartWorkerThread([c] { c->client.Quit(); });
    }
}

void TFFtp::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

void TFFtp::FormShow() {
    UpdateButtons();
    SetLocalLayout(true);
}

std::string TFFtp::InstallPath(const std::string& name) const {
    return (fs::path(installDir_) / name).string();
}

void TFFtp::SetLocalDir(const std::string& dir) {
    localDir_ = dir;
    DirectoryListBox1->clear();
    for (const LocalFolderLine& line : LocalFolderLines(dir)) {
        auto* item = new QListWidgetItem(QString::fromStdString(line.text), DirectoryListBox1);
        item->setData(Qt::UserRole, QString::fromStdString(line.path));
        if (fs::path(line.path) == fs::path(dir).lexically_normal())
            DirectoryListBox1->setCurrentItem(item);
    }
    Fill(FileListBox1, LocalFileNames(dir));
}

bool TFFtp::LocalLayout() const { return !PLocal->isHidden(); }

void TFFtp::SetLocalLayout(bool local) {
    PLocal->setVisible(local);
    PRemote->setVisible(!local);
    CBDirL->setVisible(!local);
    SBLPre->setVisible(!local);
}

void TFFtp::UpdateButtons() {
    const bool l = left_->client.Connected(), r = right_->client.Connected();
    SBConnect1->setEnabled(!running_ && !l);
    SBDisconnect1->setEnabled(!running_ && l);
    SBConnect2->setEnabled(!running_ && !r);
    SBDisconnect2->setEnabled(!running_ && r);
    CBHostR->setEnabled(!running_ && !r);
    CBHostL->setEnabled(!running_);
    for (QWidget* w : {static_cast<QWidget*>(SBDelete1), static_cast<QWidget*>(SBDelete2),
                       static_cast<QWidget*>(SBLPre), static_cast<QWidget*>(SBRPre)})
        if (running_) w->setEnabled(false);
    if (!running_) {
        SBLPre->setEnabled(true);
        SBRPre->setEnabled(true);
    }
}

bool TFFtp::ConnectionsHeld() const { return left_->held || right_->held; }

bool TFFtp::ConfirmDelete(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& n : names) list += "\n" + n;
    return AppDialogs().MessageBox("Delete these files?" + list, "Confirm", dlg::kYesNo,
                                   MsgDlgType::Confirmation) == DialogButton::Yes;
}

bool TFFtp::Run(const std::string& what, Work work, Done done) {
    if (ConnectionsHeld()) {
        AppDialogs().ShowMessage("An operation given up earlier is still stopping on its connection; "
                                 "try again in a moment.");
        return false;
    }
    std::string refusal;
    auto l = left_, r = right_;
    RunGuard guard = TryBeginRun(
        what,
        [l, r] {
            l->cancel = true;
            r->cancel = true;
        },
        &refusal);
    if (!guard) {
        AppDialogs().ShowMessage(refusal);
        return false;
    }
    for (const auto& c : {left_, right_}) {
        c->held = true;
        c->cancel = false;
        c->invalidHost = false;
        c->authFailed = false;
    }
    auto token = std::make_shared<int>(0);
    runToken_ = token;
    guard_ = std::move(guard);
    guard_.OnAbandon([this] {
        runToken_.reset();
        done_ = nullptr;
        running_ = false;
    });
    done_ = std::move(done);
    running_ = true;
    UpdateButtons();
    // The work holds the connections it uses; a late outcome finds no window or no token and is
    // dropped.
    StartWorkerThread([link = link_, token, work = std::move(work), l, r] {
        Outcome out = work();
        l->held = false;
        r->held = false;
        PostToUiThread(nullptr, [link, token, out = std::move(out)]() mutable {
            TFFtp* self = link->window;
            if (!self || self->runToken_ != token) return;
            self->RunEnded(std::move(out));
        });
    });
    return true;
}

void TFFtp::RunEnded(Outcome outcome) {
    runToken_.reset();
    Done done = std::move(done_);
    done_ = nullptr;
    running_ = false;
    const bool closing = ModuleWindowsClosing() || ClosePending();
    guard_.Release();
    if (closing) return;
    RunGuarded([&] {
        if (done) done(outcome);
    });
    UpdateButtons();
}

FtpTransferType TFFtp::ChosenType() const {
    return RBASCII->isChecked() ? FtpTransferType::Ascii : FtpTransferType::Binary;
}

void TFFtp::ShowEvent(bool left, FtpConnection::Event event, int code) {
    FtpConnection& c = left ? *left_ : *right_;
    const long long total = c.client.TotalBytes();
    switch (event) {
        // Each pane answers only the notifications its client always answered.
        case FtpConnection::Event::Unsupported:
            if (left) AppDialogs().ShowMessage("unsupported " + std::to_string(code));
            break;
        case FtpConnection::Event::AuthNeeded:
            if (!left) AppDialogs().ShowMessage("auth needed");
            break;
        case FtpConnection::Event::HostResolved:
            StatusBar1.SetText(left ? 2 : 3, "Host Resolved ");
            break;
        case FtpConnection::Event::ConnectionFailed:
            StatusBar1.SetText(left ? 2 : 3, "Connection Failed ");
            break;
        case FtpConnection::Event::Packet: {
            c.packetPending = false;
            const bool received = c.lastPacketReceived;
            speedSource_ = left ? left_ : right_;
            speedReceived_ = received;
            const std::string count =
                std::to_string(received ? c.client.BytesReceived() : c.client.BytesSent()) + " / " +
                std::to_string(total);
            StatusBar1.SetText(3, received ? (left ? "" : " ") + std::string("Bytes Received: ") + count
                                           : "Bytes Sent: " + count);
            break;
        }
        case FtpConnection::Event::TransactionStop:
            if (total <= 0) break;
            StatusBar1.SetText(3, left ? "Transaction Complete -->  " + currentItem_ +
                                             " <-- Bytes: " + std::to_string(total)
                                       : "Transaction Complete -> Bytes: " + std::to_string(total));
            break;
    }
}

void TFFtp::SBConnect1Click() {
    WriteTextLines(InstallPath("ftpftp9"), {"FTP"});
    PostCommandFile({"FTP", "LEFT", WindowKey()});
}

void TFFtp::SBConnect2Click() {
    WriteTextLines(InstallPath("ftpftp9"), {"FTP"});
    PostCommandFile({"FTP", "RIGHT", WindowKey()});
}

void TFFtp::Timer14Timer() {
    if (transferActive_) {
        StatusBar1.SetText(0, TransferDurationText(NowSeconds() - transferStart_));
        StatusBar1.SetText(1, transferFile_);
        if (speedSource_ && speedSource_->client.Busy()) {
            const long long counter =
                speedReceived_ ? speedSource_->client.BytesReceived() : speedSource_->client.BytesSent();
            speed_ = counter - lastByteCount_;
            lastByteCount_ = counter;
        }
        if (const std::string s = TransferSpeedText(speed_); !s.empty()) StatusBar1.SetText(2, s);
    }
    // The connection pickup: a request naming another window stays for that window.
    const std::string path = InstallPath("ftpparam9");
    // The request waits while a run given up still holds a connection.
    if (running_ || ConnectionsHeld() || !FileExists(path)) return;
    std::vector<std::string> peek;
    if (!ReadTextLines(path, peek).ok()) return;
    if (peek.size() > 5 && !peek[5].empty() && peek[5] != WindowKey()) return;
    std::vector<std::string> lines;
    const HandoffTake taken = TakeHandoffFile(path, lines);
    if (!taken.status.ok()) AppDialogs().ShowMessage(taken.status.message());
    if (!taken.taken) return;
    StringList request;
    for (const std::string& l : lines) request.Add(l);
    const FtpConnParams params = ReadFtpParamLines(request);
    if (!params.key.empty() && params.key != WindowKey()) return;
    const bool left = params.file == "LEFT";
    {
        const QSignalBlocker block(left ? CBHostL : CBHostR);
        (left ? CBHostL : CBHostR)->setEditText(QString::fromStdString(params.host));
    }
    if (left) SetLocalLayout(params.host == "LOCAL");
    Connect(left, params);
}

void TFFtp::Connect(bool left, const FtpConnParams& params) {
    int port = 0;
    if (const Status st = FtpPortNumber(params.port, port); !st.ok())
        return AppDialogs().ShowMessage(st.message());
    (left ? LeftParams : RightParams) = params;
    auto c = left ? left_ : right_;
    Run(
        "The connection",
        [c, params, port] {
            Outcome out;
            if (c->client.Connected()) c->client.Quit();
            out.status = c->client.Connect(params.host, port, params.login, params.password);
            out.invalidHost = c->invalidHost;
            out.authFailed = c->authFailed;
            if (out.status.ok()) ListAfter(c->client, out);
            return out;
        },
        [this, left, params](Outcome& out) {
            if (!out.status.ok() && !(left ? left_ : right_)->client.Connected())
                return ConnectFailed(left, params, out);
            if (left) {
                StatusBar1.SetText(2, "Connected: ");
                ShowLeft(out);
            } else {
                StatusBar1.SetText(3, "Connected: ");
                ShowRight(out);
            }
            if (!out.status.ok()) AppDialogs().ShowMessage(out.status.message());
        });
}

void TFFtp::ConnectFailed(bool left, const FtpConnParams& params, const Outcome& out) {
    const int panel = left ? 2 : 3;
    if (out.authFailed) {
        StatusBar1.SetText(panel, "Authentication Failed ");
        FtpConnParams again = params;
        if (AskFtpCredentials(again.login, again.password)) {
            QTimer::singleShot(0, this, [this, left, again] { RunGuarded([&] { Connect(left, again); }); });
            return;
        }
    } else if (out.invalidHost) {
        StatusBar1.SetText(panel, "Invalid Host ");
    } else {
        StatusBar1.SetText(panel, "Connection Failed ");
    }
    AppDialogs().ShowMessage(out.status.message());
}

void TFFtp::Disconnect(bool left, std::function<void()> then) {
    auto c = left ? left_ : right_;
    Run(
        "The disconnection",
        [c] {
            Outcome out;
            out.status = c->client.Quit();
            return out;
        },
        [this, left, then](Outcome&) {
            if (left) {
                StatusBar1.SetText(3, "DisConnected ");
                LBLFile->clear();
                leftRaw_.clear();
            } else {
                StatusBar1.SetText(3, "DisConnected.. ");
                EDirR->clear();
                rightRaw_.clear();
                LBRDir->clear();
                LBRFile->clear();
            }
            UpdateButtons();
            if (then) then();
        });
}

void TFFtp::SBDisconnect1Click() { Disconnect(true); }

void TFFtp::SBDisconnect2Click() { Disconnect(false); }

void TFFtp::CBHostLDropDown() {
    const QString text = CBHostL->currentText();
    const QSignalBlocker block(CBHostL);
    CBHostL->clear();
    for (const std::string& h :
         ListFtpHosts(InstallPath("ftphosts.dat"), CBHostR->currentText().toStdString()))
        CBHostL->addItem(QString::fromStdString(h));
    CBHostL->addItem("LOCAL");
    CBHostL->setEditText(text);
}

void TFFtp::CBHostRDropDown() {
    const QString text = CBHostR->currentText();
    const QSignalBlocker block(CBHostR);
    CBHostR->clear();
    for (const std::string& h :
         ListFtpHosts(InstallPath("ftphosts.dat"), CBHostL->currentText().toStdString()))
        CBHostR->addItem(QString::fromStdString(h));
    CBHostR->setEditText(text);
}

void TFFtp::CBHostLChange() {
    const std::string host = CBHostL->currentText().toStdString();
    if (host == "LOCAL") {
        SetLocalLayout(true);
        if (left_->client.Connected() && !running_) Disconnect(true);
        return;
    }
    SetLocalLayout(false);
    FtpConnParams entry;
    if (running_ || !LoadFtpHost(InstallPath("ftphosts.dat"), host, entry)) return;
    // Another host while connected: the old connection goes first, as on the right.
    Connect(true, entry);
}

void TFFtp::CBHostRChange() {
    FtpConnParams entry;
    if (running_ || !LoadFtpHost(InstallPath("ftphosts.dat"), CBHostR->currentText().toStdString(), entry))
        return;
    Connect(false, entry);
}

void TFFtp::ShowRight(Outcome& out) {
    EDirR->setText(QString::fromStdString(out.dir));
    if (!out.listed) return;
    rightRaw_ = std::move(out.lines);
    Fill(LBRDir, out.listing.dirs);
    Fill(LBRFile, out.listing.files);
    Lcount2->setText(QString::fromStdString("Files: " + std::to_string(out.listing.files.size())));
}

void TFFtp::ShowLeft(Outcome& out) {
    const QSignalBlocker block(CBDirL);
    CBDirL->setEditText(QString::fromStdString(out.dir));
    if (!out.listed) return;
    leftRaw_ = std::move(out.lines);
    Fill(LBLFile, leftRaw_);
}

void TFFtp::RefreshRight(const std::string& dir, const std::string& failureText) {
    Refresh(false, dir, failureText);
}

void TFFtp::RefreshLeft(const std::string& dir) { Refresh(true, dir, {}); }

void TFFtp::Refresh(bool left, const std::string& dir, const std::string& failureText) {
    auto c = left ? left_ : right_;
    Run(
        "The listing",
        [c, dir] {
            Outcome out;
            out.status = c->client.ChangeDir(dir);
            if (out.status.ok()) ListAfter(c->client, out);
            return out;
        },
        [this, left, failureText](Outcome& out) {
            if (!out.status.ok()) {
                if (!failureText.empty()) AppDialogs().ShowMessage(failureText);
                return AppDialogs().ShowMessage(out.status.message());
            }
            left ? ShowLeft(out) : ShowRight(out);
        });
}

void TFFtp::EDirRExit() {
    if (right_->client.Connected()) RefreshRight(EDirR->text().toStdString());
}

void TFFtp::LBRDirDblClick() {
    QListWidgetItem* item = LBRDir->currentItem();
    if (!item) return;
    RefreshRight(ChildDirText(EDirR->text().toStdString(), item->text().toStdString()),
                 "can`t change dir ");
}

void TFFtp::SBRPreClick() {
    const std::string parent = ParentDirText(EDirR->text().toStdString());
    if (parent.empty()) return;
    EDirR->setText(QString::fromStdString(parent));
    RefreshRight(parent);
}

void TFFtp::CBDirLDropDown() {
    const QString text = CBDirL->currentText();
    const QSignalBlocker block(CBDirL);
    CBDirL->clear();
    for (const std::string& d : LeftDirChoices(text.toStdString(), leftRaw_))
        CBDirL->addItem(QString::fromStdString(d));
    CBDirL->setEditText(text);
}

void TFFtp::CBDirLChange() {
    if (left_->client.Connected()) RefreshLeft(CBDirL->currentText().toStdString());
}

void TFFtp::SBLPreClick() {
    const std::string parent = ParentDirText(CBDirL->currentText().toStdString());
    if (parent.empty()) return;
    {
        const QSignalBlocker block(CBDirL);
        CBDirL->setEditText(QString::fromStdString(parent));
    }
    RefreshLeft(parent);
}

std::vector<std::string> TFFtp::SelectedLines(QListWidget* list) const {
    std::vector<std::string> lines;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected()) lines.push_back(list->item(i)->text().toStdString());
    return lines;
}

std::vector<std::string> TFFtp::SelectedLocalFiles() const {
    std::vector<std::string> names;
    for (const QListWidgetItem* item : FileListBox1->selectedItems())
        names.push_back(item->text().toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

bool TFFtp::AskOverwrite(const std::string& path) const {
    if (!FileExists(path)) return true;
    return AppDialogs().MessageBox("File Already Exists, Overwrite It ?\n" + path, "Warning", dlg::kYesNo,
                                   MsgDlgType::Warning) == DialogButton::Yes;
}

bool TFFtp::AskRemoteOverwrite(bool left, const ListingNames& listed, const std::string& name) const {
    if (!listed.Holds(name)) return true;
    const std::string dir = left ? CBDirL->currentText().toStdString() : EDirR->text().toStdString();
    return AppDialogs().MessageBox("File Already Exists, Overwrite It ?\n" + ChildDirText(dir, name),
                                   "Warning", dlg::kYesNo, MsgDlgType::Warning) == DialogButton::Yes;
}

void TFFtp::BeginBatch() {
    SetBusyCursor(true);
    transferStart_ = NowSeconds();
    transferActive_ = true;
}

void TFFtp::EndBatch() {
    SetBusyCursor(false);
    transferActive_ = false;
}

void TFFtp::LBRFileDblClick() {
    // Onward to a host on the left, the files pass through a folder of their own and go afterwards.
    const bool onward = left_->client.Connected();
    std::string staging = onward ? MakeStagingDir(installDir_) : std::string();
    if (onward && staging.empty())
        return AppDialogs().ShowMessage("Error: no folder for the copy between the hosts could be made");
    std::vector<TransferItem> items;
    const ListingNames listed(onward ? leftRaw_ : std::vector<std::string>());
    for (const std::string& line : SelectedLines(LBRFile)) {
        const std::string name = ExtractListingName(line);
        std::string local;
        const Status st = ListedLocalPath(onward ? staging : localDir_, name, local, installDir_);
        const bool go = st.ok() && (onward ? AskRemoteOverwrite(true, listed, name) : AskOverwrite(local));
        if (!go) {
            RemoveStagingDir(staging);
            if (!st.ok()) AppDialogs().ShowMessage(st.message());
            return;
        }
        items.push_back({name, local});
    }
    CopyFrom(false, items, staging);
}

void TFFtp::CopyFrom(bool fromLeft, const std::vector<TransferItem>& items, const std::string& staging) {
    if (items.empty()) return RemoveStagingDir(staging);
    const FtpTransferType type = ChosenType();
    auto from = fromLeft ? left_ : right_, to = fromLeft ? right_ : left_;
    const bool onward = !staging.empty();
    speedSource_ = from;
    speedReceived_ = true;
    transferFile_ = items.front().name;
    currentItem_ = items.front().local;
    BeginBatch();
    if (!Run(
            "The transfer",
            [from, to, items, type, onward, staging] {
                Outcome out;
                // Both ends in the chosen type, so a binary crosses between two hosts unchanged.
                from->client.SetTransferType(type);
                to->client.SetTransferType(type);
                for (const TransferItem& i : items) {
                    out.status = from->client.Get(i.name, i.local);
                    if (out.status.ok() && onward) out.status = to->client.Put(i.local, i.name);
                    if (!out.status.ok()) break;
                    ++out.handled;
                }
                RemoveStagingDir(staging);
                if (out.handled > 0 && onward) ListAfter(to->client, out);
                return out;
            },
            [this, fromLeft, onward](Outcome& out) {
                EndBatch();
                // A download into the local folder shows there.
                if (!fromLeft && !onward && out.handled > 0) SetLocalDir(localDir_);
                if (!out.status.ok()) AppDialogs().ShowMessage(out.status.message());
                if (out.listed) fromLeft ? ShowRight(out) : ShowLeft(out);
            })) {
        EndBatch();
        RemoveStagingDir(staging);
    }
}

void TFFtp::FileListBox1DblClick() {
    const std::vector<std::string> names = SelectedLocalFiles();
    if (names.empty()) return;
    const ListingNames listed(rightRaw_);
    for (const std::string& n : names)
        if (!AskRemoteOverwrite(false, listed, n)) return;
    const FtpTransferType type = ChosenType();
    const std::string dir = localDir_;
    auto to = right_;
    speedSource_ = right_;
    speedReceived_ = false;
    speed_ = 0;
    transferFile_ = (fs::path(dir) / names.front()).string();
    currentItem_ = names.front();
    BeginBatch();
    if (!Run(
            "The transfer",
            [to, names, dir, type] {
                Outcome out;
                to->client.SetTransferType(type);
                for (const std::string& n : names) {
                    out.status = to->client.Put((fs::path(dir) / n).string(), n);
                    if (!out.status.ok()) break;
                    ++out.handled;
                }
                const Status upload = out.status;
                if (out.handled > 0) ListAfter(to->client, out);
                out.status = upload.ok() ? out.status : upload;
                return out;
            },
            [this](Outcome& out) {
                EndBatch();
                if (!out.status.ok()) {
                    AppDialogs().ShowMessage("error while uploading file");
                    AppDialogs().ShowMessage(out.status.message());
                }
                if (out.listed) ShowRight(out);
            }))
        EndBatch();
}

void TFFtp::LBLFileDblClick() {
    const std::vector<std::string> lines = SelectedLines(LBLFile);
    if (lines.empty()) return;
    const ListingLine read = ReadListingLine(lines.front());
    const std::string& name = read.name;
    if (read.directory)
        return AppDialogs().ShowMessage("It is a directory:" + name);
    if (name.empty()) return;
    // Onward to the right host the copy passes through a folder of its own; otherwise it stays in the
    // install directory's data folder, never beside the program's own files.
    const bool onward = right_->client.Connected();
    const std::string staging = onward ? MakeStagingDir(installDir_) : std::string();
    if (onward && staging.empty())
        return AppDialogs().ShowMessage("Error: no folder for the copy between the hosts could be made");
    const fs::path data = fs::path(installDir_) / "data";
    std::string local;
    const Status st = ListedLocalPath(onward ? staging : data.string(), name, local, installDir_);
    const bool go = st.ok() && (onward ? AskRemoteOverwrite(false, ListingNames(rightRaw_), name) : AskOverwrite(local));
    if (!go) {
        RemoveStagingDir(staging);
        if (!st.ok()) AppDialogs().ShowMessage(st.message());
        return;
    }
    if (!onward) {
        std::error_code ec;
        fs::create_directories(data, ec);
    }
    CopyFrom(true, {{name, local}}, staging);
}

void TFFtp::SBDelete1Click() {
    if (!LocalLayout() && left_->client.Connected()) {
        std::vector<std::string> names;
        for (const std::string& line : SelectedLines(LBLFile))
            if (line.rfind("total", 0) != 0) names.push_back(ExtractListingName(line));
        DeleteRemote(true, names);
        return;
    }
    // Local files only where the user sees them, after one question naming them all.
    if (!LocalLayout()) return;
    const std::vector<std::string> names = SelectedLocalFiles();
    if (names.empty() || !ConfirmDelete(names)) return;
    std::string failed;
    for (const std::string& n : names) {
        std::error_code ec;
        if (!fs::remove(fs::path(localDir_) / n, ec) || ec)
            failed += "\n" + n + (ec ? ": " + ec.message() : "");
    }
    SetLocalDir(localDir_);
    if (!failed.empty()) AppDialogs().ShowMessage("Error: these files were not deleted:" + failed);
}

void TFFtp::SBDelete2Click() {
    std::vector<std::string> names;
    for (const std::string& line : SelectedLines(LBRFile)) names.push_back(ExtractListingName(line));
    DeleteRemote(false, names);
}

void TFFtp::DeleteRemote(bool left, const std::vector<std::string>& names) {
    if (names.empty() || !ConfirmDelete(names)) return;
    auto c = left ? left_ : right_;
    Run(
        "The deletion",
        [c, names] {
            Outcome out;
            for (const std::string& n : names) {
                out.status = c->client.Delete(n);
                if (!out.status.ok()) break;
            }
            ListAfter(c->client, out);
            return out;
        },
        [this, left](Outcome& out) {
            if (!out.status.ok()) AppDialogs().ShowMessage(out.status.message());
            if (out.listed) left ? ShowLeft(out) : ShowRight(out);
        });
}

void TFFtp::SBCancleClick() {
    // A running operation is stopped first; the close waits for it.
    Timer14->stop();
    CancelRun();
    CloseFrame();
}

void TFFtp::led() {
    if (!FData) return;
    StringList scratch;
    const Status st = RequestHelpTopic(*FData, scratch, installDir_, "TOOLS", "FTP");
    if (!st.ok()) AppDialogs().ShowMessage(st.message());
}

ModuleWindow* CreateFtp(const std::string& key) {
    std::string dir = FData ? FData->InstallDirSlot : std::string();
    if (dir.empty()) dir = fs::current_path().string();
    return new TFFtp(key, dir);
}
