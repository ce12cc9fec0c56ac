#include "explorer/dbecust.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "common/session/sessionrecord.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

namespace fs = std::filesystem;

TFDBECust::TFDBECust(const std::string& key, QWidget* parent) : ModuleWindow(kDBECustKind, key, parent) {
    resize(533, 296);
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    GroupBox1 = new QGroupBox("Tree View Setting", this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setMaximumWidth(533);
    auto* g = new QGridLayout(GroupBox1);
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(GroupBox1);
        e->setObjectName(name);
        return e;
    };
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(caption, GroupBox1);
        b->setObjectName(name);
        return b;
    };
    auto label = [this](const char* name, const char* caption) {
        auto* l = new QLabel(caption, GroupBox1);
        l->setObjectName(name);
        return l;
    };
    BBTVFont = button("BBTVFont", "Font");
    ETVFont = edit("ETVFont");
    Label1 = label("Label1", "Size");
    ETVFontSize = edit("ETVFontSize");
    BBTVColor = button("BBTVColor", "Color");
    ETVColor = edit("ETVColor");
    Label3 = label("Label3", "Grid Setting");
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    BBGridFont = button("BBGridFont", "Font");
    EGridFont = edit("EGridFont");
    Label4 = label("Label4", "Size");
    EGridFontSize = edit("EGridFontSize");
    BBGridColor = button("BBGridColor", "Color");
    EGridColor = edit("EGridColor");
    CheckBox2 = new QCheckBox("Save last Datasource name for auto connect ", GroupBox1);
    CheckBox2->setObjectName("CheckBox2");
    CheckBox2->setToolTip("Velmora will connect to this Datasource while starting  ");
    Label5 = label("Label5", "Connection Timeout");
    ECTO = edit("ECTO");
    ECTO->setText("30");
    Label6 = label("Label6", "Seconds");
    g->addWidget(BBTVFont, 0, 0);
    g->addWidget(ETVFont, 0, 1);
    g->addWidget(Label1, 0, 2);
    g->addWidget(ETVFontSize, 0, 3);
    g->addWidget(BBTVColor, 1, 0);
    g->addWidget(ETVColor, 1, 1);
    g->addWidget(Label3, 2, 0, 1, 4);
    g->addWidget(BBGridFont, 3, 0);
    g->addWidget(EGridFont, 3, 1);
    g->addWidget(Label4, 3, 2);
    g->addWidget(EGridFontSize, 3, 3);
    g->addWidget(BBGridColor, 4, 0);
    g->addWidget(EGridColor, 4, 1);
    g->addWidget(CheckBox2, 5, 0, 1, 4);
    g->addWidget(Label5, 6, 0);
    g->addWidget(ECTO, 6, 1);
    g->addWidget(Label6, 6, 2);
    layout->addWidget(GroupBox1);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    BBOK = new QPushButton("OK", this);
    BBOK->setObjectName("BBOK");
    BBCancel = new QPushButton("Cancel", this);
    BBCancel->setObjectName("BBCancel");
    buttons->addStretch(1);
    buttons->addWidget(BBOK);
    buttons->addWidget(BBCancel);
    layout->addLayout(buttons);
    ECTO->installEventFilter(this);

    connect(BBTVFont, &QPushButton::clicked, this, Guarded(this, &TFDBECust::BBTVFontClick));
    connect(BBGridFont, &QPushButton::clicked, this, Guarded(this, &TFDBECust::BBGridFontClick));
    connect(BBTVColor, &QPushButton::clicked, this, Guarded(this, &TFDBECust::BBTVColorClick));
    connect(BBGridColor, &QPushButton::clicked, this, Guarded(this, &TFDBECust::BBGridColorClick));
    connect(BBOK, &QPushButton::clicked, this, Guarded(this, &TFDBECust::BBOKClick));
    connect(BBCancel, &QPushButton::clicked, this, Guarded(this, &TFDBECust::BBCancelClick));
}

std::string TFDBECust::SettingsPath() const {
    const std::string dir = FData ? FData->InstallDirSlot : std::string();
    return dir.empty() ? kExplorerSettingsFile : (fs::path(dir) / kExplorerSettingsFile).string();
}

void TFDBECust::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

void TFDBECust::FormShow() {
    std::vector<std::string> lines;
    if (!LoadSettingsLines(SettingsPath(), lines).ok()) return;
    const ExplorerSettingsForm f = SettingsFormFromLines(lines);
    ETVFont->setText(QString::fromStdString(f.treeFont));
    ETVFontSize->setText(QString::fromStdString(f.treeFontSize));
    ETVColor->setText(QString::fromStdString(f.treeColour));
    EGridFont->setText(QString::fromStdString(f.gridFont));
    EGridFontSize->setText(QString::fromStdString(f.gridFontSize));
    EGridColor->setText(QString::fromStdString(f.gridColour));
    CheckBox2->setChecked(f.rememberDataSource);
    ECTO->setText(QString::fromStdString(f.loginTimeout));
}

namespace {
void ChooseFont(QLineEdit* name, QLineEdit* size) {
    static FontChoice last{"MS Sans Serif", 8};
    FontChoice choice = last;
    if (!AppDialogs().FontDialog(choice)) return;
    last = choice;
    name->setText(QString::fromStdString(choice.name));
    size->setText(QString::number(choice.size));
}
void ChooseColour(QLineEdit* box) {
    static int last = 0;
    int colour = last;
    if (!AppDialogs().ColorDialog(colour)) return;
    last = colour;
    box->setText(QString::number(colour));
}
}  // namespace

void TFDBECust::BBTVFontClick() { ChooseFont(ETVFont, ETVFontSize); }
void TFDBECust::BBGridFontClick() { ChooseFont(EGridFont, EGridFontSize); }
void TFDBECust::BBTVColorClick() { ChooseColour(ETVColor); }
void TFDBECust::BBGridColorClick() { ChooseColour(EGridColor); }

bool TFDBECust::ECTOKeyPress(char typed, bool editingKey) {
    if (FilterTimeoutKey(typed, editingKey) == TimeoutKey::Refuse) {
        AppDialogs().ShowMessage("Only numeric value is allowed");
        return false;
    }
    if (!editingKey && TimeoutTextIsNegative(ECTO->text().toStdString()))
        AppDialogs().ShowMessage("Invalid numeric value ");
    return true;
}

bool TFDBECust::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ECTO && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys that edit (Backspace, Delete, arrows, the clipboard shortcuts) pass unfiltered.
        const bool editing = text.isEmpty() || text.at(0).unicode() < 32 || text.at(0).unicode() == 127 ||
                             (key->modifiers() & Qt::ControlModifier);
        bool accepted = true;
        RunGuarded([&] { accepted = ECTOKeyPress(editing ? '\0' : text.toLatin1().at(0), editing); });
        if (!accepted) return true;
    }
    return ModuleWindow::eventFilter(watched, event);
}

ExplorerSettingsForm TFDBECust::Values() const {
    ExplorerSettingsForm f;
    f.treeFont = ETVFont->text().toStdString();
    f.treeFontSize = ETVFontSize->text().toStdString();
    f.treeColour = ETVColor->text().toStdString();
    f.gridFont = EGridFont->text().toStdString();
    f.gridFontSize = EGridFontSize->text().toStdString();
    f.gridColour = EGridColor->text().toStdString();
    f.rememberDataSource = CheckBox2->isChecked();
    f.loginTimeout = ECTO->text().toStdString();
    return f;
}

void TFDBECust::BBOKClick() {
    // The key filter lets pasted text through.
    const std::string refusal = LoginTimeoutRefusal(ECTO->text().toStdString());
    if (!refusal.empty()) {
        AppDialogs().ShowMessage(refusal);
        ECTO->setFocus();
        return;
    }
    const Status s = SaveSettingsLines(SettingsPath(), SettingsFileLines(Values()));
    if (!s.ok()) {
        AppDialogs().ShowMessage(s.message());
        return;
    }
    if (FData) FData->SettingsChangedSlot = "1";
    CloseFrame();
}

void TFDBECust::BBCancelClick() { CloseFrame(); }

ModuleWindow* CreateDBECust(const std::string& key) { return new TFDBECust(key); }
