/*
 * Turns UTF-8 text and formatted paragraphs into a small RTF dialect and reads that dialect, or
 * RTF from elsewhere, back. Both writers send their text through AppendEscapedLine, which leaves
 * pure ASCII in the output. Reading starts with IsRtf: RTF goes to an RtfReader, which walks the
 * text once, keeps the current formatting in a state that braces save and restore, and gathers
 * characters into runs and paragraphs; other text is split into lines by StringList. A reader
 * serves one pass over one text, and font and colour tables must come before the runs that use
 * them, because names and colours are looked up as each character arrives.
 */
#include "platform/text/rtf.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/text/textformat.h"

namespace {

const char* const kHeader =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs20\r\n";

// Windows-1252 for the bytes 0x80..0x9F; the rest of the upper half is Latin-1.
const char32_t kCp1252High[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                  0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// Bytes outside 0x80..0x9F are their own code points: 0x80 gives U+20AC, while 0xE9 stays U+00E9.
char32_t FromCp1252(unsigned char b) { return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : b; }

void AppendUnicode(std::string& out, char32_t cp) {
    auto one = [&out](unsigned unit) {
        out += "\\u" + std::to_string(static_cast<int16_t>(static_cast<uint16_t>(unit))) + "?";
    };
    if (cp >= 0x10000) {
        cp -= 0x10000;
        one(0xD800 + (cp >> 10));
        one(0xDC00 + (cp & 0x3FF));
    } else {
        one(cp);
    }
}

// Appends to `out` and adds no closing \par, so it serves for whole lines, for the text inside a
// run's group and for font names alike. One-byte cases share the ++p at the end of the loop; the
// multi-byte case advances by its own length and skips it.
void AppendEscapedLine(std::string& out, const std::string& line) {
    for (size_t p = 0; p < line.size();) {
        auto b = static_cast<unsigned char>(line[p]);
        if (b == '\\' || b == '{' || b == '}') {
            out += '\\';
            out += static_cast<char>(b);
        } else if (b == '\t') {
            // The space ends the control word and is swallowed by a reader; without it a following
            // letter would become part of the word.
            out += "\\tab ";
        } else if (b == '\n' || b == '\r') {
            // A line break held inside one entry becomes a paragraph of its own.
            if (b == '\r' && p + 1 < line.size() && line[p + 1] == '\n') ++p;
            out += "\\par\r\n";
        } else if (b < 0x20) {
            // Four characters and the terminating zero, as in \'01, fit the buffer.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\'%02x", b);
            out += hex;
        } else if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            char32_t cp = 0;
            // A length of 0 means that no valid sequence starts here. One byte is then consumed,
            // so the loop still moves on and decoding resumes at the next byte.
            size_t len = DecodeUtf8(line, p, cp);
            if (len == 0) {
                // Not UTF-8: take the byte as the 8-bit text of old files.
                cp = FromCp1252(b);
                len = 1;
            }
            AppendUnicode(out, cp);
            p += len;
            continue;
        }
        ++p;
    }
}

// Reads the text and the formatting RtfParagraph keeps; font and colour tables are read to name
// the runs' fonts and colours, every other destination is skipped.
class RtfReader {
  public:
    // Keeps a reference to the text, which must outlive the reader.
    explicit RtfReader(const std::string& text) : s_(text) {}

    // Dispatches on one character at a time: braces save and restore the state, a backslash starts
    // a control, raw line breaks mean nothing in RTF, and the rest is text. Unclosed groups at the
    // end are tolerated.
    std::vector<RtfParagraph> Read() {
        while (p_ < s_.size()) {
            char c = s_[p_];
            if (c == '{') {
                groups_.push_back(state_);
                ++p_;
            } else if (c == '}') {
                // A closing brace without an opening one is ignored, which keeps back() and
                // pop_back() off an empty stack.
                if (!groups_.empty()) {
                    // Closing a font's own group inside the table completes an entry that lacked
                    // its ";". This has to happen before the state is restored, as the destination
                    // being left decides it.
                    if (state_.dest == Dest::FontTable && groups_.back().dest == Dest::FontTable)
                        CommitFont();
                    state_ = groups_.back();
                    groups_.pop_back();
                }
                ++p_;
            } else if (c == '\\') {
                ++p_;
                ControlSymbolOrWord();
            } else if (c == '\r' || c == '\n') {
                ++p_;
            } else {
                Emit(static_cast<unsigned char>(c));
                ++p_;
            }
        }
        FlushPending();
        // Text after the last \par still forms a paragraph; a document that ends in \par gets no
        // extra empty one.
        if (!paragraph_.runs.empty()) EndParagraph();
        return paragraphs_;
    }

  private:
    // Where characters go. The destination is part of State, so closing a group returns to the
    // enclosing group's destination.
    enum class Dest { Text, FontTable, ColourTable, Skip };

    // All that a group scopes: "{" pushes a copy and "}" brings it back, so a \b inside braces
    // ends with them. The character defaults match those of RtfRun, and \plain returns to them.
    struct State {
        Dest dest = Dest::Text;
        int uc = 1;
        int font = -1;  // -1: the default font
        int halfPoints = 24;
        bool bold = false, italic = false, underline = false, strike = false;
        int colour = 0;  // index in the colour table, 0 automatic
        RtfAlign align = RtfAlign::Left;
        int firstIndent = 0, leftIndent = 0, rightIndent = 0;
    };

    // Entered with p_ just past the backslash. A non-letter is a one-character symbol; letters
    // form a word with an optional signed number.
    void ControlSymbolOrWord() {
        if (p_ >= s_.size()) return;
        char c = s_[p_];
        if (!IsLetter(c)) {
            ++p_;
            if (c == '\'') {
                Hex();
            } else if (c == '*') {
                // \* marks a destination that a reader may ignore. The rest of the group is
                // skipped, and \fonttbl or \colortbl inside it cannot switch the skipping off.
                state_.dest = Dest::Skip;
            } else if (c == '~') {
                Text(0xA0);
            } else if (c == '_') {
                Text('-');
            } else if (c == '\\' || c == '{' || c == '}') {
                Text(static_cast<unsigned char>(c));
            } else if (c == '\r' || c == '\n') {
                // A backslash directly before a line break counts as \par.
                NewLine();
            }
            return;
        }
        std::string word;
        while (p_ < s_.size() && IsLetter(s_[p_])) word += s_[p_++];
        bool hasArg = false;
        long arg = 0;
        bool negative = p_ < s_.size() && s_[p_] == '-';
        if (negative) ++p_;
        while (p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '9') {
            hasArg = true;
            // Further digits are consumed but no longer added once the value reaches a million, so
            // it stays below ten million and cannot overflow.
            if (arg < 1000000) arg = arg * 10 + (s_[p_] - '0');
            ++p_;
        }
        if (negative) arg = -arg;
        // One space after a word is its delimiter and not text; a second space is text.
        if (p_ < s_.size() && s_[p_] == ' ') ++p_;
        Word(word, hasArg, arg);
    }

    // Formatting words; a toggle without argument or with one other than 0 turns it on.
    bool Format(const std::string& w, bool hasArg, long arg) {
        // So \b and \b1 switch bold on and \b0 switches it off.
        const bool on = !hasArg || arg != 0;
        const int value = static_cast<int>(arg);
        State& st = state_;
        if (w == "plain") {
            const State fresh;
            st.font = fresh.font;
            st.halfPoints = fresh.halfPoints;
            st.bold = st.italic = st.underline = st.strike = false;
            st.colour = 0;
        } else if (w == "pard") {
            st.align = RtfAlign::Left;
            st.firstIndent = st.leftIndent = st.rightIndent = 0;
        } else if (w == "b") {
            st.bold = on;
        } else if (w == "i") {
            st.italic = on;
        } else if (w == "ul") {
            st.underline = on;
        } else if (w == "ulnone") {
            st.underline = false;
        } else if (w == "strike") {
            st.strike = on;
        } else if (w == "fs") {
            st.halfPoints = hasArg && value > 0 ? value : 24;
        } else if (w == "cf") {
            st.colour = value;
        } else if (w == "ql") {
            st.align = RtfAlign::Left;
        } else if (w == "qc") {
            st.align = RtfAlign::Center;
        } else if (w == "qr") {
            st.align = RtfAlign::Right;
        } else if (w == "qj") {
            st.align = RtfAlign::Justify;
        } else if (w == "fi") {
            st.firstIndent = value;
        } else if (w == "li") {
            st.leftIndent = value;
        } else if (w == "ri") {
            st.rightIndent = value;
        } else {
            return false;
        }
        return true;
    }

    // Handles the words that produce text, change the destination or fill a table, and passes the
    // rest to Format, where an unknown word has no effect. The table checks come first because \f
    // means a new entry inside the font table and a font choice elsewhere.
    void Word(const std::string& w, bool hasArg, long arg) {
        if (state_.dest == Dest::FontTable && w == "f") {
            // The next \f also ends the previous entry, for tables that do not put each font in a
            // group.
            CommitFont();
            fontIndex_ = static_cast<int>(arg);
            return;
        }
        // Inside the colour table other words are dropped, so they cannot alter the formatting.
        if (state_.dest == Dest::ColourTable) {
            if (w == "red") colourPart(16, arg);
            if (w == "green") colourPart(8, arg);
            if (w == "blue") colourPart(0, arg);
            return;
        }
        if (w == "f") {
            state_.font = static_cast<int>(arg);
        } else if (w == "deff") {
            defaultFont_ = static_cast<int>(arg);
        } else if (w == "par" || w == "line" || w == "sect" || w == "page") {
            NewLine();
        } else if (w == "tab") {
            Text('\t');
        } else if (w == "u") {
            Unicode(static_cast<uint16_t>(static_cast<int16_t>(arg)));
            skipFallback_ = state_.uc;
        } else if (w == "uc") {
            state_.uc = hasArg ? static_cast<int>(arg) : 1;
        } else if (w == "emdash") {
            Text(0x2014);
        } else if (w == "endash") {
            Text(0x2013);
        } else if (w == "lquote") {
            Text(0x2018);
        } else if (w == "rquote") {
            Text(0x2019);
        } else if (w == "ldblquote") {
            Text(0x201C);
        } else if (w == "rdblquote") {
            Text(0x201D);
        } else if (w == "bullet") {
            Text(0x2022);
        } else if (w == "fonttbl") {
            if (state_.dest != Dest::Skip) state_.dest = Dest::FontTable;
        } else if (w == "colortbl") {
            if (state_.dest != Dest::Skip) state_.dest = Dest::ColourTable;
            colourSet_ = false;
            colourValue_ = 0;
        } else if (w == "stylesheet" || w == "info" || w == "pict" || w == "header" || w == "footer" ||
                   w == "object" || w == "listtable" || w == "listoverridetable" || w == "generator" ||
                   w == "falt" || w == "panose") {
            state_.dest = Dest::Skip;
        } else {
            Format(w, hasArg, arg);
        }
    }

    // Puts one component in its byte of 0xRRGGBB: \red255\green128\blue0 adds up to 0xFF8000. The
    // flag tells black, whose value is also 0, from an entry without components.
    void colourPart(int shift, long value) {
        colourValue_ |= (static_cast<int32_t>(value) & 0xFF) << shift;
        colourSet_ = true;
    }

    void Hex() {
        int value = 0;
        int digits = 0;
        while (digits < 2 && p_ < s_.size()) {
            char h = s_[p_];
            int d = h >= '0' && h <= '9'   ? h - '0'
                    : h >= 'a' && h <= 'f' ? h - 'a' + 10
                    : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                           : -1;
            if (d < 0) break;
            value = value * 16 + d;
            ++digits;
            ++p_;
        }
        Emit(static_cast<unsigned char>(value));
    }

    // A character of the text: either the fallback of a preceding \u, or text proper.
    void Emit(unsigned char b) {
        if (skipFallback_ > 0) {
            --skipFallback_;
            return;
        }
        Text(FromCp1252(b));
    }

    void Unicode(uint16_t unit) {
        if (state_.dest == Dest::Skip) return;
        if (unit >= 0xD800 && unit < 0xDC00) {
            highSurrogate_ = unit;
            return;
        }
        if (unit >= 0xDC00 && unit < 0xE000) {
            if (highSurrogate_ != 0) Put(0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00));
            highSurrogate_ = 0;
            return;
        }
        FlushPending();
        Put(unit);
    }

    void Text(char32_t cp) {
        skipFallback_ = 0;
        if (state_.dest == Dest::Skip) return;
        FlushPending();
        Put(cp);
    }

    // A character into the destination in force: a run of the paragraph, a font name or the
    // colour table, whose entries end at ";".
    void Put(char32_t cp) {
        switch (state_.dest) {
            case Dest::Skip:
                return;
            case Dest::FontTable:
                if (cp == ';') {
                    CommitFont();
                } else {
                    AppendUtf8(fontName_, cp);
                }
                return;
            case Dest::ColourTable:
                if (cp == ';') {
                    // An entry without components, such as the empty first one, is stored as -1,
                    // the automatic colour. It still takes a place, since \cf counts entries from
                    // 0.
                    colours_.push_back(colourSet_ ? colourValue_ : -1);
                    colourSet_ = false;
                    colourValue_ = 0;
                }
                return;
            case Dest::Text:
                break;
        }
        RtfRun run = CurrentFormat();
        // A new run starts only when the format differs from the last one, so {\b a}{\b b} is read
        // as a single run.
        if (paragraph_.runs.empty() || !SameFormat(paragraph_.runs.back(), run))
            paragraph_.runs.push_back(run);
        AppendUtf8(paragraph_.runs.back().text, cp);
    }

    // Resolves table indexes to values, so runs stay meaningful without the tables. If an index
    // was defined twice the later font wins, and an undefined one leaves the name empty. Colour 0
    // or an index beyond the table leaves the run's automatic colour.
    RtfRun CurrentFormat() const {
        RtfRun r;
        const int f = state_.font >= 0 ? state_.font : defaultFont_;
        for (const auto& [index, name] : fonts_)
            if (index == f) r.font = name;
        r.halfPoints = state_.halfPoints;
        r.bold = state_.bold;
        r.italic = state_.italic;
        r.underline = state_.underline;
        r.strike = state_.strike;
        if (state_.colour > 0 && state_.colour < static_cast<int>(colours_.size()))
            r.colour = colours_[state_.colour];
        return r;
    }

    // Takes copies so that the text can be cleared; the defaulted == then compares the remaining
    // fields, including fields added to RtfRun later.
    static bool SameFormat(RtfRun a, RtfRun b) {
        a.text.clear();
        b.text.clear();
        return a == b;
    }

    // Stores the open entry, if there is one, without trailing spaces. An entry may meet this at
    // its ";", at its closing brace and at the next \f; fontIndex_ goes back to -1 the first time,
    // so it is stored once.
    void CommitFont() {
        if (fontIndex_ >= 0) {
            size_t end = fontName_.find_last_not_of(' ');
            fonts_.emplace_back(fontIndex_,
                                end == std::string::npos ? std::string() : fontName_.substr(0, end + 1));
        }
        fontIndex_ = -1;
        fontName_.clear();
    }

    void NewLine() {
        skipFallback_ = 0;
        // Line breaks inside tables and skipped destinations belong to no paragraph.
        if (state_.dest != Dest::Text) return;
        FlushPending();
        EndParagraph();
    }

    // A paragraph takes the paragraph formatting in force at its end.
    void EndParagraph() {
        paragraph_.align = state_.align;
        paragraph_.firstIndent = state_.firstIndent;
        paragraph_.leftIndent = state_.leftIndent;
        paragraph_.rightIndent = state_.rightIndent;
        paragraphs_.push_back(std::move(paragraph_));
        // Gives the next paragraph a known empty state after the move.
        paragraph_ = RtfParagraph();
    }

    // Forgets a high surrogate whose low half did not follow directly, so a later low half cannot
    // pair with it.
    void FlushPending() { highSurrogate_ = 0; }

    static bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    const std::string& s_;
    size_t p_ = 0;
    State state_;
    std::vector<State> groups_;
    int skipFallback_ = 0;
    uint16_t highSurrogate_ = 0;
    int defaultFont_ = 0;
    // Index and name pairs in table order; the indexes need not be consecutive.
    std::vector<std::pair<int, std::string>> fonts_;
    int fontIndex_ = -1;
    std::string fontName_;
    std::vector<int32_t> colours_;
    bool colourSet_ = false;
    int32_t colourValue_ = 0;
    RtfParagraph paragraph_;
    std::vector<RtfParagraph> paragraphs_;
};

// Looks at the opening characters alone, so a true result does not mean that the rest is well
// formed. p cannot pass the end, and on blank or empty text the comparison is simply unequal.
bool IsRtf(const std::string& text) {
    size_t p = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) p = 3;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\r' || text[p] == '\n' || text[p] == '\t'))
        ++p;
    return text.compare(p, 5, "{\\rtf") == 0;
}

}  // namespace

// An entry that holds line breaks is written as several paragraphs and therefore comes back as
// several lines.
std::string WriteRtf(const StringList& lines) {
    std::string out = kHeader;
    for (const auto& line : lines) {
        AppendEscapedLine(out, line);
        out += "\\par\r\n";
    }
    out += "}\r\n";
    return out;
}

StringList ReadRtfOrPlain(const std::string& text) {
    if (IsRtf(text)) {
        StringList lines;
        // Read returns its result by value, so the loop may use it after the temporary reader is
        // gone.
        for (const RtfParagraph& p : RtfReader(text).Read()) lines.Add(p.Text());
        return lines;
    }
    StringList lines;
    lines.SetText(text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text);
    return lines;
}

// The first run of the whole document sets the font and size to compare with. A document in a
// single font and size therefore counts as plain, whatever that font is; so does an empty one.
bool HasFormatting(const std::vector<RtfParagraph>& paragraphs) {
    const RtfRun* first = nullptr;
    for (const RtfParagraph& p : paragraphs) {
        if (p.align != RtfAlign::Left || p.firstIndent != 0 || p.leftIndent != 0 || p.rightIndent != 0)
            return true;
        for (const RtfRun& r : p.runs) {
            if (r.bold || r.italic || r.underline || r.strike || r.colour != -1) return true;
            if (!first) first = &r;
            if (r.font != first->font || r.halfPoints != first->halfPoints) return true;
        }
    }
    return false;
}

std::string RtfParagraph::Text() const {
    std::string text;
    for (const RtfRun& r : runs) text += r.text;
    return text;
}

// Builds the body first, because the font and colour tables must stand before it but are known
// only once the runs have been visited.
std::string WriteRtf(const std::vector<RtfParagraph>& paragraphs) {
    std::vector<std::string> fonts;
    std::vector<int32_t> colours;
    // Returns the position of the value, adding it when it is new, so the tables list values in
    // order of first use.
    auto indexOf = [](auto& list, const auto& value) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i] == value) return static_cast<int>(i);
        list.push_back(value);
        return static_cast<int>(list.size() - 1);
    };
    std::string body;
    for (const RtfParagraph& p : paragraphs) {
        // Clears the previous paragraph's settings; only what differs from the defaults needs
        // writing after it.
        body += "\\pard";
        if (p.align == RtfAlign::Center) body += "\\qc";
        if (p.align == RtfAlign::Right) body += "\\qr";
        if (p.align == RtfAlign::Justify) body += "\\qj";
        if (p.firstIndent != 0) body += "\\fi" + std::to_string(p.firstIndent);
        if (p.leftIndent != 0) body += "\\li" + std::to_string(p.leftIndent);
        if (p.rightIndent != 0) body += "\\ri" + std::to_string(p.rightIndent);
        for (const RtfRun& r : p.runs) {
            body += "{\\f" + std::to_string(indexOf(fonts, r.font)) + "\\fs" + std::to_string(r.halfPoints);
            if (r.bold) body += "\\b";
            if (r.italic) body += "\\i";
            if (r.underline) body += "\\ul";
            if (r.strike) body += "\\strike";
            // Shifted by one because entry 0 of the table is the automatic colour: the first
            // colour used is \cf1. An automatic run gets no \cf at all.
            if (r.colour >= 0) body += "\\cf" + std::to_string(indexOf(colours, r.colour) + 1);
            // Ends the last control word. Without it a run starting with "7" after \fs24 would
            // read as \fs247, and a leading space of the text would be lost.
            body += ' ';
            AppendEscapedLine(body, r.text);
            body += '}';
        }
        body += "\\par\r\n";
    }
    // \deff0 refers to font 0, so the table needs an entry even when there are no runs.
    if (fonts.empty()) fonts.push_back("Courier New");
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
    for (size_t i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + std::to_string(i) + "\\fnil ";
        // A font name ends at ";" in the table.
        std::string name = fonts[i];
        std::erase(name, ';');
        AppendEscapedLine(out, name);
        out += ";}";
    }
    out += '}';
    if (!colours.empty()) {
        // The lone ";" is the empty entry 0.
        out += "{\\colortbl;";
        for (int32_t c : colours)
            out += "\\red" + std::to_string((c >> 16) & 0xFF) + "\\green" +
                   std::to_string((c >> 8) & 0xFF) + "\\blue" + std::to_string(c & 0xFF) + ";";
        out += '}';
    }
    out += "\r\n" + body + "}\r\n";
    return out;
}

std::vector<RtfParagraph> ReadRtfParagraphs(const std::string& text) {
    if (IsRtf(text)) return RtfReader(text).Read();
    std::vector<RtfParagraph> paragraphs;
    for (const std::string& line : ReadRtfOrPlain(text)) {
        RtfParagraph p;
        // An empty line becomes a paragraph without runs, the same shape an empty RTF paragraph
        // has when read.
        if (!line.empty()) {
            p.runs.emplace_back();
            p.runs.back().text = line;
        }
        paragraphs.push_back(std::move(p));
    }
    return paragraphs;
}
