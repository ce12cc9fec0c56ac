#include "installer/wizard.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "installer/installrun.h"
#include "platform/files/files.h"
#include "platform/ui/busycursor.h"
#include "platform/ui/dialogs.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string HomeDir() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

QLabel* AddLabel(QVBoxLayout* layout, const QString& text, const char* style = nullptr) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    if (style) label->setStyleSheet(style);
    layout->addWidget(label);
    return label;
}

}  // namespace

BandRows BackdropBand(int height, int band) {
    // Single precision, as the bands were always measured: the rows must not shift by one.
    const float step = static_cast<float>(height) * 0.00390625f;
    return {static_cast<int>(static_cast<float>(band) * step),
            static_cast<int>(static_cast<float>(band + 1) * step)};
}

TFInstall::TFInstall(const ProductTable& product, const std::string& sourceDir, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      product_(product),
      sourceDir_(sourceDir) {
    setObjectName("FInstall");
    setWindowTitle("Velmora Setup");
    setFixedSize(495, 271);

    panel1_ = new QLabel(QString(12, ' ') + Q(product_.title));
    panel1_->setObjectName("Panel1");
    panel1_->setFixedHeight(41);
    panel1_->setStyleSheet("background: palette(midlight); color: red; font-size: 16px;");

    auto* picture = new QLabel;
    picture->setObjectName("Image1");
    picture->setFixedWidth(185);
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    QPixmap bmp(Q(sourceDir_ + "/kvopict.bmp"));
    if (!bmp.isNull()) picture->setPixmap(bmp.scaled(169, 177, Qt::KeepAspectRatio));

    pCompany_ = new QWidget;
    pCompany_->setObjectName("PCompany");
    auto* company = new QVBoxLayout(pCompany_);
    AddLabel(company, "Welcome!", "color: red; font-weight: bold;");
    AddLabel(company, "Welcome to the " + Q(product_.title) + " wizard.");
    AddLabel(company, "This wizard will install all necessary components.");
    AddLabel(company, "Type the company name and press Next to continue.");
    AddLabel(company, "Company Name");
    eCompany_ = new QLineEdit;
    eCompany_->setObjectName("ECompany");
    company->addWidget(eCompany_);
    company->addStretch();

    pDir_ = new QWidget;
    pDir_->setObjectName("PDir");
    auto* dir = new QVBoxLayout(pDir_);
    AddLabel(dir, "Setup Application Folder", "color: teal; font-weight: bold;");
    AddLabel(dir, "Please specify the installation folder.");
    AddLabel(dir, "Directory");
    eDir_ = new QLineEdit(Q(HomeDir() + "/" + product_.folderName));
    eDir_->setObjectName("EDir");
    dir->addWidget(eDir_);
    dir->addStretch();

    richEdit1_ = new QPlainTextEdit;
    richEdit1_->setObjectName("RichEdit1");
    richEdit1_->setReadOnly(true);
    richEdit1_->setLineWrapMode(QPlainTextEdit::NoWrap);

    pLast_ = new QWidget;
    pLast_->setObjectName("PLast");
    auto* last = new QVBoxLayout(pLast_);
    progressBar1_ = new QProgressBar;
    progressBar1_->setObjectName("ProgressBar1");
    progressBar1_->setRange(0, 100);
    progressBar1_->setValue(0);
    last->addStretch();
    last->addWidget(progressBar1_);
    last->addStretch();

    bbBack_ = new QPushButton("Back");
    bbBack_->setObjectName("BBBack");
    bbBack_->setEnabled(false);
    bbNext_ = new QPushButton("Next");
    bbNext_->setObjectName("BBNext");
    bbNext_->setDefault(true);
    bbCancel_ = new QPushButton("Cancel");
    bbCancel_->setObjectName("BBCancel");
    connect(bbBack_, &QPushButton::clicked, this, &TFInstall::BBBackClick);
    connect(bbNext_, &QPushButton::clicked, this, &TFInstall::BBNextClick);
    connect(bbCancel_, &QPushButton::clicked, this, &TFInstall::BBCancelClick);

    auto* pages = new QVBoxLayout;
    for (QWidget* page : {pCompany_, pDir_, static_cast<QWidget*>(richEdit1_), pLast_})
        pages->addWidget(page);
    auto* middle = new QHBoxLayout;
    middle->addWidget(picture);
    middle->addLayout(pages, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {bbBack_, bbNext_, bbCancel_}) {
        b->setFixedSize(75, 25);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 8);
    top->addWidget(panel1_);
    top->addLayout(middle, 1);
    top->addLayout(buttons);
    ShowPage(Company);
    eCompany_->setFocus();
}

std::string TFInstall::InstallDir() const {
    return ResolveInstallDirectory(eDir_->text().toStdString(), HomeDir(), sourceDir_);
}

void TFInstall::ShowPage(Page page) {
    page_ = page;
    pCompany_->setVisible(page == Company);
    pDir_->setVisible(page == Folder);
    richEdit1_->setVisible(page == Agreement);
    pLast_->setVisible(page == Installed);
    bbBack_->setEnabled(page != Company);
}

void TFInstall::BBNextClick() {
    if (running_) return;
    Dialogs& dialogs = AppDialogs();
    switch (page_) {
        case Company:
            if (eCompany_->text().isEmpty()) {
                dialogs.ShowMessage("Enter Company Name");
                return;
            }
            ShowPage(Folder);
            return;
        case Folder: {
            if (eDir_->text().isEmpty()) {
                dialogs.ShowMessage("Enter Directory Name");
                return;
            }
            bool exists = false;
            const Status check = CheckTargetFolder(InstallDir(), exists);
            if (!check.ok()) {
                dialogs.ShowMessage(check.message());
                return;
            }
            if (exists) {
                const DialogButton answer =
                    dialogs.MessageBox("Dir Already Exists, Continue Installation ?", "Warning",
                                       DialogButton::Yes | DialogButton::No | DialogButton::Cancel,
                                       MsgDlgType::Warning, DialogButton::Yes);
                if (answer != DialogButton::Yes) {
                    closing_ = true;
                    close();
                    return;
                }
            }
            std::string text;
            const Status read = ReadFileText(sourceDir_ + "/license.txt", text);
            if (read.ok()) {
                richEdit1_->setPlainText(Q(text));
            } else {
                dialogs.ShowMessage("can not load license file ");
            }
            ShowPage(Agreement);
            bbNext_->setText("Agree");
            return;
        }
        case Agreement:
            RunInstallation();
            return;
        case Installed:
            Finish();
            return;
    }
}

void TFInstall::BBBackClick() {
    if (running_) return;
    switch (page_) {
        case Folder:
            ShowPage(Company);
            return;
        case Agreement:
            ShowPage(Folder);
            bbNext_->setText("&Continue");
            return;
        case Installed:
            ShowPage(Agreement);
            bbNext_->setText("&Next");
            return;
        default:
            return;
    }
}

bool TFInstall::AskCancel() {
    return AppDialogs().MessageBox("Are you sure, cancel Installation ?", "Warning",
                                   DialogButton::Yes | DialogButton::No,
                                   MsgDlgType::Warning) == DialogButton::Yes;
}

void TFInstall::BBCancelClick() {
    if (running_ || !bbCancel_->isEnabled()) return;
    if (AskCancel()) {
        closing_ = true;
        close();
    }
}

void TFInstall::RunInstallation() {
    InstallRequest request;
    request.product = product_;
    request.sourceDir = sourceDir_;
    request.installDir = InstallDir();
    request.company = eCompany_->text().toStdString();
    request.desktopDir = UserDesktopDir();
    request.applicationsDir = UserApplicationsDir();
    request.kvo.pump = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    request.progress = [this](int done, int total) {
        progressBar1_->setRange(0, total);
        progressBar1_->setValue(done);
    };

    ShowPage(Installed);
    progressBar1_->setValue(0);
    panel1_->setText("Installing " + Q(ProductName(product_.title)));
    running_ = true;
    for (QPushButton* b : {bbBack_, bbNext_, bbCancel_}) b->setEnabled(false);
    Status result = Status::Ok();
    {
        BusyCursorScope busy;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        result = RunInstall(request);
    }
    running_ = false;
    bbNext_->setEnabled(true);
    if (!result.ok()) {
        // Everything made so far stays; Next runs the whole installation again.
        ShowPage(Agreement);
        bbCancel_->setEnabled(true);
        panel1_->setText(QString(12, ' ') + Q(product_.title));
        AppDialogs().ShowMessage(result.message());
        return;
    }
    panel1_->setText(" Installation Complete, Press Finish ");
    bbNext_->setText("&Finish");
    bbBack_->setEnabled(true);
}

void TFInstall::Finish() {
    const Status s = WriteTextLines(InstallDir() + "/brisa.env", ClientLocationLines, 0600);
    if (!s.ok()) {
        AppDialogs().ShowMessage(s.message());
        return;
    }
    closing_ = true;
    close();
}

void TFInstall::reject() { BBCancelClick(); }

void TFInstall::closeEvent(QCloseEvent* event) {
    // A close from the window manager is a Cancel; none while the run works.
    if (!closing_ && (running_ || !AskCancel())) {
        event->ignore();
        return;
    }
    closing_ = true;
    event->accept();
    if (exitHook) exitHook();
}

TFSetup::TFSetup(const ProductTable& product, const std::string& sourceDir, QWidget* parent)
    : QWidget(parent), product_(product), sourceDir_(sourceDir) {
    setObjectName("FSetup");
    setWindowTitle(Q(product_.title));
    label1_ = new QLabel(this);
    label1_->setObjectName("Label1");
    label1_->setStyleSheet("color: blue; font-weight: bold; font-size: 27px;");
    label1_->setFixedHeight(27);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label1_);
    layout->addStretch();
    timer1_.setSingleShot(true);
    timer1_.setInterval(1000);
    connect(&timer1_, &QTimer::timeout, this, &TFSetup::Timer1Timer);
}

void TFSetup::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!FInstall) timer1_.start();
}

void TFSetup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int h = height();
    for (int i = 0; i < 256; ++i) {
        const BandRows rows = BackdropBand(h, i);
        if (rows.bottom > rows.top)
            painter.fillRect(0, rows.top, width() + 1, rows.bottom - rows.top, QColor(255 - i, 0, 0));
    }
}

void TFSetup::Timer1Timer() {
    timer1_.stop();
    if (FInstall) return;
    label1_->setText(QString(24, ' ') + "Database Management Tool  ");
    FInstall = new TFInstall(product_, sourceDir_, this);
    FInstall->exitHook = [this] {
        if (exitHook) exitHook();
    };
    FInstall->setModal(false);
    FInstall->show();
}
