#include "common/text/secrets.h"

#include <cctype>

#include "platform/text/strings.h"

namespace {

const char* const kMask = "********";

bool IsSpace(char c) { return static_cast<unsigned char>(c) <= 32; }
bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' || c == '.';
}

bool StartsWithNoCase(const std::string& s, size_t p, const std::string& word) {
    return p + word.size() <= s.size() && SameText(s.substr(p, word.size()), word);
}

// End of a braced connection-string value starting at p ('{'); "}}" inside stands for one brace.
size_t BracedEnd(const std::string& s, size_t p) {
    for (size_t i = p + 1; i < s.size(); ++i) {
        if (s[i] != '}') continue;
        if (i + 1 < s.size() && s[i + 1] == '}') {
            ++i;
            continue;
        }
        return i + 1;
    }
    return s.size();
}

// End of a quoted or bare command-line word starting at p.
size_t WordEnd(const std::string& s, size_t p) {
    if (p < s.size() && (s[p] == '"' || s[p] == '\'')) {
        auto close = s.find(s[p], p + 1);
        return close == std::string::npos ? s.size() : close + 1;
    }
    while (p < s.size() && !IsSpace(s[p])) ++p;
    return p;
}

// Pwd=value and Password=value in connection strings, any case.
std::string MaskKeywordValues(const std::string& s) {
    std::string out;
    size_t p = 0;
    while (p < s.size()) {
        size_t keyLen = 0;
        bool boundary = p == 0 || !IsNameChar(s[p - 1]);
        if (boundary && StartsWithNoCase(s, p, "pwd")) keyLen = 3;
        if (boundary && StartsWithNoCase(s, p, "password")) keyLen = 8;
        size_t q = p + keyLen;
        while (keyLen > 0 && q < s.size() && s[q] == ' ') ++q;
        if (keyLen == 0 || q >= s.size() || s[q] != '=') {
            out += s[p++];
            continue;
        }
        ++q;
        while (q < s.size() && s[q] == ' ') ++q;
        size_t end = q;
        if (q < s.size() && s[q] == '{') {
            end = BracedEnd(s, q);
        } else {
            while (end < s.size() && s[end] != ';' && s[end] != '\r' && s[end] != '\n') ++end;
        }
        out.append(s, p, q - p);
        if (end > q) out += kMask;
        p = end;
    }
    return out;
}

// -Psecret and -P secret in client command lines.
std::string MaskDashP(const std::string& s) {
    std::string out;
    size_t p = 0;
    while (p < s.size()) {
        bool isSwitch = s[p] == '-' && p + 1 < s.size() && s[p + 1] == 'P' &&
                        (p == 0 || IsSpace(s[p - 1]) || s[p - 1] == '"');
        if (!isSwitch) {
            out += s[p++];
            continue;
        }
        size_t q = p + 2;
        if (q < s.size() && !IsSpace(s[q])) {
            size_t end = WordEnd(s, q);
            out.append(s, p, q - p);
            out += kMask;
            p = end;
            continue;
        }
        size_t r = q;
        while (r < s.size() && (s[r] == ' ' || s[r] == '\t')) ++r;
        // "-P" followed by the next switch has an empty password; that switch stays readable.
        if (r >= s.size() || s[r] == '-' || s[r] == '\r' || s[r] == '\n') {
            out.append(s, p, r - p);
            p = r;
            continue;
        }
        out.append(s, p, r - p);
        out += kMask;
        p = WordEnd(s, r);
    }
    return out;
}

// user/password@ anywhere, and "connect user/password" without the @.
std::string MaskSlashLogins(const std::string& s) {
    std::string out;
    size_t p = 0;
    while (p < s.size()) {
        if (s[p] != '/') {
            out += s[p++];
            continue;
        }
        // The user name is the run of name characters just before the slash.
        size_t u = p;
        while (u > 0 && (IsNameChar(s[u - 1]) || s[u - 1] == '"')) --u;
        bool hasUser = u < p && (u == 0 || (s[u - 1] != '/' && s[u - 1] != ':'));
        // The password runs to the last "@" of the word, so one holding "@" is hidden whole.
        size_t end = p + 1;
        while (end < s.size() && !IsSpace(s[end]) && s[end] != ';') ++end;
        size_t at = s.rfind('@', end - 1);
        bool atFollows = at != std::string::npos && at > p;
        if (atFollows) end = at;
        bool afterConnect = false;
        if (hasUser) {
            size_t b = u;
            while (b > 0 && IsSpace(s[b - 1])) --b;
            afterConnect = b < u && b >= 7 && StartsWithNoCase(s, b - 7, "connect") &&
                           (b == 7 || !IsNameChar(s[b - 8]));
        }
        if (hasUser && end > p + 1 && (atFollows || afterConnect)) {
            out += '/';
            out += kMask;
            p = end;
            continue;
        }
        out += s[p++];
    }
    return out;
}

}  // namespace

std::string MaskSecrets(const std::string& text) {
    return MaskSlashLogins(MaskDashP(MaskKeywordValues(text)));
}
