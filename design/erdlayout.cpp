/*
 * Turns a diagram model into plain drawing data: rectangles, texts, icons, polylines and a legend,
 * each with its coordinates. Boxes go alternately to a left and a right column, each with its own
 * vertical cursor, and drawing a row also records an anchor for it. Once the boxes are placed, two
 * indexes over the anchors find rows with equal keys, and one pass per column links them. The
 * order matters: the font step is chosen before anything is placed, and the anchor lists must be
 * complete before they are indexed.
 */
#include "design/erdlayout.h"

#include <algorithm>
#include <unordered_map>

#include "platform/text/strings.h"

namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kMaroon{128, 0, 0};
constexpr Rgb kGreen{0, 128, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kAqua{0, 255, 255};
constexpr Rgb kOlive{128, 128, 0};
constexpr Rgb kFuchsia{255, 0, 255};
constexpr Rgb kLime{0, 255, 0};
constexpr Rgb kTeal{0, 128, 128};
constexpr Rgb kPurple{128, 0, 128};

// Title row of the first box in either column. The box edge starts 10 higher, at 80, which keeps
// it below the legend rows at 20, 40 and 55.
constexpr int kFirstRowY = 90;
constexpr int kBoxGap = 30;

struct Column {
    int left, right, anchorX;
};
// Left anchors sit inside the box, so the line code adds 80 to reach its right edge: 340 + 80 =
// 420. Right anchors are already on their box's left edge, 560.
constexpr Column kLeft{20, 420, 340};
constexpr Column kRight{560, 960, 560};

// The line colours in turn: the eighth line is maroon again.
class LineColours {
  public:
    Rgb Next() {
        static const Rgb cycle[] = {kMaroon, kGreen, kBlue, kAqua, kRed, kOlive, kBlack};
        Rgb c = cycle[counter_];
        counter_ = (counter_ + 1) % 7;
        return c;
    }

  private:
    int counter_ = 0;
};

// Anchors by key: the first of each key, and for each anchor the next one of its key.
struct AnchorIndex {
    // Walks backwards, so `later` holds the nearest following anchor of each key when anchor i is
    // reached, and the first anchor of each key at the end. With keys a, b, a: next[2] and next[1]
    // are kNone, next[0] is 2, and first maps a to 0.
    explicit AnchorIndex(const std::vector<LayoutAnchor>& anchors)
        : anchors(anchors), next(anchors.size()) {
        first.reserve(anchors.size());
        std::unordered_map<std::string, size_t> later;
        for (size_t i = anchors.size(); i-- > 0;) {
            auto it = later.find(anchors[i].key);
            next[i] = it == later.end() ? kNone : it->second;
            later[anchors[i].key] = i;
        }
        first = std::move(later);
    }
    const LayoutAnchor* First(const std::string& key) const {
        const auto it = first.find(key);
        return it == first.end() ? nullptr : &anchors[it->second];
    }
    // Null for the last anchor of a key. It does not wrap round to the first.
    const LayoutAnchor* After(size_t i) const { return next[i] == kNone ? nullptr : &anchors[next[i]]; }

    static constexpr size_t kNone = static_cast<size_t>(-1);
    // Only a reference, and First and After return pointers into it: the vector must outlive the
    // index and must not grow meanwhile.
    const std::vector<LayoutAnchor>& anchors;
    std::unordered_map<std::string, size_t> first;
    std::vector<size_t> next;
};

// The key markers of each (table, column) in model order; drawing a row takes its row's all.
class MarkerIndex {
  public:
    explicit MarkerIndex(const std::vector<KeyMarker>& markers) {
        for (const KeyMarker& m : markers) kinds_[Key(m.table, m.column)].push_back(m.kind);
    }
    // Moves the kinds out and erases the entry, so a second row with the same name in a box of the
    // same name gets no markers.
    std::vector<std::string> Take(const std::string& table, const std::string& column) {
        auto it = kinds_.find(Key(table, column));
        if (it == kinds_.end()) return {};
        std::vector<std::string> kinds = std::move(it->second);
        kinds_.erase(it);
        return kinds;
    }

  private:
    // Table names hold no NUL, so the pair cannot be mistaken for another.
    static std::string Key(const std::string& table, const std::string& column) {
        // The separator is built with a count because a "\0" literal would append nothing. It
        // keeps ("ab", "c") apart from ("a", "bc").
        return table + std::string(1, '\0') + column;
    }
    std::unordered_map<std::string, std::vector<std::string>> kinds_;
};

}  // namespace

// Counts bytes and never cuts: a text at or over the width comes back whole and pushes what
// follows to the right.
std::string PadToWidth(const std::string& text, size_t width) {
    if (text.size() >= width) return text;
    return text + std::string(width - text.size(), ' ');
}

DiagramLayout LayoutDiagram(const DiagramModel& model, const LayoutOptions& options,
                            const LayoutProgress& progress) {
    DiagramLayout out;
    // The font step follows the taller column, counted as the boxes are placed.
    int sideLines[2] = {0, 0};
    // Must split the boxes by i % 2 just as the placing loop does. The extra 1 is the title row.
    for (size_t i = 0; i < model.boxes.size(); ++i)
        sideLines[i % 2] += static_cast<int>(model.boxes[i].rows.size()) + 1;
    int n = std::max(sideLines[0], sideLines[1]);
    // Both limits are exclusive: 7000 lines keep the default sizes, 7001 to 9000 take the 6-point
    // step, and 9001 the 5-point one.
    if (n > 9000) {
        out.fontPoints = 5, out.pitch = 9, out.offset = 5;
    } else if (n > 7000) {
        out.fontPoints = 6, out.pitch = 10, out.offset = 6;
    }
    const int pitch = out.pitch;

    MarkerIndex markers(model.markers);  // drawing consumes them
    int cursor[2] = {kFirstRowY, kFirstRowY};
    Rgb lastColour = kBlack;
    for (size_t i = 0; i < model.boxes.size(); ++i) {
        const DiagramBox& box = model.boxes[i];
        const int side = static_cast<int>(i % 2);
        const Column& col = side == 0 ? kLeft : kRight;
        const int y = cursor[side];
        const int lines = static_cast<int>(box.rows.size()) + 1;
        // The box ends 5 below its last line and the next title is kBoxGap below that line, with
        // its edge 10 higher, so 30 - 5 - 10 = 15 stays free between boxes.
        out.boxes.push_back({col.left, y - 10, col.right, y + lines * pitch + 5});
        out.texts.push_back({{col.left + 5, y - 5}, " " + box.name + " ", kRed, kYellow});
        for (size_t r = 0; r < box.rows.size(); ++r) {
            const DiagramRow& row = box.rows[r];
            const int rowY = y + static_cast<int>(r + 1) * pitch;
            Rgb colour = kBlack;
            bool found = false;
            int slot = 0;
            // Slots run rightwards from the box edge, 16 apart. A null icon still uses up its
            // slot, so later icons shift.
            auto slotIcon = [&](const char* icon) {
                if (icon) out.icons.push_back({icon, {col.right + 16 * slot, rowY}});
                ++slot;
            };
            if (options.highlightKeys) {
                // Every marker adds its icon, but the row has one colour, so the last recognised
                // kind decides it: "PK" followed by "I1" gives a blue row.
                for (const std::string& kind : markers.Take(box.name, row.name)) {
                    found = true;
                    if (kind == "D") {
                        slotIcon("default"), colour = kFuchsia;
                    } else if (kind == "R") {
                        slotIcon("rule"), colour = kLime;
                    } else if (kind == "T") {
                        slotIcon(nullptr), colour = kTeal;
                    } else if (kind.size() > 1 && kind[0] == 'I') {
                        // The index number, "2" for "I2", goes beside the icon. It must be placed
                        // before slotIcon moves on to the next slot.
                        out.texts.push_back({{col.right + 16 * slot + 10, rowY}, kind.substr(1), kBlue});
                        slotIcon("index"), colour = kBlue;
                    } else if (kind == "PK") {
                        // Drawn inside the box, left of the row text, so it takes no slot.
                        out.icons.push_back({"pk", {col.left + 2, rowY}});
                        colour = kRed;
                    } else if (kind == "FK") {
                        slotIcon("fk"), colour = kMaroon;
                    } else if (kind == "PKC") {
                        slotIcon("pkc"), colour = kGreen;
                    } else if (kind == "FKC") {
                        slotIcon("fkc"), colour = kOlive;
                    } else if (kind == "UKC") {
                        slotIcon("ukc"), colour = kPurple;
                    } else if (kind == "CC") {
                        slotIcon("cc"), colour = kAqua;
                    } else {
                        slotIcon(nullptr);
                    }
                }
            }
            if (!found) colour = kBlack;
            lastColour = colour;
            std::string text =
                PadToWidth(row.name, 31) + PadToWidth(row.type, 15) + PadToWidth(row.nullability, 8);
            out.texts.push_back({{col.left + 20, rowY}, text, colour});
            // With the data type base, rows link only when name and type both agree: "id->int"
            // does not meet "id->bigint".
            std::string key =
                options.base == DiagramBase::ColumnDataType ? row.name + "->" + row.type : row.name;
            (side == 0 ? out.leftAnchors : out.rightAnchors).push_back({key, row.type, col.anchorX, rowY});
        }
        cursor[side] = y + lines * pitch + kBoxGap;
    }

    const int o = out.offset;
    // Built only now because adding anchors could move the vectors the indexes point into.
    const AnchorIndex left(out.leftAnchors), right(out.rightAnchors);
    auto report = [&progress](const char* caption, size_t position, size_t count) {
        if (progress) progress(caption, static_cast<int>(position), static_cast<int>(count));
    };
    LineColours colours;
    int k = 0;
    const size_t nLeft = out.leftAnchors.size(), nRight = out.rightAnchors.size();
    report("Setting RelationShip", 0, nLeft);
    for (size_t j = 0; j < nLeft; ++j) {
        const LayoutAnchor& a = out.leftAnchors[j];
        // A match across the columns wins. Only a key absent on the right is chained to its next
        // occurrence on the left, so three equal rows give two brackets.
        if (const LayoutAnchor* b = right.First(a.key)) {
            out.lines.push_back({colours.Next(), {{a.x + 80, a.y + o}, {b->x, b->y + o}}});
        } else if (const LayoutAnchor* b = left.After(j)) {
            ++k;
            // Each bracket gets its own lane, 5 further out: the first runs at 340 + 95 = 435,
            // which is 15 outside the box edge, the second at 440.
            int v = 90 + 5 * k;
            out.lines.push_back(
                {colours.Next(),
                 {{a.x + 80, a.y + o}, {a.x + v, a.y + o}, {b->x + v, b->y + o}, {b->x + 80, b->y + o}}});
        }
        report("Setting RelationShip", j + 1, nLeft);
    }
    if (nRight > 0) {
        colours = LineColours();
        k = 0;
        report("Setting X RelationShip", 0, nRight);
        // The first pass reached only the first right anchor of a key. This one links each right
        // anchor to the first left one, and chains right-only keys with brackets that step left
        // from 560: 555, 550.
        for (size_t j = 0; j < nRight; ++j) {
            const LayoutAnchor& a = out.rightAnchors[j];
            if (const LayoutAnchor* b = left.First(a.key)) {
                out.lines.push_back({colours.Next(), {{a.x, a.y + o}, {b->x + 80, b->y + o}}});
            } else if (const LayoutAnchor* b = right.After(j)) {
                ++k;
                out.lines.push_back(
                    {colours.Next(),
                     {{a.x, a.y + o}, {a.x - 5 * k, a.y + o}, {b->x - 5 * k, b->y + o}, {b->x, b->y + o}}});
            }
            report("Setting X RelationShip", j + 1, nRight);
        }
    }

    // These two captions take the colour of the last row drawn, black if there was none.
    out.legend.push_back(
        {{20, 20},
         "Number Of " + options.objectType + ": " + IntToStr(static_cast<long long>(model.boxes.size())),
         lastColour});
    out.legend.push_back({{190, 20}, "Legend: Line Colors ", lastColour});
    if (options.objectType == "Table") {
        out.legend.push_back({{20, 40}, "Green: PKConstraint", kGreen});
        out.legendIcons.push_back({"pkc", {160, 40}});
        out.legend.push_back({{220, 40}, "Olive: FKConsttraint", kOlive});
        out.legendIcons.push_back({"fkc", {370, 40}});
        out.legend.push_back({{420, 40}, "Purple: UKeyConstraint", kPurple});
        out.legendIcons.push_back({"ukc", {580, 40}});
        out.legend.push_back({{620, 40}, "Blue: Index", kBlue});
        out.legendIcons.push_back({"index", {710, 40}});
        if (!options.oracle) {
            out.legend.push_back({{20, 55}, "Fuchsia: Default", kFuchsia});
            out.legendIcons.push_back({"default", {140, 55}});
            out.legend.push_back({{220, 55}, "Lime: Rules", kLime});
            out.legendIcons.push_back({"rule", {310, 55}});
            out.legend.push_back({{420, 55}, "Red: PKey", kRed});
            out.legendIcons.push_back({"pk", {500, 55}});
            out.legend.push_back({{620, 55}, "Maroon: FKey", kMaroon});
            out.legendIcons.push_back({"fk", {720, 55}});
            out.legend.push_back({{820, 55}, "Teal: Identity", kTeal});
        }
    }
    // Tall enough for every box as placed (the last gap is the bottom margin) and for the legend.
    out.height = std::max({cursor[0], cursor[1], kFirstRowY});
    return out;
}
