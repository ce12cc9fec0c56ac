#include "mainwindow/services/printing.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <algorithm>

#include "platform/text/strings.h"

namespace {

std::string Band(const std::string& line, int start, int width) {
    if (start >= static_cast<int>(line.size())) return {};
    return line.substr(start, width);
}

}  // namespace

int PrintWidthOf(bool landscape) { return landscape ? 160 : 120; }

std::string PrintHeaderText(const std::string& dataSource, const std::string& database,
                            const std::string& typeCode, const std::string& stamp) {
    if (database.empty() || typeCode == "ORA")
        return "     Server: " + dataSource + std::string(46, ' ') + "Printed On: " + stamp;
    return "     Server: " + dataSource + "   Database: " + database + "        Printed On: " + stamp;
}

void AppendPrintCell(std::string& line, const std::string& text, int width) {
    std::string cell = TrimRight(text);
    // TrimRight drops control characters too; a cell keeps its inner ones, flattened.
    for (char& c : cell)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    if (static_cast<int>(cell.size()) < width) cell.append(width - cell.size(), ' ');
    line += " | " + cell;
}

PrintText EditorPrintText(const StringList& lines, int pageWidth) {
    PrintText t;
    t.lines = lines;
    for (const std::string& l : lines) t.textWidth = std::max(t.textWidth, static_cast<int>(l.size()));
    if (t.textWidth <= pageWidth) {
        t.bands = {t.textWidth};
    } else {
        t.bands = {pageWidth, t.textWidth - pageWidth};
    }
    return t;
}

PrintText GridPrintText(const StringGrid& grid, int fontPoints, int pageWidth) {
    PrintText t;
    if (fontPoints <= 0) fontPoints = 8;
    std::vector<int> widths;
    std::string heading;
    int running = 0;
    for (int c = 0; c < grid.ColCount(); ++c) {
        const std::string title = grid.Cells(c, 0);
        const int m = std::max(static_cast<int>(title.size()), grid.ColWidths(c) / fontPoints);
        widths.push_back(m);
        AppendPrintCell(heading, title, m + 2);
        t.textWidth += m + 4;
        if (running + m + 8 > pageWidth && running > 0) {
            t.bands.push_back(running);
            running = m + 8;
        } else {
            running += m + 8;
        }
    }
    if (running > 0) t.bands.push_back(running);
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
    for (const std::string& line : text.lines) widest = std::max(widest, static_cast<int>(line.size()));
    auto addPage = [&](int p) {
        int start = 0;
        for (int width : text.bands) {
            if (start >= widest && !sheets.empty()) break;
            StringList sheet;
            sheet.Add("Page: " + IntToStr(p) + "/" + IntToStr(pages) + " " + text.header);
            sheet.Add("");
            for (int i = (p - 1) * linesPerPage; i < p * linesPerPage; ++i)
                sheet.Add(Band(text.lines.LineOrEmpty(i), start, width));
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
    QFont font("Courier New", 8);
    font.setStyleHint(QFont::Monospace);
    QFontMetrics metrics(font, &printer);
    const int lineHeight = std::max(1, metrics.height());
    const int pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    return std::max(1, pageHeight / lineHeight - 4);
}

Status PrintSheetsTo(QPrinter& printer, const std::vector<StringList>& sheets) {
    QPainter painter;
    if (!painter.begin(&printer)) return Status::Error("Unable to start the print job");
    QFont font("Courier New", 8);
    font.setStyleHint(QFont::Monospace);
    painter.setFont(font);
    const int lineHeight = std::max(1, painter.fontMetrics().height());
    for (size_t s = 0; s < sheets.size(); ++s) {
        if (s > 0 && !printer.newPage()) {
            painter.end();
            return Status::Error("The printer refused a new page");
        }
        int i = 0;
        for (const std::string& line : sheets[s]) {
            painter.drawText(20, (i + 1) * lineHeight, QString::fromStdString(line));
            ++i;
        }
    }
    if (!painter.end()) return Status::Error("The print job failed");
    return Status::Ok();
}
