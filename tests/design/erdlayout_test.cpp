// The diagram's layout (boxes, anchors, lines, icons, legend, size) and the painted picture at a
// few known pixels.
#include "design/erdlayout.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include "design/erdwindow.h"

namespace {

DiagramBox Box(const std::string& name, const std::vector<std::string>& columns,
               const std::string& type = "int") {
    DiagramBox b;
    b.name = name;
    for (const std::string& c : columns) b.rows.push_back({c, type, "NOT NULL"});
    return b;
}

// Returns the first text, in layout order, that begins with the prefix, or null. The pointer leads
// into l.texts, so the layout must be a named object that outlives it, not a temporary.
const LayoutText* FindText(const DiagramLayout& l, const std::string& prefix) {
    for (const LayoutText& t : l.texts)
        if (t.text.rfind(prefix, 0) == 0) return &t;
    return nullptr;
}

}  // namespace

TEST(DiagramLayout, BoxesAlternateAndTheHeightHoldsThem) {
    DiagramModel model;
    model.boxes = {Box("orders", {"order_id", "cust_id"}), Box("customer", {"cust_id"}),
                   Box("items", {"order_id"})};
    DiagramLayout l = LayoutDiagram(model, {});
    ASSERT_EQ(l.boxes.size(), 3u);
    // Left column 20..420 from y 90, right 560..960; 14 px a row.
    EXPECT_EQ(l.boxes[0].left, 20);
    EXPECT_EQ(l.boxes[0].top, 80);
    // Three text lines, the header and two columns: 90 + 42 + 5 = 137.
    EXPECT_EQ(l.boxes[0].bottom, 90 + 3 * 14 + 5);
    EXPECT_EQ(l.boxes[1].left, 560);
    EXPECT_EQ(l.boxes[1].right, 960);
    EXPECT_EQ(l.boxes[1].top, 80);
    // The third box goes under the first, 30 px after its last row's line.
    EXPECT_EQ(l.boxes[2].top, 90 + 3 * 14 + 30 - 10);
    EXPECT_GE(l.height, l.boxes[2].bottom);
    EXPECT_EQ(l.width, 1000);
    // The leading space singles out the header, because the row texts start with the column name
    // itself.
    const LayoutText* header = FindText(l, " orders ");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->at, (LayoutPoint{25, 85}));
    EXPECT_EQ(header->colour, (Rgb{255, 0, 0}));
    EXPECT_EQ(header->background, (Rgb{255, 255, 0}));
    // Row text padded to 31, 15 and 8 characters.
    const LayoutText* row = FindText(l, "order_id");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text, PadToWidth("order_id", 31) + PadToWidth("int", 15) + "NOT NULL");
    // The header line counts from y 90, so the first column row is one pitch lower: 90 + 14 = 104.
    EXPECT_EQ(row->at, (LayoutPoint{40, 104}));
    // The left column stacks two boxes, whose two rows and one row give three anchors.
    ASSERT_EQ(l.leftAnchors.size(), 3u);
    EXPECT_EQ(l.leftAnchors[0].x, 340);
    EXPECT_EQ(l.rightAnchors[0].x, 560);
}

TEST(DiagramLayout, LinesAcrossAndWithinColumns) {
    DiagramModel model;
    model.boxes = {Box("orders", {"order_id", "cust_id"}), Box("customer", {"cust_id"}),
                   Box("items", {"order_id"})};
    DiagramLayout l = LayoutDiagram(model, {});
    // order_id brackets within the left column (430 + 5 for the first), cust_id joins across, and
    // again from the right column's side.
    ASSERT_EQ(l.lines.size(), 3u);
    // A line meets a row at half its 14 px height. In orders, order_id is at 104 + 7 = 111. The
    // items header starts at 90 + 42 + 30 = 162, so its row is at 176 and the line ends at 183.
    EXPECT_EQ(l.lines[0].points,
              (std::vector<LayoutPoint>{{420, 111}, {435, 111}, {435, 183}, {420, 183}}));
    EXPECT_EQ(l.lines[0].colour, (Rgb{128, 0, 0}));
    // cust_id is the second row of orders, 118 + 7 = 125, and the first of customer, 104 + 7 =
    // 111, hence the slant.
    EXPECT_EQ(l.lines[1].points, (std::vector<LayoutPoint>{{420, 125}, {560, 111}}));
    EXPECT_EQ(l.lines[1].colour, (Rgb{0, 128, 0}));
    // The same join with its ends swapped, and a colour of its own: the line from the right side
    // starts again at maroon although the one before it is green.
    EXPECT_EQ(l.lines[2].points, (std::vector<LayoutPoint>{{560, 111}, {420, 125}}));
    EXPECT_EQ(l.lines[2].colour, (Rgb{128, 0, 0}));
    // Column+DataType matches on name and type.
    model.boxes[1] = Box("customer", {"cust_id"}, "char(8)");
    LayoutOptions options;
    options.base = DiagramBase::ColumnDataType;
    DiagramLayout typed = LayoutDiagram(model, options);
    // cust_id is now int on one side and char(8) on the other, so both of its lines go. order_id
    // is int in both left boxes and keeps its bracket.
    ASSERT_EQ(typed.lines.size(), 1u);
    EXPECT_EQ(typed.leftAnchors[0].key, "order_id->int");
}

TEST(DiagramLayout, RelationshipPhasesReportTheirCaptions) {
    DiagramModel model;
    model.boxes = {Box("orders", {"order_id", "cust_id"}), Box("customer", {"cust_id"}),
                   Box("items", {"order_id"})};
    std::vector<std::string> captions;
    std::vector<std::pair<int, int>> ends;
    LayoutDiagram(model, {}, [&](const std::string& caption, int position, int count) {
        // The callback can repeat a caption as the position advances, so only a change of caption
        // is recorded.
        if (captions.empty() || captions.back() != caption) captions.push_back(caption);
        if (position == count) ends.emplace_back(position, count);
    });
    EXPECT_EQ(captions, (std::vector<std::string>{"Setting RelationShip", "Setting X RelationShip"}));
    // Each phase runs up to its own count: three rows on the left, one on the right.
    EXPECT_EQ(ends, (std::vector<std::pair<int, int>>{{3, 3}, {1, 1}}));
    // A single box: the left phase only.
    model.boxes.resize(1);
    // The callback captures this vector by reference, so captions of the first run would otherwise
    // mix with the second.
    captions.clear();
    LayoutDiagram(model, {}, [&](const std::string& caption, int, int) {
        if (captions.empty() || captions.back() != caption) captions.push_back(caption);
    });
    EXPECT_EQ(captions, std::vector<std::string>{"Setting RelationShip"});
}

TEST(DiagramLayout, KeyIconsSlotsAndColours) {
    DiagramModel model;
    model.boxes = {Box("orders", {"order_id", "note", "cust_id"})};
    // Eight markers give six icons: T has none, and the last marker names a table without a box.
    // PKC stands apart from PK to show that icons come out row by row, not in marker order.
    model.markers = {{"orders", "order_id", "T"},   {"orders", "order_id", "PK"},
                     {"orders", "note", "D"},       {"orders", "note", "R"},
                     {"orders", "cust_id", "I2"},   {"orders", "cust_id", "FKC"},
                     {"orders", "order_id", "PKC"}, {"other", "cust_id", "I1"}};
    DiagramLayout l = LayoutDiagram(model, {});
    std::vector<std::pair<std::string, LayoutPoint>> icons;
    for (const LayoutIcon& i : l.icons) icons.push_back({i.name, i.at});
    const std::vector<std::pair<std::string, LayoutPoint>> expected = {
        {"pk", {22, 104}},    {"pkc", {436, 104}},   {"default", {420, 118}},
        {"rule", {436, 118}}, {"index", {420, 132}}, {"fkc", {436, 132}}};
    EXPECT_EQ(icons, expected);
    // The row takes the colour of its last kind: order_id green (PKC), note lime, cust_id olive.
    EXPECT_EQ(FindText(l, "order_id")->colour, (Rgb{0, 128, 0}));
    EXPECT_EQ(FindText(l, "note")->colour, (Rgb{0, 255, 0}));
    EXPECT_EQ(FindText(l, "cust_id")->colour, (Rgb{128, 128, 0}));
    const LayoutText* number = FindText(l, "2");
    ASSERT_NE(number, nullptr);
    // The digit of I2 is a text of its own, 10 px right of the index icon at 420 and on the same
    // row.
    EXPECT_EQ(number->at, (LayoutPoint{430, 132}));
    // Without highlighting every row is black.
    LayoutOptions plain;
    plain.highlightKeys = false;
    DiagramLayout black = LayoutDiagram(model, plain);
    // The markers are still in the model; the option alone drops both icons and colours.
    EXPECT_TRUE(black.icons.empty());
    EXPECT_EQ(FindText(black, "order_id")->colour, (Rgb{0, 0, 0}));
}

TEST(DiagramLayout, LegendByObjectTypeAndServer) {
    DiagramModel model;
    model.boxes = {Box("t", {"a"})};
    DiagramLayout tables = LayoutDiagram(model, {});
    ASSERT_EQ(tables.legend.size(), 11u);
    EXPECT_EQ(tables.legend[0].text, "Number Of Table: 1");
    EXPECT_EQ(tables.legend[3].text, "Olive: FKConsttraint");
    EXPECT_EQ(tables.legend[3].at, (LayoutPoint{220, 40}));
    LayoutOptions oracle;
    oracle.oracle = true;
    // The legend's length depends on the options: 11 entries by default, 6 for Oracle, 2 for
    // views.
    EXPECT_EQ(LayoutDiagram(model, oracle).legend.size(), 6u);
    LayoutOptions views;
    views.objectType = "View";
    DiagramLayout v = LayoutDiagram(model, views);
    ASSERT_EQ(v.legend.size(), 2u);
    EXPECT_EQ(v.legend[0].text, "Number Of View: 1");
    // Nothing to draw: the legend alone on a picture of the first row's height.
    DiagramLayout empty = LayoutDiagram(DiagramModel{}, {});
    EXPECT_TRUE(empty.boxes.empty());
    EXPECT_EQ(empty.legend[0].text, "Number Of Table: 0");
    EXPECT_GE(empty.height, 70);
}

TEST(DiagramLayout, FontStepsFollowTheTallerColumn) {
    DiagramModel model;
    model.boxes = {Box("big", std::vector<std::string>(7500, "c"))};
    DiagramLayout l = LayoutDiagram(model, {});
    EXPECT_EQ(l.fontPoints, 6);
    EXPECT_EQ(l.pitch, 10);
    // 7501 lines are the header plus 7500 rows: 90 + 75010 = 75100 px, against 105104 at the usual
    // pitch of 14.
    EXPECT_GE(l.height, 90 + 7501 * 10);
    model.boxes = {Box("big", std::vector<std::string>(9500, "c"))};
    EXPECT_EQ(LayoutDiagram(model, {}).fontPoints, 5);
}

TEST(DiagramPicture, PixelsAtKnownPoints) {
    // Qt keeps a reference to argc, so it is declared before the application and outlives it.
    int argc = 0;
    // Drawing text on a QImage needs a QGuiApplication, so it must exist before PaintDiagram runs.
    QGuiApplication app(argc, nullptr);
    DiagramModel model;
    model.boxes = {Box("orders", {"cust_id"}), Box("customer", {"cust_id"})};
    model.markers = {{"orders", "cust_id", "I1"}};
    DiagramLayout l = LayoutDiagram(model, {});
    QImage image = PaintDiagram(l);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(1000, l.height));
    EXPECT_EQ(image.pixelColor(20, 80), QColor(Qt::black));        // box corner
    EXPECT_EQ(image.pixelColor(200, 100), QColor(Qt::white));      // inside the box
    // Both cust_id rows are first in their boxes, so the line is level at y 111, and x 490 is
    // halfway between 420 and 560.
    EXPECT_EQ(image.pixelColor(490, 104 + 7), QColor(128, 0, 0));  // the maroon line between the boxes
    EXPECT_EQ(image.pixelColor(26, 86), QColor(255, 255, 0));      // header background
    // The index icon sits at the right edge of the left box.
    QImage icon = DiagramIcon("index");
    ASSERT_EQ(icon.size(), QSize(16, 16));
    EXPECT_EQ(image.pixelColor(420 + 2, 104 + 5), icon.pixelColor(2, 5));
    // Fixing the icon's own colour keeps the comparison above from passing on two blank pixels.
    EXPECT_EQ(icon.pixelColor(2, 5), QColor(0, 0, 255));
}
