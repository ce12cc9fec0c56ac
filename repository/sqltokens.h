// The tokens of one statement of the engine's dialect: words, double- and single-quoted texts and the
// operator symbols. Keywords are words compared without regard to case. Pure; safe from any thread.
#pragma once

#include <string>
#include <vector>

namespace kvo {

struct Token {
    enum Kind { kWord, kText, kSingleText, kSymbol };
    Kind kind = kWord;
    std::string text;    // a quoted text without its quotes, a doubled quote made single
    std::string raw;     // as written
    size_t at = 0;       // where the token starts in the statement
    size_t end = 0;      // one past its end
    bool Is(const char* keyword) const;
    bool IsSymbol(const char* symbol) const { return kind == kSymbol && text == symbol; }
};

// Splits `statement` at blanks (every character up to 32, tabs and line breaks too). Returns false
// with the statement's text from the fault on in `bad` for an unclosed quote or a lone "!".
// "==" reads as "=" and "<>" as "!=".
bool Tokenize(const std::string& statement, std::vector<Token>& tokens, std::string& bad);

// Drops the ";" tokens that close a statement.
void DropClosingSemicolons(std::vector<Token>& tokens);

// The statement's text from token `from` up to token `to` (exclusive; the end when past the list).
std::string TextBetween(const std::string& statement, const std::vector<Token>& tokens, size_t from,
                        size_t to);

// The first word token from `from` on that is `keyword`; tokens.size() when there is none.
size_t FindKeyword(const std::vector<Token>& tokens, const char* keyword, size_t from = 0);

}  // namespace kvo
