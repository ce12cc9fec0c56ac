#include "sqlwindow/datagraphlogic.h"

#include <algorithm>
#include <cmath>

#include "platform/text/strings.h"
#include "sqlwindow/completion.h"

namespace {

// The lists keep one value per line: a line break inside a value would shift every label after it.
std::string OneLine(const std::string& value) {
    std::string out = value;
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}
}  // namespace

void FillGraphLists(const std::vector<ScriptResultSet>& sets, GraphQueryFor mode, GraphLines& x,
                    GraphLines& y) {
    for (size_t s = 0; s < sets.size(); ++s) {
        for (size_t r = 0; r < sets[s].rows.size(); ++r) {
            const std::vector<ScriptCell>& row = sets[s].rows[r];
            const std::string first = row.empty() ? std::string() : OneLine(row[0].text);
            const bool marker = s > 0 && r == 0;
            if (mode == GraphQueryFor::Y) {
                if (marker) y.push_back(GraphLine::SetMark());
                y.push_back(row.empty() || row[0].null ? std::string() : first);
                continue;
            }
            if (marker) x.push_back(GraphLine::SetMark());
            x.push_back(first);
            if (mode == GraphQueryFor::XY) {
                if (marker) y.push_back(GraphLine::SetMark());
                y.push_back(row.size() > 1 && !row[1].null ? OneLine(row[1].text) : std::string());
            }
        }
    }
}

GraphSeriesKind GraphKindOf(const std::string& graphType) {
    if (graphType == "Bar") return GraphSeriesKind::Bar;
    if (graphType == "Pie") return GraphSeriesKind::Pie;
    if (graphType == "FastLine") return GraphSeriesKind::FastLine;
    return GraphSeriesKind::Line;
}

unsigned GraphSeriesColour(int series) {
    static const unsigned colours[] = {0xFF0000, 0x008000, 0x0000FF, 0x008080,
                                       0x800000, 0x000000, 0x808080, 0xC0C0C0};
    return colours[series % 8];
}

GraphContents ChartContents(const GraphLines& x, const GraphLines& y, const std::string& graphType) {
    GraphContents contents;
    size_t at = 0;
    int n = 0;
    while (at < x.size()) {
        size_t end = at;
        while (end < x.size() && !x[end].mark) ++end;
        GraphSeries series;
        series.kind = GraphKindOf(graphType);
        series.colour = GraphSeriesColour(n);
        for (size_t k = at; k < end; ++k) {
            const std::string text = k < y.size() && !y[k].mark ? y[k].text : std::string();
            GraphPoint point{static_cast<int>(k - at), 0, x[k].text};
            if (Trim(text).empty()) {
                point.gap = true;
            } else {
                try {
                    point.y = StrToFloat(text);
                } catch (const std::exception& e) {
                    if (contents.error.empty()) contents.error = e.what();
                    point.gap = true;
                }
            }
            series.points.push_back(std::move(point));
        }
        if (series.kind == GraphSeriesKind::Pie) {
            const auto below = std::find_if(series.points.begin(), series.points.end(),
                                            [](const GraphPoint& p) { return !p.gap && p.y < 0; });
            if (below != series.points.end()) {
                if (contents.refusal.empty())
                    contents.refusal =
                        "A pie shows shares of a whole and cannot show values below zero: \"" +
                        below->label + "\" is " + FloatToStr(below->y) + " in result set " +
                        std::to_string(n + 1) + ". Draw it as lines or bars.";
                series.points.clear();
            }
        }
        contents.series.push_back(std::move(series));
        at = end + 1;
        ++n;
    }
    return contents;
}

GraphRange GraphValueRange(const GraphContents& contents) {
    bool any = false, bars = false;
    double low = 0, high = 0;
    for (const GraphSeries& s : contents.series) {
        if (s.kind == GraphSeriesKind::Pie) continue;
        bars |= s.kind == GraphSeriesKind::Bar;
        for (const GraphPoint& p : s.points) {
            if (p.gap) continue;
            low = any ? std::min(low, p.y) : p.y;
            high = any ? std::max(high, p.y) : p.y;
            any = true;
        }
    }
    if (!any) return {};
    if (bars) {
        low = std::min(low, 0.0);
        high = std::max(high, 0.0);
    }
    const double span = high - low;
    if (span == 0) {
        if (bars) return {};
        const double margin = high != 0 ? std::abs(high) / 10 : 1;
        return {low - margin, high + margin};
    }
    // A bar's base stays on the axis's edge.
    const double margin = span / 20;
    return {bars && low == 0 ? 0 : low - margin, bars && high == 0 ? 0 : high + margin};
}

std::vector<GraphAxisLabel> GraphAxisLabels(const GraphContents& contents, size_t most) {
    const GraphSeries* longest = nullptr;
    for (const GraphSeries& s : contents.series)
        if (!longest || s.points.size() > longest->points.size()) longest = &s;
    std::vector<GraphAxisLabel> labels;
    if (!longest || longest->points.empty() || most == 0) return labels;
    const size_t n = longest->points.size();
    const size_t step = (n + most - 1) / most;
    for (size_t i = 0; i < n; i += step) labels.push_back({longest->points[i].x, longest->points[i].label});
    return labels;
}

PiePlace PiePlaceOf(int pie, int pies) {
    PiePlace place;
    const int n = std::max(pies, 1);
    place.horizontal = (pie + 0.5) / n;
    place.size = 0.9 / n;
    return place;
}

std::vector<PieSlice> PieSlicesOf(const GraphSeries& series, size_t most) {
    std::vector<size_t> drawn;
    drawn.reserve(series.points.size());
    for (size_t k = 0; k < series.points.size(); ++k)
        if (!series.points[k].gap) drawn.push_back(k);
    most = std::max<size_t>(most, 2);
    std::vector<PieSlice> slices;
    auto add = [&](std::string label, double value, size_t rows) {
        slices.push_back(
            {std::move(label), value, GraphSeriesColour(static_cast<int>(slices.size())), rows});
    };
    if (drawn.size() <= most) {
        for (size_t k : drawn) add(series.points[k].label, series.points[k].y, 1);
        return slices;
    }
    // The most - 1 largest values: a selection around the one that ranks last among them.
    std::vector<size_t> ranked = drawn;
    auto larger = [&](size_t a, size_t b) {
        const double ya = series.points[a].y, yb = series.points[b].y;
        return ya != yb ? ya > yb : a < b;
    };
    std::nth_element(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(most - 2), ranked.end(),
                     larger);
    const size_t last = ranked[most - 2];
    double rest = 0;
    for (size_t k : drawn) {
        if (k == last || larger(k, last))
            add(series.points[k].label, series.points[k].y, 1);
        else
            rest += series.points[k].y;
    }
    add("Other", rest, drawn.size() - (most - 1));
    return slices;
}

std::vector<std::string> GraphTableQuery(const std::string& typeCode, const std::string& word) {
    if (UpperCase(typeCode.substr(0, 3)) == "ORA")
        return {"select table_name from all_tables where table_name like " + QuotedStr(word + "%") +
                " order by 1"};
    return {"select name from sysobjects where name like " + QuotedStr(word + "%") + " order by 1"};
}

std::vector<std::string> GraphColumnQuery(const std::string& typeCode, int version,
                                          const std::string& owner, const std::string& table) {
    const std::string type = UpperCase(typeCode.substr(0, 3));
    if (type != "SYB" && type != "SQL" && type != "ORA") return {};
    std::vector<std::string> q = ColumnCompletionQuery(type, version, {owner, table});
    // Over ODBC: no client commands, and no terminator.
    std::vector<std::string> odbc;
    for (const std::string& line : q) {
        if (line == "set nocount on" || line == "set feed off" || line == "go") continue;
        odbc.push_back(line == "order by column_id;" ? "order by column_id" : line);
    }
    return odbc;
}
