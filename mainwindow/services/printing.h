// Printing of results: the fixed-pitch print text of an editor's lines or a string grid (header,
// column bands for lines wider than the page, a grid's over-wide columns wrapped within their band),
// its cutting into sheets by page range and copies,
// and the drawing of the sheets on a printer (Qt PrintSupport; a PDF file in tests). Widths count
// characters (CharacterCount), not bytes, and no band is wider than the page, so every character
// of the text reaches a sheet.
//
// Threading: the text and sheet functions are pure; PrintSheets belongs to the user-interface thread.
#pragma once

#include <string>
#include <vector>

#include "platform/text/status.h"
#include "platform/text/stringlist.h"
#include "platform/ui/stringgrid.h"

class QPrinter;

struct PrintText {
    StringList lines;
    std::string header;
    // Widths in characters of the bands in which over-wide lines are printed on successive sheets
    // (the lead not counted); together they cover the widest line.
    std::vector<int> bands;
    int textWidth = 0;
    int pageWidth = 0;  // in characters; 0 when the sheets have no limit
    // The characters each line starts with that start every band after the first too (a grid's
    // row-number column), so each row on every sheet says which row it is; 0 for none.
    int lead = 0;
    // The widths the bands are packed from: the text's width, or the grid's columns.
    std::vector<int> spans;
    // The first lines that head every page (a grid's titles and their rule); 0 for an editor's.
    int headingLines = 0;
};

// Bands of at most pageWidth characters over the text's spans, the lead taking its room on every
// band after the first; a span wider than a band goes on over bands of its own.
void FitPrintText(PrintText& text, int pageWidth);

// 120 characters on a portrait page, 160 on a landscape one.
int PrintWidthOf(bool landscape);

// "     Server: " + data source + the database part (left out when the box is empty or the type
// code is "ORA") + "Printed On: " + stamp.
std::string PrintHeaderText(const std::string& dataSource, const std::string& database,
                            const std::string& typeCode, const std::string& stamp);

// A cell's text as printed: without trailing blanks, line breaks and tabs as blanks.
std::string PrintCellText(const std::string& text);
// " | " + the cell's printed text, padded with blanks to at least width characters.
void AppendPrintCell(std::string& line, const std::string& text, int width);

// Tab stops of printed editor lines, in characters.
inline constexpr int kPrintTabWidth = 8;
// A line with each tab turned into blanks up to the next stop (every kPrintTabWidth characters).
std::string ExpandPrintTabs(const std::string& line);

// An editor's lines, tabs expanded (ExpandPrintTabs): one band when they fit the page, else bands of
// the page width and the rest.
PrintText EditorPrintText(const StringList& lines, int pageWidth);
// A string grid, every column: a column is as wide as its title and its longest cell (never as wide
// as it happens to be on the screen). Bands hold whole columns and part only between cells: a column
// wider than a band is wrapped within it, its cells going on over the lines below theirs. Every band
// after the first starts with the row-number column. Any number of columns; a band is never empty.
// Laid out for `pageWidth`: a grid is laid out again for another page width, never re-banded.
PrintText GridPrintText(const StringGrid& grid, int pageWidth);

struct PrintRange {
    int from = 1;  // pages, 1-based, inclusive
    int to = 1;
    int copies = 1;
    bool collate = true;
};

// What the print dialog was answered with, read against the pages of the text as laid out after it
// (the dialog may change the paper, and with it the page count): all pages, the first page for a
// selection, or the pages asked for.
enum class PrintChoice { All, Selection, Pages };
PrintRange ChosenPrintRange(PrintChoice choice, int from, int to, int pages, int copies, bool collate);

// The sheets of a print: per copy, page and band, line 0 "Page: p/P " + header ("Page: p/P Band: b/B "
// when a page takes several bands), line 1 empty (or what of line 0 is past the page width), then the
// band's characters of the heading lines and of the page's lines.
std::vector<StringList> PrintSheets(const PrintText& text, int linesPerPage, const PrintRange& range);
// Pages of a text at the given lines per page, the heading lines on each, at least 1.
int PageCount(const PrintText& text, int linesPerPage);

// Lines per page of the printer in Courier New 8 points (the page height over the text height,
// less 4), at least 1.
int PrinterLinesPerPage(QPrinter& printer);
// The page width in characters: PrintWidthOf the printer's orientation, or fewer when that many do
// not fit into its printable width in the print font on that printer, measured with the widest
// character `lines` hold (a glyph another font supplies may be wider).
int PrinterPrintWidth(QPrinter& printer, const StringList& lines = {});
// Draws the sheets on the printer, a new page for each after the first, in Courier New 8 points.
Status PrintSheetsTo(QPrinter& printer, const std::vector<StringList>& sheets);
