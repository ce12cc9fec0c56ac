#include "mainwindow/services/printing.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <set>

#include "platform/text/strings.h"
#include "platform/text/textformat.h"

namespace {

// Where every sheet line starts, in printer pixels.
constexpr int kLeft = 20;

QFont PrinterFont() {
    QFont font("Courier New", 8);
    font.setStyleHint(QFont::Monospace);
    return font;
}

// Bands of at most pageWidth characters over spans that each start a band when they do not fit
// into the running one; after the first, `lead` of each band's room holds the lead. A span wider
// than a band fills bands of its own.
std::vector<int> PackBands(const std::vector<int>& spans, int pageWidth, int lead) {
    pageWidth = std::max(1, pageWidth);
    std::vector<int> bands;
    auto room = [&] { return bands.empty() ? pageWidth : pageWidth - lead; };
    int running = 0;
    for (int span : spans) {
        if (running > 0 && running + span > room()) {
            bands.push_back(running);
            running = 0;
        }
        while (span > room()) {
            const int full = room();
            bands.push_back(full);
            span -= full;
        }
        running += span;
    }
    if (running > 0 || bands.empty()) bands.push_back(running);
    return bands;
}

}  // namespace

int PrintWidthOf(bool landscape) { return landscape ? 160 : 120; }

std::string PrintHeaderText(const std::string& dataSource, const std::string& database,
                            const std::string& typeCode, const std::string& stamp) {
    if (database.empty() || typeCode == "ORA")
        return "     Server: " + dataSource + std::string(46, ' ') + "Printed On: " + stamp;
    return "     Server: " + dataSource + "   Database: " + database + "        Printed On: " + stamp;
}

std::string PrintCellText(const std::string& text) {
    std::string cell = TrimRight(text);
    // TrimRight drops control characters too; a cell keeps its inner ones, flattened.
    for (char& c : cell)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    return cell;
}

void AppendPrintCell(std::string& line, const std::string& text, int width) {
    std::string cell = PrintCellText(text);
    const int length = CharacterCount(cell);
    if (length < width) cell.append(width - length, ' ');
    line += " | " + cell;
}

void FitPrintText(PrintText& text, int pageWidth) {
    // A lead that would leave a band little room is not repeated.
    if (text.lead * 2 > pageWidth) text.lead = 0;
    text.bands = PackBands(text.spans, pageWidth, text.lead);
    text.pageWidth = pageWidth;
}

std::string ExpandPrintTabs(const std::string& line) {
    if (line.find('\t') == std::string::npos) return line;
    std::string out;
    out.reserve(line.size() + 4 * kPrintTabWidth);
    // Columns counted as CharacterCount counts them, in one pass over the line.
    const std::vector<size_t> starts = CharacterStarts(line);
    int column = 0;
    for (size_t k = 0; k + 1 < starts.size(); ++k, ++column) {
        if (line[starts[k]] == '\t') {
            const int blanks = kPrintTabWidth - column % kPrintTabWidth;
            out.append(static_cast<size_t>(blanks), ' ');
            column += blanks - 1;
        } else {
            out.append(line, starts[k], starts[k + 1] - starts[k]);
        }
    }
    return out;
}

PrintText EditorPrintText(const StringList& lines, int pageWidth) {
    PrintText t;
    // The printer would lay a tab to a stop of its own, past the width the bands were cut for.
    for (const std::string& l : lines) t.lines.Add(ExpandPrintTabs(l));
    for (const std::string& l : t.lines) t.textWidth = std::max(t.textWidth, CharacterCount(l));
    t.spans = {t.textWidth};
    FitPrintText(t, pageWidth);
    return t;
}

namespace {

// A cell's printed text in pieces of at most `width` characters (one empty piece for an empty cell).
std::vector<std::string> CellPieces(const std::string& text, int width) {
    const std::string cell = PrintCellText(text);
    const int length = CharacterCount(cell);
    if (length <= width) return {cell};
    std::vector<std::string> pieces;
    for (int at = 0; at < length; at += width) pieces.push_back(CharacterSlice(cell, at, width));
    return pieces;
}

// The print lines of one grid row: its cells side by side, a cell wider than its column going on
// within the column on the lines below.
void AddRowLines(StringList& lines, const std::vector<std::string>& cells, const std::vector<int>& widths) {
    std::vector<std::vector<std::string>> pieces;
    size_t depth = 1;
    for (size_t c = 0; c < cells.size(); ++c) {
        pieces.push_back(CellPieces(cells[c], widths[c]));
        depth = std::max(depth, pieces.back().size());
    }
    for (size_t k = 0; k < depth; ++k) {
        std::string line;
        for (size_t c = 0; c < cells.size(); ++c)
            AppendPrintCell(line, k < pieces[c].size() ? pieces[c][k] : std::string(), widths[c] + 2);
        lines.Add(line);
    }
}

}  // namespace

PrintText GridPrintText(const StringGrid& grid, int pageWidth) {
    PrintText t;
    // The columns the grid shows: a hidden one (width 0, the object window's load number) is none of
    // the result's.
    std::vector<int> shown;
    for (int c = 0; c < grid.ColCount(); ++c)
        if (grid.ColWidths(c) != 0) shown.push_back(c);
    const int cols = static_cast<int>(shown.size());
    std::vector<int> widths;
    for (int c = 0; c < cols; ++c) {
        // As wide as its title and its longest cell: what it holds, not how wide it is on the screen.
        int m = CharacterCount(PrintCellText(grid.Cells(shown[c], 0)));
        for (int r = 1; r < grid.RowCount(); ++r)
            m = std::max(m, CharacterCount(PrintCellText(grid.Cells(shown[c], r))));
        widths.push_back(m);
    }
    // The row-number column starts every band after the first, when the grid has more columns than it
    // and it leaves a band room.
    t.lead = cols > 1 ? widths.front() + 5 : 0;
    if (t.lead * 2 > pageWidth) t.lead = 0;
    // A column wider than a band is wrapped within one, so bands part only between cells: within the
    // room its band has left when that is a fair share of a band, else within a band of its own.
    // Bands are packed as FitPrintText packs them.
    int band = 0, running = 0;
    for (int c = 0; c < cols; ++c) {
        const int full = std::max(6, pageWidth - (band == 0 ? 0 : t.lead));
        const int span = widths[c] + 5;  // " | " and the cell
        if (running + span <= full) {
            running += span;
            continue;
        }
        const int fullCell = std::max(6, pageWidth - t.lead) - 5;  // a band after the first
        if (span - 5 <= fullCell) {
            ++band;
            running = span;
        } else if (running > 0 && (full - running - 5) * 3 >= fullCell) {
            widths[c] = full - running - 5;
            running = full;
        } else {
            if (running > 0) ++band;
            widths[c] = std::max(6, pageWidth - (band == 0 ? 0 : t.lead)) - 5;
            running = widths[c] + 5;
        }
    }
    std::vector<std::string> titles;
    for (int c = 0; c < cols; ++c) {
        titles.push_back(grid.Cells(shown[c], 0));
        t.textWidth += widths[c] + 4;
        t.spans.push_back(widths[c] + 5);  // " | " and the cell
    }
    FitPrintText(t, pageWidth);
    AddRowLines(t.lines, titles, widths);
    t.lines.Add(std::string(std::max(0, t.textWidth + cols - 1), '-'));
    // Each page says what its columns are.
    t.headingLines = t.lines.Count();
    std::vector<std::string> cells(static_cast<size_t>(cols));
    for (int r = 1; r < grid.RowCount(); ++r) {
        // The empty row a grid keeps below the titles of a result without rows is none of its rows.
        if (IsUnwrittenRow(grid, r)) continue;
        for (int c = 0; c < cols; ++c) cells[static_cast<size_t>(c)] = grid.Cells(shown[c], r);
        AddRowLines(t.lines, cells, widths);
    }
    return t;
}

PrintRange ChosenPrintRange(PrintChoice choice, int from, int to, int pages, int copies, bool collate) {
    switch (choice) {
        case PrintChoice::All:
            return {1, std::max(pages, 1), copies, collate};
        case PrintChoice::Selection:
            return {1, 1, copies, collate};
        case PrintChoice::Pages:
            break;
    }
    return {from, to, copies, collate};
}

namespace {

// The text's lines under the heading that one page takes.
int BodyLinesPerPage(const PrintText& text, int linesPerPage) {
    return std::max(1, linesPerPage - text.headingLines);
}

}  // namespace

int PageCount(const PrintText& text, int linesPerPage) {
    const int body = std::max(0, text.lines.Count() - text.headingLines);
    const int perPage = BodyLinesPerPage(text, linesPerPage);
    return std::max(1, (body + perPage - 1) / perPage);
}

std::vector<StringList> PrintSheets(const PrintText& text, int linesPerPage, const PrintRange& range) {
    std::vector<StringList> sheets;
    const int pages = PageCount(text, linesPerPage);
    const int perPage = BodyLinesPerPage(text, linesPerPage);
    const int from = std::clamp(range.from, 1, pages);
    const int to = std::clamp(range.to, from, pages);
    const int copies = std::max(1, range.copies);
    // A grid's lines run one character per column past the counted width; a band that still holds
    // some of them is printed, or the last columns of a wide grid would be lost.
    int widest = text.textWidth;
    for (const std::string& line : text.lines) widest = std::max(widest, CharacterCount(line));
    // The bands each page prints: those that start within the text, at least one.
    size_t printed = 0;
    for (int start = 0; printed < text.bands.size() && (printed == 0 || start < widest); ++printed)
        start += text.bands[printed];
    auto addPage = [&](int p) {
        int start = 0;
        for (size_t band = 0; band < printed; ++band) {
            // After the first, a band's lines start with the lead.
            const int lead = band == 0 ? 0 : text.lead;
            const int width = text.bands[band];
            StringList sheet;
            // The sheets of a page's bands are told apart, to be laid side by side.
            const std::string bandText =
                printed > 1 ? "Band: " + IntToStr(static_cast<int>(band) + 1) + "/" +
                                  IntToStr(static_cast<int>(printed)) + " "
                            : std::string();
            const std::string head =
                "Page: " + IntToStr(p) + "/" + IntToStr(pages) + " " + bandText + text.header;
            if (text.pageWidth > 0 && CharacterCount(head) > text.pageWidth) {
                sheet.Add(CharacterSlice(head, 0, text.pageWidth));
                sheet.Add(CharacterSlice(head, text.pageWidth, text.pageWidth));
            } else {
                sheet.Add(head);
                sheet.Add("");
            }
            auto add = [&](int i) {
                const std::string& line = text.lines.LineOrEmpty(i);
                sheet.Add((lead > 0 ? CharacterSlice(line, 0, lead) : std::string()) +
                          CharacterSlice(line, start, width));
            };
            for (int i = 0; i < text.headingLines; ++i) add(i);
            const int first = text.headingLines + (p - 1) * perPage;
            for (int i = first; i < first + perPage; ++i) add(i);
            sheets.push_back(std::move(sheet));
            start += width;
        }
    };
    if (range.collate) {
        for (int c = 0; c < copies; ++c)
            for (int p = from; p <= to; ++p) addPage(p);
    } else {
        for (int p = from; p <= to; ++p)
            for (int c = 0; c < copies; ++c) addPage(p);
    }
    return sheets;
}

int PrinterLinesPerPage(QPrinter& printer) {
    QFontMetrics metrics(PrinterFont(), &printer);
    const int lineHeight = std::max(1, metrics.height());
    const int pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    return std::max(1, pageHeight / lineHeight - 4);
}

int PrinterPrintWidth(QPrinter& printer, const StringList& lines) {
    const int nominal = PrintWidthOf(printer.pageLayout().orientation() == QPageLayout::Landscape);
    const QFontMetricsF metrics(PrinterFont(), &printer);
    qreal advance = std::max<qreal>(1, metrics.horizontalAdvance(QChar('M')));
    std::set<char32_t> seen;
    for (const std::string& line : lines)
        for (char32_t c : QString::fromStdString(line).toUcs4())
            if (seen.insert(c).second && c >= 32)
                advance = std::max(advance, metrics.horizontalAdvance(QString::fromUcs4(&c, 1)));
    const int pageWidth = printer.pageLayout().paintRectPixels(printer.resolution()).width();
    return std::clamp(static_cast<int>((pageWidth - kLeft) / advance), 1, nominal);
}

Status PrintSheetsTo(QPrinter& printer, const std::vector<StringList>& sheets) {
    QPainter painter;
    if (!painter.begin(&printer)) return Status::Error("Unable to start the print job");
    painter.setFont(PrinterFont());
    const int lineHeight = std::max(1, painter.fontMetrics().height());
    for (size_t s = 0; s < sheets.size(); ++s) {
        if (s > 0 && !printer.newPage()) {
            painter.end();
            return Status::Error("The printer refused a new page");
        }
        int i = 0;
        for (const std::string& line : sheets[s]) {
            painter.drawText(kLeft, (i + 1) * lineHeight, QString::fromStdString(line));
            ++i;
        }
    }
    if (!painter.end()) return Status::Error("The print job failed");
    return Status::Ok();
}
