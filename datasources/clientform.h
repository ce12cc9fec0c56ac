// TFClient, the server-entry window: shows one client configuration file (sql.ini, tnsnames.ora or
// sql.ms) in an editable text pane, lists its entries, fills host, port and service of a chosen entry,
// and adds, changes and removes entries. The pane is the file: every Save, Edit and Delete writes the
// whole pane back, in the file's own encoding and line ends (CR LF for a new file), so lines nobody
// changed keep their bytes; a linked, shared or group-owned file is written where it lives.
//
// Threading: user-interface thread only.
#pragma once

#include <functional>
#include <string>

#include "common/modulewindow/modulewindow.h"
#include "common/session/clientfiles.h"
#include "datasources/datasourceform.h"
#include "platform/text/stringlist.h"
#include "platform/text/textformat.h"
#include "platform/ui/dropdowncombo.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class TFClient : public ModuleWindow {
    Q_OBJECT
  public:
    explicit TFClient(const std::string& key, QWidget* parent = nullptr);
    ~TFClient() override;

    QRadioButton *RBSybase, *RBOracle, *RBSql;
    DropDownComboBox* CBSrvr;
    QLabel* Label1;
    QLineEdit *EHost, *EPort, *EService;
    QLabel* LService;
    QGroupBox* GBOra;
    QRadioButton *RBYes, *RBNo;
    QPlainTextEdit* RichEdit1;
    QLabel* LFile;
    QPushButton *SBAdd, *SBEdit, *SBDelete, *SBCancel, *SBHelp;
    StringList Memo1;

    void FormShow();
    void RBSybaseClick();
    void RBOracleClick();
    void RBSqlClick();
    void CBSrvrDropDown();
    void CBSrvrChange();
    void SBAddClick();
    void SBEditClick();
    void SBDeleteClick();
    void SBCancelClick();
    void SBHelpClick();

    // The pane is the file: a close, Cancel or a kind button asks before typed entries go, and
    // Yes writes the pane to its file.
    QWidget* TypedTextEditor() const override;
    std::function<void()> TypedTextSave() override;

    ClientFileKind Kind() const { return kind_; }
    const std::string& CurrentFile() const { return currentFile_; }
    int LookupResult() const { return lookup_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void KindClick(ClientFileKind kind);
    // The kind button of the file the pane shows, checked again without a reload.
    void CheckShownKind();
    std::vector<std::string> PaneLines() const;
    void SetPaneLines(const std::vector<std::string>& lines);
    bool SavePane();
    // After a No to overwriting: says nothing was saved and shows the file as it is now.
    void ShowFileAsItIsNow(bool typed);
    // Shows `lines` and saves them; a failed save puts the pane back as it was.
    bool SaveLines(const std::vector<std::string>& lines);
    // `lines` with the entry of the edit boxes added.
    std::vector<std::string> WithNewEntry(std::vector<std::string> lines) const;
    bool ValuesFit();
    // After an entry was added or changed: the address copy of its registered data sources, and
    // the change notice that makes every list read it again.
    void RefreshAddressCopies(const std::string& name);

    ClientFileKind kind_ = ClientFileKind::SqlIni;
    std::string currentFile_;
    TextFormat format_;  // how the current file was stored
    // The last SavePane stopped at the user's No to overwriting a file changed since it was read.
    bool overwriteDeclined_ = false;
    int lookup_ = 0;
    bool shown_ = false;
};

extern TFClient* FClient;

inline constexpr const char* kServerEntryKind = "ServerEntry";
// The factory the program registers for the kind "ServerEntry".
ModuleWindow* CreateServerEntry(const std::string& key);
