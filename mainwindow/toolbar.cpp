// The toolbar's data-source and database boxes of TFMain and the session routines behind them: the
// routines of session/ do the work and return what the boxes and menus should show.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolTip>
#include <algorithm>

#include "common/modulewindow/commandqueue.h"
#include "common/session/sessioncopy.h"
#include "common/session/sessionrecord.h"
#include "mainwindow/mainform.h"
#include "mainwindow/services/services.h"
#include "mainwindow/toolbarboxes.h"
#include "platform/text/strings.h"
#include "platform/ui/dropdowncombo.h"
#include "session/connect.h"
#include "platform/ui/itemlists.h"

namespace {

QColor Rgb(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Draws the data-source list in the colours of the current session's environment.
class DataSourceDelegate : public QStyledItemDelegate {
  public:
    explicit DataSourceDelegate(TFMain* owner) : QStyledItemDelegate(owner), owner_(owner) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        owner_->CBDataSrcDrawItem(painter, option.rect, index.data().toString(),
                                  (option.state & QStyle::State_Selected) != 0);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        s.setHeight(17);
        return s;
    }

  private:
    TFMain* owner_;
};

void SortNoCase(std::vector<std::string>& items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
}

std::string JoinLines(const StringList& lines) {
    std::string text;
    for (int i = 0; i < lines.Count(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

}  // namespace

SessionContext TFMain::Context() { return SessionContext{*FData, *FParams, Session, *Runner, *this}; }

void TFMain::InstallDataSourceDelegate() { CBDataSrc->setItemDelegate(new DataSourceDelegate(this)); }

void TFMain::CBDataSrcDrawItem(QPainter* painter, const QRect& rect, const QString& text, bool focused) {
    const EnvironmentColours colours = ColoursOfEnvironment(Session.CurrentEnvType);
    QColor background = Rgb(colours.background);
    QColor foreground = Rgb(colours.text);
    if (focused) {
        background = QApplication::palette().color(QPalette::Highlight);
        foreground = QApplication::palette().color(QPalette::HighlightedText);
    }
    SetHintColour(colours.text);
    SetTabBarColour(colours.text);
    painter->fillRect(rect, background);
    painter->setPen(foreground);
    painter->setFont(CBDataSrc->font());
    painter->drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
}

void TFMain::SetHintColour(std::uint32_t colour) {
    QPalette tips = QToolTip::palette();
    if (tips.color(QPalette::ToolTipText) == Rgb(colour)) return;
    tips.setColor(QPalette::ToolTipText, Rgb(colour));
    QToolTip::setPalette(tips);
}

void TFMain::ApplyDataSourceColours() {
    const EnvironmentColours colours = ColoursOfEnvironment(Session.CurrentEnvType);
    CBDataSrc->setStyleSheet(QString("QComboBox { color: #%1; background: #%2; }")
                                 .arg(colours.text, 6, 16, QChar('0'))
                                 .arg(colours.background, 6, 16, QChar('0')));
    CBDataSrc->update();
    SetHintColour(colours.text);
    SetTabBarColour(colours.text);
}

void TFMain::CBDataSrcDropDown() {
    const std::string current = CBDataSrc->currentText().toStdString();
    const StringList items = DataSourceBoxItems(FParams->MDataSrc, FParams->MModule);
    CBDataSrc->clear();
    AddItems(CBDataSrc, items.Lines());
    CBDataSrc->setCurrentIndex(CBDataSrc->findText(QString::fromStdString(current), Qt::MatchExactly));
}

void TFMain::SelectDataSource(const std::string& name) {
    CBDataSrcDropDown();
    int found = -1;
    for (int i = 0; i < CBDataSrc->count(); ++i) {
        if (SameText(CBDataSrc->itemText(i).toStdString(), name)) {
            found = i;
            break;
        }
    }
    CBDataSrc->setCurrentIndex(found);
}

void TFMain::CBDataSrcChange(bool repicked) {
    SetTimer(false);
    SessionContext ctx = Context();
    ApplyToolbarUpdate(ChooseDataSource(ctx, CBDataSrc->currentText().toStdString(),
                                        CBDatabase->currentText().toStdString(), repicked));
}

void TFMain::CBDatabaseDropDown() {
    if (Session.CurrentTypeCode == "ORA" || Session.CurrentTypeCode == "REP") return;
    const QString text = CBDatabase->currentText();
    CBDatabase->clear();
    CBDatabase->setEditText(text);
    // The session's server where its client entry says it is now.
    const SessionCopy now = LoadSessionParams(*FData, FData->WindowKeySlot);
    if (!now.AddressRefusal.empty()) return AddBatch({"Error:" + Stamp() + ": " + now.AddressRefusal});
    const MainQueryResult result = Runner->RunQuery(
        now.ConnStr, JoinLines(DatabaseStatusQuery(Session.CurrentTypeCode)), FData->LoginTimeout, Stamp());
    Session.QueryStatus = result.status;
    if (result.status == 1) {
        FData->ConnResultSlot = "Err";
        Session.QueryErrorText = result.errorText;
    }
    if (!result.messageLines.empty()) AddBatch(result.messageLines);
    std::vector<std::string> items = DatabaseBoxItems(result.lines);
    SortNoCase(items);
    AddItems(CBDatabase, items);
    StringList fields;
    for (const std::string& item : items) {
        const std::string name = item.compare(0, 2, "??") == 0 ? item.substr(2) : item;
        if (name == Session.LastBoxChoice) CBDatabase->setEditText(QString::fromStdString(name));
    }
}

void TFMain::CBDatabaseChange() {
    TraceLine(*this, *FData, "DatabaseChange");
    SetTimer(false);
    const std::string text = CBDatabase->currentText().toStdString();
    Session.LastBoxChoice = text;
    if (text.find("??") != std::string::npos) {
        ShowMessage("Database in not < Online > ");
        SetTimer(true);
        return;
    }
    FData->DatabaseSlot = text;
    Session.Blocks.SetDatabase(Session.SelectedWindowKey, text);
    SetTimer(true);
    TraceLine(*this, *FData, "DatabaseChange-end");
}

void TFMain::setparam() {
    SetTimer(false);
    SessionContext ctx = Context();
    ApplyToolbarUpdate(StoreSessionBlock(ctx, CBDataSrc->currentText().toStdString()));
    SetTimer(true);
}

void TFMain::getparam() {
    SessionContext ctx = Context();
    ApplyToolbarUpdate(MakeBlockCurrent(ctx));
}

void TFMain::EnableServerMenus() {
    if (Services) Services->EnableServerMenus(Session.CurrentServerGroup);
}

void TFMain::RelabelWindow(const std::string& key) {
    const std::string label = WindowLabel(key, Session.ConnectedDsnName);
    Registry.Relabel(key, Session.ConnectedDsnName);
    bool tabFound = false;
    for (int i = 0; i < TabSet1->count(); ++i) {
        if (KeyOfLabel(TabSet1->tabText(i).toStdString()) == key) {
            TabSet1->setTabText(i, QString::fromStdString(label));
            tabFound = true;
            break;
        }
    }
    if (!tabFound) return;
    const QList<QAction*> items = Windows1->actions();
    for (int i = 6; i < items.size(); ++i) {
        if (KeyOfLabel(items[i]->data().toString().toStdString()) == key) {
            items[i]->setData(QString::fromStdString(label));
            items[i]->setText(QString::fromStdString(label).replace("&", "&&"));
            break;
        }
    }
}

void TFMain::ApplyToolbarUpdate(const ToolbarUpdate& u) {
    if (u.dataSourceText) {
        const QString name = QString::fromStdString(*u.dataSourceText);
        int index = CBDataSrc->findText(name, Qt::MatchExactly);
        if (index < 0 && !name.isEmpty()) {
            CBDataSrcDropDown();
            index = CBDataSrc->findText(name, Qt::MatchExactly);
        }
        CBDataSrc->setCurrentIndex(index);
    }
    if (u.repaintDataSource) ApplyDataSourceColours();
    if (u.databaseItems) {
        const QString text = CBDatabase->currentText();
        std::vector<std::string> items = *u.databaseItems;
        SortNoCase(items);
        CBDatabase->clear();
        AddItems(CBDatabase, items);
        CBDatabase->setEditText(text);
    }
    if (u.databaseText) CBDatabase->setEditText(QString::fromStdString(*u.databaseText));
    if (u.databaseEnabled) CBDatabase->setEnabled(*u.databaseEnabled);
    if (u.focusDatabase && CBDatabase->isVisible()) CBDatabase->setFocus();
    if (u.tableMenuEnabled) Table1->setEnabled(*u.tableMenuEnabled);
    if (u.dbOptionEnabled) DBOption1->setEnabled(*u.dbOptionEnabled);
    if (u.dumpLoadCaption) DumpLoad1->setText(QString::fromStdString(*u.dumpLoadCaption));
    if (u.connectedCaption) LIAM->setText(QString::fromStdString(*u.connectedCaption));
    if (u.enableServerMenus) EnableServerMenus();
    if (u.relabelWindow) RelabelWindow(*u.relabelWindow);
    if (!u.commandFile.empty()) {
        StringList lines;
        for (const std::string& line : u.commandFile) lines.Add(line);
        PostCommandFile(lines);
    }
    if (u.timerOn) SetTimer(true);
}
