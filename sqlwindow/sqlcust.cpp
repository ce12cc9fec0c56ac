#include "sqlwindow/sqlcust.h"
#include "sqlwindow/formtext.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/session/sessionrecord.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "sqlwindow/sqlscript.h"

TFSqlCust* FSqlCust = nullptr;

namespace {

std::string S(const QLineEdit* e) { return e->text().toStdString(); }
std::string Flag(const QCheckBox* box) { return box->isChecked() ? "T" : "F"; }

const char* const kFunctionLines[] = {
    "++FUNCTIONSYB125",
    "avg,count,max,min,sum,convert,inttohex,hextoint",
    "year,quarter,month,week,day,dayofyear,weekday,hour,minute,second,millisecond ",
    "ascii,char,charindex,char_length,difference,lower,ltrim,patindex,replicate,reverse,right,rtrim,"
    "soundex,"
    "space,str,stuff,substring,to_unichar,uhighsurr,ulowsurr,upper,uscalar",
    "col_length,col_name,curunreservedpgs,data_pgs,datalength,db_id,db_name,host_id,host_name,index_col,"
    "isnull",
    "lct_admin,mut_excl_roles,object_id,object_name,proc_role,ptn_data_pgs,reserved_pgs,role_contain,role_"
    "id,"
    "role_name,rowcnt,show_role,suser_id,suser_name,tsequal,used_pgs,user,user_id,user_name,valid_name,"
    "valid_user",
    "textptr,textvalid"};

}  // namespace

TFSqlCust::TFSqlCust(const std::string& windowKey, QWidget* parent)
    : ModuleWindow("SqlCust", windowKey, parent) {
    FSqlCust = this;
    BuildForm();
}

ModuleWindow* CreateSqlCustWindow(const std::string& windowKey) { return new TFSqlCust(windowKey); }

void TFSqlCust::BuildForm() {
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* top = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    top->addWidget(Pages);
    auto fontPage = [&](const char* title, QLineEdit*& font, QLineEdit*& size, QLineEdit*& color,
                        QLineEdit*& bg, QPushButton*& fontButton, QPushButton*& colorButton,
                        QPushButton*& bgButton) {
        auto* page = new QWidget;
        auto* form = new QFormLayout(page);
        font = new QLineEdit(page);
        size = new QLineEdit(page);
        color = new QLineEdit(page);
        bg = new QLineEdit(page);
        fontButton = new QPushButton("Font", page);
        colorButton = new QPushButton("Color", page);
        bgButton = new QPushButton("BgColor", page);
        auto* row = new QHBoxLayout;
        row->addWidget(font);
        row->addWidget(fontButton);
        form->addRow("Font", row);
        form->addRow("Size", size);
        auto* colors = new QHBoxLayout;
        colors->addWidget(color);
        colors->addWidget(colorButton);
        colors->addWidget(bg);
        colors->addWidget(bgButton);
        form->addRow("Color", colors);
        Pages->addTab(page, title);
    };
    fontPage("Editor", EEFont, EEFontSize, EEFontColor, EEBgColor, SBEFont, DBEColor, SBEBgColor);
    fontPage("Result", ERFont, ERFontSize, ERFontColor, ERBgColor, SBRFont, SBRFontColor, SBRBgColor);

    auto* options = new QWidget;
    auto* column = new QVBoxLayout(options);
    auto* save = new QGroupBox("while Save / Print", options);
    auto* saveLayout = new QVBoxLayout(save);
    CBoxInclSr = new QCheckBox("Include #sr ", save);
    CBoxInclSql = new QCheckBox("Include SQL Text ", save);
    CBoxServerInfo = new QCheckBox("Include Server/Instance Info", save);
    CBoxColHead = new QCheckBox("Include Column Heading ", save);
    for (QCheckBox* box : {CBoxInclSr, CBoxInclSql, CBoxServerInfo, CBoxColHead})
        saveLayout->addWidget(box);
    CBoxColHead->setChecked(true);
    column->addWidget(save);
    GBSybSet = new QGroupBox("Set", options);
    auto* syb = new QVBoxLayout(GBSybSet);
    CBoxShowPlan = new QCheckBox("Show Plan", GBSybSet);
    CBoxStatIO = new QCheckBox("Statistics I/O", GBSybSet);
    CBoxNoExec = new QCheckBox("No Exec", GBSybSet);
    for (QCheckBox* box : {CBoxShowPlan, CBoxStatIO, CBoxNoExec}) syb->addWidget(box);
    GBMsSet = new QGroupBox("Set", options);
    auto* ms = new QVBoxLayout(GBMsSet);
    CBoxMSText = new QCheckBox("Set ShowPlan-Text", GBMsSet);
    CBoxMSAll = new QCheckBox("Set Showplan_All", GBMsSet);
    CBoxMStatIO = new QCheckBox("Set Statistics I/O", GBMsSet);
    for (QCheckBox* box : {CBoxMSText, CBoxMSAll, CBoxMStatIO}) ms->addWidget(box);
    column->addWidget(GBSybSet);
    column->addWidget(GBMsSet);
    auto* rows = new QGroupBox("Set RowCount", options);
    auto* rowsLayout = new QHBoxLayout(rows);
    RBAll = new QRadioButton("All", rows);
    RBRows = new QRadioButton("Rows", rows);
    ESetRows = new QLineEdit(rows);
    RBAll->setChecked(true);
    ESetRows->hide();
    rowsLayout->addWidget(RBAll);
    rowsLayout->addWidget(RBRows);
    rowsLayout->addWidget(ESetRows);
    column->addWidget(rows);
    auto* other = new QGroupBox("Other Parameters", options);
    auto* otherLayout = new QFormLayout(other);
    CBoxNClient = new QCheckBox("Use Native Client", other);
    EColSep = new QLineEdit("^", other);
    CBoxHigh = new QCheckBox("Enable Syntax HighLighting", other);
    otherLayout->addRow(CBoxNClient);
    otherLayout->addRow("Column Seperator", EColSep);
    otherLayout->addRow(CBoxHigh);
    EColSep->setEnabled(false);
    column->addWidget(other);
    Pages->addTab(options, "Options");

    auto* colorCode = new QWidget;
    auto* lists = new QHBoxLayout(colorCode);
    for (auto [list, title] : {std::pair{&LBFunctions, "Functions"}, std::pair{&LBCommands, "Commands"},
                               std::pair{&LBLoops, "Loops"}}) {
        auto* box = new QGroupBox(title, colorCode);
        auto* boxLayout = new QVBoxLayout(box);
        *list = new QListWidget(box);
        boxLayout->addWidget(*list);
        lists->addWidget(box);
    }
    Pages->addTab(colorCode, "ColorCode");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    SBOK = new QPushButton("OK", this);
    SBCancel = new QPushButton("Cancel", this);
    buttons->addWidget(SBOK);
    buttons->addWidget(SBCancel);
    top->addLayout(buttons);

    connect(SBOK, &QPushButton::clicked, this, Guarded(this, &TFSqlCust::SBOKClick));
    connect(SBCancel, &QPushButton::clicked, this, Guarded(this, &TFSqlCust::SBCancelClick));
    connect(SBEFont, &QPushButton::clicked, this, Guarded(this, &TFSqlCust::SBEFontClick));
    connect(SBRFont, &QPushButton::clicked, this, Guarded(this, &TFSqlCust::SBRFontClick));
    connect(DBEColor, &QPushButton::clicked, this, Guarded(this, &TFSqlCust::DBEColorClick));
    connect(SBEBgColor, &QPushButton::clicked, this, Guarded(this, &TFSqlCust::SBEBgColorClick));
    connect(SBRFontColor, &QPushButton::clicked, this, Guarded(this, &TFSqlCust::SBRFontColorClick));
    connect(SBRBgColor, &QPushButton::clicked, this, Guarded(this, &TFSqlCust::SBRBgColorClick));
    connect(RBAll, &QRadioButton::clicked, this, Guarded(this, &TFSqlCust::RBAllClick));
    connect(RBRows, &QRadioButton::clicked, this, Guarded(this, &TFSqlCust::RBRowsClick));
    connect(CBoxNClient, &QCheckBox::clicked, this, Guarded(this, &TFSqlCust::CBoxNClientClick));
}

std::string TFSqlCust::SettingsPath() const {
    std::string dir = FData ? FData->InstallDirSlot : std::string();
    return dir.empty() ? std::string(kSettingsFile) : dir + "/" + kSettingsFile;
}

void TFSqlCust::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

void TFSqlCust::FormShow() {
    type_ = FData ? UpperCase(FData->ServerTypeSlot.substr(0, 3)) : std::string();
    for (QLineEdit* e :
         {EEFont, EEFontSize, EEFontColor, EEBgColor, ERFont, ERFontSize, ERFontColor, ERBgColor})
        e->clear();
    LBFunctions->clear();
    LBCommands->clear();
    LBLoops->clear();
    GBSybSet->setVisible(type_ == "SYB");
    GBMsSet->setVisible(type_ == "SQL");
    if (!FileExists(SettingsPath())) {
        for (const char* line : kFunctionLines) LBFunctions->addItem(line);
        return;
    }
    std::vector<std::string> lines;
    ReadTextLines(SettingsPath(), lines);
    std::optional<SqlWindowSettings> found = FindSettings(lines, type_);
    if (!found) return;
    const auto& it = found->items;
    QLineEdit* edits[] = {EEFont, EEFontSize, EEFontColor, EEBgColor,
                          ERFont, ERFontSize, ERFontColor, ERBgColor};
    for (int i = 0; i < 8; ++i) edits[i]->setText(Q(it[static_cast<size_t>(i)]));
    CBoxNClient->setChecked(Trim(it[16]) == "Y");
    CBoxNClientClick();
    EColSep->setText(Q(it[17]));
    CBoxHigh->setChecked(it[18] == "Y");
    bool all = it[15] == "0";
    RBAll->setChecked(all);
    RBRows->setChecked(!all);
    ESetRows->setVisible(!all);
    if (!all) ESetRows->setText(Q(it[15]));
    QCheckBox* save[] = {CBoxInclSr, CBoxInclSql, CBoxServerInfo, CBoxColHead};
    for (int i = 0; i < 4; ++i) save[i]->setChecked(it[static_cast<size_t>(8 + i)] == "T");
    QCheckBox* syb[] = {CBoxShowPlan, CBoxStatIO, CBoxNoExec};
    QCheckBox* ms[] = {CBoxMSText, CBoxMSAll, CBoxMStatIO};
    for (int i = 0; i < 3; ++i) {
        if (type_ == "SYB") syb[i]->setChecked(it[static_cast<size_t>(12 + i)] == "T");
        if (type_ == "SQL") ms[i]->setChecked(it[static_cast<size_t>(12 + i)] == "T");
    }
}

SqlWindowSettings TFSqlCust::Collect() const {
    SqlWindowSettings s;
    auto& it = s.items;
    const QLineEdit* edits[] = {EEFont, EEFontSize, EEFontColor, EEBgColor,
                                ERFont, ERFontSize, ERFontColor, ERBgColor};
    for (int i = 0; i < 8; ++i) it[static_cast<size_t>(i)] = S(edits[i]);
    it[8] = Flag(CBoxInclSr);
    it[9] = Flag(CBoxInclSql);
    it[10] = Flag(CBoxServerInfo);
    it[11] = Flag(CBoxColHead);
    const QCheckBox* syb[] = {CBoxShowPlan, CBoxStatIO, CBoxNoExec};
    const QCheckBox* ms[] = {CBoxMSText, CBoxMSAll, CBoxMStatIO};
    for (int i = 0; i < 3; ++i) {
        it[static_cast<size_t>(12 + i)] = type_ == "SYB"   ? Flag(syb[i])
                                          : type_ == "SQL" ? Flag(ms[i])
                                                           : "F";
    }
    it[15] = RBAll->isChecked() ? "0" : S(ESetRows);
    it[16] = CBoxNClient->isChecked() ? "Y" : "N";
    it[17] = S(EColSep);
    it[18] = CBoxHigh->isChecked() ? "Y" : "N";
    return s;
}

void TFSqlCust::SBOKClick() {
    if (type_ != "SYB" && type_ != "SQL" && type_ != "ORA" && type_ != "REP") {
        AppDialogs().ShowMessage("Connect a data source first: the settings are kept per server type.");
        return;
    }
    SqlWindowSettings settings = Collect();
    // The row limit goes into "set rowcount": digits only.
    bool valid = true;
    RowLimitCommand("SYB", settings.items[15], &valid);
    if (!valid) {
        AppDialogs().ShowMessage("'" + settings.items[15] + "' is not a valid integer value");
        return;
    }
    const std::string refusal = SeparatorRefusal(settings.items[17]);
    if (!refusal.empty()) {
        AppDialogs().ShowMessage(refusal);
        return;
    }
    std::vector<std::string> lines;
    if (FileExists(SettingsPath())) {
        Status read = ReadTextLines(SettingsPath(), lines);
        if (!read) {
            AppDialogs().ShowMessage(read.message());
            return;
        }
    }
    lines = StoreSettings(lines, type_, settings);
    std::string dir = FData ? FData->InstallDirSlot : std::string();
    std::string changed =
        dir.empty() ? std::string(kSettingsChangedFile) : dir + "/" + kSettingsChangedFile;
    Status status = WriteTextLines(SettingsPath(), lines);
    if (status) status = WriteTextLines(changed, lines);
    if (!status) {
        AppDialogs().ShowMessage(status.message());
        return;
    }
    if (FData) FData->SettingsChangedSlot = "2";
    CloseFrame();
}

void TFSqlCust::SBCancelClick() { CloseFrame(); }

namespace {

void PickFont(QLineEdit* name, QLineEdit* size) {
    FontChoice font;
    font.name = name->text().toStdString();
    int points = 0;
    if (TryStrToInt(size->text().toStdString(), points) && points > 0) font.size = points;
    if (!AppDialogs().FontDialog(font)) return;
    name->setText(QString::fromStdString(font.name));
    size->setText(QString::number(font.size));
}

void PickColor(QLineEdit* edit) {
    int color = 0;
    TryStrToInt(edit->text().toStdString(), color);
    if (AppDialogs().ColorDialog(color)) edit->setText(QString::number(color));
}

}  // namespace

void TFSqlCust::SBEFontClick() { PickFont(EEFont, EEFontSize); }
void TFSqlCust::SBRFontClick() { PickFont(ERFont, ERFontSize); }
void TFSqlCust::DBEColorClick() { PickColor(EEFontColor); }
void TFSqlCust::SBEBgColorClick() { PickColor(EEBgColor); }
void TFSqlCust::SBRFontColorClick() { PickColor(ERFontColor); }
void TFSqlCust::SBRBgColorClick() { PickColor(ERBgColor); }
void TFSqlCust::RBAllClick() { ESetRows->hide(); }
void TFSqlCust::RBRowsClick() { ESetRows->show(); }

void TFSqlCust::CBoxNClientClick() {
    bool on = CBoxNClient->isChecked();
    EColSep->setEnabled(on);
    if (on && EColSep->text().isEmpty()) EColSep->setText("^");
}
