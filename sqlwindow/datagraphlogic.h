// The data graph's logic: the value lists X and Y filled from a run's result sets (a mark between
// two sets, shown as "----"), the chart contents drawn from them per graph type, and its catalogue
// queries for the name lists, sent over ODBC.
//
// Threading: pure; any thread.
#pragma once

#include <string>
#include <vector>

#include "common/odbc/scriptrunner.h"

enum class GraphQueryFor { X, Y, XY };

// The text a mark between two result sets shows in a value list.
inline constexpr const char* kGraphSetMarkText = "----";

// One line of a value list: a value (empty for a NULL), or the mark between two result sets. The
// mark is told by its flag, never by its text: a row whose label is "----" is a value like any other.
struct GraphLine {
    std::string text;
    bool mark = false;
    GraphLine() = default;
    GraphLine(std::string value) : text(std::move(value)) {}  // a value
    GraphLine(const char* value) : text(value) {}
    static GraphLine SetMark() {
        GraphLine line(kGraphSetMarkText);
        line.mark = true;
        return line;
    }
    bool operator==(const GraphLine&) const = default;
};
using GraphLines = std::vector<GraphLine>;

// Appends the first column (X or Y) and, for XY, the second (Y) of every row, a line break inside a
// value turned into a blank and a NULL value into an empty line (no value, never the text "NULL");
// before the first row of every set after the first, a mark goes into each list that receives a
// value.
void FillGraphLists(const std::vector<ScriptResultSet>& sets, GraphQueryFor mode, GraphLines& x,
                    GraphLines& y);

// One series as the chart draws it.
enum class GraphSeriesKind { Line, FastLine, Bar, Pie };
struct GraphPoint {
    int x = 0;
    double y = 0;
    std::string label;
    bool gap = false;  // no value (NULL, or a text that is no number): nothing drawn at x
};
struct GraphSeries {
    GraphSeriesKind kind = GraphSeriesKind::Line;
    unsigned colour = 0;  // 0xRRGGBB
    std::vector<GraphPoint> points;
};
struct GraphContents {
    std::vector<GraphSeries> series;
    // The first Y that is no number, said once; it is a gap and the drawing goes on.
    std::string error;
    // A pie over values below zero, said once: a share of a sum of both signs means nothing, so
    // that set is drawn as no pie.
    std::string refusal;
};

// "Line", "Bar", "Pie", "FastLine"; any other text draws lines.
GraphSeriesKind GraphKindOf(const std::string& graphType);
// The eight series colours, then again from the first.
unsigned GraphSeriesColour(int series);
// One series per block of X (blocks split at the marks), points at 0, 1, ... labelled by X, one per
// line however often a label repeats, their height the Y line read with "." as the decimal point as
// it is, fractions kept. An empty Y (a NULL) is a gap; so is a text that is no finite number, the
// first of them named in `error`; the points and sets after a gap are drawn all the same. A pie of a
// set holding a value below zero has no points, `refusal` naming the first such value.
GraphContents ChartContents(const GraphLines& x, const GraphLines& y, const std::string& graphType);

// The value axis's range: from the lowest to the highest value drawn (gaps and pies left out), with
// a margin of a twentieth of the span on each side so that no point sits on the plot's edge; bars
// keep their base, 0, in the range. A span of 0 takes a margin of a tenth of the value (1 for 0);
// no value at all gives 0 to 1.
struct GraphRange {
    double low = 0, high = 1;
};
GraphRange GraphValueRange(const GraphContents& contents);

// The labels of the X axis, in one pass over the longest series: every point's label where at most
// `most` points are drawn, else every k-th point's (k the smallest that leaves at most `most`), so a
// long result keeps its points and a readable axis. Labels may repeat.
struct GraphAxisLabel {
    int at = 0;
    std::string text;
};
std::vector<GraphAxisLabel> GraphAxisLabels(const GraphContents& contents, size_t most);

// Where pie `pie` of `pies` goes in the chart (fractions of its width), side by side, none over
// another.
struct PiePlace {
    double horizontal = 0.5;
    double size = 0.9;
};
PiePlace PiePlaceOf(int pie, int pies);

// The slices of a pie series, gaps left out, each in the colour of its place so that neighbours
// differ. A series of more than `most` values keeps its `most` - 1 largest in the order of their
// rows (an earlier row before a later one of the same value) and one last slice "Other" holding
// the sum of the rest, so a pie of 50,000 rows is drawn as one of `most`; one pass and a
// selection, never a sort of the rows.
struct PieSlice {
    std::string label;
    double value = 0;
    unsigned colour = 0;  // 0xRRGGBB
    size_t rows = 1;      // the rows the slice stands for
};
constexpr size_t kMostPieSlices = 24;
std::vector<PieSlice> PieSlicesOf(const GraphSeries& series, size_t most = kMostPieSlices);

// The name lists' catalogue queries over ODBC, names as literals with quotes doubled.
std::vector<std::string> GraphTableQuery(const std::string& typeCode, const std::string& word);
std::vector<std::string> GraphColumnQuery(const std::string& typeCode, int version,
                                          const std::string& owner, const std::string& table);
