#include "mainwindow/services/editorcommands.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>

#include "common/gridsort/gridhandlers.h"
#include "common/modulewindow/modulewindow.h"
#include "common/text/fields.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/documentlines.h"
#include "platform/ui/gridcopy.h"

namespace {

QTextCursor CursorOf(QWidget* control) {
    if (auto* t = qobject_cast<QTextEdit*>(control)) return t->textCursor();
    if (auto* p = qobject_cast<QPlainTextEdit*>(control)) return p->textCursor();
    return {};
}

void SetCursor(QWidget* control, const QTextCursor& c) {
    if (auto* t = qobject_cast<QTextEdit*>(control)) {
        t->setTextCursor(c);
        t->ensureCursorVisible();
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(control)) {
        p->setTextCursor(c);
        p->ensureCursorVisible();
    }
}

std::string ClipboardText() { return QApplication::clipboard()->text().toStdString(); }

}  // namespace

QWidget* CommandTarget(QWidget* control) {
    // A grid's viewport or cell editor, an editor's viewport and a combo's line edit stand for
    // their owner.
    for (QWidget* w = control; w; w = w->parentWidget()) {
        if (qobject_cast<StringGridView*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
            return w;
        if (w->isWindow()) break;
    }
    return control;
}

bool IsReadOnlyTarget(QWidget* control) {
    control = CommandTarget(control);
    if (auto* t = qobject_cast<QTextEdit*>(control)) return t->isReadOnly();
    if (auto* p = qobject_cast<QPlainTextEdit*>(control)) return p->isReadOnly();
    if (auto* e = qobject_cast<QLineEdit*>(control)) return e->isReadOnly();
    return false;
}

ControlKind ClassifyControl(QWidget* control) {
    control = CommandTarget(control);
    if (!control) return ControlKind::None;
    if (qobject_cast<QTextEdit*>(control) || qobject_cast<QPlainTextEdit*>(control))
        return ControlKind::RichEdit;
    if (qobject_cast<QLineEdit*>(control)) return ControlKind::Edit;
    if (qobject_cast<QComboBox*>(control)) return ControlKind::ComboBox;
    if (qobject_cast<StringGridView*>(control)) return ControlKind::StringGrid;
    return ControlKind::None;
}

const char* ControlKindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::RichEdit:
            return "RichEdit";
        case ControlKind::Edit:
            return "Edit";
        case ControlKind::ComboBox:
            return "ComboBox";
        case ControlKind::StringGrid:
            return "StringGrid";
        case ControlKind::None:
            break;
    }
    return "";
}

WindowKind WindowKindOf(const std::string& name) {
    if (name.compare(0, 5, "FSqlR") == 0 && name.find("FSqlBuild") == std::string::npos &&
        name.find("FSqlCust") == std::string::npos)
        return WindowKind::Sql;
    if (name.compare(0, 5, "FBris") == 0) return WindowKind::BrisaEdit;
    return WindowKind::Other;
}

WindowKind WindowKindOfWidget(const QWidget* window) {
    if (!window) return WindowKind::Other;
    if (auto* module = qobject_cast<const ModuleWindow*>(window)) {
        if (module->Kind() == "SQL") return WindowKind::Sql;
        if (module->Kind() == "BEdit") return WindowKind::BrisaEdit;
    }
    return WindowKindOf(window->objectName().toStdString());
}

namespace {

// A pasted text read as the workbench copies it (and a spreadsheet does): a quoted field keeps its
// tabs, line breaks and quotes. A text whose quotes do not read so is split as it stands.
std::vector<std::vector<std::string>> PastedRecords(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    DelimitedRecords reader("\t", true, true);
    bool broken = false;
    auto take = [&](std::vector<std::string>& fields) {
        if (reader.Broken()) return !(broken = true);
        records.push_back(std::move(fields));
        return true;
    };
    if (reader.Feed(text, take) && reader.Finish(take) && !broken && !reader.Unclosed()) return records;
    records.clear();
    for (const std::string& line : SplitTextLines(text)) {
        std::vector<std::string>& fields = records.emplace_back();
        size_t from = 0;
        for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', from)) {
            fields.push_back(line.substr(from, tab - from));
            from = tab + 1;
        }
        fields.push_back(line.substr(from));
    }
    return records;
}

}  // namespace

void PasteGridText(StringGrid& grid, const std::string& text) {
    const std::vector<std::vector<std::string>> records = PastedRecords(text);
    const int n = static_cast<int>(records.size());
    grid.BeginUpdate();
    if (n > 2) grid.SetRowCount(n + 1);
    // Each record's cells are gathered and its row written once: a packed row rebuilt per field would
    // make a wide paste quadratic.
    std::vector<std::pair<int, std::string_view>> puts;
    std::vector<std::string_view> cells;
    for (int i = 0; i < n; ++i) {
        const std::vector<std::string>& fields = records[i];
        const std::string number = IntToStr(i);
        puts.clear();
        const int width = std::max<int>(1, static_cast<int>(fields.size()));
        // The first record sets the grid's width; a later field outside it would be lost, so it widens.
        if (i == 0 || width + 1 > grid.ColCount()) grid.SetColCount(width + 1);
        puts.emplace_back(0, number);
        for (int c = 1; c <= static_cast<int>(fields.size()); ++c) puts.emplace_back(c, fields[c - 1]);
        if (i >= grid.RowCount()) continue;
        // The row keeps the cells the record does not reach.
        cells.assign(grid.ColCount(), std::string_view());
        for (int k = 0; k < grid.ColCount(); ++k) cells[k] = grid.CellView(k, i);
        for (const auto& [col, value] : puts)
            if (col < grid.ColCount()) cells[col] = value;
        grid.SetRowCells(i, cells.data(), static_cast<int>(cells.size()));
    }
    FitColumns(grid, PlainCellWidth);
    grid.EndUpdate();
}

void CopySelection(QWidget* control) {
    control = CommandTarget(control);
    if (auto* t = qobject_cast<QTextEdit*>(control)) {
        if (t->textCursor().hasSelection()) t->copy();
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(control)) {
        if (p->textCursor().hasSelection()) p->copy();
    } else if (auto* g = qobject_cast<StringGridView*>(control)) {
        const GridRect sel = g->Selection();
        if (sel.Left < 0) return;
        // Words standing for values are no values: said, and the clipboard keeps what it held.
        const GridCopy copy = GridSelectionText(g->Grid(), sel);
        if (!copy.refused.empty()) return AppDialogs().ShowMessage(copy.refused);
        QApplication::clipboard()->setText(QString::fromStdString(copy.text));
    } else if (auto* c = qobject_cast<QComboBox*>(control)) {
        QApplication::clipboard()->setText(c->currentText());
    } else if (auto* e = qobject_cast<QLineEdit*>(control)) {
        e->copy();
    }
}

void CutSelection(QWidget* control) {
    if (IsReadOnlyTarget(control)) return CopySelection(control);
    control = CommandTarget(control);
    if (auto* t = qobject_cast<QTextEdit*>(control)) {
        if (t->textCursor().hasSelection()) t->cut();
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(control)) {
        if (p->textCursor().hasSelection()) p->cut();
    } else if (auto* c = qobject_cast<QComboBox*>(control)) {
        if (c->lineEdit() && c->lineEdit()->hasSelectedText())
            QApplication::clipboard()->setText(c->currentText());
    } else if (auto* e = qobject_cast<QLineEdit*>(control)) {
        if (e->hasSelectedText()) e->cut();
    }
}

void PasteClipboard(QWidget* control) {
    if (IsReadOnlyTarget(control)) return;
    control = CommandTarget(control);
    if (auto* t = qobject_cast<QTextEdit*>(control)) {
        t->paste();
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(control)) {
        p->paste();
    } else if (auto* c = qobject_cast<QComboBox*>(control)) {
        c->setEditText(QApplication::clipboard()->text());
    } else if (auto* e = qobject_cast<QLineEdit*>(control)) {
        e->paste();
    } else if (auto* g = qobject_cast<StringGridView*>(control)) {
        PasteGridText(g->Grid(), ClipboardText());
    }
}

void SelectAllIn(QWidget* control, bool columnSelectMode) {
    control = CommandTarget(control);
    if (auto* t = qobject_cast<QTextEdit*>(control)) {
        t->selectAll();
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(control)) {
        p->selectAll();
    } else if (auto* g = qobject_cast<StringGridView*>(control)) {
        const int lastRow = g->Grid().RowCount() - 1;
        if (columnSelectMode) {
            g->SetSelection({g->Col(), 0, g->Col(), lastRow});
        } else {
            g->SetSelection({0, 0, g->Grid().ColCount() - 1, lastRow});
        }
    }
}

void UndoIn(QWidget* control) {
    if (IsReadOnlyTarget(control)) return;
    control = CommandTarget(control);
    if (auto* t = qobject_cast<QTextEdit*>(control)) t->undo();
    if (auto* p = qobject_cast<QPlainTextEdit*>(control)) p->undo();
}

void ToggleStyle(QWidget* control, TextStyle style) {
    if (IsReadOnlyTarget(control)) return;
    auto* t = qobject_cast<QTextEdit*>(CommandTarget(control));
    if (!t) return;
    const QTextCharFormat current = t->currentCharFormat();
    const bool bold = current.fontWeight() >= QFont::Bold;
    const bool italic = current.fontItalic();
    const bool underline = current.fontUnderline();
    const bool strike = current.fontStrikeOut();
    QTextCharFormat change;
    switch (style) {
        case TextStyle::Bold:
            change.setFontWeight(bold && !italic && !underline && !strike ? QFont::Normal : QFont::Bold);
            break;
        case TextStyle::Italic:
            change.setFontItalic(!(italic && !bold && !underline && !strike));
            break;
        case TextStyle::Underline:
            change.setFontUnderline(!(underline && !bold && !italic && !strike));
            break;
    }
    t->mergeCurrentCharFormat(change);
}

void AlignParagraph(QWidget* control, Qt::Alignment alignment) {
    if (IsReadOnlyTarget(control)) return;
    if (auto* t = qobject_cast<QTextEdit*>(CommandTarget(control))) t->setAlignment(alignment);
}

void ApplyFont(QWidget* control, const QFont& font, const QColor& colour) {
    if (IsReadOnlyTarget(control)) return;
    auto* t = qobject_cast<QTextEdit*>(CommandTarget(control));
    if (!t) return;
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(colour);
    QTextCursor cursor = t->textCursor();
    if (!cursor.hasSelection()) cursor.select(QTextCursor::Document);
    cursor.mergeCharFormat(format);
    if (!t->textCursor().hasSelection()) t->setCurrentFont(font);
}

void SetWordWrap(QWidget* control, bool on) {
    control = CommandTarget(control);
    if (auto* t = qobject_cast<QTextEdit*>(control))
        t->setLineWrapMode(on ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    if (auto* p = qobject_cast<QPlainTextEdit*>(control))
        p->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

QStringList EditorLines(QWidget* control) { return DocumentLines(EditorDocument(CommandTarget(control))); }

void SetEditorLines(QWidget* control, const QStringList& lines) {
    if (IsReadOnlyTarget(control)) return;
    control = CommandTarget(control);
    QTextDocument* doc = EditorDocument(control);
    if (!doc) return;
    QTextCursor c(doc);
    c.select(QTextCursor::Document);
    InsertLinesKeepingSeparators(c, lines.join(QChar('\n')));
}

int CaretLine(QWidget* control) {
    const QTextCursor c = CursorOf(CommandTarget(control));
    return c.isNull() ? 0 : DocumentLineAt(c.document(), c.selectionStart());
}

void InsertLineAtCaret(QWidget* control, const std::string& text) {
    if (IsReadOnlyTarget(control)) return;
    control = CommandTarget(control);
    QTextDocument* doc = EditorDocument(control);
    if (!doc) return;
    const std::vector<DocumentLine> spans = DocumentLineSpans(doc);
    const int line = CaretLine(control);
    QTextCursor c(doc);
    c.setPosition(line < static_cast<int>(spans.size()) ? spans[line].position : 0);
    c.insertText(QString::fromStdString(text) + "\n");
}

void AddToLines(QWidget* control, const std::string& text, bool atEnd) {
    if (IsReadOnlyTarget(control)) return;
    control = CommandTarget(control);
    QTextDocument* doc = EditorDocument(control);
    if (!doc) return;
    const QString add = QString::fromStdString(text);
    std::vector<DocumentLine> spans = DocumentLineSpans(doc);
    if (spans.empty()) spans.push_back({0, 0});
    const int first = CaretLine(control);
    QTextCursor edit(doc);
    edit.beginEditBlock();
    // From the last line up, so the positions of the lines above stay true.
    for (int i = static_cast<int>(spans.size()) - 1; i >= first; --i) {
        edit.setPosition(spans[i].position + (atEnd ? spans[i].length : 0));
        edit.insertText(add);
    }
    edit.endEditBlock();
    SetCursor(control, CursorOf(control));
}

QTextDocument* EditorDocument(QWidget* control) {
    if (auto* t = qobject_cast<QTextEdit*>(control)) return t->document();
    if (auto* p = qobject_cast<QPlainTextEdit*>(control)) return p->document();
    return nullptr;
}
