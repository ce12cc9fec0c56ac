#include "sqlwindow/datagraph.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QValueAxis>
#include <unordered_map>

#include "common/modulewindow/messagerelay.h"
#include "common/session/servertype.h"
#include "common/session/sessionrecord.h"
#include "platform/files/files.h"
#include "platform/text/rtf.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "sqlwindow/formtext.h"
#include "sqlwindow/sqlscript.h"

TFDataGraph* FDataGraph = nullptr;

namespace {


std::vector<std::string> Lines(const QTextEdit* edit) {
    std::vector<std::string> lines;
    const QString text = edit->toPlainText();
    if (text.isEmpty()) return lines;
    for (const QString& l : text.split('\n')) lines.push_back(l.toStdString());
    return lines;
}

void SetLines(QTextEdit* edit, const std::vector<std::string>& lines) {
    QString text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + Q(lines[i]);
    edit->setPlainText(text);
}

// What a value list's line came from, kept with the line itself (its block's state): a run's value
// or a run's mark between two sets. A line the user typed has neither and is read by its text, a
// typed "----" being a mark.
enum GraphLineState { kTypedLine = -1, kRunValue = 1, kRunMark = 2 };

GraphLines GraphListLines(const QTextEdit* edit) {
    GraphLines lines;
    if (edit->document()->isEmpty()) return lines;
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next()) {
        GraphLine line(b.text().toStdString());
        const int state = b.userState();
        line.mark = state == kRunMark || (state != kRunValue && line.text == kGraphSetMarkText);
        lines.push_back(std::move(line));
    }
    return lines;
}

void SetGraphListLines(QTextEdit* edit, const GraphLines& lines) {
    std::vector<std::string> texts;
    texts.reserve(lines.size());
    for (const GraphLine& l : lines) texts.push_back(l.text);
    SetLines(edit, texts);
    size_t k = 0;
    for (QTextBlock b = edit->document()->begin(); b.isValid() && k < lines.size(); b = b.next(), ++k)
        b.setUserState(lines[k].mark ? kRunMark : kRunValue);
}

// Labels an axis can show readably side by side; a longer result labels every k-th point.
constexpr size_t kMostAxisLabels = 50;

// The X axis over every point, 0 to n - 1, labelled on the value. The axis wants each label once:
// a repeated one is told apart by zero-width spaces, so it reads the same. Built in one pass.
void FillCategoryAxis(QCategoryAxis* axis, const GraphContents& contents) {
    size_t points = 0;
    for (const GraphSeries& s : contents.series) points = std::max(points, s.points.size());
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setStartValue(-0.5);
    std::unordered_map<std::string, int> seen;
    for (const GraphAxisLabel& label : GraphAxisLabels(contents, kMostAxisLabels)) {
        const int repeat = seen[label.text]++;
        axis->append(Q(label.text) + QString(repeat, QChar(0x200B)), label.at);
    }
    axis->setRange(-0.5, std::max<qreal>(static_cast<qreal>(points) - 0.5, 0.5));
}

QPushButton* Button(QWidget* parent, const char* name, const char* caption, const char* hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setToolTip(hint);
    return b;
}

}  // namespace

TFDataGraph::TFDataGraph(const std::string& windowKey, QWidget* parent)
    : ModuleWindow("DataGraph", windowKey, parent) {
    FDataGraph = this;
    setWindowTitle(Q(windowKey));
    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* queryFor = new QGroupBox("Query For", this);
    auto* radios = new QHBoxLayout(queryFor);
    RBXVal = new QRadioButton("X-Values", queryFor);
    RBYVal = new QRadioButton("Y-Values", queryFor);
    RBXYVal = new QRadioButton("X-Y-Values", queryFor);
    RBXVal->setObjectName("RBXVal");
    RBYVal->setObjectName("RBYVal");
    RBXYVal->setObjectName("RBXYVal");
    RBXYVal->setChecked(true);
    for (QRadioButton* r : {RBXVal, RBYVal, RBXYVal}) radios->addWidget(r);
    bar->addWidget(queryFor);
    SBRun = Button(this, "SBRun", "Run", "Execute Query (F5 or Ctrl+E)");
    SBAddSql = Button(this, "SBAddSql", "U+", "Add SQL To Brisa Universe");
    SBGetSql = Button(this, "SBGetSql", "U?", "Get SQL From Brisa Universe");
    DBCancel = Button(this, "DBCancel", "Close", "Close");
    SBHelp = Button(this, "SBHelp", "Help", "Help");
    for (QPushButton* b : {SBRun, SBAddSql, SBGetSql, DBCancel, SBHelp}) bar->addWidget(b);
    bar->addStretch(1);
    top->addLayout(bar);
    SBRun->setEnabled(false);

    auto* split = new QSplitter(Qt::Vertical, this);
    auto* upper = new QWidget(split);
    auto* upperRow = new QHBoxLayout(upper);
    upperRow->setContentsMargins(0, 0, 0, 0);
    RichEdit1 = new QTextEdit(upper);
    RichEdit1->setObjectName("RichEdit1");
    RichEdit1->setAcceptRichText(false);
    RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
    QFont fixed("Courier New");
    fixed.setStyleHint(QFont::Monospace);
    RichEdit1->setFont(fixed);
    ListBox1 = new QListWidget(upper);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setFixedWidth(240);
    ListBox1->hide();
    Memo1 = new QTextEdit(upper);
    Memo1->setObjectName("Memo1");
    Memo2 = new QTextEdit(upper);
    Memo2->setObjectName("Memo2");
    for (QTextEdit* m : {Memo1, Memo2}) {
        m->setAcceptRichText(false);
        m->setMaximumWidth(160);
    }
    auto* xs = new QVBoxLayout;
    xs->addWidget(new QLabel("X-Values", upper));
    xs->addWidget(Memo1);
    auto* ys = new QVBoxLayout;
    ys->addWidget(new QLabel("Y-Values", upper));
    ys->addWidget(Memo2);
    upperRow->addWidget(RichEdit1, 1);
    upperRow->addWidget(ListBox1);
    upperRow->addLayout(xs);
    upperRow->addLayout(ys);

    auto* lower = new QWidget(split);
    auto* lowerCol = new QVBoxLayout(lower);
    lowerCol->setContentsMargins(0, 0, 0, 0);
    auto* settings = new QHBoxLayout;
    CBGraphType = new DropDownComboBox(lower);
    CBGraphType->setObjectName("CBGraphType");
    CBGraphType->setEditable(true);
    CBGraphType->setInsertPolicy(QComboBox::NoInsert);
    CBGraphType->setEditText("FastLine");
    Edit1 = new QLineEdit(lower);
    Edit1->setObjectName("Edit1");
    Edit2 = new QLineEdit(lower);
    Edit2->setObjectName("Edit2");
    settings->addWidget(new QLabel("Graph Type", lower));
    settings->addWidget(CBGraphType);
    settings->addWidget(new QLabel("X Axis Heading", lower));
    settings->addWidget(Edit1);
    settings->addWidget(new QLabel("Y Axis Heading", lower));
    settings->addWidget(Edit2);
    lowerCol->addLayout(settings);
    Chart1 = new QChartView(new QChart, lower);
    Chart1->setObjectName("Chart1");
    lowerCol->addWidget(Chart1, 1);
    LFoot = new QLabel(lower);
    LFoot->setObjectName("LFoot");
    LFoot->setAlignment(Qt::AlignCenter);
    lowerCol->addWidget(LFoot);
    split->addWidget(upper);
    split->addWidget(lower);
    // The chart gets the larger part; the editor and the value lists stay usable above it.
    Chart1->setMinimumHeight(260);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 2);
    top->addWidget(split, 1);

    RichEdit1->installEventFilter(this);
    connect(RichEdit1, &QTextEdit::textChanged, this, [this] { SBRun->setEnabled(true); });
    connect(RichEdit1, &QTextEdit::cursorPositionChanged, this, [this] { catalogueMode_ = false; });
    connect(SBRun, &QPushButton::clicked, this, Guarded(this, &TFDataGraph::SBRunClick));
    connect(SBAddSql, &QPushButton::clicked, this, Guarded(this, &TFDataGraph::SBAddSqlClick));
    connect(SBGetSql, &QPushButton::clicked, this, Guarded(this, &TFDataGraph::SBGetSqlClick));
    connect(SBHelp, &QPushButton::clicked, this, Guarded(this, &TFDataGraph::SBHelpClick));
    connect(DBCancel, &QPushButton::clicked, this, Guarded(this, &TFDataGraph::DBCancelClick));
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, Guarded(this, &TFDataGraph::ListBox1DblClick));
    connect(CBGraphType, &QComboBox::editTextChanged, this, Guarded(this, &TFDataGraph::CBGraphTypeChange));
    CBGraphType->OnDropDown = [this] { CBGraphTypeDropDown(); };
}

TFDataGraph::~TFDataGraph() {
    if (FDataGraph == this) FDataGraph = nullptr;
}

ModuleWindow* CreateDataGraphWindow(const std::string& windowKey) { return new TFDataGraph(windowKey); }

std::string TFDataGraph::InstallPath(const std::string& name) const {
    const std::string dir = FData ? FData->InstallDirSlot : std::string();
    return dir.empty() ? name : dir + "/" + name;
}

void TFDataGraph::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

void TFDataGraph::closeEvent(QCloseEvent* event) {
    if (CloseWaitsForRun(event)) return;
    ModuleWindow::closeEvent(event);
}

bool TFDataGraph::eventFilter(QObject* object, QEvent* event) {
    if (object == RichEdit1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        completion_ = CompletionMode::Run;
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_F8) {
            RunGuarded([&] { key->key() == Qt::Key_Escape ? TableNames() : ColumnNames(); });
            return true;
        }
        if (key->key() == Qt::Key_F5 ||
            (key->key() == Qt::Key_E && key->modifiers() & Qt::ControlModifier)) {
            RunGuarded([this] { SBRunClick(); });
            return true;
        }
    }
    return ModuleWindow::eventFilter(object, event);
}

void TFDataGraph::FormShow() {
    Memo1->clear();
    Memo2->clear();
    RichEdit1->clear();
    ReloadSession();
    Chart1->chart()->setTitle("DataGraph");
    LFoot->setText(Q("Server: " + (FData ? FData->ServerSlot : std::string())));
    Chart1->chart()->removeAllSeries();
    SBRun->setEnabled(false);
    RichEdit1->setFocus();
}

void TFDataGraph::StartRun(const std::vector<std::string>& query, bool catalogue) {
    ReloadSession();
    // The session's server is no longer in its client file: nothing reaches where it stood.
    if (!Session().AddressRefusal.empty()) return Say(Session().AddressRefusal);
    const std::string conn =
        SessionConnectionString(Session().ConnStr, Session().TypeCode, Session().Database);
    const int timeout = FData ? FData->LoginTimeout : 0;
    // The worker owns its connection and sees only its stop: a close or the workbench's exit may
    // give it up when the server ignores the cancel.
    auto work = [query, conn, timeout](WorkerStop& stop) {
        OdbcScriptRunner runner;
        return runner.Run(query, OdbcScriptRunner::Choice::Own, conn, timeout, &stop.odbc);
    };
    auto done = [this, catalogue](RunOutcome<ScriptRunResult>&& out) {
        if (out.closing) return;
        if (!out.failure.empty()) Say(out.failure);
        EndRun(out.result, catalogue);
    };
    std::string refusal;
    if (!run_.Start(*this, "The query", work, done, &refusal)) {
        if (!refusal.empty()) Say(refusal);
        return;
    }
    if (catalogue) ListBox1->clear();
    if (RBXVal->isChecked() || RBXYVal->isChecked()) Memo1->clear();
    if (RBYVal->isChecked() || RBXYVal->isChecked()) Memo2->clear();
}

void TFDataGraph::EndRun(const ScriptRunResult& result, bool catalogue) {
    for (const std::string& message : result.messages) Say(message);
    if (catalogue) {
        for (const ScriptResultSet& set : result.resultSets)
            for (const auto& row : set.rows)
                if (!row.empty()) ListBox1->addItem(Q(row[0].text));
        ListBox1->show();
    } else {
        GraphLines x = GraphListLines(Memo1), y = GraphListLines(Memo2);
        const GraphQueryFor mode = RBXVal->isChecked()   ? GraphQueryFor::X
                                   : RBYVal->isChecked() ? GraphQueryFor::Y
                                                         : GraphQueryFor::XY;
        FillGraphLists(result.resultSets, mode, x, y);
        SetGraphListLines(Memo1, x);
        SetGraphListLines(Memo2, y);
    }
    StringList lines;
    for (const std::string& l : Lines(RichEdit1)) lines.Add(l);
    WriteFileAtomic(InstallPath("wh9.qry"), WriteRtf(lines), kSecretFileMode);
}

bool TFDataGraph::WaitRunEnded(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (Running() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return !Running();
}

void TFDataGraph::SBRunClick() {
    if (catalogueMode_) return StartRun(catalogueQuery_, true);
    StartRun(Lines(RichEdit1), false);
}

void TFDataGraph::TableNames() {
    QTextCursor cursor = RichEdit1->textCursor();
    word_ = CompletionFragment(cursor.block().text().toStdString());
    completion_ = CompletionMode::Table;
    block_ = cursor.blockNumber();
    if (word_.empty()) return;
    catalogueQuery_ = GraphTableQuery(Session().TypeCode, word_);
    catalogueMode_ = true;
    StartRun(catalogueQuery_, true);
}

void TFDataGraph::ColumnNames() {
    QTextCursor cursor = RichEdit1->textCursor();
    completion_ = CompletionMode::Column;
    block_ = cursor.blockNumber();
    column_ = cursor.positionInBlock();
    const ColumnTarget target = ColumnCompletionTarget(cursor.block().text().mid(column_).toStdString());
    catalogueQuery_ =
        GraphColumnQuery(Session().TypeCode, VersionNumber(Session().Version), target.owner, target.table);
    catalogueMode_ = true;
    if (catalogueQuery_.empty() || target.table.empty()) return;
    StartRun(catalogueQuery_, true);
}

void TFDataGraph::ListBox1DblClick() {
    std::vector<std::string> chosen;
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->isSelected()) chosen.push_back(ListBox1->item(i)->text().toStdString());
    QTextBlock block = RichEdit1->document()->findBlockByNumber(block_);
    if (block.isValid()) {
        // The same insertion as the SQL window's: the fragment where it was taken, names at the caret.
        const CompletionEdit edit =
            InsertListItemIntoEditor(completion_, block.text().toStdString(), column_, word_, chosen);
        if (edit.changed) {
            QTextCursor cursor(block);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            cursor.insertText(Q(edit.line));
        }
    }
    ListBox1->hide();
    RichEdit1->setFocus();
}

void TFDataGraph::CBGraphTypeDropDown() {
    const QString text = CBGraphType->currentText();
    CBGraphType->blockSignals(true);
    CBGraphType->clear();
    CBGraphType->addItems({"Line", "Bar", "Pie", "FastLine"});
    CBGraphType->setEditText(text);
    CBGraphType->blockSignals(false);
}

void TFDataGraph::CBGraphTypeChange() {
    QChart* chart = Chart1->chart();
    chart->setTitle(Edit1->text());
    LFoot->clear();
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
    chart->legend()->show();
    drawn_ = ChartContents(GraphListLines(Memo1), GraphListLines(Memo2),
                           CBGraphType->currentText().toStdString());
    const bool pie = GraphKindOf(CBGraphType->currentText().toStdString()) == GraphSeriesKind::Pie;
    QCategoryAxis* categories = nullptr;
    QValueAxis* values = nullptr;
    if (!pie) {
        categories = new QCategoryAxis;
        // Upright labels read from the bottom up; Qt turns clockwise for positive angles.
        categories->setLabelsAngle(-90);
        values = new QValueAxis;
        values->setLabelFormat("%g");
        QFont font;
        font.setPointSize(12);
        values->setTitleFont(font);
        values->setTitleBrush(Qt::red);
        values->setTitleText(Edit2->text());
        chart->addAxis(categories, Qt::AlignBottom);
        chart->addAxis(values, Qt::AlignLeft);
        // Every row is a point, a repeated label too.
        FillCategoryAxis(categories, drawn_);
    }
    for (size_t n = 0; n < drawn_.series.size(); ++n) {
        const GraphSeries& s = drawn_.series[n];
        const QColor colour(QRgb(s.colour));
        QAbstractSeries* series = nullptr;
        if (s.kind == GraphSeriesKind::Bar) {
            auto* set = new QBarSet(QString::number(n));
            set->setColor(colour);
            QList<qreal> heights;
            heights.reserve(static_cast<qsizetype>(s.points.size()));
            // A gap keeps its place with no bar.
            for (const GraphPoint& p : s.points) heights.append(p.gap ? 0 : p.y);
            set->append(heights);
            auto* bars = new QBarSeries;
            bars->append(set);
            series = bars;
        } else if (s.kind == GraphSeriesKind::Pie) {
            // One pie per result set, side by side; a slice told apart from its neighbours by colour.
            auto* slices = new QPieSeries;
            const PiePlace place = PiePlaceOf(static_cast<int>(n), static_cast<int>(drawn_.series.size()));
            slices->setHorizontalPosition(place.horizontal);
            slices->setPieSize(place.size);
            // All slices at once: the series reckons every slice's share again at each append.
            QList<QPieSlice*> parts;
            for (const PieSlice& p : PieSlicesOf(s)) {
                auto* slice = new QPieSlice(Q(p.label), p.value);
                slice->setColor(QColor(QRgb(p.colour)));
                parts.append(slice);
            }
            slices->append(parts);
            series = slices;
        } else {
            // Line and fast line alike: plain line series (no OpenGL offscreen), one per run of
            // values between gaps, so that no line bridges a missing value; the legend names the
            // set once.
            auto add = [&](QAbstractSeries* part, bool named) {
                part->setName(QString::number(n));
                chart->addSeries(part);
                part->attachAxis(categories);
                part->attachAxis(values);
                if (!named)
                    for (QLegendMarker* marker : chart->legend()->markers(part)) marker->setVisible(false);
            };
            bool named = false;
            for (size_t from = 0; from < s.points.size();) {
                if (s.points[from].gap) {
                    ++from;
                    continue;
                }
                size_t to = from;
                while (to < s.points.size() && !s.points[to].gap) ++to;
                auto* line = new QLineSeries;
                line->setColor(colour);
                // All points at once: one change for the chart to take in, not one per point.
                QList<QPointF> points;
                points.reserve(static_cast<qsizetype>(to - from));
                for (size_t k = from; k < to; ++k) points.append(QPointF(s.points[k].x, s.points[k].y));
                line->replace(points);
                // A line of one point draws nothing: the point is shown.
                if (to - from == 1) {
                    line->setPointsVisible(true);
                    line->setMarkerSize(10);
                }
                add(line, !named);
                named = true;
                from = to;
            }
            continue;
        }
        series->setName(QString::number(n));
        chart->addSeries(series);
        if (!pie) {
            series->attachAxis(categories);
            series->attachAxis(values);
        }
    }
    // The range comes from the figures drawn, with a margin: small fractions are not flattened
    // onto a range that starts at 0 and spans at least 1.
    const GraphRange range = GraphValueRange(drawn_);
    if (values) values->setRange(range.low, range.high);
    if (!drawn_.error.empty()) Say(drawn_.error);
    if (!drawn_.refusal.empty()) Say(drawn_.refusal);
}

void TFDataGraph::SBAddSqlClick() {
    if (FData) FData->CommandSlot.Post("ShowWHAdd");
}

void TFDataGraph::SBGetSqlClick() {
    if (FData) FData->CommandSlot.Post("ShowWHSelect");
}

void TFDataGraph::SBHelpClick() {
    if (!FData) return;
    Status st = RequestHelpTopic(*FData, scratch_, FData->InstallDirSlot, "TOOLS", "DataGraph");
    if (!st.ok()) Say(st.message());
}

void TFDataGraph::DBCancelClick() { CloseFrame(); }
