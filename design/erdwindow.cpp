/*
 * Lets the user choose database objects, has them built into a diagram model on a worker, then
 * lays the model out, paints it, saves it and shows it in a scroll area. The controls fill
 * selection_, SBOKClick copies them into a request, BuildDone stores the model and starts Timer1,
 * and the next tick calls Draw. A request found in erd.txt takes the same path through
 * ServeRequest. Worker and window share just the mutex-guarded progress record, which a timer
 * polls; widgets are touched on the window's side alone. Mouse drags draw a rubber band into the
 * shown picture by inverting pixels.
 */
#include "design/erdwindow.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <mutex>

#include "common/modulewindow/messagerelay.h"
#include "common/session/sessionrecord.h"
#include "common/text/secrets.h"
#include "design/dropdownfill.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/icons.h"

// Q_INIT_RESOURCE cannot be expanded inside a namespace, so this stays at file scope, ahead of the
// anonymous namespace.
static void InitErdIcons() { Q_INIT_RESOURCE(erdicons); }

namespace fs = std::filesystem;

namespace {

QColor ToColor(const Rgb& c) { return QColor(c.r, c.g, c.b); }

// A fixed-pitch font, because texts padded with blanks to a number of characters line up only when
// every character is equally wide.
QFont DiagramFont(int points) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(points);
    return font;
}

// The background is filled over exactly the measured text, hiding what was painted there before.
// The measure uses the painter's current font, so the caller must set the font first.
void DrawText(QPainter& p, const LayoutText& t) {
    QFontMetrics fm(p.font());
    QString text = QString::fromStdString(t.text);
    QRect r(t.at.x, t.at.y, fm.horizontalAdvance(text), fm.height());
    p.fillRect(r, ToColor(t.background));
    p.setPen(ToColor(t.colour));
    p.drawText(r, Qt::AlignLeft | Qt::AlignTop, text);
}

// With names set, one line per box. Otherwise each box gives a heading followed by its rows: box
// EMP with row ID, type INT and nullability N gives "tbl__EMP" and "ID^INT^N".
std::vector<std::string> LinesOf(const DiagramModel& model, bool names) {
    std::vector<std::string> out;
    for (const DiagramBox& b : model.boxes) {
        if (names) {
            out.push_back(b.name);
            continue;
        }
        out.push_back("tbl__" + b.name);
        for (const DiagramRow& r : b.rows) out.push_back(r.name + "^" + r.type + "^" + r.nullability);
    }
    return out;
}

// Four lines per anchor in a fixed order, so a reader can step through the list in fours; an empty
// type still takes its line.
std::vector<std::string> AnchorLines(const std::vector<LayoutAnchor>& anchors) {
    std::vector<std::string> out;
    for (const LayoutAnchor& a : anchors) {
        out.push_back(a.key);
        out.push_back(a.type);
        out.push_back(IntToStr(a.x));
        out.push_back(IntToStr(a.y));
    }
    return out;
}

QToolButton* SpeedButton(QWidget* parent, const char* name, const char* hint,
                         const std::vector<std::string>& icons) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setIcon(ThemeIcon(icons, hint));
    b->setFixedSize(25, 25);
    return b;
}

}  // namespace

// The window created last. The destructor clears it only if it still points at the dying window,
// so closing an older one leaves the newer one registered.
TFERD* FERD = nullptr;

// The worker writes this and progressTimer_ reads it, both under the mutex. It is held by
// shared_ptr, so a worker still reporting while the window goes away writes to live memory.
struct TFERD::Progress {
    std::mutex mutex;
    std::string text;
    int position = 0, count = 0;
    bool changed = false;
};

// ---- pure parts of the window ---------------------------------------------------------------------

std::vector<std::string> PickObject(const std::vector<std::string>& selection, const std::string& picked) {
    // "ALL" and single names exclude each other, and names keep the order of picking without
    // duplicates. From {"ALL"}, picking EMP gives {"EMP"}, then DEPT gives {"EMP","DEPT"}, and EMP
    // again changes nothing.
    if (picked.empty()) return selection;
    if (picked == "ALL") return {"ALL"};
    if (selection.size() == 1 && selection[0] == "ALL") return {picked};
    for (const std::string& s : selection)
        if (s == picked) return selection;
    std::vector<std::string> out = selection;
    out.push_back(picked);
    return out;
}

// Lines that are absent leave the fields at their defaults, so a short or empty request is
// accepted. A third line other than "S" also leaves the default table type.
ErdRequest ReadErdRequest(const std::vector<std::string>& lines) {
    ErdRequest r;
    if (lines.size() > 0) r.owner = Trim(lines[0]);
    if (lines.size() > 1) r.table = Trim(lines[1]);
    if (lines.size() > 2 && Trim(lines[2]) == "S") r.tableType = "S";
    return r;
}

// The resource is initialised before the lookup so that the icons are found even when linked from
// a static library. An unknown name gives a null image, which paints nothing.
QImage DiagramIcon(const std::string& name) {
    InitErdIcons();
    return QImage(QString(":/erd/%1.xpm").arg(QString::fromStdString(name)));
}

// Later steps cover earlier ones: box fills first, then texts, icons and relationship lines, with
// the legend on top. A size that is not positive or cannot be allocated gives a null image, which
// the caller must check.
QImage PaintDiagram(const DiagramLayout& layout) {
    QImage image(layout.width, layout.height, QImage::Format_RGB32);
    if (image.isNull()) return image;
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(DiagramFont(layout.fontPoints));
    for (const LayoutBox& b : layout.boxes) {
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        // A one-pixel outline reaches one pixel past the given width and height, so the plain
        // difference puts the edge on `right` and `bottom`: left 10 and right 110 give width 100
        // and vertical edges at columns 10 and 110.
        p.drawRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
    }
    for (const LayoutText& t : layout.texts) DrawText(p, t);
    for (const LayoutIcon& i : layout.icons) p.drawImage(i.at.x, i.at.y, DiagramIcon(i.name));
    for (const LayoutLine& l : layout.lines) {
        p.setPen(QPen(ToColor(l.colour), 1));
        // Starts at the second point and joins it to the one before; a line with no point or one
        // point draws nothing.
        for (size_t k = 1; k < l.points.size(); ++k)
            p.drawLine(l.points[k - 1].x, l.points[k - 1].y, l.points[k].x, l.points[k].y);
    }
    for (const LayoutText& t : layout.legend) DrawText(p, t);
    for (const LayoutIcon& i : layout.legendIcons) p.drawImage(i.at.x, i.at.y, DiagramIcon(i.name));
    return image;
}

// ---- the image ----------------------------------------------------------------------------------

void ErdImage::mousePressEvent(QMouseEvent* event) { emit MouseDown(event->position().toPoint()); }
// The three mouse signals carry widget coordinates, which include the left margin; the window's
// handlers take the margin off to get picture coordinates.
void ErdImage::mouseMoveEvent(QMouseEvent* event) { emit MouseMove(event->position().toPoint()); }
void ErdImage::mouseReleaseEvent(QMouseEvent* event) { emit MouseUp(event->position().toPoint()); }

// The size hint depends on the picture, so layouts are told of the change as well as the painting.
void ErdImage::SetPicture(QImage picture) {
    picture_ = std::move(picture);
    updateGeometry();
    update();
}

// The margins belong to the size: an 800 by 600 picture with a left margin of 80 asks for 880 by
// 600.
QSize ErdImage::sizeHint() const {
    const QMargins m = contentsMargins();
    return picture_.size() + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void ErdImage::paintEvent(QPaintEvent* event) {
    if (picture_.isNull()) return;
    const QPoint origin = contentsRect().topLeft();
    // The scroll box asks for what is visible, the band for its outline: nothing else is copied.
    const QRect part = event->rect().intersected(QRect(origin, picture_.size()));
    if (part.isEmpty()) return;
    QPainter p(this);
    // The target is in widget coordinates and the source in picture coordinates, which differ by
    // the margin. With the origin at (80,0), an exposed part at (100,50) is read from (20,50) of
    // the picture.
    p.drawImage(part.topLeft(), picture_, part.translated(-origin));
}

// Takes picture coordinates and inverts the outline in the stored picture itself. Exclusive-or
// with white turns white to black and back, so a second call with the same two corners restores
// the pixels, and no copy of the background is needed. An outline toggled once stays in the
// picture.
void ErdImage::ToggleOutline(QPoint from, QPoint to) {
    if (picture_.isNull()) return;
    // The same rectangle whichever corner comes first (QRect's normalized() moves swapped corners
    // in by a pixel, and the band would then not restore what it inverted).
    const QRect r(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                  QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())));
    QPainter p(&picture_);
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    p.end();
    // The pen of one pixel covers the corners' column and row past the rectangle: each edge as a
    // strip a pixel wider on every side.
    const QPoint origin = contentsRect().topLeft();
    // For corners at x 10 and 50 the pen covers columns 10 and 51. The outer rectangle runs from 9
    // to 52, so its three-pixel side strips cover 9 to 11 and 50 to 52, before the shift by the
    // margin.
    const QRect outer = r.adjusted(-1, -1, 2, 2).translated(origin);
    QRegion edges;
    edges += QRect(outer.left(), outer.top(), outer.width(), 3);
    edges += QRect(outer.left(), outer.bottom() - 2, outer.width(), 3);
    edges += QRect(outer.left(), outer.top(), 3, outer.height());
    edges += QRect(outer.right() - 2, outer.top(), 3, outer.height());
    update(edges);
}

// ---- the window ---------------------------------------------------------------------------------

TFERD::TFERD(const std::string& key, QWidget* parent)
    : ModuleWindow(kERDiagramKind, key, parent), progress_(std::make_shared<Progress>()) {
    setObjectName("FERD");
    FERD = this;
    // Lets the window itself take the keyboard focus, so that keyPressEvent can see F8.
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(8, 4, 8, 4);
    auto label = [&](const char* name, const char* text) {
        auto* l = new QLabel(text, Panel1);
        l->setObjectName(name);
        return l;
    };
    LDepend = label("LDepend", "ObjectType");
    Label3 = label("Label3", "Base");
    Label1 = label("Label1", "Owner");
    Label2 = label("Label2", "Object");
    CBDepend = new QComboBox(Panel1);
    CBDepend->setObjectName("CBDepend");
    CBDepend->setEditable(true);
    CBDepend->addItems({"Table", "Procedure", "Trigger", "View"});
    CBDepend->setMinimumWidth(100);
    CBBase = new QComboBox(Panel1);
    CBBase->setObjectName("CBBase");
    CBBase->setEditable(true);
    CBBase->setMinimumWidth(140);
    CBOwner = new DropDownComboBox(Panel1);
    CBOwner->setObjectName("CBOwner");
    CBOwner->setEditable(true);
    CBOwner->setMaxVisibleItems(15);
    CBOwner->setMinimumWidth(200);
    CBTable = new DropDownComboBox(Panel1);
    CBTable->setObjectName("CBTable");
    CBTable->setEditable(true);
    CBTable->setMaxVisibleItems(15);
    CBTable->setMinimumWidth(200);
    SBOK = SpeedButton(Panel1, "SBOK", "Start", {"media-playback-start", "system-run"});
    CBCancel = SpeedButton(Panel1, "CBCancel", "Close", {"window-close", "dialog-close"});
    SBClear = SpeedButton(Panel1, "SBClear", "Clear selection list", {"edit-clear", "edit-delete"});
    SBHelp = SpeedButton(Panel1, "SBHelp", "Help", {"help-contents", "help-about"});
    LTable = label("LTable", "Table");
    Label5 = label("Label5", "");
    Label4 = label("Label4", "Show Relationship Based On Matching Column Name");
    CheckBox1 = new QCheckBox("Highlight Key Columns", Panel1);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setChecked(true);
    // Hidden, yet its state is still read by SBOKClick and Draw, so it has to start checked for
    // the key columns to be highlighted.
    CheckBox1->hide();
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setFixedWidth(120);
    ProgressBar1->setTextVisible(false);
    grid->addWidget(LDepend, 0, 0);
    grid->addWidget(Label3, 0, 1);
    grid->addWidget(Label1, 0, 2);
    grid->addWidget(Label2, 0, 3);
    grid->addWidget(CBDepend, 1, 0);
    grid->addWidget(CBBase, 1, 1);
    grid->addWidget(CBOwner, 1, 2);
    grid->addWidget(CBTable, 1, 3);
    auto* buttons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{SBOK, CBCancel, SBClear, SBHelp})
        buttons->addWidget(w);
    buttons->addWidget(LTable, 1);
    grid->addLayout(buttons, 1, 4);
    grid->addWidget(Label4, 2, 0, 1, 3);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(ProgressBar1);
    progressRow->addWidget(Label5, 1);
    grid->addLayout(progressRow, 2, 3, 1, 2);
    grid->setColumnStretch(5, 1);
    layout->addWidget(Panel1);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName("ScrollBox1");
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ScrollBox1->setContentsMargins(80, 0, 0, 0);
    Image1 = new ErdImage(ScrollBox1);
    Image1->setObjectName("Image1");
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // This 80 is repeated in the mouse handlers, which subtract it, and in Draw, which adds it to
    // the widget's width. Change them together, or the band is drawn away from the mouse and the
    // picture is cut at the right.
    Image1->setContentsMargins(80, 0, 0, 0);
    ScrollBox1->setWidget(Image1);
    // The image keeps the size Draw gives it, so a picture larger than the view gets scroll bars
    // instead of being squeezed into the view.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->hide();
    layout->addWidget(ScrollBox1, 1);
    layout->addStretch(0);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Used as a one-shot: Timer1Timer stops it on entry, and whoever wants a draw starts it again.
    Timer1->setInterval(1000);
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(100);
    // CBBaseDropDown puts back the text it found, here an empty one, so the default base is set
    // after it.
    CBBaseDropDown();
    CBBase->setCurrentText("ColumnName");

    connect(CBDepend, &QComboBox::activated, this, Guarded([this] { CBDependChange(); }));
    connect(CBBase, &QComboBox::activated, this, Guarded([this] { CBBaseChange(); }));
    connect(CBOwner, &QComboBox::editTextChanged, this, [this] {
        // A change of owner during a list run makes that list stale.
        if (list_.Running()) CancelRun();
    });
    CBOwner->OnDropDown = [this] { CBOwnerDropDown(); };
    CBTable->OnDropDown = [this] { CBTableDropDown(); };
    // A pick from the list adds to the selection, while typing only re-evaluates the start rule. A
    // pick that changes the text raises both signals, and the `false` call leaves the selection
    // alone.
    connect(CBTable, &QComboBox::activated, this, Guarded([this] { CBTableChange(true); }));
    connect(CBTable, &QComboBox::editTextChanged, this, Guarded([this] { CBTableChange(false); }));
    connect(SBOK, &QToolButton::clicked, this, Guarded([this] { SBOKClick(); }));
    connect(CBCancel, &QToolButton::clicked, this, Guarded([this] { CBCancelClick(); }));
    connect(SBClear, &QToolButton::clicked, this, Guarded([this] { SBClearClick(); }));
    connect(SBHelp, &QToolButton::clicked, this, Guarded([this] { SBHelpClick(); }));
    connect(Timer1, &QTimer::timeout, this, Guarded([this] { Timer1Timer(); }));
    connect(Image1, &ErdImage::MouseDown, this, [this](QPoint p) { Image1MouseDown(p); });
    connect(Image1, &ErdImage::MouseMove, this, [this](QPoint p) { Image1MouseMove(p); });
    connect(Image1, &ErdImage::MouseUp, this, [this](QPoint p) { Image1MouseUp(p); });
    connect(progressTimer_, &QTimer::timeout, this, [this] {
        std::lock_guard<std::mutex> lock(progress_->mutex);
        if (!progress_->changed) return;
        progress_->changed = false;
        LTable->setText(QString::fromStdString(progress_->text));
        // The maximum is kept at 1 or more because a range of 0 to 0 turns the bar into a busy
        // indicator.
        ProgressBar1->setRange(0, std::max(1, progress_->count));
        ProgressBar1->setValue(progress_->position);
    });

    // FormCreate: a request waiting now is this window's; taking it at once keeps any other window
    // from serving it. The first tick serves it.
    const HandoffTake take = TakeHandoffFile((fs::path(InstallDir()) / "erd.txt").string(), request_);
    if (!take.status.ok()) LTable->setText(QString::fromStdString(take.status.message()));
    // The request waits for the tick because FormShow, at the first show, empties both boxes and
    // resets tableType_, which would wipe out values set here.
    if (take.taken) {
        requestPending_ = true;
        Timer1->start();
    }
    UpdateStartRule();
}

TFERD::~TFERD() {
    if (FERD == this) FERD = nullptr;
}

// Falls back to the current directory when there is no FData or its slot is empty, so the callers
// always have a directory to build paths from.
std::string TFERD::InstallDir() const {
    if (FData && !FData->InstallDirSlot.empty()) return FData->InstallDirSlot;
    return fs::current_path().string();
}

DdlServer TFERD::Server() const {
    return DdlServer{Session().TypeCode, Session().Version, Session().Database};
}

void TFERD::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    // Qt sends a show event each time the window reappears; without this guard FormShow would then
    // empty the owner and object boxes again.
    if (shown_once_) return;
    shown_once_ = true;
    FormShow();
}

// Also called from CBOwnerDropDown, so opening the owner list reloads the session, empties the
// object box and drops an F8 choice of "S". An erdshow.txt in the install directory starts the
// timer, which draws the model held at that time.
void TFERD::FormShow() {
    tableType_ = "U";
    ReloadSession();
    CBOwner->setEditText("");
    CBTable->setEditText("");
    if (fs::exists(fs::path(InstallDir()) / "erdshow.txt")) Timer1->start();
}

// Names picked for one object type do not carry over to another. Setting the text in code does not
// raise `activated`, so CBBaseChange has to be called here.
void TFERD::CBDependChange() {
    selection_.clear();
    CBBase->setCurrentText(CBDepend->currentText() == "Table" ? "ColumnName" : "Dependency");
    CBBaseChange();
}

void TFERD::CBBaseDropDown() {
    // Clearing and refilling the list changes the edit text, so it is saved first and put back
    // last, even when the new list does not hold it.
    const QString text = CBBase->currentText();
    CBBase->clear();
    if (CBDepend->currentText() == "Table")
        CBBase->addItems({"ColumnName", "Column+DataType", "IndexKey", "Dependency"});
    else
        CBBase->addItem("Dependency");
    CBBase->setCurrentText(text);
}

void TFERD::CBBaseChange() {
    LDepend->setText("ObjectType");
    selection_.clear();
    const std::string base = CBBase->currentText().toStdString();
    // A hint goes in only when Label4 is empty, so it never replaces a list of picked names;
    // SBClearClick empties the label and makes room for the next hint.
    auto hint = [this](const char* text) {
        if (Label4->text().isEmpty()) Label4->setText(text);
    };
    if (base == "Dependency") {
        LDepend->setText("Depends On");
        hint("Show Relationship For Dependencies");
    } else if (base == "MultipleObject") {
        hint("Start Selecting Object");
    } else if (base == "ColumnName") {
        hint("Show Relationship Based On Matching Column Name");
    } else if (base == "Column+DataType") {
        hint("Show Relationship Based On Matching Column Name And Datatype Plus Length ");
    } else if (base == "IndexKey") {
        hint("Show Relationship For Tables With Index(es) Only ");
    }
    UpdateStartRule();
}

// Empties the box at once and fills it when the query comes back; an empty `sql` just leaves the
// box empty. The worker gets copies of the server, connection string and statements, so it never
// reads the window or its session while running.
void TFERD::StartList(DropDownComboBox* box, std::vector<std::string> sql, bool addAll) {
    if (reshowing_) return;  // the list just filled is being shown
    box->clear();
    if (sql.empty()) return;
    const DdlServer server = Server();
    const std::string conn = DiagramConnectionString(Session().ConnStr, server);
    const int timeout = FData ? FData->LoginTimeout : 0;
    auto work = [server, conn, timeout, sql](WorkerStop& stop) {
        OdbcDiagramHost host(server, conn, timeout, {&stop.odbc, &stop.flag});
        return host.Query(sql);
    };
    // The guarded pointer turns null if the box is destroyed during the query, and `done` then
    // leaves without touching it.
    QPointer<DropDownComboBox> target = box;
    auto done = [this, target, addAll](RunOutcome<DdlResult>&& out) {
        // Comes before every early return, so the controls are enabled again whether the query
        // succeeded, failed or was cancelled.
        SetRunning(false);
        if (out.closing || out.cancelled || !target) return;
        if (!out.failure.empty() || !out.result.status.ok()) {
            std::string why = out.failure.empty() ? out.result.status.message() : out.failure;
            AppDialogs().ShowMessage(MaskSecrets(why, {Session().Password}));
            return;
        }
        std::vector<std::string> names = FirstCells(out.result);
        // "ALL" is offered only above real names: {"DEPT","EMP"} becomes {"ALL","DEPT","EMP"},
        // while an empty result stays empty.
        if (addAll && !names.empty()) names.insert(names.begin(), "ALL");
        // Showing the list can raise the drop-down handler again; reshowing_ is handed over so
        // that this second call returns early and does not start another query.
        ShowFilledList(*target, names, reshowing_);
    };
    std::string refusal;
    if (!list_.Start(*this, "The list", work, done, &refusal)) {
        AppDialogs().ShowMessage(refusal);
        return;
    }
    // Only after a successful start: on a refusal `done` would not come to enable the controls
    // again.
    SetRunning(true);
}

void TFERD::CBOwnerDropDown() {
    if (reshowing_) return;
    // FormShow empties the owner box, so its text is read before that call and put back after it.
    const std::string owner = CBOwner->currentText().toStdString();
    FormShow();
    CBOwner->setEditText(QString::fromStdString(owner));
    StartList(CBOwner, OwnerListSql(Server()), false);
}

void TFERD::CBTableDropDown() {
    if (reshowing_) return;
    StartList(CBTable,
              ObjectListSql(Server(), CBDepend->currentText().toStdString(),
                            CBOwner->currentText().toStdString(), tableType_),
              true);
}

// Picking EMP and then DEPT makes Label4 read "EMP,DEPT". Typing "ALL" also refreshes the label
// from the selection, but does not change the selection itself.
void TFERD::CBTableChange(bool picked) {
    const std::string text = Trim(CBTable->currentText().toStdString());
    if (picked) selection_ = PickObject(selection_, text);
    if (picked || text == "ALL") {
        std::string shown;
        for (const std::string& s : selection_) shown += (shown.empty() ? "" : ",") + s;
        Label4->setText(QString::fromStdString(shown));
    }
    UpdateStartRule();
}

// Start needs two or more names, "ALL", or a pattern with '%'; a single picked name is not enough.
// ServeRequest calls SBOKClick directly and so is not bound by this. During a run the button is
// left as SetRunning set it.
void TFERD::UpdateStartRule() {
    if (RunActive()) return;
    const std::string text = Trim(CBTable->currentText().toStdString());
    SBOK->setEnabled(selection_.size() > 1 || text == "ALL" || text.find('%') != std::string::npos);
}

void TFERD::SBClearClick() {
    selection_.clear();
    Label4->setText("");
    UpdateStartRule();
}

// CBCancel is left out of the list, so the window can still be closed during a run. Enabling the
// controls also enables SBOK, so the start rule is applied afterwards to decide its real state.
void TFERD::SetRunning(bool running) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{CBDepend, CBBase, CBOwner, CBTable, SBOK, SBClear, SBHelp})
        w->setEnabled(!running);
    if (running) {
        progressTimer_->start();
    } else {
        progressTimer_->stop();
        UpdateStartRule();
    }
}

// Copies all it needs from the controls before the worker starts. The objects come from one of
// three places, in this order: a text with '%' lists by pattern, "ALL" lists everything of the
// type, and otherwise the picked names are used as they are.
void TFERD::SBOKClick() {
    if (RunActive()) {
        AppDialogs().ShowMessage("A diagram is being built; wait for it or close the window.");
        return;
    }
    DiagramRequest request;
    request.server = Server();
    request.objectType = CBDepend->currentText().toStdString();
    request.base = DiagramBaseOf(CBBase->currentText().toStdString());
    request.owner = Trim(CBOwner->currentText().toStdString());
    request.highlightKeys = CheckBox1->isChecked();
    // The session's roles as its connect read them (" DBA" for an Oracle login that holds it).
    request.dbaRole = (" " + UpperCase(Session().Role) + " ").find(" DBA ") != std::string::npos;
    const std::string text = Trim(CBTable->currentText().toStdString());
    std::vector<std::string> listSql;
    if (text.find('%') != std::string::npos) {
        listSql = PatternListSql(request.server, request.objectType, request.owner, text);
    } else if (text == "ALL" || (selection_.size() == 1 && selection_[0] == "ALL")) {
        listSql = ObjectListSql(request.server, request.objectType, request.owner, tableType_);
    } else {
        request.objects = selection_;
        if (request.objects.empty()) {
            AppDialogs().ShowMessage("Pick the objects of the diagram first.");
            return;
        }
    }
    if (request.base == DiagramBase::Unknown) {
        AppDialogs().ShowMessage("Unknown relationship base: " + CBBase->currentText().toStdString());
        return;
    }
    const std::string conn = DiagramConnectionString(Session().ConnStr, request.server);
    const int timeout = FData ? FData->LoginTimeout : 0;
    std::shared_ptr<Progress> progress = progress_;
    // `mutable` because the lambda fills in the objects of its own request copy. It holds the
    // progress record by shared_ptr and does not capture the window.
    auto work = [request, conn, timeout, listSql, progress](WorkerStop& stop) mutable {
        OdbcDiagramHost host(request.server, conn, timeout, {&stop.odbc, &stop.flag});
        host.OnProgress([progress](const std::string& text, int position, int count) {
            std::lock_guard<std::mutex> lock(progress->mutex);
            progress->text = text;
            progress->position = position;
            progress->count = count;
            progress->changed = true;
        });
        // An empty listSql means the names were picked by hand. Otherwise they are queried here on
        // the worker, and a failed listing is returned as a failed build, so BuildDone has one
        // place to report errors.
        if (!listSql.empty()) {
            DdlResult listed = host.Query(listSql);
            if (!listed.status.ok()) {
                DiagramBuild failed;
                failed.status = listed.status;
                return failed;
            }
            request.objects = FirstCells(listed);
        }
        return BuildDiagram(request, host);
    };
    std::string refusal;
    if (!build_.Start(
            *this, "The diagram", work,
            [this](RunOutcome<DiagramBuild>&& out) { BuildDone(std::move(out)); }, &refusal)) {
        AppDialogs().ShowMessage(refusal);
        return;
    }
    // Stopped once the build has really started, so a pending tick cannot draw the old model; a
    // refused start leaves such a tick in place.
    Timer1->stop();
    SetRunning(true);
}

// A stopped build keeps the earlier model and picture. A failed one is reported, but whatever
// model it returned is still taken over and drawn at the next tick.
void TFERD::BuildDone(RunOutcome<DiagramBuild>&& outcome) {
    SetRunning(false);
    servingRequest_ = false;
    if (outcome.closing) return;
    if (outcome.cancelled || outcome.result.stopped) {
        LTable->setText("Stopped");
        return;
    }
    model_ = std::move(outcome.result.model);
    std::string failure = !outcome.failure.empty() ? outcome.failure : outcome.result.status.message();
    if (!failure.empty() && !outcome.result.status.ok())
        AppDialogs().ShowMessage(MaskSecrets("Error: " + failure, {Session().Password}));
    else if (!outcome.failure.empty())
        AppDialogs().ShowMessage(MaskSecrets("Error: " + outcome.failure, {Session().Password}));
    // SetRunning may have enabled the button; it is turned off again until Draw has finished and
    // enables it.
    SBOK->setEnabled(false);
    Timer1->start();
}

// The fields are set before SBOKClick because it reads them from the controls, selection_ and
// tableType_. The selection comes after the box texts and is set directly, as text set in code
// does not count as a pick.
void TFERD::ServeRequest(const std::vector<std::string>& lines) {
    const ErdRequest request = ReadErdRequest(lines);
    servingRequest_ = true;
    CBOwner->setEditText(QString::fromStdString(request.owner));
    CBTable->setEditText(QString::fromStdString(request.table));
    tableType_ = request.tableType;
    selection_ = {request.table};
    Label4->setText(QString::fromStdString(request.table));
    SBOKClick();
    // If the build did not start, BuildDone will not come to clear the flag, so it is cleared
    // here.
    if (!build_.Running()) servingRequest_ = false;
}

void TFERD::Timer1Timer() {
    Timer1->stop();
    // A waiting request goes ahead of drawing, and the flag is cleared first so that it is served
    // once.
    if (requestPending_) {
        requestPending_ = false;
        ServeRequest(request_);
        return;  // the build's end draws
    }
    if (RunActive()) return;
    Draw();
}

// Runs on the window's thread from layout to saving. Base, object type and highlighting are read
// from the controls at this moment, not from the request that built model_.
void TFERD::Draw() {
    LTable->setText("Generating ER Diagram");
    LayoutOptions options;
    options.base = DiagramBaseOf(CBBase->currentText().toStdString());
    options.objectType = CBDepend->currentText().toStdString();
    options.oracle = Server().IsOracle();
    options.highlightKeys = CheckBox1->isChecked();
    // The relationship phases show in the status label as they begin, the bar as they go on.
    layout_ = LayoutDiagram(model_, options, [this](const std::string& caption, int position, int count) {
        // A new caption marks a new phase, so the bar's range is set once per phase. The label is
        // repainted directly because the event loop does not run during the layout.
        if (LTable->text().toStdString() != caption) {
            LTable->setText(QString::fromStdString(caption));
            ProgressBar1->setRange(0, std::max(1, count));
            LTable->repaint();
        }
        // Moves the bar every 512 anchors and at the end, to keep painting cheap: a count of 1300
        // updates it at 512, 1024 and 1300.
        if (position == count || position % 512 == 0) ProgressBar1->setValue(position);
    });
    QImage image = PaintDiagram(layout_);
    if (image.isNull()) {
        AppDialogs().ShowMessage("Image Is Too Big");
        // The second attempt keeps the width and limits the height to 10000 pixels; anything
        // placed below that is cut off.
        layout_.height = 10000;
        image = PaintDiagram(layout_);
    }
    const int count = static_cast<int>(model_.boxes.size());
    ProgressBar1->setRange(0, std::max(1, count));
    ProgressBar1->setValue(count);
    Label5->setText(QString::fromStdString(IntToStr(count) + "/" + IntToStr(count)));

    const std::string dir = InstallDir();
    auto inDir = [&dir](const char* name) { return (fs::path(dir) / name).string(); };
    std::vector<std::string> markers;
    for (const KeyMarker& m : model_.markers) {
        // Two lines per marker: the table and column joined as "EMP->ID", then the kind.
        markers.push_back(m.table + "->" + m.column);
        markers.push_back(m.kind);
    }
    WriteTextLines(inDir("xx9"), LinesOf(model_, true), kSecretFileMode);
    WriteTextLines(inDir("xx99"), LinesOf(model_, false), kSecretFileMode);
    WriteTextLines(inDir("xxkey9"), markers, kSecretFileMode);
    WriteTextLines(inDir("xx999"), AnchorLines(layout_.leftAnchors), kSecretFileMode);
    WriteTextLines(inDir("xx9999"), AnchorLines(layout_.rightAnchors), kSecretFileMode);

    // The picture is encoded in memory first, so a failed encoding never reaches the file and an
    // earlier erd.bmp stays as it was.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Status saved =
        image.save(&buffer, "BMP") ? Status::Ok() : Status::Error("the picture could not be encoded");
    if (saved.ok()) saved = WriteFileAtomic(inDir("erd.bmp"), bytes.toStdString());
    Image1->SetPicture(image);
    Image1->resize(image.size() + QSize(80, 0));
    ScrollBox1->show();
    // The new picture carries no band, so the old corners must be forgotten; otherwise the next
    // press would invert an outline that is not there.
    bandReleased_ = bandStart_ = bandEnd_ = QPoint();
    LTable->setText(" ");
    SBOK->setEnabled(true);
    // Reported last, so a failed save still leaves the new picture on screen and the start button
    // enabled.
    if (!saved.ok()) AppDialogs().ShowMessage("Error: erd.bmp was not saved: " + saved.message());
}

void TFERD::SBHelpClick() {
    if (!FData) return;
    StringList scratch;
    const Status s = RequestHelpTopic(*FData, scratch, "", "TOOLS", "ERD");
    if (!s.ok()) AppDialogs().ShowMessage(s.message());
}

void TFERD::CBCancelClick() { CloseFrame(); }

// F8 switches the table type used by the next object list between "U" and "S"; a list already
// filled is not refreshed. Other keys go on to the base class.
void TFERD::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F8) {
        tableType_ = tableType_ == "U" ? "S" : "U";
        event->accept();
        return;
    }
    ModuleWindow::keyPressEvent(event);
}

void TFERD::ToggleBandRectangle(int x1, int y1, int x2, int y2) {
    Image1->ToggleOutline(QPoint(x1, y1), QPoint(x2, y2));
}

void TFERD::Image1MouseDown(QPoint at) {
    // Removes the left margin: widget x 100 is picture x 20, and a press inside the margin gives a
    // negative x.
    const QPoint p = at - QPoint(80, 0);
    // Toggles the rectangle of the previous drag, from its start to its release point, to take its
    // outline out of the picture before the new corners overwrite the old ones.
    ToggleBandRectangle(bandStart_.x(), bandStart_.y(), bandReleased_.x(), bandReleased_.y());
    bandStart_ = bandEnd_ = p;
    bandDragging_ = true;
}

void TFERD::Image1MouseMove(QPoint at) {
    if (!bandDragging_) return;
    const QPoint p = at - QPoint(80, 0);
    // Draws the outline to the new point, then inverts the one from the last move to remove it.
    // bandEnd_ must be updated after both calls, as it is the record of what was drawn last.
    ToggleBandRectangle(bandStart_.x(), bandStart_.y(), p.x(), p.y());
    ToggleBandRectangle(bandStart_.x(), bandStart_.y(), bandEnd_.x(), bandEnd_.y());
    bandEnd_ = p;
}

void TFERD::Image1MouseUp(QPoint at) {
    // The release point is kept because the next press needs it to find the outline left by this
    // drag.
    bandReleased_ = at - QPoint(80, 0);
    bandDragging_ = false;
    ToggleBandRectangle(510, 30, 900, 100);
}

// Creating the window has effects of its own: the constructor makes it the current FERD and takes
// a waiting erd.txt request.
ModuleWindow* CreateERD(const std::string& key) { return new TFERD(key); }
