#include "crossserver/globviewwindow.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QVBoxLayout>

#include "common/gridsort/gridhandlers.h"
#include "common/gridsort/gridsort.h"
#include "common/gridsort/gridsortrun.h"
#include "common/modulewindow/messagerelay.h"
#include "common/session/datasourceentry.h"
#include "common/session/datasourcelookup.h"
#include "common/session/servertype.h"
#include "common/session/sessionrecord.h"
#include "common/text/fields.h"
#include "common/text/secrets.h"
#include "crossserver/globalviewqueries.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"
#include "platform/ui/busycursor.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"
#include "platform/ui/itemlists.h"

void GlobalViewOutbox::Add(const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
}

std::vector<std::string> GlobalViewOutbox::Take() {
    std::lock_guard lock(mutex);
    return std::exchange(lines, {});
}

void GlobalViewOutbox::AddProgress(std::uint64_t from, GlobalViewProgress&& p) {
    std::lock_guard lock(mutex);
    progress.emplace_back(from, std::move(p));
}

std::vector<GlobalViewProgress> GlobalViewOutbox::TakeProgress() {
    std::vector<std::pair<std::uint64_t, GlobalViewProgress>> taken;
    std::uint64_t shown = 0;
    {
        std::lock_guard lock(mutex);
        taken = std::exchange(progress, {});
        shown = run;
    }
    std::vector<GlobalViewProgress> out;
    for (auto& [from, p] : taken)
        if (from == shown) out.push_back(std::move(p));
    return out;
}

void GlobalViewOutbox::SetRun(std::uint64_t number) {
    std::lock_guard lock(mutex);
    run = number;
}

void LayOutGlobalViewGrid(GlobalViewGrid&& merged, bool total, StringGrid& out) {
    std::vector<std::vector<std::string>>& rows = merged.rows;
    if (total) AppendTotalRow(merged);
    size_t cols = 2;
    for (const auto& row : rows) cols = std::max(cols, row.size());
    const size_t count = std::max<size_t>(2, rows.size());
    out.SetColCount(static_cast<int>(cols));
    out.SetRowCount(static_cast<int>(count));
    const std::string blank = " ";
    std::vector<int> widths(cols, 0);
    std::vector<std::string_view> cells(cols);
    // The total row is known by its mark, never by the words of its label.
    std::vector<CellMark> totalMarks(cols, CellMark::None);
    totalMarks[0] = totalMarks[1] = CellMark::Total;
    const size_t totalRow = total && !rows.empty() ? rows.size() - 1 : SIZE_MAX;
    for (size_t r = 0; r < count; ++r) {
        // Each merged row goes once it is laid out: the rows are not held twice.
        const std::vector<std::string> row = r < rows.size() ? std::move(rows[r]) : std::vector<std::string>{};
        for (size_t c = 0; c < cols; ++c) {
            const std::string& cell = c < row.size() ? row[c] : blank;
            cells[c] = cell;
            widths[c] = std::max(widths[c], PlainCellWidth(cell));
        }
        out.SetRowCells(static_cast<int>(r), cells.data(), static_cast<int>(cols),
                        r == totalRow ? totalMarks.data() : nullptr);
    }
    rows.clear();
    rows.shrink_to_fit();
    for (size_t c = 0; c < cols; ++c) out.SetColWidths(static_cast<int>(c), widths[c]);
}

bool IsGlobalViewTotalRow(const StringGrid& grid, int row) {
    return row >= 1 && grid.Mark(1, row) == CellMark::Total;
}

GridSortOptions GlobalViewSortOptions(const StringGrid& grid) {
    GridSortOptions options;
    // The total row stays under the rows it totals, whatever the order.
    options.keepLast = IsGlobalViewTotalRow(grid, grid.RowCount() - 1) ? 1 : 0;
    return options;
}

std::vector<std::string> GlobalViewColumnCells(const StringGrid& grid, int col) {
    std::vector<std::string> cells;
    for (int r = 1; r < grid.RowCount(); ++r)
        if (!IsGlobalViewTotalRow(grid, r)) cells.push_back(grid.Cells(col, r));
    return cells;
}

std::string GlobalViewRunningText(const std::vector<std::string>& running, size_t waiting) {
    if (running.empty() && waiting == 0) return {};
    // A long environment names a few; the count says the rest.
    constexpr size_t kNamed = 8;
    std::string text = "Running: ";
    for (size_t i = 0; i < running.size() && i < kNamed; ++i) text += (i ? ", " : "") + running[i];
    if (running.size() > kNamed) text += " and " + std::to_string(running.size() - kNamed) + " more";
    if (waiting > 0) text += (running.empty() ? "" : "; ") + std::to_string(waiting) + " waiting";
    return text;
}

namespace {

DropDownComboBox* Combo(QWidget* parent, const char* name) {
    auto* box = new DropDownComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

QPushButton* Button(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    return b;
}

void FillItems(QComboBox* box, const std::vector<std::string>& items) {
    const QString text = box->currentText();
    box->blockSignals(true);
    box->clear();
    AddItems(box, items);
    box->setEditText(text);
    box->blockSignals(false);
}

}  // namespace

TFGlobView::TFGlobView(const std::string& key, QWidget* parent) : ModuleWindow(kGlobViewKind, key, parent) {
    setObjectName("FGlobView");
    resize(736, 480);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    SBOK = Button(this, "SBOK", "OK");
    SBCancel = Button(this, "SBCancel", "Cancel");
    SBHelp = Button(this, "SBHelp", "Help");
    top->addWidget(SBOK);
    top->addWidget(SBCancel);
    top->addWidget(SBHelp);
    top->addStretch();
    layout->addLayout(top);

    auto* split = new QSplitter(this);
    auto* panel = new QWidget(split);
    panel->setObjectName("Panel1");
    panel->setMinimumWidth(273);
    auto* form = new QVBoxLayout(panel);
    auto* heading = new QLabel("Provide Following Details", panel);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    form->addWidget(heading);
    CBEnvType = Combo(panel, "CBEnvType");
    CBSelect = Combo(panel, "CBSelect");
    CBOwner = Combo(panel, "CBOwner");
    CBObject = Combo(panel, "CBObject");
    Label3 = new QLabel("Owner", panel);
    Object = new QLabel("Object", panel);
    form->addWidget(new QLabel("EnvType", panel));
    form->addWidget(CBEnvType);
    form->addWidget(new QLabel("Option", panel));
    form->addWidget(CBSelect);
    form->addWidget(Label3);
    form->addWidget(CBOwner);
    form->addWidget(Object);
    form->addWidget(CBObject);
    CBoxAllDBs = new QCheckBox("Check All Databases", panel);
    CBoxAllDBs->setObjectName("CBoxAllDBs");
    CBoxAllDBs->hide();
    form->addWidget(CBoxAllDBs);
    LQuery = new QLabel("Type Query Below ", panel);
    REQuery = new QPlainTextEdit(panel);
    REQuery->setObjectName("REQuery");
    REQuery->setLineWrapMode(QPlainTextEdit::NoWrap);
    LQuery->hide();
    REQuery->hide();
    form->addWidget(LQuery);
    form->addWidget(REQuery, 1);
    form->addStretch();
    SG8 = new StringGridView(split);
    SG8->setObjectName("SG8");
    SG8->setFont(QFont("Courier New", 9));
    SG8->Grid().SetDefaultColWidth(48);
    SG8->Grid().SetDefaultRowHeight(21);
    SG8->Grid().SetColCount(2);
    SG8->Grid().SetRowCount(2);
    SG8->SetRowSelect(true);
    SG8->SetRangeSelect(true);
    SG8->SetColSizing(true);
    SG8->OnDrawCell = [this](QPainter* painter, const QStyleOptionViewItem& option, int col, int row) {
        const StringGrid& grid = SG8->Grid();
        const bool selected = option.state & QStyle::State_Selected;
        DrawSortableGridCell(painter, option.rect, option.palette, grid.Cells(col, row), col, row,
                             IsTitleCell(grid, col, row),
                             GlobalViewCellState(selectedCol_, selectedRow_, row, selected));
        return true;
    };
    split->addWidget(panel);
    split->addWidget(SG8);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    LStatus = new QLabel(this);
    LStatus->setObjectName("LStatus");
    layout->addWidget(LStatus);

    CBOwner->setEnabled(false);
    CBObject->setEnabled(false);
    SBOK->setEnabled(false);
    CBEnvType->setEditText("ALL");
    CBEnvType->OnDropDown = [this] {
        std::vector<std::string> items = {"ALL", "DEV", "DR",    "PROD",
                                          "QA",  "UAT", "OTHER", Session().Server};
        std::sort(items.begin(), items.end());
        FillItems(CBEnvType, items);
    };
    CBSelect->OnDropDown = [this] {
        ReloadSession();
        REQuery->clear();
        FillItems(CBSelect, GlobalViewOptionWords(Session().TypeCode));
    };
    connect(CBSelect, &QComboBox::editTextChanged, this, Guarded([this] { CBSelectChange(); }));
    connect(CBObject, &QComboBox::editTextChanged, this, Guarded([this] { CBObjectChange(false); }));
    connect(CBObject->lineEdit(), &QLineEdit::editingFinished, this,
            Guarded([this] { CBObjectChange(true); }));
    CBOwner->OnDropDown = [this] { CBOwnerDropDown(); };
    // The options without owners list their objects from the session's server once.
    CBObject->OnDropDown = [this] {
        if (!RunActive() && CBObject->count() == 0 && !option_.listQuery.empty())
            RunList(option_.listQuery, CBObject, true);
    };
    // A pick or a typed owner that is done; not every keystroke, each of which would query the server.
    connect(CBOwner, QOverload<int>::of(&QComboBox::activated), this, Guarded([this] { CBOwnerChange(); }));
    connect(CBOwner->lineEdit(), &QLineEdit::editingFinished, this, Guarded([this] { CBOwnerChange(); }));
    connect(SG8, &StringGridView::CellSelected, this,
            Guarded([this](int c, int r) { SG8SelectCell(c, r); }));
    connect(SG8, &StringGridView::DblClick, this, Guarded([this] { SG8DblClick(); }));
    PPGV1 = new QMenu(this);
    PPGV1->setObjectName("PPGV1");
    ComputeTotal = PPGV1->addAction("ComputeTotal");
    ComputeTotal->setObjectName("ComputeTotal");
    connect(ComputeTotal, &QAction::triggered, this, Guarded([this] { ComputeTotalClick(); }));
    SG8->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SG8, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PPGV1->popup(SG8->viewport()->mapToGlobal(pos)); });
    connect(REQuery, &QPlainTextEdit::textChanged, this, [this] {
        if (!RunActive() && applied_ == "Query") SBOK->setEnabled(true);
    });
    connect(SBOK, &QPushButton::clicked, this, Guarded([this] { SBOKClick(); }));
    connect(SBCancel, &QPushButton::clicked, this, Guarded([this] { SBCancelClick(); }));
    connect(SBHelp, &QPushButton::clicked, this, Guarded([this] { SBHelpClick(); }));
    relay_ = new QTimer(this);
    relay_->setInterval(200);
    connect(relay_, &QTimer::timeout, this, [this] { Relay(); });
    relay_->start();
    steps_ = new QTimer(this);
    steps_->setSingleShot(true);
    steps_->setInterval(0);
    connect(steps_, &QTimer::timeout, this, [this] {
        if (RunActive()) ShowProgress();
    });
}

void TFGlobView::Relay() {
    for (std::string& line : outbox_->Take()) REMsg.Add(line);
    if (FParams && REMsg.Count() > 0) RelayMessages(REMsg, *FParams);
    std::vector<GlobalViewProgress> progress = outbox_->TakeProgress();
    if (!RunActive() || progress.empty()) return;
    for (GlobalViewProgress& p : progress) pending_.push_back(std::move(p));
    ShowProgress();
}

void TFGlobView::ShowProgress() {
    StringGrid& grid = SG8->Grid();
    grid.BeginUpdate();
    // Rows whole: a cell written alone rebuilds its row.
    std::vector<std::string_view> views;
    auto show = [&](int r, const std::vector<std::string>& cells) {
        views.assign(cells.begin(), cells.end());
        grid.SetRowCells(r, views.data(), static_cast<int>(views.size()));
        for (size_t c = 0; c < cells.size(); ++c)
            if (PlainCellWidth(cells[c]) > grid.ColWidths(static_cast<int>(c)))
                grid.SetColWidths(static_cast<int>(c), PlainCellWidth(cells[c]));
    };
    size_t budget = kGlobalViewRowsPerTurn;
    while (!pending_.empty()) {
        GlobalViewProgress& p = pending_.front();
        if (!pendingStarted_) {
            pendingStarted_ = true;
            size_t cols = std::max<size_t>(p.header.size(), static_cast<size_t>(grid.ColCount()));
            for (const auto& row : p.rows) cols = std::max(cols, row.size());
            if (static_cast<int>(cols) > grid.ColCount()) grid.SetColCount(static_cast<int>(cols));
            bool same = true;
            for (size_t c = 0; c < p.header.size() && same; ++c)
                same = grid.CellView(static_cast<int>(c), 0) == p.header[c];
            if (!same) show(0, p.header);
            LStatus->setText(QString::fromStdString(GlobalViewRunningText(p.running, p.waiting)));
        }
        const size_t n = std::min(budget, p.rows.size() - pendingRow_);
        if (liveRows_ + 1 + static_cast<int>(n) > grid.RowCount())
            grid.SetRowCount(liveRows_ + 1 + static_cast<int>(n));
        for (size_t i = pendingRow_; i < pendingRow_ + n; ++i) {
            show(++liveRows_, p.rows[i]);
            std::vector<std::string>().swap(p.rows[i]);
        }
        pendingRow_ += n;
        budget -= n;
        if (pendingRow_ < p.rows.size()) break;
        pending_.pop_front();
        pendingRow_ = 0;
        pendingStarted_ = false;
    }
    grid.EndUpdate();
    // The rest in the next turns, the window answering between them.
    if (!pending_.empty()) steps_->start();
}

void TFGlobView::DropProgress() {
    pending_.clear();
    pendingRow_ = 0;
    pendingStarted_ = false;
}

void TFGlobView::LockPanel(bool locked) {
    for (QWidget* w : std::initializer_list<QWidget*>{CBEnvType, CBSelect, CBoxAllDBs, REQuery})
        w->setEnabled(!locked);
    if (locked) {
        SBOK->setEnabled(false);
        CBOwner->setEnabled(false);
        CBObject->setEnabled(false);
    } else {
        SBOK->setEnabled(option_.okEnabled || objectGiven_ ||
                         (applied_ == "Query" && !REQuery->toPlainText().isEmpty()));
        CBOwner->setEnabled(option_.ownerEnabled);
        CBObject->setEnabled(option_.objectEnabled || objectListed_);
    }
}

void TFGlobView::CBSelectChange() {
    // The box fires per keystroke: only a word different from the one applied acts, never during a run.
    const std::string word = Trim(CBSelect->currentText().toStdString());
    if (RunActive() || word == applied_) return;
    BusyCursorScope busy;
    applied_ = word;
    ReloadSession();
    const SessionCopy& s = Session();
    option_ = ApplyGlobalViewOption(s.TypeCode, VersionNumber(s.Version), word, s.Database);
    REQuery->setVisible(option_.queryShown);
    LQuery->setVisible(option_.queryShown);
    if (s.TypeCode == "SYB" || s.TypeCode == "SQL") {
        CBoxAllDBs->setVisible(option_.allDatabasesShown);
        CBoxAllDBs->setChecked(false);
    }
    Object->setText(QString::fromStdString(option_.objectCaption));
    if (!option_.ownerCaption.empty() || s.TypeCode != "REP")
        Label3->setText(QString::fromStdString(option_.ownerCaption));
    if (!option_.ownerText.empty()) CBOwner->setEditText(QString::fromStdString(option_.ownerText));
    // A new option discards the object's query and builds the owner list afresh.
    objectScript_.clear();
    objectAsked_.clear();
    objectMatched_ = objectKeepTotal_ = objectGiven_ = objectListed_ = false;
    ownerDrops_ = 0;
    {
        const QSignalBlocker block(CBObject);
        CBObject->clear();
        CBObject->setEditText(QString());
    }
    if (s.TypeCode == "REP" && word == "WhoIsDown") option_.script = {"admin who_is_down"};
    LockPanel(false);
}

std::string TFGlobView::PerServerScript() const {
    const std::string kind = Session().TypeCode;
    if (kind == "REP") return applied_ == "WhoIsDown" || applied_ == "Query" ? "" : "Rssd";
    if (applied_ == "Configuration") return "Configuration";
    if (kind == "SQL" && applied_ == "DBSpace") return "DBSpace";
    if (kind == "ORA" && applied_ == "Memory") return "Memory";
    return {};
}

void TFGlobView::CBObjectChange(bool leaving) {
    if (RunActive()) return;
    BusyCursorScope busy;
    ReloadSession();
    objectScript_.clear();
    objectAsked_.clear();
    objectGiven_ = false;
    SBOK->setEnabled(false);
    const std::string text = CBObject->currentText().toStdString();
    if (Trim(text).empty()) {
        // Asked once the box is left, not at every keystroke that empties it.
        if (leaving && CBObject->isEnabled()) AppDialogs().ShowMessage("Please select object name ");
        return;
    }
    const SessionCopy& s = Session();
    objectAsked_ = {CBSelect->currentText().toStdString(), option_.objectTypeCode,
                    CBOwner->currentText().toStdString(), text};
    const GlobalViewObjectScript q =
        GlobalViewObjectQuery(s.TypeCode, VersionNumber(s.Version), objectAsked_[0], objectAsked_[1],
                              objectAsked_[2], objectAsked_[3]);
    objectScript_ = q.lines;
    objectMatched_ = q.matched;
    objectKeepTotal_ = q.keepTotal;
    objectGiven_ = true;
    SBOK->setEnabled(true);
}

GlobalViewTarget TFGlobView::SessionTarget() const {
    const SessionCopy& s = Session();
    GlobalViewTarget t;
    t.entry.server = s.Server;
    t.entry.key = DataSourceKey(s.Server);
    t.entry.login = s.Login;
    t.entry.password = s.Password;
    t.entry.loginFlags = s.LoginFlags;
    t.version = VersionNumber(s.Version);
    return t;
}

void TFGlobView::RunList(const std::vector<std::string>& query, QComboBox* box, bool sorted) {
    ReloadSession();
    const GlobalViewTarget target = SessionTarget();
    const std::string kind = Session().TypeCode;
    GlobalViewPrograms programs;
    if (FData) programs = {FData->IsqlSlot, FData->OsqlSlot, FData->SqlPlusSlot};
    const std::string dir = FData ? FData->InstallDirSlot : std::string();
    const std::string script = WorkSqlFile();
    auto work = [target, kind, programs, query, dir, script](WorkerStop& stop) {
        ClientRunOptions options;
        options.workDir = dir;
        options.cancel = &stop.flag;
        ClientScriptRequest request = GlobalViewRequest(target, kind, programs, query, false, script);
        // A list only reads: a failed "use" fails it by its own error line.
        request.readsOnly = true;
        return GlobalViewAnswerOf(RunClientScript(request, options), target.entry.server,
                                  DateTimeToStr(Now()));
    };
    auto done = [this, box, sorted](RunOutcome<GlobalViewAnswer>&& o) {
        LockPanel(false);
        if (o.closing || o.cancelled) return;
        if (!o.failure.empty()) outbox_->Add("Error: " + o.failure);
        if (!o.result.errorBatch.empty()) {
            // A failed list is reported in the message pane; the list stays empty.
            for (const std::string& l : o.result.errorBatch) outbox_->Add(l);
            Relay();
            return;
        }
        std::vector<std::string> items;
        for (const std::string& l : o.result.lines) {
            const std::vector<std::string> f = SplitFields(l, "~", FieldTrim::All);
            if (!f.empty() && !f[0].empty()) items.push_back(f[0]);
        }
        if (sorted) std::sort(items.begin(), items.end());
        FillItems(box, items);
        if (box == CBObject) CBObject->setEnabled(true);
    };
    std::string refusal;
    if (!list_.Start(*this, "The list", work, done, &refusal)) {
        AppDialogs().ShowMessage(refusal);
        return;
    }
    LockPanel(true);
}

void TFGlobView::CBOwnerDropDown() {
    if (RunActive() || ++ownerDrops_ > 1) return;
    BusyCursorScope busy;
    ReloadSession();
    const SessionCopy& s = Session();
    const GlobalViewList l = GlobalViewOwnerList(s.TypeCode, VersionNumber(s.Version), applied_,
                                                 option_.objectTypeCode, s.Database);
    FillItems(CBOwner, l.items);
    if (!l.query.empty()) RunList(l.query, CBOwner, false);
}

void TFGlobView::CBOwnerChange() {
    const std::string owner = Trim(CBOwner->currentText().toStdString());
    if (RunActive() || owner.empty()) return;
    BusyCursorScope busy;
    ReloadSession();
    const SessionCopy& s = Session();
    const GlobalViewList l = GlobalViewObjectList(s.TypeCode, VersionNumber(s.Version), applied_,
                                                  option_.objectTypeCode, owner, s.Database);
    Object->setText(QString::fromStdString(l.caption.empty() ? "Object" : l.caption));
    std::vector<std::string> items = l.items;
    if (l.registeredAse) {
        items = ListRegisteredNames(FParams ? FParams->MDataSrc : StringList(), "SYBASE");
        std::sort(items.begin(), items.end());
        if (l.allFirst && !items.empty()) items.insert(items.begin(), "ALL");
    }
    FillItems(CBObject, items);
    CBObject->setEnabled(true);
    objectListed_ = true;
    if (!l.query.empty()) RunList(l.query, CBObject, true);
}

SortableGridState GlobalViewCellState(int selectedCol, int selectedRow, int row, bool drawnSelected) {
    SortableGridState state;
    state.SelectedCol = selectedCol;
    state.SelectedRow = selectedRow;
    if (drawnSelected) state.FoundRow = row;
    return state;
}

void TFGlobView::SG8SelectCell(int col, int row) {
    selectedCol_ = col;
    selectedRow_ = row;
    // The green title moves with the selection, also in the overlay that keeps the titles in view.
    SG8->viewport()->update();
    for (QAbstractItemView* overlay : SG8->findChildren<QAbstractItemView*>())
        overlay->viewport()->update();
}

void TFGlobView::SG8DblClick() {
    StringGrid& grid = SG8->Grid();
    if (selectedCol_ > 0 && selectedRow_ == 0) {
        if (GridChangeRefused("sort the rows")) return;
        SortableGridState state;
        state.SelectedCol = selectedCol_;
        state.SelectedRow = 0;
        state.SortToggle = sortToggle_;
        StartGridSortFrom(*this, *SG8, state, GlobalViewSortOptions(grid),
                          [this](const GridSortDone& d) { sortToggle_ = d.state.SortToggle; });
        return;
    }
    grid.SetFixedRows(grid.FixedRows() > 0 ? 0 : 1);
}

void TFGlobView::ComputeTotalClick() {
    AppDialogs().ShowMessage(GlobalViewTotalText(GlobalViewColumnCells(SG8->Grid(), selectedCol_)));
}

GlobalViewScripts TFGlobView::RunScripts(int version, bool allDbs, bool typed) const {
    const SessionCopy& s = Session();
    const bool own = version == VersionNumber(s.Version);
    std::vector<std::string> script = option_.script;
    // The option's and the object's queries name databases as the server of `version` reads them.
    if (!own && s.TypeCode != "REP")
        script = ApplyGlobalViewOption(s.TypeCode, version, applied_, s.Database).script;
    if (typed) script = SplitFields(REQuery->toPlainText().toStdString(), "\n", FieldTrim::None);
    if (objectMatched_)
        script = own || objectAsked_.size() < 4
                     ? objectScript_
                     : GlobalViewObjectQuery(s.TypeCode, version, objectAsked_[0], objectAsked_[1],
                                             objectAsked_[2], objectAsked_[3])
                           .lines;
    while (!script.empty() && Trim(script.back()).empty()) script.pop_back();
    GlobalViewScripts out;
    out.objectQuery = script;
    out.script =
        allDbs ? script
               : GlobalViewScript(s.TypeCode, script, s.Database, !option_.allDatabasesShown, version);
    return out;
}

void TFGlobView::SBOKClick() {
    ReloadSession();
    const SessionCopy s = Session();
    const std::string env = CBEnvType->currentText().toStdString();
    const bool typed = applied_ == "Query";
    const bool allDbs = CBoxAllDBs->isVisible() && CBoxAllDBs->isChecked();
    const int sessionVersion = VersionNumber(s.Version);
    const GlobalViewScripts own = RunScripts(sessionVersion, allDbs, typed);
    const std::string perServer = typed ? std::string() : PerServerScript();
    if (!perServer.empty() && option_.objectEnabled && !objectGiven_) {
        AppDialogs().ShowMessage("Please select object name ");
        return;
    }
    if (own.objectQuery.empty() && perServer.empty()) {
        AppDialogs().ShowMessage("Select option ");
        return;
    }
    // A snapshot on this thread: it holds the passwords typed this session.
    const GlobalViewPlan plan =
        PlanGlobalView(FParams ? ReadDataSourceEntries(FParams->MDataSrc) : std::vector<DataSourceEntry>{},
                       s.TypeCode, env, s.Server);
    // Over every database the question names the databases too; it is asked once they are read.
    if (typed && !allDbs && plan.targets.size() > 1 &&
        !AppDialogs().Confirm("Run the typed query on " + std::to_string(plan.targets.size()) +
                                  " servers of environment " + env + " ?",
                              "Confirm"))
        return;
    GlobalViewRunSetup setup;
    setup.kind = s.TypeCode;
    if (FData) setup.programs = {FData->IsqlSlot, FData->OsqlSlot, FData->SqlPlusSlot};
    setup.objectQuery = own.objectQuery;
    setup.script = own.script;
    // Each server's names in the form its own registered version reads.
    for (const GlobalViewTarget& target : plan.targets)
        if (!setup.versionScripts.count(target.version))
            setup.versionScripts[target.version] = RunScripts(target.version, allDbs, typed);
    setup.allDatabases = allDbs;
    setup.typed = typed;
    setup.headings = true;
    setup.workDir = FData ? FData->InstallDirSlot : std::string();
    setup.fileStem = WindowKey() + "9";
    setup.perServer = perServer;
    setup.option = applied_;
    setup.filterKind = Trim(CBOwner->currentText().toStdString());
    setup.objectText = CBObject->currentText().toStdString();
    if (FParams) setup.dataSrc = FParams->MDataSrc;
    if (FData) setup.aseDriver = FData->AseDriverSlot;
    setup.unfold = setup.splitComma = perServer == "Memory";
    setup.withoutServer = s.TypeCode == "REP" && applied_ == "ReplicationFlow";
    addTotal_ = option_.addTotalRow && !typed && perServer != "Configuration" && perServer != "Rssd" &&
                (!objectMatched_ || objectKeepTotal_);
    // A typed query may change data: in every database of one server too (master and model among
    // them), it runs only where the user was shown it would.
    if (typed && allDbs) return AskDatabasesThenRun(plan, std::move(setup), env);
    StartGlobalRun(plan, std::move(setup));
}

void TFGlobView::AskDatabasesThenRun(const GlobalViewPlan& plan, GlobalViewRunSetup setup,
                                     const std::string& env) {
    const int clients = GlobalViewClients();
    auto work = [plan, setup, clients](WorkerStop& stop) {
        return ListGlobalViewDatabases(plan, setup, clients, &stop.flag);
    };
    std::string refusal;
    if (!databases_.Start(
            *this, "The global view",
            work,
            [this, plan, setup, env](RunOutcome<GlobalViewDatabases>&& o) {
                ShowDatabases(std::move(o), plan, setup, env);
            },
            &refusal)) {
        AppDialogs().ShowMessage(refusal);
        return;
    }
    LockPanel(true);
    const size_t servers = plan.targets.size();
    LStatus->setText(QString::fromStdString("Reading the databases of " + std::to_string(servers) +
                                            (servers == 1 ? " server" : " servers")));
}

void TFGlobView::ShowDatabases(RunOutcome<GlobalViewDatabases>&& outcome, GlobalViewPlan plan,
                               GlobalViewRunSetup setup, const std::string& env) {
    LStatus->clear();
    LockPanel(false);
    if (!outcome.failure.empty()) outbox_->Add("Error: " + outcome.failure);
    for (const std::string& line : outcome.result.errorLines) outbox_->Add(line);
    Relay();
    if (outcome.closing) return;
    if (outcome.cancelled || outcome.givenUp || !outcome.failure.empty()) {
        outbox_->Add("Info: " + DateTimeToStr(Now()) + " Cancelled: the typed query was not run");
        Relay();
        return;
    }
    const GlobalViewDatabases& read = outcome.result;
    if (read.servers.empty()) {
        AppDialogs().ShowMessage("The typed query was not run: the databases of no server could be read.");
        return;
    }
    if (!AppDialogs().Confirm(AllDatabasesQuestion(read, env), "Confirm")) return;
    for (const GlobalViewDatabaseList& server : read.servers)
        setup.databases[server.server] = server.databases;
    std::erase_if(plan.targets,
                  [&](const GlobalViewTarget& t) { return !setup.databases.count(t.entry.server); });
    StartGlobalRun(plan, std::move(setup));
}

void TFGlobView::StartGlobalRun(const GlobalViewPlan& plan, GlobalViewRunSetup setup) {
    const int clients = GlobalViewClients();
    auto outbox = outbox_;
    const std::uint64_t runNumber = runs_ + 1;
    auto work = [plan, setup, clients, outbox, runNumber, total = addTotal_](WorkerStop& stop) {
        GlobalViewGrid merged;
        RunGlobalView(plan, setup, clients, &stop.flag, merged,
                      {[outbox](const std::string& line) { outbox->Add(line); },
                       [outbox, runNumber](GlobalViewProgress&& p) {
                           outbox->AddProgress(runNumber, std::move(p));
                       }});
        // The grid is laid out here, not on the UI thread: a million rows would hold the window.
        // A cancelled run's rows are partial: no total.
        RunResult r;
        r.shown = std::make_unique<StringGrid>(2, 2);
        LayOutGlobalViewGrid(std::move(merged), total && !stop.Requested(), *r.shown);
        return r;
    };
    std::string refusal;
    if (!run_.Start(
            *this, "The global view", work, [this](RunOutcome<RunResult>&& o) { ShowRun(std::move(o)); },
            &refusal)) {
        AppDialogs().ShowMessage(refusal);
        return;
    }
    runs_ = runNumber;
    outbox_->SetRun(runNumber);
    DropProgress();
    LockPanel(true);
    // The last run's rows go; this run's come in as its servers answer.
    liveRows_ = 0;
    StringGrid& grid = SG8->Grid();
    grid.BeginUpdate();
    grid.SetRowCount(2);
    grid.ClearRow(0);
    grid.ClearRow(1);
    grid.EndUpdate();
    LStatus->setText(QString::fromStdString(GlobalViewRunningText({}, plan.targets.size())));
}

void TFGlobView::ShowRun(RunOutcome<RunResult>&& outcome) {
    Relay();
    // Answers not shown yet are in the run's grid.
    DropProgress();
    LStatus->clear();
    LockPanel(false);
    if (!outcome.failure.empty()) outbox_->Add("Error: " + outcome.failure);
    std::unique_ptr<StringGrid>& shown = outcome.result.shown;
    if (!shown) {
        // The work failed or was given up: the empty grid, laid out here (it is small).
        shown = std::make_unique<StringGrid>(2, 2);
        LayOutGlobalViewGrid({}, addTotal_ && !outcome.cancelled, *shown);
    }
    // The rows the progress showed go with the old grid; nothing is written cell by cell here.
    SG8->Grid().SwapCells(*shown);
    Relay();
}

void TFGlobView::SBCancelClick() { CancelOrClose(); }

void TFGlobView::SBHelpClick() {
    if (!FData) return;
    StringList scratch;
    RequestHelpTopic(*FData, scratch, FData->InstallDirSlot, "DBMS", "GlobalView");
}

ModuleWindow* CreateGlobView(const std::string& key) { return new TFGlobView(key); }
