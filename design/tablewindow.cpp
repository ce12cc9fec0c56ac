/*
 * Lets the user design a table in two grids, turn the design into a script and run it on the
 * server. Editing the owner or table name starts a short timer, which leads through CBTableSChange
 * and StartLoad to a background read; LoadDone fills the grids and records them in snapshot_.
 * Generating hands the current design and snapshot_ to GenerateTableDdl, and Run sends what the
 * script pane holds, then loads the table again. shownOwner_ and shownTable_ keep the names that a
 * script in the pane belongs to. Each background job locks the controls with SetRunning(true) and
 * unlocks them first thing in its completion handler.
 */
#include "design/tablewindow.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QRadioButton>
#include <QSplitter>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "common/gridsort/gridhandlers.h"
#include "common/modulewindow/messagerelay.h"
#include "common/session/clientlogin.h"
#include "common/session/sessionrecord.h"
#include "common/text/secrets.h"
#include "design/dropdownfill.h"
#include "platform/text/strings.h"
#include "platform/ui/combocelldelegate.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/icons.h"
#include "platform/ui/stringgridview.h"

// Points to the window constructed last; the destructor clears it only while it still points to
// the window being destroyed.
TFTable* FTable = nullptr;

namespace {

// Shown for a session type the designer refuses, and also wherever Request yields nothing to send.
const char* const kServesOnly = "The table designer serves ASE and SQL Server.";

QToolButton* BarButton(QWidget* parent, const char* name, const char* caption,
                       const std::vector<std::string>& icons) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setIcon(ThemeIcon(icons, caption));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    return b;
}

QLineEdit* OptionBox(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaximumWidth(80);
    return e;
}

// For an editable combo box currentText is the text in its edit field, so a half-typed name is
// returned as it stands, not the last item picked.
std::string Text(const QComboBox* box) { return box->currentText().toStdString(); }
std::string Text(const QLineEdit* box) { return box->text().toStdString(); }

// Gives one entry per text block. An empty document still has one empty block, so dropping a
// trailing empty line makes an empty pane give an empty list. Just one is dropped: "a" followed by
// two line breaks gives "a" and "".
std::vector<std::string> PaneLines(const QPlainTextEdit* pane) {
    std::vector<std::string> lines;
    for (QTextBlock b = pane->document()->begin(); b.isValid(); b = b.next())
        lines.push_back(b.text().toStdString());
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// appendPlainText starts a new paragraph for each line, so what the pane already holds stays
// above.
void AppendLines(QPlainTextEdit* pane, const std::vector<std::string>& lines) {
    for (const std::string& l : lines) pane->appendPlainText(QString::fromStdString(l));
}

// Puts line breaks between the lines and none after the last, so "a" and "b" become two blocks and
// PaneLines reads the same two back. The whole content of the pane is replaced.
void SetPaneLines(QPlainTextEdit* pane, const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    pane->setPlainText(QString::fromStdString(text));
}

}  // namespace

// The widgets get Qt parents, which delete them. SetupChoosers and ResetColumnGrid come after the
// grids exist because both work on them directly.
TFTable::TFTable(const std::string& key, QWidget* parent) : ModuleWindow(kTableKind, key, parent) {
    setObjectName("FTable");
    FTable = this;
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    SBRun = BarButton(this, "SBRun", "Run", {"media-playback-start", "system-run"});
    SBCancel = BarButton(this, "SBCancel", "Cancel", {"process-stop", "dialog-cancel"});
    SBHelp = BarButton(this, "SBHelp", "Help", {"help-contents", "help-about"});
    SBGenSyntax = new QPushButton("Generate Syntax", this);
    SBGenSyntax->setObjectName("SBGenSyntax");
    SBGenSyntax->setMinimumWidth(100);
    for (QWidget* w : std::initializer_list<QWidget*>{SBRun, SBCancel, SBHelp, SBGenSyntax})
        bar->addWidget(w);
    bar->addStretch();
    layout->addLayout(bar);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName("Splitter1");
    auto* design = new QWidget(split);
    design->setObjectName("PanelS");
    auto* designLayout = new QVBoxLayout(design);
    designLayout->setContentsMargins(0, 0, 0, 0);
    auto* names = new QHBoxLayout;
    CBOwnerS = new DropDownComboBox(design);
    CBOwnerS->setObjectName("CBOwnerS");
    CBOwnerS->setEditable(true);
    CBOwnerS->setMinimumWidth(200);
    CBTableS = new DropDownComboBox(design);
    CBTableS->setObjectName("CBTableS");
    CBTableS->setEditable(true);
    CBTableS->setMaxVisibleItems(15);
    CBTableS->setMinimumWidth(250);
    names->addWidget(new QLabel("Owner", design));
    names->addWidget(CBOwnerS);
    names->addWidget(new QLabel("Table", design));
    names->addWidget(CBTableS);
    names->addStretch();
    designLayout->addLayout(names);

    auto* grids = new QSplitter(Qt::Vertical, design);
    grids->setObjectName("Splitter2");
    SG1 = new StringGridView(grids);
    SG1->setObjectName("SG1");
    // Nine columns match the nine cells that Columns copies per row; row 0 is the fixed header and
    // holds no design data.
    SG1->Grid().SetColCount(9);
    SG1->Grid().SetFixedRows(1);
    SG1->Grid().SetRows(0, {"", "Field Name", "Data Type", "Length", "Precision", "Scale",
                            "Nullable/Identity", "Default/Ref/CheckConstraint", "Details"});
    SG1->SetEditing(true);
    SG1->SetColSizing(true);
    SG1->setMinimumHeight(150);
    SG2 = new StringGridView(grids);
    SG2->setObjectName("SG2");
    SG2->Grid().SetColCount(5);
    // The header and 14 constraint rows; LoadDone adds rows when a table has more.
    SG2->Grid().SetRowCount(15);
    SG2->Grid().SetFixedRows(1);
    SG2->Grid().SetRows(0, {"", "Constraint Type", "Constraint Name", "Key Details", "IndexType"});
    SG2->SetEditing(true);
    const int constraintWidths[] = {32, 147, 141, 176, 93};
    for (int c = 0; c < 5; ++c) SG2->Grid().SetColWidths(c, constraintWidths[c]);
    grids->addWidget(SG1);
    grids->addWidget(SG2);
    grids->setStretchFactor(0, 3);
    grids->setStretchFactor(1, 1);
    grids->setSizes({300, 120});
    designLayout->addWidget(grids, 1);

    auto* options = new QHBoxLayout;
    auto* mode = new QGroupBox("Do", design);
    mode->setObjectName("Do");
    auto* modeLayout = new QVBoxLayout(mode);
    RBAddS = new QRadioButton("Add", mode);
    RBAddS->setObjectName("RBAddS");
    RBAlterS = new QRadioButton("Alter", mode);
    RBAlterS->setObjectName("RBAlterS");
    RBDropS = new QRadioButton("Drop", mode);
    RBDropS->setObjectName("RBDropS");
    for (QRadioButton* r : {RBAddS, RBAlterS, RBDropS}) modeLayout->addWidget(r);
    auto* params = new QGroupBox("Table Parameters", design);
    params->setObjectName("GroupBox1");
    auto* form = new QGridLayout(params);
    CBLockingS = new QComboBox(params);
    CBLockingS->setObjectName("CBLockingS");
    // A starting list only: StartLoad replaces it with the schemes LockSchemes gives for the
    // server.
    CBLockingS->addItems({"allpages", "datapages", "datarows"});
    CBSegS = new DropDownComboBox(params);
    CBSegS->setObjectName("CBSegS");
    CBSegS->setEditable(true);
    EMaxrowsS = OptionBox(params, "EMaxrowsS");
    ERespagegap = OptionBox(params, "ERespagegap");
    EIdentitygap = OptionBox(params, "EIdentitygap");
    EExprowsize = OptionBox(params, "EExprowsize");
    const std::vector<std::pair<const char*, QWidget*>> fields = {{"Locking", CBLockingS},
                                                                  {"MaxRowsPerPage", EMaxrowsS},
                                                                  {"Segment", CBSegS},
                                                                  {"IdentityGap", EIdentitygap},
                                                                  {"ReservePageGap (Pages)", ERespagegap},
                                                                  {"ExpRowSize(Bytes)", EExprowsize}};
    // Two label and field pairs go on each row, labels in columns 0 and 2. Index 3, IdentityGap,
    // gets row 1 with its label in column 2 and its box in column 3.
    for (size_t i = 0; i < fields.size(); ++i) {
        const int row = static_cast<int>(i / 2), col = static_cast<int>(i % 2) * 2;
        form->addWidget(new QLabel(fields[i].first, params), row, col);
        form->addWidget(fields[i].second, row, col + 1);
    }
    form->setColumnStretch(1, 1);
    options->addWidget(mode);
    options->addWidget(params, 1);
    designLayout->addLayout(options);

    RichEdit1 = new QPlainTextEdit(split);
    RichEdit1->setObjectName("RichEdit1");
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setFont(QFont("Courier New", 10));
    split->addWidget(design);
    split->addWidget(RichEdit1);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    split->setSizes({657, 400});
    layout->addWidget(split, 1);

    // Starting a running single-shot timer restarts it, so the load waits until 400 ms have passed
    // without a further change instead of running for each key.
    TypingTimer = new QTimer(this);
    TypingTimer->setSingleShot(true);
    TypingTimer->setInterval(400);
    connect(TypingTimer, &QTimer::timeout, this, Guarded([this] { CBTableSChange(); }));
    // Picking from the list also changes the edit text, which has started the timer by now.
    // Stopping it keeps the same table from being loaded a second time.
    connect(CBTableS, &QComboBox::activated, this, Guarded([this] {
                TypingTimer->stop();
                CBTableSChange();
            }));
    // This fires for text set by code as well as for typing, which is why LeaveScript blocks the
    // signals when it puts old names back.
    connect(CBTableS, &QComboBox::editTextChanged, this, [this] { TypingTimer->start(); });
    connect(SBGenSyntax, &QPushButton::clicked, this, Guarded([this] { SBGenSyntaxClick(); }));
    connect(RBAlterS, &QRadioButton::clicked, this, Guarded([this] { RBAlterSClick(); }));
    connect(SBRun, &QToolButton::clicked, this, Guarded([this] { SBRunClick(); }));
    connect(SBCancel, &QToolButton::clicked, this, Guarded([this] { SBCancelClick(); }));
    connect(SBHelp, &QToolButton::clicked, this, Guarded([this] { SBHelpClick(); }));

    CBOwnerS->OnDropDown = [this] { CBOwnerSDropDown(); };
    CBTableS->OnDropDown = [this] { CBTableSDropDown(); };
    CBSegS->OnDropDown = [this] { CBSegSDropDown(); };
    // Another owner names another table: what was loaded goes at once, and owner.table loads as a
    // change of the table box would.
    connect(CBOwnerS, &QComboBox::editTextChanged, this, [this] {
        // When the user keeps the script, LeaveScript has already restored the old names, so the
        // pane and the grids must stay as they are.
        if (!LeaveScript()) return;
        RichEdit1->clear();
        ClearLoadedTable();
        TypingTimer->start();
    });
    SetupChoosers();
    // Gives 255 numbered rows below the header for a new table.
    ResetColumnGrid(256);
    const int columnWidths[] = {32, 161, 131, 127, 69};
    // Columns 0 to 4 have widths of their own; columns 5 to 8 take 150.
    for (int c = 0; c < 9; ++c) SG1->Grid().SetColWidths(c, c < 5 ? columnWidths[c] : 150);
    // With no table loaded there is nothing to alter or drop, and the pane has nothing to run.
    // ClearLoadedTable returns to the same mode.
    RBAddS->setChecked(true);
    RBAlterS->setEnabled(false);
    RBDropS->setEnabled(false);
    SBRun->setEnabled(false);
}

// Built from the session on each call, so a caller that has just used ReloadSession gets the
// reloaded values.
DdlServer TFTable::Server() const {
    return DdlServer{Session().TypeCode, Session().Version, Session().Database};
}

// Attaches the cell choosers to both grids and creates the column picker that floats over the
// constraint grid. The choosers' callbacks write through the grids, so Columns and Design see a
// pick without a further step.
void TFTable::SetupChoosers() {
    auto* columns = new ComboCellDelegate(SG1);
    auto set = [this](int col, int row, const std::string& text) { SG1->Grid().SetCells(col, row, text); };
    // The type list is read from types_ through a function, so the refill that comes with the
    // owner list shows up without setting the chooser up again.
    columns->SetColumn(2, {[this] { return types_; }, "CBDTypeS", 1, false,
                           [this, set](int, int row, const std::string& type) {
                               // A type pick can touch several cells of the row: DataTypeChoice
                               // looks at the current columns and returns pairs of column and
                               // text, and just those are written.
                               for (const auto& [col, text] : DataTypeChoice(Design().columns, row, type))
                                   set(col, row, text);
                           }});
    columns->SetColumn(6, {[] {
                               return std::vector<std::string>{"NULL", "NOT NULL", "IDENTITY"};
                           },
                           "CBIsNullS", 1, true, set});
    columns->SetColumn(
        7, {[] {
                return std::vector<std::string>{"DEFAULT", "REFERENCES", "CHECK CONSTRAINT", "PRIMARY KEY"};
            },
            "CBIsDfltS", 1, true,
            [this, set](int col, int row, const std::string& property) {
                set(col, row, property);
                // The details text is built from the property and the field name in column 1. An
                // empty template leaves the details cell as it was.
                const std::string details = PropertyTemplate(property, SG1->Grid().Cells(1, row));
                if (!details.empty()) set(8, row, details);
            }});
    SG1->setItemDelegate(columns);
    auto* constraints = new ComboCellDelegate(SG2);
    // This callback receives the type without writing it; CBConstSChange puts it in the cell.
    constraints->SetColumn(1,
                           {[] {
                                return std::vector<std::string>{"PRIMARY KEY", "UNIQUE", "FOREIGN KEY"};
                            },
                            "CBConstS", 1, true,
                            [this](int, int row, const std::string& type) { CBConstSChange(row, type); }});
    SG2->setItemDelegate(constraints);
    connect(SG1, &StringGridView::CellSelected, this,
            Guarded([this](int col, int row) { SG1SelectCell(col, row); }));

    // A child of the viewport, because visualRect gives cell positions in viewport coordinates. It
    // stays hidden until a constraint type is chosen.
    CBConsCols = new DropDownComboBox(SG2->viewport());
    CBConsCols->setObjectName("CBConsCols");
    CBConsCols->hide();
    CBConsCols->installEventFilter(this);
    CBConsCols->OnDropDown = [this] { CBConsColsDropDown(); };
    connect(CBConsCols, &QComboBox::activated, this, Guarded([this](int index) {
                CBConsColsChange(CBConsCols->itemText(index).toStdString());
                // Back to the prompt, so the same column can be picked again.
                CBConsCols->setCurrentIndex(-1);
            }));
}

// Grid row r becomes element r - 1, and blank rows are included: a grid of 256 rows gives 255
// elements. Code that mixes the two has to allow for the header.
std::vector<DesignColumn> TFTable::Columns() const {
    std::vector<DesignColumn> columns;
    const StringGrid& g = SG1->Grid();
    for (int r = 1; r < g.RowCount(); ++r) {
        DesignColumn c;
        for (int i = 0; i < 9; ++i) c.cells[i] = g.Cells(i, r);
        columns.push_back(c);
    }
    return columns;
}

// Selecting a cell may fill it: FillDownText decides from the columns and the cell's position, and
// no value leaves the cell untouched. The row passed is the grid's, counted with the header.
void TFTable::SG1SelectCell(int col, int row) {
    if (std::optional<std::string> text = FillDownText(Columns(), col, row))
        SG1->Grid().SetCells(col, row, *text);
}

// Writes the chosen type, presets the index type for UNIQUE and PRIMARY KEY, and opens the column
// picker over the key details cell. For FOREIGN KEY the index type cell keeps its text. pickerRow_
// names the row the picker writes to.
void TFTable::CBConstSChange(int row, const std::string& type) {
    StringGrid& k = SG2->Grid();
    k.SetCells(2, 0, "Constraint Name");
    k.SetCells(1, row, type);
    if (type == "UNIQUE" || type == "PRIMARY KEY") k.SetCells(4, row, "CLUSTERED");
    pickerRow_ = row;
    // Shown once the type's editor has closed, so the view does not take the focus back from it.
    QTimer::singleShot(0, this, [this, row] {
        // Things may change before this delayed call runs. If row 3 was chosen right after row 2,
        // the call for row 2 finds pickerRow_ at 3 and does nothing; a grid locked by a starting
        // job gets no picker either.
        if (pickerRow_ != row || !SG2->isEnabled()) return;
        CBConsCols->setGeometry(SG2->visualRect(SG2->Model()->index(row, 3)));
        CBConsCols->clear();
        CBConsCols->setCurrentIndex(-1);
        CBConsCols->setPlaceholderText("Select column List");
        CBConsCols->show();
        CBConsCols->raise();
        CBConsCols->setFocus(Qt::OtherFocusReason);
    });
}

// Refilled at each opening, so column names typed since the last one are offered.
void TFTable::CBConsColsDropDown() {
    CBConsCols->clear();
    for (const std::string& name : KeyColumnChoices(Columns()))
        CBConsCols->addItem(QString::fromStdString(name));
    // Adding to an empty combo box can select its first item; no selection brings the prompt back.
    CBConsCols->setCurrentIndex(-1);
}

// Adds the picked column to what the cell already holds, so several picks build up one key. A row
// below 1 means no picker is open.
void TFTable::CBConsColsChange(const std::string& column) {
    if (pickerRow_ < 1 || column.empty()) return;
    StringGrid& k = SG2->Grid();
    k.SetCells(3, pickerRow_, AddKeyColumn(k.Cells(3, pickerRow_), column));
    // The picker covers the cell: its prompt shows the columns picked so far.
    CBConsCols->setPlaceholderText(QString::fromStdString(k.Cells(3, pickerRow_)));
}

// Closes the picker and lets KeyDetailsOnLeave settle the final text of the cell. It is reached
// when focus leaves the picker and from SetRunning when a job starts.
void TFTable::CBConsColsExit() {
    const int row = pickerRow_;
    // Cleared before hide(), because hiding a focused widget sends a focus-out; eventFilter then
    // finds no open row and does not come here again.
    pickerRow_ = -1;
    CBConsCols->hide();
    if (row < 1 || row >= SG2->Grid().RowCount()) return;
    StringGrid& k = SG2->Grid();
    // The row's own type decides, whichever row's type was chosen last.
    k.SetCells(3, row, KeyDetailsOnLeave(k.Cells(1, row), k.Cells(3, row)));
}

bool TFTable::eventFilter(QObject* watched, QEvent* event) {
    // The picker is left when the focus goes elsewhere; its own list dropping down is no leave.
    if (watched == CBConsCols && event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason && pickerRow_ >= 1)
        RunGuarded([this] { CBConsColsExit(); });
    // The filter only watches; the base class decides whether the event goes further.
    return ModuleWindow::eventFilter(watched, event);
}

// Runs the given reads in the background and shows the first one's rows in the box; a second read,
// if given, refills types_. A drop-down that occurs while reshowing_ is set starts no new read.
void TFTable::StartLists(DropDownComboBox* box, std::vector<std::vector<std::string>> reads) {
    if (reshowing_) return;
    ReloadSession();
    std::vector<ClientScriptRequest> requests;
    for (const std::vector<std::string>& sql : reads) {
        std::optional<ClientScriptRequest> r = Request(sql);
        if (!r) {
            AppDialogs().ShowMessage(kServesOnly);
            return;
        }
        requests.push_back(*r);
    }
    const ClientRunOptions options = RunOptions();
    // Works on copies of the requests and options, so it touches no widget. The cancel flag is set
    // here because the stop object exists only once the job runs.
    auto work = [requests, options](WorkerStop& stop) {
        ClientRunOptions o = options;
        o.cancel = &stop.flag;
        std::vector<DesignerRun> runs;
        // Stop is tested before each read, so a cancelled job may return fewer results than there
        // were requests.
        for (const ClientScriptRequest& r : requests)
            if (!stop.Requested()) runs.push_back(RunDesignerScript(r, o));
        return runs;
    };
    // Becomes null if the box is destroyed before the answer arrives.
    QPointer<DropDownComboBox> target = box;
    auto done = [this, target](RunOutcome<std::vector<DesignerRun>>&& out) {
        SetRunning(false);
        if (out.closing || out.cancelled || !target) return;
        std::vector<std::string> errors;
        for (const DesignerRun& r : out.result)
            errors.insert(errors.end(), r.errors.begin(), r.errors.end());
        if (!out.failure.empty()) errors.push_back("Error: " + out.failure);
        // A bad status is reported only when its run gave no error lines of its own, so one
        // failure is not listed twice.
        for (const DesignerRun& r : out.result)
            if (!r.status.ok() && r.errors.empty()) errors.push_back(r.status.message());
        // Any error leaves the box's items and types_ as they were, even if one of the two reads
        // succeeded.
        if (!errors.empty()) {
            ShowErrors(errors, "The list could not be read");
            return;
        }
        // Takes the first field of each row as the item and skips rows where it is empty.
        auto items = [](const DesignerRun& run) {
            std::vector<std::string> out;
            for (const std::string& row : run.rows) {
                std::vector<std::string> f = DesignerFields(row);
                if (!f.empty() && !f[0].empty()) out.push_back(f[0]);
            }
            return out;
        };
        // Reads with a single script, such as the table or segment list, leave types_ alone.
        if (out.result.size() > 1) types_ = items(out.result[1]);
        ShowFilledList(*target, out.result.empty() ? std::vector<std::string>() : items(out.result[0]),
                       reshowing_);
    };
    std::string refusal;
    // A refused start calls no SetRunning, so the controls stay usable.
    if (!lists_.Start(*this, "The list", work, done, &refusal)) {
        AppDialogs().ShowMessage(refusal);
        return;
    }
    // Locks after a successful start. The completion handler has to come later than this line; if
    // it ran inside Start, the window would stay locked.
    SetRunning(true);
}

// Two reads in a fixed order: the owners fill the box, the data types go to types_ for the type
// chooser.
void TFTable::CBOwnerSDropDown() {
    StartLists(CBOwnerS, {DesignerOwnerListSql(Server()), DesignerTypeListSql(Server())});
}

// Lists the tables for the owner as it now stands in the owner box.
void TFTable::CBTableSDropDown() {
    StartLists(CBTableS, {DesignerTableListSql(Server(), Trim(Text(CBOwnerS)))});
}

void TFTable::CBSegSDropDown() { StartLists(CBSegS, {DesignerSegmentListSql(Server())}); }

TFTable::~TFTable() {
    // The picker's focus-out during the teardown of the children must not reach a half-gone window.
    CBConsCols->removeEventFilter(this);
    if (FTable == this) FTable = nullptr;
}

// Blanks and renumbers the column grid. The count includes the header, whose cells are not
// touched, so 4 gives rows numbered 1 to 3.
void TFTable::ResetColumnGrid(int rows) {
    StringGrid& g = SG1->Grid();
    g.SetRowCount(rows);
    for (int r = 1; r < rows; ++r) {
        for (int c = 0; c < 9; ++c) g.SetCells(c, r, "");
        g.SetCells(0, r, IntToStr(r));
    }
}

// Collects what the widgets show at this moment, blank grid rows included. Constraint row r
// becomes element r - 1, as in Columns.
TableDesign TFTable::Design() const {
    TableDesign d;
    d.typeCode = Session().TypeCode;
    // A version text that is not a whole number counts as 0.
    d.version = StrToIntDef(Trim(Session().Version), 0);
    d.owner = Trim(Text(CBOwnerS));
    d.table = Trim(Text(CBTableS));
    d.columns = Columns();
    const StringGrid& k = SG2->Grid();
    for (int r = 1; r < k.RowCount(); ++r) {
        DesignConstraint c;
        for (int i = 0; i < 5; ++i) c.cells[i] = k.Cells(i, r);
        d.constraints.push_back(c);
    }
    d.lock = Text(CBLockingS);
    d.segment = Text(CBSegS);
    d.maxRowsPerPage = Text(EMaxrowsS);
    d.reservePageGap = Text(ERespagegap);
    d.identityGap = Text(EIdentitygap);
    d.mode = RBAddS->isChecked()     ? DesignMode::Add
             : RBAlterS->isChecked() ? DesignMode::Alter
             : RBDropS->isChecked()  ? DesignMode::Drop
                                     : DesignMode::None;
    return d;
}

// Gives no request when FData is null or the session yields no client login; StartLists, StartLoad
// and SBRunClick answer both cases with the same message.
std::optional<ClientScriptRequest> TFTable::Request(const std::vector<std::string>& statements) const {
    if (!FData) return std::nullopt;
    std::optional<ClientLogin> login = SessionClientLogin(Session(), *FData);
    if (!login) return std::nullopt;
    return DesignerScriptRequest(*login, Session().Database, statements, WorkSqlFile(), WorkOutFile());
}

// Scripts work in the configured directory, or in the process's current directory when none is
// set. The cancel flag is left for each job to set on its own copy.
ClientRunOptions TFTable::RunOptions() const {
    ClientRunOptions options;
    options.workDir = FData && !FData->InstallDirSlot.empty() ? FData->InstallDirSlot
                                                              : std::filesystem::current_path().string();
    return options;
}

// Asks whether the window may move to the names now in the boxes. True means go on; false means
// the user kept the script and the boxes show the old names again. There is no question when the
// names, apart from outer blanks, are unchanged or the pane holds no statements.
bool TFTable::LeaveScript() {
    const std::string owner = Trim(Text(CBOwnerS)), table = Trim(Text(CBTableS));
    if (owner == shownOwner_ && table == shownTable_) return true;
    const std::vector<std::string> pane = PaneLines(RichEdit1);
    if (PaneStatements(pane).empty()) return true;
    // The script was made for the table on screen: it must not go out with the next one's change.
    const std::string was = shownTable_.empty() ? std::string("no table") : shownOwner_ + "." + shownTable_;
    if (AppDialogs().MessageBox("The script in the pane was made for " + was + " and has not been run.\n"
                                    "Drop it and go to " + owner + "." + table + " ?",
                                "Confirm", dlg::kYesNo, MsgDlgType::Confirmation) == DialogButton::Yes) {
        // Replaces the waiting script with nothing. generated_ goes too, since it describes a
        // script that is no longer there.
        SetPaneLines(RichEdit1, PaneWithScript(pane, {}));
        generated_.clear();
        return true;
    }
    // Kept: the boxes name its table again.
    QSignalBlocker owners(CBOwnerS), tables(CBTableS);
    // With signals on, each of these calls would start the timer, and the owner box would enter
    // its own change handler again.
    CBOwnerS->setEditText(QString::fromStdString(shownOwner_));
    CBTableS->setEditText(QString::fromStdString(shownTable_));
    // The edit that led here may have left the timer pending; its timeout would reload the kept
    // table and wipe the edits in the grids.
    TypingTimer->stop();
    return false;
}

void TFTable::SetRunning(bool running) {
    // An open picker is left before a load can refill the constraint grid under it.
    if (running && pickerRow_ >= 1) CBConsColsExit();
    // The answer of a run goes below the script it sent: nothing is typed there meanwhile.
    RichEdit1->setReadOnly(running);
    // While a load or run lasts only Cancel, Close and the table box (whose change stops a load) act.
    for (QWidget* w : std::initializer_list<QWidget*>{SBRun, SBGenSyntax, SBHelp, CBOwnerS, SG1, SG2,
                                                      RBAddS, RBAlterS, RBDropS, CBLockingS, CBSegS})
        w->setEnabled(!running);
    // Unlocking does not enable everything: Run needs statements in the pane, and the modes depend
    // on whether a table is loaded. snapshot_.lock stands for that, as LoadDone sets it and
    // ClearLoadedTable empties it.
    if (!running) {
        SBRun->setEnabled(!PaneStatements(PaneLines(RichEdit1)).empty());
        RBAddS->setEnabled(snapshot_.lock == std::nullopt);
        RBAlterS->setEnabled(snapshot_.lock != std::nullopt);
        RBDropS->setEnabled(snapshot_.lock != std::nullopt);
    }
}

// Entry point for a changed table name, from the timer or from a pick in the list. The session is
// reloaded first so that the type test sees its current values. An empty name leaves the grids as
// they are.
void TFTable::CBTableSChange() {
    ReloadSession();
    if (Trim(Text(CBTableS)).empty()) return;
    if (Session().TypeCode != "SYB" && Session().TypeCode != "SQL") {
        AppDialogs().ShowMessage(kServesOnly);
        return;
    }
    // A change during a Run meets its refusal below; the script it sends is not the user's to drop.
    if (!run_.Running() && !LeaveScript()) return;
    if (load_.Running()) {
        // A newer name: the running load stops and this one follows it.
        loadAgain_ = true;
        // loadAgain_ is set before the cancel so that LoadDone finds it. The follow-up load reads
        // the boxes at that time, so several changes during one slow load end in a single load of
        // the last name.
        CancelRun();
        return;
    }
    StartLoad();
}

// Prepares the requests, blanks the grids and starts the read of columns, storage, defaults and
// constraints. It asks nothing about a waiting script: CBTableSChange does that beforehand, and
// after a Run the script has been answered.
void TFTable::StartLoad() {
    const DdlServer server = Server();
    const QString lock = CBLockingS->currentText();
    CBLockingS->clear();
    for (const std::string& scheme : LockSchemes(server))
        CBLockingS->addItem(QString::fromStdString(scheme));
    // Restores the choice made before the refill. For a scheme not in the new list, setCurrentText
    // changes nothing and the first entry stays.
    CBLockingS->setCurrentText(lock);
    const std::string owner = Trim(Text(CBOwnerS)), table = Trim(Text(CBTableS));
    // From here on, LeaveScript treats scripts in the pane as belonging to these names.
    shownOwner_ = owner;
    shownTable_ = table;
    std::optional<ClientScriptRequest> columns = Request(DesignerColumnsSql(server, owner, table));
    std::optional<ClientScriptRequest> storage = Request(DesignerStorageSql(server, owner, table));
    std::optional<ClientScriptRequest> defaults = Request(DesignerDefaultsSql(server, owner, table));
    if (!columns || !storage || !defaults) {
        AppDialogs().ShowMessage(kServesOnly);
        return;
    }
    // The previous table goes before the load: a load that fails or is stopped leaves none of it
    // under the new names.
    ClearLoadedTable();
    // Each load carries its own number, and LoadDone accepts only the answer with the latest one.
    const long long sequence = ++loadSequence_;
    const ClientRunOptions options = RunOptions();
    const bool ase = server.IsAse();
    // The requests are copied out of their optionals, so the job depends on nothing in this
    // function or its widgets.
    auto work = [columns = *columns, storage = *storage, defaults = *defaults, options, sequence, ase,
                 server, owner, table](WorkerStop& stop) {
        ClientRunOptions o = options;
        o.cancel = &stop.flag;
        TableLoad load;
        load.sequence = sequence;
        load.columns = RunDesignerScript(columns, o);
        // Without column rows there is nothing to show, so the later reads are skipped and their
        // parts of the result stay at their defaults.
        if (!load.columns.status.ok() || load.columns.rows.empty() || stop.Requested()) return load;
        // Other servers keep an empty storage result, and LoadDone then leaves the storage boxes
        // alone.
        if (ase) load.storage = RunDesignerScript(storage, o);
        if (stop.Requested()) return load;
        load.defaults = RunDesignerScript(defaults, o);
        std::vector<std::vector<std::string>> rows;
        for (const std::string& r : load.columns.rows) rows.push_back(DesignerFields(r));
        // Reading constraints takes further queries, which the host sends through this function.
        // Each reuses the login and files of the column request with other statements. After a
        // stop it returns an error without sending anything.
        ClientDdlHost host(server, [&](const std::vector<std::string>& statements) {
            if (stop.Requested()) return DesignerRun{Status::Error("Stopped"), {}, {}, true};
            ClientScriptRequest read = columns;
            read.statements = statements;
            return RunDesignerScript(read, o);
        });
        load.constraints = LoadTableConstraints(host, owner, table, LoadedColumns(server, rows).columns);
        return load;
    };
    std::string refusal;
    if (!load_.Start(
            *this, "The load", work, [this](RunOutcome<TableLoad>&& out) { LoadDone(std::move(out)); },
            &refusal)) {
        AppDialogs().ShowMessage(refusal);
        return;
    }
    SetRunning(true);
}

// Takes a load's result in a strict order: a closing window, a newer name waiting, a cancelled or
// outdated answer, a failure, and only then the data.
void TFTable::LoadDone(RunOutcome<TableLoad>&& outcome) {
    SetRunning(false);
    if (outcome.closing) return;
    // Tested before the cancelled flag: the stopped load arrives as cancelled, and returning on
    // that first would lose the newer name.
    if (loadAgain_) {
        loadAgain_ = false;
        StartLoad();
        return;
    }
    // An older load's answer that ended last is dropped.
    if (outcome.cancelled || outcome.result.sequence != loadSequence_) return;
    if (!outcome.failure.empty()) {
        AppDialogs().ShowMessage(MaskSecrets("Error: " + outcome.failure, {Session().Password}));
        return;
    }
    const TableLoad& load = outcome.result;
    if (!load.columns.status.ok()) {
        ShowErrors({load.columns.status.message()}, "The table could not be read");
        return;
    }
    const DdlServer server = Server();
    std::vector<std::vector<std::string>> rows;
    for (const std::string& r : load.columns.rows) rows.push_back(DesignerFields(r));
    DesignerTable table = LoadedColumns(server, rows);
    std::vector<std::vector<std::string>> defaultRows;
    for (const std::string& r : load.defaults.rows) defaultRows.push_back(DesignerFields(r));
    std::vector<std::string> defaultNames;
    // Works on the parsed columns before they go to the grid, so the defaults appear in the cells
    // and in the snapshot.
    ApplyLoadedDefaults(server, defaultRows, table.columns, defaultNames);
    ClearLoadedTable();
    StringGrid& k = SG2->Grid();
    StringGrid& g = SG1->Grid();
    // An answer without columns leaves blank grids in Add mode, ready for a new table under that
    // name.
    if (!table.columns.empty()) {
        // One row more than the columns, for the header: a table of 3 columns gets 4 rows.
        ResetColumnGrid(static_cast<int>(table.columns.size()) + 1);
        for (size_t r = 0; r < table.columns.size(); ++r)
            g.SetRows(static_cast<int>(r + 1), table.columns[r].cells);
        if (!table.lock.empty()) CBLockingS->setCurrentText(QString::fromStdString(table.lock));
        CBSegS->setEditText(QString::fromStdString(table.segment));
        // Several rows may come back; the last one supplies the options.
        if (!load.storage.rows.empty()) {
            const StorageOptions s = StorageOf(DesignerFields(load.storage.rows.back()));
            EMaxrowsS->setText(QString::fromStdString(s.maxRowsPerPage));
            EExprowsize->setText(QString::fromStdString(s.expRowSize));
            ERespagegap->setText(QString::fromStdString(s.reservePageGap));
            EIdentitygap->setText(QString::fromStdString(s.identityGap));
        }
        // SetRunning ran before the snapshot was filled and so chose the modes for no table; they
        // are set here for a loaded one.
        RBAddS->setEnabled(false);
        RBAlterS->setEnabled(true);
        RBDropS->setEnabled(true);
        RBAlterS->setChecked(true);
        const TableConstraintLoad& constraints = load.constraints;
        // The grid only grows here: 14 constraints fit the initial 15 rows, 15 need a sixteenth.
        if (static_cast<int>(constraints.rows.size()) + 1 > k.RowCount())
            k.SetRowCount(static_cast<int>(constraints.rows.size()) + 1);
        for (size_t r = 0; r < constraints.rows.size(); ++r) {
            k.SetRows(static_cast<int>(r + 1), constraints.rows[r].cells);
            k.SetCells(0, static_cast<int>(r + 1), IntToStr(static_cast<long long>(r + 1)));
        }
        // A check's row counts columns from 0, so 0 lands in grid row 1. A check named ck_qty with
        // condition (qty > 0) gives the details "ck_qty CHECK (qty > 0)". This must come before
        // the snapshot, or the grid would differ from it without any edit.
        for (const CheckPlacement& c : constraints.checks) {
            g.SetCells(7, c.row + 1, "CHECK CONSTRAINT");
            g.SetCells(8, c.row + 1, c.name + " CHECK " + c.condition);
        }
        // The snapshot is the server's answer as the grids now show it, and nothing typed after.
        const std::vector<DesignColumn> shown = Columns();
        // The copy stays in range because the grid was sized to exactly these columns plus the
        // header.
        snapshot_.columns.assign(shown.begin(),
                                 shown.begin() + static_cast<std::ptrdiff_t>(table.columns.size()));
        snapshot_.constraints = ConstraintRows(Design().constraints);
        // Setting the lock also marks a table as loaded, which SetRunning relies on when it
        // enables the modes.
        snapshot_.lock = Text(CBLockingS);
        snapshot_.segment = Trim(Text(CBSegS));
        snapshot_.collations = table.collations;
        snapshot_.defaultNames = defaultNames;
        // A failed constraint or default read is reported, but the columns that did load stay on
        // screen.
        if (!constraints.status.ok())
            ShowErrors({constraints.status.message()}, "The constraints could not be read");
        if (!load.defaults.status.ok())
            ShowErrors({load.defaults.status.message()}, "The column defaults could not be read");
    }
    g.SetCells(0, 0, "Sr#");
    // Comes after the cells and the header are filled, since the widths are fitted to the grid's
    // content.
    FitColumns(g, PlainCellWidth);
    if (!load.storage.errors.empty())
        ShowErrors(load.storage.errors, "The storage options could not be read");
}

// Returns the grids and the mode to the state without a table. The empty snapshot has no lock,
// which SetRunning reads as nothing loaded. The names, the option boxes and the script pane are
// not touched, and the constraint grid keeps its row count.
void TFTable::ClearLoadedTable() {
    snapshot_ = TableSnapshot{};
    StringGrid& k = SG2->Grid();
    for (int r = 1; r < k.RowCount(); ++r)
        for (int c = 0; c < 5; ++c) k.SetCells(c, r, "");
    ResetColumnGrid(256);
    SG1->Grid().SetCells(0, 0, "Sr#");
    RBAddS->setEnabled(true);
    RBAddS->setChecked(true);
    RBAlterS->setEnabled(false);
    RBDropS->setEnabled(false);
}

void TFTable::RBAlterSClick() {
    // The mode alone: a snapshot retaken from the grid would hold the edits made since the load, and
    // Alter would leave them out.
    RBAlterS->setChecked(true);
}

// Turns the design on screen, with the snapshot of the loaded table, into a script in the pane. If
// generation fails, the message is shown and the pane keeps its content.
void TFTable::SBGenSyntaxClick() {
    const GeneratedDdl ddl = GenerateTableDdl(Design(), snapshot_);
    if (!ddl.status.ok()) {
        AppDialogs().ShowMessage(ddl.status.message());
        return;
    }
    // The script of the change on screen replaces the one not run; text the user typed or edited
    // there goes only when the user agrees.
    const std::vector<std::string> pane = PaneLines(RichEdit1);
    const std::vector<std::string> waiting = PaneStatements(pane);
    // Statements equal to the last generated ones were not edited and are replaced without asking,
    // so generating repeatedly raises no question.
    if (!waiting.empty() && waiting != generated_ &&
        AppDialogs().MessageBox("The script in the pane has not been run and was typed or edited there.\n"
                                "Replace it with the generated script ?",
                                "Confirm", dlg::kYesNo, MsgDlgType::Confirmation) != DialogButton::Yes)
        return;
    SetPaneLines(RichEdit1, PaneWithScript(pane, ddl.lines));
    generated_ = ddl.lines;
    // A generated result may contain no statements, and then there is nothing to run.
    SBRun->setEnabled(!PaneStatements(PaneLines(RichEdit1)).empty());
}

// Sends the statements now in the pane, so typed or edited ones go out as well as generated ones.
// With none, nothing happens.
void TFTable::SBRunClick() {
    const std::vector<std::string> statements = PaneStatements(PaneLines(RichEdit1));
    if (statements.empty()) return;
    ReloadSession();
    std::optional<ClientScriptRequest> request = Request(statements);
    if (!request) {
        AppDialogs().ShowMessage(kServesOnly);
        return;
    }
    const ClientRunOptions options = RunOptions();
    auto work = [request = *request, options](WorkerStop& stop) {
        ClientRunOptions o = options;
        o.cancel = &stop.flag;
        return RunDesignerScript(request, o);
    };
    auto done = [this](RunOutcome<DesignerRun>&& out) {
        SetRunning(false);
        if (out.closing) return;
        const std::string password = Session().Password;
        // In this case the script stays in the pane unanswered and the table is not read again;
        // SetRunning has already enabled Run for another try.
        if (!out.failure.empty()) {
            AppDialogs().ShowMessage(MaskSecrets("Error: " + out.failure, {password}));
            return;
        }
        // The password is masked here because these lines go into the pane and do not pass through
        // ShowErrors.
        std::vector<std::string> errors;
        for (const std::string& e : out.result.errors) errors.push_back(MaskSecrets(e, {password}));
        // The script is answered: it is not sent again.
        AppendLines(RichEdit1, PaneAnswer(out.result.rows, errors));
        generated_.clear();
        // Has to follow SetRunning(false), which enables Run whenever the pane holds statements.
        SBRun->setEnabled(false);
        // Whatever the Run did, done, failed or stopped part way, the table is read again, so the next
        // Generate starts from what the server holds.
        if (!out.cancelled && !out.result.status.ok())
            ShowErrors({out.result.status.message()}, "The script failed");
        // Goes straight to StartLoad, past the timer and the question in LeaveScript, because the
        // names did not change through an edit.
        if (!Trim(Text(CBTableS)).empty()) StartLoad();
    };
    std::string refusal;
    if (!run_.Start(*this, "The script", work, done, &refusal)) {
        AppDialogs().ShowMessage(refusal);
        return;
    }
    SetRunning(true);
}

// Puts the heading and one error per line into a single message, and masks the session password in
// the whole text so that callers can pass raw server messages.
void TFTable::ShowErrors(const std::vector<std::string>& errors, const std::string& what) {
    std::string text = what + ":";
    for (const std::string& e : errors) text += "\n" + e;
    AppDialogs().ShowMessage(MaskSecrets(text, {Session().Password}));
}

// Has two roles: with a job active it asks for a stop, and the controls come back when that job's
// handler runs; otherwise it closes the window.
void TFTable::SBCancelClick() {
    if (RunActive()) {
        CancelRun();
        return;
    }
    CloseFrame();
}

// Picks the topic by session type, "TableO" for ORA and "TableS" for the rest. It does nothing
// while FData is null.
void TFTable::SBHelpClick() {
    if (!FData) return;
    StringList scratch;
    const Status s =
        RequestHelpTopic(*FData, scratch, "", "DBMS", Session().TypeCode == "ORA" ? "TableO" : "TableS");
    if (!s.ok()) AppDialogs().ShowMessage(s.message());
}

// The constructor has already pointed FTable at the new window when this returns.
ModuleWindow* CreateTable(const std::string& key) { return new TFTable(key); }
