/*
 * Cuts a statement into tokens in one pass from left to right and helps a caller find its clauses
 * in them. Tokenize notes where each token starts and ends, FindKeyword turns a keyword into an
 * index into that list, and TextBetween takes two such indexes and cuts the statement's own text
 * back out. No state is kept between calls, so the statement and the tokens passed together must
 * belong to each other.
 */
#include "repository/sqltokens.h"

#include <cstring>

#include "platform/text/strings.h"

namespace kvo {

namespace {

// The cast keeps bytes above 127 out of the blanks where char is signed, as they would compare as
// negative.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// A "!" ends a word only before "=": a!=1 gives a, != and 1, while a!b stays one word.
bool EndsWord(const std::string& s, size_t p) {
    const char c = s[p];
    if (IsBlank(c) || std::strchr("\"'(),;=<>", c) != nullptr) return true;
    return c == '!' && p + 1 < s.size() && s[p + 1] == '=';
}

}  // namespace

// The kind is tested too, so a quoted "where" is a value and never opens a clause.
bool Token::Is(const char* keyword) const { return kind == kWord && SameText(text, keyword); }

bool Tokenize(const std::string& s, std::vector<Token>& tokens, std::string& bad) {
    tokens.clear();
    size_t p = 0;
    const size_t n = s.size();
    while (p < n) {
        if (IsBlank(s[p])) {
            ++p;
            continue;
        }
        Token t;
        t.at = p;
        const char c = s[p];
        if (c == '"' || c == '\'') {
            t.kind = c == '"' ? Token::kText : Token::kSingleText;
            ++p;
            bool closed = false;
            while (p < n) {
                if (s[p] == c) {
                    // A doubled quote stands for one and does not close the text: "a""b" reads as
                    // a"b.
                    if (p + 1 < n && s[p + 1] == c) {
                        t.text += c;
                        p += 2;
                        continue;
                    }
                    ++p;
                    closed = true;
                    break;
                }
                t.text += s[p++];
            }
            if (!closed) {
                bad = s.substr(t.at);
                return false;
            }
        } else if (std::strchr("(),;", c) != nullptr) {
            t.kind = Token::kSymbol;
            t.text = std::string(1, c);
            ++p;
        } else if (std::strchr("=<>!", c) != nullptr) {
            t.kind = Token::kSymbol;
            const std::string two = s.substr(p, 2);
            if (two == "<=" || two == ">=" || two == "!=" || two == "<>" || two == "==") {
                t.text = two == "<>" ? "!=" : two == "==" ? "=" : two;
                p += 2;
            } else if (c == '!') {
                bad = s.substr(p);
                return false;
            } else {
                t.text = std::string(1, c);
                ++p;
            }
        } else {
            while (p < n && !EndsWord(s, p)) t.text += s[p++];
        }
        t.end = p;
        t.raw = s.substr(t.at, t.end - t.at);
        tokens.push_back(std::move(t));
    }
    return true;
}

void DropClosingSemicolons(std::vector<Token>& tokens) {
    while (!tokens.empty() && tokens.back().IsSymbol(";")) tokens.pop_back();
}

std::string TextBetween(const std::string& statement, const std::vector<Token>& tokens, size_t from,
                        size_t to) {
    if (from >= tokens.size()) return std::string();
    const size_t start = tokens[from].at;
    // Offsets, not token texts, so quotes and inner spacing come back as written.
    const size_t stop = to < tokens.size() ? tokens[to].at : tokens.back().end;
    return Trim(statement.substr(start, stop > start ? stop - start : 0));
}

size_t FindKeyword(const std::vector<Token>& tokens, const char* keyword, size_t from) {
    for (size_t i = from; i < tokens.size(); ++i) {
        if (tokens[i].Is(keyword)) return i;
    }
    return tokens.size();
}

}  // namespace kvo
