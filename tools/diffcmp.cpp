#include "tools/diffcmp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>
#include <filesystem>

#include "common/gridsort/gridhandlers.h"
#include "common/gridsort/gridsortrun.h"
#include "common/modulewindow/messagerelay.h"
#include "common/session/sessionrecord.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "platform/text/textformat.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/icons.h"
#include "platform/ui/linelistmodel.h"
#include "platform/ui/stringgridview.h"

namespace fs = std::filesystem;

namespace {

// The progress caption: the line read and the file's line count ("1200/50000").
QString RowCaption(int line, int count) {
    return QString::fromStdString(std::to_string(line) + "/" + std::to_string(count));
}

QPushButton* SpeedButton(const char* name, const char* hint, const std::vector<std::string>& icons,
                         QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setIcon(ThemeIcon(icons, hint));
    b->setFlat(true);
    return b;
}

QComboBox* Combo(const char* name, const QStringList& items, const char* text, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(items);
    c->setEditText(text);
    return c;
}

QColor Rgb(unsigned rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

std::string Text(const QComboBox* c) { return c->currentText().toStdString(); }

std::string BaseName(const std::string& path) { return fs::path(path).filename().string(); }

}  // namespace

TFDiffCmp::TFDiffCmp(const std::string& key, const std::string& installDir, QWidget* parent)
    : ModuleWindow(kDiffCmpKind, key, parent), installDir_(installDir) {
    setObjectName("FDiffCmp");
    setWindowTitle("Compare Files");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    auto* top = new QHBoxLayout;
    GroupBox1 = new QGroupBox("FileType", this);
    GroupBox1->setObjectName("GroupBox1");
    auto* types = new QHBoxLayout(GroupBox1);
    RBUnix = new QRadioButton("Unix Diff", GroupBox1);
    RBUnix->setObjectName("RBUnix");
    RBAscii = new QRadioButton("Ascii", GroupBox1);
    RBAscii->setObjectName("RBAscii");
    RBAscii->setChecked(true);
    types->addWidget(RBUnix);
    types->addWidget(RBAscii);
    CBDlm = Combo("CBDlm", {",", ":", ";", "^", "~", "space", "tab", "text"}, "text", this);
    CBMode = Combo("CBMode", {"Horizontal", "Vertical"}, "Horizontal", this);
    CheckBox2 = new QCheckBox("Exact Line Match", this);
    CheckBox2->setObjectName("CheckBox2");
    CheckBox2->setChecked(true);
    SBFile1 = SpeedButton("SBFile1", "Open File1", {"document-open"}, this);
    SBFile2 = SpeedButton("SBFile2", "Open File2", {"document-open-folder", "folder-open"}, this);
    SBGo = SpeedButton("SBGo", "Do Compare", {"kompare", "view-split-left-right", "media-playback-start"},
                       this);
    CBMis = Combo("CBMis", {}, "", this);
    CBMis->setMinimumWidth(90);
    // Hundreds of thousands of entries: held once as text, and no size taken from each of them.
    mismatches_ = new LineListModel(CBMis);
    CBMis->setModel(mismatches_);
    CBMis->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CBMis->setMinimumContentsLength(7);
    if (auto* list = qobject_cast<QListView*>(CBMis->view())) list->setUniformItemSizes(true);
    CPBar1 = new QProgressBar(this);
    CPBar1->setObjectName("CPBar1");
    CPBar1->setRange(0, 100);
    CPBar1->setValue(0);
    CPBar1->setMaximumWidth(160);
    Label2 = new QLabel("RowCount", this);
    Label2->setObjectName("Label2");
    Label2->hide();
    Label4 = new QLabel("File", this);
    Label4->setObjectName("Label4");
    SBCancel = new QPushButton("Cancel", this);
    SBCancel->setObjectName("SBCancel");
    SBHelp = new QPushButton("Help", this);
    SBHelp->setObjectName("SBHelp");
    top->addWidget(GroupBox1);
    top->addWidget(new QLabel("Delimiter", this));
    top->addWidget(CBDlm);
    top->addWidget(new QLabel("ViewMode", this));
    top->addWidget(CBMode);
    top->addWidget(CheckBox2);
    top->addWidget(SBFile1);
    top->addWidget(SBFile2);
    top->addWidget(SBGo);
    top->addWidget(new QLabel("Mismatch", this));
    top->addWidget(CBMis);
    top->addWidget(CPBar1);
    top->addWidget(Label2);
    top->addStretch(1);
    top->addWidget(SBCancel);
    top->addWidget(SBHelp);
    layout->addLayout(top);
    layout->addWidget(Label4);
    SG1 = new StringGridView(this);
    SG1->setObjectName("SG1");
    SG1->setFont(QFont("Courier New", 8));
    SG1->setToolTip("When View mode is Vertical,  Double click to sort the grid before comparision.");
    SG1->SetColSizing(true);
    SG1->Grid().SetDefaultRowHeight(19);
    SG1->Grid().SetDefaultColWidth(48);
    layout->addWidget(SG1, 1);
    SG1->Grid().SetFixedRows(1);
    SG1->Grid().SetFixedCols(1);
    ShowGrid();

    SG1->OnDrawCell = [this](QPainter* p, const QStyleOptionViewItem& o, int c, int r) {
        return DrawCell(p, o, c, r);
    };
    SG1->OnSelectCell = [this](int c, int r, bool& canSelect) {
        RememberGridCell(sortState_, c, r, canSelect);
    };
    connect(SG1, &StringGridView::DblClick, this, Guarded(this, &TFDiffCmp::SG1DblClick));
    connect(SG1, &StringGridView::KeyPress, this,
            [this](const QString& t) { RunGuarded([&] { SG1KeyPress(t); }); });
    connect(SG1, &StringGridView::MouseDown, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                int c = -1, r = -1;
                SG1->MouseToCell(x, y, c, r);
                GridHeaderMouseDown(SG1->Grid(), r);
            });
    connect(SG1, &StringGridView::MouseMove, this, [this](Qt::KeyboardModifiers, int x, int y) {
        int c = -1, r = -1;
        SG1->MouseToCell(x, y, c, r);
        GridHeaderMouseMove(SG1->Grid(), r);
    });
    connect(SG1, &StringGridView::MouseUp, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                int c = -1, r = -1;
                SG1->MouseToCell(x, y, c, r);
                GridHeaderMouseUp(SG1->Grid(), r);
            });
    connect(SBFile1, &QPushButton::clicked, this, Guarded(this, &TFDiffCmp::SBFile1Click));
    connect(SBFile2, &QPushButton::clicked, this, Guarded(this, &TFDiffCmp::SBFile2Click));
    connect(SBGo, &QPushButton::clicked, this, Guarded(this, &TFDiffCmp::SBGoClick));
    // While a read, Go or a sort runs, Cancel stops it and the window stays.
    connect(SBCancel, &QPushButton::clicked, this, [this] { CancelOrClose(); });
    connect(SBHelp, &QPushButton::clicked, this, Guarded(this, &TFDiffCmp::SBHelpClick));
    connect(RBUnix, &QRadioButton::clicked, this, Guarded(this, &TFDiffCmp::RBUnixClick));
    connect(RBAscii, &QRadioButton::clicked, this, Guarded(this, &TFDiffCmp::RBAsciiClick));
    // Only the user's changes run the handlers; texts set from code do not.
    connect(CBDlm, &QComboBox::textActivated, this, Guarded(this, &TFDiffCmp::CBDlmChange));
    connect(CBDlm->lineEdit(), &QLineEdit::textEdited, this, Guarded(this, &TFDiffCmp::CBDlmChange));
    connect(CBMode, &QComboBox::textActivated, this, Guarded(this, &TFDiffCmp::CBModeChange));
    connect(CBMode->lineEdit(), &QLineEdit::textEdited, this, Guarded(this, &TFDiffCmp::CBModeChange));
    connect(CBMis, &QComboBox::currentTextChanged, this, Guarded(this, &TFDiffCmp::CBMisChange));

    progressTimer_.setInterval(100);
    connect(&progressTimer_, &QTimer::timeout, this, [this] {
        const int index = progressIndex_->load(), count = progressCount_->load();
        CPBar1->setMaximum(std::max(1, count));
        CPBar1->setValue(index);
        if (Label2->isVisible()) Label2->setText(RowCaption(std::min(index + 1, count), count));
    });
}

TFDiffCmp::~TFDiffCmp() {
    // Millions of rows take a while to free: they go on a thread of their own, not the window's.
    SG1->ShowGrid(nullptr);
    auto marks = std::make_shared<MarkIndex>(std::move(marks_));
    StartWorkerThread([state = std::move(state_), marks] {});
}

void TFDiffCmp::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

std::string TFDiffCmp::Resolve(const std::string& path) const {
    if (path.empty() || fs::path(path).is_absolute() || installDir_.empty()) return path;
    return (fs::path(installDir_) / path).string();
}

void TFDiffCmp::FormShow() {
    SBFile1->setEnabled(true);
    SBFile2->setEnabled(false);
    SBGo->setEnabled(false);
    CBMis->setEnabled(false);
    pendingFirst_.clear();
    pendingSecond_.clear();
    std::vector<std::string> request;
    const HandoffTake taken = TakeHandoffFile(Resolve("AutoCmp"), request);
    if (!taken.status.ok()) AppDialogs().ShowMessage(taken.status.message());
    if (!taken.taken) return;
    CBDlm->setEditText("~");
    CBDlmChange();
    pendingFirst_ = Resolve(request.size() > 0 ? request[0] : std::string());
    pendingSecond_ = Resolve(request.size() > 1 ? request[1] : std::string());
    // Each step starts the next once it has ended whole; the pending paths go with the last.
    SBFile1Click();
}

void TFDiffCmp::StartProgress() {
    progressIndex_->store(0);
    progressCount_->store(0);
    progressTimer_.start();
}

void TFDiffCmp::ShowTitlesOnly(std::vector<std::string> titles) {
    const StringGrid& from = *state_->grid;
    std::vector<int> widths;
    for (size_t c = 0; c < titles.size(); ++c) widths.push_back(from.ColWidths(static_cast<int>(c)));
    SG1->ShowGrid(nullptr);
    StringGrid& g = SG1->Grid();
    g.BeginUpdate();
    g.SetColCount(static_cast<int>(titles.size()));
    g.SetRowCount(2);
    g.SetRows(0, titles);
    g.ClearRow(1);
    for (size_t c = 0; c < widths.size(); ++c) g.SetColWidths(static_cast<int>(c), widths[c]);
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    g.EndUpdate();
}

void TFDiffCmp::StartRead(Step step, const std::string& path, std::function<void()> then) {
    // The worker has the state alone until it returns; the view lets go of its grid meanwhile.
    ShowTitlesOnly(step == Step::First ? std::vector<std::string>{"Sr#", "suffix", "Text"}
                                       : state_->grid->Rows(0));
    std::shared_ptr<CompareState> held = std::move(state_);
    state_ = std::make_shared<CompareState>();
    // The old marks are dropped on the worker, which builds the new ones.
    auto oldMarks = std::make_shared<MarkIndex>(std::move(marks_));
    marks_ = MarkIndex();
    const std::string delimiterWord = Text(CBDlm);
    const bool unix = !RBAscii->isChecked();
    const std::string mode = Text(CBMode);
    const bool exact = CheckBox2->isChecked();
    auto index = progressIndex_;
    auto count = progressCount_;
    index->store(0);
    count->store(0);
    // The horizontal readers of a second file show how far they are in the caption beside the bar.
    if (step == Step::Second && !unix && mode == "Horizontal") {
        Label2->setText(RowCaption(0, 0));
        Label2->show();
    }
    auto work = [state = held, path, step, delimiterWord, unix, mode, exact, index, count,
                 oldMarks](WorkerStop& stop) mutable {
        oldMarks.reset();
        ReadResult result;
        CompareState& st = *state;
        if (step == Step::First) ResetForFirstFile(st);
        st.stop = &stop.flag;
        st.progress = [index, count](int i, int n) {
            index->store(i);
            count->store(n);
        };
        std::vector<std::string>& lines = step == Step::First ? st.firstLines : st.secondLines;
        if (!path.empty()) {
            lines.clear();
            // Decoded as File > Open decodes a file: a UTF-16 script and its UTF-8 copy read alike.
            std::string bytes;
            const Status read = ReadFileText(path, bytes);
            if (!read.ok()) result.error = read.message();
            result.read = read.ok();
            TextFormat format;
            if (read.ok()) lines = DecodeTextLines(bytes, format);
        }
        if (result.error.empty() && !delimiterWord.empty()) {
            st.delimiter = ResolveDelimiter(delimiterWord);
            const bool ascii = !unix;
            if (step == Step::First) {
                st.grid->SetRowCount(static_cast<int>(lines.size()) + 1);
                if (ascii && mode == "Horizontal")
                    LoadFirstFileHorizontal(st);
                else if (ascii && mode == "Vertical")
                    LoadFirstFileVertical(st);
                else
                    LoadUnixDiffFirst(st);
                if (ascii && (mode == "Horizontal" || mode == "Vertical")) st.grid->SetCells(0, 0, "Sr#");
            } else if (ascii && mode == "Horizontal") {
                if (exact)
                    CompareExactLines(st);
                else
                    CompareSecondFileHorizontal(st);
            } else if (ascii && mode == "Vertical") {
                AppendFileVertical(st);
            } else {
                LoadUnixDiffSecond(st);
            }
        }
        st.stop = nullptr;
        st.progress = nullptr;
        result.marks.Build(st.markList);
        result.state = std::move(state);
        return result;
    };
    auto done = [this, step, then = std::move(then)](RunOutcome<ReadResult>&& out) {
        ReadDone(step, std::move(out), then);
    };
    std::string refusal;
    StartProgress();
    if (!read_.Start(*this, "The read", work, done, &refusal)) {
        // Not started: the state comes back untouched.
        state_ = std::move(held);
        marks_ = std::move(*oldMarks);
        progressTimer_.stop();
        ShowGrid();
        AppDialogs().ShowMessage(refusal);
    }
}

void TFDiffCmp::ReadDone(Step step, RunOutcome<ReadResult>&& out, const std::function<void()>& then) {
    progressTimer_.stop();
    if (out.result.state) {
        state_ = std::move(out.result.state);
        marks_ = std::move(out.result.marks);
    }
    if (step == Step::Second && Label2->isVisible()) {
        // A read that ended whole shows all its lines: the worker's last progress may lag its end.
        const int n = static_cast<int>(state_->secondLines.size());
        const bool whole = !out.cancelled && !out.closing && !out.givenUp && out.failure.empty() &&
                           out.result.error.empty();
        Label2->setText(RowCaption(whole ? n : std::min(progressIndex_->load() + 1, n), n));
    }
    CPBar1->setMaximum(
        std::max<int>(1, step == Step::First ? state_->firstLines.size() : state_->secondLines.size()));
    CPBar1->setValue(CPBar1->maximum());
    ShowGrid();
    if (out.closing) return;
    if (!out.failure.empty()) return AppDialogs().ShowMessage(out.failure);
    if (!out.result.error.empty()) return AppDialogs().ShowMessage(out.result.error);
    const int lines =
        static_cast<int>(step == Step::First ? state_->firstLines.size() : state_->secondLines.size());
    const std::string shown = step == Step::First ? state_->firstName : state_->secondName;
    if (step == Step::First) {
        Label4->setText(QString::fromStdString(shown + "  RowCount: " + std::to_string(lines)));
        if (Text(CBDlm).empty()) return AppDialogs().ShowMessage("must select delimiter ");
        if (!RBAscii->isChecked()) SBGo->setEnabled(true);
    } else {
        Label4->setText(Label4->text() +
                        QString::fromStdString(" -> " + shown + " RowCount: " + std::to_string(lines)));
        SBGo->setEnabled(true);
        if (Text(CBDlm).empty()) {
            --state_->K;
            return AppDialogs().ShowMessage("must select delimiter");
        }
        if (RBAscii->isChecked() && Text(CBMode) == "Horizontal") SBFile2->setEnabled(false);
    }
    lastRow_ = 1;
    if (out.cancelled) return;
    if (then) then();
}

void TFDiffCmp::ShowGrid() {
    StringGrid& g = *state_->grid;
    g.SetDefaultRowHeight(19);
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    // Shared, not copied: the view holds the state for as long as it shows its grid.
    SG1->ShowGrid(std::shared_ptr<StringGrid>(state_, state_->grid.get()));
    SG1->viewport()->update();
}

void TFDiffCmp::SBFile1Click() {
    if (Busy()) return;
    std::string path = pendingFirst_;
    if (path.empty()) {
        if (!AppDialogs().GetOpenFileName("", "", path, "Open File1")) return;
        CBMis->setEditText("");
        SBFile1->setEnabled(false);
        SBFile2->setEnabled(true);
    }
    // The reset itself is the read's first step, on the worker: it drops the last compare's rows.
    Label2->hide();
    state_->K = 0;
    state_->firstName = pendingFirst_.empty() ? BaseName(path) : path;
    sortState_.SortToggle = 0;
    Label4->setText(QString::fromStdString(state_->firstName));
    const bool automatic = !pendingFirst_.empty();
    StartRead(Step::First, path, [this, automatic] {
        if (automatic) SBFile2Click();
    });
}

void TFDiffCmp::SBFile2Click() {
    if (Busy()) return;
    state_->stop = nullptr;
    ++state_->K;
    state_->V = 1;
    std::string path = pendingSecond_;
    if (path.empty() && !AppDialogs().GetOpenFileName("", "", path, "Open File2")) {
        --state_->K;
        return;
    }
    state_->secondName = pendingSecond_.empty() ? BaseName(path) : path;
    const bool automatic = !pendingSecond_.empty();
    pendingFirst_.clear();
    pendingSecond_.clear();
    StartRead(Step::Second, path, [this, automatic] {
        if (automatic) SBGoClick();
    });
}

void TFDiffCmp::SBGoClick() {
    if (Busy()) return;
    const bool horizontal = RBAscii->isChecked() && Text(CBMode) == "Horizontal";
    // The pass only reads the state, which nothing changes while it runs (every change waits for
    // the run); the window changes nothing until it has returned whole.
    std::shared_ptr<const CompareState> held = state_;
    auto index = progressIndex_;
    auto count = progressCount_;
    auto work = [held, horizontal, index, count, step = OnGoStep](WorkerStop& stop) {
        GoResult result;
        auto progress = [&](int i, int n) {
            index->store(i);
            count->store(n);
            if (step) step(i, n);
        };
        if (horizontal) {
            result.items = HorizontalMismatches(*held);
            progress(1, 1);
            result.whole = !stop.Requested();
            return result;
        }
        PairwiseResult found = PairwiseMismatches(*held, &stop.flag, progress);
        result.whole = found.whole;
        if (!found.whole) return result;
        result.items = std::move(found.items);
        result.index = std::make_shared<MarkIndex>();
        result.index->Build(held->markList);
        result.index->Add(found.marks);
        result.marks = std::move(found.marks);
        return result;
    };
    const int barMax = CPBar1->maximum(), barValue = CPBar1->value();
    auto done = [this, horizontal, barMax, barValue](RunOutcome<GoResult>&& out) {
        GoDone(std::move(out), horizontal, barMax, barValue);
    };
    std::string refusal;
    StartProgress();
    if (!go_.Start(*this, "The compare", work, done, &refusal)) {
        progressTimer_.stop();
        AppDialogs().ShowMessage(refusal);
    }
}

void TFDiffCmp::GoDone(RunOutcome<GoResult>&& out, bool horizontal, int barMax, int barValue) {
    progressTimer_.stop();
    if (out.givenUp) {
        // The pass may still read the state it was given: the window starts afresh beside it, and
        // the state goes with the pass.
        state_ = std::make_shared<CompareState>();
        marks_ = MarkIndex();
        ShowGrid();
        const QSignalBlocker block(CBMis);
        mismatches_->SetLines({});
        CBMis->setEditText("");
    }
    if (out.closing) return;
    if (out.cancelled || out.givenUp || !out.failure.empty() || !out.result.whole) {
        // As it was before Go.
        CPBar1->setMaximum(barMax);
        CPBar1->setValue(barValue);
        if (!out.failure.empty()) AppDialogs().ShowMessage(out.failure);
        return;
    }
    GoResult& r = out.result;
    CPBar1->setMaximum(1);
    CPBar1->setValue(1);
    SBFile1->setEnabled(true);
    CBMis->setEnabled(true);
    const QSignalBlocker block(CBMis);
    mismatches_->SetLines(std::move(r.items));
    if (horizontal) {
        CBMis->setEditText("");
    } else {
        SBFile2->setEnabled(false);
        state_->markList.insert(state_->markList.end(), std::make_move_iterator(r.marks.begin()),
                                std::make_move_iterator(r.marks.end()));
        if (r.index) marks_ = std::move(*r.index);
        CBMis->setEditText("0");
    }
    SG1->viewport()->update();
    lastRow_ = 1;
}

void TFDiffCmp::CBDlmChange() {
    const bool exact = Text(CBDlm) == "text" && Text(CBMode) == "Horizontal";
    CheckBox2->setVisible(exact);
    CheckBox2->setChecked(exact);
    SBFile1->setEnabled(true);
    SBFile2->setEnabled(false);
    state_->K = 0;
}

void TFDiffCmp::CBModeChange() {
    const bool exact = Text(CBDlm) == "text" && Text(CBMode) == "Horizontal";
    CheckBox2->setVisible(exact);
    CheckBox2->setChecked(exact);
    state_->K = 0;
}

void TFDiffCmp::RBUnixClick() {
    CBMode->setEditText("Vertical");
    CBMode->setEnabled(false);
    CBDlm->setEditText("tab");
}

void TFDiffCmp::RBAsciiClick() {
    CBDlm->setEnabled(true);
    CBMode->setEditText("Horizontal");
    CBMode->setEnabled(true);
}

void TFDiffCmp::SelectRow(int row, int fromCol, int toCol) {
    const StringGrid& g = SG1->Grid();
    if (row < 1 || row >= g.RowCount()) return;
    toCol = std::min(toCol, g.ColCount() - 1);
    if (fromCol > toCol) return;
    SG1->FocusCell(fromCol, row);
    SG1->SetSelection({fromCol, row, toCol, row});
}

void TFDiffCmp::CBMisChange() {
    if (Busy()) return;
    const std::string text = Text(CBMis);
    if (text.empty()) return;
    StringList items;
    items.SetCommaText(text);
    // The "0" the pairwise step leaves names no cell.
    if (items.Count() < 2) return;
    const int target = StrToInt(items[0]);
    const int col = StrToInt(Trim(items[1]));
    lastRow_ = target;
    if (RBAscii->isChecked() && Text(CBMode) == "Horizontal" && Text(CBDlm) == "text")
        return SelectRow(target, 1, 2);
    SelectRow(target, col, col);
    SG1->viewport()->update();
}

void TFDiffCmp::SG1DblClick() {
    if (Busy()) return;
    const StringGrid& g = SG1->Grid();
    if (sortState_.SelectedRow == 0 && sortState_.SelectedCol >= 1) {
        if (GridChangeRefused("sort the rows")) return;
        StartGridSortFrom(*this, *SG1, sortState_, {}, [this](const GridSortDone& d) {
            sortState_.SortToggle = d.state.SortToggle;
            // The marks and the mismatch box's entries go where their rows went.
            std::vector<std::string> entries = mismatches_->Lines();
            FollowArrangedRows(*state_, d.arranged, &entries);
            {
                const QSignalBlocker block(CBMis);
                mismatches_->SetLines(std::move(entries));
            }
            marks_.Build(state_->markList);
            ShowGrid();
        });
        return;
    }
    const int col = sortState_.SelectedCol, row = sortState_.SelectedRow;
    if (col < 0 || row < 0 || col >= g.ColCount() || row >= g.RowCount()) return;
    const std::string cell = g.Cells(col, row);
    const size_t at = cell.find("RowPosition");
    if (at == std::string::npos) return;
    SG1->SetTopRow(1);
    int target = 0;
    if (!TryStrToInt(Trim(cell.substr(at + std::string("RowPosition").size() + 1)), target)) return;
    if (RBAscii->isChecked() && Text(CBMode) == "Horizontal" && Text(CBDlm) == "text")
        SelectRow(target, 1, 2);
}

void TFDiffCmp::SG1KeyPress(const QString& text) {
    if (Busy() || text.isEmpty()) return;
    const int row = FindRowByFirstChar(SG1->Grid(), sortState_.SelectedCol, text.toStdString()[0]);
    if (row > 0) SelectRow(row, sortState_.SelectedCol, sortState_.SelectedCol);
}

void TFDiffCmp::SBHelpClick() {
    if (!FData) return;
    StringList scratch;
    const Status st = RequestHelpTopic(*FData, scratch, installDir_, "Tools", "CompareFiles");
    if (!st.ok()) AppDialogs().ShowMessage(st.message());
}

bool TFDiffCmp::DrawCell(QPainter* painter, const QStyleOptionViewItem& option, int col, int row) {
    const StringGrid& g = SG1->Grid();
    const std::string text = g.Cells(col, row);
    if (row == 0 || col == 0) {
        DrawGridTitleCell(painter, option.rect, option.palette, text, false);
        return true;
    }
    if (option.state & QStyle::State_Selected) return false;
    const CellLook look = CompareCellLook(*state_, marks_, {Text(CBMode), Text(CBMis)}, col, row);
    if (!look.filled) return false;
    painter->fillRect(option.rect, Rgb(look.fill));
    painter->setPen(Rgb(look.text));
    painter->drawText(option.rect.adjusted(2, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      QString::fromStdString(text));
    return true;
}

ModuleWindow* CreateDiffCmp(const std::string& key) {
    std::string dir = FData ? FData->InstallDirSlot : std::string();
    if (dir.empty()) dir = fs::current_path().string();
    return new TFDiffCmp(key, dir);
}
