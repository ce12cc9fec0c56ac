#include "mainwindow/services/dialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <filesystem>

#include "common/modulewindow/commandqueue.h"
#include "common/session/sessionrecord.h"
#include "mainwindow/services/requests.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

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
    c->setInsertPolicy(QComboBox::InsertAtTop);
    return c;
}

QCheckBox* Check(const char* name, const char* caption, QWidget* parent) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

// Keeps a search text in the combo's list, as a typed text is offered again next time.
void Remember(QComboBox* combo) {
    const QString text = combo->currentText();
    if (!text.isEmpty() && combo->findText(text) < 0) combo->insertItem(0, text);
}

}  // namespace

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

TFFindDlg::TFFindDlg(QWidget* parent) : KeyedDialog(parent) {
    setObjectName("FFindDlg");
    setWindowTitle("Find Dialog");
    auto* layout = new QGridLayout(this);
    CBFind = EditCombo("CBFind", this);
    CBoxWword = Check("CBoxWword", "Whole Words", this);
    CBoxMCase = Check("CBoxMCase", "Match Case", this);
    SBOK = Button("SBOK", "OK", this);
    SBNext = Button("SBNext", "Next", this);
    layout->addWidget(new QLabel("Find", this), 0, 0);
    layout->addWidget(CBFind, 0, 1, 1, 2);
    layout->addWidget(CBoxWword, 1, 1);
    layout->addWidget(CBoxMCase, 1, 2);
    layout->addWidget(SBOK, 2, 1);
    layout->addWidget(SBNext, 2, 2);
    connect(SBOK, &QPushButton::clicked, this, Guarded(this, &TFFindDlg::SBOKClick));
    connect(SBNext, &QPushButton::clicked, this, Guarded(this, &TFFindDlg::SBNextClick));
}

void TFFindDlg::Post(const char* how) {
    Remember(CBFind);
    PostCommandFile({"find9.txt", Text(CBFind), how, CBoxWword->isChecked() ? "W" : "F",
                     CBoxMCase->isChecked() ? "M" : "F"});
}

void TFFindDlg::SBOKClick() { Post("OK"); }

void TFFindDlg::SBNextClick() { Post("NEXT"); }

TFReplaceDlg::TFReplaceDlg(QWidget* parent) : KeyedDialog(parent) {
    setObjectName("FReplaceDlg");
    setWindowTitle("Replace Dialog");
    auto* layout = new QGridLayout(this);
    CBFind = EditCombo("CBFind", this);
    CBReplace = EditCombo("CBReplace", this);
    CBoxWword = Check("CBoxWword", "Whole Word", this);
    CBoxMCase = Check("CBoxMCase", "Match Case", this);
    RBGlobal = new QRadioButton("Global", this);
    RBGlobal->setObjectName("RBGlobal");
    RBGlobal->setChecked(true);
    RBSelected = new QRadioButton("Selected Text", this);
    RBSelected->setObjectName("RBSelected");
    SBRepl = Button("SBRepl", "Replace", this);
    SBReplAll = Button("SBReplAll", "Replace All", this);
    SBFindNext = Button("SBFindNext", "Find Next", this);
    layout->addWidget(new QLabel("Find", this), 0, 0);
    layout->addWidget(CBFind, 0, 1, 1, 3);
    layout->addWidget(new QLabel("Replace", this), 1, 0);
    layout->addWidget(CBReplace, 1, 1, 1, 3);
    layout->addWidget(CBoxWword, 2, 1);
    layout->addWidget(CBoxMCase, 2, 2);
    layout->addWidget(RBGlobal, 3, 1);
    layout->addWidget(RBSelected, 3, 2);
    layout->addWidget(SBFindNext, 4, 1);
    layout->addWidget(SBRepl, 4, 2);
    layout->addWidget(SBReplAll, 4, 3);
    connect(SBRepl, &QPushButton::clicked, this, Guarded(this, &TFReplaceDlg::SBReplClick));
    connect(SBReplAll, &QPushButton::clicked, this, Guarded(this, &TFReplaceDlg::SBReplAllClick));
    connect(SBFindNext, &QPushButton::clicked, this, Guarded(this, &TFReplaceDlg::SBFindNextClick));
}

void TFReplaceDlg::Post(const char* mode) {
    Remember(CBFind);
    Remember(CBReplace);
    PostCommandFile({"repl9.txt", mode, Text(CBFind), Text(CBReplace), CBoxWword->isChecked() ? "W" : "F",
                     CBoxMCase->isChecked() ? "M" : "F", RBGlobal->isChecked() ? "G" : "S"});
}

void TFReplaceDlg::SBReplClick() { Post("R"); }

void TFReplaceDlg::SBReplAllClick() { Post("A"); }

void TFReplaceDlg::SBFindNextClick() { Post("F"); }

TFFtpDlg::TFFtpDlg(const std::string& installDir, QWidget* parent)
    : KeyedDialog(parent), installDir_(installDir) {
    setObjectName("FFtpDlg");
    setWindowTitle("FTP Connection");
    auto* form = new QFormLayout(this);
    CBHost = EditCombo("CBHost", this);
    EPort = LineEdit("EPort", this);
    EPort->setText("21");
    ELogin = LineEdit("ELogin", this);
    EPass = LineEdit("EPass", this);
    EPass->setEchoMode(QLineEdit::Password);
    EFile = LineEdit("EFile", this);
    LFile = new QLabel("File", this);
    form->addRow("Host", CBHost);
    form->addRow("Port", EPort);
    form->addRow("Login", ELogin);
    form->addRow("Password", EPass);
    form->addRow(LFile, EFile);
    BBOK = Button("BBOK", "OK", this);
    BBCancel = Button("BBCancel", "Cancel", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BBOK);
    buttons->addWidget(BBCancel);
    form->addRow(buttons);
    connect(BBOK, &QPushButton::clicked, this, Guarded(this, &TFFtpDlg::BBOKClick));
    connect(BBCancel, &QPushButton::clicked, this, [this] { close(); });
}

void TFFtpDlg::showEvent(QShowEvent* event) {
    KeyedDialog::showEvent(event);
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

void TFFtpDlg::FormShow() {
    const std::string marker = (fs::path(installDir_) / "ftpftp9").string();
    ftpWindowMode_ = FileExists(marker);
    if (ftpWindowMode_) DeleteFileIfExists(marker);
    LFile->setVisible(!ftpWindowMode_);
    EFile->setVisible(!ftpWindowMode_);
    StringList hosts;
    if (hosts.LoadFromFile((fs::path(installDir_) / "ftphosts.dat").string()).ok()) {
        for (const std::string& h : hosts)
            if (!h.empty()) CBHost->addItem(QString::fromStdString(h));
        CBHost->setCurrentIndex(-1);
    }
}

void TFFtpDlg::BBOKClick() {
    Dialogs& d = AppDialogs();
    if (Trim(Text(CBHost)).empty()) return d.ShowMessage("You Must Enter Host Name");
    if (Trim(Text(EPort)).empty()) return d.ShowMessage("You Must Enter Port Number");
    if (Trim(Text(ELogin)).empty()) return d.ShowMessage("You Must Enter Login Name");
    if (Text(EPass).empty()) return d.ShowMessage("You Must Enter Host Password");
    if (!ftpWindowMode_ && Trim(Text(EFile)).empty()) return d.ShowMessage("You Must Enter File Name");

    const std::string hostsFile = (fs::path(installDir_) / "ftphosts.dat").string();
    StringList hosts;
    hosts.LoadFromFile(hostsFile);
    if (hosts.IndexOf(Trim(Text(CBHost))) < 0) {
        hosts.Add(Trim(Text(CBHost)));
        // Written whole and renamed into place: a failed write leaves the old list, not half of it.
        const std::vector<std::string> lines(hosts.begin(), hosts.end());
        const Status saved = WriteTextLines(hostsFile, lines);
        if (!saved.ok()) d.ShowMessage(saved.message());
    }
    if (ftpWindowMode_) {
        const Status st =
            WriteTextLines((fs::path(installDir_) / "ftpparam9").string(),
                           {Trim(Text(CBHost)), Trim(Text(EPort)), Text(ELogin), Text(EPass), Text(EFile)},
                           kSecretFileMode);
        if (!st.ok()) return d.ShowMessage(st.message());
    } else {
        PostCommandFile({"ftpparam99", Trim(Text(CBHost)), Trim(Text(EPort)), Text(ELogin), Text(EPass),
                         Trim(Text(EFile))});
    }
    EPass->clear();
    close();
}
