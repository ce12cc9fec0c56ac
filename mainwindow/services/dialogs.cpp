#include "mainwindow/services/dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>
#include <filesystem>

#include "common/ftp/ftphosts.h"
#include "common/modulewindow/commandqueue.h"
#include "common/session/sessionrecord.h"
#include "mainwindow/services/requests.h"
#include "platform/files/files.h"
#include "platform/files/sharedfile.h"
#include "platform/registry/registry.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/itemlists.h"

namespace fs = std::filesystem;

namespace {

StringList& KeptRequest() {
    static StringList kept{"", "", "", ""};
    return kept;
}

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

std::string Text(const QComboBox* c) { return c->currentText().toStdString(); }

QPushButton* Button(const char* name, const char* caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QLineEdit* LineEdit(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QComboBox* EditCombo(const char* name, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QCheckBox* Check(const char* name, const char* caption, QWidget* parent) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

std::string InDirOrHere(const std::string& dir, const std::string& name) {
    return dir.empty() ? name : (fs::path(dir) / name).string();
}

// The entry holding `text` with case ignored, as the list box's exact-match search finds it; -1.
int HistoryIndex(const QComboBox* combo, const QString& text) {
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).compare(text, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// A history keeps every text once, case ignored, the newest at the end; an empty text is an entry.
void AddToHistory(QComboBox* combo) {
    const QString text = combo->currentText();
    if (HistoryIndex(combo, text) >= 0) return;
    const QSignalBlocker block(combo);
    combo->addItem(text);
    combo->setEditText(text);
}

void LoadHistory(QComboBox* combo, const std::string& path, bool sortOnce) {
    StringList lines;
    if (!FileExists(path) || !lines.LoadFromFile(path).ok()) return;
    if (sortOnce) lines.Sort();
    const QSignalBlocker block(combo);
    const QString text = combo->currentText();
    combo->clear();
    AddItems(combo, lines.Lines());
    combo->setEditText(text);
}

void SaveHistory(const QComboBox* combo, const std::string& path) {
    std::vector<std::string> lines;
    for (int i = 0; i < combo->count(); ++i) lines.push_back(combo->itemText(i).toStdString());
    if (const Status st = SaveHistoryFile(path, lines); !st.ok()) AppDialogs().ShowMessage(st.message());
}

}  // namespace

Status SaveHistoryFile(const std::string& path, const std::vector<std::string>& entries) {
    return UpdateSharedFile(path, [&](std::string& bytes, bool& write) {
        std::vector<std::string> merged = entries;
        QSet<QString> known;
        for (const std::string& e : entries) known.insert(QString::fromStdString(e).toCaseFolded());
        for (const std::string& line : SplitTextLines(bytes))
            if (!known.contains(QString::fromStdString(line).toCaseFolded())) {
                known.insert(QString::fromStdString(line).toCaseFolded());
                merged.push_back(line);
            }
        bytes = JoinCrLf(merged);
        write = true;
        return Status::Ok();
    });
}

void CentreOver(QWidget* form, const QWidget* mainWindow) {
    if (!form || !mainWindow) return;
    const QRect m = mainWindow->frameGeometry();
    const QSize s = form->frameGeometry().size();
    form->move(m.left() + (m.width() - s.width()) / 2, m.top() + (m.height() - s.height()) / 2);
}

KeyedDialog::KeyedDialog(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_DeleteOnClose);
}

void KeyedDialog::CloseWith(QWidget* window) {
    if (window) connect(window, &QObject::destroyed, this, &QWidget::close);
}

void KeyedDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void KeyedDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (OwnKey.empty() && FData) OwnKey = FData->WindowKeySlot;
}

void KeyedDialog::closeEvent(QCloseEvent* event) {
    if (!noticePosted_ && FData && !OwnKey.empty()) {
        FData->CloseNoticeSlot.Post(OwnKey);
        noticePosted_ = true;
    }
    event->accept();
}

const StringList& KeptPasswordRequest() { return KeptRequest(); }

TFDBDlg::TFDBDlg(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName("FDBDlg");
    setWindowTitle("DB Connection");
    setAttribute(Qt::WA_DeleteOnClose);
    resize(350, 263);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::yellow);
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::Panel);
    bevel->setFrameShadow(QFrame::Raised);
    outer->addWidget(bevel);
    auto* grid = new QGridLayout(bevel);
    Label4 = new QLabel("Please Provide Connection Details", bevel);
    Label4->setObjectName("Label4");
    QFont bold = Label4->font();
    bold.setBold(true);
    Label4->setFont(bold);
    Label3 = new QLabel("Datasource", bevel);
    Edit1 = LineEdit("Edit1", bevel);
    Edit1->setReadOnly(true);
    Label1 = new QLabel("UserName", bevel);
    EUser = LineEdit("EUser", bevel);
    EUser->setReadOnly(true);
    Label2 = new QLabel("Password", bevel);
    EPass = LineEdit("EPass", bevel);
    EPass->setEchoMode(QLineEdit::Password);
    EPass->installEventFilter(this);
    SBOK = Button("SBOK", "OK", bevel);
    SBOK->setFont(bold);
    SBOK->setFlat(true);
    SBCancel = Button("SBCancel", "Cancel", bevel);
    SBCancel->setFlat(true);
    SBCancel->hide();
    grid->addWidget(Label4, 0, 0, 1, 2);
    grid->addWidget(Label3, 1, 0);
    grid->addWidget(Edit1, 1, 1);
    grid->addWidget(Label1, 2, 0);
    grid->addWidget(EUser, 2, 1);
    grid->addWidget(Label2, 3, 0);
    grid->addWidget(EPass, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SBOK);
    buttons->addWidget(SBCancel);
    grid->addLayout(buttons, 4, 0, 1, 2);
    setTabOrder(EUser, EPass);
    setTabOrder(EPass, Edit1);
    connect(SBOK, &QPushButton::clicked, this, Guarded(this, &TFDBDlg::SBOKClick));
    connect(SBCancel, &QPushButton::clicked, this, Guarded(this, &TFDBDlg::SBCancelClick));
}

void TFDBDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

void TFDBDlg::FormShow() {
    StringList& kept = KeptRequest();
    // A prompt without a request of the main window must not answer for the previous one: its
    // reply names no data source, and the main window refuses it.
    kept = StringList{"", "", "", ""};
    if (!FParams) return;
    const StringList& request = FParams->MMisc;
    if (request.Empty() || request.LineOrEmpty(0) != "FMain") return;
    kept = StringList{request.LineOrEmpty(0), request.LineOrEmpty(1), request.LineOrEmpty(2),
                      request.LineOrEmpty(3)};
    EUser->setText(QString::fromStdString(request.LineOrEmpty(4)));
    Edit1->setText(QString::fromStdString(request.LineOrEmpty(1)));
    EPass->setFocus();
}

void TFDBDlg::SendReply(bool cancelled) {
    if (replySent_) return;
    replySent_ = true;
    const StringList& kept = KeptRequest();
    PasswordReply reply{kept.LineOrEmpty(0),
                        kept.LineOrEmpty(1),
                        kept.LineOrEmpty(2),
                        kept.LineOrEmpty(3),
                        Text(EUser),
                        Text(EPass),
                        cancelled};
    const StringList lines = PasswordReplyLines(reply);
    if (FParams) FParams->MMisc = lines;
    PostCommandFile(lines);
    EPass->clear();
}

void TFDBDlg::SBOKClick() {
    SendReply(false);
    close();
}

void TFDBDlg::SBCancelClick() {
    SendReply(true);
    close();
}

void TFDBDlg::closeEvent(QCloseEvent* event) {
    // However the prompt goes, the main window hears of it and enables itself again.
    SendReply(true);
    event->accept();
}

bool TFDBDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EPass && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            RunGuarded([this] { SBOKClick(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFDBDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        RunGuarded([this] { SBCancelClick(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

TFCondDlg::TFCondDlg(QWidget* parent) : KeyedDialog(parent) {
    setObjectName("FCondDlg");
    resize(506, 251);
    setFont(QFont("MS Sans Serif", 8));
    auto* grid = new QGridLayout(this);
    Edit1 = LineEdit("Edit1", this);
    Edit2 = LineEdit("Edit2", this);
    Edit3 = LineEdit("Edit3", this);
    Edit4 = LineEdit("Edit4", this);
    Edit5 = LineEdit("Edit5", this);
    Edit6 = LineEdit("Edit6", this);
    grid->addWidget(new QLabel("IF", this), 0, 0);
    grid->addWidget(new QLabel("Column Position", this), 0, 1);
    grid->addWidget(Edit1, 0, 2);
    grid->addWidget(new QLabel("Length", this), 0, 3);
    grid->addWidget(Edit2, 0, 4);
    grid->addWidget(new QLabel("=", this), 0, 5);
    grid->addWidget(Edit3, 0, 6);
    grid->addWidget(new QLabel("Then Replace", this), 1, 0);
    grid->addWidget(new QLabel("Column Position", this), 1, 1);
    grid->addWidget(Edit4, 1, 2);
    grid->addWidget(new QLabel("Length", this), 1, 3);
    grid->addWidget(Edit5, 1, 4);
    grid->addWidget(new QLabel("With", this), 1, 5);
    grid->addWidget(Edit6, 1, 6);
    grid->setColumnStretch(6, 1);
    SBOK = Button("SBOK", "OK", this);
    SBCancel = Button("SBCancel", "Cancel", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SBOK);
    buttons->addWidget(SBCancel);
    grid->addLayout(buttons, 2, 0, 1, 7);
    connect(SBOK, &QPushButton::clicked, this, Guarded(this, &TFCondDlg::SBOKClick));
    connect(SBCancel, &QPushButton::clicked, this, Guarded(this, &TFCondDlg::SBCancelClick));
}

void TFCondDlg::SBOKClick() {
    StringList lines{"condparm9"};
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}) lines.Add(Text(e));
    PostCommandFile(lines);
}

void TFCondDlg::SBCancelClick() { close(); }

TFFindDlg::TFFindDlg(const std::string& installDir, QWidget* parent)
    : KeyedDialog(parent), installDir_(installDir) {
    setObjectName("FFindDlg");
    setWindowTitle("Find Dialog");
    resize(319, 208);
    auto* layout = new QVBoxLayout(this);
    auto* what = new QGroupBox("Find What", this);
    auto* whatLayout = new QVBoxLayout(what);
    CBFind = EditCombo("CBFind", what);
    whatLayout->addWidget(CBFind);
    auto* options = new QGroupBox("Options", this);
    auto* optionsLayout = new QHBoxLayout(options);
    CBoxWword = Check("CBoxWword", "Whole Words", options);
    CBoxMCase = Check("CBoxMCase", "Match Case", options);
    optionsLayout->addWidget(CBoxWword);
    optionsLayout->addWidget(CBoxMCase);
    SBOK = Button("SBOK", "OK", this);
    SBNext = Button("SBNext", "Next", this);
    SBCancel = Button("SBCancel", "Cancel", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SBOK);
    buttons->addWidget(SBNext);
    buttons->addWidget(SBCancel);
    layout->addWidget(what);
    layout->addWidget(options);
    layout->addLayout(buttons);
    connect(SBOK, &QPushButton::clicked, this, Guarded(this, &TFFindDlg::SBOKClick));
    connect(SBNext, &QPushButton::clicked, this, Guarded(this, &TFFindDlg::SBNextClick));
    connect(SBCancel, &QPushButton::clicked, this, Guarded(this, &TFFindDlg::SBCancelClick));
    connect(CBFind, &QComboBox::editTextChanged, this, Guarded(this, &TFFindDlg::CBFindChange));
}

void TFFindDlg::showEvent(QShowEvent* event) {
    KeyedDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

void TFFindDlg::FormShow() {
    // Sorted once: texts added while the dialog is open go to the end.
    LoadHistory(CBFind, InDirOrHere(installDir_, "findrec.dat"), true);
    SBNext->setEnabled(false);
    CBFind->setFocus();
}

void TFFindDlg::CBFindChange() {
    SBOK->setEnabled(true);
    const QString text = CBFind->currentText();
    const int at = HistoryIndex(CBFind, text);
    if (at >= 0 && CBFind->itemText(at) != text) {
        const QSignalBlocker block(CBFind);
        CBFind->setEditText(CBFind->itemText(at));
    }
}

void TFFindDlg::Post(bool restart) {
    if (restart) AddToHistory(CBFind);
    PostCommandFile(
        FindRequestLines({Text(CBFind), restart, CBoxWword->isChecked(), CBoxMCase->isChecked()}));
    if (restart) SaveHistory(CBFind, InDirOrHere(installDir_, "findrec.dat"));
}

void TFFindDlg::SBOKClick() {
    Post(true);
    SBOK->setEnabled(false);
    SBNext->setEnabled(true);
}

void TFFindDlg::SBNextClick() { Post(false); }

void TFFindDlg::SBCancelClick() { close(); }

TFReplaceDlg::TFReplaceDlg(const std::string& installDir, QWidget* parent)
    : KeyedDialog(parent), installDir_(installDir) {
    setObjectName("FReplaceDlg");
    setWindowTitle("Replace Dialog");
    resize(433, 220);
    auto* layout = new QGridLayout(this);
    auto* replace = new QGroupBox("Replace", this);
    auto* replaceLayout = new QGridLayout(replace);
    CBFind = EditCombo("CBFind", replace);
    CBReplace = EditCombo("CBReplace", replace);
    replaceLayout->addWidget(new QLabel("Find Text", replace), 0, 0);
    replaceLayout->addWidget(CBFind, 1, 0);
    replaceLayout->addWidget(new QLabel("Replace With", replace), 2, 0);
    replaceLayout->addWidget(CBReplace, 3, 0);
    auto* options = new QGroupBox("Options", this);
    auto* optionsLayout = new QVBoxLayout(options);
    CBoxWword = Check("CBoxWword", "Whole Word", options);
    CBoxMCase = Check("CBoxMCase", "Match Case", options);
    optionsLayout->addWidget(CBoxWword);
    optionsLayout->addWidget(CBoxMCase);
    auto* criteria = new QGroupBox("Criteria", this);
    auto* criteriaLayout = new QVBoxLayout(criteria);
    RBGlobal = new QRadioButton("Global", criteria);
    RBGlobal->setObjectName("RBGlobal");
    RBGlobal->setChecked(true);
    RBSelected = new QRadioButton("Selected Text", criteria);
    RBSelected->setObjectName("RBSelected");
    criteriaLayout->addWidget(RBGlobal);
    criteriaLayout->addWidget(RBSelected);
    SBRepl = Button("SBRepl", "Replace", this);
    SBReplAll = Button("SBReplAll", "ReplaceAll", this);
    SBFindNext = Button("SBFindNext", "Find Next", this);
    SBCancel = Button("SBCancel", "Cancel", this);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {SBRepl, SBReplAll, SBFindNext, SBCancel}) buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addWidget(replace, 0, 0, 1, 2);
    layout->addLayout(buttons, 0, 2, 2, 1);
    layout->addWidget(options, 1, 0);
    layout->addWidget(criteria, 1, 1);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    connect(SBRepl, &QPushButton::clicked, this, Guarded(this, &TFReplaceDlg::SBReplClick));
    connect(SBReplAll, &QPushButton::clicked, this, Guarded(this, &TFReplaceDlg::SBReplAllClick));
    connect(SBFindNext, &QPushButton::clicked, this, Guarded(this, &TFReplaceDlg::SBFindNextClick));
    connect(SBCancel, &QPushButton::clicked, this, Guarded(this, &TFReplaceDlg::SBCancelClick));
}

void TFReplaceDlg::showEvent(QShowEvent* event) {
    KeyedDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

bool TFReplaceDlg::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && shown_) RunGuarded([this] { FormActivate(); });
    return KeyedDialog::event(event);
}

void TFReplaceDlg::FormActivate() {
    // Only the first line is taken; the clipboard keeps all it holds.
    const QString text = QApplication::clipboard()->text();
    CBFind->setEditText(text.left(text.indexOf(QRegularExpression("[\r\n]"))));
}

void TFReplaceDlg::FormShow() {
    FormActivate();
    LoadHistory(CBFind, InDirOrHere(installDir_, "replfind.dat"), false);
    LoadHistory(CBReplace, InDirOrHere(installDir_, "replrepl.dat"), false);
    CBFind->setFocus();
}

void TFReplaceDlg::SaveHistories() {
    SaveHistory(CBFind, InDirOrHere(installDir_, "replfind.dat"));
    SaveHistory(CBReplace, InDirOrHere(installDir_, "replrepl.dat"));
}

void TFReplaceDlg::Post(char mode, bool keepHistory) {
    if (keepHistory) {
        AddToHistory(CBFind);
        AddToHistory(CBReplace);
    }
    PostCommandFile(ReplaceRequestLines({mode, Text(CBFind), Text(CBReplace), CBoxWword->isChecked(),
                                         CBoxMCase->isChecked(), RBSelected->isChecked()}));
    if (keepHistory) SaveHistories();
}

void TFReplaceDlg::SBReplClick() { Post('R', true); }

void TFReplaceDlg::SBReplAllClick() { Post('A', true); }

void TFReplaceDlg::SBFindNextClick() { Post('F', false); }

void TFReplaceDlg::SBCancelClick() {
    SaveHistories();
    close();
}

std::string FtpDefaultPassword() {
    Registry registry(RootKey::LocalMachine);
    if (registry.OpenKey("SOFTWARE\\Velmora2.0", false)) {
        const std::string value = registry.ReadString("FtpDefaultPassword");
        if (!value.empty()) return value;
    }
    return "user@host";
}

TFFtpDlg::TFFtpDlg(const std::string& installDir, QWidget* parent)
    : KeyedDialog(parent), installDir_(installDir) {
    setObjectName("FFtpDlg");
    setWindowTitle("FtpDlg");
    resize(457, 263);
    auto* form = new QFormLayout(this);
    auto* hostBox = new DropDownComboBox(this);
    hostBox->setObjectName("CBHost");
    hostBox->setEditable(true);
    hostBox->setInsertPolicy(QComboBox::NoInsert);
    hostBox->OnDropDown = [this] { CBHostDropDown(); };
    CBHost = hostBox;
    EPort = LineEdit("EPort", this);
    EPort->setText("21");
    ELogin = LineEdit("ELogin", this);
    ELogin->setText("anonymous");
    EPassword = LineEdit("EPassword", this);
    EPassword->setEchoMode(QLineEdit::Password);
    EPassword->setText(QString::fromStdString(FtpDefaultPassword()));
    EFile = LineEdit("EFile", this);
    EFile->setMinimumWidth(350);
    LFile = new QLabel("File", this);
    LFile->setObjectName("LFile");
    form->addRow("Host", CBHost);
    form->addRow("Port", EPort);
    form->addRow("Login", ELogin);
    form->addRow("Password", EPassword);
    form->addRow(LFile, EFile);
    SBOK = Button("SBOK", "OK", this);
    SBCancel = Button("SBCancel", "Cancel", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(SBOK);
    buttons->addWidget(SBCancel);
    form->addRow(buttons);
    connect(SBOK, &QPushButton::clicked, this, Guarded(this, &TFFtpDlg::SBOKClick));
    connect(SBCancel, &QPushButton::clicked, this, Guarded(this, &TFFtpDlg::SBCancelClick));
    connect(CBHost, &QComboBox::editTextChanged, this, Guarded(this, &TFFtpDlg::CBHostChange));
}

void TFFtpDlg::showEvent(QShowEvent* event) {
    KeyedDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

std::string TFFtpDlg::HostsFile() const { return InDirOrHere(installDir_, "ftphosts.dat"); }

void TFFtpDlg::FormShow() {
    hosts_.Clear();
    const std::string marker = InDirOrHere(installDir_, "ftpftp9");
    ftpWindowMode_ = FileExists(marker);
    if (ftpWindowMode_) DeleteFileIfExists(marker);
    LFile->setVisible(!ftpWindowMode_);
    EFile->setVisible(!ftpWindowMode_);
}

void TFFtpDlg::CBHostDropDown() {
    const QString text = CBHost->currentText();
    const QSignalBlocker block(CBHost);
    CBHost->clear();
    // Only the host field: the other fields of a line hold the password.
    AddItems(CBHost, ListFtpHosts(HostsFile()));
    CBHost->setEditText(text);
    hosts_.LoadFromFile(HostsFile());
}

void TFFtpDlg::CBHostChange() {
    if (!FileExists(HostsFile()) || !hosts_.LoadFromFile(HostsFile()).ok()) hosts_.Clear();
    FtpConnParams entry;
    if (!LoadFtpHost(HostsFile(), Text(CBHost), entry)) return;
    EPort->setText(QString::fromStdString(entry.port));
    ELogin->setText(QString::fromStdString(entry.login));
    EPassword->setText(QString::fromStdString(entry.password));
    if (!ftpWindowMode_) EFile->setText(QString::fromStdString(entry.file));
}

void TFFtpDlg::SBOKClick() {
    Dialogs& d = AppDialogs();
    if (Text(CBHost).empty()) return d.ShowMessage("You Must Enter Host Name");
    // A port typed with the host is the port: the connection and the host list get them apart.
    std::string host = Text(CBHost), typedPort;
    if (SplitHostPort(host, host, typedPort)) {
        const QSignalBlocker block(CBHost);
        CBHost->setEditText(QString::fromStdString(host));
        EPort->setText(QString::fromStdString(typedPort));
    }
    if (Text(EPort).empty()) return d.ShowMessage("You Must Enter Port Number");
    if (Text(ELogin).empty()) return d.ShowMessage("You Must Enter Login Name");
    if (Text(EPassword).empty()) return d.ShowMessage("You Must Enter Host Password");
    if (!ftpWindowMode_ && Text(EFile).empty()) return d.ShowMessage("You Must Enter File Name");
    // A port the FTP window cannot read would lose the request after it was taken.
    int port = 0;
    if (const Status st = FtpPortNumber(Text(EPort), port); !st.ok()) return d.ShowMessage(st.message());

    FtpConnParams params{Text(CBHost), Trim(Text(EPort)), Text(ELogin), Text(EPassword), Text(EFile), ""};
    // In FTP-window mode the hidden file field carries the pane's side, which the host list never keeps.
    if (ftpWindowMode_ || params.file == "RIGHT" || params.file == "LEFT") params.file.clear();
    if (const Status saved = SaveFtpHost(HostsFile(), hosts_, params); !saved.ok())
        return d.ShowMessage(saved.message());
    if (ftpWindowMode_) {
        FtpConnParams request = params;
        request.file = Text(EFile);
        request.key = TargetKey;
        const Status st = WriteTextLines(InDirOrHere(installDir_, "ftpparam9"),
                                         FtpParamLines(request).Lines(), kSecretFileMode);
        if (!st.ok()) return d.ShowMessage(st.message());
    } else {
        PostCommandFile(FtpFetchRequestLines(params));
    }
    EPassword->clear();
    close();
}

void TFFtpDlg::SBCancelClick() { close(); }
