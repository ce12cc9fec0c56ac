// The Tablespace page of TFODBAdmin: tablespaces of one kind listed file by file, a picked one
// loaded into the file grid, and Add, Alter, Drop, SetDefault and Replicate built on OK.
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QStyle>
#include <QVBoxLayout>

#include "admin/oracle/odbadmin.h"
#include "admin/oracle/odbadmin_widgets.h"
#include "admin/oracle/oratablespaces.h"
#include "platform/text/strings.h"
#include "platform/ui/combocelldelegate.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "schema/orausers.h"
#include "platform/ui/itemlists.h"

using namespace odb;

// Builds a page on which the chosen kind, name and action decide together which controls matter. A
// kind button sets KindWord, adapts the controls and refills the list SG1. Picking an existing
// name makes CBTblSpcChange load its files into the SGTblSpc grid, while typing a name sets the
// page up for Add. On OK, TablespaceSection copies the controls, hidden ones included, into one
// OraTablespaceValues and builds the statements for the checked action.
QWidget* TFODBAdmin::BuildTablespacePage() {
    auto* page = new QWidget;
    auto* left = new QWidget(page);
    auto* v = new QVBoxLayout(left);
    RBPer = Radio(left, "RBPer", "Permanent");
    RBTemp = Radio(left, "RBTemp", "Temporary");
    RBUndo = Radio(left, "RBUndo", "Undo");
    RBPer->setChecked(true);
    auto* type = Group(left, "Type", "Type", {RBPer, RBTemp, RBUndo});
    // The cast relies on Group giving its box a QVBoxLayout; turning its direction puts the
    // buttons side by side.
    static_cast<QVBoxLayout*>(type->layout())->setDirection(QBoxLayout::LeftToRight);
    v->addWidget(type);

    auto* params = Named(new QGroupBox("Parameters", left), "Parameters");
    auto* pv = new QVBoxLayout(params);
    auto* nameRow = new QFormLayout;
    CBTblSpc = Combo(params, "CBTblSpc");
    nameRow->addRow("Name", CBTblSpc);
    pv->addLayout(nameRow);
    SGTblSpc = Named(new StringGridView(params), "SGTblSpc");
    SGTblSpc->Grid().SetColCount(5);
    SGTblSpc->Grid().SetRowCount(5);
    SGTblSpc->Grid().SetFixedCols(0);
    SGTblSpc->Grid().SetFixedRows(1);
    SGTblSpc->Grid().SetDefaultRowHeight(21);
    SGTblSpc->SetEditing(true);
    // The AutoExtend chooser: "OFF" or "ON" in column 2.
    ComboColumn autoExtend;
    autoExtend.items = [] { return std::vector<std::string>{"OFF", "ON"}; };
    autoExtend.editorName = "CBAutoEx";
    // The chooser hands its text to CBAutoExChange, which writes the cell itself and adjusts the
    // two columns that depend on it.
    autoExtend.onCommit = [this](int, int row, const std::string& text) { CBAutoExChange(row, text); };
    (new ComboCellDelegate(SGTblSpc))->SetColumn(2, autoExtend);
    SGTblSpc->setMinimumHeight(130);
    // Every column of the file grid in view, AutoExtend included (the widths TablespaceShow sets).
    SGTblSpc->setMinimumWidth(246 + 50 + 64 + 50 + 74 + 2 * SGTblSpc->frameWidth() +
                              SGTblSpc->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4);
    pv->addWidget(SGTblSpc, 1);
    auto* ext = new QFormLayout;
    CBExMgmt = Combo(params, "CBExMgmt", false);
    CBExMgmt->addItems({"DICTIONARY", "LOCAL"});
    CBExMgmt->setCurrentText("LOCAL");
    ext->addRow("Extent Mgmt", CBExMgmt);
    pv->addLayout(ext);
    GBExMgmt = Named(new QGroupBox(params), "GBExMgmt");
    auto* gh = new QHBoxLayout(GBExMgmt);
    CBExMgmt1 = Combo(GBExMgmt, "CBExMgmt1", false);
    CBExMgmt1->addItems({"AUTOALLOCATE", "UNIFORM"});
    LExSize = Caption(GBExMgmt, "LExSize", "Size(KB)");
    ESize3 = Edit(GBExMgmt, "ESize3");
    // The size belongs to UNIFORM, and AUTOALLOCATE is the first item, so the pair starts hidden.
    LExSize->hide();
    ESize3->hide();
    gh->addWidget(CBExMgmt1);
    gh->addWidget(LExSize);
    gh->addWidget(ESize3);
    pv->addWidget(GBExMgmt);
    GBDflt = Named(new QGroupBox("Default Storage", params), "GBDflt");
    auto* df = new QFormLayout(GBDflt);
    EInitial = Edit(GBDflt, "EInitial");
    EDNext = Edit(GBDflt, "EDNext");
    EMaxExt = Edit(GBDflt, "EMaxExt");
    EPCT = Edit(GBDflt, "EPCT");
    df->addRow("Initial(KB)", EInitial);
    df->addRow("Next(KB)", EDNext);
    df->addRow("MaxExtents", EMaxExt);
    df->addRow("PctIncrease", EPCT);
    // Default storage belongs to DICTIONARY, and LOCAL is preselected above, so this group starts
    // hidden.
    GBDflt->hide();
    pv->addWidget(GBDflt);
    auto* ssm = new QFormLayout;
    Label8 = Caption(params, "Label8", "Segment Space Mgmt");
    CBSSMgmt = Combo(params, "CBSSMgmt", false);
    CBSSMgmt->addItems({"MANUAL", "AUTO"});
    CBSSMgmt->setCurrentText("AUTO");
    ssm->addRow(Label8, CBSSMgmt);
    pv->addLayout(ssm);
    auto* checks = new QHBoxLayout;
    CBoxLogging = Named(new QCheckBox("Logging", params), "CBoxLogging");
    CBoxOnline = Named(new QCheckBox("Online", params), "CBoxOnline");
    checks->addWidget(CBoxLogging);
    checks->addWidget(CBoxOnline);
    pv->addLayout(checks);
    v->addWidget(params, 1);

    RBAdd = Radio(left, "RBAdd", "Add", false);
    RBDrop = Radio(left, "RBDrop", "Drop", false);
    RBAlter = Radio(left, "RBAlter", "Alter", false);
    RBMove = Radio(left, "RBMove", "Replicate", false);
    RBSetDefault = Radio(left, "RBSetDefault", "SetDefault", false);
    auto* select = Group(left, "GBSelect", "Select", {RBAdd, RBDrop, RBAlter, RBMove, RBSetDefault});
    static_cast<QVBoxLayout*>(select->layout())->setDirection(QBoxLayout::LeftToRight);
    v->addWidget(select);
    auto* move = new QFormLayout;
    LTblSpcMove = Caption(left, "LTblSpcMove", "Move To");
    CBTblSpcMove = Combo(left, "CBTblSpcMove");
    LLocation = Caption(left, "LLocation", "New Location");
    ENewLocation = Edit(left, "ENewLocation");
    move->addRow(LTblSpcMove, CBTblSpcMove);
    move->addRow(LLocation, ENewLocation);
    v->addLayout(move);
    CBContents = Named(new QCheckBox("Contents", left), "CBContents");
    CBDatafiles = Named(new QCheckBox("Datafiles", left), "CBDatafiles");
    CBCascade = Named(new QCheckBox("Cascade Constraints", left), "CBCascade");
    for (QCheckBox* c : {CBContents, CBDatafiles, CBCascade}) c->setChecked(true);
    GBTblSpc = Group(left, "GBTblSpc", "Including", {CBContents, CBDatafiles, CBCascade});
    GBTblSpc->hide();
    v->addWidget(GBTblSpc);
    for (QWidget* w : std::initializer_list<QWidget*>{LTblSpcMove, CBTblSpcMove, LLocation, ENewLocation})
        w->hide();

    SG1 = ListGrid(page, "SG1");
    MakeSortable(SG1);

    // Files and constraints go with the contents only.
    connect(CBContents, &QCheckBox::toggled, this, [this](bool on) {
        CBDatafiles->setEnabled(on);
        CBCascade->setEnabled(on);
    });
    connect(RBPer, &QRadioButton::clicked, this, Guarded(this, &TFODBAdmin::RBPerClick));
    connect(RBTemp, &QRadioButton::clicked, this, Guarded(this, &TFODBAdmin::RBTempClick));
    connect(RBUndo, &QRadioButton::clicked, this, Guarded(this, &TFODBAdmin::RBUndoClick));
    connect(RBAdd, &QRadioButton::clicked, this, Guarded(this, &TFODBAdmin::RBAddClick));
    connect(RBDrop, &QRadioButton::clicked, this, Guarded(this, &TFODBAdmin::RBDropClick));
    connect(RBAlter, &QRadioButton::clicked, this, Guarded(this, &TFODBAdmin::RBAlterClick));
    connect(RBMove, &QRadioButton::clicked, this, Guarded(this, &TFODBAdmin::RBMoveClick));
    CBTblSpc->OnDropDown = [this] { RunGuarded([this] { CBTblSpcDropDown(); }); };
    CBTblSpcMove->OnDropDown = [this] { RunGuarded([this] { CBTblSpcMoveDropDown(); }); };
    // Typing and picking are told apart here: textEdited passes false and means a new name,
    // textActivated passes true and means an existing tablespace. Neither signal fires when code
    // sets the text, so filling the combo does not start a load.
    connect(CBTblSpc->lineEdit(), &QLineEdit::textEdited, this, Guarded([this] { CBTblSpcChange(false); }));
    connect(CBTblSpc, &QComboBox::textActivated, this, Guarded([this] { CBTblSpcChange(true); }));
    // These two also react to the user alone. Code that calls setCurrentText on the combos has to
    // show or hide the dependent fields itself, as RBPerClick and RBTempClick do.
    connect(CBExMgmt, &QComboBox::textActivated, this, Guarded(this, &TFODBAdmin::CBExMgmtChange));
    connect(CBExMgmt1, &QComboBox::textActivated, this, Guarded(this, &TFODBAdmin::CBExMgmt1Change));
    SGTblSpc->OnSelectCell = [this](int col, int row, bool&) {
        TsCol = col;
        TsRow = row;
    };
    return Split(page, left, SG1);
}

void TFODBAdmin::TablespaceShow() {
    for (QWidget* w : std::initializer_list<QWidget*>{LLocation, ENewLocation, LTblSpcMove, CBTblSpcMove})
        w->hide();
    SBGet->setEnabled(false);
    KindWord = "PERMANENT";
    StringGrid& g = SGTblSpc->Grid();
    // The last two titles stay blank until a file extends automatically; then CBTblSpcChange or
    // CBAutoExChange names them NextKB and MaxSize.
    const std::vector<std::pair<std::string, int>> titles = {
        {"File", 246}, {"SizeMB", 50}, {"AutoExtend", 64}, {" ", 50}, {" ", 74}};
    for (int c = 0; c < 5; ++c) {
        g.SetCells(c, 0, titles[c].first);
        g.SetColWidths(c, titles[c].second);
    }
    LoadTablespaceList(KindWord);
}

// Refills SG1 for one kind; the callers pass KindWord, which is PERMANENT, TEMPORARY or UNDO.
void TFODBAdmin::LoadTablespaceList(const std::string& kind) {
    AdminListRequest list;
    list.grid = SG1;
    list.lines = OraTablespaceListSql(kind);
    list.caption = "Number Of Tablespaces: ";
    LoadAdminList(list);
}

// Sets the controls to the defaults of a permanent tablespace. The combo items are rebuilt, not
// just reselected, because RBTempClick cuts both lists down to a single choice.
void TFODBAdmin::RBPerClick() {
    for (QWidget* w : std::initializer_list<QWidget*>{LLocation, ENewLocation, LTblSpcMove, CBTblSpcMove})
        w->hide();
    KindWord = "PERMANENT";
    for (QWidget* w :
         std::initializer_list<QWidget*>{Label8, CBoxLogging, CBoxOnline, CBSSMgmt, CBExMgmt, RBMove})
        w->show();
    LExSize->hide();
    ESize3->hide();
    CBSSMgmt->setCurrentText("AUTO");
    CBExMgmt->clear();
    CBExMgmt->addItems({"DICTIONARY", "LOCAL"});
    CBExMgmt->setCurrentText("LOCAL");
    CBExMgmt1->clear();
    CBExMgmt1->addItems({"AUTOALLOCATE", "UNIFORM"});
    CBExMgmt1->setCurrentText("AUTOALLOCATE");
    LoadTablespaceList(KindWord);
}

// Narrows the page to what a temporary tablespace takes: LOCAL extents of UNIFORM size, with
// MANUAL segment space. Logging and Online are hidden but keep their check marks, which
// TablespaceSection still reads.
void TFODBAdmin::RBTempClick() {
    for (QWidget* w : std::initializer_list<QWidget*>{LLocation, ENewLocation, LTblSpcMove, CBTblSpcMove})
        w->hide();
    KindWord = "TEMPORARY";
    for (QWidget* w :
         std::initializer_list<QWidget*>{Label8, CBExMgmt, GBExMgmt, CBSSMgmt, RBMove, LExSize, ESize3})
        w->show();
    CBoxLogging->hide();
    CBoxOnline->hide();
    CBExMgmt1->clear();
    CBExMgmt1->addItems({"UNIFORM"});
    CBExMgmt1->setCurrentText("UNIFORM");
    CBSSMgmt->setCurrentText("MANUAL");
    CBExMgmt->clear();
    CBExMgmt->addItems({"LOCAL"});
    CBExMgmt->setCurrentText("LOCAL");
    // The field is in KB, so the preset is extents of 1 MB. It replaces a size entered earlier.
    ESize3->setText("1024");
    LoadTablespaceList(KindWord);
}

// Takes the extent, segment space, Logging, Online and Replicate controls away, since undo
// tablespaces are handled here by name and files. RBMoveClick refuses this kind as well.
void TFODBAdmin::RBUndoClick() {
    KindWord = "UNDO";
    for (QWidget* w :
         std::initializer_list<QWidget*>{LLocation, ENewLocation, LTblSpcMove, CBTblSpcMove, Label8,
                                         CBoxLogging, CBoxOnline, CBSSMgmt, CBExMgmt, RBMove, GBExMgmt})
        w->hide();
    LoadTablespaceList(KindWord);
}

// Undo is the fallback: it is returned whenever neither Permanent nor Temporary is checked.
static OraTsKind CheckedKind(const TFODBAdmin& w) {
    return w.RBPer->isChecked()    ? OraTsKind::Permanent
           : w.RBTemp->isChecked() ? OraTsKind::Temporary
                                   : OraTsKind::Undo;
}

void TFODBAdmin::CBTblSpcDropDown() {
    FillComboFromQuery(CBTblSpc, OraTablespaceNamesSql(CheckedKind(*this)), false);
}

// Clearing an editable combo also clears its text, so the text is kept aside and put back, even
// when it is not among the servers listed.
void TFODBAdmin::CBTblSpcMoveDropDown() {
    const QString text = CBTblSpcMove->currentText();
    CBTblSpcMove->clear();
    AddItems(CBTblSpcMove, OtherOracleServers());
    CBTblSpcMove->setEditText(text);
}

// A typed name is taken as new, so Add is checked and Drop, Alter and Replicate are disabled;
// SetDefault stays available for the temporary kind. A picked name is loaded from the database,
// and the enabled actions are then the other way round.
void TFODBAdmin::CBTblSpcChange(bool picked) {
    StringGrid& g = SGTblSpc->Grid();
    if (!picked) {
        RBAdd->setEnabled(true);
        // Checking a radio button from code does not emit clicked, so the handler is passed along
        // to be run as well.
        CheckAndClick(RBAdd, [this] { RBAddClick(); });
        for (QRadioButton* b : {RBDrop, RBAlter, RBMove}) b->setEnabled(false);
        RBSetDefault->setEnabled(RBTemp->isChecked());
        g.SetFixedRows(1);
        return;
    }
    for (int r = 1; r < g.RowCount(); ++r)
        for (int c = 0; c < g.ColCount(); ++c) g.SetCells(c, r, " ");
    g.SetRowCount(2);
    StatementList.clear();
    FileCount = 1;
    StatementList = OraTablespaceLoadSql(S(CBTblSpc->currentText()), VersionNumber, RBTemp->isChecked());
    for (int c = 0; c < 5; ++c) g.SetCells(c, 1, " ");
    g.SetCells(3, 0, " ");
    g.SetCells(4, 0, " ");
    // A failed read leaves one blank file row and returns before the action buttons are touched.
    if (!RunRead(1)) {
        g.SetFixedRows(1);
        return;
    }
    for (size_t i = 0; i < ResultList.size(); ++i) {
        const std::vector<std::string> f = SplitAdminFields(ResultList[i]);
        // A line with fewer fields than expected gives empty strings instead of an index past the
        // end.
        auto field = [&f](size_t k) { return k < f.size() ? f[k] : std::string(); };
        const int row = static_cast<int>(i);
        FileCount = row;
        g.SetRowCount(row + 1);
        for (int c = 0; c < 3; ++c) g.SetCells(c, row, field(static_cast<size_t>(c)));
        if (i == 0) continue;
        if (field(2) == "YES") {
            g.SetCells(3, 0, "NextKB");
            g.SetCells(4, 0, "MaxSize");
            long long step = 0;
            try {
                // Text that is not a number makes stoll throw, and step then stays 0. A value of
                // 1048576 is shown as 1024 under NextKB.
                step = std::stoll(field(13).empty() ? "0" : field(13));
            } catch (...) {
            }
            g.SetCells(3, row, std::to_string(step / 1024));
            g.SetCells(4, row, OraLoadedMaxSize(field(8), field(15), field(16)));
        }
        CBExMgmt->setCurrentText(Q(field(3)));
        if (field(3) == "DICTIONARY") {
            GBDflt->show();
            EPCT->setText(Q(field(6)));
            EMaxExt->setText(Q(field(12)));
            EInitial->setText(Q(field(9)));
            EDNext->setText(Q(field(10)));
        } else if (field(3) == "LOCAL") {
            GBExMgmt->show();
            for (QWidget* w : std::initializer_list<QWidget*>{LExSize, ESize3, GBDflt}) w->hide();
            if (field(10) == "0") {
                CBExMgmt1->setCurrentText("AUTOALLOCATE");
            } else {
                LExSize->show();
                ESize3->show();
                CBExMgmt1->setCurrentText("UNIFORM");
                ESize3->setText(Q(field(10)));
            }
        }
        CBSSMgmt->setCurrentText(Q(field(4)));
        // Both boxes are set again for each file line, so the last line decides.
        CBoxLogging->setChecked(field(5) == "LOGGING");
        CBoxOnline->setChecked(field(14) == "ONLINE");
    }
    // Leaves blank rows for typing further files: after two loaded files, rows 3 to 24 are free.
    g.SetRowCount(25);
    // The name exists now, so Add is unchecked and disabled; left checked, it would be the first
    // branch taken in TablespaceSection.
    Uncheck(RBAdd);
    RBAdd->setEnabled(false);
    RBDrop->setEnabled(true);
    if (RBPer->isChecked())
        RBPerClick();
    else if (RBTemp->isChecked())
        RBTempClick();
    else
        RBUndoClick();
    for (QRadioButton* b : {RBAlter, RBMove, RBSetDefault}) b->setEnabled(true);
    g.SetFixedRows(1);
}

// Takes over a choice from the AutoExtend cell. The title row and rows outside the grid are
// ignored. ON names the two extra columns and presets the maximum to UNLIMITED, while NextKB is
// left for the user to fill. Loaded rows carry YES in this column and chosen ones ON, so code that
// reads the cells can meet both.
void TFODBAdmin::CBAutoExChange(int row, const std::string& text) {
    StringGrid& g = SGTblSpc->Grid();
    if (row < 1 || row >= g.RowCount()) return;
    if (text == "ON") {
        g.SetCells(3, 0, "NextKB");
        g.SetCells(4, 0, "MaxSize");
        g.SetCells(4, row, "UNLIMITED");
    } else {
        g.SetCells(3, 0, "");
        g.SetCells(4, 0, "");
    }
    g.SetCells(2, row, text);
}

void TFODBAdmin::CBExMgmtChange() {
    const bool local = CBExMgmt->currentText() == "LOCAL";
    GBExMgmt->setVisible(local);
    GBDflt->setVisible(!local);
    if (local) {
        LExSize->hide();
        ESize3->hide();
    }
}

// Hiding the size does not clear it: with AUTOALLOCATE the old text still reaches
// TablespaceSection as uniformSizeKB, next to the allocation that tells whether it applies.
void TFODBAdmin::CBExMgmt1Change() {
    const bool uniform = CBExMgmt1->currentText() == "UNIFORM";
    LExSize->setVisible(uniform);
    ESize3->setVisible(uniform);
}

// The action handlers share one set of optional fields, so each has to hide what another may have
// shown. Add needs neither the Including boxes nor the target fields.
void TFODBAdmin::RBAddClick() {
    for (QWidget* w :
         std::initializer_list<QWidget*>{GBTblSpc, LLocation, ENewLocation, LTblSpcMove, CBTblSpcMove})
        w->hide();
}

void TFODBAdmin::RBDropClick() {
    GBTblSpc->show();
    for (QWidget* w : std::initializer_list<QWidget*>{LLocation, ENewLocation, LTblSpcMove, CBTblSpcMove})
        w->hide();
}

// Puts the word ALTER directly under the loaded files. With FileCount at 2 the grid gets 7 rows:
// titles in row 0, files in rows 1 and 2, ALTER in row 3, and rows 4 to 6 for entries. Clicking
// again writes the same row, because FileCount changes only on a load.
void TFODBAdmin::RBAlterClick() {
    for (QWidget* w :
         std::initializer_list<QWidget*>{GBTblSpc, LLocation, ENewLocation, LTblSpcMove, CBTblSpcMove})
        w->hide();
    StringGrid& g = SGTblSpc->Grid();
    g.SetRowCount(FileCount + 5);
    g.SetCells(0, FileCount + 1, "ALTER");
    g.SetCells(0, FileCount + 2, "");
}

void TFODBAdmin::RBMoveClick() {
    if (RBUndo->isChecked()) {
        AppDialogs().ShowMessage("Only Permanent,Temporary Tablespce can be moved...");
        return;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{LLocation, ENewLocation, LTblSpcMove, CBTblSpcMove})
        w->show();
    GBTblSpc->hide();
    // The proposal comes from the path of the first file, in row 1, and replaces a location typed
    // before the click.
    ENewLocation->setText(Q(OraProposedLocation(SGTblSpc->Grid().Cells(0, 1))));
}

// Builds the action for the checked button from the current state of the page. Text that fails the
// check sets ActionEnded, while other obstacles come back as a Stop with a message. With no action
// checked, the result has no statements.
AdminAction TFODBAdmin::TablespaceSection() {
    const std::string name = Text(CBTblSpc);
    if (!CheckBoxText("Name", name) || !CheckBoxText("New Location", Text(ENewLocation))) {
        ActionEnded = true;
        return {};
    }
    OraTablespaceValues v;
    v.kind = CheckedKind(*this);
    v.name = name;
    const StringGrid& g = SGTblSpc->Grid();
    // The rows below the titles are passed on in grid order, blank ones and the ALTER row
    // included, so that row still marks where the loaded files end.
    for (int r = 1; r < g.RowCount(); ++r)
        v.files.push_back({g.Cells(0, r), g.Cells(1, r), g.Cells(2, r), g.Cells(3, r), g.Cells(4, r)});
    v.extentManagement = Text(CBExMgmt);
    v.allocation = Text(CBExMgmt1);
    v.uniformSizeKB = Text(ESize3);
    v.initialKB = Text(EInitial);
    v.nextKB = Text(EDNext);
    v.maxExtents = Text(EMaxExt);
    v.pctIncrease = Text(EPCT);
    v.segmentSpace = Text(CBSSMgmt);
    v.logging = CBoxLogging->isChecked();
    v.online = CBoxOnline->isChecked();
    // Disabling a box does not uncheck it, so datafiles and cascade can be true while contents is
    // false; contents has to be looked at first.
    v.contents = CBContents->isChecked();
    v.datafiles = CBDatafiles->isChecked();
    v.cascade = CBCascade->isChecked();

    AdminAction action;
    // Filled by the Add and Alter builders when the values do not fit, and tested once after the
    // branches, where it takes the place of the built action.
    std::string problem;
    if (RBAdd->isChecked()) {
        action.statements = OraTablespaceAdd(v, problem);
        action.caption = "Create Tablespace ";
    } else if (RBAlter->isChecked()) {
        action.statements = OraTablespaceAlter(v, problem);
        action.caption = "Alter Tablespace ";
    } else if (RBDrop->isChecked()) {
        action.statements = OraTablespaceDrop(v);
        action.caption = "Drop Tablespace ";
    } else if (RBMove->isChecked()) {
        // Server and location are required for Replicate alone, so emptiness is tested in this
        // branch and not with the checks at the top.
        if (Trim(Text(CBTblSpcMove)).empty()) return AdminAction::Stop("Please Select Instance MoveTo");
        if (Trim(Text(ENewLocation)).empty()) return AdminAction::Stop("Please enter new location ");
        // The file list is read from the current connection first; the script made from it is
        // meant for the other server.
        RichEdit1.Clear();
        StatementList = OraTablespaceFilesSql(name, VersionNumber);
        RunOdbcScript(0);
        if (RunErrorFlag != 0) {
            ActionEnded = true;
            return {};
        }
        OraTablespaceCopy copy;
        copy.location = Text(ENewLocation);
        copy.separatorFirst = true;
        copy.closingSemicolon = true;
        const std::vector<std::string> script = OraTablespaceLines(copy, ResultRows);
        if (script.empty()) return AdminAction::Stop("No files of tablespace " + name);
        // A target that is not registered, or does not connect by itself, ends the action.
        if (!LookupTarget(Text(CBTblSpcMove))) {
            ActionEnded = true;
            return {};
        }
        // The script is shown only once the target has been found, so an action that ended earlier
        // does not display statements that will not run.
        for (const std::string& l : script) RichEdit1.Add(l);
        action.statements = script;
        // Target sends the statements to the server looked up above, not to the one the files were
        // read from.
        action.runner = AdminRunner::Target;
        action.caption = "Replicate Tablespace ";
    } else if (RBSetDefault->isChecked()) {
        action.statements = OraTablespaceSetDefault(name);
    }
    if (!problem.empty()) return AdminAction::Stop(problem);
    return action;
}
