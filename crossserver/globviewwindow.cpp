#include "crossserver/globviewwindow.h"

#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include "common/gridsort/gridhandlers.h"
#include "common/modulewindow/messagerelay.h"
#include "common/session/datasourceentry.h"
#include "common/session/servertype.h"
#include "common/session/sessionrecord.h"
#include "common/text/fields.h"
#include "platform/text/strings.h"
#include "platform/ui/busycursor.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

void GlobalViewOutbox::Add(const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
}

std::vector<std::string> GlobalViewOutbox::Take() {
    std::lock_guard lock(mutex);
    return std::exchange(lines, {});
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
    for (const std::string& item : items) box->addItem(QString::fromStdString(item));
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
    SG8->Grid().SetColCount(2);
    SG8->Grid().SetRowCount(2);
    split->addWidget(panel);
    split->addWidget(SG8);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);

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
}

void TFGlobView::Relay() {
    for (std::string& line : outbox_->Take()) REMsg.Add(line);
    if (FParams && REMsg.Count() > 0) RelayMessages(REMsg, *FParams);
}

void TFGlobView::LockPanel(bool locked) {
    for (QWidget* w : std::initializer_list<QWidget*>{CBEnvType, CBSelect, CBoxAllDBs, REQuery})
        w->setEnabled(!locked);
    if (locked) {
        SBOK->setEnabled(false);
        CBOwner->setEnabled(false);
        CBObject->setEnabled(false);
    } else {
        SBOK->setEnabled(option_.okEnabled || (applied_ == "Query" && !REQuery->toPlainText().isEmpty()));
        CBOwner->setEnabled(option_.ownerEnabled);
        CBObject->setEnabled(option_.objectEnabled);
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
    option_ = ApplyGlobalViewOption(s.TypeCode, std::atoi(NormaliseVersionOrZero(s.Version).c_str()), word,
                                    s.Database);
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
    LockPanel(false);
    // Options whose object query or run-time script is not offered here leave OK off.
    if (option_.okEnabled && option_.script.empty()) SBOK->setEnabled(false);
}

void TFGlobView::SBOKClick() {
    ReloadSession();
    const SessionCopy s = Session();
    const std::string env = CBEnvType->currentText().toStdString();
    std::vector<std::string> script = option_.script;
    const bool typed = applied_ == "Query";
    if (typed) script = SplitFields(REQuery->toPlainText().toStdString(), "\n", FieldTrim::None);
    while (!script.empty() && Trim(script.back()).empty()) script.pop_back();
    if (script.empty()) {
        AppDialogs().ShowMessage("Select option ");
        return;
    }
    const bool allDbs = CBoxAllDBs->isVisible() && CBoxAllDBs->isChecked();
    // A snapshot on this thread: it holds the passwords typed this session.
    const GlobalViewPlan plan =
        PlanGlobalView(FParams ? ReadDataSourceEntries(FParams->MDataSrc) : std::vector<DataSourceEntry>{},
                       s.TypeCode, env, s.Server);
    if (typed && plan.targets.size() > 1 &&
        !AppDialogs().Confirm("Run the typed query on " + std::to_string(plan.targets.size()) +
                                  " servers of environment " + env + " ?",
                              "Confirm"))
        return;
    GlobalViewRunSetup setup;
    setup.kind = s.TypeCode;
    if (FData) setup.programs = {FData->IsqlSlot, FData->OsqlSlot, FData->SqlPlusSlot};
    setup.objectQuery = script;
    setup.script =
        allDbs ? script : GlobalViewScript(s.TypeCode, script, s.Database, !option_.allDatabasesShown);
    setup.allDatabases = allDbs;
    setup.headings = true;
    setup.workDir = FData ? FData->InstallDirSlot : std::string();
    setup.fileStem = WindowKey() + "9";
    addTotal_ = option_.addTotalRow && !typed;
    const int clients = GlobalViewClients();
    auto outbox = outbox_;
    auto work = [plan, setup, clients, outbox](WorkerStop& stop) {
        RunResult r;
        RunGlobalView(plan, setup, clients, &stop.flag, r.grid,
                      {[outbox](const std::string& line) { outbox->Add(line); }});
        return r;
    };
    std::string refusal;
    if (!run_.Start(
            *this, "The global view", work, [this](RunOutcome<RunResult>&& o) { ShowRun(std::move(o)); },
            &refusal)) {
        AppDialogs().ShowMessage(refusal);
        return;
    }
    LockPanel(true);
}

void TFGlobView::ShowRun(RunOutcome<RunResult>&& outcome) {
    Relay();
    LockPanel(false);
    if (!outcome.failure.empty()) outbox_->Add("Error: " + outcome.failure);
    GlobalViewGrid& g = outcome.result.grid;
    if (addTotal_ && !outcome.cancelled) AppendTotalRow(g);
    StringGrid& grid = SG8->Grid();
    size_t cols = 2;
    for (const auto& row : g.rows) cols = std::max(cols, row.size());
    grid.SetColCount(static_cast<int>(cols));
    grid.SetRowCount(std::max<int>(2, static_cast<int>(g.rows.size())));
    for (int r = 0; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c) {
            const bool has = r < static_cast<int>(g.rows.size()) && c < static_cast<int>(g.rows[r].size());
            grid.SetCells(c, r, has ? g.rows[r][c] : std::string(" "));
        }
    FitColumns(grid, PlainCellWidth);
    Relay();
}

void TFGlobView::SBCancelClick() {
    if (RunActive()) {
        CancelRun();
        return;
    }
    CloseFrame();
}

void TFGlobView::SBHelpClick() {
    if (!FData) return;
    StringList scratch;
    RequestHelpTopic(*FData, scratch, FData->InstallDirSlot, "DBMS", "GlobalView");
}

ModuleWindow* CreateGlobView(const std::string& key) { return new TFGlobView(key); }
