/*
 * Builds the seven-tab ETL window in code and drives its life from construction through first
 * show, tab switches and reset. The constructor creates the pages first and connects signals
 * afterwards. FormShow, which reads the session, waits for the first showEvent; TabShown then runs
 * the show handler of the current tab. FormShow copies the session record into the window's
 * members, and handlers such as MapDataType and SBHelpClick rely on what it stored. Entering the
 * Schema tab runs that reset again, so what it clears does not survive a visit there.
 */
#include "etl/etlwindow.h"

#include <QAction>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/modulewindow/messagerelay.h"
#include "common/session/sessionrecord.h"
#include "common/transfer/typemappings.h"
#include "platform/ui/combocelldelegate.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

// Points to the window constructed last, or is null. With windows A then B open it holds B;
// closing A leaves it alone, while closing B sets it to null although A is still open, so test it
// before use.
TFETL* FETL = nullptr;

namespace {

// Returns the pointer it was given, with its own type, so a widget can be created, named and
// assigned to its member in one expression. The names are more than labels: ActiveTab reports a
// page by its object name.
template <class T>
T* Named(T* w, const char* name) {
    w->setObjectName(name);
    return w;
}

QLabel* Caption(QWidget* parent, const char* name, const char* text) {
    return Named(new QLabel(text, parent), name);
}

QToolButton* Button(QWidget* parent, const char* name, const char* caption, const char* hint = nullptr) {
    auto* b = Named(new QToolButton(parent), name);
    b->setText(caption);
    // Without a hint the caption doubles as the tooltip, so "Map" shows "Map".
    b->setToolTip(hint ? hint : caption);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

DropDownComboBox* Combo(QWidget* parent, const char* name, bool sorted, int minWidth = 160) {
    auto* c = Named(new DropDownComboBox(parent), name);
    c->setEditable(true);
    // The policy covers text the user types and enters: a sorted combo adds it in alphabetical
    // place, an unsorted one does not add it to the list. Items added by code are not sorted by
    // it, so code that fills the list must supply the order it wants.
    c->setInsertPolicy(sorted ? QComboBox::InsertAlphabetically : QComboBox::NoInsert);
    c->setMaxVisibleItems(15);
    c->setMinimumWidth(minWidth);
    return c;
}

QListWidget* List(QWidget* parent, const char* name) {
    auto* l = Named(new QListWidget(parent), name);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    return l;
}

QPlainTextEdit* TextPane(QWidget* parent, const char* name, bool readOnly) {
    auto* e = Named(new QPlainTextEdit(parent), name);
    e->setReadOnly(readOnly);
    e->setLineWrapMode(QPlainTextEdit::NoWrap);
    e->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return e;
}

// The number of widths sets the number of columns, so titles must not outnumber them; an empty
// title list leaves the header blank. The grid starts with two rows, the fixed header and one data
// row. The given widths act as minimums, because the closing WidenColumnsToText call may enlarge
// them, and it has to come after the titles are set in order to measure them.
StringGridView* Grid(QWidget* parent, const char* name, const std::vector<int>& widths,
                     const std::vector<std::string>& titles, int fixedCols, int rowHeight) {
    auto* g = Named(new StringGridView(parent), name);
    StringGrid& grid = g->Grid();
    grid.SetColCount(static_cast<int>(widths.size()));
    grid.SetRowCount(2);
    grid.SetFixedRows(1);
    grid.SetFixedCols(fixedCols);
    grid.SetDefaultRowHeight(rowHeight);
    for (size_t i = 0; i < widths.size(); ++i) grid.SetColWidths(static_cast<int>(i), widths[i]);
    for (size_t i = 0; i < titles.size(); ++i) grid.SetCells(static_cast<int>(i), 0, titles[i]);
    g->SetColSizing(true);
    WidenColumnsToText(*g);
    return g;
}

}  // namespace

// Widens each column to its longest text plus 12 pixels, header row included, and does not narrow
// any. For a column 64 wide, a text measuring 60 needs 72 and widens it, while one measuring 50
// needs 62 and leaves it at 64. It visits every cell, so its cost grows with rows times columns,
// and text entered later needs another call.
void WidenColumnsToText(StringGridView& view) {
    StringGrid& g = view.Grid();
    const QFontMetrics fm(view.font());
    for (int c = 0; c < g.ColCount(); ++c) {
        int width = g.ColWidths(c);
        for (int r = 0; r < g.RowCount(); ++r)
            width = std::max(width, fm.horizontalAdvance(QString::fromStdString(g.Cells(c, r))) + 12);
        if (width != g.ColWidths(c)) g.SetColWidths(c, width);
    }
}

TFETL::TFETL(const std::string& key, QWidget* parent) : ModuleWindow(kEtlKind, key, parent) {
    setObjectName("FETL");
    setWindowTitle(QString::fromStdString(key));
    FETL = this;
    resize(932, 485);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = Named(new QWidget(this), "Panel1");
    Panel1->setFixedHeight(36);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(6, 2, 6, 2);
    SBMap = Button(Panel1, "SBMap", "Map");
    SBOK = Button(Panel1, "SBOK", "OK");
    SBAdd = Button(Panel1, "SBAdd", "Save");
    SBEdit = Button(Panel1, "SBEdit", "Edit");
    SBDelete = Button(Panel1, "SBDelete", "Delete");
    SBCancel = Button(Panel1, "SBCancel", "Cancel");
    SBHelp = Button(Panel1, "SBHelp", "Help");
    for (QToolButton* b : {SBMap, SBOK, SBAdd, SBEdit, SBDelete, SBCancel, SBHelp}) bar->addWidget(b);
    bar->addStretch(1);
    // Cancel and Help are left out of this list and stay usable from the start; the others wait
    // until some later step enables them.
    for (QToolButton* b : {SBMap, SBOK, SBAdd, SBEdit, SBDelete}) b->setEnabled(false);
    layout->addWidget(Panel1);

    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    layout->addWidget(PageControl1, 1);
    // The build order is the tab order, Schema at index 0 through TransRun at index 6. All seven
    // must run before the connections below, which use the widgets they create.
    BuildSchemaTab();
    BuildFlatFileTab();
    BuildSchMappingTab();
    BuildColMappingTab();
    BuildConditionsTab();
    BuildTransformationTab();
    BuildTransRunTab();

    Timer80 = Named(new QTimer(this), "Timer80");
    // Sets the interval without starting the timer, so Timer80Timer does not tick until something
    // calls start.
    Timer80->setInterval(500);

    MDataType = {};
    Defs = MakeEtlDefsState();

    connect(SBMap, &QToolButton::clicked, this, Guarded([this] { SBMapClick(); }));
    connect(SBOK, &QToolButton::clicked, this, Guarded([this] { SBOKClick(); }));
    connect(SBAdd, &QToolButton::clicked, this, Guarded([this] { SBAddClick(); }));
    connect(SBEdit, &QToolButton::clicked, this, Guarded([this] { SBEditClick(); }));
    connect(SBDelete, &QToolButton::clicked, this, Guarded([this] { SBDeleteClick(); }));
    connect(SBCancel, &QToolButton::clicked, this, Guarded([this] { SBCancelClick(); }));
    connect(SBHelp, &QToolButton::clicked, this, Guarded([this] { SBHelpClick(); }));
    connect(Timer80, &QTimer::timeout, this, Guarded([this] { Timer80Timer(); }));

    // These three are callback members of the combo, not Qt signals, so they are assigned instead
    // of connected; a second assignment would replace the first.
    CBSOwner->OnDropDown = [this] { CBSOwnerDropDown(); };
    CBTSrvr->OnDropDown = [this] { CBTSrvrDropDown(); };
    CBTOwner->OnDropDown = [this] { CBTOwnerDropDown(); };
    // The activated signal fires when the user picks an entry, not when code changes the
    // selection. Handlers can therefore refill these combos without setting off each other's
    // change handlers; currentIndexChanged would not give that.
    connect(CBSOwner, &QComboBox::activated, this, Guarded([this] { CBSOwnerChange(); }));
    connect(CBSTable, &QComboBox::activated, this, Guarded([this] { CBSTableChange(); }));
    connect(ListBox1, &QListWidget::itemClicked, this, Guarded([this] { ListBox1Click(); }));
    connect(CBTSrvr, &QComboBox::activated, this, Guarded([this] { CBTSrvrChange(); }));
    connect(CBTOwner, &QComboBox::activated, this, Guarded([this] { CBTOwnerChange(); }));
    connect(CBTTblSpc, &QComboBox::activated, this, Guarded([this] { CBTTblSpcChange(); }));

    WireDefinitionTabs();
    // The tab's show handler runs once the window itself is shown.
    PageControl1->setCurrentWidget(SchMapping);
    // Connected last on purpose: adding the first page and the setCurrentWidget call above both
    // emit currentChanged, and an earlier connection would run tab handlers, even the Schema
    // reset, on a half-built window.
    connect(PageControl1, &QTabWidget::currentChanged, this,
            Guarded([this](int index) { TabShown(index); }));
}

TFETL::~TFETL() {
    // The check keeps the closing of an older window from clearing the pointer to a newer one.
    if (FETL == this) FETL = nullptr;
}

void TFETL::BuildSchemaTab() {
    // Created without a parent because addTab hands the page to the tab widget, which then owns it
    // and deletes it with the window. The other six pages are made the same way.
    Schema = Named(new QWidget, "Schema");
    PageControl1->addTab(Schema, "Schema");
    auto* split = new QSplitter(Qt::Horizontal, Schema);
    auto* outer = new QHBoxLayout(Schema);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->addWidget(split);

    auto* left = new QWidget(split);
    auto* lg = new QGridLayout(left);
    lg->setContentsMargins(4, 4, 4, 4);
    CBSOwner = Combo(left, "CBSOwner", true);
    CBSTable = Combo(left, "CBSTable", true);
    CBoxIndex = Named(new QCheckBox("Include Index", left), "CBoxIndex");
    CBoxCons = Named(new QCheckBox("Include Constraint", left), "CBoxCons");
    ListBox1 = Named(new QListWidget(left), "ListBox1");
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sorting moves items as they are inserted, so a row number in this list says nothing about
    // the order in which the entries were added. Look entries up by text, not by a remembered row.
    ListBox1->setSortingEnabled(true);
    SG2 = Grid(left, "SG2", {120, 90, 50, 50}, {}, 0, 18);
    // The grid starts hidden below ListBox1, and FormShow restores that state: list visible, grid
    // hidden. Code that brings the grid forward must expect a reset to undo it.
    SG2->hide();
    lg->addWidget(Caption(left, "Label1", "Owner"), 0, 0);
    lg->addWidget(CBSOwner, 0, 1);
    lg->addWidget(Caption(left, "Label2", "Table"), 1, 0);
    lg->addWidget(CBSTable, 1, 1);
    lg->addWidget(CBoxIndex, 2, 0, 1, 2);
    lg->addWidget(CBoxCons, 3, 0, 1, 2);
    lg->addWidget(ListBox1, 4, 0, 1, 2);
    lg->addWidget(SG2, 5, 0, 1, 2);
    lg->setRowStretch(4, 1);
    lg->setRowStretch(5, 1);

    auto* right = new QWidget(split);
    auto* rg = new QGridLayout(right);
    rg->setContentsMargins(4, 4, 4, 4);
    CBTSrvr = Combo(right, "CBTSrvr", true);
    CBTTblSpc = Combo(right, "CBTTblSpc", true);
    CBTTblSpc->setEnabled(false);
    Label5 = Caption(right, "Label5", "TableSpace");
    CBTOwner = Combo(right, "CBTOwner", true);
    Label4 = Caption(right, "Label4", "Owner");
    // The target owner field and its label start hidden, and FormShow hides them again together
    // with the tablespace pair. Show or hide a field and its label together, or a caption is left
    // standing alone.
    CBTOwner->hide();
    Label4->hide();
    CBoxTDrop = Named(new QCheckBox("Drop Table If Exists", right), "CBoxTDrop");
    CBoxTDrop->setChecked(true);
    GBAttributes = Named(new QGroupBox("Attributes", right), "GBAttributes");
    auto* ga = new QVBoxLayout(GBAttributes);
    RichEdit2 = TextPane(GBAttributes, "RichEdit2", false);
    RichEdit2->setMaximumHeight(90);
    ga->addWidget(RichEdit2);
    GBAttributes->hide();
    GBPrefixSuffix = Named(new QGroupBox("PrefixSuffix", right), "GBPrefixSuffix");
    auto* gp = new QHBoxLayout(GBPrefixSuffix);
    RBPrefix = Named(new QRadioButton("Prefix", GBPrefixSuffix), "RBPrefix");
    RBSuffix = Named(new QRadioButton("Suffix", GBPrefixSuffix), "RBSuffix");
    // The two radio buttons share a parent, which makes them exclusive, so checking one here
    // guarantees that a choice exists from the start.
    RBPrefix->setChecked(true);
    EPrefixSuffix = Named(new QLineEdit("EXT_", GBPrefixSuffix), "EPrefixSuffix");
    gp->addWidget(RBPrefix);
    gp->addWidget(RBSuffix);
    gp->addWidget(EPrefixSuffix, 1);
    RichEdit1 = TextPane(right, "RichEdit1", false);
    rg->addWidget(Caption(right, "Label3", "Target Server"), 0, 0);
    rg->addWidget(CBTSrvr, 0, 1);
    rg->addWidget(Label5, 0, 2);
    rg->addWidget(CBTTblSpc, 0, 3);
    rg->addWidget(Label4, 1, 0);
    rg->addWidget(CBTOwner, 1, 1);
    rg->addWidget(CBoxTDrop, 1, 2, 1, 2);
    rg->addWidget(GBAttributes, 2, 0, 1, 2);
    rg->addWidget(GBPrefixSuffix, 2, 2, 1, 2, Qt::AlignTop);
    rg->addWidget(RichEdit1, 3, 0, 1, 4);
    rg->setRowStretch(3, 1);
    rg->setColumnStretch(1, 1);
    rg->setColumnStretch(3, 1);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 3);
}

void TFETL::BuildFlatFileTab() {
    FlatFile = Named(new QWidget, "FlatFile");
    PageControl1->addTab(FlatFile, "FlatFile");
    auto* v = new QVBoxLayout(FlatFile);
    v->setContentsMargins(4, 4, 4, 4);
    auto* top = new QGridLayout;
    CBFFName = Combo(FlatFile, "CBFFName", true, 200);
    Efname = Named(new QLineEdit(FlatFile), "Efname");
    Efname->setFixedWidth(300);
    SBFFile = Button(FlatFile, "SBFFile", "...", "Choose the data file");
    CBDlm = Combo(FlatFile, "CBDlm", false, 70);
    CBDlm->setFixedWidth(70);
    top->addWidget(Caption(FlatFile, "Label6", "Name"), 0, 0);
    top->addWidget(CBFFName, 0, 1);
    top->addWidget(Caption(FlatFile, "Label7", "FileName"), 1, 0);
    top->addWidget(Efname, 1, 1);
    top->addWidget(SBFFile, 1, 2);
    top->addWidget(Caption(FlatFile, "Label8", "Delimeter"), 2, 0);
    top->addWidget(CBDlm, 2, 1, Qt::AlignLeft);
    top->setColumnStretch(3, 1);
    v->addLayout(top);
    // The fixed first column holds the running number; the name and the type are columns 1 and 2.
    SGFF = Grid(FlatFile, "SGFF", {64, 337, 172}, {"Sr#", "ColumnName", "DataType"}, 1, 21);
    SGFFChoosers = new ComboCellDelegate(SGFF);
    v->addWidget(SGFF, 1);
}

void TFETL::BuildSchMappingTab() {
    SchMapping = Named(new QWidget, "SchMapping");
    PageControl1->addTab(SchMapping, "SchMapping");
    // The layout has seven columns: 0 to 2 for the source, 3 as a 16 pixel gap, and 4 to 6 for the
    // target. Within each side the table list comes first, then the mover buttons, then the
    // selection list. The owner, server and database fields share the mover columns 1 and 5, so
    // widening those fields also moves the lists apart.
    auto* g = new QGridLayout(SchMapping);
    g->setContentsMargins(4, 4, 4, 4);
    CBSchMap = Combo(SchMapping, "CBSchMap", true, 220);
    g->addWidget(Caption(SchMapping, "Label9", "Mapping Name"), 0, 0);
    g->addWidget(CBSchMap, 0, 1, 1, 2, Qt::AlignLeft);

    auto side = [&](int col, const char* title) {
        auto* l = Caption(SchMapping, title, title);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        g->addWidget(l, 1, col);
    };
    side(0, "SOURCE");
    side(4, "TARGET");
    CBDSOwner = Combo(SchMapping, "CBDSOwner", true);
    CBDTSrvr = Combo(SchMapping, "CBDTSrvr", true);
    CBDDatabase = Combo(SchMapping, "CBDDatabase", true);
    CBDTOwner = Combo(SchMapping, "CBDTOwner", true);
    LDDatabase = Caption(SchMapping, "LDDatabase", "Database");
    g->addWidget(Caption(SchMapping, "Label10", "Owner"), 2, 0);
    g->addWidget(CBDSOwner, 2, 1);
    g->addWidget(Caption(SchMapping, "Label11", "Server"), 2, 4);
    g->addWidget(CBDTSrvr, 2, 5);
    g->addWidget(LDDatabase, 3, 4);
    g->addWidget(CBDDatabase, 3, 5);
    g->addWidget(Caption(SchMapping, "Label12", "Owner"), 4, 4);
    g->addWidget(CBDTOwner, 4, 5);

    ListBox2 = List(SchMapping, "ListBox2");
    ListBox3 = List(SchMapping, "ListBox3");
    ListBox4 = List(SchMapping, "ListBox4");
    ListBox5 = List(SchMapping, "ListBox5");
    SBSI1 = Button(SchMapping, "SBSI1", ">", "Add the table to the selection");
    SBSE1 = Button(SchMapping, "SBSE1", "<", "Take the table out of the selection");
    SBSIAll = Button(SchMapping, "SBSIAll", ">>");
    SBSEAll = Button(SchMapping, "SBSEAll", "<<");
    SpeedButton5 = Button(SchMapping, "SpeedButton5", ">", "Add the table to the selection");
    SpeedButton7 = Button(SchMapping, "SpeedButton7", "<", "Take the table out of the selection");
    SpeedButton6 = Button(SchMapping, "SpeedButton6", ">>");
    SpeedButton8 = Button(SchMapping, "SpeedButton8", "<<");
    // The move-all buttons exist as members but are hidden and placed in no layout; showing one
    // would also need a place for it among the movers.
    for (QToolButton* b : {SBSIAll, SBSEAll, SpeedButton6, SpeedButton8}) b->hide();
    auto movers = [&](QToolButton* in, QToolButton* out) {
        // The stretch above and below keeps the button pair centred beside its lists at any window
        // height.
        auto* box = new QVBoxLayout;
        box->addStretch(1);
        box->addWidget(in);
        box->addWidget(out);
        box->addStretch(1);
        return box;
    };
    g->addWidget(Caption(SchMapping, "Label13", "Table"), 5, 0);
    g->addWidget(Caption(SchMapping, "Label14", "Selection"), 5, 2);
    g->addWidget(Caption(SchMapping, "Label15", "Table"), 5, 4);
    g->addWidget(Caption(SchMapping, "Label16", "Selection"), 5, 6);
    g->addWidget(ListBox2, 6, 0, 1, 1);
    g->addLayout(movers(SBSI1, SBSE1), 6, 1);
    g->addWidget(ListBox3, 6, 2);
    g->addWidget(ListBox4, 6, 4);
    g->addLayout(movers(SpeedButton5, SpeedButton7), 6, 5);
    g->addWidget(ListBox5, 6, 6);
    g->setColumnMinimumWidth(3, 16);
    for (int c : {0, 2, 4, 6}) g->setColumnStretch(c, 1);
    g->setRowStretch(6, 1);
}

void TFETL::BuildColMappingTab() {
    ColMapping = Named(new QWidget, "ColMapping");
    PageControl1->addTab(ColMapping, "ColMapping");
    auto* v = new QVBoxLayout(ColMapping);
    v->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    CBColMap = Combo(ColMapping, "CBColMap", true, 200);
    CBCSchMap = Combo(ColMapping, "CBCSchMap", false, 200);
    SBLink = Button(ColMapping, "SBLink", "Link", "Fill the expressions by column name");
    top->addWidget(Caption(ColMapping, "Label17", "Mapping Name"));
    top->addWidget(CBColMap);
    top->addSpacing(12);
    top->addWidget(Caption(ColMapping, "Label19", "Schema Mapping Name"));
    top->addWidget(CBCSchMap);
    top->addWidget(SBLink);
    top->addSpacing(12);
    top->addWidget(Caption(ColMapping, "Label20", "Filter"));
    top->addStretch(1);
    v->addLayout(top);
    // Two columns share the title "Datatype", source type at index 2 and target type at index 4,
    // so address cells by index and not by title. Inserting a column shifts those indexes for all
    // code that uses this grid.
    SG1 =
        Grid(ColMapping, "SG1", {49, 165, 72, 159, 80, 179, 165},
             {"Sr#", "Source", "Datatype", "Target", "Datatype", "Expression", "Target_DateFormat"}, 1, 18);
    SG1->SetRangeSelect(true);
    SG1->SetEditing(true);
    SG1Choosers = new ComboCellDelegate(SG1);
    v->addWidget(SG1, 1);
}

void TFETL::BuildConditionsTab() {
    Conditions = Named(new QWidget, "Conditions");
    PageControl1->addTab(Conditions, "Conditions");
    auto* v = new QVBoxLayout(Conditions);
    v->setContentsMargins(4, 4, 4, 4);
    auto* top = new QGridLayout;
    CBCColMap = Combo(Conditions, "CBCColMap", true, 200);
    CBCCol1 = Combo(Conditions, "CBCCol1", true, 200);
    CBCOpr = Combo(Conditions, "CBCOpr", true, 60);
    CBCOpr->setFixedWidth(70);
    CBCCol2 = Combo(Conditions, "CBCCol2", true, 200);
    SpeedButton9 = Button(Conditions, "SpeedButton9", "Add", "Add the condition");
    top->addWidget(Caption(Conditions, "Label22", "ColMapping"), 0, 0);
    top->addWidget(Caption(Conditions, "Label23", "Column1"), 0, 1);
    top->addWidget(Caption(Conditions, "Label26", "Operator"), 0, 2);
    top->addWidget(Caption(Conditions, "Label27", "Column2"), 0, 3);
    top->addWidget(CBCColMap, 1, 0);
    top->addWidget(CBCCol1, 1, 1);
    top->addWidget(CBCOpr, 1, 2);
    top->addWidget(CBCCol2, 1, 3);
    top->addWidget(SpeedButton9, 1, 4);
    // Each caption in row 0 stands above its field in row 1, so a new field needs the same column
    // in both. Column 5 is empty and takes the spare width, which keeps the fields packed to the
    // left.
    top->setColumnStretch(5, 1);
    v->addLayout(top);
    MCondition = TextPane(Conditions, "MCondition", false);
    v->addWidget(MCondition, 1);
}

void TFETL::BuildTransformationTab() {
    Transformation = Named(new QWidget, "Transformation");
    PageControl1->addTab(Transformation, "Transformation");
    auto* v = new QVBoxLayout(Transformation);
    v->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    CBTName = Combo(Transformation, "CBTName", false, 220);
    top->addWidget(Caption(Transformation, "Label28", "Transformation Name"));
    top->addWidget(CBTName);
    top->addStretch(1);
    v->addLayout(top);
    auto* split = new QSplitter(Qt::Horizontal, Transformation);
    auto titled = [&](const char* name, const char* title, QWidget* inner) {
        // Creating the pane with the splitter as parent is enough to insert it, so the order of
        // the titled calls decides the order on screen. The list, tree and grid are created
        // without a parent and get their owner here; one that is not passed through this helper
        // would have none.
        auto* w = new QWidget(split);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(Caption(w, name, title));
        inner->setParent(w);
        l->addWidget(inner, 1);
        return w;
    };
    TV1 = Named(new QTreeWidget, "TV1");
    TV1->setHeaderHidden(true);
    TV1->setIndentation(19);
    TV1->setDragEnabled(true);
    LBTfm = Named(new QListWidget, "LBTfm");
    LBTfm->setSortingEnabled(true);
    LBTfm->setAcceptDrops(true);
    // The drop filter sits on the viewport, which must take drops itself.
    LBTfm->viewport()->setAcceptDrops(true);
    LBTfm->setContextMenuPolicy(Qt::CustomContextMenu);
    SGFilter = Grid(nullptr, "SGFilter", {144, 76}, {"Parameter", "Value"}, 0, 18);
    // Row 0 is the header, which leaves four rows for parameter and value pairs.
    SGFilter->Grid().SetRowCount(5);
    SGFilter->SetEditing(true);
    titled("Label29", "Column Mappings", TV1);
    titled("Label30", "Selection", LBTfm);
    titled("Label31", "Filters", SGFilter);
    // Sizes and stretch factors go by pane index, so they must follow the three titled calls; on
    // an empty splitter they would have nothing to act on.
    split->setSizes({320, 320, 240});
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 2);
    split->setStretchFactor(2, 1);
    v->addWidget(split, 1);
    PM2 = Named(new QMenu(this), "PM2");
    Delete1 = PM2->addAction("Delete");
    Delete1->setObjectName("Delete1");
    // For a scrolling widget such as this list, Qt reports the position in viewport coordinates,
    // so the viewport has to do the mapping; mapping through the list itself would shift the menu
    // by the frame. popup returns at once and the choice arrives later through the action.
    connect(LBTfm, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PM2->popup(LBTfm->viewport()->mapToGlobal(at)); });
}

void TFETL::BuildTransRunTab() {
    TransRun = Named(new QWidget, "TransRun");
    PageControl1->addTab(TransRun, "TransRun");
    auto* v = new QVBoxLayout(TransRun);
    v->setContentsMargins(4, 4, 4, 4);
    auto* top = new QHBoxLayout;
    Label21 = Caption(TransRun, "Label21", "Transformation Name");
    CBTFName = Combo(TransRun, "CBTFName", false, 225);
    CBTFName->setFixedWidth(225);
    SBRun = Button(TransRun, "SBRun", "Run", "Run the transformation");
    // Run starts disabled, and no code in the reset enables it.
    SBRun->setEnabled(false);
    Label18 = Caption(TransRun, "Label18", "");
    Label24 = Caption(TransRun, "Label24", "Elapsed Time:");
    top->addWidget(Label21);
    top->addWidget(CBTFName);
    top->addWidget(SBRun);
    top->addSpacing(16);
    // The empty label takes the spare width, so text set later has room and the elapsed time stays
    // at the right edge.
    top->addWidget(Label18, 1);
    top->addWidget(Label24);
    v->addLayout(top);
    auto* split = new QSplitter(Qt::Horizontal, TransRun);
    // Each pane under its own title, so the titles stay over their panes when the splitter moves.
    auto titled = [split](QLabel* title, QWidget* inner) {
        auto* w = new QWidget(split);
        auto* l = new QVBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        // The titles are created on the page and moved into their pane here; the member pointers
        // such as Label25 stay valid, since only the parent changes.
        title->setParent(w);
        inner->setParent(w);
        l->addWidget(title);
        l->addWidget(inner, 1);
    };
    Label25 = Caption(TransRun, "Label25", "Mappings");
    LBTF = Named(new QListWidget, "LBTF");
    RESql = TextPane(nullptr, "RESql", true);
    REResult = TextPane(nullptr, "REResult", true);
    titled(Label25, LBTF);
    titled(Caption(TransRun, "Label25b", "Process"), RESql);
    titled(Caption(TransRun, "Label25c", "Result"), REResult);
    split->setSizes({257, 349, 300});
    // Index 2 is the result pane, which gets the extra width when the window grows. Adding a pane
    // before it would hand that role to another one.
    split->setStretchFactor(2, 1);
    v->addWidget(split, 1);
}

// Returns the object name of the current page, such as "SchMapping", and not its visible title;
// the two happen to match today. The result is empty when there is no current page.
std::string TFETL::ActiveTab() const {
    QWidget* w = PageControl1->currentWidget();
    return w ? w->objectName().toStdString() : std::string();
}

// Qt sends a show event each time the window reappears, so the flag limits the reset to the first
// one. The reset comes before the tab handler, so that the handler finds the session values
// already loaded.
void TFETL::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (shownOnce_) return;
    // Set before the work starts, so a nested show event, or a reset that ends early, does not
    // start the sequence a second time.
    shownOnce_ = true;
    RunGuarded([this] {
        FormShow();
        // Called by hand because the constructor chose the starting tab before currentChanged was
        // connected, so no signal has announced it.
        TabShown(PageControl1->currentIndex());
    });
}

void TFETL::TabShown(int index) {
    // For an index without a page, such as -1, widget returns null: OK is hidden and no handler
    // runs. FlatFile has no branch below and so needs no work on entry.
    QWidget* tab = PageControl1->widget(index);
    // OK runs the Schema tab's script and nothing else.
    SBOK->setVisible(tab == Schema);
    if (tab == Schema)
        SchemaShow();
    else if (tab == SchMapping)
        SchMappingShow();
    else if (tab == ColMapping)
        ColMappingShow();
    else if (tab == Conditions)
        ConditionsShow();
    else if (tab == Transformation)
        TransformationShow();
    else if (tab == TransRun)
        TransRunShow();
}

// ---- the reset -----------------------------------------------------------------------------------

void TFETL::FormShow() {
    // Without a session record the whole reset is skipped and the members keep their former
    // values.
    if (!FData) return;
    // Must precede ReadEtlSession, which takes its values from the record as it stands at that
    // moment.
    ReloadSession();
    const EtlSessionValues s = ReadEtlSession(*FData, WindowKey());
    ShortDateFormat = s.DateFormat;
    // Here CBFFName loses its text but keeps its entries, whereas clear() removes the entries of
    // CBDlm as well.
    CBFFName->setCurrentText("");
    Efname->clear();
    CBDlm->clear();
    CBDlm->setCurrentText("");
    TableAliasLetters = EtlTableAliases();
    LookupAliases = EtlLookupAliases();
    // The reset empties slot 0 alone. Slots 1 to 4 keep their statements and rows, though all five
    // get their file prefix again below.
    Slots[0].Fields.clear();
    Slots[0].Rows.clear();
    Slots[0].Sql.clear();
    SessionServer = s.Session.Server;
    SessionLogin = s.Session.Login;
    SessionDatabase = s.Session.Database;
    SessionPassword = s.Session.Password;
    SessionVersion = s.Session.Version;
    SessionType = s.Session.TypeCode;
    InstallDir = s.InstallDir;
    for (int i = 0; i < kEtlSlotCount; ++i) Slots[i].File = s.SlotFiles[i];
    // SessionType has to be set before this line and before the type pairs are loaded further
    // down. "SQL" sets both codes to "M". For "REP" or an unknown type the result is empty and
    // both codes keep what they held, unlike SessionServerOf, which gives "REP" the letter "S".
    const std::string kind = EtlKindCode(SessionType);
    if (!kind.empty()) {
        ClientKindCode = kind;
        SourceKindCode = kind;
    }
    ClientToolPath = s.ClientToolPath;
    SBEdit->setEnabled(false);
    SBDelete->setEnabled(false);
    SG2->hide();
    ListBox1->show();
    ListBox1->setSortingEnabled(true);
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    GBAttributes->hide();
    Label5->hide();
    CBTTblSpc->hide();
    Label4->hide();
    CBTOwner->hide();
    SBMap->setEnabled(false);
    // Only this session's direction: a table appended to at every reset would grow without end.
    MDataType = EtlTypeMappings(SessionType);
    Memo1.Clear();
}

// Looks the type up in the pairs the last reset loaded for this session's type. On failure the
// user has already been told, so a caller should stop on false without showing a message of its
// own.
bool TFETL::MapDataType(const std::string& type, bool keeping, std::string& result) {
    // The leading :: selects the free function; without it the name would resolve to this member,
    // whose parameters differ. With keeping set the type is checked in Validate mode, otherwise it
    // is mapped in Forward mode.
    if (::MapDataType(MDataType, type, keeping ? MapMode::Validate : MapMode::Forward, result)) return true;
    AppDialogs().ShowMessage(EtlMappingNotFound(type));
    return false;
}

// InstallDir comes from the reset, which runs at first show and so before any click. Without a
// session record the button does nothing; a failed request shows its status text.
void TFETL::SBHelpClick() {
    if (!FData) return;
    const Status s = RequestHelpTopic(*FData, Memo1, InstallDir, "TOOLS", "ETL");
    if (!s.ok()) AppDialogs().ShowMessage(s.message());
}

// One button with two jobs: with no run active it closes the window, and during a run it asks
// whether to cancel that run. Any answer but Yes leaves the run alone, and this path does not
// close the window.
void TFETL::SBCancelClick() {
    if (!RunActive()) {
        CloseFrame();
        return;
    }
    const DialogButton answer =
        AppDialogs().MessageBox("Are you sure, Cancel Run ? ", "Warning", dlg::kYesNo, MsgDlgType::Warning);
    if (answer == DialogButton::Yes) CancelRun();
}

// Each visit to this tab is a full reset, not a mere refresh: the flat file name, path and
// delimiters, slot 0 and Memo1 are cleared, and Map, Edit and Delete are disabled. Work that must
// outlast a tab change cannot be kept in those places.
void TFETL::SchemaShow() {
    FormShow();
    SBOK->setVisible(true);
}

// The window is created without a parent, so the caller has to take ownership; it also becomes the
// one FETL points to.
ModuleWindow* CreateETL(const std::string& key) { return new TFETL(key); }
