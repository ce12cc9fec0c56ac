// The Device, Segment, Database and Threshold tabs of TFDBAdmin: their OK sections (controls read,
// statements from the asedevices/asedatabases/asethresholds builders), the device drop after a
// database drop, the replicate of a database's layout, and the tabs' own handlers.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <algorithm>

#include "admin/ase/asedatabases.h"
#include "admin/ase/aseddlhost.h"
#include "admin/ase/asedevices.h"
#include "admin/ase/asethresholds.h"
#include "admin/ase/dbadmin.h"
#include "admin/common/adminlist.h"
#include "admin/common/adminsql.h"
#include "admin/common/adminwidgets.h"
#include "common/session/datasourcelookup.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/stringgridview.h"
#include "schema/databases.h"
#include "platform/ui/itemlists.h"

namespace {

using adminui::Q;
using adminui::S;
using adminui::Uncheck;

// Puts one newline between lines and none after the last, so an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (size_t i = 0; i < lines.size(); ++i) s += (i ? "\n" : "") + lines[i];
    return s;
}

}  // namespace

// ---- Device and Segment ------------------------------------------------------------------------------

AdminAction TFDBAdmin::DeviceSection() {
    // The section only builds an action and sends nothing. With no radio checked, the action word
    // stays empty and is passed on like that to AseDeviceAction, which decides what comes of it.
    AseDeviceInput in;
    in.type = DeviceTypeCode();
    if (RBAdd->isChecked())
        in.action = "Add";
    else if (RBDrop->isChecked())
        in.action = "Drop";
    else if (RBResize->isChecked())
        in.action = "Resize";
    else if (RBModify->isChecked())
        in.action = "Modify";
    in.name = S(CBLogicalName->currentText());
    in.physicalName = S(EPhysicalName->text());
    in.deviceNumber = S(CBDevNo->currentText());
    in.size = S(ESize->text());
    in.dsync = S(CBDSync->currentText());
    in.version = VersionNumber;
    // The boxes are tested in this order and the first problem ends the section, so the builder
    // gets names only after BoxTextProblem had nothing to say about either of them.
    for (const auto& [caption, text] :
         {std::pair{"Device Name", in.name}, {"Physical Name", in.physicalName}})
        if (const std::string problem = BoxTextProblem(caption, text); !problem.empty())
            return AdminAction::Stop(problem);
    AdminAction a = AseDeviceAction(in);
    if (!a.stop.empty()) setFocus();
    return a;
}

// Works like DeviceSection: the checked radio becomes the action word, the three names pass
// BoxTextProblem, and AseSegmentAction turns them into statements or a stop.
AdminAction TFDBAdmin::SegmentSection() {
    AseSegmentInput in;
    if (RBSegAdd->isChecked())
        in.action = "Add";
    else if (RBSegExtend->isChecked())
        in.action = "Extend";
    else if (RBSegDrop->isChecked())
        in.action = "Drop";
    in.segment = S(CBSegment->currentText());
    in.database = S(CBDatabase->currentText());
    in.device = S(CBDevice->currentText());
    for (const auto& [caption, text] :
         {std::pair{"Name", in.segment}, {"Database", in.database}, {"Device", in.device}})
        if (const std::string problem = BoxTextProblem(caption, text); !problem.empty())
            return AdminAction::Stop(problem);
    return AseSegmentAction(in);
}

void TFDBAdmin::RBResizeClick() { Label4->setText("AddSize(MB)"); }

// isEnabledTo leaves out the state of PageControl1 and its parents. While the whole page control
// is disabled, plain isEnabled would be false for the radio even if nobody had disabled the radio
// itself, and that false would be passed on as its former state.
void TFDBAdmin::CBDSyncChange() {
    RBModify->setEnabled(DsyncModifyEnabled(RBData->isChecked(), S(CBDSync->currentText()), DsyncValue,
                                            FoundFlag && devicePicked_,
                                            RBModify->isEnabledTo(PageControl1)));
}

// ---- Database ------------------------------------------------------------------------------------------

StringList TFDBAdmin::RegisteredSources() const {
    // The shared list, as the other windows read it: dsns9.dat keeps no password in clear.
    return FParams ? FParams->MDataSrc : StringList();
}

// Three outcomes share this section. Add, Alter and Drop come from AseDatabaseAction; a replicate
// is scripted here from the source and returned as an action for the target server; a Drop with
// its devices also carries follow-up statements for DatabaseAfterRun. Every refusal leaves through
// AdminAction::Stop with its text, while an empty AdminAction means there is nothing more to run
// or to tell.
AdminAction TFDBAdmin::DatabaseSection() {
    AseDatabaseInput in;
    if (RBDBAdd->isChecked())
        in.action = "Add";
    else if (RBDBAlter->isChecked())
        in.action = "Alter";
    else if (RBDBDrop->isChecked())
        in.action = "Drop";
    in.name = S(CBDDatabase->currentText());
    in.forLoad = CheckBox1->isChecked();
    in.version = VersionNumber;
    // Row 0 is skipped as the grid's heading. The remaining rows go along whether filled or not:
    // after ReadDatabase set 100 rows that is 99 entries, most of them possibly blank.
    const StringGrid& g = SG2->Grid();
    for (int r = 1; r < g.RowCount(); ++r) in.rows.push_back({g.Cells(0, r), g.Cells(1, r), g.Cells(2, r)});
    if (const std::string problem = BoxTextProblem("Database", in.name); !problem.empty())
        return AdminAction::Stop(problem);
    for (const AseSizeRow& row : in.rows)
        if (const std::string problem = BoxTextProblem("Device", row.device); !problem.empty())
            return AdminAction::Stop(problem);
    // Alter sends the rows below its marker against the layout read: the database as the server
    // holds it now. A read that failed, or an action stopped before its end, leaves every action on
    // the database to wait for a read.
    const std::string name = Trim(in.name);
    // Alter needs a loaded layout of this very database. The other actions are held back only if
    // the last read was of the same name and failed: after a failed read of sales, a Drop of sales
    // waits but a Drop of another database goes on. The name is trimmed because ReadDatabase began
    // the snapshot with the trimmed text and the comparison is exact.
    if (in.action == "Alter" || (DbSnapshot.ReadFailed() && DbSnapshot.Object() == name))
        if (const std::string why = DbSnapshot.Refusal("Database", name); !why.empty())
            return AdminAction::Stop(why);
    AdminAction a = AseDatabaseAction(in);
    if (!a.stop.empty()) {
        setFocus();
        return a;
    }
    // RBDBMove sets no action word above, so an empty word together with this radio is what marks
    // a replicate. The builder has already seen that empty word, and this branch is reached only
    // when it returned no stop.
    if (in.action.empty() && RBDBMove->isChecked()) {
        // The target is looked up first: one that is not registered, or that does not connect by
        // itself, ends the action before the source is read.
        const std::string target = Trim(S(CBDBSrvrMove->currentText()));
        const RegisteredServerLookup lookup = FindRegisteredServer(RegisteredSources(), target);
        if (!lookup.message.empty()) return AdminAction::Stop(lookup.message);
        const std::string copyName = Trim(S(EDBname->text()));
        if (const std::string problem = BoxTextProblem("name", copyName); !problem.empty())
            return AdminAction::Stop(problem);
        if (copyName.empty()) return AdminAction::Stop("No Database Name");
        DdlSettings settings = DdlSettings::Explorer(workToken_);
        settings.stopOnFailedRead = true;
        const AseDatabaseCopy copy{Trim(in.name), copyName, CBoxRForLoad->isChecked(), lookup.entry.login};
        // Connection string, version and timeout are read into locals before the run, and the
        // lambda captures copies of them. The work inside it therefore touches no widget and no
        // member of the form.
        const std::string conn = Session().ConnStr, version = IntToStr(VersionNumber);
        const int timeout = FData ? FData->LoginTimeout : 0;
        struct Script {
            Status status;
            std::vector<std::string> lines;
        };
        const std::optional<Script> ran = RunAway([=](WorkerStop&) {
            AseAdminDdlHost host(conn, version, "master", timeout, settings);
            // The order of the two values matters. A braced list is evaluated from left to right,
            // so ScriptDatabase has filled the host before host.lines is copied; swapped, the copy
            // would be taken before any scripting.
            Script out{ScriptDatabase(host, copy), host.lines};
            return out;
        });
        // RunAway may come back without a result; the section then ends with an empty action and
        // leaves the memo as it was.
        if (!ran) return AdminAction{};
        const Script& script = *ran;
        const Status& status = script.status;
        // The lines are shown before the status is tested, so after a failure the memo still holds
        // what had been scripted up to that point.
        Memo1->setPlainText(Q(Joined(script.lines)));
        if (!status.ok()) return AdminAction::Stop(status.message());
        // The target has to be set on Runner before the action is returned, because the action
        // itself carries only the choice of AdminRunner::Target and not the login of that server.
        Runner.TargetServer = AdminTargetOf(lookup.entry);
        AdminAction replicate;
        replicate.caption = "Database Replicate...";
        replicate.runner = AdminRunner::Target;
        replicate.statements = script.lines;
        return replicate;
    }
    // The device names are read now, while the database still exists to be asked about. They
    // travel in followUps and are not part of the statements of the drop itself.
    if (in.action == "Drop" && CBoxDropDev->isChecked()) {
        StatementList = AseDatabaseDevicesSql(VersionNumber, in.name);
        RunOdbcScript(0);
        if (RunErrorFlag == 1) {
            // A refused connection has shown its box; a failed query shows the server's text.
            if (!ResultList.empty()) return AdminAction::Stop(Joined(ResultList));
            return AdminAction{};
        }
        std::vector<std::string> devices;
        for (const std::string& line : ResultList) devices.push_back(FirstAdminField(line));
        a.followUps = AseDeviceDropLines(devices);
    }
    return a;
}

// Does nothing for actions without follow-ups, which is the case for all but a Drop with
// CBoxDropDev ticked. The device drops are a run of their own, with their own result line in
// REMesg, so their failure does not change the outcome reported for the database.
void TFDBAdmin::DatabaseAfterRun(const AdminAction& action) {
    // Devices go only once the database that used them is gone.
    if (action.followUps.empty() || ActionRunStatus != 0) return;
    StatementList = action.followUps;
    Runner.DatabaseRunFlag = false;
    RunOdbcScript(0);
    REMesg.Add(AdminResultLine(ResultStamp(), "Droping Devices...", RunErrorFlag > 0, ResultList));
}

// The parameters are column first, as in the grid's Cells, whereas a Qt model index takes the row
// first. visualRect answers in coordinates of the view's viewport and setGeometry reads them in
// those of the box's parent, so a box passed here must share that origin.
void TFDBAdmin::ShowOverCell(QWidget* box, int col, int row) {
    const QRect cell = SG2->visualRect(SG2->model()->index(row, col));
    box->setGeometry(cell);
    box->show();
    box->raise();
    box->setFocus();
}

void TFDBAdmin::CBDDatabaseExit() {
    if (RunInProgress()) return;
    ReadDatabase();
}

// Fills the size grid from the server in two reads, status and then layout, and moves DbSnapshot
// from Begin to Loaded, Failed or Clear. A name refused by CheckBoxText returns before anything is
// reset, so the former grid and snapshot stay. Each failed read must mark the snapshot Failed,
// because DatabaseSection relies on that to hold back actions on this database.
void TFDBAdmin::ReadDatabase() {
    const std::string name = Trim(S(CBDDatabase->currentText()));
    if (!CheckBoxText("Database", name)) return;
    FoundFlag = false;
    // Nothing of a layout read before stays: the grid shows this database as the server holds it.
    DbSnapshot.Begin(name);
    StringGrid& g = SG2->Grid();
    g.SetRowCount(100);
    // Cells are blanked with a single space in rows 1 to 99; row 0 keeps its headings.
    for (int r = 1; r < g.RowCount(); ++r)
        for (int c = 0; c < 3; ++c) g.SetCells(c, r, " ");
    NextSizeRow = 0;
    LoadSessionParams();
    StatementList = AseDatabaseStatusSql(name);
    RunOdbcScript(0);
    if (RunErrorFlag == 1) {
        DbSnapshot.Failed();
        AppDialogs().ShowMessage(Joined(ResultList));
        return;
    }
    FirstNewRow = 0;
    // A status row means the server knows the database. FoundFlag is still false here: it becomes
    // true only with the first layout row, so a database without layout rows ends in the same
    // branch as an unknown name.
    if (!ResultList.empty()) {
        CBoxDev->hide();
        Uncheck(RBDBAlter);
        CheckBox1->show();
        CheckBox1->setChecked(FirstAdminField(ResultList.back()) == "32");
        if (!name.empty()) {
            LayoutPairs.clear();
            StatementList = AseDatabaseLayoutSql(VersionNumber, name);
            if (!RunRead(0)) return DbSnapshot.Failed();
            for (const std::string& line : ResultList) {
                const std::vector<std::string> f = SplitAdminFields(line);
                // A result line with fewer fields than expected gives empty strings here instead
                // of an access past the end.
                auto field = [&f](size_t i) { return i < f.size() ? f[i] : std::string(); };
                ++FirstNewRow;
                if (FirstNewRow >= g.RowCount()) g.SetRowCount(FirstNewRow + 1);
                const std::string use = UseOfSegmap(field(2));
                g.SetCells(0, FirstNewRow, field(0));
                g.SetCells(1, FirstNewRow, field(1));
                g.SetCells(2, FirstNewRow, use);
                // A flat list of device, use, device, use. MixesSegments gets it in this shape, so
                // the two entries have to be added together and in this order.
                LayoutPairs.push_back(field(0));
                LayoutPairs.push_back(use);
                FoundFlag = true;
            }
        }
        // NextSizeRow names the last row in use, and whoever adds a row raises it first. After a
        // layout of three lines both counters are 3, and the next row written is 4.
        NextSizeRow = FirstNewRow;
    }
    if (FoundFlag) {
        DbSnapshot.Loaded();
        SetActionRadios(true, RBDBAdd, {RBDBDrop, RBDBAlter, RBDBMove});
        // "F" keeps SG2SelectCell from opening the pickers over an existing layout until
        // RBDBAlterClick sets "T". For a database not found, the other branch sets "T" at once so
        // that rows can be entered.
        NewDatabaseFlag = "F";
        CheckBox1->setEnabled(false);
        EDBname->setText(Q(name));
    } else {
        DbSnapshot.Clear();
        CheckBox1->setEnabled(true);
        CheckBox1->setChecked(true);
        SetActionRadios(false, RBDBAdd, {RBDBDrop, RBDBAlter, RBDBMove});
        NewDatabaseFlag = "T";
        g.SetCells(0, 1, " ");
        setFocus();
    }
    SBOK->setEnabled(true);
}

void TFDBAdmin::CBoxDevDropDown() {
    if (RunInProgress()) return;
    FillComboFromQuery(CBoxDev, AseLayoutDevicesSql(), false);
}

// Appends one row with the chosen device, its size and a proposed use. The empty choice returns
// before NextSizeRow is raised, so it takes up no row.
void TFDBAdmin::CBoxDevChange() {
    if (RunInProgress()) return;
    CBoxDev->hide();
    StatementList.clear();
    const std::string device = Trim(S(CBoxDev->currentText()));
    if (device.empty()) return;
    ++NextSizeRow;
    LoadSessionParams();
    StatementList = AseDeviceFreeSql(VersionNumber, device);
    if (!RunRead(0)) return;
    // An empty answer to the free space query is not an error: the size of the device is asked for
    // instead. If that answer is empty too, the size cell is left empty to be typed in.
    if (ResultList.empty()) {
        StatementList = AseDeviceSizeSql(device);
        if (!RunRead(0)) return;
    }
    StringGrid& g = SG2->Grid();
    if (NextSizeRow >= g.RowCount()) g.SetRowCount(NextSizeRow + 1);
    const std::string use = ProposedUse(device);
    g.SetCells(0, NextSizeRow, device);
    g.SetCells(1, NextSizeRow,
               ResultList.empty() ? std::string() : Trim(FirstAdminField(ResultList.back())));
    g.SetCells(2, NextSizeRow, use);
    setFocus();
    // The row is already in the grid at this point; the message only warns and does not take it
    // back.
    if (MixesSegments(LayoutPairs, device, use))
        AppDialogs().ShowMessage("Warning: You are trying to mix Data and Log segments ?");
}

void TFDBAdmin::CBoxTypeChange() {
    const std::string text = S(CBoxType->currentText());
    SG2->Grid().SetCells(2, NextSizeRow, text);
    CBoxType->hide();
    // Any text containing "log", in whatever case, counts as Log, and everything else as Data.
    // "data and log" becomes "DATA AND LOG", Pos finds LOG at 10, and the use compared is Log.
    const std::string use = Pos("LOG", UpperCase(text)) > 0 ? "Log" : "Data";
    if (MixesSegments(LayoutPairs, Trim(S(CBoxDev->currentText())), use))
        AppDialogs().ShowMessage("Warning: You are trying to mix Data and Log segments ?");
}

// The cell is remembered even when no picker may open, because RBDBAddClick and RBDBAlterClick
// later show the device picker over the last cell selected.
void TFDBAdmin::SG2SelectCell(int col, int row) {
    SizeGridCol = col;
    SizeGridRow = row;
    if (NewDatabaseFlag != "T") return;
    if (col == 0 && row >= FirstNewRow)
        ShowOverCell(CBoxDev, col, row);
    else if (col == 2 && row > FirstNewRow)
        ShowOverCell(CBoxType, col, row);
}

// The controls used only for a replicate are switched as one group. Each of the four action
// handlers calls this, so none of them stays visible from the choice before.
void TFDBAdmin::ShowReplicateControls(bool on) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{LMServer, CBDBSrvrMove, CBoxRForLoad, LDBname, EDBname})
        w->setVisible(on);
}

void TFDBAdmin::RBDBAddClick() {
    ShowReplicateControls(false);
    CBoxDropDev->hide();
    ShowOverCell(CBoxDev, SizeGridCol, SizeGridRow);
}

void TFDBAdmin::RBDBDropClick() {
    ShowReplicateControls(false);
    CBoxDropDev->show();
}

// Writes the marker row that separates the layout read from the additions. With three rows read,
// the marker goes to row 4, and the first device picked goes to row 5 because CBoxDevChange raises
// NextSizeRow again.
void TFDBAdmin::RBDBAlterClick() {
    ShowReplicateControls(false);
    CBoxDropDev->hide();
    NewDatabaseFlag = "T";
    ++NextSizeRow;
    StringGrid& g = SG2->Grid();
    if (NextSizeRow >= g.RowCount()) g.SetRowCount(NextSizeRow + 1);
    g.SetCells(0, NextSizeRow, "Alter");
    ShowOverCell(CBoxDev, SizeGridCol, SizeGridRow);
}

// Starts the copy with the source's name and for-load setting. Both can be changed afterwards,
// since DatabaseSection reads these boxes and not the source's.
void TFDBAdmin::RBDBMoveClick() {
    ShowReplicateControls(true);
    CBoxDropDev->hide();
    EDBname->setText(Q(Trim(S(CBDDatabase->currentText()))));
    CBoxRForLoad->setChecked(CheckBox1->isChecked());
}

void TFDBAdmin::CBDBSrvrMoveDropDown() {
    // Clearing and refilling an editable combo changes its text, so what was typed or picked is
    // kept here and put back at the end.
    const QString text = CBDBSrvrMove->currentText();
    CBDBSrvrMove->clear();
    RegisteredNameOptions options;
    options.leaveOutKey = FData ? FData->DsnKeySlot : std::string();
    std::vector<std::string> names = ListRegisteredNames(RegisteredSources(), "SYBASE", options);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    AddItems(CBDBSrvrMove, names);
    CBDBSrvrMove->setEditText(text);
}

// ---- Threshold ------------------------------------------------------------------------------------------

long long TFDBAdmin::ServerPageBytes() {
    // Versions below 125 are answered without a read. Zero stands for a failed read, an empty
    // answer or a text that is no number, and ThresholdSection builds nothing from it.
    if (VersionNumber < 125) return 2048;
    StatementList = AsePageSizeSql();
    if (!RunRead(0) || ResultList.empty()) return 0;
    return StrToIntDef(Trim(FirstAdminField(ResultList.back())), 0);
}

AdminAction TFDBAdmin::ThresholdSection() {
    AseThresholdInput in;
    if (RBTAdd->isChecked())
        in.action = "Add";
    else if (RBTModify->isChecked())
        in.action = "Modify";
    else if (RBTDrop->isChecked())
        in.action = "Drop";
    in.database = RunDatabase;
    in.segment = S(CBTSegment->currentText());
    in.procedure = S(CBTProc->currentText());
    in.level = S(CBTSize->currentText());
    in.newLevel = S(ETSize->text());
    // A level picked from the list is acted on at its exact pages.
    const int listed = CBTSize->currentIndex();
    // An editable combo can keep its current index while its text has been changed. Only when text
    // and item still agree are the item's pages used; otherwise levelPages is left alone and the
    // typed level is all the builder gets.
    if (listed >= 0 && CBTSize->itemText(listed) == CBTSize->currentText() &&
        CBTSize->itemData(listed).isValid())
        in.levelPages = CBTSize->itemData(listed).toLongLong();
    for (const auto& [caption, text] : {std::pair{"Segment", in.segment}, {"Procedure", in.procedure}})
        if (const std::string problem = BoxTextProblem(caption, text); !problem.empty())
            return AdminAction::Stop(problem);
    // A first look at the boxes before the page size is read; the largest page leaves the widest range.
    in.pageBytes = 16384;
    // This first result is returned only if it is a stop or has no statements, which saves a
    // server read for input that leads nowhere. Statements built with the provisional page size
    // are thrown away.
    AdminAction a = AseThresholdAction(in);
    if (!a.stop.empty() || a.statements.empty()) return a;
    // Levels count pages of the server's own size.
    in.pageBytes = ServerPageBytes();
    // ResultList may hold the server's text about the failed read, which is then shown as the
    // stop. Without any text the section ends with an empty action.
    if (in.pageBytes <= 0) {
        if (!ResultList.empty()) return AdminAction::Stop(Joined(ResultList));
        return AdminAction{};
    }
    // The same size is a different number of pages on each server: 1,048,576 bytes are 512 pages
    // of 2048 bytes but 64 pages of 16384. Hence the second build with the size just read.
    return AseThresholdAction(in);
}

void TFDBAdmin::CBTProcDropDown() {
    if (RunInProgress()) return;
    FillComboFromQuery(CBTProc, AseThresholdProceduresSql(), false);
}

void TFDBAdmin::CBTProcChange() {
    if (!Trim(S(CBTProc->currentText())).empty()) SBTShowProc->setEnabled(true);
    SBOK->setEnabled(true);
}

void TFDBAdmin::CBTSegmentDropDown() {
    if (RunInProgress()) return;
    FillComboFromQuery(CBTSegment, AseThresholdSegmentsSql(), true);
}

void TFDBAdmin::CBTSizeDropDown() {
    if (RunInProgress()) return;
    LoadSessionParams();
    if (!FillComboFromQuery(CBTSize,
                            AseThresholdLevelsSql(VersionNumber, Trim(S(CBTProc->currentText())),
                                                  Trim(S(CBTSegment->currentText()))),
                            true))
        return;
    // Items and result lines are matched by position, and the loop ends with the shorter of the
    // two.
    for (size_t i = 0; i < ResultList.size() && static_cast<int>(i) < CBTSize->count(); ++i) {
        const std::vector<std::string> f = SplitAdminFields(ResultList[i]);
        bool ok = false;
        const long long pages = f.size() > 1 ? QString::fromStdString(Trim(f[1])).toLongLong(&ok) : 0;
        // A line without a second field, or with one that is no whole number, gets no data.
        // ThresholdSection then finds the data invalid and works from the text.
        if (ok) CBTSize->setItemData(static_cast<int>(i), pages);
    }
}

void TFDBAdmin::ETSizeChange() {
    const ThresholdActions a = ThresholdActionsFor(S(CBTSize->currentText()), S(ETSize->text()));
    RBTAdd->setEnabled(a.add);
    RBTModify->setEnabled(a.modify);
    RBTDrop->setEnabled(a.drop);
}

// Asks first whether the source is hidden and reads the text only if it is not. The display is
// cleared before the name is checked, so text of an earlier procedure does not remain beside a
// refused name.
void TFDBAdmin::SBTShowProcClick() {
    if (RunInProgress()) return;
    RichEdit1->clear();
    const std::string procedure = Trim(S(CBTProc->currentText()));
    if (!CheckBoxText("Procedure", procedure)) return;
    LoadSessionParams();
    StatementList = AseProcedureHiddenSql(procedure);
    if (!RunRead(0)) return;
    if (!ResultList.empty() && FirstAdminField(ResultList.back()) == "1") {
        RichEdit1->append("--- source is hidden");
        return;
    }
    StatementList = AseProcedureTextSql(procedure);
    // Both ways out after this call set the busy animation to "D"; a new return added below has to
    // do the same.
    RunClientScript(false);
    if (RunErrorFlag == 1) {
        SetBusyAnimation("D");
        return;
    }
    for (const std::string& line : RebuildProcedureText(ResultList)) RichEdit1->append(Q(line));
    SetBusyAnimation("D");
}
