// The editor commands the main window lends to the active module window: they act on its focused
// control, decided by the control's class (an editor, a one-line edit, a combo box, a string grid),
// and on the window's kind (an SQL window or the text editor, told by its component name).
// Grid copy and paste, select all, styles, alignment, the Insert menu's lines and the fonts are
// here as functions over the widgets; the grid's text forms are pure.
//
// Threading: user-interface thread only (pure helpers: any thread).
#pragma once

#include <QFont>
#include <string>

#include "platform/ui/gridcopy.h"
#include "platform/ui/stringgrid.h"
#include "platform/ui/stringgridview.h"

class QWidget;
class QTextEdit;
class QTextDocument;

enum class ControlKind { None, RichEdit, Edit, ComboBox, StringGrid };
// QTextEdit and QPlainTextEdit count as editors (rich edits), QLineEdit as an edit (a combo box's
// own edit counts as its combo box), StringGridView as a string grid.
// True when the control (or the editor it stands for) shows text the user may not change: a
// read-only editor or line edit. Every command that changes text passes such a control by.
bool IsReadOnlyTarget(QWidget* control);
ControlKind ClassifyControl(QWidget* control);
// The combo box or grid a focused inner widget belongs to, else the control itself.
QWidget* CommandTarget(QWidget* control);
const char* ControlKindName(ControlKind kind);
// The document of a QTextEdit or QPlainTextEdit; null for any other control.
QTextDocument* EditorDocument(QWidget* control);

enum class WindowKind { Other, Sql, BrisaEdit };
// "FSqlR..." (not "FSqlBuild" nor "FSqlCust") an SQL window, "FBris..." the text editor.
WindowKind WindowKindOf(const std::string& componentName);
// A module window of the kind "SQL" or "BEdit" is told by its kind, any other by its name.
WindowKind WindowKindOfWidget(const QWidget* window);

// A grid's selection is copied by GridSelectionText (platform/ui/gridcopy.h), the rule every copy of
// a grid follows.

// Pastes tab text: lines into rows from 0 (column 0 the line's number from 0), fields from column
// 1; more than two lines set the row count to lines + 1; columns grow to fit, so no field is lost.
// Then every column is sized to its longest cell (8 pixels a character + 5).
void PasteGridText(StringGrid& grid, const std::string& text);

// The commands on a control of any kind; a control they do not serve is left alone.
void CopySelection(QWidget* control);
void CutSelection(QWidget* control);
void PasteClipboard(QWidget* control);
// Column-select mode selects the current column from row 0 to the last.
void SelectAllIn(QWidget* control, bool columnSelectMode);
void UndoIn(QWidget* control);

enum class TextStyle { Bold, Italic, Underline };
// Removes the style when the selection has exactly that one, else adds it.
void ToggleStyle(QWidget* control, TextStyle style);
void AlignParagraph(QWidget* control, Qt::Alignment alignment);
// The font goes to the selection when there is one, else to the whole editor.
void ApplyFont(QWidget* control, const QFont& font, const QColor& colour);
void SetWordWrap(QWidget* control, bool on);

// A new line holding the text before the caret's line.
void InsertLineAtCaret(QWidget* control, const std::string& text);
// The text added at the start (or end) of every line from the caret's line to the last.
void AddToLines(QWidget* control, const std::string& text, bool atEnd);

// The editor's text as lines, and the caret's line.
QStringList EditorLines(QWidget* control);
void SetEditorLines(QWidget* control, const QStringList& lines);
int CaretLine(QWidget* control);
