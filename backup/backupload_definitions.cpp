// Saved dump and load definitions of the backup window: Save, Modify, Delete, List, the name boxes'
// lists and the loading of a definition back into its panel.
#include <QApplication>
#include <functional>

#include "backup/backupload.h"
#include "backup/backupload_parts.h"
#include "common/session/bnrpassword.h"
#include "common/session/password.h"
#include "common/sqltext/dumpstatement.h"
#include "platform/text/strings.h"
#include "platform/ui/busycursor.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/itemlists.h"

using namespace backupui;

// Moves dump and load definitions between the panel and the repository. Saving masks passwords in
// the Oracle text, reads the panel into a DumpLoadDefinition, adds the stored form of the password
// and hands it to the repository; listing, saving and deleting go through RepositoryRun, and its
// callers return at once when it gives false. Opening a name box keeps the rows it read in
// listed_; NameChange looks the typed name up there, so a name loads only after its list was read.
// LoadDefinition then fills the panel and sets loaded_, which the ASE panel also consults.
DropDownComboBox* TFBackupLoad::NameBox() const {
    return panelCode_ == "S"   ? CBNameS
           : panelCode_ == "M" ? CBNameM
           : panelCode_ == "O" ? CBNameO
                               : nullptr;
}

// Reads the operation from the radios as they stand. Oracle is E unless import is checked, and ASE
// falls back to DD.
std::string TFBackupLoad::OperationOfPanel() const {
    if (panelCode_ == "O") return RBImp->isChecked() ? "I" : "E";
    if (panelCode_ == "M") {
        if (RBDumpDBM->isChecked()) return "DD";
        if (RBLoadDBM->isChecked()) return "LD";
        if (RBDumpTranM->isChecked()) return "DT";
        if (RBLoadTranM->isChecked()) return "LT";
        // None of the four radios is on when the file list is chosen; the last operation set then
        // stands.
        return operationCode_;
    }
    if (RBLoadDBS->isChecked()) return "LD";
    if (RBDumpTranS->isChecked()) return "DT";
    if (RBLoadTranS->isChecked()) return "LT";
    return "DD";
}

// Takes a snapshot of the panel without changing it. The password's stored form is not filled in
// here, so a caller that saves must run PanelPasswordStored on the result.
DumpLoadDefinition TFBackupLoad::DefinitionOfPanel() const {
    DumpLoadDefinition d;
    d.table = BnrTableOf(serverKind_);
    d.dltype = OperationOfPanel();
    d.srvrtype = serverKind_;
    d.srvrname = Session().Server;
    d.lines = NonBlank(EditLines(RESyntax));
    if (panelCode_ == "S") {
        d.name = S(CBNameS->currentText());
        d.dbname = S(CBDatabaseS->currentText());
        d.devtype = RBFileS->isChecked() ? "F" : RBTapeS->isChecked() ? "T" : "D";
        d.onlinedb = CBoxOnlineS->isChecked() ? "Y" : "N";
        d.agu = CBoxAGUS->isChecked() ? "Y" : "N";
        d.suffix = S(CBSuffixS->currentText());
        d.cmptype = RBRegularS->isChecked() ? "R" : RBCompressS->isChecked() ? "C" : "L";
        // Saved whatever the compression type; LoadDefinition reads it back only for types C and
        // L.
        d.cmplevel = S(CBCompLevelS->currentText());
    } else if (panelCode_ == "M") {
        d.name = S(CBNameM->currentText());
        d.dbname = S(CBDatabaseM->currentText());
        d.devtype = RBFileM->isChecked() ? "F" : RBTapeM->isChecked() ? "T" : "D";
        d.onlinedb = "N";
        d.agu = CBoxAGUM->isChecked() ? "Y" : "N";
        d.suffix = S(CBSuffixM->currentText());
    } else {
        d.name = S(CBNameO->currentText());
        // For Oracle, dbname holds the table and devtype the scope: A for all tables, T for a
        // single one. On the other panels T means tape, so code reading devtype must know the
        // server kind.
        d.dbname = S(CBTable->currentText());
        d.devtype = RBAllTbl->isChecked() ? "A" : "T";
        d.orauser = S(CBUser->currentText());
        // The password goes scrambled into its own row (PanelPasswordStored); orapass held it in clear.
        d.orapass.clear();
        // Masks the copy, so the definition carries no clear password even if the panel's own text
        // was not masked first.
        d.lines = MaskUseridLines(d.lines);
        d.suffix = S(CBSuffixO->currentText());
        d.orafuser = S(CBFUser->currentText());
    }
    return d;
}

// The options hold the bare cancel pointer, so the flag must outlive the run that uses them. A
// null pointer gives a run that is never reported as cancelled.
BnrStoreOptions TFBackupLoad::StoreOptions(const std::atomic<bool>* cancel) const {
    BnrStoreOptions o;
    o.kvo.installDir = Dir();
    // Keeps the window painting during the run, while clicks and keys wait, so no second action
    // starts from inside the first.
    o.kvo.pump = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    o.kvo.cancelled = [cancel] { return cancel && cancel->load(); };
    o.scriptFile = WorkSqlFile();
    o.kvo.startFailure = "Unable to execute kvosql ";
    return o;
}

// Gives true when the operation ran to its end, even if it failed: that failure is in result,
// which the caller must still check. False means refused, cancelled or the window gone.
bool TFBackupLoad::RepositoryRun(const std::function<Status(const BnrStoreOptions&)>& run, Status& result) {
    // The guard's cancel action shares ownership of the flag, so setting it stays valid however
    // long the guard keeps that action.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    std::string refusal;
    RunGuard guard = TryBeginRun(
        "The repository run", [cancel] { *cancel = true; }, &refusal);
    if (!guard) {
        Message(refusal);
        return false;
    }
    // Events are pumped during the run, so the window can be destroyed before it returns; self
    // tells that without touching a member.
    QPointer<TFBackupLoad> self(this);
    BusyCursorScope busy;
    result = run(StoreOptions(cancel.get()));
    if (!self) return false;
    return !cancel->load();
}

// A password already in the field wins. Otherwise the first user who is not the session's login
// supplies it, compared without regard to case: with login scott and lines for SCOTT and hr, hr's
// password is kept.
void TFBackupLoad::KeepClearPassword(const std::vector<std::pair<std::string, std::string>>& clear) {
    if (!EPass->text().isEmpty()) return;
    for (const auto& [user, password] : clear)
        if (UpperCase(user) != UpperCase(Session().Login)) return EPass->setText(Q(password));
}

void TFBackupLoad::MaskUseridOfPanel() {
    if (panelCode_ != "O") return;
    std::vector<std::pair<std::string, std::string>> clear;
    const std::vector<std::string> masked = MaskUseridLines(EditLines(RESyntax), &clear);
    // With nothing to mask the text is left alone; setPlainText would drop the undo history and
    // the cursor position.
    if (clear.empty()) return;
    KeepClearPassword(clear);
    std::string text;
    for (const std::string& l : masked) text += (text.empty() ? "" : "\n") + l;
    RESyntax->setPlainText(Q(text));
}

bool TFBackupLoad::PanelPasswordStored(DumpLoadDefinition& def) {
    if (panelCode_ != "O") return true;
    if (Status st =
            ScrambleDefinitionPassword(S(EPass->text()), ReadPasswordAlphabet(), def.storedPassword);
        !st) {
        Message(st.message() + ": the definition is not saved.");
        return false;
    }
    return true;
}

bool TFBackupLoad::SavePanel(bool replace) {
    // Must come first: it may move a clear password from the text into the password field, which
    // PanelPasswordStored reads afterwards.
    MaskUseridOfPanel();
    DumpLoadDefinition def = DefinitionOfPanel();
    if (!PanelPasswordStored(def)) return false;
    Status st;
    int saved = 0;
    bool passwordKept = false;
    if (!RepositoryRun(
            [&](const BnrStoreOptions& o) {
                return SaveDefinition(def, replace, o, &saved, &passwordKept);
            },
            st))
        return false;
    if (!st.ok()) {
        Message(st.message());
        return false;
    }
    std::string said = "Record Added ... (" + std::to_string(saved) + " rows)";
    // The definition itself is saved in this case; only its password is missing, so the message
    // adds to the success and does not replace it.
    if (!def.storedPassword.empty() && !passwordKept)
        said += "\nThe password is not kept: this velmora.sdb has no table " +
                std::string(kBnrPasswordTable) +
                " yet (velmora-newrepo adds it). Type the password in Password before each Run.";
    Message(said);
    return true;
}

void TFBackupLoad::SBAddClick() {
    // With the file list chosen, OperationOfPanel would return the last operation, and the
    // definition would be saved under that one.
    if (panelCode_ == "M" && RBFLOnly->isChecked()) {
        Message("A file list is not a statement: choose an operation before Save.");
        return;
    }
    SavePanel(false);
}

void TFBackupLoad::SBModifyClick() {
    // Modify stays off after a success until a definition is loaded again; after a failure it
    // stays on for another try.
    if (SavePanel(true)) SBModify->setEnabled(false);
}

void TFBackupLoad::SBDeleteClick() {
    if (AppDialogs().MessageBox("Are you sure, Delete Record ?", "Warning", dlg::kYesNo,
                                MsgDlgType::Warning) != DialogButton::Yes)
        return;
    // The row is picked by what the panel shows now, its name and operation, and not by loaded_.
    const std::string name = NameBox() ? S(NameBox()->currentText()) : std::string();
    const std::string op = OperationOfPanel();
    Status st;
    if (!RepositoryRun(
            [&](const BnrStoreOptions& o) {
                return DeleteDefinition(BnrTableOf(serverKind_), Session().Server, op, serverKind_, name,
                                        o);
            },
            st))
        return;
    if (!st.ok()) {
        Message(st.message());
        return;
    }
    SBDelete->setEnabled(false);
}

// Shows the definitions of the panel's operation in the grid. The rows stay local and listed_ is
// left alone, so the name box still loads from its own last list.
void TFBackupLoad::SBListClick() {
    if (panelCode_.empty()) return;
    operationCode_ = OperationOfPanel();
    std::vector<DumpLoadDefinition> found;
    Status st;
    if (!RepositoryRun(
            [&](const BnrStoreOptions& o) {
                return ListDefinitions(BnrTableOf(serverKind_), "", operationCode_, serverKind_, o, found);
            },
            st))
        return;
    if (!st.ok()) Message(st.message());
    RESyntax->clear();
    ShowGrid(true);
    SBRun->setEnabled(false);
    StringGrid& g = SG1->Grid();
    g.Clear();
    g.SetColCount(5);
    // The header and one row, so the grid keeps an empty line under the header when nothing is
    // found. The first definition sets the count to 1 + 1, again 2.
    g.SetRowCount(2);
    const bool ora = panelCode_ == "O";
    g.SetRows(0, {"Sr#", "Server", ora ? "Table" : "Database", ora ? "Type" : "DevType", "Name"});
    int row = 1;
    for (const DumpLoadDefinition& d : found) {
        std::string dev;
        if (d.devtype == "F")
            dev = "File";
        else if (d.devtype == "D")
            dev = "Dump";
        else if (ora)
            dev = operationCode_ == "I" ? "Import" : "Export";
        else if (d.devtype == "T")
            dev = "Tape";
        g.SetRowCount(row + 1);
        g.SetRows(row, {std::to_string(row), d.srvrname, d.dbname, dev, d.name});
        ++row;
    }
}

void TFBackupLoad::NameDropDown() {
    DropDownComboBox* box = NameBox();
    if (!box) return;
    ReloadSession();
    operationCode_ = OperationOfPanel();
    std::vector<DumpLoadDefinition> found;
    Status st;
    if (!RepositoryRun(
            [&](const BnrStoreOptions& o) {
                return ListDefinitions(BnrTableOf(serverKind_), Session().Server, operationCode_,
                                       serverKind_, o, found);
            },
            st))
        return;
    if (!st.ok()) Message(st.message());
    // Keeps whole rows, while the box gets only the names; NameChange finds the full definition
    // here without another query.
    listed_ = found;
    std::vector<std::string> names;
    for (const DumpLoadDefinition& d : found) names.push_back(d.name);
    std::sort(names.begin(), names.end());
    // unique drops only neighbouring repeats, so it relies on the sort before it.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // Clearing and refilling the box changes its text, and each change would run NameChange and
    // wipe the command text. The typed text is put back under the same block.
    QSignalBlocker block(box);
    const QString typed = box->currentText();
    box->clear();
    AddItems(box, names);
    box->setEditText(typed);
}

// Runs on each edit of the name: clears what belonged to the previous name, then loads the
// definition of exactly that name or sets the panel up for a new one. During a run it does
// nothing, so the running definition's state is kept.
void TFBackupLoad::NameChange() {
    DropDownComboBox* box = NameBox();
    if (!box || RunActive()) return;
    SetStatus(0, "");
    SetStatus(1, "");
    SetStatus(2, "");
    suffixValue_.clear();
    usedLocations_.clear();
    ShowGrid(false);
    RESyntax->clear();
    SBHist->setText("History");
    // From here until a definition is loaded, CBDatabaseSChange proposes locations again.
    loaded_.reset();
    for (QCheckBox* c : {CBoxOnlineS, CBoxAGUS, CBoxGrantS}) c->setVisible(false);
    const std::string name = S(box->currentText());
    if (name.empty()) {
        if (panelCode_ == "M") Message("You must type /select dumpload name");
        if (panelCode_ == "O") Message("You must type /select export import name");
        return;
    }
    // The rows the name list kept; the window's other queries do not overwrite them.
    for (const DumpLoadDefinition& d : listed_) {
        if (d.name == name && d.srvrname == Session().Server) {
            LoadDefinition(d);
            return;
        }
    }
    // A name not in the list counts as new, so it can be saved but not modified, deleted or run.
    // LoadDefinition sets these buttons the other way round.
    SBAdd->setEnabled(true);
    for (QPushButton* b : {SBModify, SBDelete, SBRun}) b->setEnabled(false);
}

// Expects a cleared command text, which NameChange leaves, since the lines are appended. Both
// loaded_ and operationCode_ are set first because ShowLastRun looks up the history by them.
void TFBackupLoad::LoadDefinition(const DumpLoadDefinition& d) {
    loaded_ = d;
    operationCode_ = d.dltype;
    std::vector<std::string> lines = d.lines;
    std::string compressionRefused;
    if (panelCode_ == "S") {
        {
            QSignalBlocker block(CBDatabaseS);
            CBDatabaseS->setEditText(Q(d.dbname));
        }
        CBSuffixS->setCurrentText(Q(d.suffix));
        if (d.cmptype == "C")
            RBCompressS->setChecked(true);
        else if (d.cmptype == "L")
            RBCompressLevelS->setChecked(true);
        else
            RBRegularS->setChecked(true);
        if (d.cmptype == "C" || d.cmptype == "L") CBCompLevelS->setCurrentText(Q(d.cmplevel));
        (d.devtype == "D" ? RBDumpS : d.devtype == "T" ? RBTapeS : RBFileS)->setChecked(true);
        // Checked as stored: the job agent runs the definition so.
        CBoxOnlineS->setChecked(d.onlinedb == "Y");
        CBoxAGUS->setChecked(d.agu == "Y");
        // The agent composes the same statement from the definition.
        if (Status st = WithCompressionLevel(d.lines, d.cmptype, d.cmplevel, lines); !st) {
            // Only remembered here: the buttons are enabled further down, and Run has to be turned
            // off after that. The stored lines are shown unchanged.
            compressionRefused = st.message();
            lines = d.lines;
        }
        if (d.dltype == "LD") {
            // Run reads the statement again: these only show what it will keep.
            const bool optionOnly = OptionOnlyLoad(lines);
            // Hiding does not uncheck: both boxes keep the state just set from the definition.
            CBoxOnlineS->setVisible(!optionOnly);
            CBoxAGUS->setVisible(!optionOnly);
        }
    } else if (panelCode_ == "M") {
        {
            QSignalBlocker block(CBDatabaseM);
            CBDatabaseM->setEditText(Q(d.dbname));
        }
        CBSuffixM->setCurrentText(Q(d.suffix));
        (d.devtype == "D" ? RBDumpM : d.devtype == "T" ? RBTapeM : RBFileM)->setChecked(true);
        CBoxAGUM->setVisible(d.dltype == "LD");
        CBoxGrantM->setVisible(d.dltype == "LD");
        // Anything but N counts as yes here, while the ASE panel wants a Y: an empty field checks
        // this box and leaves the ASE one off.
        CBoxAGUM->setChecked(d.dltype == "LD" && d.agu != "N");
        // DefinitionOfPanel saves no field for this box, so it starts off with each load.
        CBoxGrantM->setChecked(false);
        // The WITH radio the stored statement names; none when it names no shown caption.
        std::vector<std::string> captions;
        // A hidden radio gives an empty caption rather than none, so the positions still match
        // RB1M, RB2M and RB3M in the loop below.
        for (QRadioButton* b : {RB1M, RB2M, RB3M}) captions.push_back(b->isHidden() ? "" : S(b->text()));
        const int choice = MssWithChoice(lines, captions);
        int k = 0;
        for (QRadioButton* b : {RB1M, RB2M, RB3M}) {
            // Qt does not let the checked radio of an exclusive set be unchecked, so exclusion is
            // off while the state is set. A choice of 1 turns on RB2M alone; a value outside 0 to
            // 2 leaves all three off.
            b->setAutoExclusive(false);
            b->setChecked(k++ == choice);
            b->setAutoExclusive(true);
        }
    } else {
        CBTable->setEditText(Q(d.dbname));
        CBSuffixO->setCurrentText(Q(d.suffix));
        CBUser->setEditText(Q(d.orauser));
        // A definition saved before the password was masked: shown masked, its password kept here.
        std::vector<std::pair<std::string, std::string>> clear;
        lines = MaskUseridLines(lines, &clear);
        // Goes before KeepClearPassword, which fills only an empty field, so the stored password
        // wins over one found in the lines.
        EPass->setText(Q(DefinitionPassword(d, ReadPasswordAlphabet())));
        KeepClearPassword(clear);
        CBFUser->setEditText(Q(d.orafuser));
        (d.devtype == "A" ? RBAllTbl : RBSingleTbl)->setChecked(true);
    }
    for (const std::string& l : lines) RESyntax->appendPlainText(Q(l));
    SBAdd->setEnabled(false);
    for (QPushButton* b : {SBModify, SBDelete, SBRun, SBHist}) b->setEnabled(true);
    ShowLastRun();
    // Has to follow the loop that enables Run, or that loop would undo it.
    if (!compressionRefused.empty()) {
        // Run would dump uncompressed what was saved to be compressed.
        SBRun->setEnabled(false);
        Message(compressionRefused + " Choose the level again and Modify the definition.");
    }
}

void TFBackupLoad::ShowLastRun() {
    std::vector<std::string> lines;
    // A history that cannot be read is passed over in silence; the status panels then stay as
    // NameChange cleared them.
    if (!ReadHistoryFile(InDir("dlhist.dat"), lines).ok() || !loaded_) return;
    // The last good run and the last failure apart: a dump that failed is no "Last Run".
    const LastRuns last = LastRunsOf(lines, operationCode_, Session().Server, loaded_->name);
    if (last.good) {
        SetStatus(0, "Last Run: " + last.good->when);
        SetStatus(1, "Duration: " + last.good->duration);
    }
    if (last.failed) SetStatus(2, "Last Failure: " + last.failed->when + " (" + last.failed->outcome + ")");
}
