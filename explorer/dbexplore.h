// TFDBExplore, the database explorer: the first module window, opened maximised when the login
// panel is left and kept for the whole run (the user cannot close it). Its tree holds one root per
// server kind with the registered servers below, opened level by level into folders, databases and
// owners; its grid shows the list of the folder opened last, with the object actions of its popup
// menus. The logic lives in ExplorerCore; this form shows the core's state and hands it the events.
//
// Threading: user-interface thread only. Runs and waits keep the event loop going while the
// explorer's own controls take no input.
#pragma once

#include <QIcon>
#include <map>
#include <memory>
#include <string>

#include "common/modulewindow/modulewindow.h"
#include "explorer/core.h"
#include "explorer/settings.h"

class QLabel;
class QListWidget;
class QMenu;
class QAction;
class QPlainTextEdit;
class QProgressBar;
class QStackedWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class StringGridView;

class TFDBExplore : public ModuleWindow, private ExplorerView {
    Q_OBJECT
  public:
    explicit TFDBExplore(const std::string& key, QWidget* parent = nullptr);
    ~TFDBExplore() override;

    ExplorerCore& Core() { return *core_; }

    // Controls, by their given names.
    QWidget* Panel1 = nullptr;
    QLabel* Image1d = nullptr;
    QProgressBar* Animate1 = nullptr;
    QToolButton *SBExtract = nullptr, *SBRefresh = nullptr, *SBCustomize = nullptr, *SBHelp = nullptr;
    QToolButton* SBCancelWait = nullptr;
    QLabel* LUpTime = nullptr;
    QLabel* Label1 = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QStackedWidget* Pages = nullptr;
    QLabel* REPicture = nullptr;
    StringGridView* SG1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QTreeWidget* ListView1 = nullptr;
    // The column view's detail lines, along the bottom while ListView1 shows.
    QListWidget* ListBox2 = nullptr;
    QMenu* PPDBETV = nullptr;
    std::map<std::string, QMenu*> PopupMenus;
    std::map<std::string, QAction*> MenuItems;
    QTimer* Timer30 = nullptr;
    QTimer* Timer1d = nullptr;

    // Handlers.
    void Button1Click();
    void Timer30Timer();
    void Timer1dTimer();
    void FormActivate();
    void TreeView1Expanding(QTreeWidgetItem* item);
    void SBRefreshClick();
    void SBExtractClick();
    void SBHelpClick();
    void SBCustomizeClick();
    void DBETV1Click();
    void MenuItemClick(const std::string& item);
    // The close command: refused with a message unless the program is closing.
    bool HandleCloseRequest();

    // Applies lines 0 to 5 of the settings (and the login timeout at start-up).
    void ApplyLook(const ExplorerLook& look);
    // Shows the core's labels, menus, buttons and panes.
    void SyncView();
    // The icon of an image of the tree, loaded once.
    QIcon ImageIcon(int index);

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // ExplorerView.
    void BusyChanged(bool busy) override;
    void WaitChanged(bool waiting) override;
    void OfferCancel() override;
    void StateChanged() override;
    void SelectNode(TreeNode node) override;
    void ScrollGridToTop() override;
    void ScrollGridDown() override;
    void FocusGridCell(int col, int row) override;
    void ClearGridPick() override;
    bool SortGrid(SortableGridState& state, std::function<void()> sorted) override;

    void BuildControls();
    void BuildMenus();
    void ShowGridMenu(const QPoint& at);
    void RunMenuItem(const std::string& item);
    // Input that arrives while another handler runs (its waits keep the event loop going) or while
    // the core waits is ignored: it would overwrite the state the running one works on.
    bool Ignored() const;
    // Runs one input handler unless input is ignored; an activation that came meanwhile follows.
    template <class F>
    void Handle(F&& handler);
    // The window's run guard, held while a handler runs or the core waits; false when refused
    // (the window or the workbench is closing).
    bool Hold();
    void ReleaseHoldWhenIdle();

    std::unique_ptr<ExplorerTree> tree_;
    std::unique_ptr<ExplorerCore> core_;
    std::map<std::string, QIcon> icons_;
    bool shown_ = false;
    bool expanding_ = false;
    int handling_ = 0;
    bool activatePending_ = false;
    unsigned gridColour_ = 0xFFFFFF;
    unsigned gridFontColour_ = 0;
    RunGuard hold_;
};

// The window kind the main window registers the explorer under.
inline constexpr const char* kDBExploreKind = "DBExplore";

// The factory the program registers for the kind "DBExplore".
ModuleWindow* CreateDBExplore(const std::string& key);
