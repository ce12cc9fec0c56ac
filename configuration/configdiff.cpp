#include "configuration/configdiff.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "common/modulewindow/messagerelay.h"
#include "common/session/clientlogin.h"
#include "common/session/datasourcelookup.h"
#include "common/session/servertype.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"
#include "platform/ui/itemlists.h"

namespace {

StringGridView* DiffGrid(QWidget* parent, const char* name) {
    auto* g = new StringGridView(parent);
    g->setObjectName(name);
    g->Grid().SetDefaultRowHeight(18);
    g->Grid().SetDefaultColWidth(32);
    g->Grid().SetFixedCols(0);
    g->SetRowSelect(true);
    g->SetColSizing(true);
    QFont font("Courier New");
    font.setPointSize(8);
    g->setFont(font);
    return g;
}

}  // namespace

TFConfigDiff::TFConfigDiff(const std::string& key, QWidget* parent)
    : ModuleWindow(kConfigDiffKind, key, parent) {
    setObjectName("FConfigDiff");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QHBoxLayout;
    panel->setContentsMargins(8, 6, 8, 6);
    Label1 = new QLabel("Target Server", this);
    Label1->setObjectName("Label1");
    CBServer = new DropDownComboBox(this);
    CBServer->setObjectName("CBServer");
    CBServer->setEditable(true);
    CBServer->setInsertPolicy(QComboBox::NoInsert);
    CBServer->setMaxVisibleItems(15);
    CBServer->setFixedWidth(220);
    SBCancel = new QPushButton("Cancel", this);
    SBCancel->setObjectName("SBCancel");
    SBHelp = new QPushButton("Help", this);
    SBHelp->setObjectName("SBHelp");
    for (QPushButton* b : {SBCancel, SBHelp}) b->setFixedSize(60, 25);
    LNoTarget = new QLabel(this);
    LNoTarget->setObjectName("LNoTarget");
    LNoTarget->setVisible(false);
    panel->addWidget(Label1);
    panel->addWidget(CBServer);
    panel->addSpacing(20);
    panel->addWidget(SBCancel);
    panel->addWidget(SBHelp);
    panel->addSpacing(20);
    panel->addWidget(LNoTarget);
    panel->addStretch();
    layout->addLayout(panel);
    auto* split = new QSplitter(Qt::Vertical, this);
    SG1 = DiffGrid(split, "SG1");
    SG2 = DiffGrid(split, "SG2");
    split->addWidget(SG1);
    split->addWidget(SG2);
    layout->addWidget(split, 1);

    CBServer->OnDropDown = [this] { RunGuarded([this] { CBServerDropDown(); }); };
    // A comparison starts on a pick or on Enter, never on every keystroke. Enter on a listed name may
    // also count as a pick: the two make one comparison.
    auto change = [this] {
        if (changePending_) return;
        changePending_ = true;
        QTimer::singleShot(0, this, Guarded([this] {
                               changePending_ = false;
                               CBServerChange();
                           }));
    };
    connect(CBServer, &QComboBox::activated, this, change);
    connect(CBServer->lineEdit(), &QLineEdit::returnPressed, this, change);
    connect(SBCancel, &QPushButton::clicked, this, Guarded([this] { SBCancelClick(); }));
    connect(SBHelp, &QPushButton::clicked, this, Guarded([this] { SBHelpClick(); }));
}

void TFConfigDiff::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TFConfigDiff::FormShow() {
    ReloadSession();
    TargetNames();
}

std::vector<std::string> TFConfigDiff::TargetNames() {
    const std::string group = ServerGroupOf(Session().TypeCode);
    std::vector<std::string> names;
    if (FParams && FData) names = ListRegisteredNames(FParams->MDataSrc, group, {FData->DsnKeySlot});
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return UpperCase(a) < UpperCase(b); });
    LNoTarget->setText(QString::fromStdString(
        "No other " + group +
        " data source is registered: register a second server of this kind (DataSource > Register) "
        "to compare with."));
    LNoTarget->setVisible(names.empty());
    return names;
}

void TFConfigDiff::CBServerDropDown() {
    const std::string text = CBServer->currentText().toStdString();
    const std::vector<std::string> names = TargetNames();
    QSignalBlocker block(CBServer);
    CBServer->clear();
    AddItems(CBServer, names);
    CBServer->setEditText(QString::fromStdString(text));
}

void TFConfigDiff::ClearGrids(const std::string& target) {
    FillDiffGrid(SG1->Grid(), Session().Server, false, {}, {});
    FillDiffGrid(SG2->Grid(), target, false, {}, {});
}

void TFConfigDiff::CBServerChange() {
    const std::string name = Trim(CBServer->currentText().toStdString());
    if (name.empty()) return;
    const DataSourceLookup found = FParams ? LookupDataSource(FParams->MDataSrc, name) : DataSourceLookup{};
    if (found.status == DataSourceLookupStatus::NotFound ||
        TypeCodeOf(found.entry.serverGroup) != Session().TypeCode) {
        ClearGrids(name);
        AppDialogs().ShowMessage(name + " is not a registered " + ServerGroupOf(Session().TypeCode) +
                                 " data source.");
        return;
    }
    const ConfigRunContext context = WorkbenchRunContext(Session());
    const DataSourceEntry target = found.entry;
    auto work = [context, target](WorkerStop& stop) {
        return RunComparison(context, target, &stop.odbc, &stop.flag);
    };
    std::string refusal;
    if (!run_.Start(
            *this, "The comparison", work,
            [this, name](RunOutcome<ComparisonResult>&& outcome) {
                CBServer->setEnabled(true);
                if (outcome.closing) return;
                if (!outcome.failure.empty()) AppDialogs().ShowMessage(outcome.failure);
                ShowComparison(name, outcome.result);
            },
            &refusal)) {
        AppDialogs().ShowMessage(refusal);
        return;
    }
    ClearGrids(name);
    CBServer->setEnabled(false);
}

void TFConfigDiff::ShowComparison(const std::string& target, const ComparisonResult& r) {
    const bool failed = r.current.failed || r.target.failed;
    const ConfigTable none;
    const ConfigTable& current = r.current.tables.empty() ? none : r.current.tables[0];
    const ConfigTable& other = r.target.tables.empty() ? none : r.target.tables[0];
    ConfigDifference d;
    // A failed side has no rows to compare: nothing is listed as a difference.
    if (!failed) d = DiffConfigTables(current, other);
    // Each side under its own titles: two versions name their columns apart.
    FillDiffGrid(SG1->Grid(), Session().Server, r.current.failed, current.titles, d.rows.onlyCurrent);
    FillDiffGrid(SG2->Grid(), target, r.target.failed, other.titles.empty() ? current.titles : other.titles,
                 d.rows.onlyTarget);
    if (r.cancelled) return;
    std::string text;
    for (const auto* side : {&r.current, &r.target})
        for (const std::string& m : side->messages) text += (text.empty() ? "" : "\n") + m;
    const auto names = [&](const std::string& server, const std::vector<std::string>& list) {
        if (list.empty()) return;
        std::string line = "Settings only " + server + " has (" + std::to_string(list.size()) + "):";
        for (size_t i = 0; i < list.size(); ++i) line += (i ? ", " : " ") + list[i];
        text += (text.empty() ? "" : "\n") + line;
    };
    names(Session().Server, d.onlyCurrentNames);
    names(target, d.onlyTargetNames);
    if (!text.empty()) AppDialogs().ShowMessage(text);
}

void TFConfigDiff::SBHelpClick() {
    if (!FData) return;
    const Status s = RequestHelpTopic(*FData, memo_, SessionInstallDir(), "DBMS", "ConfigDiff");
    if (!s.ok()) AppDialogs().ShowMessage(s.message());
}

void TFConfigDiff::SBCancelClick() { CloseFrame(); }

ModuleWindow* CreateConfigDiff(const std::string& key) { return new TFConfigDiff(key); }
