#include "repository/whereclause.h"

#include <algorithm>

#include "repository/enginetext.h"

namespace kvo {

namespace {

const char* const kOperators[] = {"!=", ">=", ">", "<=", "<", "=", " between ", " like ", " in "};

// The operator that occurs first in the condition; at one position the longer one wins (">=" over ">").
// Searching for the first of the list anywhere in the clause would read "a = 1 and b > 2" as one
// condition on a column named "a = 1 and b".
std::string FindOperator(const std::string& rest, size_t& at) {
    std::string best;
    at = std::string::npos;
    for (const char* op : kOperators) {
        size_t p = rest.find(op);
        if (p == std::string::npos) continue;
        std::string o(op);
        if (at == std::string::npos || p < at || (p == at && o.size() > best.size())) {
            at = p;
            best = o;
        }
    }
    return best;
}

// A comparand ends at the first blank; the rest of the clause follows it.
void TakeComparand(const std::string& text, std::string& comparand, std::string& rest) {
    std::string t = Trim(text);
    size_t b = t.find(' ');
    if (b == std::string::npos) {
        comparand = Trim(t);
        rest.clear();
    } else {
        comparand = Trim(t.substr(0, b));
        rest = t.substr(b + 1);
    }
}

// "1=1" (blanks around "=" allowed) holds for every row: the job front end sends "where 1=1" to
// reach every job. Read as a condition, "1" is a column no table has and it would match no row.
// Takes the condition, with the "and" after it, off the front of `rest`.
bool TakeAlwaysTrue(std::string& rest) {
    const size_t andAt = rest.find(" and ");
    std::string condition = rest.substr(0, andAt);
    condition.erase(std::remove(condition.begin(), condition.end(), ' '), condition.end());
    if (condition != "1=1") return false;
    rest = andAt == std::string::npos ? std::string() : Trim(rest.substr(andAt + 5));
    return true;
}

bool TextAtLeast(const std::string& a, const std::string& b) { return a.compare(b) >= 0; }
bool TextAtMost(const std::string& a, const std::string& b) { return a.compare(b) <= 0; }

}  // namespace

const std::string& EntryOrEmpty(const std::vector<std::string>& list, size_t i) {
    static const std::string empty;
    return i < list.size() ? list[i] : empty;
}

std::string CombinationTest(const std::string& s) {
    const bool hasOr = Contains(s, " or ");
    const bool hasLike = Contains(s, " like ");
    const bool hasIn = Contains(s, " in ");
    if (hasOr && hasLike) return "or and like combination is not supported...";
    if (hasOr && hasIn) return "or and in combination is not supported...";
    if (hasIn && hasLike) return "or and like combination is not supported...";
    return std::string();
}

bool extract_syn(const std::string& text, WhereClause& w, std::string& message) {
    w = WhereClause();
    std::string tableText = text;
    std::string rest;
    size_t wp = text.find("where ");
    bool joinedByOr = false;
    if (wp != std::string::npos) {
        tableText = text.substr(0, wp);
        rest = Trim(text.substr(wp + 6));
        joinedByOr = Contains(rest, " or ");
        const bool special =
            Contains(rest, " like ") || Contains(rest, " in ") || Contains(rest, " between ");
        if (!special && !joinedByOr)
            w.condtype.emplace_back("and");
        else if (joinedByOr)
            w.condtype.emplace_back("or");
    }
    w.tablellist.push_back(tableText);
    if (SplitCommaText(tableText).size() > 3) {
        message = "exceeds max table limit 3";
        return false;
    }

    enum { kNone, kCompare, kBetween, kLike, kIn } lastKind = kNone;
    std::string lastComparand;
    bool connectiveOpen = false;  // an "and" or "or" was read and its condition is still to come
    while (!rest.empty()) {
        // Taken in "and" clauses only, the form the callers send.
        if (!joinedByOr && TakeAlwaysTrue(rest)) {
            // The connective that led to the last condition of the clause leads nowhere now.
            if (rest.empty() && connectiveOpen) w.condtype.pop_back();
            continue;
        }
        connectiveOpen = false;
        size_t at = 0;
        const std::string op = FindOperator(rest, at);
        if (op.empty()) {
            w.unread = rest;
            break;
        }
        const std::string column = Trim(rest.substr(0, at));
        if (op == " between ") {
            std::string t = Trim(After(rest.substr(at), "between "));
            if (!Contains(t, " and ")) {
                message = "syntax error in beteen " + t;
                return false;
            }
            std::string lower = Trim(Before(t, " and "));
            std::string u = Trim(After(t, " and "));
            if (u.empty()) {
                message = "syntax error in beteen ";
                return false;
            }
            std::string upper;
            TakeComparand(u, upper, rest);
            w.cond.push_back(column);
            w.condval.push_back(lower);
            w.condval.push_back(upper);
            w.condopr.emplace_back("between");
            w.condtype.emplace_back("between");
            lastKind = kBetween;
            lastComparand = upper;
        } else if (op == " like ") {
            std::string pattern;
            TakeComparand(After(rest.substr(at), "like "), pattern, rest);
            if (!Contains(pattern, "%")) {
                message = "syntax error in like " + pattern;
                return false;
            }
            w.cond.push_back(column);
            w.condval.push_back(pattern);
            w.condopr.emplace_back("like");
            w.condtype.emplace_back("like");
            lastKind = kLike;
            lastComparand = pattern;
        } else if (op == " in ") {
            if (!Contains(rest, "(") || !Contains(rest, ")")) {
                message = "syntax error, missing parenthesis " + rest;
                return false;
            }
            w.cond.push_back(column);
            w.condopr.emplace_back("in");
            w.condtype.emplace_back("in");
            std::string list = Trim(rest.substr(at + 4));
            list = list.size() >= 2 ? Trim(list.substr(1, list.size() - 2)) : std::string();
            w.condval.clear();
            for (const std::string& piece : SplitAll(list, ',')) w.condval.push_back(Trim(piece));
            for (const std::string& piece : w.condval) {
                const bool opens = StartsWith(piece, "\"");
                const bool closes = EndsWith(piece, "\"");
                if (opens && !closes) {
                    message = "syntax error->> check in list " + piece;
                    return false;
                }
                if (closes && !opens) {
                    message = "syntax error->>> check in list " + piece;
                    return false;
                }
            }
            rest.clear();
            lastKind = kIn;
            break;
        } else {
            std::string comparand;
            TakeComparand(rest.substr(at + op.size()), comparand, rest);
            w.cond.push_back(column);
            w.condval.push_back(comparand);
            w.condopr.push_back(op);
            lastKind = kCompare;
            lastComparand = comparand;
        }
        rest = Trim(rest);
        if (StartsWith(rest, "and ")) {
            w.condtype.emplace_back("and");
            rest = Trim(rest.substr(4));
            connectiveOpen = true;
        } else if (StartsWith(rest, "or ")) {
            w.condtype.emplace_back("or");
            rest = Trim(rest.substr(3));
            connectiveOpen = true;
        } else {
            w.unread = rest;
            break;
        }
    }

    if (lastKind != kNone) {
        if (Contains(w.cond.back(), "like")) {
            message = ">> syntax error " + w.cond.back();
            return false;
        }
        if (lastKind != kIn && (Contains(lastComparand, ")") || Contains(lastComparand, "("))) {
            message = ">>> syntax error " + lastComparand;
            return false;
        }
    }
    return true;
}

bool LikeHolds(const std::string& pattern, const std::string& cell) {
    size_t p = pattern.find('%');
    const std::string prefix = pattern.substr(0, p);
    const std::string suffix = p == std::string::npos ? std::string() : pattern.substr(p + 1);
    return StartsWith(cell, prefix) && EndsWith(cell, suffix);
}

void check_cond(const std::string& opr, const std::string& cell, const std::string& comparand,
                const std::string& connective, const std::vector<std::string>& condval, RowVerdict& v) {
    auto record = [&] { v.hitlist.push_back(cell); };
    auto recordOnce = [&] {
        if (IndexOfText(v.hitlist, cell) < 0) v.hitlist.push_back(cell);
    };
    auto judge = [&](bool holds, bool once) {
        if (!holds)
            v.rowmatch = false;
        else if (once)
            recordOnce();
        else
            record();
    };

    if (opr == "in") return judge(IndexOfText(condval, cell) >= 0, false);
    if (opr == "between") {
        judge(TextAtLeast(cell, EntryOrEmpty(condval, 0)) && TextAtMost(cell, EntryOrEmpty(condval, 1)),
              false);
        return;
    }
    if (opr == "like") {
        if (LikeHolds(comparand, cell)) record();
        return;
    }
    if (connective == "and") {
        const int c = cell.compare(comparand);
        if (opr == "=") return judge(c == 0, false);
        if (opr == "!=") return judge(c != 0, false);
        if (opr == ">=") return judge(c >= 0, false);
        if (opr == "<=") return judge(c <= 0, false);
        if (opr == ">") return judge(c > 0, false);
        if (opr == "<") return judge(c < 0, false);
        return;
    }
    if (connective == "or") {
        // "=", ">=" and "<=" under "or" test the cell against every comparand of the clause, which is
        // how "a = 1 or a = 2" reads as a list of values.
        if (opr == "=" || opr == ">=" || opr == "<=") return judge(IndexOfText(condval, cell) >= 0, true);
        const int c = cell.compare(comparand);
        if (opr == ">") return judge(c > 0, true);
        if (opr == "<") return judge(c < 0, true);
        if (opr == "!=") return judge(c != 0, true);
    }
}

}  // namespace kvo
