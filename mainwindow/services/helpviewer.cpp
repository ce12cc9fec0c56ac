/*
 * Shows the help file as a tree of sections and topics beside a pane with the chosen topic's text.
 * The first show runs FormShow, which takes a waiting request file if there is one, loads the help
 * lines into RichEdit2 and builds the tree: filled at once for a request, else with placeholders.
 * Later, expanding a node or clicking a topic goes through Expanding, which fills a section or
 * shows a topic. helpBuilding_ holds back the filling of sections while FormShow builds the tree
 * for a request.
 */
#include "mainwindow/services/helpviewer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "mainwindow/services/helpfile.h"
#include "platform/files/files.h"
#include "platform/ui/busycursor.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

namespace fs = std::filesystem;

namespace {

// Text of a dummy child. Qt offers no expander on a node without children, so this one makes a
// node expandable until its real content is fetched.
constexpr const char* kPlaceholder = "Done";

}  // namespace

TFHelp::TFHelp(const std::string& key, const std::string& installDir, QWidget* parent)
    : ModuleWindow(kHelpKind, key, parent), installDir_(installDir) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* panel1 = new QWidget(this);
    panel1->setObjectName("Panel1");
    auto* top = new QHBoxLayout(panel1);
    Label1 = new QLabel("Velmora Menu Help", panel1);
    Label1->setObjectName("Label1");
    QFont title("Tahoma");
    title.setBold(true);
    title.setPixelSize(13);
    Label1->setFont(title);
    SBCancel = new QPushButton("Cancel", panel1);
    SBCancel->setObjectName("SBCancel");
    top->addWidget(Label1);
    top->addStretch(1);
    top->addWidget(SBCancel);
    layout->addWidget(panel1);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName("Splitter1");
    splitter->setHandleWidth(8);
    TreeView1 = new QTreeWidget(splitter);
    TreeView1->setObjectName("TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setIndentation(19);
    TreeView1->setMinimumWidth(201);
    RichEdit1 = new QTextEdit(splitter);
    RichEdit1->setObjectName("RichEdit1");
    RichEdit1->setReadOnly(true);
    // Paragraphs are written one a line: they wrap at the pane's edge.
    RichEdit1->setLineWrapMode(QTextEdit::WidgetWidth);
    QFont body("Georgia");
    body.setPixelSize(12);
    RichEdit1->setFont(body);
    splitter->addWidget(TreeView1);
    splitter->addWidget(RichEdit1);
    splitter->setSizes({201, 600});
    layout->addWidget(splitter, 1);

    connect(SBCancel, &QPushButton::clicked, this, Guarded(this, &TFHelp::SBCancelClick));
    connect(TreeView1, &QTreeWidget::itemExpanded, this,
            Guarded([this](QTreeWidgetItem* item) { Expanding(item); }));
    // Topics lose their placeholder once shown and can't be expanded again, so a click has to open
    // them too. Clicks on sections are ignored; those fill on expanding.
    connect(TreeView1, &QTreeWidget::itemClicked, this, Guarded([this](QTreeWidgetItem* item) {
                if (item->parent()) Expanding(item);
            }));
}

void TFHelp::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (shown_) return;
    // Show events come again whenever the window is hidden and shown. FormShow adds the section
    // nodes without emptying the tree, so a second run would double them; the flag is set first so
    // that a show event during FormShow does not start it again.
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

QTreeWidgetItem* TFHelp::SectionNode(int section) const {
    return section >= 0 && section < TreeView1->topLevelItemCount() ? TreeView1->topLevelItem(section)
                                                                    : nullptr;
}

QTreeWidgetItem* TFHelp::AddTopic(QTreeWidgetItem* section, const std::string& topic, bool placeholder) {
    auto* node = new QTreeWidgetItem(section, QStringList{QString::fromStdString(topic)});
    if (placeholder) new QTreeWidgetItem(node, QStringList{kPlaceholder});
    return node;
}

void TFHelp::FormShow() {
    BusyCursorScope busy;
    RichEdit1->clear();
    RichEdit2.Clear();
    helpBuilding_ = false;
    const fs::path dir = installDir_.empty() ? fs::current_path() : fs::path(installDir_);
    std::string topic;
    const std::string request = (dir / kHelpRequestFile).string();
    std::string requestText;
    const HandoffTake take = TakeHandoffFile(request, requestText);
    // A request that was not taken but has an ok status passes silently, and the plain tree is
    // built.
    if (!take.taken && !take.status.ok()) AppDialogs().ShowMessage(take.status.message());
    if (take.taken) {
        StringList lines;
        lines.SetText(requestText);
        // The request's own text stays in the pane unless a matching topic with a body replaces
        // it.
        RichEdit1->setPlainText(QString::fromStdString(lines.Text()));
        topic = lines.LineOrEmpty(1);
        helpBuilding_ = true;
    }
    const std::string helpFile = (dir / kHelpFile).string();
    if (!FileExists(helpFile)) {
        helpBuilding_ = false;
        AppDialogs().ShowMessage("Help File Not Found...");
        return;
    }
    RichEdit2.LoadFromFile(helpFile);
    const bool forRequest = helpBuilding_;
    for (size_t s = 0; s < HelpSections().size(); ++s) {
        const char* caption = s == 0 && forRequest ? "RDBMS" : HelpSections()[s].node;
        auto* node = new QTreeWidgetItem(TreeView1, QStringList{caption});
        // For a request the real topics are added below, so no placeholder is needed.
        if (!forRequest) new QTreeWidgetItem(node, QStringList{kPlaceholder});
    }
    if (forRequest) {
        const RequestTree tree = BuildRequestTree(RichEdit2, topic);
        size_t next = 0;
        for (size_t s = 0; s < tree.topics.size(); ++s) {
            for (size_t i = 0; i < tree.topics[s].size(); ++i) {
                // One forward index is enough because matches come in the order BuildRequestTree
                // read them; this relies on the help file listing its sections in HelpSections
                // order.
                const bool match = next < tree.matches.size() &&
                                   tree.matches[next].first == static_cast<int>(s) &&
                                   tree.matches[next].second == static_cast<int>(i);
                QTreeWidgetItem* node =
                    AddTopic(SectionNode(static_cast<int>(s)), tree.topics[s][i], !match);
                if (match) {
                    ++next;
                    TreeView1->setCurrentItem(node);
                    // Expanding emits itemExpanded, which leads through Expanding to
                    // FillHelpSection. helpBuilding_ is still true, so that returns at once;
                    // otherwise it would delete the section's children, node among them, just
                    // before node is used below.
                    node->parent()->setExpanded(true);
                    ShowHelpTopic(tree.topics[s][i], node);
                }
            }
        }
    }
    // From here on, expanding a section refills it from SectionTopics, also in a tree built for a
    // request.
    helpBuilding_ = false;
}

void TFHelp::Expanding(QTreeWidgetItem* node) {
    if (!node) return;
    if (!node->parent()) {
        FillHelpSection(TreeView1->indexOfTopLevelItem(node), node);
        return;
    }
    TreeView1->setCurrentItem(node);
    ShowHelpTopic(node->text(0).toStdString(), node);
    helpBuilding_ = false;
}

void TFHelp::FillHelpSection(int section, QTreeWidgetItem* node) {
    if (helpBuilding_ || !node) return;
    // Removes the placeholder, or the topics of an earlier expansion, which would otherwise appear
    // twice.
    ClearHelpChildren(node);
    for (const std::string& topic : SectionTopics(RichEdit2, section)) AddTopic(node, topic, true);
}

void TFHelp::ShowHelpTopic(const std::string& topic, QTreeWidgetItem* node) {
    if (auto body = TopicBody(RichEdit2, topic)) {
        RichEdit1->clear();
        // Kept across lines on purpose of the switch below: a label sets no colour and takes that
        // of the line before. After a blue steps line a label is blue too, until a plain line
        // turns the colour back to black.
        QColor colour = Qt::black;
        for (const HelpLine& line : *body) {
            QTextCharFormat format;
            format.setFontWeight(QFont::Normal);
            format.setFontPointSize(12);
            switch (line.style) {
                case HelpLineStyle::Title:
                    colour = Qt::red;
                    format.setFontWeight(QFont::Bold);
                    format.setFontPointSize(14);
                    break;
                case HelpLineStyle::Steps:
                    colour = Qt::blue;
                    format.setFontWeight(QFont::Bold);
                    format.setFontPointSize(14);
                    break;
                case HelpLineStyle::Label:
                    format.setFontWeight(QFont::Bold);
                    break;
                case HelpLineStyle::Plain:
                    colour = Qt::black;
                    break;
            }
            format.setForeground(colour);
            QTextCursor cursor(RichEdit1->document());
            cursor.movePosition(QTextCursor::End);
            // A new paragraph is begun only when something precedes it, so the text does not open
            // with an empty one. The document still counts as empty after a blank first line, so
            // that line leaves no gap.
            if (!RichEdit1->document()->isEmpty()) cursor.insertBlock();
            cursor.insertText(QString::fromStdString(line.text), format);
        }
    }
    // Done even when no body was found, so the placeholder never stays behind as a visible "Done"
    // entry.
    ClearHelpChildren(node);
}

void TFHelp::ClearHelpChildren(QTreeWidgetItem* node) {
    if (!node) return;
    // takeChildren detaches the items and hands over their ownership, so they must be deleted
    // here; each takes its own children with it.
    qDeleteAll(node->takeChildren());
}

void TFHelp::SBCancelClick() {
    // Inside another widget the parent is what has to close; closing this window alone would leave
    // its host open.
    if (parentWidget()) {
        parentWidget()->close();
    } else {
        close();
    }
}
