#include "datasources/clientform.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "common/modulewindow/messagerelay.h"
#include "common/modulewindow/usertext.h"
#include "common/kvo/kvorunner.h"
#include "common/kvo/kvovalues.h"
#include "common/session/clientlocations.h"
#include "common/session/freetdsconfig.h"
#include "common/session/sessionrecord.h"
#include "datasources/changenotice.h"
#include "datasources/registration.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/documentlines.h"
#include "platform/ui/guard.h"
#include "platform/ui/itemlists.h"

TFClient* FClient = nullptr;

TFClient::TFClient(const std::string& key, QWidget* parent) : ModuleWindow(kServerEntryKind, key, parent) {
    FClient = this;
    auto radio = [this](const char* caption, const char* hint) {
        auto* b = new QRadioButton(caption, this);
        b->setToolTip(hint);
        return b;
    };
    RBSybase = radio("Sybase", "Directly edit SQL.INI ");
    RBOracle = radio("Oracle", "Directly edit TNSNAMES.ORA");
    RBSql = radio("Sql Server", "edit SQL.MS");
    RBSybase->setChecked(true);
    CBSrvr = new DropDownComboBox(this);
    CBSrvr->setEditable(true);
    CBSrvr->setInsertPolicy(QComboBox::NoInsert);
    Label1 = new QLabel("ServerName", this);
    EHost = new QLineEdit(this);
    EPort = new QLineEdit(this);
    EService = new QLineEdit(this);
    LService = new QLabel("Service", this);
    GBOra = new QGroupBox("Dedicated ?", this);
    RBYes = new QRadioButton("Yes", GBOra);
    RBNo = new QRadioButton("No", GBOra);
    RBNo->setChecked(true);
    auto* ora = new QHBoxLayout(GBOra);
    ora->addWidget(RBYes);
    ora->addWidget(RBNo);
    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setTabChangesFocus(false);
    LFile = new QLabel("File: ", this);
    auto button = [this](const char* caption) { return new QPushButton(caption, this); };
    SBAdd = button("Save");
    SBEdit = button("Edit");
    SBDelete = button("Delete");
    SBCancel = button("Cancel");
    SBHelp = button("Help");
    SBHelp->setObjectName("SBHelp");  // F1 clicks it
    SBAdd->setEnabled(false);
    SBEdit->setEnabled(false);
    SBDelete->setEnabled(false);
    LService->hide();
    EService->hide();
    GBOra->hide();

    auto* kinds = new QHBoxLayout;
    for (QWidget* w :
         {static_cast<QWidget*>(RBSybase), static_cast<QWidget*>(RBOracle), static_cast<QWidget*>(RBSql)})
        kinds->addWidget(w);
    kinds->addStretch();
    auto* fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(CBSrvr, 0, 1);
    fields->addWidget(new QLabel("Host", this), 1, 0);
    fields->addWidget(EHost, 1, 1);
    fields->addWidget(new QLabel("Port", this), 2, 0);
    fields->addWidget(EPort, 2, 1);
    fields->addWidget(LService, 3, 0);
    fields->addWidget(EService, 3, 1);
    fields->addWidget(GBOra, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {SBAdd, SBEdit, SBDelete, SBHelp, SBCancel}) buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(kinds);
    layout->addLayout(fields);
    layout->addWidget(LFile);
    layout->addWidget(RichEdit1, 1);

    auto kind = [this](QRadioButton* b, void (TFClient::*handler)()) {
        connect(b, &QRadioButton::toggled, this, Guarded([this, handler](bool on) {
                    if (on) (this->*handler)();
                }));
    };
    kind(RBSybase, &TFClient::RBSybaseClick);
    kind(RBOracle, &TFClient::RBOracleClick);
    kind(RBSql, &TFClient::RBSqlClick);
    CBSrvr->OnDropDown = [this] { CBSrvrDropDown(); };
    connect(CBSrvr, &QComboBox::currentTextChanged, this, Guarded(this, &TFClient::CBSrvrChange));
    connect(SBAdd, &QPushButton::clicked, this, Guarded(this, &TFClient::SBAddClick));
    connect(SBEdit, &QPushButton::clicked, this, Guarded(this, &TFClient::SBEditClick));
    connect(SBDelete, &QPushButton::clicked, this, Guarded(this, &TFClient::SBDeleteClick));
    connect(SBCancel, &QPushButton::clicked, this, Guarded(this, &TFClient::SBCancelClick));
    connect(SBHelp, &QPushButton::clicked, this, Guarded(this, &TFClient::SBHelpClick));
}

TFClient::~TFClient() {
    if (FClient == this) FClient = nullptr;
}

void TFClient::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    QTimer::singleShot(0, this, Guarded(this, &TFClient::FormShow));
}

std::vector<std::string> TFClient::PaneLines() const {
    // The document's own characters: toPlainText would turn a no-break space into a blank.
    return SplitTextLines(DocumentText(RichEdit1->document()));
}

void TFClient::SetPaneLines(const std::vector<std::string>& lines) {
    std::string text;
    // Every line ends with a break, so an empty last line survives the trip through the pane.
    for (const std::string& line : lines) text += line + "\n";
    RichEdit1->setPlainText(QString::fromStdString(text));
    RichEdit1->document()->setModified(false);
}

QWidget* TFClient::TypedTextEditor() const { return RichEdit1; }

std::function<void()> TFClient::TypedTextSave() {
    return [this] {
        if (SavePane()) LFile->setText(QString::fromStdString("File: " + currentFile_));
    };
}

void TFClient::CheckShownKind() {
    QRadioButton* shown = kind_ == ClientFileKind::SqlIni     ? RBSybase
                          : kind_ == ClientFileKind::TnsNames ? RBOracle
                                                              : RBSql;
    for (QRadioButton* b : {RBSybase, RBOracle, RBSql}) b->blockSignals(true);
    shown->setChecked(true);
    for (QRadioButton* b : {RBSybase, RBOracle, RBSql}) b->blockSignals(false);
}

bool TFClient::SavePane() {
    if (Trim(currentFile_).empty()) {
        AppDialogs().ShowMessage(NoEntryFileText(kind_));
        return false;
    }
    const std::vector<std::string> lines = PaneLines();
    std::string bytes;
    if (!EncodeTextLines(lines, format_, bytes)) {
        const DialogButton answer = AppDialogs().MessageBox(
            currentFile_ +
                " is Latin-1 text, and the text now holds characters Latin-1 cannot hold. "
                "Save it as UTF-8?",
            "Warning", dlg::kYesNo, MsgDlgType::Warning);
        if (answer != DialogButton::Yes) return false;
        format_.latin1 = false;
        EncodeTextLines(lines, format_, bytes);
    }
    // Another window or program may have written the file since the pane was read.
    overwriteDeclined_ = false;
    if (!ConfirmOverwriteChanged(this, currentFile_)) {
        overwriteDeclined_ = true;
        return false;
    }
    Status s = WriteUserFile(currentFile_, bytes);
    if (!s) AppDialogs().ShowMessage(s.message());
    if (s) {
        NoteFileOnDisk(this, currentFile_);
        RichEdit1->document()->setModified(false);
    }
    // FreeTDS's command-line clients read the entries from a file of their own.
    if (s && kind_ != ClientFileKind::TnsNames && FData) {
        const Status tds = WriteFreeTdsConfig(FData->InstallDirSlot, FData->SqlIniSlot, FData->SqlMsSlot);
        if (!tds) AppDialogs().ShowMessage("The FreeTDS clients will not find this entry: " + tds.message());
    }
    return s.ok();
}

void TFClient::KindClick(ClientFileKind kind) {
    // The reload replaces the pane: typed entries are saved to their own file first, or kept.
    if (kind != kind_ && !ConfirmDropText(this, RichEdit1, TypedTextSave())) return CheckShownKind();
    kind_ = kind;
    const bool oracle = kind == ClientFileKind::TnsNames;
    LService->setVisible(oracle);
    EService->setVisible(oracle);
    GBOra->setVisible(oracle);
    if (oracle) EService->clear();
    Label1->setText(oracle ? "InstanceName" : "ServerName");
    RichEdit1->clear();
    LFile->setText("File: ");
    if (!FData) return;
    currentFile_ = kind == ClientFileKind::SqlIni ? FData->SqlIniSlot
                   : oracle                       ? FData->TnsNamesSlot
                                                  : FData->SqlMsSlot;
    format_ = TextFormat{};
    std::string bytes;
    ForgetFileOnDisk(this);
    if (!Trim(currentFile_).empty() && FileExists(currentFile_) && ReadFileText(currentFile_, bytes)) {
        SetPaneLines(DecodeTextLines(bytes, format_));
        LFile->setText(QString::fromStdString("File: " + currentFile_));
        NoteFileOnDisk(this, currentFile_);
    }
}

void TFClient::RBSybaseClick() { KindClick(ClientFileKind::SqlIni); }
void TFClient::RBOracleClick() { KindClick(ClientFileKind::TnsNames); }
void TFClient::RBSqlClick() { KindClick(ClientFileKind::SqlMs); }

void TFClient::FormShow() {
    {
        QSignalBlocker block(CBSrvr);
        CBSrvr->clear();
        CBSrvr->setEditText("");
    }
    EHost->clear();
    EPort->clear();
    Memo1.Clear();
    RichEdit1->clear();
    const std::string type = FData ? UpperCase(Trim(FData->ServerTypeSlot)).substr(0, 3) : std::string();
    // Without a session the checked kind (Sybase) is still the file a Save writes: load it.
    if (type == "SYB" || (type != "SQL" && type != "ORA" && RBSybase->isChecked())) {
        RBSybaseClick();
    } else if (type == "SQL") {
        RBSql->setChecked(true);
    } else if (type == "ORA") {
        RBOracle->setChecked(true);
    }
}

void TFClient::CBSrvrDropDown() {
    const QString typed = CBSrvr->currentText();
    QSignalBlocker block(CBSrvr);
    CBSrvr->clear();
    std::vector<std::string> names = EditorEntryNames(kind_, PaneLines());
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
    AddItems(CBSrvr, names);
    CBSrvr->setEditText(typed);
}

void TFClient::CBSrvrChange() {
    const std::string name = Trim(CBSrvr->currentText().toStdString());
    if (kind_ == ClientFileKind::TnsNames) {
        RBNo->setChecked(true);
        EService->setText(QString::fromStdString(name));
    }
    const EditorLookup found = LookupEditorEntry(kind_, PaneLines(), name);
    lookup_ = found.result;
    if (found.dedicated) RBYes->setChecked(true);
    const bool fill = kind_ == ClientFileKind::TnsNames ? found.result == 3 : found.result > 0;
    if (fill) {
        EHost->setText(QString::fromStdString(found.host));
        EPort->setText(QString::fromStdString(found.port));
        if (kind_ == ClientFileKind::TnsNames) EService->setText(QString::fromStdString(found.service));
    }
    SBAdd->setEnabled(lookup_ == 0);
    SBEdit->setEnabled(lookup_ > 0);
    SBDelete->setEnabled(lookup_ > 0);
}

bool TFClient::SaveLines(const std::vector<std::string>& lines) {
    const std::vector<std::string> before = PaneLines();
    const bool typed = RichEdit1->document()->isModified();
    SetPaneLines(lines);
    if (!SavePane()) {
        // The pane shows what it showed, typed entries still unsaved, not a change that never
        // reached the file.
        SetPaneLines(before);
        RichEdit1->document()->setModified(typed);
        if (overwriteDeclined_) ShowFileAsItIsNow(typed);
        return false;
    }
    LFile->setText(QString::fromStdString("File: " + currentFile_));
    return true;
}

void TFClient::ShowFileAsItIsNow(bool typed) {
    std::string bytes;
    // Text typed into the pane is the user's: it is kept, unsaved, rather than replaced.
    const bool shown = !typed && ReadFileText(currentFile_, bytes).ok();
    if (shown) {
        format_ = TextFormat{};
        SetPaneLines(DecodeTextLines(bytes, format_));
        NoteFileOnDisk(this, currentFile_);
    }
    AppDialogs().ShowMessage("Not saved: " + currentFile_ + " was changed since this window read it. " +
                             (shown ? "It is shown as it is now; the entry stays in the boxes, to be saved again."
                                    : "Your text is kept unsaved; the entry stays in the boxes."));
}

std::vector<std::string> TFClient::WithNewEntry(std::vector<std::string> lines) const {
    const std::string server = CBSrvr->currentText().toStdString();
    const std::string host = EHost->text().toStdString(), port = EPort->text().toStdString();
    const std::string service = EService->text().toStdString();
    for (const std::string& l : EntryLines(kind_, server, host, port, service, RBYes->isChecked()))
        lines.push_back(l);
    return lines;
}

void TFClient::SBAddClick() {
    SBAdd->setEnabled(false);
    if (!ValuesFit()) {
        SBAdd->setEnabled(lookup_ == 0);
        return;
    }
    if (!SaveLines(WithNewEntry(PaneLines()))) return;
    RefreshAddressCopies(CBSrvr->currentText().toStdString());
    AppDialogs().ShowMessage("Record Added...");
}

void TFClient::SBDeleteClick() {
    std::vector<std::string> lines = PaneLines();
    const std::string name = Trim(CBSrvr->currentText().toStdString());
    if (FindEntryStart(kind_, lines, name) < 0) return;
    if (AppDialogs().MessageBox("Are you sure, Delete " + name + " from " + currentFile_ + " ?", "Warning",
                                dlg::kYesNo, MsgDlgType::Warning) != DialogButton::Yes)
        return;
    if (!DeleteEntry(kind_, lines, name)) return;
    if (!SaveLines(lines)) return;
    AppDialogs().ShowMessage("Record Deleted...");
    SBDelete->setEnabled(false);
}

bool TFClient::ValuesFit() {
    // One entry is a few lines: a line break in a value would write a broken entry.
    for (QString v : {CBSrvr->currentText(), EHost->text(), EPort->text(), EService->text()}) {
        if (v.contains('\n') || v.contains('\r')) {
            AppDialogs().ShowMessage("A server entry value may not hold a line break.");
            return false;
        }
    }
    // An entry without a host or with a port that is no number would only fail at the connect.
    const Status address = CheckServerAddress(CBSrvr->currentText().toStdString(), EHost->text().toStdString(),
                                              EPort->text().toStdString(), currentFile_);
    if (!address.ok()) AppDialogs().ShowMessage(address.message());
    return address.ok();
}

void TFClient::SBEditClick() {
    // Checked before anything changes, so a refused value loses nothing.
    if (!ValuesFit()) return;
    // The values changed in place: a failover address, comments and every other line stay. Saved
    // once: a failed save changes nothing.
    std::vector<std::string> lines = PaneLines();
    const std::string name = CBSrvr->currentText().toStdString();
    const Status changed = ChangeEntry(kind_, lines, name,
                                       {EHost->text().toStdString(), EPort->text().toStdString(),
                                        EService->text().toStdString(), RBYes->isChecked()});
    if (!changed.ok()) return AppDialogs().ShowMessage(changed.message());
    if (!SaveLines(lines)) return;
    RefreshAddressCopies(name);
    AppDialogs().ShowMessage("Record Modified...");
    SBEdit->setEnabled(false);
}

void TFClient::RefreshAddressCopies(const std::string& name) {
    if (!FData || !FParams) return;
    const std::vector<std::string> groups = kind_ == ClientFileKind::SqlIni   ? std::vector<std::string>{"SYBASE", "REPSYBASE"}
                                            : kind_ == ClientFileKind::SqlMs  ? std::vector<std::string>{"SQLSERVER"}
                                                                              : std::vector<std::string>{"ORACLE"};
    const std::string server = Trim(name), host = Trim(EHost->text().toStdString()),
                      port = Trim(EPort->text().toStdString());
    // The data sources of the server keep a copy of its address: every list and job reads it now.
    KvoRunOptions options;
    options.program = kEngineProgram;
    options.installDir = FData->InstallDirSlot;
    KvoResult answer;
    const Status ran = RunKvoSql(kRepositoryFile, "kvoent9.sql", AddressCopyStatement(server, groups, host, port),
                                 options, answer);
    // An update the engine refused (a value wider than its column) answers with its reason beside
    // the count: the copies keep the old address, and the DBA is told so.
    std::string refused;
    for (const std::string& line : EngineRefusals(answer.lines))
        refused += (refused.empty() ? "" : "\n") + line;
    if (!ran.ok() || !refused.empty()) {
        AppDialogs().ShowMessage("The registered data sources of " + server +
                                 " keep their old address: " + (ran.ok() ? refused : ran.message()));
        return;
    }
    SendChangeNotice(*FParams, kChangeNotice);
}

void TFClient::SBCancelClick() { CloseFrame(); }

void TFClient::SBHelpClick() {
    if (!FData) return;
    Status s = RequestHelpTopic(*FData, Memo1, FData->InstallDirSlot, "Misc", "ServerEntry");
    if (!s) AppDialogs().ShowMessage(s.message());
}

ModuleWindow* CreateServerEntry(const std::string& key) { return new TFClient(key); }
