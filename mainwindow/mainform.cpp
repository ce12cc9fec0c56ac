#include "mainwindow/mainform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/modulewindow/modulewindow.h"
#include "mainwindow/mainhelp.h"
#include "mainwindow/pumpingrunner.h"
#include "mainwindow/services/services.h"
#include "mainwindow/services/workbenchhost.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "session/connect.h"

TFMain* FMain = nullptr;

namespace {

// Message-pane heights of the size commands.
constexpr int kPaneHidden = 1;
constexpr int kPaneNormal = 50;
constexpr int kPaneLarge = 100;

QPixmap LogoPicture() {
    QPixmap pix(360, 90);
    pix.fill(QColor(0, 64, 96));
    QPainter p(&pix);
    p.setPen(Qt::white);
    QFont f("Arial", 28, QFont::Bold);
    p.setFont(f);
    p.drawText(pix.rect().adjusted(0, 0, 0, -20), Qt::AlignCenter, "Velmora");
    p.setFont(QFont("Arial", 9));
    p.drawText(pix.rect().adjusted(0, 50, 0, 0), Qt::AlignCenter, "Database Workbench");
    return pix;
}

}  // namespace

TFMain::TFMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName("FMain");
    setWindowTitle("Velmora");
    resize(1024, 700);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(20);
    connect(Timer1, &QTimer::timeout, this, Guarded(this, &TFMain::Timer1Timer));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    BuildToolbar();
    layout->addWidget(PMenu);
    BuildLoginPanel();
    layout->addWidget(PLogo, 1);
    layout->addWidget(PLogin);

    MdiArea = new QMdiArea(central);
    MdiArea->setObjectName("MdiArea");
    TabSet1 = new QTabBar(central);
    TabSet1->setObjectName("TabSet1");
    TabSet1->setShape(QTabBar::RoundedSouth);
    TabSet1->setExpanding(false);
    TabSet1->setSelectionBehaviorOnRemove(QTabBar::SelectRightTab);
    TabSet1->setFixedHeight(23);
    QFont tabFont = TabSet1->font();
    tabFont.setBold(true);
    TabSet1->setFont(tabFont);
    SetTabBarColour(0xFFFF00);
    connect(TabSet1, &QTabBar::currentChanged, this, Guarded([this](int) { TabSet1Click(); }));
    connect(MdiArea, &QMdiArea::subWindowActivated, this,
            Guarded([this](QMdiSubWindow* window) { MarkTabOfWindow(window); }));
    connect(TabSet1, &QTabBar::tabBarClicked, this, Guarded([this](int index) {
                if (index >= 0 && index == TabSet1->currentIndex()) TabSet1Click();
            }));

    auto* windowsArea = new QWidget(central);
    // A small window takes height from the message pane before the windows lose theirs.
    windowsArea->setMinimumHeight(180);
    auto* windowsLayout = new QVBoxLayout(windowsArea);
    windowsLayout->setContentsMargins(0, 0, 0, 0);
    windowsLayout->setSpacing(0);
    windowsLayout->addWidget(MdiArea, 1);
    windowsLayout->addWidget(TabSet1);

    BuildMessagePane();
    Splitter1 = new QSplitter(Qt::Vertical, central);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(6);
    Splitter1->addWidget(windowsArea);
    Splitter1->addWidget(PMessage);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    Splitter1->setCollapsible(0, false);
    layout->addWidget(Splitter1, 1);
    layout->addWidget(Pstart);

    BuildMenus();
    BuildDefaultWords();
    BuildServices();
    InstallDataSourceDelegate();
    Runner = std::make_unique<PumpingQueryRunner>(
        [this] { PumpWhileWaiting(); }, [this](bool begins) { ServerWait(begins); }, &serverWaitCancel_);

    // The design state: the login panel up, the workbench parts hidden until OK.
    PMenu->hide();
    Splitter1->hide();
    TabSet1->hide();
    PMessage->hide();
}

TFMain::~TFMain() {
    if (FMain == this) FMain = nullptr;
    // The window area outlives this part of the form and activates windows as they go.
    MdiArea->disconnect(this);
}

namespace {

// Calls back whenever the watched widget is resized.
class ResizeWatcher : public QObject {
  public:
    ResizeWatcher(QObject* parent, std::function<void()> resized) : QObject(parent), resized_(std::move(resized)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) resized_();
        return false;
    }

  private:
    std::function<void()> resized_;
};

}  // namespace

void TFMain::BuildToolbar() {
    PMenu = new QWidget(this);
    PMenu->setObjectName("PMenu");
    auto* rows = new QVBoxLayout(PMenu);
    rows->setContentsMargins(4, 4, 4, 2);
    rows->setSpacing(2);

    auto* row1 = new QHBoxLayout;
    SpeedButton2 = new QToolButton(PMenu);
    SpeedButton2->setObjectName("SpeedButton2");
    SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    SpeedButton2->setToolTip("DataSource");
    SpeedButton2->setAutoRaise(true);
    CBDataSrc = new DropDownComboBox(PMenu);
    CBDataSrc->setObjectName("CBDataSrc");
    CBDataSrc->setFixedWidth(200);
    CBDataSrc->setMaxVisibleItems(15);
    CBDataSrc->setFont(QFont("Arial", 9, QFont::Bold));
    CBDataSrc->OnDropDown = [this] { CBDataSrcDropDown(); };
    connect(CBDataSrc, &QComboBox::activated, this, Guarded([this](int) { CBDataSrcChange(true); }));

    SpeedButton1 = new QToolButton(PMenu);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
    SpeedButton1->setToolTip("Database");
    SpeedButton1->setAutoRaise(true);
    CBDatabase = new DropDownComboBox(PMenu);
    CBDatabase->setObjectName("CBDatabase");
    CBDatabase->setEditable(true);
    CBDatabase->setInsertPolicy(QComboBox::NoInsert);
    CBDatabase->setFixedWidth(210);
    CBDatabase->setMaxVisibleItems(15);
    CBDatabase->setFont(QFont("Courier New", 9));
    CBDatabase->OnDropDown = [this] { CBDatabaseDropDown(); };
    connect(CBDatabase, &QComboBox::activated, this, Guarded([this](int) { CBDatabaseChange(); }));
    connect(CBDatabase->lineEdit(), &QLineEdit::textEdited, this,
            Guarded([this](const QString&) { CBDatabaseChange(); }));

    ModuleButtonRow = new QWidget(PMenu);
    ModuleButtonRow->setObjectName("ModuleButtonRow");
    auto* moduleLayout = new QHBoxLayout(ModuleButtonRow);
    moduleLayout->setContentsMargins(12, 0, 0, 0);
    moduleLayout->setSpacing(2);

    // Empty until a connection says who is connected.
    LIAM = new QLabel(PMenu);
    LIAM->setObjectName("LIAM");
    LIAM->setStyleSheet("color: red;");

    row1->addWidget(SpeedButton2);
    row1->addWidget(CBDataSrc);
    row1->addSpacing(4);
    row1->addWidget(SpeedButton1);
    row1->addWidget(CBDatabase);
    row1->addWidget(ModuleButtonRow);
    row1->addStretch(1);
    row1->addWidget(LIAM);
    rows->addLayout(row1);
    // The buttons must not set the window's least width: on a narrow screen they wrap instead.
    ModuleButtonRow->setMinimumWidth(1);
    boxRow_ = row1;
    wrapRow_ = new QHBoxLayout;
    wrapRow_->addStretch(1);
    rows->addLayout(wrapRow_);
    PMenu->installEventFilter(new ResizeWatcher(PMenu, [this] { PlaceModuleButtons(PMenu->width()); }));

    Bevel2 = new QFrame(PMenu);
    Bevel2->setObjectName("Bevel2");
    Bevel2->setFrameShape(QFrame::HLine);
    Bevel2->setFrameShadow(QFrame::Raised);
    rows->addWidget(Bevel2);

    EditorButtonRow = new QWidget(PMenu);
    EditorButtonRow->setObjectName("EditorButtonRow");
    auto* editorLayout = new QHBoxLayout(EditorButtonRow);
    editorLayout->setContentsMargins(4, 0, 0, 0);
    editorLayout->setSpacing(0);
    editorLayout->addStretch(1);
    EditorButtonRow->setMinimumHeight(24);
    rows->addWidget(EditorButtonRow);
}

void TFMain::BuildLoginPanel() {
    PLogo = new QWidget(this);
    PLogo->setObjectName("PLogo");
    auto* logoLayout = new QVBoxLayout(PLogo);
    auto* logo = new QLabel(PLogo);
    logo->setPixmap(LogoPicture());
    logo->setAlignment(Qt::AlignCenter);
    logoLayout->addStretch(1);
    logoLayout->addWidget(logo);

    PLogin = new QWidget(this);
    PLogin->setObjectName("PLogin");
    auto* outer = new QHBoxLayout(PLogin);
    auto* box = new QFrame(PLogin);
    box->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QGridLayout(box);
    outer->addStretch(1);
    outer->addWidget(box);
    outer->addStretch(1);

    Label1 = new QLabel(" Please Enter Connection Details ", box);
    Label1->setObjectName("Label1");
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label7 = new QLabel("ServerType", box);
    Label7->setObjectName("Label7");
    CBSType = new QComboBox(box);
    CBSType->setObjectName("CBSType");
    connect(CBSType, &QComboBox::currentTextChanged, this,
            Guarded([this](const QString&) { CBSTypeChange(); }));
    Label2 = new QLabel("DataSource", box);
    Label2->setObjectName("Label2");
    CBDSN = new DropDownComboBox(box);
    CBDSN->setObjectName("CBDSN");
    CBDSN->setEditable(true);
    CBDSN->setInsertPolicy(QComboBox::InsertAlphabetically);
    CBDSN->OnDropDown = [this] { CBDSNDropDown(); };
    connect(CBDSN, &QComboBox::activated, this, Guarded([this](int) { CBDSNChange(); }));
    Label3 = new QLabel("Login", box);
    Label3->setObjectName("Label3");
    ELogin = new QLineEdit(box);
    ELogin->setObjectName("ELogin");
    Label4 = new QLabel("Password", box);
    Label4->setObjectName("Label4");
    EPassword = new QLineEdit(box);
    EPassword->setObjectName("EPassword");
    EPassword->setEchoMode(QLineEdit::Password);
    CheckBox1 = new QCheckBox("CheckBox1", box);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setStyleSheet("color: red; font-weight: bold;");

    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(Label7, 1, 0);
    grid->addWidget(CBSType, 1, 1);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(CBDSN, 2, 1);
    grid->addWidget(Label3, 3, 0);
    grid->addWidget(ELogin, 3, 1);
    grid->addWidget(Label4, 4, 0);
    grid->addWidget(EPassword, 4, 1);
    grid->addWidget(CheckBox1, 5, 1);
    setTabOrder(CBDSN, ELogin);
    setTabOrder(ELogin, EPassword);
    setTabOrder(EPassword, CBSType);
    setTabOrder(CBSType, CheckBox1);

    Pstart = new QWidget(this);
    Pstart->setObjectName("Pstart");
    auto* buttons = new QHBoxLayout(Pstart);
    BBOK = new QPushButton("&OK", Pstart);
    BBOK->setObjectName("BBOK");
    BBCancel = new QPushButton("&Cancel", Pstart);
    BBCancel->setObjectName("BBCancel");
    BBHelp = new QPushButton("&Help", Pstart);
    BBHelp->setObjectName("BBHelp");
    buttons->addStretch(1);
    buttons->addWidget(BBOK);
    buttons->addWidget(BBCancel);
    buttons->addWidget(BBHelp);
    buttons->addStretch(1);
    connect(BBOK, &QPushButton::clicked, this, Guarded(this, &TFMain::BBOKClick));
    connect(BBCancel, &QPushButton::clicked, this, Guarded(this, &TFMain::BBCancelClick));
    connect(BBHelp, &QPushButton::clicked, this, Guarded(this, &TFMain::BBHelpClick));
}

void TFMain::BuildMessagePane() {
    PMessage = new QWidget(this);
    PMessage->setObjectName("PMessage");
    auto* layout = new QVBoxLayout(PMessage);
    layout->setContentsMargins(0, 0, 0, 0);
    REMsg = new QTextEdit(PMessage);
    REMsg->setObjectName("REMsg");
    REMsg->setReadOnly(true);
    // A pane of 100,000 lines keeps no undo steps.
    REMsg->setUndoRedoEnabled(false);
    paneFeed_ = new QTimer(this);
    paneFeed_->setSingleShot(true);
    paneFeed_->setInterval(0);
    connect(paneFeed_, &QTimer::timeout, this, Guarded(this, &TFMain::FeedPane));
    REMsg->setLineWrapMode(QTextEdit::NoWrap);
    REMsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    REMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    REMsg->setToolTip("Press right click mouse button to open popup menu");
    REMsg->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(REMsg);
    PMessage->setMinimumHeight(kPaneHidden);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    HideMessageWindow = PopupMenu1->addAction("Hide Message Window");
    DisplayMessageWindow = PopupMenu1->addAction("Display Message Window");
    UpMessageWindow = PopupMenu1->addAction("Increase Message Window Size");
    DownMessageWindow = PopupMenu1->addAction("Decrease Message Window Size");
    PopupMenu1->addSeparator();
    ClearErrorLog = PopupMenu1->addAction("Clear ErrorLog");
    PrintErrorLog = PopupMenu1->addAction("Print ErrorLog");

    auto sizeCommand = [this](int height, bool hide, bool display, bool up, bool down) {
        return Guarded([=, this] {
            SetPaneHeight(height);
            HideMessageWindow->setEnabled(hide);
            DisplayMessageWindow->setEnabled(display);
            UpMessageWindow->setEnabled(up);
            DownMessageWindow->setEnabled(down);
        });
    };
    connect(HideMessageWindow, &QAction::triggered, this,
            sizeCommand(kPaneHidden, false, true, false, false));
    connect(DisplayMessageWindow, &QAction::triggered, this,
            sizeCommand(kPaneNormal, true, false, true, false));
    connect(UpMessageWindow, &QAction::triggered, this, sizeCommand(kPaneLarge, false, true, false, true));
    connect(DownMessageWindow, &QAction::triggered, this,
            sizeCommand(kPaneNormal, true, false, true, false));
    connect(ClearErrorLog, &QAction::triggered, this, Guarded([this] { ClearPane(); }));
    connect(PrintErrorLog, &QAction::triggered, this, Guarded([this] {
                QPrinter printer;
                printer.setDocName("");
                if (AppDialogs().PrintDialog(&printer)) REMsg->print(&printer);
            }));
    connect(REMsg, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(REMsg->mapToGlobal(at)); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(mapToGlobal(at)); });
}

void TFMain::BuildMenus() {
    QMenuBar* bar = menuBar();
    File1 = bar->addMenu("&File");
    Edit1 = bar->addMenu("&Edit");
    Insert1 = bar->addMenu("&Insert");
    Search1 = bar->addMenu("&Search");
    Set1 = bar->addMenu("&Set");
    DataSource1 = bar->addMenu("&DataSource");
    DBMS1 = bar->addMenu("DB&MS");
    QryWorld1 = bar->addMenu("Brisa&Universe");
    Tools1 = bar->addMenu("&Tools");
    Windows1 = bar->addMenu("&Windows");
    Help1 = bar->addMenu("&Help");
    const std::pair<QMenu*, const char*> names[] = {
        {File1, "File1"},       {Edit1, "Edit1"},         {Insert1, "Insert1"},
        {Search1, "Search1"},   {Set1, "Set1"},           {DataSource1, "DataSource1"},
        {DBMS1, "DBMS1"},       {QryWorld1, "QryWorld1"}, {Tools1, "Tools1"},
        {Windows1, "Windows1"}, {Help1, "Help1"}};
    for (const auto& [menu, name] : names) {
        menu->setObjectName(name);
        menu->menuAction()->setVisible(false);
    }

    Exit1 = File1->addAction("E&xit");
    Exit1->setObjectName("Exit1");
    connect(Exit1, &QAction::triggered, this, Guarded(this, &TFMain::Exit1Click));
    DBOption1 = Set1->addAction("&DBOption");
    DBOption1->setObjectName("DBOption1");
    DsnRe = DataSource1->addAction("ReRe&gister");
    DsnRe->setObjectName("DsnRe");
    DumpLoad1 = DBMS1->addAction("Dump Load ");
    DumpLoad1->setObjectName("DumpLoad1");
    Table1 = DBMS1->addAction("Table ");
    Table1->setObjectName("Table1");

    Cascade1 = Windows1->addAction("&Cascade");
    TileHorizontally1 = Windows1->addAction("Tile &Horizontally");
    TileVertically1 = Windows1->addAction("Tile &Vertically");
    MinimizeAll1 = Windows1->addAction("&Minimize All");
    CloseAll1 = Windows1->addAction("Close &All");
    Windows1->addSeparator();
    Cascade1->setObjectName("Cascade1");
    TileHorizontally1->setObjectName("TileHorizontally1");
    TileVertically1->setObjectName("TileVertically1");
    MinimizeAll1->setObjectName("MinimizeAll1");
    CloseAll1->setObjectName("CloseAll1");
    connect(Cascade1, &QAction::triggered, this, Guarded(this, &TFMain::Cascade1Click));
    connect(TileHorizontally1, &QAction::triggered, this, Guarded(this, &TFMain::TileHorizontally1Click));
    connect(TileVertically1, &QAction::triggered, this, Guarded(this, &TFMain::TileVertically1Click));
    connect(MinimizeAll1, &QAction::triggered, this, Guarded(this, &TFMain::MinimizeAll1Click));
    connect(CloseAll1, &QAction::triggered, this, Guarded(this, &TFMain::CloseAll1Click));
}

void TFMain::PumpWhileWaiting() {
    // Paint and let timers run, but hold user input back and keep the dispatcher out: the routine
    // that waits is in the middle of changing the session.
    ++waitDepth_;
    if (serverWait_ && !waitDialog_ &&
        std::chrono::steady_clock::now() - serverWaitStart_ >= std::chrono::seconds(1)) {
        waitDialog_ = new QDialog(this);
        waitDialog_->setObjectName("WaitDialog");
        waitDialog_->setWindowTitle("Velmora");
        auto* layout = new QVBoxLayout(waitDialog_);
        layout->addWidget(new QLabel("Waiting for the server ...", waitDialog_));
        auto* cancel = new QPushButton("&Cancel", waitDialog_);
        cancel->setObjectName("BBCancelWait");
        layout->addWidget(cancel);
        connect(cancel, &QPushButton::clicked, this, [this, cancel] {
            serverWaitCancel_ = true;
            cancel->setEnabled(false);
        });
        // Modal: while it is up it is the only window that takes input, so Cancel can be pressed
        // without letting anything else into the routine that waits.
        waitDialog_->setWindowModality(Qt::ApplicationModal);
        waitDialog_->show();
    }
    QCoreApplication::processEvents(
        waitDialog_ ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents, 10);
    --waitDepth_;
}

void TFMain::ServerWait(bool begins) {
    serverWait_ = begins;
    if (begins) {
        serverWaitCancel_ = false;
        serverWaitStart_ = std::chrono::steady_clock::now();
        return;
    }
    // Never called from the dialog's own handlers, so it can go at once.
    delete waitDialog_.data();
}

void TFMain::SetTimer(bool on) {
    if (on) {
        if (!Timer1->isActive()) Timer1->start();
    } else {
        Timer1->stop();
    }
}

void TFMain::SetPaneHeight(int height) {
    const int total = Splitter1->height() > 0 ? Splitter1->height() : height + 400;
    Splitter1->setSizes({std::max(1, total - height), height});
    PMessage->setMinimumHeight(std::min(height, kPaneHidden));
    PMessage->resize(PMessage->width(), height);
}

int TFMain::PaneHeight() const {
    const QList<int> sizes = Splitter1->sizes();
    return sizes.size() > 1 ? sizes[1] : PMessage->height();
}

void TFMain::PlaceModuleButtons(int width) {
    if (!boxRow_ || !wrapRow_) return;
    const QMargins m = PMenu->layout()->contentsMargins();
    int needed = m.left() + m.right() + ModuleButtonRow->sizeHint().width() + LIAM->sizeHint().width();
    for (QWidget* w : std::initializer_list<QWidget*>{SpeedButton2, CBDataSrc, SpeedButton1, CBDatabase})
        needed += w->sizeHint().width() + boxRow_->spacing();
    const bool wrapped = wrapRow_->indexOf(ModuleButtonRow) >= 0;
    const bool fits = width >= needed + 8;
    if (fits == !wrapped) return;
    if (fits) {
        wrapRow_->removeWidget(ModuleButtonRow);
        boxRow_->insertWidget(boxRow_->indexOf(CBDatabase) + 1, ModuleButtonRow);
    } else {
        boxRow_->removeWidget(ModuleButtonRow);
        wrapRow_->insertWidget(0, ModuleButtonRow);
    }
}

void TFMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (startupRan_) return;
    startupRan_ = true;
    // The start-up runs from the message loop once the window is on screen, as the form's show
    // handler did, so the login panel is visible while it works.
    QTimer::singleShot(0, this, Guarded([this] {
                           if (!FormShow()) {
                               QuitWithoutAsking = true;
                               closing_ = true;
                               SetModuleWindowsClosing(true);
                               close();
                               QCoreApplication::exit(0);
                           }
                       }));
}

void TFMain::closeEvent(QCloseEvent* event) {
    if (!closing_) {
        CloseApplication();
        if (CloseAnswer == 888) {
            event->ignore();
            SetTimer(true);
            return;
        }
    }
    // The runs of the open windows are cancelled and waited for (bounded) before they close; the
    // dispatcher serves nothing meanwhile. A wait for the server below this call is cancelled too,
    // so it returns (given up when the server ignores the cancel) and the program can end.
    if (serverWait_) serverWaitCancel_ = true;
    SetTimer(false);
    CloseModuleWindowsForExit(*MdiArea);
    ServeMessagesAtExit();
    event->accept();
}

void TFMain::CloseApplication() {
    SetTimer(false);
    CloseAnswer = 0;
    if (!QuitWithoutAsking &&
        AppDialogs().MessageBox("Are you sure, Close Velmora ?", "Warning", dlg::kYesNo,
                                MsgDlgType::Warning) != DialogButton::Yes) {
        CloseAnswer = 888;
        SetTimer(true);
        return;
    }
    // A window's run is stopped only as its own close would stop it: asked the same, No keeps the
    // workbench and every run going (a load stopped half-way leaves its database unusable).
    if (!QuitWithoutAsking && !ConfirmWindowsStopRuns(*MdiArea)) {
        CloseAnswer = 888;
        SetTimer(true);
        return;
    }
    // Typed text nobody saved is asked about once per window; a Cancel keeps the workbench open.
    if (!QuitWithoutAsking && !ConfirmWindowsDropText(*MdiArea)) {
        CloseAnswer = 888;
        SetTimer(true);
        return;
    }
    SetTimer(false);
    closing_ = true;
    CloseModuleWindowsForExit(*MdiArea);
    ServeMessagesAtExit();
    CleanUpAtExit();
    QTimer::singleShot(0, this, [this] {
        close();
        QCoreApplication::quit();
    });
}

void TFMain::Exit1Click() { CloseApplication(); }

void TFMain::BBCancelClick() { CloseApplication(); }

void TFMain::BBHelpClick() {
    if (!FMainHelp) FMainHelp = new TFMainHelp();
    FMainHelp->show();
    FMainHelp->raise();
}

void TFMain::CBDSNChange() { ELogin->setFocus(); }

void TFMain::CBSTypeChange() {
    const std::string type = CBSType->currentText().toStdString();
    if (type == "SYBASE" || type == "REPSYBASE") {
        CheckBox1->hide();
    } else if (type == "SQLSERVER") {
        CheckBox1->show();
        CheckBox1->setText("Trusted");
    } else if (type == "ORACLE") {
        CheckBox1->show();
        CheckBox1->setText("as sysdba");
    }
}
