#include "monitoring/pmcust.h"

#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <filesystem>

#include "common/client/clientoutput.h"
#include "common/session/clientlogin.h"
#include "common/session/sessionrecord.h"
#include "common/sqltext/sqltext.h"
#include "common/text/secrets.h"
#include "monitoring/monitorgrid.h"
#include "monitoring/monitorsettings.h"
#include "platform/files/files.h"
#include "platform/text/stringlist.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

using namespace monitoring;

std::vector<std::string> PmCatalogueQuery(const std::string& kind) {
    if (kind == "ORA")
        return {"select 's.' || column_name,",
                "data_type DataType,data_length",
                "from dba_tab_cols where table_name = 'V_$SESSION' ",
                "union",
                "select 'i.' || column_name,",
                "data_type DataType,data_length",
                "from dba_tab_cols where table_name = 'V_$SESS_IO' ",
                "union",
                "select 'w.' || column_name,",
                "data_type DataType,data_length",
                "from dba_tab_cols where table_name = 'V_$SESSION_WAIT'",
                "union",
                "select 'a.' || column_name,",
                "data_type DataType,data_length",
                "from dba_tab_cols where table_name = 'AUDIT_ACTIONS' ;"};
    std::vector<std::string> q = {"select distinct 'Column'=" + WholeNameSql(kind, "a.name") + ",",
                                  "'DataType'=" + WholeNameSql(kind, "b.name") + ",a.length,a.colid",
                                  "From master..syscolumns a,",
                                  "master..systypes b,master..sysobjects c",
                                  "where a.id = c.id and a.usertype = b.usertype",
                                  "and c.type in ('S') and c.name = 'sysprocesses' "};
    if (kind == "SQL") q.emplace_back("and a.xtype = b.xtype");
    q.emplace_back("order by 1,4");
    return q;
}

std::string ColumnListLine(const std::string& expression, const std::string& heading, const std::string& length) {
    return "\"" + expression + "\"," + heading + "," + length;
}

std::vector<std::string> DefaultColumnList(const std::string& kind) {
    using Item = std::array<std::string, 3>;
    std::vector<Item> items;
    if (kind == "SYB")
        items = {{"p.spid", "spid", ""},
                 {"p.status", "status", "12"},
                 {"p.hostname", "hostname", ""},
                 {WholeNameSql(kind, "db_name(p.dbid)"), "dbname", ""},
                 {WholeNameSql(kind, "suser_name(p.suid)"), "login", ""},
                 {"p.program_name", "program_name", ""},
                 {"p.cmd", "cmd", ""},
                 {"p.blocked", "blocked", ""},
                 {"p.cpu", "cpu", ""},
                 {"p.physical_io", "physical_io", ""},
                 {"p.tran_name", "tran_name", "60"},
                 {"isnull(p.time_blocked,0)", "time_blocked", ""}};
    else if (kind == "SQL")
        items = {{"SPID", "SPID", ""},
                 {"STATUS", "STATUS", "15"},
                 {"HOSTNAME", "HOSTNAME", "30"},
                 {WholeNameSql(kind, "db_name(dbid)"), "DBNAME", ""},
                 {WholeNameSql(kind, "loginame"), "LOGIN", ""},
                 {"PROGRAM_NAME", "PROGRAM_NAME", "30"},
                 {"CMD", "CMD", "30"},
                 {"BLOCKED", "BLOCKED", ""},
                 {"CPU", "CPU", ""},
                 {"PHYSICAL_IO", "PHYSICAL_IO", ""},
                 {"LOGIN_TIME", "LOGIN_TIME", ""},
                 {"LAST_BATCH", "LAST_BATCH", ""}};
    else if (kind == "ORA")
        items = {{"i.sid", "sid", ""},
                 {"s.status", "status", ""},
                 {WholeNameSql(kind, "s.username"), "username", ""},
                 {"s.serial#", "serial#", ""},
                 {"i.block_gets", "block_gets", ""},
                 {"i.physical_reads", "phyread", ""},
                 {WholeNameSql(kind, "s.schemaname"), "schema", ""},
                 {"substr(s.osuser,1,30)", "osuser", ""},
                 {"s.process", "process", ""},
                 {"substr(s.machine,1,30)", "machine", ""},
                 {"substr(s.program,1,30)", "program", ""},
                 {"a.name", "command", ""},
                 {"w.seconds_in_wait", "wait_sec", ""},
                 {"substr(w.event,1,30)", "event", ""},
                 {"w.state", "state", ""}};
    std::vector<std::string> lines;
    for (const Item& i : items) {
        const std::string e = i[0];
        lines.push_back((e.find(',') != std::string::npos ? "\"" + e + "\"" : e) + "," + i[1] + "," + i[2]);
    }
    return lines;
}

std::string DroppedHeading(const std::string& column, const std::string& kind) {
    const size_t dot = column.find('.');
    const std::string h = dot == std::string::npos ? column : column.substr(dot + 1);
    return kind == "SQL" ? UpperCase(h) : h;
}

std::vector<CatalogueRow> ReadCatalogueRows(const std::vector<std::string>& lines, const std::string& kind) {
    std::vector<CatalogueRow> rows;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.rfind("^-", 0) == 0 || line.rfind("--", 0) == 0 || Trim(line).empty()) continue;
        std::vector<std::string> f = MonitorFields(line);
        for (std::string& s : f) s = Trim(s);
        if (f.size() < 3) continue;
        // sqlplus keeps its heading line ahead of the rows.
        if (kind == "ORA" && UpperCase(f[1]) == "DATATYPE") continue;
        rows.push_back({kind == "SYB" ? "p." + f[0] : f[0], f[1], f[2]});
    }
    return rows;
}

namespace {

const char* kDragMime = "application/x-velmora-pmcust";

QToolButton* Button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setAutoRaise(true);
    return b;
}

}  // namespace

TFPMCust::TFPMCust(const std::string& key, QWidget* parent) : ModuleWindow(kPMCustKind, key, parent) {
    setObjectName("FPMCust");
    setWindowTitle("Process monitor settings");
    kind_ = Session().TypeCode;
    auto* layout = new QVBoxLayout(this);
    PageControlPMC = new QTabWidget(this);
    PageControlPMC->setObjectName("PageControlPMC");
    auto* list = new QWidget(PageControlPMC);
    list->setObjectName("MonitorList");
    auto* split = new QSplitter(Qt::Horizontal, list);
    auto makeGrid = [&](const char* name, const char* title, QWidget* parent) {
        auto* w = new QWidget(parent);
        auto* v = new QVBoxLayout(w);
        v->setContentsMargins(0, 0, 0, 0);
        v->addWidget(new QLabel(title, w));
        auto* g = new StringGridView(w);
        g->setObjectName(name);
        g->setToolTip("Use Drag n Drop to move the selected items");
        g->viewport()->setAcceptDrops(true);
        g->viewport()->installEventFilter(this);
        v->addWidget(g, 1);
        split->addWidget(w);
        return g;
    };
    SG1 = makeGrid("SG1", "Source Column List", split);
    SG2 = makeGrid("SG2", "   Selected Column List", split);
    SG1->Grid().SetColCount(4);
    SG1->Grid().SetRowCount(2);
    SG1->Grid().SetFixedRows(1);
    SG1->Grid().SetFixedCols(1);
    SG1->Grid().SetRows(0, {"#Sr", "Column", "DataType", "Length"});
    const int w1[] = {32, 196, 64, 42};
    for (int c = 0; c < 4; ++c) SG1->Grid().SetColWidths(c, w1[c]);
    SG2->Grid().SetColCount(3);
    SG2->Grid().SetRowCount(2);
    SG2->Grid().SetFixedRows(1);
    SG2->Grid().SetFixedCols(0);
    SG2->Grid().SetRows(0, {"Selected Column", "Heading", "Length"});
    const int w2[] = {196, 196, 42};
    for (int c = 0; c < 3; ++c) SG2->Grid().SetColWidths(c, w2[c]);
    auto* lv = new QVBoxLayout(list);
    lv->addWidget(split);
    PageControlPMC->addTab(list, "MonitorList");

    auto* capture = new QWidget(PageControlPMC);
    capture->setObjectName("Capture");
    auto* cv = new QVBoxLayout(capture);
    auto* group = new QGroupBox("Select", capture);
    auto* gv = new QGridLayout(group);
    CBoxST = new QCheckBox("Session Level SQL Text", group);
    CBoxST->setObjectName("CBoxST");
    LST = new QLabel("FileName", group);
    EST = new QLineEdit(group);
    EST->setObjectName("EST");
    CBoxSP = new QCheckBox("Capture Showplan", group);
    CBoxSP->setObjectName("CBoxSP");
    LSP = new QLabel("FileName", group);
    ESP = new QLineEdit(group);
    ESP->setObjectName("ESP");
    gv->addWidget(CBoxST, 0, 0);
    gv->addWidget(LST, 0, 1);
    gv->addWidget(EST, 0, 2);
    gv->addWidget(CBoxSP, 1, 0);
    gv->addWidget(LSP, 1, 1);
    gv->addWidget(ESP, 1, 2);
    for (QWidget* w : {static_cast<QWidget*>(LST), static_cast<QWidget*>(EST), static_cast<QWidget*>(CBoxSP),
                       static_cast<QWidget*>(LSP), static_cast<QWidget*>(ESP)})
        w->hide();
    cv->addWidget(group);
    cv->addStretch();
    PageControlPMC->addTab(capture, "Capture");
    layout->addWidget(PageControlPMC, 1);
    auto* buttons = new QHBoxLayout;
    SBOK = Button(this, "SBOK", "OK");
    SBCancel = Button(this, "SBCancel", "Cancel");
    SBReset = Button(this, "SBReset", "Reset");
    buttons->addStretch();
    for (QToolButton* b : {SBOK, SBCancel, SBReset}) buttons->addWidget(b);
    layout->addLayout(buttons);

    connect(SG1, &StringGridView::CellSelected, this, Guarded([this](int c, int r) { SG1SelectCell(c, r); }));
    connect(SG2, &StringGridView::CellSelected, this, Guarded([this](int c, int r) { SG2SelectCell(c, r); }));
    connect(SBOK, &QToolButton::clicked, this, Guarded([this] { SBOKClick(); }));
    connect(SBCancel, &QToolButton::clicked, this, Guarded([this] { SBCancelClick(); }));
    connect(SBReset, &QToolButton::clicked, this, Guarded([this] { SBResetClick(); }));
    connect(CBoxST, &QCheckBox::clicked, this, Guarded([this] { CBoxSTClick(); }));
    connect(CBoxSP, &QCheckBox::clicked, this, Guarded([this] { CBoxSPClick(); }));
    connect(PageControlPMC, &QTabWidget::currentChanged, this, Guarded([this](int i) {
                UpdateOkButton();
                if (i == 0) MonitorListShow();
                else CaptureShow();
            }));
    UpdateOkButton();
}

TFPMCust::~TFPMCust() = default;

std::string TFPMCust::Dir() const { return FData ? FData->InstallDirSlot : std::string(); }

void TFPMCust::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    QTimer::singleShot(0, this, Guarded([this] { FormShow(); }));
}

void TFPMCust::FormShow() {
    ReloadSession();
    kind_ = Session().TypeCode;
    const std::string base = (std::filesystem::path(Dir()) / (Session().Server + "." + Session().Database)).string();
    EST->setText(QString::fromStdString(base + ".sqltext"));
    ESP->setText(QString::fromStdString(base + ".showplan"));
    MonitorListShow();
}

void TFPMCust::MonitorListShow() {
    if (RunActive() || !FData) return;
    ClientScriptRequest req;
    if (const auto login = SessionClientLogin(Session(), *FData)) req.login = *login;
    req.statements = PmCatalogueQuery(kind_);
    req.scriptFile = WorkSqlFile();
    req.outputFile = WorkOutFile();
    req.headings = false;
    ClientRunOptions options;
    options.workDir = Dir();
    auto work = [req, options](WorkerStop& stop) {
        ClientRunOptions o = options;
        o.cancel = &stop.flag;
        ClientRunResult r = RunClientScript(req, o);
        // The script and output hold the catalogue only, but go with the run.
        DeleteFileIfExists((std::filesystem::path(o.workDir) / req.scriptFile).string());
        DeleteFileIfExists((std::filesystem::path(o.workDir) / req.outputFile).string());
        return r;
    };
    std::string refusal;
    if (!catalogue_.Start(*this, "The catalogue", work,
                          [this](RunOutcome<ClientRunResult>&& o) { ShowCatalogue(std::move(o)); }, &refusal))
        AppDialogs().ShowMessage(refusal);
}

void TFPMCust::ShowCatalogue(RunOutcome<ClientRunResult>&& outcome) {
    if (outcome.closing || outcome.cancelled) return;
    const ClientRunResult& r = outcome.result;
    if (!r.status.ok()) {
        AppDialogs().ShowMessage(MaskSecrets(r.status.message(), {Session().Password}));
    } else if (r.error) {
        // An error word in the catalogue: no lists, no files; the user reads why.
        AppDialogs().ShowMessage(MaskSecrets(ClientFailureText(r), {Session().Password}));
        return;
    }
    const std::vector<CatalogueRow> rows = r.status.ok() ? ReadCatalogueRows(r.lines, kind_) : std::vector<CatalogueRow>{};
    StringGrid& g1 = SG1->Grid();
    if (!rows.empty()) {
        g1.SetRowCount(static_cast<int>(rows.size()) + 1);
        for (size_t i = 0; i < rows.size(); ++i)
            g1.SetRows(static_cast<int>(i) + 1, {IntToStr(static_cast<long long>(i) + 1), rows[i].column,
                                                 rows[i].dataType, rows[i].length});
        sourceRows_ = static_cast<int>(rows.size());
    }
    LoadColumnList();
    // A list that could not be read is no selection to save: OK would delete the saved one.
    listsLoaded_ = r.status.ok();
    UpdateOkButton();
}

void TFPMCust::UpdateOkButton() { SBOK->setEnabled(PageControlPMC->currentIndex() != 0 || listsLoaded_); }

void TFPMCust::LoadColumnList() {
    const std::string path = (std::filesystem::path(Dir()) / ColumnListFileName(kind_)).string();
    if (!FileExists(path) && kind_ != "REP") {
        const Status st = WriteTextLines(path, DefaultColumnList(kind_));
        if (!st.ok()) AppDialogs().ShowMessage(st.message());
    }
    std::vector<std::string> lines;
    if (!FileExists(path) || !ReadTextLines(path, lines).ok()) return;
    StringGrid& g2 = SG2->Grid();
    // Every saved line gets a row, so the next OK writes them all back.
    g2.SetRowCount(std::max(sourceRows_, static_cast<int>(lines.size())) + 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        StringList items;
        items.SetCommaText(lines[i]);
        g2.SetRows(static_cast<int>(i) + 1, {items.Count() > 0 ? items[0] : "", items.Count() > 1 ? items[1] : "",
                                             items.Count() > 2 ? items[2] : ""});
    }
    targetRow_ = static_cast<int>(lines.size()) + 1;
    if (targetRow_ >= g2.RowCount()) g2.SetRowCount(targetRow_ + 1);
}

void TFPMCust::SG1SelectCell(int, int row) {
    if (row >= 1) dragged_ = SG1->Grid().Cells(1, row);
}

void TFPMCust::SG2SelectCell(int, int row) {
    if (row >= 1) targetRow_ = row;
}

void TFPMCust::SG1DragDrop(StringGridView* from, StringGridView* onto) {
    if (from == onto) return;
    StringGrid& g2 = SG2->Grid();
    if (from == SG1 && onto == SG2) {
        if (dragged_.empty()) return;
        if (targetRow_ >= g2.RowCount()) g2.SetRowCount(targetRow_ + 1);
        g2.SetCells(0, targetRow_, dragged_);
        g2.SetCells(1, targetRow_, DroppedHeading(dragged_, kind_));
        ++targetRow_;
        if (targetRow_ >= g2.RowCount()) g2.SetRowCount(targetRow_ + 1);
    } else if (from == SG2 && onto == SG1 && targetRow_ < g2.RowCount()) {
        for (int c = 0; c < 3; ++c) g2.SetCells(c, targetRow_, "");
    }
}

bool TFPMCust::eventFilter(QObject* watched, QEvent* event) {
    StringGridView* grid = nullptr;
    if (SG1 && SG2) grid = watched == SG1->viewport() ? SG1 : watched == SG2->viewport() ? SG2 : nullptr;
    if (!grid) return ModuleWindow::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseMove: {
            auto* m = static_cast<QMouseEvent*>(event);
            if (!(m->buttons() & Qt::LeftButton)) break;
            auto* drag = new QDrag(grid);
            auto* mime = new QMimeData;
            mime->setData(kDragMime, grid->objectName().toUtf8());
            drag->setMimeData(mime);
            drag->exec(Qt::MoveAction);
            return true;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* d = static_cast<QDropEvent*>(event);
            if (d->mimeData()->hasFormat(kDragMime)) {
                d->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto* d = static_cast<QDropEvent*>(event);
            const QByteArray from = d->mimeData()->data(kDragMime);
            SG1DragDrop(from == "SG1" ? SG1 : from == "SG2" ? SG2 : nullptr, grid);
            d->acceptProposedAction();
            return true;
        }
        default:
            break;
    }
    return ModuleWindow::eventFilter(watched, event);
}

void TFPMCust::SBOKClick() {
    Status st;
    if (PageControlPMC->currentIndex() == 0) {
        if (!listsLoaded_) return;
        const StringGrid& g2 = SG2->Grid();
        std::vector<std::string> lines;
        for (int r = 1; r < g2.RowCount(); ++r)
            if (!g2.Cells(0, r).empty()) lines.push_back(ColumnListLine(g2.Cells(0, r), g2.Cells(1, r), g2.Cells(2, r)));
        const std::string path = (std::filesystem::path(Dir()) / ColumnListFileName(kind_)).string();
        st = lines.empty() ? DeleteFileIfExists(path) : WriteTextLines(path, lines);
    } else {
        const std::string path = (std::filesystem::path(Dir()) / CaptureSettingsFileName(kind_)).string();
        st = WriteTextLines(path, {CBoxST->isChecked() ? "Y" : "N", EST->text().toStdString(),
                                   CBoxSP->isChecked() ? "Y" : "N", ESP->text().toStdString()});
    }
    AppDialogs().ShowMessage(st.ok() ? "Customization Saved..." : st.message());
}

void TFPMCust::SBResetClick() {
    const std::string path = (std::filesystem::path(Dir()) / ColumnListFileName(kind_)).string();
    if (!FileExists(path)) return;
    DeleteFileIfExists(path);
    CloseFrame();
}

void TFPMCust::SBCancelClick() {
    if (RunActive()) {
        CancelRun();
        return;
    }
    CloseFrame();
}

void TFPMCust::CaptureShow() {
    for (QWidget* w : {static_cast<QWidget*>(LST), static_cast<QWidget*>(EST), static_cast<QWidget*>(LSP),
                       static_cast<QWidget*>(ESP)})
        w->hide();
    CBoxSP->setVisible(kind_ == "SYB");
    std::vector<std::string> lines;
    const std::string path = (std::filesystem::path(Dir()) / CaptureSettingsFileName(kind_)).string();
    if (!FileExists(path) || !ReadTextLines(path, lines).ok()) return;
    auto l = [&](size_t i) { return i < lines.size() ? lines[i] : std::string(); };
    if (l(0) == "Y") {
        LST->show();
        EST->show();
        EST->setText(QString::fromStdString(l(1)));
        CBoxST->setChecked(true);
    }
    if (l(2) == "Y") {
        LSP->show();
        ESP->show();
        ESP->setText(QString::fromStdString(l(3)));
        CBoxSP->setChecked(true);
    }
}

void TFPMCust::CBoxSTClick() {
    LST->setVisible(CBoxST->isChecked());
    EST->setVisible(CBoxST->isChecked());
    EST->setEnabled(false);
}

void TFPMCust::CBoxSPClick() {
    LSP->setVisible(CBoxSP->isChecked());
    ESP->setVisible(CBoxSP->isChecked());
    ESP->setEnabled(false);
}

ModuleWindow* CreatePMCust(const std::string& key) { return new TFPMCust(key); }
