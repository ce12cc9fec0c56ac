#include "configuration/configwindow.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "common/gridsort/gridhandlers.h"
#include "common/gridsort/gridsortrun.h"
#include "common/modulewindow/handoff.h"
#include "common/modulewindow/messagerelay.h"
#include "common/modulewindow/sqlhandoff.h"
#include "common/session/clientlogin.h"
#include "common/session/servertype.h"
#include "configuration/configsql.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

namespace {

// How long a request waits for the dialog to take the one before it.
constexpr std::chrono::milliseconds kRequestWait{10000};

QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFixedSize(65, 25);
    return b;
}

}  // namespace

TFConfig::TFConfig(const std::string& key, QWidget* parent) : ModuleWindow(kConfigKind, key, parent) {
    setObjectName("FConfig");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QHBoxLayout;
    panel->setContentsMargins(8, 3, 8, 3);
    SBCache = Button(this, "SBCache", "Cache");
    SBRefresh = Button(this, "SBRefresh", "Refresh");
    SBExtract = Button(this, "SBExtract", "Extract");
    SBExtract->setToolTip("Extract Modified Parameters");
    SBCancel = Button(this, "SBCancel", "Cancel");
    SBHelp = Button(this, "SBHelp", "Help");
    SBCache->hide();
    for (QPushButton* b : {SBCache, SBRefresh, SBExtract, SBCancel, SBHelp}) panel->addWidget(b);
    panel->addStretch();
    layout->addLayout(panel);
    SG1 = new StringGridView(this);
    SG1->setObjectName("SG1");
    SG1->Grid().SetDefaultRowHeight(21);
    SG1->Grid().SetDefaultColWidth(32);
    SG1->SetRowSelect(true);
    SG1->SetColSizing(true);
    SG1->setFont(QFont("Courier New"));
    layout->addWidget(SG1, 1);
    resize(766, 238);
    visibleRows_ = std::max(1, SG1->height() / SG1->Grid().DefaultRowHeight());

    connect(SBRefresh, &QPushButton::clicked, this, Guarded([this] { SBRefreshClick(); }));
    connect(SBCache, &QPushButton::clicked, this, Guarded([this] { SBCacheClick(); }));
    connect(SBExtract, &QPushButton::clicked, this, Guarded([this] { SBExtractClick(); }));
    connect(SBCancel, &QPushButton::clicked, this, Guarded([this] { SBCancelClick(); }));
    connect(SBHelp, &QPushButton::clicked, this, Guarded([this] { SBHelpClick(); }));
    SG1->OnSelectCell = [this](int col, int row, bool& canSelect) {
        RememberGridCell(GridState, col, row, canSelect);
    };
    connect(SG1, &StringGridView::DblClick, this, Guarded([this] { SG1DblClick(); }));
    connect(SG1, &StringGridView::KeyPress, this, Guarded([this](const QString& text) {
                if (!text.isEmpty()) SG1KeyPress(text.toStdString()[0]);
            }));
    connect(SG1, &StringGridView::MouseDown, this,
            Guarded([this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                int col = -1, row = -1;
                SG1->MouseToCell(x, y, col, row);
                GridHeaderMouseDown(SG1->Grid(), row);
            }));
    connect(SG1, &StringGridView::MouseMove, this, Guarded([this](Qt::KeyboardModifiers, int x, int y) {
                int col = -1, row = -1;
                SG1->MouseToCell(x, y, col, row);
                GridHeaderMouseMove(SG1->Grid(), row);
            }));
    connect(SG1, &StringGridView::MouseUp, this,
            Guarded([this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                int col = -1, row = -1;
                SG1->MouseToCell(x, y, col, row);
                GridHeaderMouseUp(SG1->Grid(), row);
            }));
}

void TFConfig::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

ConfigRunContext TFConfig::Context() { return WorkbenchRunContext(Session()); }

void TFConfig::Busy(bool busy) {
    for (QPushButton* b : {SBRefresh, SBCache}) b->setEnabled(!busy);
    SBExtract->setEnabled(!busy && Session().TypeCode == "SYB");
}

void TFConfig::ShowMessages(const ConfigRunResult& result) {
    if (result.messages.empty() || result.cancelled) return;
    std::string text;
    for (const std::string& m : result.messages) text += (text.empty() ? "" : "\n") + m;
    AppDialogs().ShowMessage(text);
}

void TFConfig::FormShow() { StartListing(After::Nothing); }

void TFConfig::StartListing(After after) {
    ReloadSession();
    const std::string kind = Session().TypeCode;
    SBCache->setVisible(kind == "SYB");
    const ConfigRunContext context = Context();
    auto work = [context](WorkerStop& stop) { return RunConfigListing(context, &stop.odbc, &stop.flag); };
    std::string refusal;
    const int version = VersionNumber(Session().Version);
    if (!run_.Start(
            *this, "The listing", work,
            [this, kind, version, after](RunOutcome<ConfigRunResult>&& outcome) {
                Busy(false);
                if (outcome.closing) return;
                FillConfigGrid(SG1->Grid(), outcome.result.tables);
                listedKind_ = kind;
                listedVersion_ = version;
                rssd_ = outcome.result.rssd;
                if (!outcome.failure.empty()) AppDialogs().ShowMessage(outcome.failure);
                ShowMessages(outcome.result);
                if (after == After::ScrollBack) ScrollBackToParameter();
            },
            &refusal)) {
        AppDialogs().ShowMessage(refusal);
        return;
    }
    Busy(true);
}

void TFConfig::SBRefreshClick() {
    // Refresh lists the configuration: the button offers the cache listing again.
    SBCache->setText("Cache");
    StartListing(After::ScrollBack);
}

void TFConfig::ScrollBackToParameter() {
    if (lastParameter_.empty()) return;
    const StringGrid& g = SG1->Grid();
    searchPosition_ = 1;
    SG1->scrollToTop();
    for (int row = 1; row < g.RowCount(); ++row) {
        if (g.Cells(1, row) == lastParameter_) {
            SG1->scrollTo(SG1->model()->index(row, 1));
            return;
        }
    }
}

void TFConfig::SBCacheClick() {
    if (SBCache->text() != "Cache") {
        SBCache->setText("Cache");
        StartListing(After::Nothing);
        return;
    }
    ReloadSession();
    SBCache->setText("Configuration");
    StartClientRun(CacheListingRequest(Context()), "The cache listing", false);
}

void TFConfig::SBExtractClick() {
    ReloadSession();
    if (Session().TypeCode != "SYB") return;
    StartClientRun(ExtractRequest(Context()), "The extract", true);
}

void TFConfig::StartClientRun(const ClientScriptRequest& request, const std::string& what, bool extract) {
    const ConfigRunContext context = Context();
    auto work = [context, request](WorkerStop& stop) {
        return RunConfigClient(context, request, &stop.flag);
    };
    std::string refusal;
    if (!run_.Start(
            *this, what, work,
            [this, extract](RunOutcome<ConfigRunResult>&& outcome) {
                Busy(false);
                if (outcome.closing) return;
                const ConfigRunResult& r = outcome.result;
                if (!outcome.failure.empty()) AppDialogs().ShowMessage(outcome.failure);
                ShowMessages(r);
                if (!extract) {
                    FillConfigGrid(SG1->Grid(), r.tables);
                    return;
                }
                // An answer without even its title line opens no window.
                if (r.failed || r.tables.empty() || r.tables[0].titles.empty()) return;
                std::string script;
                for (const std::string& l : ExtractScript(r.tables[0].rows)) script += l + "\n";
                if (FData) {
                    const Status s = OpenScriptInSqlWindow(*FData, SessionInstallDir(), script);
                    if (!s.ok()) AppDialogs().ShowMessage(s.message());
                }
            },
            &refusal)) {
        AppDialogs().ShowMessage(refusal);
        return;
    }
    Busy(true);
}

void TFConfig::SG1DblClick() {
    StringGrid& g = SG1->Grid();
    const int col = GridState.SelectedCol, row = GridState.SelectedRow;
    if (row == 0) {
        if (col >= 1 && !GridChangeRefused("sort the rows")) StartGridSort(*this, *SG1, GridState);
        return;
    }
    if (row < 1 || row >= g.RowCount() || RunActive()) return;
    const std::string& kind = listedKind_;
    std::vector<std::string> cells;
    for (int c = 1; c < g.ColCount(); ++c) cells.push_back(g.Cells(c, row));
    if (kind != "REP") {
        lastParameter_ = Trim(g.Cells(1, row));
        // The cache listing's rows are no parameters.
        if (SBCache->text() != "Cache") return;
    }
    const ConfigRowRequest request =
        ConfigRequestFromRow(kind, listedVersion_, cells, Session().Server, rssd_);
    if (!request.error.empty()) {
        AppDialogs().ShowMessage(request.error);
        return;
    }
    if (request.none || request.lines.empty()) return;
    HandOffRequest(request.lines);
}

void TFConfig::HandOffRequest(const std::vector<std::string>& lines) {
    if (!FData) return;
    const std::string path = (std::filesystem::path(SessionInstallDir()) / "confval9").string();
    if (FileExists(path)) {
        // The dialog of the previous request has not read it yet: this one waits for that, so each
        // dialog shows its own parameter.
        std::string refusal;
        RunGuard guard = TryBeginRun(
            "The request", [] {}, &refusal);
        if (!guard) {
            AppDialogs().ShowMessage(refusal);
            return;
        }
        const RunWaitEnd end = WaitWhileRunning(
            guard, [&] { return !FileExists(path); }, kRequestWait);
        if (end == RunWaitEnd::WindowGone) return;
        guard.Release();
        if (end != RunWaitEnd::Done) {
            if (end == RunWaitEnd::TimedOut)
                AppDialogs().ShowMessage("The previous request has not been taken; nothing was sent.");
            return;
        }
    }
    const Status s = HandOffFile(*FData, path, lines, "ShowConfDlg", {}, std::chrono::milliseconds(1));
    if (!s.ok()) AppDialogs().ShowMessage(s.message());
}

void TFConfig::SG1KeyPress(char key) {
    const int col = std::max(1, GridState.SelectedCol);
    SearchGridByKey(
        SG1->Grid(), col, searchPosition_, key, visibleRows_, [this] { SG1->scrollToTop(); },
        [this] { SG1->SetTopRow(SG1->TopRow() + 1); });
}

void TFConfig::SBHelpClick() {
    if (!FData) return;
    const Status s = RequestHelpTopic(*FData, memo_, SessionInstallDir(), "DBMS", "Configuration");
    if (!s.ok()) AppDialogs().ShowMessage(s.message());
}

void TFConfig::SBCancelClick() {
    // A sort of the grid is stopped and the window stays; otherwise it closes, asking first while a
    // listing or an extract lasts.
    if (GridSortRunning(*this)) return CancelRun();
    CloseFrame();
}

ModuleWindow* CreateConfig(const std::string& key) { return new TFConfig(key); }
