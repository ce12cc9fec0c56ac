#include "explorer/dbexplore.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "common/gridsort/gridsortrun.h"
#include "common/modulewindow/messagerelay.h"
#include "common/session/sessionrecord.h"
#include "explorer/oraextract.h"
#include "platform/files/files.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/icons.h"
#include "platform/ui/stringgridview.h"

namespace fs = std::filesystem;

namespace {

QColor ColourOf(unsigned bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// The tree widget as the core sees it: a node is its item.
class QtExplorerTree : public ExplorerTree {
  public:
    QtExplorerTree(QTreeWidget* tree, std::function<QIcon(int)> icon)
        : tree_(tree), icon_(std::move(icon)) {}

    int RootCount() const override { return tree_->topLevelItemCount(); }
    TreeNode Root(int index) const override { return tree_->topLevelItem(index); }
    TreeNode Parent(TreeNode node) const override { return Item(node)->parent(); }
    int ChildCount(TreeNode node) const override {
        return node ? Item(node)->childCount() : tree_->topLevelItemCount();
    }
    TreeNode Child(TreeNode node, int index) const override {
        return node ? Item(node)->child(index) : tree_->topLevelItem(index);
    }
    std::string Text(TreeNode node) const override { return node ? Item(node)->text(0).toStdString() : ""; }
    int Image(TreeNode node) const override {
        return node ? Item(node)->data(0, Qt::UserRole).toInt() : -1;
    }
    TreeNode AddChild(TreeNode parent, const std::string& text, int image) override {
        auto* item = parent ? new QTreeWidgetItem(Item(parent)) : new QTreeWidgetItem(tree_);
        item->setText(0, QString::fromStdString(text));
        item->setData(0, Qt::UserRole, image);
        if (image >= 0) item->setIcon(0, icon_(image));
        return item;
    }
    void DeleteChildren(TreeNode node) override {
        const QList<QTreeWidgetItem*> children = Item(node)->takeChildren();
        qDeleteAll(children);
    }
    void Clear() override { tree_->clear(); }

  private:
    static QTreeWidgetItem* Item(TreeNode node) { return static_cast<QTreeWidgetItem*>(node); }
    QTreeWidget* tree_;
    std::function<QIcon(int)> icon_;
};

// A database node's state shows as a coloured dot on its image: theme icons do not come in red and green.
QIcon StateMarked(const QIcon& base, const QColor& colour) {
    QPixmap pix = base.pixmap(16, 16);
    if (pix.isNull()) {
        pix = QPixmap(16, 16);
        pix.fill(Qt::transparent);
    }
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(7, 7, 8.5, 8.5));
    p.end();
    return QIcon(pix);
}

QToolButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

}  // namespace

template <class F>
void TFDBExplore::Handle(F&& handler) {
    if (Ignored()) return;
    // The window's close waits for the handler (its waits keep the event loop going); while the
    // window or the workbench closes, no new work starts.
    if (!Hold()) return;
    struct Depth {
        int& n;
        explicit Depth(int& d) : n(d) { ++n; }
        ~Depth() { --n; }
    };
    {
        Depth depth(handling_);
        handler();
    }
    ReleaseHoldWhenIdle();
    if (handling_ == 0 && activatePending_ && !core_->Waiting()) {
        activatePending_ = false;
        FormActivate();
    }
}

TFDBExplore::TFDBExplore(const std::string& key, QWidget* parent)
    : ModuleWindow(kDBExploreKind, key, parent) {
    // A test may have put its own extractor in place.
    if (!FindExtractor("ORA")) RegisterOraExtractor();
    BuildControls();
    tree_ = std::make_unique<QtExplorerTree>(TreeView1, [this](int index) { return ImageIcon(index); });
    ExplorerServices services;
    services.data = FData;
    services.params = FParams;
    services.installDir = FData ? FData->InstallDirSlot : std::string();
    // Every wait of the core runs under the window's hold, where the window's close and the
    // workbench's close find it and end it rather than delete the window under it.
    services.pump = [this] {
        if (!hold_) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            return;
        }
        bool pumped = false;
        WaitWhileRunning(
            hold_, [&pumped] { return std::exchange(pumped, true); }, std::chrono::milliseconds(0));
    };
    services.stopping = [this] { return hold_.Cancelled() || ModuleWindowsClosing(); };
    services.wait = [this](const std::function<bool()>& step) {
        return WaitWhileRunning(hold_, step, std::chrono::milliseconds(0)) == RunWaitEnd::Done;
    };
    services.switchTimeout = ReadSwitchTimeoutSetting();
    core_ = std::make_unique<ExplorerCore>(*tree_, services);
    core_->SetView(this);
    SG1 = new StringGridView(Pages);
    SG1->ShowGrid(core_->GridHold());
    SG1->setObjectName("SG1");
    SG1->SetRowSelect(true);
    SG1->SetRangeSelect(true);
    SG1->SetColSizing(true);
    SG1->setFont(QFont("Courier New", 9));
    SG1->setContextMenuPolicy(Qt::CustomContextMenu);
    Pages->insertWidget(1, SG1);
    BuildMenus();
    // ASE and SQL Server rows go to the DDL library, unless a test has put its own extractor there.
    if (!FindExtractor("SYB")) RegisterTsqlExtractor();

    connect(TreeView1, &QTreeWidget::itemExpanded, this,
            Guarded([this](QTreeWidgetItem* item) { TreeView1Expanding(item); }));
    connect(TreeView1, &QTreeWidget::itemClicked, this, Guarded([this] {
                if (!expanding_) SBRefreshClick();
            }));
    connect(TreeView1, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PPDBETV->popup(TreeView1->viewport()->mapToGlobal(at)); });
    connect(SBRefresh, &QToolButton::clicked, this, Guarded(this, &TFDBExplore::SBRefreshClick));
    connect(SBExtract, &QToolButton::clicked, this, Guarded(this, &TFDBExplore::SBExtractClick));
    connect(SBHelp, &QToolButton::clicked, this, Guarded(this, &TFDBExplore::SBHelpClick));
    connect(SBCustomize, &QToolButton::clicked, this, Guarded(this, &TFDBExplore::SBCustomizeClick));
    connect(SBCancelWait, &QToolButton::clicked, this, [this] {
        core_->RequestCancel();
        SBCancelWait->setEnabled(false);
    });

    SG1->OnSelectCell = [this](int col, int row, bool& canSelect) {
        canSelect = true;
        // A handler's own moves of the current cell (type-ahead) come through here too.
        if (!core_->Waiting()) RunGuarded([&] { core_->SG1SelectCell(col, row); });
    };
    SG1->OnDrawCell = [this](QPainter* painter, const QStyleOptionViewItem& option, int col, int row) {
        const std::string text = core_->Grid().Cells(col, row);
        const CellPaint paint = ExplorerCellPaint(
            text, col, row, core_->Cells.HasCell(col, row) || core_->Cells.HasCell(1, row),
            core_->Context().GridCol);
        const QPalette& pal = SG1->palette();
        QColor back = ColourOf(gridColour_), fore = ColourOf(gridFontColour_);
        switch (paint) {
            case CellPaint::Fixed:
                back = core_->GridFixedRed ? QColor(Qt::red) : pal.color(QPalette::Button);
                fore = pal.color(QPalette::WindowText);
                break;
            case CellPaint::SortTitle:
                back = QColor(0, 128, 0);
                fore = pal.color(QPalette::WindowText);
                break;
            case CellPaint::Listed:
                back = pal.color(QPalette::Highlight);
                fore = ColourOf(gridColour_);
                break;
            case CellPaint::Alert:
                back = QColor(Qt::red);
                fore = pal.color(QPalette::HighlightedText);
                break;
            case CellPaint::Normal:
                break;
        }
        const QRect r = option.rect;
        painter->fillRect(r, back);
        painter->setPen(fore);
        painter->setFont(SG1->font());
        painter->save();
        painter->setClipRect(r);
        const int h = painter->fontMetrics().height();
        painter->drawText(r.left() + 2, (r.top() + r.bottom() - h) / 2 + painter->fontMetrics().ascent(),
                          QString::fromStdString(text));
        painter->restore();
        return true;
    };
    connect(SG1, &StringGridView::DblClick, this, Guarded([this] {
                const ExplorerContext& ctx = core_->Context();
                if (ctx.GridCol > 0 && ctx.GridRow == 0 && GridChangeRefused("sort the rows")) return;
                Handle([this] {
                    core_->SG1DblClick();
                    SyncView();
                });
            }));
    connect(SG1, &StringGridView::KeyPress, this, Guarded([this](const QString& text) {
                if (text.isEmpty()) return;
                Handle([&] {
                    core_->RowsPerPage = std::max(1, SG1->VisibleRowCount());
                    core_->SG1KeyPress(text.toLatin1().at(0));
                });
            }));
    connect(SG1, &StringGridView::MouseDown, this,
            Guarded([this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
                Handle([&] {
                    int col = -1, row = -1;
                    SG1->MouseToCell(x, y, col, row);
                    const GridRect s = SG1->Selection();
                    core_->SG1MouseDown(button == Qt::LeftButton, shift & Qt::ControlModifier, col, row,
                                        s.Left, s.Top, s.Right, s.Bottom);
                });
            }));
    connect(SG1, &StringGridView::MouseMove, this, Guarded([this](Qt::KeyboardModifiers, int x, int y) {
                int col = -1, row = -1;
                SG1->MouseToCell(x, y, col, row);
                core_->SG1MouseMove(row);
            }));
    connect(SG1, &StringGridView::MouseUp, this,
            Guarded([this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int, int) {
                Handle([&] {
                    const GridRect s = SG1->Selection();
                    core_->SG1MouseUp(button == Qt::LeftButton, shift & Qt::ControlModifier, s.Left, s.Top,
                                      s.Right, s.Bottom);
                });
            }));
    connect(SG1, &StringGridView::KeyDown, this, Guarded([this](int key, Qt::KeyboardModifiers) {
                if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down)
                    Handle([this] { core_->SG1ArrowDown(); });
            }));
    connect(SG1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { ShowGridMenu(at); });
    SG1->installEventFilter(this);
    TreeView1->installEventFilter(this);
    Memo1->installEventFilter(this);
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, Guarded([this] {
                Handle([this] {
                    core_->ListView1DblClick();
                    SyncView();
                });
            }));

    Timer30 = new QTimer(this);
    Timer30->setInterval(100);
    connect(Timer30, &QTimer::timeout, this, Guarded(this, &TFDBExplore::Timer30Timer));
    Timer1d = new QTimer(this);
    Timer1d->setInterval(200);
    connect(Timer1d, &QTimer::timeout, this, Guarded(this, &TFDBExplore::Timer1dTimer));
    Timer1d->start();
    SyncView();
}

TFDBExplore::~TFDBExplore() {
    if (core_) core_->SetView(nullptr);
    // The grid views listen to grids the core owns: they must go before the core does.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void TFDBExplore::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(40);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 2, 4, 2);
    Image1d = new QLabel(Panel1);
    Image1d->setObjectName("Image1d");
    Image1d->setFixedSize(32, 32);
    Image1d->setPixmap(ThemeIcon({"network-server-database", "server-database"}, "Velmora").pixmap(32, 32));
    Animate1 = new QProgressBar(Panel1);
    Animate1->setObjectName("Animate1");
    Animate1->setFixedSize(32, 12);
    Animate1->setRange(0, 0);
    Animate1->setTextVisible(false);
    Animate1->hide();
    SBExtract = Button(Panel1, "SBExtract", "Extract");
    SBExtract->setEnabled(false);
    SBRefresh = Button(Panel1, "SBRefresh", "Refresh");
    SBCustomize = Button(Panel1, "SBCustomize", "Customize");
    SBHelp = Button(Panel1, "SBHelp", "Help");
    SBCancelWait = Button(Panel1, "SBCancelWait", "Cancel");
    SBCancelWait->hide();
    LUpTime = new QLabel("UpTime", Panel1);
    LUpTime->setObjectName("LUpTime");
    LUpTime->setStyleSheet("color: red;");
    Label1 = new QLabel(Panel1);
    Label1->setObjectName("Label1");
    Label1->setFont(QFont("Courier New", 9));
    Label1->setAutoFillBackground(true);
    bar->addWidget(Image1d);
    bar->addWidget(Animate1);
    for (QToolButton* b : {SBExtract, SBRefresh, SBCustomize, SBHelp, SBCancelWait}) bar->addWidget(b);
    bar->addSpacing(12);
    bar->addWidget(LUpTime);
    bar->addSpacing(12);
    bar->addWidget(Label1, 1);
    layout->addWidget(Panel1);

    auto* split = new QSplitter(Qt::Horizontal, this);
    TreeView1 = new QTreeWidget(split);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(19);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeView1->setFont(QFont("Sans Serif", 9));
    Pages = new QStackedWidget(split);
    Pages->setObjectName("Pages");
    REPicture = new QLabel(Pages);
    REPicture->setObjectName("REPicture");
    REPicture->setAlignment(Qt::AlignCenter);
    Memo1 = new QPlainTextEdit(Pages);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setFont(QFont("Courier New", 9));
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    ListView1 = new QTreeWidget(Pages);
    ListView1->setObjectName("ListView1");
    ListView1->setRootIsDecorated(false);
    ListView1->setFont(QFont("Courier New", 12));
    Pages->addWidget(REPicture);
    Pages->addWidget(Memo1);
    Pages->addWidget(ListView1);
    auto* right = new QWidget(split);
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    ListBox2 = new QListWidget(right);
    ListBox2->setObjectName("ListBox2");
    ListBox2->setFixedHeight(70);
    ListBox2->setFont(QFont("Courier New", 12));
    ListBox2->hide();
    column->addWidget(Pages, 1);
    column->addWidget(ListBox2);
    split->addWidget(TreeView1);
    split->addWidget(right);
    split->setStretchFactor(1, 1);
    split->setSizes({281, 800});
    layout->addWidget(split, 1);
}

void TFDBExplore::BuildMenus() {
    for (const MenuLayout& layout : ExplorerMenus()) {
        auto* menu = new QMenu(this);
        menu->setObjectName(QString::fromStdString(layout.name));
        for (const std::string& item : layout.items) {
            QAction* a = menu->addAction(QString::fromStdString(core_->Menus().Caption(item)));
            a->setObjectName(QString::fromStdString(item));
            MenuItems[item] = a;
            connect(a, &QAction::triggered, this, Guarded([this, item] { MenuItemClick(item); }));
        }
        PopupMenus[layout.name] = menu;
    }
    PPDBETV = new QMenu(this);
    PPDBETV->setObjectName("PPDBETV");
    QAction* order = PPDBETV->addAction("OrderByEnv");
    order->setObjectName("DBETV1");
    MenuItems["DBETV1"] = order;
    connect(order, &QAction::triggered, this, Guarded(this, &TFDBExplore::DBETV1Click));
}

bool TFDBExplore::Ignored() const { return handling_ > 0 || core_->Waiting(); }

QIcon TFDBExplore::ImageIcon(int index) {
    const std::string key = core_ ? core_->ImageKey(index) : std::string();
    auto it = icons_.find(key);
    if (it != icons_.end()) return it->second;
    QIcon icon = ThemeIcon({ThemeIconFor(key)}, key);
    if (key == "dbred" || key == "dbgrn")
        icon = StateMarked(icon, key == "dbred" ? Qt::red : QColor(0, 160, 0));
    icons_[key] = icon;
    return icon;
}

// ---------------------------------------------------------------- view

void TFDBExplore::SyncView() {
    ExplorerCore& c = *core_;
    Label1->setText(QString::fromStdString(c.CountLabel()));
    QPalette lp = Label1->palette();
    lp.setColor(QPalette::Window, ColourOf(c.Label1Colour));
    Label1->setPalette(lp);
    LUpTime->setText(QString::fromStdString(c.UpTimeCaption));
    const MenuModel& m = c.Menus();
    SBExtract->setEnabled(m.Enabled("SBExtract") && !c.Waiting());
    SBRefresh->setEnabled(m.Enabled("SBRefresh") && !c.Waiting());
    for (auto& [name, action] : MenuItems) {
        const MenuItemState& s = m.Item(name);
        action->setText(QString::fromStdString(s.caption));
        action->setEnabled(s.enabled);
        action->setVisible(s.visible);
    }
    int page = 1;
    switch (c.Pane) {
        case ExplorerPane::Picture:
            page = 0;
            break;
        case ExplorerPane::Grid:
            page = 1;
            break;
        case ExplorerPane::Memo:
            page = 2;
            Memo1->setPlainText(QString::fromStdString(c.Memo1.Text()));
            break;
        case ExplorerPane::ListView:
            page = 3;
            break;
    }
    Pages->setCurrentIndex(page);
    const ListViewModel& lv = c.ListView1();
    if (!lv.columns.empty() || ListView1->topLevelItemCount() > 0) {
        ListView1->clear();
        QStringList headers;
        for (const std::string& h : lv.columns) headers << QString::fromStdString(h);
        ListView1->setHeaderLabels(headers);
        for (size_t i = 0; i < lv.widths.size() && i < lv.columns.size(); ++i)
            ListView1->setColumnWidth(static_cast<int>(i), lv.widths[i]);
        for (const auto& row : lv.items) {
            QStringList cells;
            for (const std::string& cell : row) cells << QString::fromStdString(cell);
            new QTreeWidgetItem(ListView1, cells);
        }
    }
    QStringList details;
    for (const std::string& line : c.ListBox2()) details << QString::fromStdString(line);
    bool same = ListBox2->count() == details.size();
    for (int i = 0; same && i < details.size(); ++i) same = ListBox2->item(i)->text() == details[i];
    if (!same) {
        ListBox2->clear();
        ListBox2->addItems(details);
    }
    ListBox2->setVisible(c.Pane == ExplorerPane::ListView);
    SG1->viewport()->update();
}

void TFDBExplore::StateChanged() { SyncView(); }

void TFDBExplore::BusyChanged(bool busy) {
    Animate1->setVisible(busy);
    Image1d->setVisible(!busy);
    if (!busy) Panel1->setEnabled(true);
}

bool TFDBExplore::Hold() {
    if (!hold_) hold_ = TryBeginRun("The explorer's run", [this] { core_->RequestCancel(); });
    return static_cast<bool>(hold_);
}

void TFDBExplore::ReleaseHoldWhenIdle() {
    if (handling_ == 0 && !core_->Waiting()) hold_.Release();
}

void TFDBExplore::WaitChanged(bool waiting) {
    if (waiting) Hold();
    for (QWidget* w :
         std::initializer_list<QWidget*>{TreeView1, Pages, SBExtract, SBRefresh, SBCustomize, SBHelp})
        w->setEnabled(!waiting);
    if (!waiting) {
        SBCancelWait->hide();
        SyncView();
        ReleaseHoldWhenIdle();
    }
}

void TFDBExplore::OfferCancel() {
    SBCancelWait->setEnabled(true);
    SBCancelWait->show();
}

void TFDBExplore::SelectNode(TreeNode node) {
    if (node) TreeView1->setCurrentItem(static_cast<QTreeWidgetItem*>(node));
}

void TFDBExplore::ScrollGridToTop() { SG1->SetTopRow(1); }

void TFDBExplore::ScrollGridDown() { SG1->SetTopRow(SG1->TopRow() + 1); }

void TFDBExplore::FocusGridCell(int col, int row) { SG1->FocusCell(col, row); }

bool TFDBExplore::SortGrid(SortableGridState& state, std::function<void()> sorted) {
    StartGridSort(*this, *SG1, state, {}, [this, sorted = std::move(sorted)] {
        if (sorted) sorted();
        SyncView();
    });
    return true;
}

void TFDBExplore::ClearGridPick() {
    // Nothing highlighted that no action would take.
    SG1->selectionModel()->clear();
}

void TFDBExplore::ShowGridMenu(const QPoint& at) {
    if (Ignored()) return;
    auto it = PopupMenus.find(core_->Menus().GridMenu());
    if (it == PopupMenus.end() || it->second->actions().isEmpty()) return;
    int col = -1, row = -1;
    SG1->MouseToCell(at.x(), at.y(), col, row);
    if (row > 0 && row != core_->Context().GridRow) SG1->FocusCell(std::max(col, 1), row);
    if (row > 0 && SG1->Row() == row) {
        const GridRect s = SG1->Selection();
        RunGuarded([&] { core_->SG1RightClick(row, s.Left, s.Right); });
    }
    SyncView();
    // Without a data row chosen an action would take the title row for an object.
    if (!core_->ObjectRowChosen())
        for (QAction* a : it->second->actions()) a->setEnabled(false);
    it->second->popup(SG1->viewport()->mapToGlobal(at));
}

// ---------------------------------------------------------------- handlers

void TFDBExplore::TreeView1Expanding(QTreeWidgetItem* item) {
    Handle([&] {
        expanding_ = true;
        core_->TreeView1Expanding(item);
        SyncView();
        // The click that opened the node arrives after this; it must not list the folder again.
        QTimer::singleShot(0, this, [this] { expanding_ = false; });
    });
}

void TFDBExplore::SBRefreshClick() {
    Handle([this] {
        core_->SBRefreshClick();
        SyncView();
    });
}

void TFDBExplore::SBExtractClick() {
    Handle([this] {
        core_->SBExtractClick();
        SyncView();
    });
}

void TFDBExplore::SBHelpClick() { core_->SBHelpClick(); }

void TFDBExplore::SBCustomizeClick() { core_->SBCustomizeClick(); }

void TFDBExplore::DBETV1Click() {
    Handle([this] {
        core_->DBETV1Click();
        SyncView();
    });
}

void TFDBExplore::MenuItemClick(const std::string& item) {
    Handle([&] { RunMenuItem(item); });
}

void TFDBExplore::RunMenuItem(const std::string& item) {
    ExplorerCore& c = *core_;
    static const std::map<std::string, void (ExplorerCore::*)()> handlers = {
        {"renamedb", &ExplorerCore::renamedbClick},     {"setonline", &ExplorerCore::setonlineClick},
        {"dropdb", &ExplorerCore::dropdbClick},         {"ChangeOwner", &ExplorerCore::ChangeOwnerClick},
        {"Extract2", &ExplorerCore::SBExtractClick},    {"dropdev", &ExplorerCore::dropdevClick},
        {"changepass", &ExplorerCore::changepassClick}, {"droplogin", &ExplorerCore::droploginClick},
        {"LockUnlock", &ExplorerCore::LockUnlockClick}, {"chgdfltts", &ExplorerCore::chgdflttsClick},
        {"chgtmpts", &ExplorerCore::chgtmptsClick},     {"renameobj", &ExplorerCore::renameobjClick},
        {"dropobj", &ExplorerCore::dropobjClick},       {"TBLOpen", &ExplorerCore::TBLOpenClick},
        {"Truncate1", &ExplorerCore::Truncate1Click},   {"map1", &ExplorerCore::map1Click},
        {"Compile", &ExplorerCore::CompileClick},       {"CompileAll", &ExplorerCore::CompileAllClick},
        {"Extract1", &ExplorerCore::SBExtractClick},
    };
    auto it = handlers.find(item);
    if (it != handlers.end()) {
        (c.*(it->second))();
    } else if (item.rfind("rDropObj", 0) == 0) {
        c.rDropObjClick(item.back() - '0');
    }
    SyncView();
}

void TFDBExplore::ApplyLook(const ExplorerLook& look) {
    QFont tf = TreeView1->font();
    if (look.treeFont) tf.setFamily(QString::fromStdString(*look.treeFont));
    if (look.treeFontSize && *look.treeFontSize > 0) tf.setPointSize(*look.treeFontSize);
    TreeView1->setFont(tf);
    if (look.treeColour) {
        QPalette p = TreeView1->palette();
        p.setColor(QPalette::Base, ColourOf(*look.treeColour));
        TreeView1->setPalette(p);
    }
    QFont gf = SG1->font();
    if (look.gridFont) gf.setFamily(QString::fromStdString(*look.gridFont));
    if (look.gridFontSize && *look.gridFontSize > 0) {
        gf.setPointSize(*look.gridFontSize);
        core_->GridFontSize = *look.gridFontSize;
    }
    SG1->setFont(gf);
    if (look.gridColour) gridColour_ = *look.gridColour;
    for (const std::string& line : look.info) core_->Log(line);
    SG1->viewport()->update();
}

void TFDBExplore::Button1Click() {
    core_->Marks().Initialised = true;
    const std::string file = (fs::path(core_->Services().installDir) / kExplorerSettingsFile).string();
    std::vector<std::string> lines;
    if (LoadSettingsLines(file, lines).ok()) {
        core_->ListBox2() = StringList();
        for (const std::string& l : lines) core_->ListBox2().Add(l);
        const ExplorerLook look = ReadExplorerLook(lines, true);
        ApplyLook(look);
        if (look.loginTimeout && FData) FData->LoginTimeout = *look.loginTimeout;
    }
    if (core_->LogoPicturePath.empty()) core_->LogoPicturePath = "bin/kvopict.bmp";
    core_->BuildRootsFromDataSources();
    SyncView();
}

void TFDBExplore::Timer30Timer() {
    if (!core_->Marks().Initialised && !Ignored()) {
        Button1Click();
        core_->Marks().Initialised = true;
        const std::string path = (fs::path(core_->Services().installDir) / core_->LogoPicturePath).string();
        QPixmap picture;
        if (FileExists(path) && picture.load(QString::fromStdString(path))) {
            const bool settings =
                FileExists((fs::path(core_->Services().installDir) / kExplorerSettingsFile).string());
            REPicture->setPixmap(settings ? picture.scaled(600, 400) : picture.scaled(640, 480));
        } else {
            REPicture->setText("Velmora");
            QFont f = REPicture->font();
            f.setPointSize(28);
            f.setBold(true);
            REPicture->setFont(f);
        }
    }
    if (core_->REMsg.Empty() || !FParams) return;
    Timer30->stop();
    RelayMessages(core_->REMsg, *FParams);
    Timer30->start();
}

void TFDBExplore::Timer1dTimer() {
    if (!FData || FData->SettingsChangedSlot != "1") return;
    FData->SettingsChangedSlot.clear();
    const std::string file = (fs::path(core_->Services().installDir) / kExplorerSettingsFile).string();
    std::vector<std::string> lines;
    if (!LoadSettingsLines(file, lines).ok()) return;
    ApplyLook(ReadExplorerLook(lines, false));
}

void TFDBExplore::FormActivate() {
    // A rebuild of the tree under a running expansion would take its nodes away: it follows.
    if (Ignored()) {
        activatePending_ = true;
        return;
    }
    core_->FormActivate();
    TreeView1->setFocus();
    if (!core_->Marks().Initialised && !Timer30->isActive()) Timer30->start();
    SyncView();
}

bool TFDBExplore::HandleCloseRequest() {
    // The program's close: a wait or a handler still going is cancelled and the window closes once
    // it has returned (closeEvent's run rule).
    if (ModuleWindowsClosing()) return true;
    AppDialogs().ShowMessage("DBExplore can not be closed ...");
    return false;
}

void TFDBExplore::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // No title bar of its own; the frame's close, move and size commands do nothing.
        sub->setWindowFlags(Qt::FramelessWindowHint);
        connect(sub, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates old, Qt::WindowStates now) {
                    if ((now & Qt::WindowActive) && !(old & Qt::WindowActive))
                        RunGuarded([this] { FormActivate(); });
                });
        sub->showMaximized();
    }
    QTimer::singleShot(0, this, Guarded(this, &TFDBExplore::FormActivate));
}

bool TFDBExplore::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TreeView1 && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        RunGuarded([this] { SBHelpClick(); });
        return true;
    }
    if (watched == SG1 && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
            Handle([this] {
                const GridRect s = SG1->Selection();
                core_->SG1ArrowUp(s.Left, s.Top, s.Right, s.Bottom);
            });
        }
    }
    if (watched == Memo1 && event->type() == QEvent::MouseButtonDblClick) {
        RunGuarded([this] {
            Handle([this] {
                core_->Memo1DblClick();
                SyncView();
            });
        });
        return true;
    }
    return ModuleWindow::eventFilter(watched, event);
}

void TFDBExplore::closeEvent(QCloseEvent* event) {
    // The frame asks its window first when it is told to close.
    if (qobject_cast<QMdiSubWindow*>(parentWidget()) && !HandleCloseRequest()) {
        event->ignore();
        return;
    }
    ModuleWindow::closeEvent(event);
}

ModuleWindow* CreateDBExplore(const std::string& key) { return new TFDBExplore(key); }
