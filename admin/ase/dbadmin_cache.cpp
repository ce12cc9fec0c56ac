// The Cache tab (caches, pools, bindings, the F8/F9 scripts) and the Fragmentation tab (cluster ratios
// and the maintenance scripts handed to a SQL window) of TFDBAdmin.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <filesystem>

#include "admin/ase/aseddlhost.h"
#include "admin/ase/dbadmin.h"
#include "admin/common/adminlist.h"
#include "admin/common/adminsql.h"
#include "admin/common/adminwidgets.h"
#include "common/modulewindow/sqlhandoff.h"
#include "common/session/sessionrecord.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/stringgridview.h"
#include "schema/indexes.h"
#include "platform/ui/itemlists.h"

namespace {

using Lines = std::vector<std::string>;

// The fragmentation list's owner column (after table, indid, rowcnt, cluster_ratio, LastUpdated).
constexpr int kFragmentationOwnerColumn = 6;

using adminui::Q;
using adminui::S;
using adminui::Text;

// Without an install directory the bare name comes back, so the file then lands in the process's
// working directory.
std::string InInstallDir(const std::string& name) {
    const std::string dir = SessionInstallDir();
    return dir.empty() ? name : (std::filesystem::path(dir) / name).string();
}

// Joins for display in the memo; files are written through JoinCrLf instead. The separator depends
// on the text gathered so far, so {"a", "", "b"} gives "a", a blank line and "b", while empty
// lines at the very start add nothing.
std::string JoinLines(const Lines& lines) {
    std::string text;
    for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
    return text;
}

}  // namespace

// ---- Cache tab ------------------------------------------------------------------------------------------

void TFDBAdmin::FillCacheGrid(const Lines& lines) {
    // Several handlers chain reads and end here. Once the run is stopped, the grid keeps its
    // former rows and no further statement is sent.
    if (RunStopped()) return;
    StatementList = lines;
    RunRead(1);
    FillListGrid(SG8);
}

// Replaces StatementList. The rows land in ResultList, so a caller must copy what it needs from
// there before its next read.
bool TFDBAdmin::RunCacheRead(const Lines& lines) {
    StatementList = lines;
    return RunRead(0);
}

// Runs the look-ups still waiting for a typing pause, so that the radios and loaded values match
// the boxes before they are used. The order goes from cache to pool and from cache and database to
// table and index, so the narrowest pending look-up sets the action radios last.
void TFDBAdmin::FlushCacheLookups() {
    for (auto [timer, handler] : {std::pair{cachePause_, &TFDBAdmin::CBCacheChange},
                                  std::pair{pCachePause_, &TFDBAdmin::CBPCacheChange},
                                  std::pair{poolPause_, &TFDBAdmin::CBPoolChange},
                                  std::pair{oCachePause_, &TFDBAdmin::CBOCacheChange},
                                  std::pair{oDatabasePause_, &TFDBAdmin::CBODatabaseChange},
                                  std::pair{oTablePause_, &TFDBAdmin::CBOTableChange},
                                  std::pair{oIndexPause_, &TFDBAdmin::CBOIndexChange}}) {
        // A timer pointer may still be null. Stopping the timer before the call keeps the same
        // look-up from firing a second time afterwards.
        if (timer && timer->isActive()) {
            timer->stop();
            (this->*handler)();
        }
    }
}

// Table and index listings share this one name, which is why ShowBindingsAcrossDatabases drops the
// table before it creates it.
std::string TFDBAdmin::BindingWorkTable() const { return "temp1_" + workToken_; }

// Puts the tab back to its starting state: boxes empty, cache panel in front, action radios and OK
// disabled until a look-up has found out which of them apply.
void TFDBAdmin::CacheShow() {
    if (RunInProgress()) return;
    LoadSessionParams();
    for (QWidget* w : std::initializer_list<QWidget*>{SBGet, RBCAdd, RBCModify, RBCDrop})
        w->setEnabled(false);
    for (DropDownComboBox* c : {CBOCache, CBODatabase, CBOOwner, CBOTable, CBOIndex, CBPCache, CBPool,
                                CBCache, CBCacheType, CBCacheRPolicy})
        c->setEditText("");
    for (QLineEdit* e : {EPSize, ECacheSize, ECacheRunSize, ECachePartn}) e->clear();
    PCache->show();
    PPool->hide();
    PObject->hide();
    // RBODBClick fills the database combo and also writes to SG8. RBSelCacheClick has to follow
    // it, so that the grid ends up with the cache list that belongs to the visible panel.
    RBODBClick();
    RBSelCacheClick();
    // Comes after the loads, so OK is off when the tab is ready whatever they did to it.
    SBOK->setEnabled(false);
}

void TFDBAdmin::RBSelCacheClick() {
    PPool->hide();
    PObject->hide();
    PCache->show();
    FillCacheGrid(AseCacheListSql());
}

void TFDBAdmin::RBSelPoolClick() {
    PCache->hide();
    PObject->hide();
    PPool->show();
    // Carries the cache chosen on the cache panel over to this one. An empty box there leaves the
    // earlier choice here alone.
    if (!CBCache->currentText().isEmpty()) CBPCache->setEditText(CBCache->currentText());
    CBPCacheChange();
}

void TFDBAdmin::RBSelObjectClick() {
    PCache->hide();
    PPool->hide();
    PObject->show();
    // With a cache carried over, CBOCacheChange picks the listing by the checked object radio.
    // Without one there is nothing to narrow by, and the database bindings are listed.
    if (!CBCache->currentText().isEmpty()) {
        CBOCache->setEditText(CBCache->currentText());
        CBOCacheChange();
    } else {
        RBODBClick();
    }
}

void TFDBAdmin::CBCacheDropDown() { FillComboFromQuery(CBCache, AseCacheNamesSql(), false); }

// Looks the named cache up in two stages: one read for the sizes and partitions, then one read for
// each status bit, from which status, type and policy are worked out. The outcome decides between
// Add and Modify/Drop.
void TFDBAdmin::CBCacheChange() {
    // Cleared before anything can fail, because CacheSection hands these values to the action. A
    // look-up that stops early must not leave the previous cache's values behind.
    LoadedCacheValues.clear();
    Label38->setEnabled(false);
    ECacheRunSize->setEnabled(false);
    const std::string name = Text(CBCache);
    if (!CheckBoxText("Cache Name", name)) return;
    if (!RunCacheRead(AseCacheLookupSql(name))) return;
    bool found = false;
    // Fields the row lacks become empty text. If several rows came back, the last one would stay
    // in the boxes.
    for (const std::string& line : ResultList) {
        const Lines f = SplitAdminFields(line);
        ECacheSize->setText(Q(Trim(f.size() > 1 ? f[1] : "")));
        ECacheRunSize->setText(Q(Trim(f.size() > 2 ? f[2] : "")));
        ECachePartn->setText(Q(Trim(f.size() > 3 ? f[3] : "")));
        found = true;
    }
    // A known cache can be dropped or modified, with Modify preselected; an unknown name can only
    // be added.
    SetActionRadios(found, RBCAdd, {RBCDrop, RBCModify}, RBCModify);
    // For a new name the size boxes keep what they held, so typed sizes survive, and
    // LoadedCacheValues stays empty.
    if (!found) {
        SBOK->setEnabled(true);
        return;
    }
    std::vector<bool> set;
    // Turns the bits read so far into the three displayed texts, starting from what the boxes show
    // now. It is shared by the normal end and the early exit, so a failed read still shows what
    // was learned.
    auto show = [&] {
        const AseCacheStatusView v =
            ApplyCacheStatusBits({S(LCStatus->text()), Text(CBCacheType), Text(CBCacheRPolicy)}, set);
        LCStatus->setText(Q(v.status));
        CBCacheType->setEditText(Q(v.type));
        CBCacheRPolicy->setEditText(Q(v.policy));
    };
    // The position in `set` is the position in AseCacheStatusBits, so the reads must keep that
    // order. A bit counts as set when its query returns at least one row: rows, none, rows gives
    // true, false, true.
    for (const AseCacheStatusBit& bit : AseCacheStatusBits()) {
        if (!RunCacheRead(AseCacheStatusSql(name, bit))) {
            show();
            return;
        }
        set.push_back(!ResultList.empty());
    }
    show();
    // Taken from the boxes after show(), not from the server's rows, so the texts have the same
    // form and the same order as the CacheFields built in CacheSection. It is reached only when
    // every bit was read.
    LoadedCacheValues = {Text(CBCache),     Text(ECacheSize),     Text(ECacheRunSize),
                         Text(CBCacheType), Text(CBCacheRPolicy), Text(ECachePartn)};
    SBOK->setEnabled(true);
}

void TFDBAdmin::ComboBox2DropDown() {
    // Clearing an editable combo also clears its text, and adding to an empty one selects the
    // first item. Without putting the text back, opening the list would turn "strict" into
    // "relaxed".
    const QString text = CBCacheRPolicy->currentText();
    CBCacheRPolicy->clear();
    CBCacheRPolicy->addItems({"relaxed", "strict"});
    CBCacheRPolicy->setEditText(text);
}

void TFDBAdmin::CBPCacheDropDown() { FillComboFromQuery(CBPCache, AseCacheNamesSql(), false); }

// The pool list takes no cache name, so SG8 shows the same query whatever is in the box. Whether
// one particular pool exists is looked up in CBPoolChange.
void TFDBAdmin::CBPCacheChange() { FillCacheGrid(AsePoolListSql()); }

void TFDBAdmin::CBPoolDropDown() {
    // The page size below may need a server read, which must not start while another run is going
    // on.
    if (RunInProgress()) return;
    const QString text = CBPool->currentText();
    CBPool->clear();
    // The pools the server's page size allows: a server of 16 KB pages has no 2K pool.
    AddItems(CBPool, AsePoolSizes(ServerPageBytes()));
    CBPool->setEditText(text);
}

void TFDBAdmin::CBPoolChange() {
    // Emptied first, so that a failed check, a failed read or an unknown pool does not leave
    // another pool's size in the box.
    EPSize->clear();
    if (!CheckBoxText("Cache", Text(CBPCache)) || !CheckBoxText("Type", Text(CBPool))) return;
    if (!RunCacheRead(AsePoolLookupSql(Text(CBPCache), Text(CBPool)))) return;
    bool found = false;
    for (const std::string& line : ResultList) {
        const Lines f = SplitAdminFields(line);
        EPSize->setText(Q(f.size() > 1 ? f[1] : ""));
        found = true;
    }
    // A pool the cache already has can be modified or dropped; a size it lacks can be added.
    SetActionRadios(found, RBCAdd, {RBCDrop, RBCModify}, RBCModify);
}

// ---- bindings -------------------------------------------------------------------------------------------

void TFDBAdmin::RBODBClick() {
    // Each "E" is matched by a "D" on every way out, the early returns included. A new return in
    // these handlers needs the same.
    SetBusyAnimation("E");
    for (QWidget* w :
         std::initializer_list<QWidget*>{Label46, CBOTable, Label47, CBOOwner, Label50, CBOIndex})
        w->hide();
    // If the names cannot be read, the listing is left out as well.
    if (!FillComboFromQuery(CBODatabase, AseBindDatabaseNamesSql(), false)) {
        SetBusyAnimation("D");
        return;
    }
    CBOCacheChange();
    SetBusyAnimation("D");
    // Runs after CBOCacheChange, so SG8 ends with the listing that takes no cache name.
    // CBOCacheChange on its own leaves the bindings of the chosen cache there.
    FillCacheGrid(AseDatabaseBindingListSql());
}

void TFDBAdmin::CBOCacheDropDown() { FillComboFromQuery(CBOCache, AseCacheNamesSql(), false); }

// Refreshes the binding list for the checked object type. The table and index handlers read the
// cache box themselves, so nothing is passed on.
void TFDBAdmin::CBOCacheChange() {
    if (RBODB->isChecked()) {
        if (!CheckBoxText("Cache", Text(CBOCache))) return;
        FillCacheGrid(AseCacheDatabaseBindingsSql(Text(CBOCache)));
    } else if (RBOTable->isChecked()) {
        RBOTableClick();
    } else {
        RBOIndexClick();
    }
}

// Copies rows from many databases into one work table, so that a single query can list them
// together. A failed read ends the loop with false; rows already inserted for earlier databases
// stay in the work table.
bool TFDBAdmin::CollectAcrossDatabases(
    const Lines& databases, const std::function<Lines(const std::string&)>& select,
    const std::function<std::string(const std::string&, const Lines&)>& insert, size_t batch) {
    for (const std::string& d : databases) {
        if (!RunCacheRead(select(d))) return false;
        Lines inserts;
        // All rows become insert statements before the first insert runs, because that run uses
        // the shared statement and result lists.
        for (const std::string& line : ResultList) inserts.push_back(insert(d, SplitAdminFields(line)));
        for (const Lines& run : InsertBatches(inserts, batch)) {
            // The file is a copy of a large run, written before it is executed. Later large runs
            // overwrite it, and a failed save is reported without holding back the inserts. With a
            // batch of 0 this is skipped.
            if (batch > 0 && run.size() > batch) {
                const Status saved = WriteFileAtomic(InInstallDir("cache9.txt"), JoinCrLf(run), 0600);
                if (!saved.ok()) REMesg.Add("Error:" + ResultStamp() + ": " + saved.message());
            }
            // The work table's inserts are not checked: the final list shows what it holds.
            StatementList = run;
            RunOdbcScript(0);
        }
    }
    return true;
}

// Lists table bindings in one of two ways. With a database named, one query there is enough; with
// none, every usable database is read and the rows are gathered in the work table.
void TFDBAdmin::RBOTableClick() {
    SetBusyAnimation("E");
    for (QWidget* w : std::initializer_list<QWidget*>{Label46, CBOTable, Label47, CBOOwner}) w->show();
    Label50->hide();
    CBOIndex->hide();
    // The trim makes a box of blanks count as empty, which selects the listing across all usable
    // databases.
    const std::string database = Trim(Text(CBODatabase)), cache = Text(CBOCache);
    if (!CheckBoxText("Databases", database) || !CheckBoxText("Cache", cache)) {
        SetBusyAnimation("D");
        return;
    }
    if (!database.empty()) {
        if (FillComboFromQuery(CBOTable, AseBindTableNamesSql(database, VersionNumber), false))
            FillCacheGrid(AseTableBindingListSql(database, cache, VersionNumber));
        SetBusyAnimation("D");
        return;
    }
    // Leaves the database names in ResultList, where ShowBindingsAcrossDatabases expects them. No
    // read may come between the two.
    if (!RunCacheRead(AseUsableDatabasesSql())) {
        SetBusyAnimation("D");
        return;
    }
    ShowBindingsAcrossDatabases(cache, false);
    SetBusyAnimation("D");
}

void TFDBAdmin::RBOIndexClick() {
    SetBusyAnimation("E");
    for (QWidget* w :
         std::initializer_list<QWidget*>{Label46, CBOTable, Label47, CBOOwner, Label50, CBOIndex})
        w->show();
    const std::string database = Trim(Text(CBODatabase)), cache = Text(CBOCache);
    // Unlike the table listing, this one uses the work table even for a single database: the name
    // goes into the database query, and the result is handled like any other list. As there,
    // ResultList must reach ShowBindingsAcrossDatabases untouched.
    if (!CheckBoxText("Databases", database) || !CheckBoxText("Cache", cache) ||
        !RunCacheRead(AseUsableDatabasesSql(database))) {
        SetBusyAnimation("D");
        return;
    }
    ShowBindingsAcrossDatabases(cache, true);
    SetBusyAnimation("D");
}

// Expects the database names in ResultList from the caller's last read, and takes them out before
// its own statements replace them.
void TFDBAdmin::ShowBindingsAcrossDatabases(const std::string& cache, bool indexes) {
    Lines databases;
    for (const std::string& line : ResultList) databases.push_back(FirstAdminField(line));
    const std::string work = BindingWorkTable();
    // An earlier listing may have left the table, and creating it again would then fail. With no
    // database to read, SG8 keeps its rows.
    if (!DropWorkTables({work}) || databases.empty()) return;
    if (!RunCacheRead(AseBindingWorkTableSql(work, indexes))) return;
    // Tables are inserted in batches of 100. Indexes pass 0, which means one run per database and
    // no cache9.txt.
    const bool read = CollectAcrossDatabases(
        databases,
        [&](const std::string& d) {
            return indexes ? AseIndexBindingRowsSql(d, cache, VersionNumber)
                           : AseTableBindingRowsSql(d, cache, VersionNumber);
        },
        [&](const std::string& d, const Lines& f) { return AseBindingInsert(work, d, f, indexes); },
        indexes ? 0 : 100);
    // After a failed read the work table holds only some of the databases, so it is not shown as
    // if it were the whole list.
    if (read) FillCacheGrid(AseBindingWorkListSql(work));
}

// For a database binding this only finds out whether the binding exists and sets the radios. For
// tables and indexes the database decides what is listed, so the grid is loaded again; their
// radios are set in CBOTableChange and CBOIndexChange.
void TFDBAdmin::CBODatabaseChange() {
    if (RBODB->isChecked()) {
        const std::string cache = Text(CBOCache), database = Trim(Text(CBODatabase));
        if (!CheckBoxText("Cache", cache) || !CheckBoxText("Databases", database)) return;
        if (!RunCacheRead(AseDatabaseBindingLookupSql(cache, database))) return;
        SetActionRadios(!ResultList.empty(), RBCAdd, {RBCDrop, RBCModify}, RBCModify);
    } else if (RBOTable->isChecked()) {
        RBOTableClick();
    } else {
        RBOIndexClick();
    }
}

void TFDBAdmin::CBOOwnerDropDown() {
    const QString text = CBOOwner->currentText();
    // The old list goes before the checks and the typed text is put back, so a failed check leaves
    // an empty list rather than the owners of another database.
    CBOOwner->clear();
    CBOOwner->setEditText(text);
    const std::string database = Trim(Text(CBODatabase));
    if (database.empty() || !CheckBoxText("Databases", database)) return;
    if (!FillComboFromQuery(CBOOwner, AseBindOwnerNamesSql(database, VersionNumber), false)) return;
    // A sole owner is filled in at once, since there is nothing to choose.
    if (CBOOwner->count() == 1) CBOOwner->setEditText(CBOOwner->itemText(0));
}

void TFDBAdmin::CBOTableDropDown() {
    const QString text = CBOTable->currentText();
    CBOTable->clear();
    CBOTable->setEditText(text);
    const std::string database = Trim(Text(CBODatabase)), owner = Text(CBOOwner);
    // Without a database the read has nowhere to run: the list stays empty.
    if (database.empty() || !CheckBoxText("Databases", database) || !CheckBoxText("Owner", owner)) return;
    if (!FillComboFromQuery(CBOTable, AseBindOwnerTablesSql(database, owner, VersionNumber), false)) return;
    // "all" is offered from two tables up. With one table, its own name already covers everything.
    if (CBOTable->count() >= 2) CBOTable->insertItem(0, "all");
    // Filling the list and inserting "all" can change the edit text, so the typed name is restored
    // last.
    CBOTable->setEditText(text);
}

void TFDBAdmin::CBOTableChange() {
    const std::string database = Trim(Text(CBODatabase)), cache = Text(CBOCache), owner = Text(CBOOwner),
                      table = Text(CBOTable);
    // The first text that does not pass ends the look-up before any of them goes into a statement.
    // The radios then stay as they were.
    for (const auto& [caption, text] : {std::pair{"Databases", database}, std::pair{"Cache", cache},
                                        std::pair{"Owner", owner}, std::pair{"Name", table}})
        if (!CheckBoxText(caption, text)) return;
    if (!RunCacheRead(AseTableBindingLookupSql(database, cache, owner, table, VersionNumber))) return;
    SetActionRadios(!ResultList.empty(), RBCAdd, {RBCDrop, RBCModify}, RBCModify);
}

void TFDBAdmin::CBOIndexDropDown() {
    const QString text = CBOIndex->currentText();
    CBOIndex->clear();
    CBOIndex->setEditText(text);
    const std::string database = Trim(Text(CBODatabase)), owner = Text(CBOOwner), table = Text(CBOTable);
    if (database.empty() || !CheckBoxText("Databases", database) || !CheckBoxText("Owner", owner) ||
        !CheckBoxText("Name", table))
        return;
    if (!FillComboFromQuery(CBOIndex, AseBindIndexNamesSql(database, owner, table, VersionNumber), false))
        return;
    // When the table is "all", the index entry "all" is offered whatever the count. One index
    // found under a named table gives only that index; one found under "all" gives "all" and that
    // index.
    if (CBOIndex->count() >= 2 || table == "all") CBOIndex->insertItem(0, "all");
    CBOIndex->setEditText(text);
}

void TFDBAdmin::CBOIndexChange() {
    const std::string database = Trim(Text(CBODatabase)), cache = Text(CBOCache), owner = Text(CBOOwner),
                      table = Text(CBOTable), index = Text(CBOIndex);
    for (const auto& [caption, text] :
         {std::pair{"Databases", database}, std::pair{"Cache", cache}, std::pair{"Owner", owner},
          std::pair{"Name", table}, std::pair{"Indexname", index}})
        if (!CheckBoxText(caption, text)) return;
    if (!RunCacheRead(AseIndexBindingLookupSql(database, cache, owner, table, index, VersionNumber)))
        return;
    // A bound index is offered for dropping.
    SetActionRadios(!ResultList.empty(), RBCAdd, {RBCModify, RBCDrop}, RBCDrop);
}

// False lets the key go on to its usual handling. During a run the key is taken without effect, so
// it neither starts a script nor does anything else.
bool TFDBAdmin::CBOCacheKeyDown(int key) {
    if (key != Qt::Key_F8 && key != Qt::Key_F9) return false;
    if (S(PageControl1->currentWidget()->objectName()) != "Cache") return false;
    if (RunInProgress()) return true;
    ScriptCacheBindings(key == Qt::Key_F8 ? CacheScriptMode::Bind : CacheScriptMode::Unbind);
    return true;
}

// Reads the database bindings first, then the table and index bindings of each usable database,
// and builds a single script from them. The memo shows the result, or the part read before a
// failure; the file is written only from a complete read.
void TFDBAdmin::ScriptCacheBindings(CacheScriptMode mode) {
    ActionScope scope(*this);
    if (!scope) return;
    LoadSessionParams();
    Memo1->clear();
    const std::string cache = Text(CBOCache);
    if (!CheckBoxText("Cache", cache)) return;
    std::vector<Lines> databaseBindings;
    std::vector<CacheScriptDatabase> databases;
    // What was read so far stays in the memo when a read fails; no file is written then.
    auto showSoFar = [&] {
        Memo1->setPlainText(
            Q(JoinLines(CacheBindingScript(mode, databaseBindings, databases, VersionNumber))));
    };
    if (!RunCacheRead(CacheScriptDatabaseBindingsSql(cache))) return;
    // Copied now, because the next read replaces ResultList.
    for (const std::string& line : ResultList) databaseBindings.push_back(SplitAdminFields(line));
    if (!RunCacheRead(AseUsableDatabasesSql())) {
        showSoFar();
        return;
    }
    // The names are kept apart from ResultList, since the loop over them reads into it twice per
    // database.
    Lines names;
    for (const std::string& line : ResultList) names.push_back(FirstAdminField(line));
    for (const std::string& d : names) {
        CacheScriptDatabase db{d, {}, {}};
        if (!RunCacheRead(CacheScriptTableBindingsSql(d, cache, VersionNumber))) {
            showSoFar();
            return;
        }
        for (const std::string& line : ResultList) db.tables.push_back(SplitAdminFields(line));
        // Added as soon as its tables are known, so that a failing index read still shows those
        // tables. A failing table read leaves this database out of the partial script.
        databases.push_back(db);
        if (!RunCacheRead(CacheScriptIndexBindingsSql(d, cache, VersionNumber))) {
            showSoFar();
            return;
        }
        for (const std::string& line : ResultList)
            databases.back().indexes.push_back(SplitAdminFields(line));
    }
    const Lines script = CacheBindingScript(mode, databaseBindings, databases, VersionNumber);
    // The memo is filled before the file is written, so the script can still be copied from there
    // when the write fails.
    Memo1->setPlainText(Q(JoinLines(script)));
    const Status saved = WriteFileAtomic(InInstallDir(CacheScriptFile(mode)), JoinCrLf(script), 0600);
    if (!saved.ok()) {
        REMesg.Add("Error:" + ResultStamp() + ": " + saved.message());
        return;
    }
    REMesg.Add(CacheScriptMessage(mode));
}

// Builds the action from the boxes of the panel in front and runs nothing itself. Each text is
// checked before it reaches a statement, and the first problem stops the action with its message.
AdminAction TFDBAdmin::CacheSection() {
    const bool add = RBCAdd->isChecked(), modify = RBCModify->isChecked(), drop = RBCDrop->isChecked();
    if (RBSelCache->isChecked()) {
        const CacheFields f{Text(CBCache),     Text(ECacheSize),     Text(ECacheRunSize),
                            Text(CBCacheType), Text(CBCacheRPolicy), Text(ECachePartn)};
        for (const auto& [caption, text] :
             {std::pair{"Cache Name", f.cache}, std::pair{"Cache Type", f.type},
              std::pair{"Replacement Policy", f.policy}})
            if (const std::string p = BoxTextProblem(caption, text); !p.empty())
                return AdminAction::Stop(p);
        // LoadedCacheValues lets the action compare the boxes with what the last complete look-up
        // showed. It is empty when the name was not found or the look-up broke off.
        return AseCacheAction(add      ? CacheAction::Add
                              : modify ? CacheAction::Modify
                                       : CacheAction::Drop,
                              f, LoadedCacheValues);
    }
    if (RBSelPool->isChecked()) {
        for (const auto& [caption, text] :
             {std::pair{"Cache", Text(CBPCache)}, std::pair{"Type", Text(CBPool)}})
            if (const std::string p = BoxTextProblem(caption, text); !p.empty())
                return AdminAction::Stop(p);
        return AsePoolAction(add    ? CacheAction::Add
                             : drop ? CacheAction::Drop
                                    : CacheAction::Modify,
                             Text(CBPCache), Text(EPSize), Text(CBPool));
    }
    BindingFields f;
    f.object = RBODB->isChecked()      ? BindObject::Database
               : RBOTable->isChecked() ? BindObject::Table
                                       : BindObject::Index;
    f.cache = Text(CBOCache);
    f.database = Text(CBODatabase);
    f.owner = Text(CBOOwner);
    f.table = Text(CBOTable);
    f.index = Text(CBOIndex);
    // All five texts are checked whatever the object type, so a bad owner or index name stops a
    // database binding too, even though those boxes are hidden then.
    for (const auto& [caption, text] :
         {std::pair{"Cache", f.cache}, std::pair{"Databases", f.database}, std::pair{"Owner", f.owner},
          std::pair{"Name", f.table}, std::pair{"Indexname", f.index}})
        if (const std::string p = BoxTextProblem(caption, text); !p.empty()) return AdminAction::Stop(p);
    const BindingAction b = AseBindingAction(add    ? CacheAction::Add
                                             : drop ? CacheAction::Drop
                                                    : CacheAction::Modify,
                                             f);
    // The runner is told about single-user mode only when the action will go ahead. Set for a
    // stopped action, the flag would still be there for a later run.
    if (b.action.stop.empty() && !b.singleUserDatabase.empty()) {
        Runner.SingleUserFlag = true;
        Runner.SingleUserDatabase = b.singleUserDatabase;
        Runner.SingleUserVersion = VersionNumber;
    }
    return b.action;
}

// Repeats the listing that was in view. Database bindings go through CBOCacheChange rather than
// RBODBClick, so the list stays with the chosen cache and the database combo is not filled again.
void TFDBAdmin::ReloadCacheView() {
    if (RBSelCache->isChecked())
        RBSelCacheClick();
    else if (RBSelPool->isChecked())
        CBPCacheChange();
    else if (RBODB->isChecked())
        CBOCacheChange();
    else if (RBOTable->isChecked())
        RBOTableClick();
    else
        RBOIndexClick();
}

// ---- Fragmentation tab ----------------------------------------------------------------------------------

void TFDBAdmin::FragmentationShow() {
    if (RunInProgress()) return;
    LoadSessionParams();
    for (QWidget* w : std::initializer_list<QWidget*>{SBGet, SBOK}) w->setEnabled(false);
    Runner.DatabaseRunFlag = true;
    LoadList(AseList::Fragmentation, SG10);
    // Set again after the load so that OK ends up off; this tab's commands hand scripts to a SQL
    // window instead.
    SBOK->setEnabled(false);
}

// Reads the lock scheme of the table in the chosen row and enables the commands that suit it.
// Header rows are passed over.
void TFDBAdmin::SG10SelectCell(int, int row) {
    if (RunInProgress() || row < 1) return;
    const OwnedTable table{SG10->Grid().Cells(kFragmentationOwnerColumn, row), SG10->Grid().Cells(1, row)};
    LoadSessionParams();
    StatementList.clear();
    UseSessionDatabase();
    StatementList = AseLockSchemeSql(table);
    // A failed read counts as not data-only locked: the reorg commands go off and RecreateIndex1
    // stays available.
    const bool dataOnly = RunRead(1) && DataOnlyLocked(ResultList);
    for (QAction* a : {ReorgRebuild1, ReorgReclaimSpace1, ReorgForwardedRows1, ReorgCompact1})
        a->setEnabled(dataOnly);
    RecreateIndex1->setEnabled(!dataOnly);
    for (QAction* a : {UpdateStatistics1, UpdateIndexStatistics1, UpdateAllStatistics1})
        a->setEnabled(true);
    StatementList.clear();
}

// True means the cell was painted here, false leaves it to the grid. Fixed cells are tested first,
// so the heading of column 4 is never judged as a cluster ratio.
bool TFDBAdmin::SG10DrawCell(QPainter* painter, const QStyleOptionViewItem& option, int col, int row) {
    const StringGrid& g = SG10->Grid();
    const QPalette& pal = SG10->palette();
    const std::string text = g.Cells(col, row);
    QColor background = pal.color(QPalette::Base), foreground = pal.color(QPalette::Text);
    if (row < g.FixedRows() || col < g.FixedCols()) {
        background = pal.color(QPalette::Button);
    } else if (col == 4) {
        // Anything else keeps the grid's colours, the selection's included.
        if (!PoorClusterRatio(text)) return false;
        background = Qt::red;
        foreground = pal.color(QPalette::HighlightedText);
    }
    // The painter also draws the other cells, so the pen and font set here must not outlast this
    // one.
    painter->save();
    painter->fillRect(option.rect, background);
    painter->setPen(foreground);
    painter->setFont(option.font);
    painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop, Q(text));
    painter->restore();
    return true;
}

// Fixed rows are cut off, so a selection of rows 0 to 3 under one heading row gives rows 1, 2 and
// 3. A table has a row for each listed index, hence the reduction by SelectedTables at the end.
std::vector<OwnedTable> TFDBAdmin::SelectedGridTables() const {
    const GridRect sel = SG10->Selection();
    std::vector<OwnedTable> rows;
    const StringGrid& g = SG10->Grid();
    for (int row = std::max(sel.Top, g.FixedRows()); row <= sel.Bottom && row < g.RowCount(); ++row)
        rows.push_back({g.Cells(kFragmentationOwnerColumn, row), g.Cells(1, row)});
    return SelectedTables(rows);
}

// Shows the script in the memo first, so it remains readable when there is no session data or the
// SQL window cannot be opened.
void TFDBAdmin::HandOffScript(const Lines& lines) {
    Memo1->setPlainText(Q(JoinLines(lines)));
    if (!FData) return;
    const Status st = OpenScriptInSqlWindow(*FData, SessionInstallDir(), JoinCrLf(lines));
    if (!st.ok()) REMesg.Add("Error:" + ResultStamp() + ": " + st.message());
}

// Builds the script from the rows selected at this moment and hands it over; nothing is executed
// here.
void TFDBAdmin::RunMaintenance(MaintenanceCommand command) {
    HandOffScript(MaintenanceScript(command, SelectedGridTables(), VersionNumber));
}

void TFDBAdmin::UpdateStatistics1Click() { RunMaintenance(MaintenanceCommand::UpdateStatistics); }
void TFDBAdmin::UpdateIndexStatistics1Click() { RunMaintenance(MaintenanceCommand::UpdateIndexStatistics); }
void TFDBAdmin::UpdateAllStatistics1Click() { RunMaintenance(MaintenanceCommand::UpdateAllStatistics); }
void TFDBAdmin::ReorgRebuild1Click() { RunMaintenance(MaintenanceCommand::ReorgRebuild); }
void TFDBAdmin::ReorgReclaimSpace1Click() { RunMaintenance(MaintenanceCommand::ReorgReclaimSpace); }
void TFDBAdmin::ReorgForwardedRows1Click() { RunMaintenance(MaintenanceCommand::ReorgForwardedRows); }
void TFDBAdmin::ReorgCompact1Click() { RunMaintenance(MaintenanceCommand::ReorgCompact); }

// Unlike the other maintenance commands, this one must read each table's index definitions from
// the server. That happens in a worker, and the finished script is handed over once it returns.
void TFDBAdmin::RecreateIndex1Click() {
    if (RunInProgress()) return;
    ActionScope scope(*this);
    if (!scope) return;
    // The tables are those selected now; scripting one does not change them.
    const std::vector<OwnedTable> tables = SelectedGridTables();
    LoadSessionParams();
    SetBusyAnimation("E");
    struct Out {
        Lines lines, notes;
    };
    // Taken on the user-interface thread and captured by value, so the worker needs neither the
    // session nor FData.
    const std::string conn = Session().ConnStr, version = Session().Version, database = RunDatabase;
    const int timeout = FData ? FData->LoginTimeout : 0;
    const std::optional<Out> ran = RunAway([=](WorkerStop&) {
        Out o;
        for (const OwnedTable& t : tables) {
            // Each table gets a new host, so its lines and notes hold that table's output alone
            // and appending them repeats nothing. The script follows the order of the selection.
            AseAdminDdlHost host(conn, version, database, timeout, RecreateIndexSettings());
            ScriptIndexes(host, t.owner, t.table);
            o.lines.insert(o.lines.end(), host.lines.begin(), host.lines.end());
            o.notes.insert(o.notes.end(), host.notes.begin(), host.notes.end());
        }
        return o;
    });
    // Comes before the test of `ran`, so the animation also ends when the worker brought no
    // result. In that case memo and messages stay untouched.
    SetBusyAnimation("D");
    if (!ran) return;
    const Out& out = *ran;
    for (const std::string& note : out.notes) REMesg.Add(note);
    HandOffScript(out.lines);
    SetBusyAnimation("D");
}
