// TFMain, the workbench's multiple-document main window: the login panel shown while the start-up
// runs, the toolbar with the data-source and database boxes, the tab bar and Windows menu of the
// open module windows, the numbered message pane, and the 20 ms dispatcher that serves the requests
// module windows post (command words, command files, close notices). The main window registers and
// dispatches; the session routines it calls live in session/ and the windows in their own folders.
//
// Threading: user-interface thread only. The dispatcher tick is Timer1Timer; tests call it directly.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/messagelines.h"
#include "mainwindow/windowkeylocks.h"
#include "mainwindow/windowregistry.h"
#include "platform/files/filelock.h"
#include "platform/text/stringlist.h"
#include "platform/ui/dropdowncombo.h"
#include "session/mainsession.h"
#include "session/messagesink.h"
#include "session/queryrunner.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QPainter;
class QRect;
class QString;
class QMenu;
class QPushButton;
class QSplitter;
class QTabBar;
class QTextEdit;
class QTimer;
class QToolButton;
class QWidget;
class ModuleWindow;
class WorkbenchHost;
class WorkbenchServices;
struct SessionContext;

class TFMain : public QMainWindow, public MessageSink {
    Q_OBJECT
  public:
    explicit TFMain(QWidget* parent = nullptr);
    ~TFMain() override;

    // ---- controls (given names) ----
    QWidget* PMenu = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    DropDownComboBox* CBDataSrc = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    DropDownComboBox* CBDatabase = nullptr;
    QWidget* ModuleButtonRow = nullptr;  // the module buttons' place in row 1
    QWidget* EditorButtonRow = nullptr;  // row 2, the editor buttons' place
    QFrame* Bevel2 = nullptr;
    QLabel* LIAM = nullptr;

    QWidget* PLogo = nullptr;
    QWidget* PLogin = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label7 = nullptr;
    QComboBox* CBSType = nullptr;
    QLabel* Label2 = nullptr;
    DropDownComboBox* CBDSN = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* ELogin = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* EPassword = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QWidget* Pstart = nullptr;
    QPushButton* BBOK = nullptr;
    QPushButton* BBCancel = nullptr;
    QPushButton* BBHelp = nullptr;

    QMdiArea* MdiArea = nullptr;
    QTabBar* TabSet1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* PMessage = nullptr;
    QTextEdit* REMsg = nullptr;
    QTimer* Timer1 = nullptr;

    QMenu* File1 = nullptr;
    QMenu* Edit1 = nullptr;
    QMenu* Insert1 = nullptr;
    QMenu* Search1 = nullptr;
    QMenu* Set1 = nullptr;
    QMenu* DataSource1 = nullptr;
    QMenu* DBMS1 = nullptr;
    QMenu* QryWorld1 = nullptr;
    QMenu* Tools1 = nullptr;
    QMenu* Windows1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* DBOption1 = nullptr;
    QAction* DsnRe = nullptr;
    QAction* DumpLoad1 = nullptr;
    QAction* Table1 = nullptr;
    QAction* Cascade1 = nullptr;
    QAction* TileHorizontally1 = nullptr;
    QAction* TileVertically1 = nullptr;
    QAction* MinimizeAll1 = nullptr;
    QAction* CloseAll1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* HideMessageWindow = nullptr;
    QAction* DisplayMessageWindow = nullptr;
    QAction* UpMessageWindow = nullptr;
    QAction* DownMessageWindow = nullptr;
    QAction* ClearErrorLog = nullptr;
    QAction* PrintErrorLog = nullptr;

    // ---- working values ----
    // The batch buffer: lines waiting for AddMessageLine("").
    StringList REError;
    int MessageNumber = 0;
    bool QuitWithoutAsking = false;
    int CloseAnswer = 0;
    std::string RememberLastDataSource;
    std::string HandledWindowKey;
    std::string MenuPickCaption = "F";
    std::string ActiveChildName;
    std::string ActiveChildPrefix;
    QPointer<QWidget> ActiveChild;
    std::string CurrentFileName;
    bool RequestHandled = false;
    bool PasswordReplyHandled = false;
    std::string MainInstallDir;
    std::string PwdAlphabet;
    StringList ProductConstants;
    StringList ClientLocationLines;
    WindowRegistry Registry;
    // The keys other workbenches on this install directory must pass over (ETL's slot files).
    WindowKeyLocks KeyLocks;
    // The current session's working values (LoginDone, SelectedWindowKey, ConnectedDsnName, the
    // session blocks of the open windows ...), shared with the session routines.
    MainSession Session;
    // How the session routines reach the servers; tests may put their own in.
    std::unique_ptr<QueryRunner> Runner;
    QPointer<ModuleWindow> FDBExplore;

    // ---- message pane (MessageSink) ----
    void AddMessageLine(const std::string& text) override;
    void AddBatch(const std::vector<std::string>& lines) override;
    void ShowMessage(const std::string& text) override;
    std::string Stamp() const override;
    // The pane's lines as shown (numbered, masked), the text velmora.log receives.
    const StringList& PaneLines() const { return paneLines_; }
    void SetPaneHeight(int height);
    int PaneHeight() const;

    // A line written as it is (masked, not numbered anew) in a colour. It is in PaneLines() at once;
    // the pane shows a long batch a slice at a time, so the window paints and answers meanwhile.
    void WritePaneLine(const PaneLine& line);
    // Lines written but not shown yet.
    size_t PanePendingLines() const { return panePending_.size() - panePendingNext_; }
    // Empties the pane; velmora.log starts over at the next save.
    void ClearPane();
    // The dispatcher timer's enabled state, the main window's re-entrancy switch.
    void SetTimer(bool on);
    // What the session routines reach, and applying what they ask the boxes and menus to show.
    SessionContext Context();
    void ApplyToolbarUpdate(const ToolbarUpdate& update);

    // ---- module windows ----
    std::string OpenMenuItem(const std::string& kind);
    void RemoveWindowEntries(const std::string& key);
    void AddWindowMenuItem(const std::string& label);
    // Registers a window of the kind, creates it through its registered factory, names it by its
    // key and shows it (maximised unless told otherwise). nullptr when the kind is unknown.
    ModuleWindow* OpenModuleWindow(const std::string& kind, bool maximised = true);
    // The module window whose caption equals the key, or nullptr.
    QMdiSubWindow* FindModuleWindow(const std::string& key) const;
    int ModuleWindowCount() const;
    void TabSet1Click();
    // Whatever made a window active (Ctrl+Tab, a click into it), its tab is the marked one.
    void MarkTabOfWindow(QMdiSubWindow* window);
    void WindowMenuItemClick(const std::string& caption);
    void Cascade1Click();
    void TileHorizontally1Click();
    void TileVertically1Click();
    void MinimizeAll1Click();
    void CloseAll1Click();

    // ---- dispatcher ----
    void Timer1Timer();
    using SlotWordHandler = std::function<void(const std::string& text)>;
    using FileWordHandler = std::function<void(const StringList& lines)>;
    // A slot word matches the request text exactly, or, with anywhere, when the text contains it.
    void RegisterSlotWord(const std::string& word, SlotWordHandler handler, bool anywhere = false);
    // A file word matches line 0 exactly. setsHandled: serving it clears MOther at the tick's end.
    void RegisterFileWord(const std::string& word, FileWordHandler handler, bool setsHandled = true);
    // Called when the selected window changes (editor command groups hook in here).
    std::function<void()> OnWindowChange;

    // ---- start-up, login panel, toolbar boxes, session ----
    // The show handler: the start-up sequence. Returns false when the program is to end.
    bool FormShow();
    void BBOKClick();
    void BBCancelClick();
    void BBHelpClick();
    void CBDSNDropDown();
    void CBDSNChange();
    void CBSTypeChange();
    // `repicked`: the user picked the box's item (the current one too, which then connects anew).
    void CBDataSrcChange(bool repicked = false);
    void CBDataSrcDropDown();
    void CBDatabaseDropDown();
    void CBDatabaseChange();
    void CBDataSrcDrawItem(QPainter* painter, const QRect& rect, const QString& text, bool focused);
    // Switches the module commands for CurrentServerGroup.
    void EnableServerMenus();
    // Selects a data source by name in CBDataSrc as the start-up and the dispatcher do.
    void SelectDataSource(const std::string& name);
    // Stores the record as the selected window's block and relabels its entries.
    void setparam();
    // Makes the selected window's block the current session.
    void getparam();
    // The shutdown entry: asks, closes the module windows and ends the program.
    void CloseApplication();
    // velmora.rem, KVOconnect.env and the deletion of this run's work files.
    void CleanUpAtExit();

    // ---- workbench services: launchers, editor, file, result, find and help commands ----
    std::unique_ptr<WorkbenchHost> ServicesHost;
    std::unique_ptr<WorkbenchServices> Services;
    QTimer* IdleMenuTimer = nullptr;
    void IdleMenuRefresh();
    // Reloads the registered data sources from the repository ("redsn9.txt").
    void ReloadDataSources();
    void Exit1Click();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // The module buttons follow the boxes on row 1 while they fit, else take a row of their own.
    void PlaceModuleButtons(int width);
    class QHBoxLayout* boxRow_ = nullptr;
    class QHBoxLayout* wrapRow_ = nullptr;
    void BuildMenus();
    void BuildToolbar();
    void BuildLoginPanel();
    void BuildMessagePane();
    void BuildDefaultWords();
    void BuildServices();
    void SetTabBarColour(std::uint32_t colour);
    void SetHintColour(std::uint32_t colour);
    void InstallDataSourceDelegate();
    void RelabelWindow(const std::string& key);
    void NameAfterClass(QWidget* window) const;
    void ApplyDataSourceColours();
    void SaveLogIfChanged();
    void RefreshActiveChild();
    void ServeSlotRequest();
    void ServeFileRequest();
    // The end of the program: the message batches the closing windows posted (a run given up, what
    // was put right after it) go into the pane and the log; any other request waiting is dropped.
    void ServeMessagesAtExit();
    void ServeCloseNotice();
    void RunWindowChange();
    void DropReport();
    // The editor of the SQL window shown, when it holds no typed text nobody saved.
    QTextEdit* FreeSqlEditor() const;
    void PumpWhileWaiting();
    // A run for the session (query or client) begins or ends; a long one offers Cancel.
    void ServerWait(bool begins);
    bool AskYesNo(const std::string& text, const std::string& caption);

    struct SlotWord {
        std::string word;
        SlotWordHandler handler;
        bool anywhere;
    };
    struct FileWord {
        FileWordHandler handler;
        bool setsHandled;
    };
    std::vector<SlotWord> slotWords_;
    std::map<std::string, FileWord> fileWords_;
    // Shows the next slice of the lines waiting for the pane.
    void FeedPane();
    StringList paneLines_;
    std::vector<PaneLine> panePending_;
    size_t panePendingNext_ = 0;
    size_t paneSlice_ = 500;  // lines of the next slice
    QTimer* paneFeed_ = nullptr;
    bool paneChanged_ = false;
    // Lines of paneLines_ that velmora.log holds; a new line is appended, a cleared pane rewrites it.
    int logWritten_ = 0;
    bool logRewrite_ = true;
    // This workbench's share of the install directory's session lock: while another workbench runs
    // there, velmora.log is only appended to, so neither empties the other's lines.
    std::unique_ptr<SharedLock> sessionLock_;
    bool logOnlyAdded_ = false;  // the lock could not be taken: whether others run is not known
    bool logFailureShown_ = false;
    bool tickRunning_ = false;
    int waitDepth_ = 0;
    // The wait for a server or client run: when it began, the user's Cancel, and the dialog that
    // offers it once the wait has lasted a second.
    bool serverWait_ = false;
    std::chrono::steady_clock::time_point serverWaitStart_;
    std::atomic<bool> serverWaitCancel_{false};
    QPointer<QDialog> waitDialog_;
    bool startupRan_ = false;
    bool closing_ = false;
    std::uint32_t tabColour_ = 0;
};

extern TFMain* FMain;
