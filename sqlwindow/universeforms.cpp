/*
 * Keeps named SQL queries and their parameters in one store file in the install directory, and
 * turns a chosen query into report9.sql. The three windows share that file, not memory, so changes
 * to stored queries go through UpdateUniverse with a callback that works on the lines it is
 * handed. A lookup by name comes first: it fills the fields and sets the buttons, and the edit,
 * delete and parameter handlers then act on the name remembered from it, not on the box. FormShow
 * sets the starting state once, at the first show, after ReloadSession or before any lookup.
 */
#include "sqlwindow/universeforms.h"
#include "sqlwindow/formtext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "common/modulewindow/messagerelay.h"
#include "common/session/sessionrecord.h"
#include "platform/files/files.h"
#include "platform/text/datetime.h"
#include "platform/text/rtf.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/itemlists.h"

// Set by the three constructors, so constructing a second window of a kind makes the pointer refer
// to the newer one.
TFWHAdd* FWHAdd = nullptr;
TFWHSelect* FWHSelect = nullptr;
TFWHParameter* FWHParameter = nullptr;

namespace {



// Another window removed the query since this one looked it up.
Status NoLongerStored(const std::string& name) {
    return Status::Error("The query \"" + name + "\" is no longer stored; nothing was written.");
}

// Without FData the directory is empty, and InDir then returns the bare file name, which resolves
// against the working directory. With "/opt/app" and "report9.sql" it gives
// "/opt/app/report9.sql".
std::string DirOf() { return FData ? FData->InstallDirSlot : std::string(); }

std::string InDir(const std::string& name) {
    const std::string dir = DirOf();
    return dir.empty() ? name : dir + "/" + name;
}

// Empty parts are kept: "a\n" gives "a" and "", and an empty editor gives one empty line, so the
// result is never an empty vector.
std::vector<std::string> TextLines(const QTextEdit* edit) {
    std::vector<std::string> lines;
    const QStringList parts = edit->toPlainText().split('\n');
    for (const QString& p : parts) lines.push_back(p.toStdString());
    return lines;
}

QPushButton* FlatButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFlat(true);
    return b;
}

DropDownComboBox* NameBox(QWidget* parent, const char* name) {
    auto* box = new DropDownComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(15);
    return box;
}

// Refills the list without losing what the user has typed. clear() and setEditText() would emit
// editTextChanged, which in the saving window runs CBQryNameChange, so the box's signals are
// blocked until the text is back.
void FillNames(QComboBox* box, const std::vector<std::string>& names) {
    const QString text = box->currentText();
    box->blockSignals(true);
    box->clear();
    AddItems(box, names);
    box->setEditText(text);
    box->blockSignals(false);
}

// Lays out row 0 as titles and column 0 as serial numbers, leaving rows 1 to 7 and columns 1 to 4
// for parameters. Both vectors need at least five entries, as they are indexed by column. Each
// cell gets an item here because EmptyParamRows, ShowParams and SBOKClick use item() without a
// null check.
QTableWidget* ParamGrid(QWidget* parent, const std::vector<const char*>& titles,
                        const std::vector<int>& widths) {
    auto* g = new QTableWidget(8, 5, parent);
    g->setObjectName("StringGrid1");
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    for (int c = 0; c < 5; ++c) {
        auto* t = new QTableWidgetItem(titles[c]);
        // ItemIsEnabled alone leaves out the editable flag, so titles and serial numbers cannot be
        // overtyped.
        t->setFlags(Qt::ItemIsEnabled);
        g->setItem(0, c, t);
        g->setColumnWidth(c, widths[c]);
    }
    for (int r = 1; r < 8; ++r) {
        auto* n = new QTableWidgetItem(QString::number(r));
        n->setFlags(Qt::ItemIsEnabled);
        g->setItem(r, 0, n);
        for (int c = 1; c < 5; ++c) g->setItem(r, c, new QTableWidgetItem());
    }
    return g;
}

void EmptyParamRows(QTableWidget* g) {
    for (int r = 1; r < 8; ++r)
        for (int c = 1; c < 5; ++c) g->item(r, c)->setText({});
}

// Parameter i goes to row i + 1, so the first lands in row 1 and the seventh in row 7; later ones
// are not shown. Rows beyond the list are left as they are, which is why callers run
// EmptyParamRows first.
void ShowParams(QTableWidget* g, const std::vector<UniverseParameter>& params) {
    for (size_t i = 0; i < params.size() && i < 7; ++i) {
        const int r = static_cast<int>(i) + 1;
        g->item(r, 1)->setText(Q(params[i].name));
        g->item(r, 2)->setText(Q(params[i].type));
        g->item(r, 3)->setText(Q(params[i].op));
        g->item(r, 4)->setText(Q(params[i].value));
    }
}

// Acts on a list choice, Enter or leaving the box, each name once until it changes.
template <class Fn>
void OnNameChosen(QComboBox* box, QObject* owner, std::string& handled, Fn fn) {
    // Clearing the remembered name lets the user pick the same name again to reload it. The string
    // is held by reference, so it has to be a member of the owner, and fn itself must store the
    // new name in it, as both CBQueryChange methods do at their start.
    QObject::connect(box, &QComboBox::textActivated, owner, [&handled, fn](const QString&) {
        handled.clear();
        fn();
    });
    // Enter and the later loss of focus both end the editing. After Enter on "SALES", fn has
    // stored "SALES", so leaving the box finds the same text and does nothing.
    QObject::connect(box->lineEdit(), &QLineEdit::editingFinished, owner, [box, &handled, fn] {
        if (box->currentText().toStdString() == handled) return;
        fn();
    });
}

// Hands every key typed into a cell editor to the parameter window first.
class ParamCellDelegate : public QStyledItemDelegate {
  public:
    explicit ParamCellDelegate(TFWHParameter* window) : QStyledItemDelegate(window), window_(window) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The event filter is handed only the editor object, so the cell's column and row travel
        // on it as properties. The cast is needed because createEditor is const while a filter
        // must be a non-const object.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        editor->setProperty("col", index.column());
        editor->setProperty("row", index.row());
        editor->installEventFilter(const_cast<ParamCellDelegate*>(this));
        return editor;
    }
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Arrow and function keys give no text, so they skip the check and go to the base
            // class. Returning true swallows a refused key before the editor sees it.
            const QString text = key->text();
            if (text.size() == 1 &&
                !window_->StringGrid1KeyPress(object->property("col").toInt(),
                                              object->property("row").toInt(), text.at(0)))
                return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

  private:
    TFWHParameter* window_;
};

}  // namespace

// ------------------------------------------------------------------------------------------- TFWHAdd

TFWHAdd::TFWHAdd(const std::string& windowKey, QWidget* parent) : ModuleWindow("WHAdd", windowKey, parent) {
    FWHAdd = this;
    setWindowTitle(Q(windowKey));
    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    SBAdd = FlatButton(this, "SBAdd", "Save");
    SBEdit = FlatButton(this, "SBEdit", "Edit");
    SBDelete = FlatButton(this, "SBDelete", "Delete");
    SBCancel = FlatButton(this, "SBCancel", "Cancel");
    SBHelp = FlatButton(this, "SBHelp", "Help");
    for (QPushButton* b : {SBAdd, SBEdit, SBDelete, SBCancel, SBHelp}) bar->addWidget(b);
    bar->addStretch(1);
    top->addLayout(bar);
    top->addWidget(new QLabel("Enter Following Details", this));
    auto* details = new QGridLayout;
    CBQryName = NameBox(this, "CBQryName");
    CBQryName->setToolTip("Select / Type name and press tab key");
    EQryTitle = new QLineEdit(this);
    EQryTitle->setObjectName("EQryTitle");
    CBoxDSN = new QCheckBox("Restrict To DataSource", this);
    CBoxDSN->setObjectName("CBoxDSN");
    CBoxDB = new QCheckBox("Restrict To Databases", this);
    CBoxDB->setObjectName("CBoxDB");
    details->addWidget(new QLabel("Query Name", this), 0, 0);
    details->addWidget(CBQryName, 0, 1);
    details->addWidget(new QLabel("Query Title", this), 1, 0);
    details->addWidget(EQryTitle, 1, 1);
    details->addWidget(CBoxDSN, 2, 0);
    details->addWidget(CBoxDB, 2, 1);
    LDatasource = new QLabel(this);
    LDatabase = new QLabel(this);
    LOwner = new QLabel(this);
    LCreateDate = new QLabel(this);
    // One counter picks both the object name and the grid row, so this array and the label list in
    // the loop must keep the same order.
    const char* labelNames[] = {"LDatasource", "LDatabase", "LOwner", "LCreateDate"};
    int row = 0;
    for (QLabel* l : {LDatasource, LDatabase, LOwner, LCreateDate}) {
        l->setObjectName(labelNames[row]);
        details->addWidget(l, row++, 2);
    }
    top->addLayout(details);
    top->addWidget(new QLabel("Query Text below ", this));
    RESqlCode = new QTextEdit(this);
    RESqlCode->setObjectName("RESqlCode");
    // Pasted text loses its formatting, so what is shown matches the plain lines that TextLines
    // reads for saving.
    RESqlCode->setAcceptRichText(false);
    RESqlCode->setLineWrapMode(QTextEdit::NoWrap);
    top->addWidget(RESqlCode, 1);

    connect(SBAdd, &QPushButton::clicked, this, Guarded(this, &TFWHAdd::SBAddClick));
    connect(SBEdit, &QPushButton::clicked, this, Guarded(this, &TFWHAdd::SBEditClick));
    connect(SBDelete, &QPushButton::clicked, this, Guarded(this, &TFWHAdd::SBDeleteClick));
    connect(SBCancel, &QPushButton::clicked, this, Guarded(this, &TFWHAdd::SBCancelClick));
    connect(SBHelp, &QPushButton::clicked, this, Guarded(this, &TFWHAdd::SBHelpClick));
    connect(CBQryName, &QComboBox::editTextChanged, this, Guarded(this, &TFWHAdd::CBQryNameChange));
    connect(CBQryName->lineEdit(), &QLineEdit::editingFinished, this,
            Guarded(this, &TFWHAdd::CBQryNameExit));
    CBQryName->OnDropDown = [this] { CBQryNameDropDown(); };
}

ModuleWindow* CreateWHAddWindow(const std::string& windowKey) { return new TFWHAdd(windowKey); }

std::string TFWHAdd::InstallPath(const std::string& name) const { return InDir(name); }

// The values are matched by position, so this order must follow the fields of UniverseSession. It
// is built anew for each operation, from the session as it stands at that moment.
UniverseSession TFWHAdd::SessionNow() const {
    return {Session().Server, Session().Database, Session().Login, Session().TypeCode};
}

void TFWHAdd::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    // Qt sends a show event whenever a hidden window is shown again. A second FormShow here would
    // clear the query name and switch off Edit and Delete in the middle of work.
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

void TFWHAdd::ShowLabels(bool shown) {
    for (QLabel* l : {LDatasource, LDatabase, LOwner, LCreateDate}) l->setVisible(shown);
}

// Prepares the store and takes over a query text waiting in the handoff file. The file is deleted
// as soon as it is read, so the same text is not picked up again by the next window.
void TFWHAdd::FormShow() {
    ShowLabels(false);
    ReloadSession();
    const std::string store = InstallPath(kUniverseFileName);
    Status st = CreateUniverseIfMissing(store);
    if (!st.ok()) Say(st.message());
    const std::string handoff = InstallPath(kUniverseHandoffFile);
    bool waiting = false;
    if (FileExists(handoff)) {
        std::string bytes;
        ReadFileText(handoff, bytes);
        DeleteFileIfExists(handoff);
        const StringList lines = ReadRtfOrPlain(bytes);
        std::string joined;
        // Newlines go between lines, not after the last: "a" and "b" become "a\nb". TextLines
        // splits that back into the same two lines.
        for (int i = 0; i < lines.Count(); ++i) joined += (i ? "\n" : "") + lines[i];
        RESqlCode->setPlainText(Q(joined));
        waiting = true;
        if (Trim(joined).empty()) {
            Say("SQL Code is missing....");
            // This still runs inside the show event, so the close is queued and happens once
            // control is back in the event loop.
            QTimer::singleShot(0, this, [this] { CloseFrame(); });
            return;
        }
    }
    // With a handed-over text Save stays off until CBQryNameExit finds that the typed name is not
    // stored yet. Without one Save is available at once.
    SBAdd->setEnabled(!waiting);
    SBEdit->setEnabled(false);
    SBDelete->setEnabled(false);
    CBQryName->setEditText({});
    CBQryName->setFocus();
}

void TFWHAdd::CBQryNameChange() {
    // Only shows the message; the typed text is not changed or rejected here.
    if (CBQryName->currentText().contains(' ')) Say("spaces are not allowed, must be a one word ");
}

void TFWHAdd::CBQryNameDropDown() {
    StringList store;
    const std::string path = InstallPath(kUniverseFileName);
    // Failures are silent here and the list keeps its earlier entries; a store that cannot be
    // loaded is reported by CBQryNameExit when a name is looked up.
    if (!FileExists(path) || !LoadUniverse(path, store).ok()) return;
    FillNames(CBQryName, ListUniverseQueries(store));
}

// Decides between a new query and a stored one. Edit and Delete rely on located_ and lookedUp_, so
// located_ is cleared before anything can fail: after a load error both handlers return without
// acting.
void TFWHAdd::CBQryNameExit() {
    located_ = false;
    lookedUp_ = CBQryName->currentText().toStdString();
    StringList store;
    const std::string path = InstallPath(kUniverseFileName);
    UniverseQuery q;
    // A missing store file leaves q without record lines, so the name is handled as new.
    if (FileExists(path)) {
        Status st = LoadUniverse(path, store);
        if (!st.ok()) return Say(st.message());
        q = FindUniverseQuery(store, lookedUp_);
    }
    // For a new name the SQL text is left alone, as it may have come from the handoff file and is
    // about to be saved. The labels are hidden so that they don't show the owner and dates of a
    // query looked up earlier.
    if (q.recordLines.empty()) {
        SBAdd->setEnabled(true);
        SBEdit->setEnabled(false);
        SBDelete->setEnabled(false);
        ShowLabels(false);
        EQryTitle->setFocus();
        return;
    }
    located_ = true;
    std::string text;
    for (size_t i = 0; i < q.lines.size(); ++i) text += (i ? "\n" : "") + q.lines[i];
    // A stored query replaces the text and title on screen, including anything typed there before
    // the name was looked up.
    RESqlCode->setPlainText(Q(text));
    EQryTitle->setText(Q(q.title));
    if (q.hasFlags) {
        CBoxDSN->setChecked(q.restrictDsn == "Y");
        CBoxDB->setChecked(q.restrictDb == "Y");
    }
    SBAdd->setEnabled(false);
    SBEdit->setEnabled(true);
    SBDelete->setEnabled(true);
    LOwner->setText(Q("Owner:  " + q.owner));
    LCreateDate->setText(Q("Created on:  " + q.created));
    LDatasource->setText(Q("Datasource:  " + q.server));
    LDatabase->setText(Q("Databases:   " + q.database));
    ShowLabels(true);
}

// Collects the fields as they stand, without checking them. SBAddClick tests name and title
// itself, and SBEditClick replaces the name with the one looked up.
UniverseQueryInput TFWHAdd::Input() const {
    UniverseQueryInput in;
    in.name = CBQryName->currentText().toStdString();
    in.title = EQryTitle->text().toStdString();
    in.restrictDsn = CBoxDSN->isChecked() ? "Y" : "N";
    in.restrictDb = CBoxDB->isChecked() ? "Y" : "N";
    in.lines = TextLines(RESqlCode);
    return in;
}

void TFWHAdd::SBAddClick() {
    const UniverseQueryInput in = Input();
    if (in.name.empty()) return Say("Enter Query Name ");
    if (in.title.empty()) return Say("Enter Query Title ");
    const UniverseSession session = SessionNow();
    const std::string now = DateTimeToStr(Now());
    StringList store;
    // The text shown is what is saved; a later run's wh9.qry does not replace it.
    Status st = UpdateUniverse(
        InstallPath(kUniverseFileName),
        [&](StringList& s) { return AddUniverseQuery(s, in, session, now); }, store);
    if (!st.ok()) return Say(st.message());
    // FormShow has already deleted the handoff it read, so this removes one that was written while
    // the window was open.
    DeleteFileIfExists(InstallPath(kUniverseHandoffFile));
    // Save comes back on when a lookup finds a name that is not stored.
    SBAdd->setEnabled(false);
    Say("Query Added...");
}

void TFWHAdd::SBEditClick() {
    if (!located_) return;
    const UniverseQueryInput in = Input();
    const UniverseSession session = SessionNow();
    const std::string now = DateTimeToStr(Now());
    // The name comes from the last lookup, not from the box, so the change goes to the record
    // whose details were loaded.
    const std::string name = lookedUp_;
    StringList store;
    Status st = UpdateUniverse(
        InstallPath(kUniverseFileName),
        [&](StringList& s) {
            // Existence and rights are tested inside the update, on the very lines about to be
            // changed, because another window may have altered the store since the lookup.
            // Existence goes first, so a removed query is reported as gone and not as a missing
            // permission.
            if (FindUniverseQuery(s, name).recordLines.empty()) return NoLongerStored(name);
            if (!HasUniverseRight(s, UniverseRight::Edit, name, session, {true, false}))
                return Status::Error("You have no permission to 'Edit' this query");
            // The input carries the box text as its name. Putting the looked-up name back means an
            // edit changes title, flags and text but does not rename the query.
            UniverseQueryInput renamed = in;
            renamed.name = name;
            return ReplaceUniverseQuery(s, renamed, session, now);
        },
        store);
    if (!st.ok()) return Say(st.message());
    SBEdit->setEnabled(false);
    Say("Query Modified...");
}

void TFWHAdd::SBDeleteClick() {
    if (!located_) return;
    const UniverseSession session = SessionNow();
    const std::string name = lookedUp_;
    StringList store;
    Status st = UpdateUniverse(
        InstallPath(kUniverseFileName),
        [&](StringList& s) {
            if (FindUniverseQuery(s, name).recordLines.empty()) return NoLongerStored(name);
            if (!HasUniverseRight(s, UniverseRight::Delete, name, session, {true, false}))
                return Status::Error("You have no permission to 'delete' this query");
            return DeleteUniverseQuery(s, name);
        },
        store);
    if (!st.ok()) return Say(st.message());
    SBDelete->setEnabled(false);
    // With located_ cleared, a click on Edit does nothing even though its button is still enabled,
    // until another lookup finds a stored query.
    located_ = false;
    Say("Query Deleted...");
}

void TFWHAdd::SBCancelClick() { CloseFrame(); }

void TFWHAdd::SBHelpClick() {
    // RequestHelpTopic takes FData by reference, so there must be an object to dereference.
    if (!FData) return;
    Status st = RequestHelpTopic(*FData, scratch_, DirOf(), "BrisaUniverse", "EnterIntoBrisaUniverse");
    if (!st.ok()) Say(st.message());
}

// ---------------------------------------------------------------------------------------- TFWHSelect

TFWHSelect::TFWHSelect(const std::string& windowKey, QWidget* parent)
    : ModuleWindow("WHSelect", windowKey, parent) {
    FWHSelect = this;
    setWindowTitle(Q(windowKey));
    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    SBOK = FlatButton(this, "SBOK", "OK");
    SBCancel = FlatButton(this, "SBCancel", "Cancel");
    bar->addWidget(SBOK);
    bar->addWidget(SBCancel);
    bar->addStretch(1);
    top->addLayout(bar);
    auto* queryBar = new QHBoxLayout;
    CBQuery = NameBox(this, "CBQuery");
    queryBar->addWidget(new QLabel("Select Query name", this));
    queryBar->addWidget(CBQuery, 1);
    queryBar->addWidget(new QLabel("Query", this));
    top->addLayout(queryBar);
    auto* split = new QSplitter(this);
    StringGrid1 =
        ParamGrid(split, {"#Sr", "Param-Name", "Data-Type", "Opr", "Value"}, {32, 120, 100, 32, 200});
    // The grid only displays the stored parameters here; names, types, operators and values are
    // edited in the parameter window.
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MQuery = new QTextEdit(split);
    MQuery->setObjectName("MQuery");
    MQuery->setAcceptRichText(false);
    split->addWidget(StringGrid1);
    split->addWidget(MQuery);
    top->addWidget(split, 1);

    connect(SBOK, &QPushButton::clicked, this, Guarded(this, &TFWHSelect::SBOKClick));
    connect(SBCancel, &QPushButton::clicked, this, Guarded(this, &TFWHSelect::SBCancelClick));
    CBQuery->OnDropDown = [this] { CBQueryDropDown(); };
    OnNameChosen(CBQuery, this, handled_, [this] { RunGuarded([this] { CBQueryChange(); }); });
}

ModuleWindow* CreateWHSelectWindow(const std::string& windowKey) { return new TFWHSelect(windowKey); }

std::string TFWHSelect::InstallPath(const std::string& name) const { return InDir(name); }

void TFWHSelect::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    // Running FormShow again on a later show would switch OK off for a query already chosen.
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

// Loads into a local list and copies it over only on success, so a missing file or a failed load
// leaves store_ with the contents of the last good load.
void TFWHSelect::LoadStore() {
    const std::string path = InstallPath(kUniverseFileName);
    if (!FileExists(path)) return;
    StringList store;
    Status st = LoadUniverse(path, store);
    if (!st.ok()) return Say(st.message());
    store_ = store;
}

void TFWHSelect::FormShow() {
    ReloadSession();
    SBOK->setEnabled(false);
    LoadStore();
}

// Session and store are read again on opening the list, so the names offered fit the current
// server, database and login. Without FParams the data source list passed on is empty.
void TFWHSelect::CBQueryDropDown() {
    ReloadSession();
    if (!FileExists(InstallPath(kUniverseFileName))) return;
    LoadStore();
    const UniverseSession session{Session().Server, Session().Database, Session().Login,
                                  Session().TypeCode};
    FillNames(CBQuery, ListSelectableQueries(store_, session, FParams ? FParams->MDataSrc : StringList()));
}

// Works on store_ as last loaded by FormShow or the drop-down, without reading the file. Text,
// rows and OK are reset before the checks, so after an empty name or a refusal nothing of the
// previous query is left to hand over.
void TFWHSelect::CBQueryChange() {
    const std::string name = CBQuery->currentText().toStdString();
    handled_ = name;
    MQuery->clear();
    EmptyParamRows(StringGrid1);
    SBOK->setEnabled(false);
    if (name.empty()) return;
    const UniverseSession session{Session().Server, Session().Database, Session().Login,
                                  Session().TypeCode};
    if (!HasUniverseRight(store_, UniverseRight::Select, name, session, {false, true}))
        return Say("You do not have Select Permission");
    const UniverseQuery q = FindUniverseQuery(store_, name);
    std::string text;
    for (size_t i = 0; i < q.lines.size(); ++i) text += (i ? "\n" : "") + q.lines[i];
    MQuery->setPlainText(Q(text));
    // Taken from the stored lines at the time of choice. SBOKClick passes it on together with the
    // text from MQuery, which the user may have edited since.
    whereMark_ = HasWhereMark(q.lines);
    ShowParams(StringGrid1, QueryParameters(store_, name, &session));
    SBOK->setEnabled(true);
}

void TFWHSelect::SBOKClick() {
    // Only a granted choice hands text over; before one, the asking editor keeps its text.
    if (!SBOK->isEnabled()) return;
    std::vector<UniverseParameter> params;
    for (int r = 1; r < 8; ++r) {
        UniverseParameter p{
            StringGrid1->item(r, 1)->text().toStdString(), StringGrid1->item(r, 2)->text().toStdString(),
            StringGrid1->item(r, 3)->text().toStdString(), StringGrid1->item(r, 4)->text().toStdString()};
        // The first row without a name ends the list: with names in rows 1 and 2 and an empty row
        // 3, two parameters are passed on.
        if (p.name.empty()) break;
        params.push_back(p);
    }
    std::vector<std::string> out;
    Status st = BuildUniverseSelectText(TextLines(MQuery), whereMark_, params, out);
    if (!st.ok()) return Say(st.message());
    std::string text;
    // Unlike the text shown in the window, each line written to the file ends in a newline, the
    // last one too.
    for (const std::string& line : out) text += line + "\n";
    st = WriteFileAtomic(InstallPath("report9.sql"), text, kSecretFileMode);
    if (!st.ok()) return Say(st.message());
    // Reached only after the file is written. An error in building or writing returns earlier and
    // leaves the window open with the choice intact.
    CloseFrame();
}

void TFWHSelect::SBCancelClick() { CloseFrame(); }

// ------------------------------------------------------------------------------------- TFWHParameter

TFWHParameter::TFWHParameter(const std::string& windowKey, QWidget* parent)
    : ModuleWindow("WHParameter", windowKey, parent) {
    FWHParameter = this;
    setWindowTitle(Q(windowKey));
    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    CBQuery = NameBox(this, "CBQuery");
    SBAdd = FlatButton(this, "SBAdd", "Add");
    SBEdit = FlatButton(this, "SBEdit", "Edit");
    SBDelete = FlatButton(this, "SBDelete", "Delete");
    SBCancel = FlatButton(this, "SBCancel", "Cancel");
    SBHelp = FlatButton(this, "SBHelp", "Help");
    bar->addWidget(new QLabel("Query Name", this));
    bar->addWidget(CBQuery, 1);
    for (QPushButton* b : {SBAdd, SBEdit, SBDelete, SBCancel, SBHelp}) bar->addWidget(b);
    top->addLayout(bar);
    StringGrid1 =
        ParamGrid(this, {"#Sr", "Param-Name", "Data-Type", "Operator", "Value"}, {32, 150, 100, 75, 200});
    // Routes typing in the cells through StringGrid1KeyPress, which can refuse letters in numeric
    // values.
    StringGrid1->setItemDelegate(new ParamCellDelegate(this));
    top->addWidget(StringGrid1, 1);
    // The two lists are children of the viewport, not of the window, because StringGrid1SelectCell
    // places them with visualRect, which gives viewport coordinates.
    cb = new QComboBox(StringGrid1->viewport());
    cb->setObjectName("cb");
    cb->setEditable(true);
    cb->addItems({"CHAR", "NUMBER", "DATETIME"});
    cb->setEditText("CHAR");
    cb->hide();
    CBOpr = new DropDownComboBox(StringGrid1->viewport());
    CBOpr->setObjectName("CBOpr");
    CBOpr->setEditable(true);
    CBOpr->hide();

    connect(SBAdd, &QPushButton::clicked, this, Guarded(this, &TFWHParameter::SBAddClick));
    connect(SBEdit, &QPushButton::clicked, this, Guarded(this, &TFWHParameter::SBEditClick));
    connect(SBDelete, &QPushButton::clicked, this, Guarded(this, &TFWHParameter::SBDeleteClick));
    connect(SBCancel, &QPushButton::clicked, this, Guarded(this, &TFWHParameter::SBCancelClick));
    connect(SBHelp, &QPushButton::clicked, this, Guarded(this, &TFWHParameter::SBHelpClick));
    // The signal delivers row then column, while the handler takes column then row, hence the
    // swap.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int row, int col) { RunGuarded([=, this] { StringGrid1SelectCell(col, row); }); });
    connect(cb, &QComboBox::textActivated, this, Guarded(this, &TFWHParameter::cbChange));
    connect(cb->lineEdit(), &QLineEdit::editingFinished, this, Guarded(this, &TFWHParameter::cbChange));
    connect(CBOpr, &QComboBox::textActivated, this, Guarded(this, &TFWHParameter::CBOprChange));
    connect(CBOpr->lineEdit(), &QLineEdit::editingFinished, this,
            Guarded(this, &TFWHParameter::CBOprChange));
    CBOpr->OnDropDown = [this] { CBOprDropDown(); };
    CBQuery->OnDropDown = [this] { CBQueryDropDown(); };
    OnNameChosen(CBQuery, this, handled_, [this] { RunGuarded([this] { CBQueryChange(); }); });
}

ModuleWindow* CreateWHParameterWindow(const std::string& windowKey) { return new TFWHParameter(windowKey); }

std::string TFWHParameter::InstallPath(const std::string& name) const { return InDir(name); }

UniverseSession TFWHParameter::SessionNow() const {
    return {Session().Server, Session().Database, Session().Login, Session().TypeCode};
}

// Takes column before row, the reverse of QTableWidget::item. A cell without an item reads as
// empty text, and SetCell ignores it.
std::string TFWHParameter::Cell(int col, int row) const {
    const QTableWidgetItem* item = StringGrid1->item(row, col);
    return item ? item->text().toStdString() : std::string();
}

void TFWHParameter::SetCell(int col, int row, const std::string& text) {
    if (QTableWidgetItem* item = StringGrid1->item(row, col)) item->setText(Q(text));
}

void TFWHParameter::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    // A repeated FormShow would disable the grid and the buttons while a chosen query is being
    // worked on.
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

void TFWHParameter::FormShow() {
    ReloadSession();
    SBAdd->setEnabled(false);
    SBEdit->setEnabled(false);
    SBDelete->setEnabled(false);
    // The grid stays locked until CBQueryChange has accepted a query.
    StringGrid1->setEnabled(false);
}

void TFWHParameter::CBQueryDropDown() {
    StringList store;
    const std::string path = InstallPath(kUniverseFileName);
    if (!FileExists(path) || !LoadUniverse(path, store).ok()) return;
    FillNames(CBQuery, ListUniverseQueries(store));
}

// Loads a query's parameters and decides what may be done with them. chosen_ is emptied first and
// set only once the select right is confirmed; the Add, Edit and Delete handlers return when it is
// empty, so after a failed choice they do nothing, whatever state their buttons are in.
void TFWHParameter::CBQueryChange() {
    const std::string name = CBQuery->currentText().toStdString();
    handled_ = name;
    chosen_.clear();
    EmptyParamRows(StringGrid1);
    if (name.empty()) return Say("You Must Select Query ");
    StringList store;
    Status st = LoadUniverse(InstallPath(kUniverseFileName), store);
    if (!st.ok()) return Say(st.message());
    if (!HasUniverseRight(store, UniverseRight::Select, name, SessionNow(), {true, true}))
        return Say("You do not have select permission for this query..");
    chosen_ = name;
    const std::vector<UniverseParameter> params = QueryParameters(store, name);
    ShowParams(StringGrid1, params);
    // Add is offered only for a query without parameters, Edit and Delete only for one that has
    // some, so an existing set is changed and not added to.
    SBAdd->setEnabled(params.empty());
    SBEdit->setEnabled(!params.empty());
    SBDelete->setEnabled(!params.empty());
    StringGrid1->setEnabled(true);
}

// Puts a drop-down over a type cell (column 2) or an operator cell (column 3), filled with the
// cell's present text. Rows without a parameter name get no list, so a name has to be entered
// first. The position is remembered because cbChange and CBOprChange write back to it later.
void TFWHParameter::StringGrid1SelectCell(int col, int row) {
    if (row < 1 || Cell(1, row).empty()) return;
    cellCol_ = col;
    cellRow_ = row;
    QComboBox* list = col == 2 ? cb : col == 3 ? static_cast<QComboBox*>(CBOpr) : nullptr;
    if (!list) return;
    list->setGeometry(StringGrid1->visualRect(StringGrid1->model()->index(row, col)));
    list->setEditText(Q(Cell(col, row)));
    list->show();
    list->setFocus();
}

void TFWHParameter::cbChange() {
    // One choice can arrive twice, through textActivated and again when the box loses focus. The
    // first call hides the box, so the second stops here. The column test keeps a data type from
    // being written into a cell of another column.
    if (!cb->isVisible() || cellCol_ != 2) return;
    SetCell(cellCol_, cellRow_, cb->currentText().toStdString());
    cb->hide();
}

void TFWHParameter::CBOprDropDown() {
    const QString text = CBOpr->currentText();
    CBOpr->clear();
    // Clearing the box also clears its edit text, so the text is saved before and restored after
    // the operators are filled in.
    AddItems(CBOpr, UniverseOperators());
    CBOpr->setEditText(text);
}

void TFWHParameter::CBOprChange() {
    if (!CBOpr->isVisible() || cellCol_ != 3) return;
    SetCell(cellCol_, cellRow_, CBOpr->currentText().toStdString());
    CBOpr->hide();
}

// Returns false to refuse a key. Only the value column of a row whose type is NUMBER is checked,
// ignoring case and surrounding spaces, so " number " counts too. Typing "12a" there leaves "12"
// and shows the message; digits, signs and points pass.
bool TFWHParameter::StringGrid1KeyPress(int col, int row, QChar key) {
    if (col != 4 || UpperCase(Trim(Cell(2, row))) != "NUMBER") return true;
    const char c = key.toLatin1();
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        Say("Invalid number");
        return false;
    }
    return true;
}

// Reads from row 1 to the first row without a name, so names in rows 1, 2 and 4 with row 3 empty
// yield two parameters, and row 4 is ignored.
std::vector<UniverseParameter> TFWHParameter::GridParameters() const {
    std::vector<UniverseParameter> params;
    for (int r = 1; r < 8; ++r) {
        if (Cell(1, r).empty()) break;
        params.push_back({Cell(1, r), Cell(2, r), Cell(3, r), Cell(4, r)});
    }
    return params;
}

// Common path for the three parameter writes. The right is tested inside the update, on the same
// lines the change then works on, so a right withdrawn since the query was chosen is noticed. It
// reports errors itself; callers only need to return on false.
bool TFWHParameter::Change(UniverseRight right, const std::string& refusal,
                           const std::function<Status(StringList&)>& change) {
    const UniverseSession session = SessionNow();
    const std::string name = chosen_;
    StringList store;
    Status st = UpdateUniverse(
        InstallPath(kUniverseFileName),
        [&](StringList& s) {
            if (!HasUniverseRight(s, right, name, session, {true, true})) return Status::Error(refusal);
            return change(s);
        },
        store);
    if (!st.ok()) Say(st.message());
    return st.ok();
}

void TFWHParameter::SBAddClick() {
    if (chosen_.empty()) return;
    const std::vector<UniverseParameter> params = GridParameters();
    const std::string now = DateTimeToStr(Now());
    const UniverseSession session = SessionNow();
    const std::string name = chosen_;
    // The rights come first, as the refusal must not depend on the grid.
    StringList store;
    Status st = LoadUniverse(InstallPath(kUniverseFileName), store);
    if (!st.ok()) return Say(st.message());
    if (!HasUniverseRight(store, UniverseRight::AddParam, name, session, {true, true}))
        return Say("You do not have Add Parameter Permission...");
    // Checked before Change, so an empty grid ends here without starting an update.
    if (params.empty()) return Say("No paramater Defined");
    // The right is tested a second time within the update, as the store may have changed since it
    // was loaded above.
    if (!Change(UniverseRight::AddParam, "You do not have Add Parameter Permission...",
                [&](StringList& s) { return AddUniverseParameters(s, name, params, session, now); }))
        return;
    Say("Parameters Have Been Set Successfully...");
    // The query now has parameters, so adding again is blocked. Picking the name from the list
    // once more runs CBQueryChange, which sets all three buttons from the stored state.
    SBAdd->setEnabled(false);
}

void TFWHParameter::SBEditClick() {
    if (chosen_.empty()) return;
    const std::vector<UniverseParameter> params = GridParameters();
    const std::string now = DateTimeToStr(Now());
    const UniverseSession session = SessionNow();
    const std::string name = chosen_;
    if (!Change(UniverseRight::Edit, "You do not have Edit Permission...",
                [&](StringList& s) { return ReplaceUniverseParameters(s, name, params, session, now); }))
        return;
    Say("Parameters Have Been Modified Successfully...");
    SBEdit->setEnabled(false);
}

// Needs only the name: the whole parameter set of the query is addressed, whatever the grid shows
// or which row is current.
void TFWHParameter::SBDeleteClick() {
    if (chosen_.empty()) return;
    const std::string name = chosen_;
    if (!Change(UniverseRight::Delete, "You do not have Delete Permission...",
                [&](StringList& s) { return DeleteUniverseParameters(s, name); }))
        return;
    Say("Parameters Have Been Deleted Successfully...");
    SBDelete->setEnabled(false);
}

void TFWHParameter::SBCancelClick() { CloseFrame(); }

void TFWHParameter::SBHelpClick() {
    if (!FData) return;
    Status st = RequestHelpTopic(*FData, scratch_, DirOf(), "BrisaUniverse", "QueryParameters");
    if (!st.ok()) Say(st.message());
}
