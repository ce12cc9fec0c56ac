// WorkbenchServices: the menus, toolbar buttons and command words the main window offers beyond its
// frame — the module launchers, the editor, file, result, print, find and replace commands lent to
// the active window, the password prompt and its reply, the data-source switches the explorer asks
// for, the FTP fetch, help, About and the date card. The main window builds one, gives it its menus
// and registers its words; the services reach the main window only through WorkbenchHost.
//
// Threading: user-interface thread. The FTP fetch runs on a worker thread and reports back through
// the event loop; nothing else leaves the UI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "mainwindow/services/workbenchhost.h"
#include "platform/text/stringlist.h"

class QAction;
class QMenu;
class QWidget;
class TFFindDlg;
class TFReplaceDlg;

// The menus and button rows the services fill; an item already in a menu under its component name
// is taken over rather than added twice.
struct ServiceMenus {
    QMenu* File1 = nullptr;
    QMenu* Edit1 = nullptr;
    QMenu* Insert1 = nullptr;
    QMenu* Search1 = nullptr;
    QMenu* Set1 = nullptr;
    QMenu* DataSource1 = nullptr;
    QMenu* DBMS1 = nullptr;
    QMenu* QryWorld1 = nullptr;
    QMenu* Tools1 = nullptr;
    QMenu* Help1 = nullptr;
    QWidget* ModuleButtonRow = nullptr;  // the module buttons (row 1)
    QWidget* EditorButtonRow = nullptr;  // the editor buttons (row 2)
};

class WorkbenchServices : public QObject {
    Q_OBJECT
  public:
    // Sets the Save that a close asking about unsaved text uses (usertext.h) while it lives.
    explicit WorkbenchServices(WorkbenchHost& host, QObject* parent = nullptr);
    ~WorkbenchServices() override;

    // Menu items and toolbar buttons, each a QAction named as the component ("Sql1", "SBRun").
    void BuildMenus(const ServiceMenus& menus);
    QAction* Action(const std::string& name) const;

    // Registers the slot words and file words with the dispatcher.
    using SlotHandler = std::function<void(const std::string&)>;
    using FileHandler = std::function<void(const StringList&)>;
    void RegisterWords(
        const std::function<void(const std::string&, SlotHandler, bool anywhere)>& slotWord,
        const std::function<void(const std::string&, FileHandler, bool setsHandled)>& fileWord);

    // ---- launchers (2.104) ----
    void Launch(const std::string& itemName);
    void DBAdmin1Click();
    void AboutVelmora1Click();
    void BrisaJobSetup1Click();
    void kvoagent1Click();
    void Tools1Click();
    void SetRow1Click();
    void SetCol1Click();
    // EnableServerMenus: the module commands for the server type word.
    void EnableServerMenus(const std::string& serverGroup);

    // ---- editor commands (2.105) ----
    void UpdateEditorMenus();
    void WindowChanged(const std::string& activeChildName);
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    void SelectAll1Click();
    void Undo1Click();
    void Font1Click();
    void Color1Click();
    void GridFont1Click();
    void GridColor1Click();
    void WordWrap1Click();
    void Bold1Click();
    void Italics1Click();
    void Underline1Click();
    void AlignRight1Click();
    void AlignCenter1Click();
    void AlignLeft1Click();
    void File2Click();
    void CurrentDate1Click();
    void StringToBOL1Click();
    void StringToEOL1Click();
    void GetRemoteFile1Click();
    // The switch groups.
    void SwitchGroup(const std::string& group);

    // ---- file commands (2.112) and results (2.107) ----
    void New1Click();
    void Open1Click();
    void Save1Click();
    void SaveAs1Click();
    void SaveResult1Click();
    void Print1Click();
    void PrinteScreen1Click();
    void CaptureScreen1Click();

    // ---- find and replace (2.106, 2.108) ----
    void Find1Click();
    void Replace1Click();
    void ConditionalReplace1Click();
    void FindDialog1Find();
    void ReplaceDialog1Replace();
    void ConditionalReplace(const StringList& request);

    // ---- command words (2.111) ----
    void ServeSlotWord(const std::string& word, const std::string& text);
    void ServePasswordReply(const StringList& lines);
    void ServeDataSourceSwitch(const StringList& lines);
    void ServeDatabaseSwitch(const StringList& lines);
    void ServeFtpFetch(const StringList& lines);
    void OpenFtpDialog(bool forEditor, const std::string& side, const std::string& ftpKey = {});

    // Search state (2.106).
    std::string FindText;
    std::string ReplaceWith;
    std::string FindWholeWord = "F";
    std::string FindMatchCase = "F";
    std::string ReplaceMode = "R";
    std::string ReplaceScope = "G";
    int GridFindRow = 0;
    std::string FocusedControlKind;
    std::string LastFocusedKind;
    QPointer<TFFindDlg> OpenFindDlg;
    QPointer<TFReplaceDlg> OpenReplaceDlg;

    // Remote fetches still downloading or waiting for the overwrite question.
    size_t FetchesRunning() const { return fetching_.size(); }

  private:
    QWidget* ActiveWindow();
    QWidget* FocusedControl();
    QWidget* OpenWindow(const std::string& kind, bool maximised);
    void Enable(const char* name, bool on);
    void Enable(std::initializer_list<const char*> names, bool on);
    QAction* AddItem(QMenu* menu, const char* name, const char* caption, const char* shortcut,
                     std::function<void()> handler);
    QAction* AddButton(QWidget* row, const char* name, const char* hint, std::function<void()> handler);
    void BuildLaunchers(const ServiceMenus& menus);
    void BuildEditorMenus(const ServiceMenus& menus);
    void ServeCompare(const std::string& text, bool twoResults);
    void CentreSubWindow(QWidget* window);
    void ReportError(const std::string& message);

    WorkbenchHost& host_;
    std::map<std::string, QAction*> actions_;
    bool wordWrap_ = false;
    // The local files being fetched: one fetch per name at a time.
    std::set<std::string> fetching_;
};
