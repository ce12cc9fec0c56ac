#include "sqlwindow/sqlrun.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QStyleOptionViewItem>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <condition_variable>
#include <ctime>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <random>

#include "common/gridsort/griddump.h"
#include "common/gridsort/gridhandlers.h"
#include "common/gridsort/gridsort.h"
#include "common/gridsort/gridsortrun.h"
#include "common/export/exportrun.h"
#include "common/install/installfiles.h"
#include "common/modulewindow/commandqueue.h"
#include "common/modulewindow/documentfile.h"
#include "common/modulewindow/usertext.h"
#include "common/session/clientlogin.h"
#include "common/session/serverlocation.h"
#include "common/session/servertype.h"
#include "common/sqltext/insertgen.h"
#include "common/sqltext/sqltext.h"
#include "common/text/secrets.h"
#include "platform/files/files.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"
#include "platform/ui/busyindicator.h"
#include "platform/ui/framekeys.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/documentlines.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/uicall.h"
#include "sqlwindow/formtext.h"
#include "sqlwindow/history.h"
#include "sqlwindow/insertgenerator.h"
#include "sqlwindow/resultsets.h"
#include "sqlwindow/runtext.h"
#include "sqlwindow/sqlscript.h"
#include "platform/ui/itemlists.h"

TFSqlRun* FSqlRun = nullptr;

namespace {

// A run's own token: no output of the user's can print a marker holding it by chance.
std::string RunToken() {
    std::random_device device;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string token;
    for (int i = 0; i < 16; ++i) token += "0123456789abcdef"[digit(device)];
    return token;
}

// The editor's paragraphs start 10 points in and their wrapped lines 10 points further. Text set
// as a whole (setPlainText, clear) drops block formats, so a document whose first paragraph has
// lost them gets them back; typed paragraphs inherit them from the one they split. Returns the
// indent, for a fill that gives it to its paragraphs itself.
QTextBlockFormat KeepParagraphIndents(QTextEdit* edit) {
    const qreal point = edit->logicalDpiX() / 72.0;
    QTextBlockFormat indent;
    indent.setLeftMargin(20 * point);
    indent.setTextIndent(-10 * point);
    QTextDocument* doc = edit->document();
    auto busy = std::make_shared<bool>(false);
    auto apply = [doc, indent, busy] {
        if (*busy) return;
        const QTextBlockFormat first = doc->firstBlock().blockFormat();
        if (first.leftMargin() == indent.leftMargin() && first.textIndent() == indent.textIndent()) return;
        *busy = true;
        // A fresh text has no undo history to keep; the indent is no step to undo, nor a change to save.
        const bool undo = doc->isUndoAvailable();
        const bool modified = doc->isModified();
        if (!undo) doc->setUndoRedoEnabled(false);
        QTextCursor all(doc);
        all.select(QTextCursor::Document);
        all.mergeBlockFormat(indent);
        if (!undo) doc->setUndoRedoEnabled(true);
        doc->setModified(modified);
        *busy = false;
    };
    QObject::connect(doc, &QTextDocument::contentsChanged, edit, apply);
    apply();
    return indent;
}

// The auto-run interval in milliseconds; a number of seconds too large for the timer waits as long
// as the timer can.
int AutoRunIntervalMs(int seconds) {
    constexpr int kMaxSeconds = std::numeric_limits<int>::max() / 1000;
    return std::min(seconds, kMaxSeconds) * 1000;
}


// The listed words of the editor's colouring and their colours (red, green, blue).
QColor WordColor(const QString& upper, const QColor& fallback) {
    static const QStringList red = {"BEGIN",    "COMMIT", "END",  "IF",       "ELSE", "WHILE",      "DROP",
                                    "TRUNCATE", "CREATE", "CASE", "DATABASE", "TRAN", "TRANSACTION"};
    static const QStringList olive = {"INDEX", "PROCEDURE", "TABLE", "VIEW", "USE"};
    static const QStringList green = {"INSERT", "SELECT", "UPDATE", "DELETE", "REFERENCES"};
    if (red.contains(upper)) return QColor(255, 0, 0);
    if (upper == "WHEN" || upper == "THEN") return QColor(0, 128, 128);
    if (olive.contains(upper)) return QColor(128, 128, 0);
    if (green.contains(upper)) return QColor(0, 128, 0);
    return fallback;
}

// Colours the listed keywords, comments ("--" to the end of the line, "/* ... */" across lines).
class SqlHighlighter : public QSyntaxHighlighter {
  public:
    explicit SqlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
        static const char* const kWords[] = {
            "select",      "insert",  "update",    "delete",      "and",      "where",      "into",
            "from",        "in",      "or",        "not",         "max",      "min",        "commit",
            "sum",         "between", "distinct",  "order by",    "group by", "compute",    "drop",
            "set",         "alter",   "load",      "dump",        "grant",    "revoke",     "kill",
            "avg",         "begin",   "end",       "create",      "exec",     "if",         "else",
            "table",       "proc",    "procedure", "view",        "function", "truncate",   "index",
            "datepart",    "month",   "day",       "year",        "primary",  "foreign",    "unique",
            "constraint",  "count",   "int",       "char",        "varchar",  "money",      "float",
            "identity",    "convert", "substr",    "substring",   "datetime", "numeric",    "while",
            "declare",     "print",   "object_id", "object_name", "user_id",  "user_name",  "suser_name",
            "db_id",       "db_name", "nocount",   "rowcount",    "on",       "off",        "trim",
            "rtrim",       "ltrim",   "ceil",      "floor",       "use",      "references", "database",
            "transaction", "tran",    "case",      "when",        "then",     "isnull",     "nvl"};
        QStringList alternatives;
        for (const char* w : kWords) alternatives << QRegularExpression::escape(w).replace("\\ ", "\\s+");
        words_.setPattern("\\b(" + alternatives.join("|") + ")\\b|\\bsp_\\w*|>=|<=|!=|<>|[<>=]");
        words_.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
    }

  protected:
    void highlightBlock(const QString& text) override {
        setCurrentBlockState(0);
        QTextCharFormat comment;
        comment.setForeground(QColor(128, 0, 0));
        int from = 0;
        if (previousBlockState() == 1) {
            int close = text.indexOf("*/");
            int end = close < 0 ? text.size() : close + 2;
            setFormat(0, end, comment);
            if (close < 0) {
                setCurrentBlockState(1);
                return;
            }
            from = end;
        }
        for (auto it = words_.globalMatch(text, from); it.hasNext();) {
            QRegularExpressionMatch m = it.next();
            int start = static_cast<int>(m.capturedStart());
            int line = text.indexOf("--", from);
            int block = text.indexOf("/*", from);
            if (line >= 0 && line < start && (block < 0 || line < block)) {
                setFormat(line, text.size() - line, comment);
                return;
            }
            if (block >= 0 && block < start) {
                int close = text.indexOf("*/", block + 2);
                setFormat(block, (close < 0 ? text.size() : close + 2) - block, comment);
                if (close < 0) {
                    setCurrentBlockState(1);
                    return;
                }
                from = close + 2;
                it = words_.globalMatch(text, from);
                continue;
            }
            QTextCharFormat format;
            format.setForeground(WordColor(m.captured().toUpper(), QColor(0, 0, 255)));
            setFormat(start, static_cast<int>(m.capturedLength()), format);
        }
        int line = text.indexOf("--", from);
        if (line >= 0) setFormat(line, text.size() - line, comment);
    }

  private:
    QRegularExpression words_;
};

std::vector<std::string> EditorLines(const QString& text) {
    std::vector<std::string> lines;
    if (text.isEmpty()) return lines;
    for (const QString& line : text.split(QChar('\n'))) lines.push_back(line.toStdString());
    return lines;
}

// The editor's lines as Save writes them: toPlainText() would turn a no-break space into a blank, so
// an update would store another value than the one typed.
std::vector<std::string> EditorLines(const QTextDocument* doc) {
    std::vector<std::string> lines;
    for (const QString& line : DocumentLines(doc)) lines.push_back(line.toStdString());
    return lines;
}

QColor FormColor(int value) { return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF); }

// A font or colour item of the settings changes the control; an item left empty keeps its own.
void ApplyLook(QWidget* control, const std::optional<std::string>& family, const std::optional<int>& points,
               const std::optional<int>& color, const std::optional<int>& background) {
    QFont font = control->font();
    if (family) font.setFamily(Q(*family));
    if (points && *points > 0) font.setPointSize(*points);
    control->setFont(font);
    QPalette palette = control->palette();
    if (color) palette.setColor(QPalette::Text, FormColor(*color));
    if (background) palette.setColor(QPalette::Base, FormColor(*background));
    control->setPalette(palette);
}

}  // namespace

TFSqlRun::TFSqlRun(const std::string& windowKey, QWidget* parent) : ModuleWindow("SQL", windowKey, parent) {
    FSqlRun = this;
    BuildForm();
}

TFSqlRun::~TFSqlRun() {
    // An ODBC run still going (even a connect the driver cannot interrupt) is cancelled and given
    // up without waiting: its worker ends on its own and its late rows are dropped.
    odbcRun_.reset();
    catalogueRead_.reset();
    // The client is told to stop; its worker owns what it uses and ends on its own.
    clientRun_.reset();
    if (FSqlRun == this) FSqlRun = nullptr;
}

ModuleWindow* CreateSqlWindow(const std::string& windowKey) { return new TFSqlRun(windowKey); }

void TFSqlRun::BuildForm() {
    resize(945, 400);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 4, 4, 4);
    auto button = [&](QToolButton*& b, const char* name, const char* caption, const char* hint) {
        b = new QToolButton(Panel1);
        b->setObjectName(name);
        b->setText(caption);
        b->setToolTip(hint);
        bar->addWidget(b);
    };
    button(SBPrev, "SBPrev", "<", "Goto Previous Query");
    button(SBRun, "SBRun", "Run", "Execute Query (F5)");
    button(SBNext, "SBNext", ">", "Goto Next Query");
    button(SBClearHist, "SBClearHist", "Clear", "Clear History");
    button(SBCust, "SBCust", "Cust", "Customize");
    button(SBToggle, "SBToggle", "Toggle", "Toggle");
    button(SBHighLight, "SBHighLight", "HL", "Syntax HighLight");
    button(SBQAdd, "SBQAdd", "U+", "Add SQL To Brisa Universe");
    button(SBQSelect, "SBQSelect", "U?", "Get SQL From Brisa Universe");
    button(SBCancel, "SBCancel", "Cancel", "");
    button(SBHelp, "SBHelp", "Help", "");
    SBPrev->setEnabled(false);
    SBNext->setEnabled(false);
    CBoxAutoRun = new QCheckBox("AutoRun", Panel1);
    EAutoRun = new QLineEdit("60", Panel1);
    EAutoRun->setMaximumWidth(50);
    LAutoRun = new QLabel("Sec", Panel1);
    CBoxMulti = new QCheckBox("Multiple Result Sets", Panel1);
    CBoxNative = new QCheckBox("Use Native Client", Panel1);
    EAutoRun->hide();
    LAutoRun->hide();
    for (QWidget* w :
         std::initializer_list<QWidget*>{CBoxAutoRun, EAutoRun, LAutoRun, CBoxMulti, CBoxNative})
        bar->addWidget(w);
    bar->addStretch();
    Animate1 = new BusyIndicator(Panel1);
    Animate1->setObjectName("Animate1");
    Animate1->hide();
    Image1s1 = new BusyIndicator(Panel1);
    Image1s1->setObjectName("Image1s1");
    bar->addWidget(Animate1);
    bar->addWidget(Image1s1);
    LColumn = new QLabel("Column Editor", Panel1);
    LColumn->setObjectName("LColumn");
    CBColumn = new DropDownComboBox(Panel1);
    CBColumn->setObjectName("CBColumn");
    CBColumn->setEditable(true);
    CBColumn->setInsertPolicy(QComboBox::NoInsert);
    CBColumn->setMinimumWidth(200);
    LColumn->hide();
    CBColumn->hide();
    bar->addWidget(LColumn);
    bar->addWidget(CBColumn);
    top->addWidget(Panel1);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    Splitter1 = splitter;
    splitter->setObjectName("Splitter1");
    auto* panel3 = new QWidget(splitter);
    auto* editorRow = new QHBoxLayout(panel3);
    editorRow->setContentsMargins(0, 0, 0, 0);
    editorRow->setSpacing(0);
    QFont courier("Courier New");
    courier.setStyleHint(QFont::Monospace);
    courier.setPixelSize(13);
    RichEdit4 = new QTextEdit(panel3);
    RichEdit4->setObjectName("RichEdit4");
    RichEdit4->setReadOnly(true);
    RichEdit4->setLineWrapMode(QTextEdit::NoWrap);
    RichEdit4->setFixedWidth(40);
    RichEdit4->setFont(courier);
    RichEdit4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RichEdit4->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RichEdit4->setFrameShape(QFrame::NoFrame);
    RichEdit4->setBackgroundRole(QPalette::Window);
    RichEdit1 = new QTextEdit(panel3);
    RichEdit1->setObjectName("RichEdit1");
    RichEdit1->setFont(courier);
    RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
    RichEdit1->setAcceptRichText(false);
    {
        // Tab stops at 10, 20 and 40 widths of "O" in the form's own font.
        QFont formFont = font();
        formFont.setPixelSize(11);
        const qreal o = QFontMetricsF(formFont).horizontalAdvance(QLatin1Char('O'));
        QTextOption option = RichEdit1->document()->defaultTextOption();
        option.setTabArray({10 * o, 20 * o, 40 * o});
        RichEdit1->document()->setDefaultTextOption(option);
    }
    paragraphIndent_ = KeepParagraphIndents(RichEdit1);
    editorRow->addWidget(RichEdit4);
    editorRow->addWidget(RichEdit1);
    ListBox2 = new QListWidget(panel3);
    ListBox2->setObjectName("ListBox2");
    ListBox2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox2->setFixedWidth(260);
    ListBox2->hide();
    editorRow->addWidget(ListBox2);
    RichEdit1->installEventFilter(this);
    Panel2 = new QWidget(splitter);
    Panel2->setObjectName("Panel2");
    auto* gridPanel = new QVBoxLayout(Panel2);
    gridPanel->setContentsMargins(0, 0, 0, 0);
    SG1 = new StringGridView(Panel2);
    gridPanel->addWidget(SG1);
    MultiArea = new QMdiArea(Panel2);
    MultiArea->setObjectName("MultiArea");
    MultiArea->hide();
    gridPanel->addWidget(MultiArea);
    SG1->setObjectName("SG1");
    QFont gridFont = courier;
    gridFont.setPixelSize(11);
    SG1->setFont(gridFont);
    SG1->Grid().SetColCount(2);
    SG1->Grid().SetRowCount(2);
    SG1->Grid().SetDefaultColWidth(34);
    SG1->Grid().SetDefaultRowHeight(18);
    SG1->SetRangeSelect(true);
    SG1->SetColSizing(true);
    splitter->addWidget(panel3);
    splitter->addWidget(Panel2);
    splitter->setSizes({208, 300});
    top->addWidget(splitter, 1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    const int widths[] = {100, 180, 120, 150, 200, 200};
    for (int w : widths) {
        auto* label = new QLabel(StatusBar1);
        label->setMinimumWidth(w);
        StatusBar1->addWidget(label);
        StatusPanels.push_back(label);
    }
    top->addWidget(StatusBar1);

    PMHist = new QMenu(this);
    QAction* goToLine = PMHist->addAction("Go To Line#");
    PMHist->addSeparator();
    QAction* retrive = PMHist->addAction("Retrive History");
    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RichEdit1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PMHist->popup(RichEdit1->mapToGlobal(p)); });
    PopupMenu19 = new QMenu(this);
    QAction* selectAll = PopupMenu19->addAction("SelectAll");
    QAction* selectCur = PopupMenu19->addAction("Select Current Cell");
    QAction* genIns = PopupMenu19->addAction("Generate Insert Statement");
    genIns->setObjectName("GenIns");
    CmpResult1 = PopupMenu19->addAction("Compare Result Set");
    CmpResult1->setObjectName("CmpResult1");
    // Offered while "Multiple Result Sets" is ticked (the grid's click follows the box).
    CmpResult1->setEnabled(false);
    PopupMenu20 = new QMenu(this);
    QAction* compareSets = PopupMenu20->addAction("Compare Result Sets");
    compareSets->setObjectName("CompareResultSets1");
    SG1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu19->popup(SG1->viewport()->mapToGlobal(p)); });

    Timer11 = new QTimer(this);
    Timer11->setInterval(2000);
    insertProgress_ = new QTimer(this);
    insertProgress_->setInterval(200);
    connect(insertProgress_, &QTimer::timeout, this, [this] { ShowInsertProgress(); });
    Timer12 = new QTimer(this);
    Timer1s1 = new QTimer(this);
    Timer1s1->setInterval(200);
    Timer1Q = new QTimer(this);
    Timer1Q->setInterval(1000);

    connect(SBRun, &QToolButton::clicked, this, Guarded(this, &TFSqlRun::SBRunClick));
    connect(SBCancel, &QToolButton::clicked, this, Guarded(this, &TFSqlRun::SBCancelClick));
    connect(SBPrev, &QToolButton::clicked, this, Guarded(this, &TFSqlRun::SBPrevClick));
    connect(SBNext, &QToolButton::clicked, this, Guarded(this, &TFSqlRun::SBNextClick));
    connect(SBClearHist, &QToolButton::clicked, this, Guarded(this, &TFSqlRun::SBClearHistClick));
    connect(SBHelp, &QToolButton::clicked, this, Guarded(this, &TFSqlRun::SBHelpClick));
    connect(SBCust, &QToolButton::clicked, this, Guarded(this, &TFSqlRun::SBCustClick));
    connect(SBQAdd, &QToolButton::clicked, this, Guarded(this, &TFSqlRun::SBQAddClick));
    connect(SBQSelect, &QToolButton::clicked, this, Guarded(this, &TFSqlRun::SBQSelectClick));
    connect(SBHighLight, &QToolButton::clicked, this, Guarded(this, &TFSqlRun::SBHighLightClick));
    connect(retrive, &QAction::triggered, this, Guarded(this, &TFSqlRun::PMHist1Click));
    connect(selectAll, &QAction::triggered, this, Guarded(this, &TFSqlRun::SelectAll1Click));
    connect(selectCur, &QAction::triggered, this, Guarded(this, &TFSqlRun::SelectCurCell1Click));
    connect(genIns, &QAction::triggered, this, Guarded(this, &TFSqlRun::GenInsClick));
    connect(CmpResult1, &QAction::triggered, this, Guarded(this, &TFSqlRun::CmpResult1Click));
    connect(compareSets, &QAction::triggered, this, Guarded(this, &TFSqlRun::CompareResultSets1Click));
    connect(goToLine, &QAction::triggered, this, Guarded(this, &TFSqlRun::GoToLine1Click));
    connect(SBToggle, &QToolButton::clicked, this, Guarded(this, &TFSqlRun::SBToggleClick));
    connect(ListBox2, &QListWidget::itemDoubleClicked, this, Guarded(this, &TFSqlRun::ListBox2DblClick));
    CBColumn->OnDropDown = [this] { CBColumnDropDown(); };
    // A generation starts on a choice (a list pick or Enter), never on a typed letter.
    connect(CBColumn, &QComboBox::textActivated, this, Guarded(this, &TFSqlRun::CBColumnChange));
    connect(CBColumn->lineEdit(), &QLineEdit::returnPressed, this,
            Guarded(this, &TFSqlRun::CBColumnChange));
    connect(CBoxAutoRun, &QCheckBox::clicked, this, Guarded(this, &TFSqlRun::CBoxAutoRunClick));
    connect(EAutoRun, &QLineEdit::textChanged, this, Guarded(this, &TFSqlRun::EAutoRunChange));
    connect(Timer11, &QTimer::timeout, this, Guarded(this, &TFSqlRun::Timer11Timer));
    connect(Timer12, &QTimer::timeout, this, Guarded(this, &TFSqlRun::Timer12Timer));
    connect(Timer1s1, &QTimer::timeout, this, Guarded(this, &TFSqlRun::Timer1s1Timer));
    connect(Timer1Q, &QTimer::timeout, this, Guarded(this, &TFSqlRun::Timer1QTimer));
    connect(RichEdit1, &QTextEdit::cursorPositionChanged, this,
            Guarded(this, &TFSqlRun::RichEdit1SelectionChange));
    // The line numbers scroll with the editor.
    connect(RichEdit1->verticalScrollBar(), &QScrollBar::valueChanged, RichEdit4->verticalScrollBar(),
            &QScrollBar::setValue);
    connect(SG1, &StringGridView::DblClick, this, Guarded(this, &TFSqlRun::SG1DblClick));
    connect(SG1, &StringGridView::Click, this, Guarded(this, &TFSqlRun::SG1Click));
    connect(SG1, &StringGridView::KeyPress, this, Guarded([this](const QString& t) { SG1KeyPress(t); }));
    SG1->OnSelectCell = [this](int col, int row, bool& canSelect) {
        RunGuarded([&] { SG1SelectCell(col, row, canSelect); });
    };
    auto cellAt = [this](int x, int y) {
        int col = -1, row = -1;
        SG1->MouseToCell(x, y, col, row);
        return row;
    };
    connect(SG1, &StringGridView::MouseDown, this,
            Guarded([this, cellAt](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                GridHeaderMouseDown(SG1->Grid(), cellAt(x, y));
            }));
    connect(SG1, &StringGridView::MouseMove, this,
            Guarded([this, cellAt](Qt::KeyboardModifiers, int x, int y) {
                GridHeaderMouseMove(SG1->Grid(), cellAt(x, y));
            }));
    connect(SG1, &StringGridView::MouseUp, this,
            Guarded([this, cellAt](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                GridHeaderMouseUp(SG1->Grid(), cellAt(x, y));
            }));
    // Title rows of later result sets are painted like the title row.
    SG1->OnDrawCell = [this](QPainter* painter, const QStyleOptionViewItem& option, int col, int row) {
        if (row == 0 || col == 0 || option.state.testFlag(QStyle::State_Selected)) return false;
        if (SG1->Grid().CellView(0, row).find("b@") == std::string_view::npos) return false;
        painter->fillRect(option.rect, option.palette.button());
        QFont bold = option.font;
        bold.setBold(true);
        painter->setFont(bold);
        painter->setPen(option.palette.windowText().color());
        painter->drawText(option.rect.adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::TextWordWrap,
                          Q(SG1->Grid().Cells(col, row)));
        return true;
    };
    for (QKeySequence key : {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_E)}) {
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, Guarded(this, &TFSqlRun::SBRunClick));
    }
    Timer11->start();
    Timer1s1->start();
}

std::string TFSqlRun::InstallPath(const std::string& name) const {
    std::string dir = FData ? FData->InstallDirSlot : std::string();
    return dir.empty() ? name : dir + "/" + name;
}

std::string TFSqlRun::StatusText(int panel) const {
    return StatusPanels[static_cast<size_t>(panel)]->text().toStdString();
}

void TFSqlRun::ShowWarning(const std::string& text) { AppDialogs().ShowMessage(MaskSecrets(text)); }

void TFSqlRun::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (firstShown_) return;
    firstShown_ = true;
    RunGuarded([this] {
        RichEdit1->clear();
        QStringList numbers;
        for (int i = 1; i <= 999; ++i) numbers << QString::number(i);
        RichEdit4->setPlainText(numbers.join('\n'));
        SG1->Grid().SetCells(0, 0, "#Sr");
        setOptions_.clear();
        StatusPanels[0]->setText(Q(Session().Login));
        if (FileExists(InstallPath(kSettingsFile)) && Session().TypeCode != "REP") ApplySettingsStep();
        LoadSqlHistory();
        editorReady_ = true;
        RichEdit1->setFocus();
    });
}

void TFSqlRun::closeEvent(QCloseEvent* event) {
    // A close during a run stops the run and leaves the window with what it has shown (a run that
    // does not stop is given up after the grace); the next close closes it, whether or not the run
    // has ended by then. The workbench's close has stopped and given up the run already.
    const bool leaving = ModuleWindowsClosing();
    if (catalogueRead_ && (leaving || !closeStoppedRun_)) {
        closeStoppedRun_ = true;
        catalogueRead_.reset();
        if (!leaving) {
            event->ignore();
            return;
        }
    }
    if (runInProgress_ && !closeStoppedRun_ && !leaving) {
        closeStoppedRun_ = true;
        Timer12->stop();
        CancelRun();
        event->ignore();
        return;
    }
    if (odbcRun_) {
        odbcRun_->Cancel();
        GiveUpOdbcRun([this] { PostPaneLine(GivenUpLine("The query", SinceStopAsked())); });
    }
    if (clientRun_) clientRun_->Cancel();
    ModuleWindow::closeEvent(event);
}

void TFSqlRun::StopRun() {
    if (!runInProgress_) return;
    if (cancelState_ != 1) stopAsked_ = std::chrono::steady_clock::now();
    cancelState_ = 1;
    if (odbcRun_) odbcRun_->Cancel();
    if (clientReader_) StopClientRun();
}

std::chrono::milliseconds TFSqlRun::SinceStopAsked() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopAsked_);
}

bool TFSqlRun::GiveUpOdbcRun(const std::function<void()>& said) {
    if (!odbcRun_) return false;
    // Returned meanwhile: its outcome is the run's.
    if (odbcRun_->finished()) {
        DrainOdbc();
        return false;
    }
    if (said) said();
    // Cancelled and let go: the worker ends on its own and its late rows are dropped.
    odbcRun_.reset();
    cancelState_ = 2;
    StatusPanels[1]->setText(Q(RunEndStatus(false, true, 0, lastReportedRow_)));
    FinishResultGrid(lastReportedRow_);
    runGuard_.Release();
    return true;
}

void TFSqlRun::keyPressEvent(QKeyEvent* event) { ModuleWindow::keyPressEvent(event); }

bool TFSqlRun::eventFilter(QObject* object, QEvent* event) {
    if (object == RichEdit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        completionMode_ = CompletionMode::Run;
        if (key == Qt::Key_Escape || key == Qt::Key_F8) {
            RunGuarded([&] { key == Qt::Key_Escape ? TableCompletion() : ColumnCompletion(); });
            return true;
        }
    }
    return ModuleWindow::eventFilter(object, event);
}

void TFSqlRun::ApplySettingsStep() {
    std::vector<std::string> lines;
    if (!ReadTextLines(InstallPath(kSettingsFile), lines)) return;
    const std::string& type = Session().TypeCode;
    std::optional<SqlWindowSettings> settings = FindSettings(lines, type);
    if (!settings) return;
    AppliedSettings a = ApplySettings(type, *settings);
    ApplyLook(RichEdit1, a.editorFont, a.editorFontSize, a.editorColor, a.editorBgColor);
    ApplyLook(SG1, a.gridFont, a.gridFontSize, a.gridColor, a.gridBgColor);
    setOptions_ = a.setOptions;
    rowCountCommand_ = a.rowCountCommand;
    CBoxNative->setChecked(a.native);
    separator_ = a.separator;
    ColourKeywords(a.highlight);
    WriteTextLines(InstallPath(kSetOptionsFile), setOptions_);
    if (!a.warnings.empty()) {
        std::string text;
        for (const std::string& w : a.warnings) text += (text.empty() ? "" : "\n") + w;
        ShowWarning(text);
    }
}

void TFSqlRun::SwitchRunState(const std::string& word) {
    if (word == "D") {
        Timer1Q->stop();
        Timer1s1->stop();
        SBRun->setEnabled(true);
    } else {
        Timer1s1->start();
    }
}

void TFSqlRun::SBRunClick() { Run(false); }

void TFSqlRun::AutoRun() { Run(true); }

void TFSqlRun::Run(bool fromTimer) {
    // A second start while a run still waits would share the grid and the work files: refused.
    if (runInProgress_) return;
    // Another run of the window (Generate Insert, a save) reads the grid this run would clear.
    if (RunActive()) {
        if (!fromTimer) GridChangeRefused("run the query");
        return;
    }
    // The catalogue read uses the same work files.
    if (catalogueRead_) {
        if (!fromTimer) ShowWarning("A catalogue read of this window is still running.");
        return;
    }
    // Run by the user: the window is active, so the session record holds its session. An auto-run
    // of a window in the background keeps the copy it has.
    if (!fromTimer) ReloadSession();
    std::string confirm = fromTimer ? Session().ConfirmAction : (FData ? FData->EConfirm : std::string());
    if (confirm == "Y" && AppDialogs().MessageBox("Are you sure execute query ?", "Confirm Action Warning",
                                                  dlg::kYesNo, MsgDlgType::Warning) != DialogButton::Yes) {
        return;
    }
    SwitchRunState("E");
    StatusPanels[1]->clear();
    if (FileExists(InstallPath(kSettingsChangedFile))) {
        DeleteFileIfExists(InstallPath(kSettingsChangedFile));
        ApplySettingsStep();
    }
    runFailed_ = 0;
    cancelState_ = 0;
    runInProgress_ = false;
    insertMode_ = false;
    LColumn->setText("Column Editor");
    ListBox2->hide();
    startTime_ = static_cast<long long>(std::time(nullptr));
    QTextCursor cursor = RichEdit1->textCursor();
    if (cursor.hasSelection()) {
        QString selected = cursor.selectedText().replace(QChar(0x2029), QChar('\n'));
        QApplication::clipboard()->setText(selected);
        // A soft line break is a line break, as Save writes it.
        runText_ = EditorLines(QString(selected).replace(QChar::LineSeparator, QChar('\n')));
        runWholeText_.clear();
        runFirstLine_ = RichEdit1->document()->findBlock(cursor.selectionStart()).blockNumber();
    } else {
        runText_ = EditorLines(RichEdit1->document());
        runWholeText_ = RichEdit1->toPlainText();
        runFirstLine_ = 0;
    }
    rowBatchLines_.clear();
    // The SQL may hold passwords (sp_addlogin, create user ...).
    WriteTextLines(InstallPath("wh9.qry"), runText_, kSecretFileMode);
    SBRun->setEnabled(false);
    StringGrid& grid = SG1->Grid();
    grid.Clear();
    grid.SetColCount(2);
    grid.SetRowCount(1000);
    sortKinds_.clear();
    std::vector<std::string> statements = BuildStatementList(runText_, Session().TypeCode);
    // An empty editor runs nothing (the clipboard is not a source of SQL).
    if (NothingToRun(statements)) {
        ShowWarning("NO SQL ?");
        SBRun->setEnabled(true);
        SwitchRunState("D");
        return;
    }
    SG1->SetTopRow(0);
    const std::string type = Session().TypeCode;
    const std::vector<ScriptBatch> batches = SplitBatches(statements, SqlDialectOf(type));
    firstBatchLine_ = batches.empty() ? 0 : batches.front().firstLine;
    bool native = CBoxNative->isChecked();
    // The window's session goes where its server's client entry says it is now: one connected before
    // the entry moved does not reach the old address, nor any address once the entry is gone.
    SessionCopy now = Session();
    if (FData && !(native || type == "REP")) {
        if (const Status where = SessionWhereNow(now, *FData); !where.ok()) {
            ShowWarning(where.message());
            SBRun->setEnabled(true);
            SwitchRunState("D");
            return;
        }
    }
    odbcConnStr_ = SessionConnectionString(now.ConnStr, now.TypeCode, now.Database);
    // A client's output does not say which batch a message came from: a marker between the batches
    // says it. Replication Server and sqlplus have no print.
    clientMarks_ = MarkedStatements{{}, firstBatchLine_, {}};
    clientStart_.clear();
    std::vector<std::string> setCommands;
    if (setOptions_.size() >= 7 && type != "ORA" && type != "REP" && native)
        setCommands = {setOptions_[4], setOptions_[5], setOptions_[6]};
    if (native && (type == "SYB" || type == "SQL")) {
        const std::string token = RunToken();
        if (PrintsAlone(type, setCommands)) {
            clientMarks_ = MarkBatches(statements, token);
            statements = clientMarks_.statements;
        } else if (batches.size() > 1) {
            // No marker prints: which batch a message came from is not known, and no line is guessed.
            clientMarks_.firstLine = -1;
        }
        clientStart_ = RunStartMark(token);
    }
    if (!setCommands.empty()) statements = PrependSetCommands(statements, setCommands);
    if (!clientStart_.empty()) statements = WithStartMark(statements, clientStart_);
    StatusPanels[3]->setText(Q("Duration: " + DurationText(0)));
    // Under the window's run guard: a Cancel, a close and the workbench's close stop the run, and one
    // that has not stopped within the grace is given up.
    std::string refusal;
    runGuard_ = TryBeginRun("The query", [this] { StopRun(); }, &refusal);
    if (!runGuard_) {
        ShowWarning(refusal);
        SBRun->setEnabled(true);
        SwitchRunState("D");
        return;
    }
    runGuard_.OnGiveUp([this](const std::function<void()>& said) { return GiveUpOdbcRun(said); });
    runInProgress_ = true;
    closeStoppedRun_ = false;
    Image1s1->hide();
    Animate1->show();
    Animate1->Start();
    if (native || type == "REP")
        StartClientRun(statements);
    else
        StartOdbcRun(statements);
}

void TFSqlRun::StartOdbcRun(const std::vector<std::string>& statements) {
    Timer11->start();
    lastReportedRow_ = 0;
    const std::string connStr = odbcConnStr_;
    int timeout = FData ? FData->LoginTimeout : 30;
    odbcRun_ = std::make_unique<OdbcGridRun>();
    drainPosted_ = false;
    // The run clears this callback under its lock before the window goes, and Qt drops a queued
    // call whose receiver was destroyed, so no guard pointer has to cross threads.
    odbcRun_->Start(SqlBatchWork(connStr, timeout, OdbcRunBatches(statements, Session().TypeCode)), [this] {
        if (drainPosted_.exchange(true)) return;
        PostToUiThread(this, [this] { RunGuarded([&] { DrainOdbc(); }); });
    });
}

void TFSqlRun::DrainOdbc() {
    drainPosted_ = false;
    if (!odbcRun_) return;
    bool finished = odbcRun_->finished();
    StringGrid& grid = SG1->Grid();
    int placed = lastReportedRow_;
    for (GridRowBatch& batch : odbcRun_->TakeBatches()) {
        batch.ApplyTo(grid);
        placed = std::max(placed, batch.EndRow());
    }
    // The count shows at every 1001st row, as the grid grows by a thousand.
    if (placed / 1001 != lastReportedRow_ / 1001) {
        StatusPanels[1]->setText(Q("Rows Retrieved: " + std::to_string(placed / 1001 * 1001)));
    }
    lastReportedRow_ = placed;
    if (finished) EndOdbcRun();
}

void TFSqlRun::EndOdbcRun() {
    GridRunSummary summary = odbcRun_->Summary();
    for (GridRowBatch& batch : odbcRun_->TakeBatches()) batch.ApplyTo(SG1->Grid());
    odbcRun_.reset();
    for (const std::string& text : summary.connectErrors) ShowWarning("Error:1 > " + text);
    runFailed_ = summary.resultState;
    if (summary.cancelled) cancelState_ = 2;
    sortKinds_ = ResultSortKinds(summary.resultColumns);
    StringGrid& grid = SG1->Grid();
    for (size_t k = 0; k < summary.setStartRows.size(); ++k) {
        grid.SetCells(0, summary.setStartRows[k], "b@" + std::to_string(k + 1));
    }
    int finalRows = summary.nextRow;
    rowBatchLines_ = RowBatchLines(summary.batchRows, finalRows, firstBatchLine_);
    int nextRow = summary.nextRow == 0 ? 1 : summary.nextRow;
    StatusPanels[1]->setText(
        Q(RunEndStatus(runFailed_ == 1, cancelState_ == 2, summary.errors.size(), nextRow - 1)));
    ReportRunErrors(summary.errors);
    FinishResultGrid(finalRows);
    runInProgress_ = false;
    if (runFailed_ != 1) SaveRunToHistory();
    runGuard_.Release();
}

std::string RunEndStatus(bool failed, bool cancelled, size_t errors, int rows) {
    // A cancel or a failure must not read as an empty result.
    if (cancelled) return "Cancelled";
    if (failed) {
        if (errors == 0) return "Run Failed";
        return "Run Failed: " + std::to_string(errors) + (errors == 1 ? " error" : " errors");
    }
    return "Rows Affected: " + std::to_string(rows);
}

void TFSqlRun::ReportRunErrors(const std::vector<std::string>& errors) {
    if (errors.empty()) return;
    StringList lines{"mesg9"};
    for (const std::string& e : errors) lines.Add(MaskSecrets(e));
    PostCommandFile(lines);
}

void TFSqlRun::StartClientRun(std::vector<std::string> statements) {
    Timer11->start();
    const SessionCopy& s = Session();
    const std::optional<ClientLogin> login = FData ? SessionClientLogin(s, *FData) : std::nullopt;
    if (!login) {
        runFailed_ = 1;
        runInProgress_ = false;
        FinishResultGrid(0);
        runGuard_.Release();
        ShowWarning("No command-line client for the server type '" + s.TypeCode + "'.");
        return;
    }
    const ClientKind kind = login->kind;
    std::vector<std::string> script =
        NativeRunScript(statements, kind, s.WorkOutFile, separator_, s.Database, rowCountCommand_, login->version);
    ClientScriptOptions options;
    options.scriptFile = s.WorkSqlFile;
    options.outputFile = s.WorkOutFile;
    options.separator = separator_;
    options.headings = true;
    NativeClientRun::Request request;
    request.invocation = ClientScriptCommand(*login, options);
    request.workDir = FData ? FData->InstallDirSlot : std::string();
    request.scriptFile = s.WorkSqlFile;
    request.script = std::move(script);
    request.outputFile = s.WorkOutFile;
    request.switchLines = NativeRunSwitchLines(kind, s.Database, login->version);
    request.switchFilter = RunScriptFilter(kind, separator_);
    request.server = login->server;
    request.serverKind = kind;
    clientReader_ = std::make_unique<ClientGridReader>(kind, separator_);
    clientReader_->SetStartMark(clientStart_);
    clientReader_->SetBatchMarks(clientMarks_.firstLine, clientMarks_.marks);
    clientOutput_.Reset(InstallPath(s.WorkOutFile));
    // A client still being stopped is handed to the new run, which starts once it has gone.
    clientRun_ = std::make_unique<NativeClientRun>(std::move(request), std::move(clientRun_));
    Timer1Q->start(200);
}

void TFSqlRun::Timer1QTimer() {
    if (!clientReader_) {
        // After a cancel the run is over; the client being ended is let go once it is gone.
        if (clientRun_ && clientRun_->Done()) clientRun_.reset();
        if (!clientRun_) Timer1Q->stop();
        return;
    }
    if (cancelState_ == 1) {
        StopClientRun();
        return;
    }
    // The client's end is read before its output: a look at the file after the end reads it whole.
    const bool done = clientRun_->Done();
    // A bounded slice per tick: between slices the event loop paints and handles Cancel and Close,
    // however much output waits.
    constexpr size_t kLinesPerTick = 2000;
    const ClientOutputSlices::Slice slice = clientOutput_.Next(done, clientRun_->Started(), kLinesPerTick);
    clientReader_->Consume(slice.lines, slice.count, SG1->Grid());
    StatusPanels[1]->setText(Q("Rows Retrieved: " + std::to_string(clientReader_->NextRow())));
    if (clientOutput_.whole()) {
        EndClientRun();
    } else {
        Timer1Q->start(clientOutput_.pending() || done ? 0 : 200);
    }
}

void TFSqlRun::StopClientRun() {
    // The worker terminates the client (then kills it); the rows shown so far stay and the run
    // ends now, without waiting for the client.
    clientRun_->Cancel();
    cancelState_ = 2;
    EndClientRun();
}

void TFSqlRun::EndClientRun() {
    Timer1Q->stop();
    std::unique_ptr<ClientGridReader> reader = std::move(clientReader_);
    clientOutput_.Reset({});
    bool done = clientRun_->Done();
    std::string warning;
    // The output's error lines reach the grid; a client that failed otherwise (did not start, exit
    // code, signal, its own error on the console) is told in a box.
    if (done && cancelState_ == 0 && !clientRun_->Result().cancelled) {
        const ClientRunResult& result = clientRun_->Result();
        if (ClientRunFailed(result)) runFailed_ = 1;
        if (!result.status || !result.errorLines.empty()) warning = ClientFailureText(result);
    }
    bool failed = reader->failed() || runFailed_ == 1 || (done && clientRun_->Result().error);
    runFailed_ = failed ? 1 : 0;
    if (done) clientRun_.reset();
    SwitchRunState("D");
    runInProgress_ = false;
    reader->Finish(SG1->Grid());
    rowBatchLines_ = RowBatchLines(reader->batchRows(), reader->NextRow(), firstBatchLine_);
    std::string count = reader->countText();
    if (cancelState_ == 2) count = "Cancelled";
    StatusPanels[1]->setText(Q(count.empty() ? std::string(" ") : count));
    StatusPanels[3]->setText(
        Q("Duration: " + DurationText(static_cast<long long>(std::time(nullptr)) - startTime_)));
    if (runFailed_ == 0) SaveRunToHistory();
    FinishResultGrid(reader->NextRow());
    // A cancelled client may take its grace time to end: the timer lets it go once it has.
    if (clientRun_) Timer1Q->start(200);
    runGuard_.Release();
    // Last: the message box runs events, and nothing of the window is used after it.
    if (!warning.empty()) ShowWarning(warning);
}

void TFSqlRun::FinishResultGrid(int rowCount) {
    StatusPanels[2]->setText("Resizing Column Width....");
    FinishGridLayout(SG1->Grid(), rowCount);
    SG1->Model()->Flush();
    SBRun->setEnabled(true);
    StatusPanels[4]->setText(Q("RunDate: " + DateTimeToStr(Now())));
    StatusPanels[3]->setText(
        Q("Duration: " + DurationText(static_cast<long long>(std::time(nullptr)) - startTime_)));
    StatusPanels[2]->setText(" ");
    runInProgress_ = false;
    SwitchRunState("D");
    // Here, at the run's end on both paths, the grid holds every row a client sent late too.
    KeepResultSet();
    Animate1->Stop();
    Animate1->hide();
    Image1s1->show();
}

void TFSqlRun::SBCancelClick() {
    cancelState_ = 0;
    // A save of the grid is the window's run too.
    if (runInProgress_ || RunActive()) {
        if (AppDialogs().MessageBox("Are you sure, Cancel Query ? ", "Warning", dlg::kYesNo,
                                    MsgDlgType::Warning) == DialogButton::No) {
            return;
        }
        // Through the window's run state, which gives up a run that has not stopped within the grace.
        CancelRun();
        return;
    }
    CloseFrame();
}

bool TFSqlRun::WaitRunEnded(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (runInProgress_ && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (clientReader_) Timer1QTimer();
    }
    return !runInProgress_;
}

void TFSqlRun::SaveRunToHistory() {
    // A cancelled run is no success.
    if (runFailed_ == 1 || cancelState_ == 2) return;
    std::string file = HistoryFileName(Session().TypeCode);
    if (file.empty()) return;
    std::string separator =
        HistorySeparatorLine(Session().TypeCode, Session().Server, Session().Database, Session().Login,
                             StatusText(1), StatusText(3), DateTimeToStr(Now()));
    bool added = false;
    std::vector<std::string> entries;
    Status status = AppendHistoryEntry(InstallPath(file), runText_, separator, entries, added);
    if (!status) {
        ShowWarning(status.message());
        return;
    }
    history_ = entries;
    historyPosition_ = static_cast<int>(history_.size());
    if (!history_.empty()) SBPrev->setEnabled(true);
    // The text run whole is kept in the history now: closing the window loses nothing.
    if (!runWholeText_.isEmpty() && RichEdit1->toPlainText() == runWholeText_) MarkTextKept(RichEdit1);
}

void TFSqlRun::LoadSqlHistory() {
    std::string file = HistoryFileName(Session().TypeCode);
    history_.clear();
    historyPosition_ = 0;
    if (file.empty()) return;
    HistoryFile loaded;
    Status status = LoadHistoryFile(InstallPath(file), loaded);
    if (!status) {
        ShowWarning(status.message());
        return;
    }
    history_ = loaded.entries;
    SetEditorLines(loaded.editorLines);
    historyPosition_ = static_cast<int>(history_.size());
    if (!history_.empty()) {
        SBPrev->setEnabled(true);
        SBNext->setEnabled(false);
    }
}

void TFSqlRun::SetEditorLines(const std::vector<std::string>& lines) {
    QStringList text;
    for (const std::string& line : lines) text << Q(line);
    RichEdit1->setPlainText(text.join('\n'));
}

void TFSqlRun::ShowHistoryEntry() {
    SetEditorLines(HistoryEntryLines(history_[static_cast<size_t>(historyPosition_ - 1)]));
}

void TFSqlRun::SBPrevClick() {
    // The entry replaces the editor's text and its Undo: typed text nobody ran or saved is asked for.
    const bool shows = historyPosition_ - 1 > 0 && historyPosition_ - 1 <= HistoryCount();
    if (shows && !ConfirmDropText(this, RichEdit1)) return;
    editorReady_ = false;
    --historyPosition_;
    if (historyPosition_ > 0 && historyPosition_ <= HistoryCount()) {
        SBPrev->setEnabled(true);
        SBNext->setEnabled(true);
        ShowHistoryEntry();
        if (historyPosition_ == 1) SBPrev->setEnabled(false);
    } else if (historyPosition_ < 0) {
        historyPosition_ = 0;
    }
    editorReady_ = true;
}

void TFSqlRun::SBNextClick() {
    const bool shows = historyPosition_ + 1 <= HistoryCount() && historyPosition_ + 1 > 0;
    if (shows && !ConfirmDropText(this, RichEdit1)) return;
    editorReady_ = false;
    ++historyPosition_;
    if (historyPosition_ <= HistoryCount() && historyPosition_ > 0) {
        SBPrev->setEnabled(true);
        SBNext->setEnabled(true);
        ShowHistoryEntry();
        if (historyPosition_ == HistoryCount()) SBNext->setEnabled(false);
    } else if (historyPosition_ > HistoryCount()) {
        historyPosition_ = HistoryCount();
    }
    editorReady_ = true;
}

void TFSqlRun::SBClearHistClick() {
    bool dayFirst = FData && FData->DateOrderSlot == "d";
    SetShortDateFormat(ShortDateFormatFor(dayFirst ? "d" : "m"));
    std::string suffix = HistoryArchiveSuffix(DateToStr(Now()), dayFirst);
    if (AppDialogs().MessageBox("Are you sure, Remove History ?", "Warning", dlg::kYesNo,
                                MsgDlgType::Warning) != DialogButton::Yes) {
        return;
    }
    std::string file = HistoryFileName(Session().TypeCode);
    if (!file.empty() && FileExists(InstallPath(file))) {
        Status status = ArchiveHistoryFile(InstallPath(file), suffix);
        if (!status) ShowWarning(status.message());
        history_.clear();
        historyPosition_ = 0;
    }
    SBPrev->setEnabled(false);
    SBNext->setEnabled(false);
}

void TFSqlRun::PMHist1Click() {
    // Written from its own buffer: the run text stays what the history records.
    WriteTextLines(InstallPath("histfile9"), {"HistFile", HistoryFileName(Session().TypeCode)});
    if (FData) FData->CommandSlot.Post("ShowBEdit");
}

void TFSqlRun::SBHelpClick() {
    WriteTextLines(InstallPath("help9.txt"), {"DBMS", "SQL"});
    if (FData) FData->CommandSlot.Post("ShowHelp");
}

void TFSqlRun::SBCustClick() {
    if (FData) FData->CommandSlot.Post("ShowSQLCustomize");
}

void TFSqlRun::SBQAddClick() {
    if (runText_.empty() || runFailed_ == 1 || cancelState_ == 2) {
        ShowWarning("Only Successfully Executed Query can be Added to the Brisa Universe");
        return;
    }
    if (FData) FData->CommandSlot.Post("ShowWHAdd");
}

void TFSqlRun::SBQSelectClick() {
    if (FData) FData->CommandSlot.Post("ShowWHSelect");
}

void TFSqlRun::SG1DblClick() {
    StringGrid& grid = SG1->Grid();
    if (selRow_ == 0 && selCol_ > 0) {
        if (GridChangeRefused("sort the rows")) return;
        SortableGridState state;
        state.SelectedCol = selCol_;
        state.SelectedRow = selRow_;
        state.SortToggle = sortCount_;
        GridSortOptions options;
        options.kinds = sortKinds_;
        StartGridSortFrom(*this, *SG1, state, options, [this](const GridSortDone& d) {
            sortCount_ = d.state.SortToggle;
            // Each row keeps the batch it came from.
            std::vector<int> lines = rowBatchLines_;
            for (size_t i = 0; i < d.arranged.size(); ++i) {
                const size_t from = static_cast<size_t>(d.arranged[i]);
                if (i + 1 < lines.size() && from < rowBatchLines_.size()) lines[i + 1] = rowBatchLines_[from];
            }
            rowBatchLines_ = std::move(lines);
        });
    } else if (runFailed_ == 1) {
        const size_t row = static_cast<size_t>(std::max(selRow_, 0));
        int line = ErrorEditorLine(grid.Cells(selCol_, selRow_), runFirstLine_,
                                   row < rowBatchLines_.size() ? rowBatchLines_[row] : firstBatchLine_);
        QTextBlock block = RichEdit1->document()->findBlockByNumber(line - 1);
        if (line > 0 && block.isValid()) {
            QTextCursor cursor(block);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            RichEdit1->setTextCursor(cursor);
        }
    }
    grid.SetFixedRows(1);
}

void TFSqlRun::SG1KeyPress(const QString& text) {
    if (text.isEmpty() || !text[0].isPrint()) return;
    char key = text.toStdString()[0];
    // This window scrolls to the top only while the search has not gone past the first row.
    SearchGridByKey(
        SG1->Grid(), searchCol_, searchPosition_, key, visibleRows_,
        [this] {
            if (searchPosition_ <= 1) SG1->SetTopRow(0);
        },
        [this] { SG1->SetTopRow(SG1->TopRow() + 1); });
}

void TFSqlRun::SG1SelectCell(int col, int row, bool&) {
    selCol_ = col;
    selRow_ = row;
    searchCol_ = col;
    searchPosition_ = 0;
    SG1->Grid().SetFixedRows(1);
}

void TFSqlRun::SG1Click() {
    selectAll_ = false;
    CmpResult1->setEnabled(CBoxMulti->isChecked());
}

void TFSqlRun::SelectAll1Click() {
    StringGrid& grid = SG1->Grid();
    selectAll_ = !selectAll_;
    if (selectAll_)
        SG1->SetSelection({1, 1, grid.ColCount() - 1, grid.RowCount() - 1});
    else
        SG1->SetSelection({1, 1, 1, 1});
}

void TFSqlRun::SelectCurCell1Click() {
    SG1->SetSelection({searchCol_, 1, searchCol_, SG1->Grid().RowCount() - 1});
}

void TFSqlRun::Timer11Timer() {
    if (runInProgress_) {
        StatusPanels[3]->setText(
            Q("Duration: " + DurationText(static_cast<long long>(std::time(nullptr)) - startTime_)));
    }
    std::vector<std::string> lines;
    // While the window runs something the request waits: another SQL window, or this one once the run
    // has ended, takes it.
    if (FileExists(InstallPath("childinsert9")) && !RunActive()) {
        ReadTextLines(InstallPath("childinsert9"), lines);
        // The request is consumed even when its file cannot be read, so it fails once, not every tick.
        DeleteFileIfExists(InstallPath("childinsert9"));
        // Decoded as File > Open decodes a file, off the window's thread: a Latin-1 script keeps its
        // letters.
        if (lines.empty())
            ShowWarning("childinsert9 names no file");
        else
            StartInsertAtCaret(*this, RichEdit1, lines[0], false, [this](const Status& inserted) {
                if (!inserted) ShowWarning(inserted.message());
            });
    }
    if (FileExists(InstallPath("openfile9")) && ReadTextLines(InstallPath("openfile9"), lines)) {
        StatusPanels[4]->setText(lines.empty() ? QString() : Q(lines[0]));
        DeleteFileIfExists(InstallPath("openfile9"));
    }
    if (FileExists(InstallPath("BOL9")) && ReadTextLines(InstallPath("BOL9"), lines)) {
        DeleteFileIfExists(InstallPath("BOL9"));
        std::string prefix = lines.empty() ? std::string() : SubString(lines[0], 5, 1 << 30);
        std::vector<std::string> editor = EditorLines(RichEdit1->document());
        for (std::string& line : editor) line = prefix + line;
        SetEditorLines(editor);
    }
}

void TFSqlRun::CBoxAutoRunClick() {
    bool on = CBoxAutoRun->isChecked();
    EAutoRun->setVisible(on);
    LAutoRun->setVisible(on);
    if (!on) {
        Timer12->stop();
        return;
    }
    int seconds = 0;
    if (!TryStrToInt(Trim(EAutoRun->text().toStdString()), seconds)) {
        ShowWarning("'" + EAutoRun->text().toStdString() + "' is not a valid integer value");
        return;
    }
    Timer12->setInterval(AutoRunIntervalMs(seconds));
    if (seconds > 0) Timer12->start();
}

void TFSqlRun::EAutoRunChange() {
    int seconds = 0;
    // While the user retypes the number the text may be empty: the interval stays as it was.
    if (!TryStrToInt(Trim(EAutoRun->text().toStdString()), seconds)) return;
    // An interval of 0 would fire at every turn of the event loop: the timer rests instead.
    if (seconds <= 0) {
        Timer12->stop();
        return;
    }
    Timer12->setInterval(AutoRunIntervalMs(seconds));
    if (CBoxAutoRun->isChecked() && !Timer12->isActive()) Timer12->start();
}

void TFSqlRun::Timer12Timer() {
    if (runInProgress_) return;
    int seconds = 0;
    if (!TryStrToInt(Trim(EAutoRun->text().toStdString()), seconds)) {
        ShowWarning("'" + EAutoRun->text().toStdString() + "' is not a valid integer value");
        return;
    }
    if (seconds <= 0) {
        Timer12->stop();
        return;
    }
    Timer12->setInterval(AutoRunIntervalMs(seconds));
    AutoRun();
}

void TFSqlRun::Timer1s1Timer() {
    if (!FData || FData->SettingsChangedSlot != "2") return;
    FData->SettingsChangedSlot.clear();
    if (!FileExists(InstallPath(kSettingsFile)) || Session().TypeCode == "REP") return;
    ApplySettingsStep();
}

void TFSqlRun::SBHighLightClick() {
    // Colours the whole text now, and keeps colouring while this window lives.
    ColourKeywords(true);
}

void TFSqlRun::ColourKeywords(bool on) {
    // While colouring is off the editor has no highlighter: one that colours nothing would still
    // visit every line of every text set, tens of thousands of them after Generate Insert.
    if (!on) {
        delete highlighter_;  // takes its colours off the text
        highlighter_ = nullptr;
        return;
    }
    if (!highlighter_) highlighter_ = new SqlHighlighter(RichEdit1->document());
    highlighter_->rehighlight();
}

void TFSqlRun::RichEdit1SelectionChange() {
    if (!editorReady_) return;
    QTextCursor cursor = RichEdit1->textCursor();
    int line = cursor.blockNumber();
    int column = cursor.positionInBlock();
    StatusPanels[2]->setText(Q("Line: " + std::to_string(line + 1) + " , " + std::to_string(column + 1)));
    RichEdit4->verticalScrollBar()->setValue(RichEdit1->verticalScrollBar()->value());
}

// ------------------------------------------------------------------ INSERT generator, column editor

bool TFSqlRun::StartCatalogueRead(const std::vector<std::string>& statements,
                                  std::function<void(const ClientRunResult&)> done) {
    if (runInProgress_ || catalogueRead_) return false;
    const SessionCopy& s = Session();
    const std::optional<ClientLogin> login = FData ? SessionClientLogin(s, *FData) : std::nullopt;
    if (!login) {
        ShowWarning("No command-line client for the server type '" + s.TypeCode + "'.");
        return false;
    }
    const ClientKind kind = login->kind;
    ClientScriptRequest request;
    request.login = *login;
    request.statements = statements;
    request.scriptFile = s.WorkSqlFile;
    request.outputFile = s.WorkOutFile;
    // The framing quotes the name for the kind and the login's version.
    const std::string database = kind == ClientKind::Oracle ? std::string() : s.Database;
    request.database = database;
    request.separator = separator_;
    // No row limit: a "set rowcount" would cut the lists.
    ScriptFraming framing = RunScriptFraming(kind, s.WorkOutFile, false, database);
    framing.separator = separator_;
    framing.terminateOnlyWhenOpen = true;
    request.framing = framing;
    request.filter = RunScriptFilter(kind, separator_);
    request.readsOnly = true;
    ClientRunOptions options;
    options.workDir = FData ? FData->InstallDirSlot : std::string();
    catalogueRead_ = std::make_unique<CatalogueRead>(std::move(request), options, this,
                                                     [this, done](const ClientRunResult& result) {
                                                         catalogueRead_.reset();
                                                         closeStoppedRun_ = false;
                                                         RunGuarded([&] { done(result); });
                                                     });
    return true;
}

bool TFSqlRun::WaitCatalogueRead(int ms) {
    QElapsedTimer timer;
    timer.start();
    const auto waiting = [this] { return catalogueRead_ || insertBuild_.Running(); };
    while (waiting() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return !waiting();
}

namespace {

// The client's output with its error lines, else the run's failure.
std::string ReadFailure(const ClientRunResult& result) { return ClientFailureText(result); }

}  // namespace

void TFSqlRun::GenInsClick() {
    LColumn->setText("Select Table");
    LColumn->show();
    CBColumn->show();
    insertMode_ = true;
}

void TFSqlRun::CBColumnDropDown() {
    if (!insertMode_) return;
    // The list that has just arrived drops down without a second read.
    if (tablesLoaded_) {
        tablesLoaded_ = false;
        return;
    }
    CBColumn->clear();
    const std::vector<std::string> tables =
        InsertTableListQuery(Session().TypeCode, VersionNumber(Session().Version));
    StartCatalogueRead(tables, [this](const ClientRunResult& result) {
        if (!result.status.ok() || result.error) return ShowWarning(ReadFailure(result));
        const QString text = CBColumn->currentText();
        AddItems(CBColumn, InsertTableNames(result.lines));
        CBColumn->setEditText(text);
        if (CBColumn->isVisible()) {
            tablesLoaded_ = true;
            CBColumn->showPopup();
        }
    });
}

void TFSqlRun::CBColumnChange() {
    const std::string chosen = CBColumn->currentText().toStdString();
    if (!insertMode_) {
        // The column editor: an F8 item reads name " ; " type.
        const size_t semi = chosen.find(';');
        if (semi == std::string::npos) return;
        QTextCursor cursor = RichEdit1->textCursor();
        cursor.movePosition(QTextCursor::EndOfBlock);
        cursor.insertText(Q(Trim(chosen.substr(0, semi))));
        RichEdit1->setTextCursor(cursor);
        return;
    }
    const auto [owner, table] = SplitInsertTableChoice(chosen);
    if (table.empty()) return;
    if (insertBuild_.Running()) return RefuseSecondInsertBuild();
    const std::string type = Session().TypeCode;
    const int version = VersionNumber(Session().Version);
    StartCatalogueRead(
        InsertColumnQuery(type, "", owner, table, version),
        [this, owner, table, type, version](const ClientRunResult& result) {
            if (!result.status.ok() || result.error) return ShowWarning(ReadFailure(result));
            GenerateInserts(type, version, owner, table, ParseInsertCatalogue(type, result.lines, separator_));
        });
}

void TFSqlRun::RefuseSecondInsertBuild() {
    ShowWarning("Generate Insert is still building the statements for " + insertBuildTable_ +
                "; wait for it to end or cancel it.");
}

void TFSqlRun::GenerateInserts(const std::string& type, int version, const std::string& owner,
                               const std::string& table, InsertCatalogue catalogue) {
    if (insertBuild_.Running()) return RefuseSecondInsertBuild();
    const StringGrid& grid = SG1->Grid();
    const size_t rows = grid.RowCount() > 1 ? static_cast<size_t>(grid.RowCount() - 1) : 0;
    std::string file;
    if (InsertsGoToFile(rows)) {
        FileRequest request;
        request.kind = FileDialogKind::Save;
        request.title = "Generate Insert: the statements of " + std::to_string(rows) +
                        " rows go to a file (an editor takes " + std::to_string(kInsertRowsForEditor) + ")";
        request.filter = "SQL files (*.sql)|*.sql|All files (*.*)|*.*";
        request.defaultExt = "sql";
        request.initialDir = FData ? FData->InstallDirSlot : std::string();
        request.fileName = SafeExportFileName(table) + ".sql";
        std::vector<std::string> files;
        if (!AppDialogs().AskSaveFile(request, files) || files.empty()) return;
        file = files.front();
        // Proposed in the install directory after the table: never over a file of the program's.
        if (Status own = CheckNotInstallOwnFile(file, request.initialDir); !own)
            return ShowWarning("The statements are not written: " + own.message() + " Nothing was written.");
    }
    // The worker reads a copy of the rows as they stood when asked, in the order shown, which the
    // window takes a piece at a time between its events (the run guard keeps the grid as it is
    // meanwhile: a sort or a run is refused); the worker waits for it whole.
    auto rowsShown = std::make_shared<StringGrid>(0, 0);
    auto copied = std::make_shared<InsertRowsCopied>();
    auto stop = std::make_shared<WorkerStop>();
    auto rowsDone = std::make_shared<std::atomic<int>>(0);
    auto work = [type, version, owner, table, catalogue = std::move(catalogue), file, rowsShown, copied,
                 rowsDone, hold = insertBuildHold_](WorkerStop& stop) {
        InsertBuild build;
        build.file = file;
        if (!copied->Wait(stop)) {
            build.status = Status::Error("Generate Insert was stopped before its rows were read.");
            return build;
        }
        std::optional<FileWrittenWhole> out;
        if (!file.empty()) {
            out.emplace(file);
            if (build.status = out->Begin(); !build.status.ok()) return build;
        }
        Status written = Status::Ok();
        build.status = GenerateInsertStatements(
            type, version, owner, table, catalogue, *rowsShown, build.text,
            [&](int row, std::string& text) {
                rowsDone->store(row);
                if (hold) hold(row);
                if (stop.Requested()) return false;
                if (!out || text.empty()) return true;
                written = out->Append(text);
                text.clear();
                return written.ok();
            },
            !file.empty());
        if (!written.ok())
            build.status = written;
        else if (build.status.ok() && out)
            build.status = out->Commit();
        return build;
    };
    std::string refusal;
    if (!insertBuild_.Start(
            *this, "Generate Insert", std::move(work),
            [this](RunOutcome<InsertBuild>&& outcome) { EndInsertBuild(std::move(outcome)); }, &refusal,
            stop)) {
        ShowWarning(refusal);
        return;
    }
    insertBuildTable_ = table;
    insertRowsDone_ = rowsDone;
    insertRowsTotal_ = grid.RowCount();
    insertStatusBefore_ = StatusPanels[1]->text();
    insertCopy_ = {rowsShown, copied, stop, 0};
    CopyInsertRows();
    ShowInsertProgress();
    insertProgress_->start();
}

bool TFSqlRun::InsertRowsCopied::Wait(const WorkerStop& stop) {
    std::unique_lock lock(mutex);
    // The stop sets a flag only: looked at between waits.
    while (!whole) {
        if (stop.Requested()) return false;
        done.wait_for(lock, std::chrono::milliseconds(50));
    }
    return !stop.Requested();
}

void TFSqlRun::CopyInsertRows() {
    InsertCopy& c = insertCopy_;
    if (!c.rows) return;
    if (c.stop->Requested()) {
        insertCopy_ = {};
        return;
    }
    // A piece of rows at a time for about as long as a frame, the rest from the event loop.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(10);
    const StringGrid& grid = SG1->Grid();
    do {
        c.next = c.rows->CopyCellsFrom(grid, c.next, 1000);
    } while (c.next < grid.RowCount() && std::chrono::steady_clock::now() < until);
    if (c.next < grid.RowCount()) {
        QTimer::singleShot(0, this, [this] { CopyInsertRows(); });
        return;
    }
    {
        std::lock_guard lock(c.copied->mutex);
        c.copied->whole = true;
    }
    c.copied->done.notify_all();
    insertCopy_ = {};
}

void TFSqlRun::ShowInsertProgress() {
    if (!insertRowsDone_) return;
    const int rows = std::max(insertRowsTotal_ - 1, 0);
    const bool reading = insertCopy_.rows != nullptr;
    const int done = std::min(reading ? insertCopy_.next : insertRowsDone_->load(), rows);
    StatusPanels[1]->setText(Q("Generate Insert: " + std::string(reading ? "reading row " : "row ") +
                               std::to_string(done) + " of " + std::to_string(rows)));
}

void TFSqlRun::EndInsertBuild(RunOutcome<InsertBuild>&& outcome) {
    insertProgress_->stop();
    insertRowsDone_.reset();
    insertCopy_ = {};
    StatusPanels[1]->setText(insertStatusBefore_);
    if (outcome.closing) return;
    InsertBuild& build = outcome.result;
    // A file put in place before the stop arrived is there: said as written.
    const bool written = !outcome.givenUp && outcome.failure.empty() && build.status.ok();
    if (outcome.cancelled && !(written && !build.file.empty())) {
        StatusPanels[1]->setText("Generate Insert cancelled");
        return;
    }
    if (!outcome.failure.empty()) return ShowWarning(outcome.failure);
    if (!build.status.ok()) return ShowWarning(build.status.message());
    if (!build.file.empty())
        ShowWarning("The statements were saved to the file " + build.file);
    else
        AppendToEditor(build.text);
    LColumn->hide();
    CBColumn->hide();
}

void TFSqlRun::AppendToEditor(const std::string& added) {
    // The whole text is built first and converted once, and the document is refilled with it in one
    // edit that leaves what setPlainText leaves: the caret at the start, nothing to undo or to save.
    // Every paragraph takes the indent from the first as it is made, and the document counts as new,
    // so the editor lays out a screen of it at once and the rest in steps while the window answers;
    // indented afterwards, as a change of its own, every line was laid out before the window could
    // answer.
    QTextDocument* doc = RichEdit1->document();
    const QString text = TextFollowedBy(RichEdit1->toPlainText(), added);
    const QTextCharFormat format = RichEdit1->textCursor().charFormat();
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor fill(doc);
    fill.beginEditBlock();
    doc->clear();
    fill.setBlockFormat(paragraphIndent_);
    fill.insertText(text, format);
    // The insert took the editor's caret to the end: it goes back to the start before anything is
    // laid out, or the editor would lay out every line to find where the caret was.
    RichEdit1->setTextCursor(QTextCursor(doc));
    fill.endEditBlock();
    doc->setUndoRedoEnabled(undo);
    doc->setModified(false);
    RichEdit1->ensureCursorVisible();
}

// ------------------------------------------------------------------------- completion, editing aids

void TFSqlRun::TableCompletion() {
    ReloadSession();
    QTextCursor cursor = RichEdit1->textCursor();
    const std::string fragment = CompletionFragment(cursor.block().text().toStdString());
    if (fragment.empty()) return;
    completionFragment_ = fragment;
    completionBlock_ = cursor.blockNumber();
    completionMode_ = CompletionMode::Table;
    StartCatalogueRead(TableCompletionQuery(Session().TypeCode, fragment),
                       [this](const ClientRunResult& result) { ShowCompletion(result); });
}

void TFSqlRun::ColumnCompletion() {
    ReloadSession();
    completionMode_ = CompletionMode::Column;
    QTextCursor cursor = RichEdit1->textCursor();
    const QString line = cursor.block().text();
    completionBlock_ = cursor.blockNumber();
    completionColumn_ = cursor.positionInBlock();
    const ColumnTarget target = ColumnCompletionTarget(line.mid(completionColumn_).toStdString());
    const int version = VersionNumber(Session().Version);
    const std::vector<std::string> query = ColumnCompletionQuery(Session().TypeCode, version, target);
    if (query.empty() || target.table.empty()) return;
    StartCatalogueRead(query, [this](const ClientRunResult& result) { ShowCompletion(result); });
}

void TFSqlRun::ShowCompletion(const ClientRunResult& result) {
    // An error of the client is no list of names.
    if (!result.status.ok() || result.error) return ShowWarning(ReadFailure(result));
    const std::vector<std::string> items = CompletionItems(result.lines);
    ListBox2->clear();
    CBColumn->clear();
    for (const std::string& item : items) {
        ListBox2->addItem(Q(item));
        CBColumn->addItem(Q(item));
    }
    CBColumn->setEditText({});
    ListBox2->show();
}

void TFSqlRun::ListBox2DblClick() {
    std::vector<std::string> chosen;
    for (int i = 0; i < ListBox2->count(); ++i) {
        if (ListBox2->item(i)->isSelected()) chosen.push_back(ListBox2->item(i)->text().toStdString());
    }
    QTextBlock block = RichEdit1->document()->findBlockByNumber(completionBlock_);
    if (block.isValid()) {
        const CompletionEdit edit = InsertListItemIntoEditor(
            completionMode_, block.text().toStdString(), completionColumn_, completionFragment_, chosen);
        if (edit.changed) {
            QTextCursor cursor(block);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            cursor.insertText(Q(edit.line));
            RichEdit1->setTextCursor(cursor);
        }
    }
    ListBox2->hide();
    RichEdit1->setFocus();
}

void TFSqlRun::GoToLine1Click() {
    std::string answer = "2";
    if (!AppDialogs().InputQuery("Enter Line# ", "Enter Line# ", answer)) return;
    int line = 0;
    if (!TryStrToInt(Trim(answer), line)) return ShowWarning("Invalid Line #");
    QTextBlock block = RichEdit1->document()->findBlockByNumber(line - 1);
    QTextCursor cursor = RichEdit1->textCursor();
    if (line < 1 || !block.isValid()) {
        cursor.clearSelection();
        RichEdit1->setTextCursor(cursor);
        return;
    }
    cursor.setPosition(block.position());
    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    RichEdit1->setTextCursor(cursor);
}

void TFSqlRun::SBToggleClick() {
    // Editor at the left, 500 wide; then back at the top, 200 high.
    const bool toLeft = Splitter1->orientation() == Qt::Vertical;
    Splitter1->setOrientation(toLeft ? Qt::Horizontal : Qt::Vertical);
    const int total = toLeft ? Splitter1->width() : Splitter1->height();
    const int first = toLeft ? 500 : 200;
    Splitter1->setSizes({first, std::max(total - first, 1)});
}

// ------------------------------------------------------------------ kept result sets, comparison

void TFSqlRun::KeepResultSet() {
    if (!CBoxMulti->isChecked()) {
        for (QMdiSubWindow* sub : extraGrids_) delete sub;
        extraGrids_.clear();
        extraStatements_.clear();
        MultiArea->hide();
        SG1->show();
        return;
    }
    SG1->hide();
    MultiArea->show();
    const StringGrid& from = SG1->Grid();
    auto* view = new StringGridView;
    view->setObjectName("SG1");
    view->setFont(SG1->font());
    view->SetColSizing(true);
    StringGrid& to = view->Grid();
    to.BeginUpdate();
    to.SetDefaultRowHeight(19);
    // Rows copied as stored, a block each: no cell is read out and written again.
    to.CopyCellsFrom(from, 0, from.RowCount());
    for (int col = 0; col < from.ColCount(); ++col) to.SetColWidths(col, from.ColWidths(col));
    to.EndUpdate();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& p) { PopupMenu20->popup(view->viewport()->mapToGlobal(p)); });
    QMdiSubWindow* sub = MultiArea->addSubWindow(view);
    // Ctrl+W in a kept result saves it, as in the window's own grid.
    KeepFrameKeysApart(sub);
    // Closing one by hand hides it; the next run with the box cleared frees them all.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setWindowTitle(Q(ExtraGridCaption(Session().Server, Session().Database, ExtraGridCount())));
    sub->showMaximized();
    extraGrids_.push_back(sub);
    extraStatements_[view] = runText_;
}

std::vector<std::string> TFSqlRun::ResultStatement(const QWidget* grid) const {
    if (grid == SG1) return runText_;
    const auto kept = extraStatements_.find(grid);
    return kept == extraStatements_.end() ? std::vector<std::string>{} : kept->second;
}

namespace {

Status WriteDump(const std::string& path, const StringGrid& grid) {
    StringList lines;
    if (Status st = GridDumpLines(grid, lines); !st) return st;
    return WriteTextLines(path, lines.Lines(), kSecretFileMode);
}

}  // namespace

void TFSqlRun::CmpResult1Click() {
    std::string answer = "SQL1";
    // Cancel cancels.
    if (!AppDialogs().InputQuery("Compare Result", "Enter Tab Name ", answer)) return;
    if (Trim(answer).empty()) return;
    const std::string dump = WindowKey() + ".txt";
    Status st = WriteDump(InstallPath(dump), SG1->Grid());
    if (!st.ok()) return ShowWarning(st.message());
    if (FData) FData->CommandSlot.Post("ShowCmp," + CompareWindowName(answer) + "," + dump);
}

void TFSqlRun::CompareResultSets1Click() {
    std::string answer = "0,1";
    if (!AppDialogs().InputQuery("Compare Result Sets", "Enter two RG values seperated by , ", answer))
        return;
    if (Trim(answer).empty()) return;
    std::string a, b, first, second;
    Status st = ParseResultSetPair(answer, a, b);
    if (!st.ok()) return ShowWarning(st.message());
    std::vector<std::string> captions;
    for (QMdiSubWindow* sub : extraGrids_) captions.push_back(sub->windowTitle().toStdString());
    st = MatchResultSets(captions, a, b, first, second);
    if (!st.ok()) return ShowWarning(st.message());
    // Each dump is whole on disk before the word that names it is posted.
    for (QMdiSubWindow* sub : extraGrids_) {
        const std::string caption = sub->windowTitle().toStdString();
        if (caption != first && caption != second) continue;
        std::string name;
        st = DumpFileName(caption, name);
        if (st.ok()) st = WriteDump(InstallPath(name), static_cast<StringGridView*>(sub->widget())->Grid());
        if (!st.ok()) return ShowWarning(st.message());
    }
    if (FData) FData->CommandSlot.Post("ShowMGCmp," + first + "," + second);
}
