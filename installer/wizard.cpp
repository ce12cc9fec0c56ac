#include "installer/wizard.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QThread>
#include <QVBoxLayout>
#include <atomic>
#include <cstdlib>

#include "installer/installrun.h"
#include "platform/files/files.h"
#include "platform/process/workers.h"
#include "platform/ui/busycursor.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/itemlists.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string HomeDir() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

QLabel* AddLabel(QVBoxLayout* layout, const char* name, const QString& text, const char* style = nullptr) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    if (style) label->setStyleSheet(style);
    layout->addWidget(label);
    return label;
}

}  // namespace

struct TFInstall::BatchRun {
    std::atomic<bool> done{false};
    BatchOutcome outcome;
    OdbcCancel cancel;
};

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

    panel1_ = new QLabel("TRQ Setup");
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
    AddLabel(company, "Label1", "Welcome! ", "color: red; font-weight: bold;");
    label2_ = AddLabel(company, "Label2", "Welcome to the ");
    AddLabel(company, "Label3", "This wizard will install all necessary components.");
    AddLabel(company, "Label4", "Type Company Name and Press 'Next' Button to continue.");
    AddLabel(company, "Label5", "Company Name");
    eCompany_ = new QLineEdit;
    eCompany_->setObjectName("ECompany");
    company->addWidget(eCompany_);
    company->addStretch();

    pDir_ = new QWidget;
    pDir_->setObjectName("PDir");
    auto* dir = new QVBoxLayout(pDir_);
    AddLabel(dir, "Label6", "Setup Application Folder", "color: teal; font-weight: bold;");
    AddLabel(dir, "Label7", "Please specify the  Installation folder.");
    AddLabel(dir, "Label8", "Directory ");
    eDir_ = new QLineEdit(Q(HomeDir() + "/" + product_.folderName));
    eDir_->setObjectName("EDir");
    dir->addWidget(eDir_);
    dir->addStretch();

    richEdit1_ = new QPlainTextEdit;
    richEdit1_->setObjectName("RichEdit1");
    richEdit1_->setReadOnly(true);
    // The agreement is read on the page, not scrolled sideways.
    richEdit1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);

    pLast_ = new QWidget;
    pLast_->setObjectName("PLast");
    auto* last = new QVBoxLayout(pLast_);
    progressBar1_ = new QProgressBar;
    progressBar1_->setObjectName("ProgressBar1");
    progressBar1_->setRange(0, 100);
    progressBar1_->setValue(0);
    progressBar1_->setFixedSize(150, 16);

    groupBox1_ = new QGroupBox("Repository Parameters");
    groupBox1_->setObjectName("GroupBox1");
    auto* form = new QFormLayout(groupBox1_);
    form->setContentsMargins(6, 2, 6, 2);
    form->setVerticalSpacing(1);
    cbSrvrType_ = new QComboBox;
    cbSrvrType_->setObjectName("CBSrvrType");
    cbSrvrType_->setEditable(true);
    AddItems(cbSrvrType_, RepositoryServerTypes());
    cbSrvr_ = new QComboBox;
    cbSrvr_->setObjectName("CBSrvr");
    cbSrvr_->setEditable(true);
    eDatabase_ = new QLineEdit;
    eDatabase_->setObjectName("EDatabase");
    eUser_ = new QLineEdit;
    eUser_->setObjectName("EUser");
    ePass_ = new QLineEdit;
    ePass_->setObjectName("EPass");
    ePass_->setEchoMode(QLineEdit::Password);
    label13_ = new QLabel("Database");
    label13_->setObjectName("Label13");
    form->addRow("Server Type", cbSrvrType_);
    form->addRow("Server", cbSrvr_);
    form->addRow(label13_, eDatabase_);
    form->addRow("User", eUser_);
    form->addRow("Password", ePass_);
    for (QWidget* box :
         {static_cast<QWidget*>(cbSrvrType_), static_cast<QWidget*>(cbSrvr_),
          static_cast<QWidget*>(eDatabase_), static_cast<QWidget*>(eUser_), static_cast<QWidget*>(ePass_)})
        box->setFixedWidth(200);
    SetChoice({});
    connect(cbSrvrType_, &QComboBox::currentTextChanged, this, &TFInstall::CBSrvrTypeChange);
    groupBox1_->setVisible(product_.installType == "Server");
    last->setContentsMargins(4, 2, 4, 2);
    last->addWidget(groupBox1_);
    last->addStretch();
    last->addWidget(progressBar1_);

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
    pLast_->setVisible(page == Installed || page == Repository);
    // Once installed there is nothing to go back to: the pages before would only run it again.
    bbBack_->setEnabled(page != Company && page != Installed);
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
            if (product_.installType == "Server" && bbNext_->text() != "&Next") {
                ShowPage(Repository);
                SetChoice(RepositoryPageDefaults());
                bbNext_->setText("Next");
                return;
            }
            RunInstallation();
            return;
        case Repository: {
            const Status check = CheckRepositoryValues(Choice());
            if (!check.ok()) {
                dialogs.ShowMessage(check.message());
                return;
            }
            RunInstallation();
            return;
        }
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
        case Repository:
            ShowPage(Agreement);
            bbNext_->setText("&Agree");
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
    // During the run only a server batch can be stopped; the run then ends the wizard.
    if ((running_ && !batch_) || cancelAsked_ || !bbCancel_->isEnabled()) return;
    if (!AskCancel()) return;
    if (running_) {
        cancelAsked_ = true;
        return;
    }
    closing_ = true;
    close();
}

RepositoryChoice TFInstall::Choice() const {
    return {cbSrvrType_->currentText().toStdString(), cbSrvr_->currentText().toStdString(),
            eDatabase_->text().toStdString(), eUser_->text().toStdString(), ePass_->text().toStdString()};
}

void TFInstall::SetChoice(const RepositoryChoice& c) {
    const QSignalBlocker blocker(cbSrvrType_);
    cbSrvrType_->setEditText(Q(c.type));
    cbSrvr_->setEditText(Q(c.server));
    eDatabase_->setText(Q(c.database));
    eUser_->setText(Q(c.user));
    ePass_->setText(Q(c.password));
}

void TFInstall::CBSrvrTypeChange() {
    const std::string type = cbSrvrType_->currentText().toStdString();
    const QString server = cbSrvr_->currentText();
    cbSrvr_->clear();
    cbSrvr_->setEditText(server);
    label13_->setText(Q(DatabaseCaption(type, label13_->text().toStdString())));
    if (type == "BRISABASE") {
        SetChoice(PresetForType(type, Choice()));
        cbSrvr_->addItem("Brisabase");
        cbSrvr_->setEditText("BrisaBase");
        return;
    }
    if (type != "SYBASE" && type != "ORACLE" && type != "SQLSERVER") return;
    std::vector<std::string> names;
    const Status listed = RepositoryServerNames(type, ClientLocationLines, names);
    if (!listed.ok()) AppDialogs().ShowMessage(listed.message());
    AddItems(cbSrvr_, names);
    cbSrvr_->setEditText(server);
}

bool TFInstall::FormShow() {
    panel1_->setText(QString(12, ' ') + Q(product_.title));
    label2_->setText("Welcome to the " + Q(product_.title) + " wizard.");
    if (parentWidget()) parentWidget()->setWindowTitle(Q(product_.title));
    const std::string& type = product_.installType;
    groupBox1_->setVisible(type == "Server");
    if (type != "Client" && type != "Server") return true;
    const Status drivers = DetectInstallDrivers(Drivers);
    if (!drivers.ok()) {
        AppDialogs().ShowMessage(drivers.message());
        closing_ = true;
        close();
        return false;
    }
    const DiscoveryResult clients = DetectInstallClients(sourceDir_, ClientEnvironment::FromProcess());
    for (const std::string& message : clients.messages) AppDialogs().ShowMessage(message);
    ClientLocationLines = clients.lines;
    if (clients.proceed) eCompany_->setFocus();
    return true;
}

BatchOutcome TFInstall::RunBatchOnWorker(const std::string& connection, const std::string& type,
                                         const std::vector<std::string>& lines) {
    BatchOutcome out;
    out.failed = true;
    if (cancelAsked_) {
        out.lines = {"Cancelled"};
        return out;
    }
    auto run = std::make_shared<BatchRun>();
    batch_ = run;
    bbCancel_->setEnabled(true);
    StartWorkerThread([run, connection, type, lines] {
        run->outcome = RunRepositoryBatch(connection, type, lines, &run->cancel);
        run->done = true;
    });
    QElapsedTimer clock;
    clock.start();
    // The wizard paints and takes Cancel meanwhile; Next and Back stay refused.
    while (!run->done && !cancelAsked_ && clock.elapsed() < batchTimeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    batch_.reset();
    bbCancel_->setEnabled(false);
    if (run->done) return std::move(run->outcome);
    // The driver's cancel may wait for the server: sent from a thread of its own, and the worker
    // ends whenever the server lets it.
    SendOdbcCancel(std::shared_ptr<OdbcCancel>(run, &run->cancel));
    out.lines = {cancelAsked_
                     ? "Cancelled"
                     : "No answer from the server within " + std::to_string((batchTimeoutMs + 999) / 1000) +
                           " s, the statement was given up"};
    return out;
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
    if (product_.installType == "Server") request.repository = Choice();
    request.drivers = Drivers;
    request.clientLocations = ClientLocationLines;
    request.caption = [this](const std::string& text) { panel1_->setText(Q(text)); };
    request.notify = [](const std::string& text) { AppDialogs().ShowMessage(text); };
    request.runBatch = [this, type = request.repository.type](const std::string& connection,
                                                              const std::vector<std::string>& lines) {
        return RunBatchOnWorker(connection, type, lines);
    };

    ShowPage(Installed);
    progressBar1_->setValue(0);
    panel1_->setText("Installing " + Q(ProductName(product_.title)));
    running_ = true;
    for (QPushButton* b : {bbBack_, bbNext_, bbCancel_}) b->setEnabled(false);
    // The run has taken the page's values; edits while it waits for the server would be lost.
    groupBox1_->setEnabled(false);
    Status result = Status::Ok();
    InstallStep failed = InstallStep::None;
    {
        BusyCursorScope busy;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        result = RunInstall(request, &failed);
    }
    running_ = false;
    bbNext_->setEnabled(true);
    groupBox1_->setEnabled(true);
    if (cancelAsked_) {
        closing_ = true;
        close();
        return;
    }
    if (failed == InstallStep::ServerTest) {
        // Counted as the repository page: Next runs everything again with the corrected values.
        ShowPage(Repository);
        bbCancel_->setEnabled(true);
        AppDialogs().ShowMessage(result.message());
        return;
    }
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
    // A close from the window manager is a Cancel; during the run only while a server batch waits.
    if (!closing_ && running_) {
        event->ignore();
        BBCancelClick();
        return;
    }
    if (!closing_ && !AskCancel()) {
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
    setWindowTitle("Setup");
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
    if (FInstall->FormShow()) FInstall->show();
}
