// The ASE panel of the backup window (PSybase): dump and load composer and stripes.
#include <QGridLayout>
#include <QVBoxLayout>
#include <initializer_list>

#include "backup/backupload.h"
#include "backup/backupload_parts.h"
#include "common/session/servertype.h"
#include "common/sqltext/dumpstatement.h"
#include "platform/text/strings.h"
#include "platform/ui/busycursor.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

using namespace backupui;

// Composes ASE dump and load statements from a panel of radios, lists and fields and appends them
// as lines to the command text RESyntax. Switching the operation clears that text and sets which
// options apply, switching the device type swaps the file controls for the device list, and
// editing the database proposes a location. One button then adds a single location, the other a
// numbered set of stripes. Both report repeats through usedLocations_ and pass on the count of
// non-blank lines already in the text, so clicks build on each other.
QWidget* TFBackupLoad::BuildSybasePanel() {
    auto* p = new QWidget(this);
    p->setObjectName("PSybase");
    auto* l = new QVBoxLayout(p);
    RBDumpDBS = Radio("RBDumpDBS", "Dump Database", p);
    RBLoadDBS = Radio("RBLoadDBS", "Load Database", p);
    RBDumpTranS = Radio("RBDumpTranS", "Dump Tran", p);
    RBLoadTranS = Radio("RBLoadTranS", "Load Tran", p);
    l->addWidget(Group("GroupBox4", "Select", p, {RBDumpDBS, RBLoadDBS, RBDumpTranS, RBLoadTranS}));
    RBFileS = Radio("RBFileS", "File", p);
    RBDumpS = Radio("RBDumpS", "Dump", p);
    RBTapeS = Radio("RBTapeS", "Tape", p);
    l->addWidget(Group("GroupBox5", "DeviceType", p, {RBFileS, RBDumpS, RBTapeS}));
    RBListOnlyS = Radio("RBListOnlyS", "ListOnly", p);
    RBHeaderOnlyS = Radio("RBHeaderOnlyS", "HeaderOnly", p);
    RBNoLogS = Radio("RBNoLogS", "NoLog", p);
    // The WITH options may all be off: their own group, not exclusive.
    auto* with = Group("GroupBox6", "With", p, {RBListOnlyS, RBHeaderOnlyS, RBNoLogS});
    for (QRadioButton* b : {RBListOnlyS, RBHeaderOnlyS, RBNoLogS}) {
        b->setAutoExclusive(false);
        b->setEnabled(false);
        connect(b, &QRadioButton::toggled, this, [this, b](bool on) {
            // With auto-exclusion off, this handler keeps at most one option on. Only a radio
            // going on clears the others; the toggles that causes arrive here with on false and
            // end at once.
            if (!on) return;
            for (QRadioButton* o : {RBListOnlyS, RBHeaderOnlyS, RBNoLogS})
                if (o != b) o->setChecked(false);
        });
    }
    l->addWidget(with);

    auto* params = new QGroupBox("Parameters", p);
    params->setObjectName("GroupBox7");
    auto* g = new QGridLayout(params);
    CBNameS = Combo("CBNameS", params);
    CBDatabaseS = Combo("CBDatabaseS", params);
    LSuffixS = new QLabel("Suffix", params);
    CBSuffixS = new QComboBox(params);
    CBSuffixS->setObjectName("CBSuffixS");
    Label6 = new QLabel("Loca", params);
    SBFileS = new QPushButton("File", params);
    SBFileS->setObjectName("SBFileS");
    SBFileS->setToolTip("Up to 60 characters only");
    ELocS = new QLineEdit(params);
    ELocS->setObjectName("ELocS");
    CBDeviceS = Combo("CBDeviceS", params);
    SBLocS = new QPushButton("Add", params);
    SBLocS->setObjectName("SBLocS");
    CBAutoGen = new QCheckBox("Auto Stripes", params);
    CBAutoGen->setObjectName("CBAutoGen");
    Label12 = new QLabel("FileSize (GB)", params);
    EStripeSize = new QLineEdit("2", params);
    EStripeSize->setObjectName("EStripeSize");
    LTotStripes = new QLabel("# Of Stripes", params);
    ETotStripes = new QLineEdit("3", params);
    ETotStripes->setObjectName("ETotStripes");
    SBOK2 = new QPushButton("Stripes", params);
    SBOK2->setObjectName("SBOK2");
    CBRmtBS = Combo("CBRmtBS", params);
    int r = 0;
    CommonRows(g, r, CBNameS, CBDatabaseS, LSuffixS, CBSuffixS, Label6, ELocS, CBDeviceS, SBFileS, SBLocS);
    g->addWidget(CBAutoGen, r++, 0, 1, 2);
    // Only the last widget of a grid row steps r, so a label and its field share a row.
    g->addWidget(Label12, r, 0);
    g->addWidget(EStripeSize, r++, 1);
    g->addWidget(LTotStripes, r, 0);
    g->addWidget(ETotStripes, r, 1);
    g->addWidget(SBOK2, r++, 2);
    g->addWidget(new QLabel("At Remote BackupServer", params), r, 0);
    g->addWidget(CBRmtBS, r++, 1, 1, 2);
    l->addWidget(params);

    RBRegularS = Radio("RBRegularS", "None", p);
    RBCompressS = Radio("RBCompressS", "Compress", p);
    RBCompressLevelS = Radio("RBCompressLevelS", "CompressLevel", p);
    CBCompLevelS = new QComboBox(p);
    CBCompLevelS->setObjectName("CBCompLevelS");
    for (int i = 1; i <= 9; ++i) CBCompLevelS->addItem(QString::number(i));
    // Index 4 is level 5, since the entries run from 1 to 9.
    CBCompLevelS->setCurrentIndex(4);
    l->addWidget(
        Group("GBCompress", "Compression", p, {RBRegularS, RBCompressS, RBCompressLevelS, CBCompLevelS}));
    CBoxOnlineS = new QCheckBox("Online Database", p);
    CBoxOnlineS->setObjectName("CBoxOnlineS");
    CBoxAGUS = new QCheckBox("Retain Alias/User/Group/Grant", p);
    CBoxAGUS->setObjectName("CBoxAGUS");
    CBoxGrantS = new QCheckBox("Retain Grant", p);
    CBoxGrantS->setObjectName("CBoxGrantS");
    l->addWidget(CBoxOnlineS);
    l->addWidget(CBoxAGUS);
    l->addWidget(CBoxGrantS);
    l->addStretch(1);

    // The defaults are set before the handlers below are connected, so building the panel does not
    // run OperationSwitchS, which clears the command text and the name.
    RBDumpDBS->setChecked(true);
    RBFileS->setChecked(true);
    RBRegularS->setChecked(true);
    ConnectOperationRadios(this,
                           {{RBDumpDBS, "DD"}, {RBLoadDBS, "LD"}, {RBDumpTranS, "DT"}, {RBLoadTranS, "LT"}},
                           [this](const std::string& code) { OperationSwitchS(code); });
    for (QRadioButton* b : {RBFileS, RBDumpS, RBTapeS})
        connect(b, &QRadioButton::toggled, this, Guarded([this](bool on) {
                    // A switch toggles two radios, the old one off and the new one on; acting on
                    // the second alone runs DeviceSwitchS once.
                    if (on) DeviceSwitchS();
                }));
    for (QRadioButton* b : {RBRegularS, RBCompressS, RBCompressLevelS})
        connect(b, &QRadioButton::toggled, this,
                [this](bool) { CBCompLevelS->setVisible(!RBRegularS->isChecked()); });
    // The two ways to a stripe count swap places: a file size from which SBOK2Click works the
    // count out, or the count itself.
    connect(CBAutoGen, &QCheckBox::toggled, this, [this](bool on) {
        Label12->setVisible(on);
        EStripeSize->setVisible(on);
        LTotStripes->setVisible(!on);
        ETotStripes->setVisible(!on);
    });
    ConnectFileBrowse(this, SBFileS, ELocS);
    // Runs on each keystroke as well as on a pick, so the proposed location follows the name while
    // it is typed.
    connect(CBDatabaseS, &QComboBox::editTextChanged, this,
            Guarded([this](const QString&) { CBDatabaseSChange(); }));
    connect(SBLocS, &QPushButton::clicked, this, Guarded([this] { SBLocSClick(); }));
    connect(SBOK2, &QPushButton::clicked, this, Guarded([this] { SBOK2Click(); }));
    CBDatabaseS->OnDropDown = [this] {
        BusyCursorScope busy;
        FillFromClient(CBDatabaseS, {kDatabaseListSql});
    };
    // The device kind is read each time the list opens, so the list follows the Dump and Tape
    // radios without being refilled by DeviceSwitchS.
    CBDeviceS->OnDropDown = [this] { FillFromClient(CBDeviceS, {DeviceListSql(RBDumpS->isChecked())}); };
    CBRmtBS->OnDropDown = [this] {
        // srvid 0 is the local server's own row; it and the SYB_BACKUP entry are left out, so the
        // list offers other servers by their network names.
        FillFromClient(CBRmtBS, {"select srvnetname from master..sysservers where srvid > 0 "
                                 "and srvname != 'SYB_BACKUP' order by 1"});
    };
    CBNameS->OnDropDown = [this] { NameDropDown(); };
    connect(CBNameS, &QComboBox::editTextChanged, this, Guarded([this](const QString&) { NameChange(); }));
    return p;
}

// Resets the panel for the operation code op: everything optional goes off first, then the
// operation turns on what it has. LD gets two WITH options, DT three, DD and LT none.
void TFBackupLoad::OperationSwitchS(const std::string& op) {
    usedLocations_.clear();
    SBRun->setEnabled(false);
    {
        // Blocked because clearing the name would otherwise run NameChange in the middle of the
        // switch.
        QSignalBlocker block(CBNameS);
        CBNameS->clear();
    }
    RESyntax->clear();
    for (QRadioButton* b : {RBListOnlyS, RBHeaderOnlyS, RBNoLogS}) {
        b->setChecked(false);
        b->setEnabled(false);
    }
    CBCompLevelS->setVisible(false);
    Label12->setVisible(false);
    EStripeSize->setVisible(false);
    if (op == "LD") {
        // These captions are more than labels: SBLocSClick takes the checked radio's text as the
        // option of the statement, so changing a caption changes what is composed.
        RBListOnlyS->setText("listonly");
        RBHeaderOnlyS->setText("headeronly");
        RBListOnlyS->setEnabled(true);
        RBHeaderOnlyS->setEnabled(true);
    } else if (op == "DT") {
        RBListOnlyS->setText("truncate_only");
        RBHeaderOnlyS->setText("no_truncate");
        RBNoLogS->setText("no_log");
        for (QRadioButton* b : {RBListOnlyS, RBHeaderOnlyS, RBNoLogS}) b->setEnabled(true);
    }
    // A switch to LD does not show the boxes here; LoadDefinition shows CBoxOnlineS and CBoxAGUS
    // once it has seen the stored load statement.
    if (op != "LD")
        for (QCheckBox* c : {CBoxOnlineS, CBoxAGUS, CBoxGrantS}) c->setVisible(false);
    // Stripes worked out from the database's used size are offered for whole databases, DD and LD,
    // and not for the transaction log operations.
    const bool database = op == "DD" || op == "LD";
    CBAutoGen->setEnabled(database);
    CBAutoGen->setVisible(database);
    if (!database) SBOK2->setVisible(false);
    operationCode_ = op;
}

void TFBackupLoad::DeviceSwitchS() {
    const bool file = RBFileS->isChecked();
    LSuffixS->setVisible(file);
    CBSuffixS->setVisible(file);
    // DefinitionOfPanel saves the suffix text even while the box is hidden, so a format picked for
    // a file goes back to the first entry when the device is no file.
    if (!file) CBSuffixS->setCurrentIndex(0);
    CBDeviceS->setVisible(!file);
    ELocS->setVisible(file);
    SBFileS->setVisible(file);
    if (!file) Label6->setText("Device");
    // The count label and its field need a file and Auto Stripes off; the button and the checkbox
    // need only the file. With a file and Auto Stripes on, the button and the checkbox show and
    // the count pair stays hidden.
    for (QWidget* w : std::initializer_list<QWidget*>{LTotStripes, ETotStripes, SBOK2, CBAutoGen})
        w->setVisible(file && !(w == LTotStripes || w == ETotStripes ? CBAutoGen->isChecked() : false));
}

void TFBackupLoad::CBDatabaseSChange() {
    const std::string db = S(CBDatabaseS->currentText());
    if (db.empty()) return;
    // Comes before the test of loaded_, so that locations can also be added to a loaded
    // definition.
    SBLocS->setEnabled(true);
    // A loaded definition keeps the location field as it is; the proposal is for new ones.
    if (loaded_) return;
    const std::string op = OperationOfPanel();
    // For database sales, DD gives ?Location/sales.dmp and DT gives ?Location/sales.trn.
    ELocS->setText(Q("?Location/" + db + (op == "DD" || op == "LD" ? ".dmp" : ".trn")));
}

// Gathers the panel's choices into one AseLocation, checks the names that go into the statement,
// and appends the lines only when all checks pass.
void TFBackupLoad::SBLocSClick() {
    AseLocation in;
    in.op = OperationOfPanel();
    in.database = S(CBDatabaseS->currentText());
    in.file = RBFileS->isChecked();
    // At most one of these is on; with none on, the option stays empty.
    for (QRadioButton* b : {RBListOnlyS, RBHeaderOnlyS, RBNoLogS})
        if (b->isChecked()) in.option = S(b->text());
    in.compression = RBCompressS->isChecked()        ? Compression::Compress
                     : RBCompressLevelS->isChecked() ? Compression::Level
                                                     : Compression::None;
    in.level = S(CBCompLevelS->currentText());
    in.location = in.file ? S(ELocS->text()) : S(CBDeviceS->currentText());
    if (Status st = CheckBackupName("database", in.database, "SYB"); !st) return Message(st.message());
    if (in.location.empty()) return Message(in.file ? "Enter Location " : "Select Device");
    if (Status st = in.file ? CheckBackupLocation(in.location) : CheckBackupDevice("device", in.location);
        !st)
        return Message(st.message());
    // A repeat is said but not refused: its lines are appended below either way.
    if (std::find(usedLocations_.begin(), usedLocations_.end(), in.location) != usedLocations_.end())
        Message(in.file ? "duplicate file location" : "duplicate device");
    else
        usedLocations_.push_back(in.location);
    // Blank lines do not count, so a text of two statement lines and an empty one passes 2.
    const int existing = static_cast<int>(NonBlank(EditLines(RESyntax)).size());
    for (const std::string& l : AseLocationLines(in, existing)) RESyntax->appendPlainText(Q(l));
}

void TFBackupLoad::SBOK2Click() {
    // The set starts anew on each click, so stripes are compared with one another and not with
    // those of an earlier click.
    usedLocations_.clear();
    const std::string op = OperationOfPanel();
    const std::string db = S(CBDatabaseS->currentText());
    const std::string location = S(ELocS->text());
    const std::string remote = Trim(S(CBRmtBS->currentText()));
    if (Status st = CheckBackupName("database", db, "SYB"); !st) return Message(st.message());
    // The remote server is optional; it is checked only when one is given.
    if (!remote.empty())
        if (Status st = CheckBackupDevice("remote backup server", remote); !st)
            return Message(st.message());
    if (location.empty()) return Message("Enter Location ");
    if (Status st = CheckBackupLocation(location); !st) return Message(st.message());
    int count = 0;
    if (CBAutoGen->isChecked()) {
        int size = 0;
        // Checked before the query, so a bad size costs no run on the server.
        if (!TryStrToInt(Trim(S(EStripeSize->text())), size) || size <= 0)
            return Message("The file size must be a whole number of GB above 0.");
        RunGuard guard = TryBeginRun("The size query", [this] {
            // A cancel may come before a step has set its flag, hence the null test.
            if (stepCancel_) *stepCancel_ = true;
        });
        if (!guard) return;
        const std::optional<ClientRunResult> ran =
            RunStep(AseUsedSizeMbQuery(db, VersionNumber(Session().Version)), guard);
        // None means the run was stopped or the window is gone, so this return must come before
        // any use of a member.
        if (!ran) return;
        if (!StepOk(ran, "The size query")) return;
        const std::vector<std::vector<std::string>> rows = Rows(*ran);
        std::optional<long long> estimate;
        // Each row with a field overwrites the estimate of the one before, so the last such row
        // decides.
        for (const auto& row : rows)
            if (!row.empty()) estimate = SizeEstimateOf(row[0], true);
        if (!estimate) return Message("The used size of " + db + " did not read as a number.");
        sizeEstimate_ = *estimate;
        bool noStripe = false;
        // The units differ: the estimate is in MB, the file size in GB.
        count = AseStripeCount(sizeEstimate_, size, &noStripe);
        if (noStripe) Message("Used DbSize is " + std::to_string(sizeEstimate_) + "MB, no stripe needed");
    } else if (!TryStrToInt(Trim(S(ETotStripes->text())), count) || count < 0) {
        return Message("The stripe count must be a whole number.");
    }
    const Compression c = RBCompressS->isChecked()        ? Compression::Compress
                          : RBCompressLevelS->isChecked() ? Compression::Level
                                                          : Compression::None;
    // Stripes are numbered from 1, so a count of 3 records the locations for 1, 2 and 3. The loop
    // only notes and reports them; the lines themselves come from AseStripeLines, which gets the
    // base location and the count.
    for (int n = 1; n <= count; ++n) {
        const std::string loc = StripeLocation(location, n);
        if (std::find(usedLocations_.begin(), usedLocations_.end(), loc) != usedLocations_.end())
            Message("duplicate file location");
        else
            usedLocations_.push_back(loc);
    }
    const int existing = static_cast<int>(NonBlank(EditLines(RESyntax)).size());
    for (const std::string& l :
         AseStripeLines(op, db, location, count, c, S(CBCompLevelS->currentText()), remote, existing))
        RESyntax->appendPlainText(Q(l));
}
