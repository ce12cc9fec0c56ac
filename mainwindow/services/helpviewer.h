// TFHelp, the help viewer: a module window with the tree of sections and topics of the help file
// on the left and the chosen topic's text on the right. Opened from the Help menu (the tree only)
// or by "ShowHelp" after a window wrote the request help9.txt, which the viewer reads and deletes.
//
// Threading: user-interface thread only.
#pragma once

#include <string>

#include "common/modulewindow/modulewindow.h"
#include "platform/text/stringlist.h"

class QLabel;
class QPushButton;
class QSplitter;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

class TFHelp : public ModuleWindow {
    Q_OBJECT
  public:
    // installDir: where help9.txt and help/kvohelp.hlp are looked for.
    TFHelp(const std::string& key, const std::string& installDir, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QPushButton* SBCancel = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QTextEdit* RichEdit1 = nullptr;
    // The whole help file, one file line per line.
    StringList RichEdit2;

    void FormShow();
    void FillHelpSection(int section, QTreeWidgetItem* node);
    void ShowHelpTopic(const std::string& topic, QTreeWidgetItem* node);
    void ClearHelpChildren(QTreeWidgetItem* node);
    void SBCancelClick();

    // The section node of an index (0 DBMS ... 3 Misc).
    QTreeWidgetItem* SectionNode(int section) const;
    bool Building() const { return helpBuilding_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Expanding(QTreeWidgetItem* node);
    QTreeWidgetItem* AddTopic(QTreeWidgetItem* section, const std::string& topic, bool placeholder);

    std::string installDir_;
    bool helpBuilding_ = false;
    bool shown_ = false;
};

inline constexpr const char* kHelpKind = "Help";
