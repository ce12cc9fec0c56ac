/*
 * Turns a where clause into a tree of conditions and tests rows against it. The steps have a fixed
 * order: ParseWhere reads the tokens by recursive descent, BindWhere resolves columns and
 * comparands into the same tree, and RowHolds then walks the bound tree once for a row. The
 * results of binding are kept in each Condition, so a tree that was only parsed would be tested
 * with default values. CombinationTest reads just node kinds and operator text, so it works on the
 * parsed tree already.
 */
#include "repository/whereclause.h"

#include <algorithm>

#include "repository/enginetext.h"

namespace kvo {

namespace {

bool IsComparison(const Token& t) {
    return t.kind == Token::kSymbol &&
           (t.text == "=" || t.text == "!=" || t.text == "<" || t.text == "<=" || t.text == ">" ||
            t.text == ">=");
}

// Words and quoted text both count as values here; whether one suits the column is decided later
// by ComparandFits, once the column is known.
bool IsValue(const Token& t) { return t.kind != Token::kSymbol; }

class Reader {
  public:
    Reader(const std::vector<Token>& tokens, size_t from) : tokens_(tokens), i_(from), from_(from) {}

    bool Read(WhereNode& node, std::string& message) {
        if (i_ >= tokens_.size()) {
            node.kind = WhereNode::kAll;
            return true;
        }
        // Or stops at the first token it has no use for, so tokens left over are a failure too: "a
        // = 1 b" reads the condition and then fails at "b".
        if (!Or(node) || i_ < tokens_.size()) {
            message = message_.empty() ? Fault() : message_;
            return false;
        }
        return true;
    }

  private:
    const Token* Peek() const { return i_ < tokens_.size() ? &tokens_[i_] : nullptr; }

    // The clause from the token that could not be read on; the last token when the clause ended early.
    std::string Fault() const {
        // For "a = 1 b c" the text starts at "b"; for "a =" the reader has run past the end, so it
        // steps back and shows "=".
        size_t at = i_ < tokens_.size() ? i_ : (tokens_.size() > from_ ? tokens_.size() - 1 : from_);
        std::string text;
        for (size_t k = at; k < tokens_.size(); ++k) text += (k > at ? " " : "") + tokens_[k].raw;
        return "-> syntax error in where clause " + text;
    }

    // Or and And share this loop and differ in the part they call, which is what makes and bind
    // closer: "a=1 or b=2 and c=3" becomes kOr with the parts a=1 and kAnd(b=2, c=3).
    bool Joined(WhereNode& node, WhereNode::Kind kind, const char* word, bool (Reader::*part)(WhereNode&)) {
        WhereNode first;
        if (!(this->*part)(first)) return false;
        // A single part is handed up without a wrapper, so a kOr or kAnd node has at least two
        // parts and stands for a word really written in the clause.
        if (!Peek() || !Peek()->Is(word)) {
            node = std::move(first);
            return true;
        }
        node.kind = kind;
        node.parts.push_back(std::move(first));
        while (Peek() && Peek()->Is(word)) {
            ++i_;
            WhereNode next;
            if (!(this->*part)(next)) return false;
            node.parts.push_back(std::move(next));
        }
        return true;
    }

    bool Or(WhereNode& node) { return Joined(node, WhereNode::kOr, "or", &Reader::And); }
    bool And(WhereNode& node) { return Joined(node, WhereNode::kAnd, "and", &Reader::Primary); }

    bool Primary(WhereNode& node) {
        const Token* t = Peek();
        if (!t) return false;
        // Parentheses start again at the lowest precedence and leave no node of their own: "(a=1)"
        // gives the same tree as "a=1".
        if (t->IsSymbol("(")) {
            ++i_;
            if (!Or(node)) return false;
            if (!Peek() || !Peek()->IsSymbol(")")) return false;
            ++i_;
            return true;
        }
        return Compare(node);
    }

    // Moves on only after taking a value, so on failure i_ still points at the token Fault has to
    // show.
    bool TakeValue(Condition& c) {
        const Token* t = Peek();
        if (!t || !IsValue(*t)) return false;
        c.values.push_back(*t);
        ++i_;
        return true;
    }

    bool Compare(WhereNode& node) {
        const Token* t = Peek();
        if (!t || t->kind != Token::kWord || t->Is("not") || t->Is("and") || t->Is("or")) return false;
        node.kind = WhereNode::kCondition;
        Condition& c = node.condition;
        c.column = t->text;
        ++i_;
        const Token* op = Peek();
        if (!op) return false;
        if (IsComparison(*op)) {
            c.op = op->text;
            ++i_;
            return TakeValue(c);
        }
        if (op->Is("like")) {
            c.op = "like";
            ++i_;
            return TakeValue(c);
        }
        if (op->Is("between")) {
            // The "and" between the bounds is consumed here, before the loop of And can see it: "a
            // between 1 and 5 and b = 2" gives two conditions, the first with the values 1 and 5.
            c.op = "between";
            ++i_;
            if (!TakeValue(c) || !Peek() || !Peek()->Is("and")) return false;
            ++i_;
            return TakeValue(c);
        }
        if (op->Is("in")) {
            c.op = "in";
            ++i_;
            if (!Peek() || !Peek()->IsSymbol("(")) return false;
            ++i_;
            for (;;) {
                // A value is required after "(" and after each comma, so "in ()" and "in (1,)"
                // both fail at the closing parenthesis.
                if (!TakeValue(c)) return false;
                if (Peek() && Peek()->IsSymbol(",")) {
                    ++i_;
                    continue;
                }
                if (!Peek() || !Peek()->IsSymbol(")")) return false;
                ++i_;
                return true;
            }
        }
        // Reached for "a is null" or "a not in (1)". Read prefers this message to the general one
        // from Fault.
        if (op->Is("is") || op->Is("not")) message_ = "-> is and not are not supported in a where clause";
        return false;
    }

    // Held by reference, so the tokens must outlive the reader; ParseWhere uses it within one
    // call.
    const std::vector<Token>& tokens_;
    size_t i_;
    size_t from_;
    std::string message_;
};

// -1, 0 or 1 for the cell against comparand k of the condition; false when the cell holds no value
// of the column's kind (an empty or damaged number), which no condition holds for.
bool CompareCell(std::string_view cell, const Condition& cond, size_t k, int& c) {
    switch (cond.kind) {
        case ColumnKind::kInt: {
            long long a = 0;
            if (!IntOfText(cell, a)) return false;
            const long long b = cond.ints[k];
            // Gives 1-0, 0-0 or 0-1: for 5 against 7 the result is -1. A subtraction a - b could
            // overflow.
            c = (a > b) - (a < b);
            return true;
        }
        case ColumnKind::kNumber: {
            double a = 0;
            if (!NumberOfText(std::string(cell), a)) return false;
            const double b = cond.numbers[k];
            c = (a > b) - (a < b);
            return true;
        }
        case ColumnKind::kChar: {
            // One surrounding pair of double quotes is not part of the value, so the cell "abc" in
            // quotes equals abc. The size test keeps a lone quote character as it is.
            if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"')
                cell = cell.substr(1, cell.size() - 2);
            const int r = cell.compare(cond.values[k].text);
            c = (r > 0) - (r < 0);
            return true;
        }
        // Cells of this kind are compared as raw text, with their quotes if they have them.
        case ColumnKind::kOther:
            break;
    }
    const int r = cell.compare(cond.values[k].text);
    c = (r > 0) - (r < 0);
    return true;
}

bool OperatorHolds(Condition::Op op, int c) {
    switch (op) {
        case Condition::Op::kEqual:
            return c == 0;
        case Condition::Op::kNotEqual:
            return c != 0;
        case Condition::Op::kLess:
            return c < 0;
        case Condition::Op::kLessEqual:
            return c <= 0;
        case Condition::Op::kGreater:
            return c > 0;
        case Condition::Op::kGreaterEqual:
            return c >= 0;
        // Like, in and between need more than one comparison result; RowHolds settles them before
        // it would call this.
        default:
            return false;
    }
}

Condition::Op OpOf(const std::string& op) {
    if (op == "!=") return Condition::Op::kNotEqual;
    if (op == "<") return Condition::Op::kLess;
    if (op == "<=") return Condition::Op::kLessEqual;
    if (op == ">") return Condition::Op::kGreater;
    if (op == ">=") return Condition::Op::kGreaterEqual;
    if (op == "like") return Condition::Op::kLike;
    if (op == "in") return Condition::Op::kIn;
    if (op == "between") return Condition::Op::kBetween;
    // Of the operators Compare stores, only "=" is left here.
    return Condition::Op::kEqual;
}

// Char columns take only quoted text and numeric ones only bare words, so a quoted 5 is refused
// for an int column. Columns of kind kOther take any value.
bool ComparandFits(const Token& value, ColumnKind kind) {
    switch (kind) {
        case ColumnKind::kChar:
            return value.kind == Token::kText;
        case ColumnKind::kInt:
            return value.kind == Token::kWord && IsInt32(value.text);
        case ColumnKind::kNumber: {
            double d = 0;
            return value.kind == Token::kWord && NumberOfText(value.text, d);
        }
        case ColumnKind::kOther:
            break;
    }
    return true;
}

const char* KindWord(ColumnKind kind) {
    switch (kind) {
        case ColumnKind::kChar:
            return "char";
        case ColumnKind::kInt:
            return "int";
        case ColumnKind::kNumber:
            return "number";
        case ColumnKind::kOther:
            break;
    }
    return "column";
}

// Skips the UTF-8 continuation bytes (10xxxxxx) after byte k: a character of the bytes C3 A9 at 0
// steps to 2. k must be below t.size(), or the result lies past the end.
size_t NextChar(const std::string& t, size_t k) {
    ++k;
    while (k < t.size() && (static_cast<unsigned char>(t[k]) & 0xC0) == 0x80) ++k;
    return k;
}

}  // namespace

// The tree is reset first because the reader appends to parts and values. After a false return it
// may be half built and must not be bound.
bool ParseWhere(const std::vector<Token>& tokens, size_t from, WhereNode& where, std::string& message) {
    where = WhereNode();
    return Reader(tokens, from).Read(where, message);
}

bool BindWhere(WhereNode& node, const std::string& table, const std::vector<ColumnDef>& columns,
               std::string& message) {
    if (node.kind != WhereNode::kCondition) {
        for (WhereNode& part : node.parts) {
            if (!BindWhere(part, table, columns, message)) return false;
        }
        return true;
    }
    Condition& c = node.condition;
    c.opCode = OpOf(c.op);
    c.columnIndex = -1;
    // Columns are searched before the constant case below, so a column actually named "1" would
    // win over the number.
    for (size_t k = 0; k < columns.size(); ++k) {
        if (SameText(columns[k].name, c.column)) {
            c.columnIndex = static_cast<int>(k);
            break;
        }
    }
    if (c.columnIndex < 0) {
        // A whole number on the left compares as a constant: the job front end sends "where 1=1".
        const bool constant = IsInt32(c.column) && c.op != "like" && c.op != "in" && c.op != "between" &&
                              ComparandFits(c.values[0], ColumnKind::kInt);
        if (!constant) {
            message = "Invalid column in where clause, " + table + "->" + c.column;
            return false;
        }
        // For "1=1" literal becomes 1 and columnIndex stays -1, which is how RowHolds recognises
        // the constant case.
        c.literal = std::stoll(c.column);
        return true;
    }
    const ColumnKind kind = columns[static_cast<size_t>(c.columnIndex)].Kind();
    c.kind = kind;
    if (c.op == "like") {
        if (kind != ColumnKind::kChar) {
            message = "like needs a char column, " + table + "->" + c.column;
            return false;
        }
        // A pattern without a wildcard is an "=" written another way, which the dialect never took.
        if (c.values[0].kind != Token::kText || c.values[0].text.find_first_of("%_") == std::string::npos) {
            message = "syntax error in like " + c.values[0].raw;
            return false;
        }
        // The pattern is used straight from values[0], so ints and numbers are not filled for
        // like.
        return true;
    }
    // Cleared so that a tree bound a second time does not keep the old comparands in front.
    c.ints.clear();
    c.numbers.clear();
    for (const Token& value : c.values) {
        if (!ComparandFits(value, kind)) {
            message = std::string("invalid ") + KindWord(kind) + " column value in condition " + table + "->" +
                      c.column + "->" + value.raw;
            return false;
        }
        // Both lists get an entry for each value, zero where the kind does not use it, so index k
        // means the same comparand in values, ints and numbers.
        long long whole = 0;
        double number = 0;
        if (kind == ColumnKind::kInt) IntOfText(value.text, whole);
        if (kind == ColumnKind::kNumber) NumberOfText(value.text, number);
        c.ints.push_back(whole);
        c.numbers.push_back(number);
    }
    return true;
}

// Conditions on columns 0 and 2 give 3, a constant gives 0. A row cut to that many cells is judged
// as the whole row would be.
size_t CellsTested(const WhereNode& node) {
    if (node.kind == WhereNode::kCondition)
        return node.condition.columnIndex < 0 ? 0 : static_cast<size_t>(node.condition.columnIndex) + 1;
    size_t most = 0;
    for (const WhereNode& part : node.parts) most = std::max(most, CellsTested(part));
    return most;
}

bool RowHolds(const WhereNode& node, const std::vector<std::string_view>& cells) {
    switch (node.kind) {
        case WhereNode::kAll:
            return true;
        case WhereNode::kAnd:
            for (const WhereNode& part : node.parts) {
                if (!RowHolds(part, cells)) return false;
            }
            return true;
        case WhereNode::kOr:
            for (const WhereNode& part : node.parts) {
                if (RowHolds(part, cells)) return true;
            }
            return false;
        case WhereNode::kCondition:
            break;
    }
    const Condition& c = node.condition;
    if (c.columnIndex < 0) {
        long long b = 0;
        IntOfText(c.values[0].text, b);
        return OperatorHolds(c.opCode, (c.literal > b) - (c.literal < b));
    }
    const size_t p = static_cast<size_t>(c.columnIndex);
    // A row shorter than the column's position is tested as if the cell were empty.
    const std::string_view cell = p < cells.size() ? cells[p] : std::string_view();
    int r = 0;
    switch (c.opCode) {
        case Condition::Op::kLike: {
            std::string_view text = cell;
            if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
                text = text.substr(1, text.size() - 2);
            return LikeHolds(c.values[0].text, std::string(text));
        }
        case Condition::Op::kIn:
            for (size_t k = 0; k < c.values.size(); ++k) {
                if (CompareCell(cell, c, k, r) && r == 0) return true;
            }
            return false;
        // Both bounds belong to the range. Bounds given the wrong way round, as in "between 5 and
        // 1", hold for no cell.
        case Condition::Op::kBetween: {
            int hi = 0;
            return CompareCell(cell, c, 0, r) && CompareCell(cell, c, 1, hi) && r >= 0 && hi <= 0;
        }
        default:
            // A number cell that cannot be read ends the test before the operator is asked, so
            // even "!=" is false for it.
            return CompareCell(cell, c, 0, r) && OperatorHolds(c.opCode, r);
    }
}

bool LikeHolds(const std::string& p, const std::string& t) {
    // The greedy match: each "%" first takes nothing; on a mismatch the last "%" takes one character
    // more and the rest of the pattern is tried from there. An earlier "%" never needs to take more,
    // so the time is at most the text's length times the pattern's, whatever the number of "%".
    size_t pi = 0, ti = 0;
    // starP is npos until a "%" was met. For "%ab" on "aab": "%" sets starP 1 and starT 0, "a"
    // matches, "b" fails on the second "a", so starT becomes 1 and "ab" then matches to the end.
    size_t starP = std::string::npos, starT = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == '%') {
            while (pi < p.size() && p[pi] == '%') ++pi;
            if (pi == p.size()) return true;
            starP = pi;
            starT = ti;
        } else if (pi < p.size() && p[pi] == '_') {
            ti = NextChar(t, ti);
            ++pi;
        } else if (pi < p.size() && p[pi] == t[ti]) {
            ++ti;
            ++pi;
        } else if (starP != std::string::npos) {
            // Moves by a whole character, so a retry does not start inside a UTF-8 sequence, where
            // "_" would count wrongly.
            starT = NextChar(t, starT);
            ti = starT;
            pi = starP;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '%') ++pi;
    // With the text used up, only "%" may remain: "a%" holds for "a", "a_" does not.
    return pi == p.size();
}

namespace {

// The flags are only ever switched on, so the caller starts them at false. Position does not
// matter: an or in one parenthesis and a like in another still count together.
void FindCombination(const WhereNode& node, bool& hasOr, bool& hasLike, bool& hasIn) {
    hasOr = hasOr || node.kind == WhereNode::kOr;
    if (node.kind == WhereNode::kCondition) {
        hasLike = hasLike || node.condition.op == "like";
        hasIn = hasIn || node.condition.op == "in";
    }
    for (const WhereNode& part : node.parts) FindCombination(part, hasOr, hasLike, hasIn);
}

}  // namespace

std::string CombinationTest(const WhereNode& where) {
    bool hasOr = false, hasLike = false, hasIn = false;
    FindCombination(where, hasOr, hasLike, hasIn);
    if (hasOr && hasLike) return "or and like combination is not supported...";
    if (hasOr && hasIn) return "or and in combination is not supported...";
    if (hasIn && hasLike) return "or and like combination is not supported...";
    return std::string();
}

}  // namespace kvo
