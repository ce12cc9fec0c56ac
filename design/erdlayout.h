// The entity-relationship diagram's picture as plain data: where each box, header, row text, key
// icon, relationship line and legend item goes, in which colour, and how large the picture is. The
// painter only draws what this gives, so tests check the layout without pixels. The height comes
// from the boxes as placed, so nothing is clipped.
//
// Threading: pure; any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "design/erdbuild.h"

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct LayoutPoint {
    int x = 0, y = 0;
    bool operator==(const LayoutPoint&) const = default;
};

// A text whose top-left corner is at `at`, on an opaque background.
struct LayoutText {
    LayoutPoint at;
    std::string text;
    Rgb colour;
    Rgb background{255, 255, 255};
};

struct LayoutIcon {
    std::string name;  // "default", "rule", "index", "pk", "fk", "pkc", "fkc", "ukc", "cc"
    LayoutPoint at;
};

struct LayoutBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct LayoutLine {
    Rgb colour;
    std::vector<LayoutPoint> points;  // a polyline
};

// One row's anchor: its key (the column name, or name "->" type for Column+DataType), x and y.
struct LayoutAnchor {
    std::string key, type;
    int x = 0, y = 0;
};

struct DiagramLayout {
    int width = 1000;
    int height = 0;
    int fontPoints = 8;
    int pitch = 14;
    int offset = 7;
    std::vector<LayoutBox> boxes;
    std::vector<LayoutText> texts;  // headers and rows, in drawing order
    std::vector<LayoutIcon> icons;
    std::vector<LayoutLine> lines;
    std::vector<LayoutText> legend;
    std::vector<LayoutIcon> legendIcons;
    std::vector<LayoutAnchor> leftAnchors, rightAnchors;
};

struct LayoutOptions {
    DiagramBase base = DiagramBase::ColumnName;
    std::string objectType = "Table";
    bool oracle = false;
    bool highlightKeys = true;
};

// Blanks appended up to `width` characters; a longer text stays whole.
std::string PadToWidth(const std::string& text, size_t width);

// How far the relationship lines are: the phase's caption ("Setting RelationShip" for the lines
// from the left column, "Setting X RelationShip" for those from the right), the anchor reached and
// the anchors of the phase.
using LayoutProgress = std::function<void(const std::string& caption, int position, int count)>;

// Grows with the boxes, rows, markers and anchors, not with their products.
DiagramLayout LayoutDiagram(const DiagramModel& model, const LayoutOptions& options,
                            const LayoutProgress& progress = {});
