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

PrintText EditorPrintText(const StringList& lines, int pageWidth) {
    PrintText t;
    t.lines = lines;
    for (const std::string& l : lines) t.textWidth = std::max(t.textWidth, CharacterCount(l));
    t.spans = {t.textWidth};
    FitPrintText(t, pageWidth);
    return t;
}

PrintText GridPrintText(const StringGrid& grid, int charPixels, int pageWidth) {
    PrintText t;
    if (charPixels <= 0) charPixels = 8;
    std::vector<int> widths;
    std::vector<int> spans;
    std::string heading;
    for (int c = 0; c < grid.ColCount(); ++c) {
        const std::string title = grid.Cells(c, 0);
        int m = std::max(CharacterCount(title), grid.ColWidths(c) / charPixels);
        // A longer cell widens its column: it would push the rest of its row out of line.
        for (int r = 1; r < grid.RowCount(); ++r)
            m = std::max(m, CharacterCount(PrintCellText(grid.Cells(c, r))));
        widths.push_back(m);
        AppendPrintCell(heading, title, m + 2);
        t.textWidth += m + 4;
        spans.push_back(m + 5);  // " | " and the cell
    }
    t.spans = spans;
    // The row-number column, when the grid has more columns than it.
    if (grid.ColCount() > 1) t.lead = spans.front();
    FitPrintText(t, pageWidth);
    t.lines.Add(heading);
    t.lines.Add(std::string(std::max(0, t.textWidth + grid.ColCount() - 1), '-'));
    for (int r = 1; r < grid.RowCount(); ++r) {
        std::string line;
        for (int c = 0; c < grid.ColCount(); ++c) AppendPrintCell(line, grid.Cells(c, r), widths[c] + 2);
        t.lines.Add(line);
    }
    return t;
}

int PageCount(const PrintText& text, int linesPerPage) {
    if (linesPerPage < 1) linesPerPage = 1;
    const int n = text.lines.Count();
    return std::max(1, (n + linesPerPage - 1) / linesPerPage);
}

std::vector<StringList> PrintSheets(const PrintText& text, int linesPerPage, const PrintRange& range) {
    std::vector<StringList> sheets;
    if (linesPerPage < 1) linesPerPage = 1;
    const int pages = PageCount(text, linesPerPage);
    const int from = std::clamp(range.from, 1, pages);
    const int to = std::clamp(range.to, from, pages);
    const int copies = std::max(1, range.copies);
    // A grid's lines run one character per column past the counted width; a band that still holds
    // some of them is printed, or the last columns of a wide grid would be lost.
    int widest = text.textWidth;
    for (const std::string& line : text.lines) widest = std::max(widest, CharacterCount(line));
    auto addPage = [&](int p) {
        int start = 0;
        for (size_t band = 0; band < text.bands.size(); ++band) {
            if (start >= widest && !sheets.empty()) break;
            // After the first, a band's lines start with the lead.
            const int lead = band == 0 ? 0 : text.lead;
            const int width = text.bands[band];
            StringList sheet;
            const std::string head = "Page: " + IntToStr(p) + "/" + IntToStr(pages) + " " + text.header;
            if (text.pageWidth > 0 && CharacterCount(head) > text.pageWidth) {
                sheet.Add(CharacterSlice(head, 0, text.pageWidth));
                sheet.Add(CharacterSlice(head, text.pageWidth, text.pageWidth));
            } else {
                sheet.Add(head);
                sheet.Add("");
            }
            for (int i = (p - 1) * linesPerPage; i < p * linesPerPage; ++i) {
                const std::string& line = text.lines.LineOrEmpty(i);
                sheet.Add((lead > 0 ? CharacterSlice(line, 0, lead) : std::string()) +
                          CharacterSlice(line, start, width));
            }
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
