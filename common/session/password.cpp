#include "common/session/password.h"

#include <cctype>

#include "platform/registry/registry.h"

const char* const kDefaultPwdAlphabet =
    "}w.e-,0:tv+I[u7z<J&\"ah2dX6kH4m1(>SL]NZT| QD_?)@5MjFobgi{Krs%/G$^BWVPyq8'cl~*#Ef!YUp9R3=CnO;`x\\A";

std::string ReadPasswordAlphabet() {
    Registry registry(RootKey::LocalMachine);
    if (registry.OpenKey("SOFTWARE\\Velmora2.0", false)) {
        std::string value = registry.ReadString("PwdAlphabet");
        if (!value.empty()) return value;
    }
    return kDefaultPwdAlphabet;
}

namespace {

bool ReadGroupNumber(const std::string& text, size_t at, int& value) {
    value = 0;
    for (size_t i = at; i < at + 3; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

}  // namespace

namespace {

// The byte form's shift of the i-th byte: the alphabet's character at the start plus i.
unsigned char ByteShift(const std::string& alphabet, int start, size_t i) {
    return alphabet.empty() ? 0 : static_cast<unsigned char>(alphabet[(start + i) % alphabet.size()]);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> TryUnscrambleBytes(const std::string& stored, const std::string& alphabet) {
    if (stored.size() < 4 || stored[0] != kBytePasswordMark || (stored.size() - 4) % 2 != 0) return std::nullopt;
    int start = 0;
    if (!ReadGroupNumber(stored, 1, start)) return std::nullopt;
    std::string clear;
    for (size_t at = 4, i = 0; at < stored.size(); at += 2, ++i) {
        const int high = HexDigit(stored[at]), low = HexDigit(stored[at + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        clear += static_cast<char>(static_cast<unsigned char>(high * 16 + low - ByteShift(alphabet, start, i)));
    }
    return clear;
}

bool FitsSixDigitForm(const std::string& clear, const std::string& alphabet) {
    if (static_cast<int>(clear.size()) > kMaxPasswordLength) return false;
    for (char c : clear) {
        const size_t index = alphabet.find(c);
        if (index == std::string::npos || index + 1 > 500) return false;
    }
    return true;
}

}  // namespace

size_t ScrambledPasswordLength(const std::string& clear, const std::string& alphabet) {
    return FitsSixDigitForm(clear, alphabet) ? clear.size() * 6 : 4 + clear.size() * 2;
}

std::optional<std::string> TryUnscramblePassword(const std::string& stored, const std::string& alphabet) {
    if (!stored.empty() && stored[0] == kBytePasswordMark) return TryUnscrambleBytes(stored, alphabet);
    if (stored.size() % 6 != 0) return std::nullopt;
    std::string clear;
    for (size_t at = 0; at < stored.size(); at += 6) {
        int r = 0, v = 0;
        if (!ReadGroupNumber(stored, at, r) || !ReadGroupNumber(stored, at + 3, v)) return std::nullopt;
        int position = v - r;
        if (position < 1 || position > static_cast<int>(alphabet.size())) return std::nullopt;
        clear += alphabet[position - 1];
    }
    return clear;
}

std::string UnscramblePassword(const std::string& stored, const std::string& alphabet) {
    return TryUnscramblePassword(stored, alphabet).value_or(std::string());
}

namespace {

Status Scramble(const std::string& clear, const std::string& alphabet, int maxLength, std::string& stored,
                std::mt19937& random) {
    stored.clear();
    if (static_cast<int>(clear.size()) > maxLength) {
        return Status::Error("A password may hold at most " + std::to_string(maxLength) + " characters");
    }
    std::uniform_int_distribution<int> draw(100, 499);
    std::string out;
    for (char c : clear) {
        size_t index = alphabet.find(c);
        // r + position must stay a three-digit number.
        if (index == std::string::npos || index + 1 > 500) {
            return Status::Error("A password may not hold the character '" + std::string(1, c) + "'");
        }
        int r = draw(random);
        out += std::to_string(r) + std::to_string(r + static_cast<int>(index) + 1);
    }
    stored = out;
    return Status::Ok();
}

std::mt19937& Random() {
    static thread_local std::mt19937 random{std::random_device{}()};
    return random;
}

}  // namespace

Status ScramblePassword(const std::string& clear, const std::string& alphabet, std::string& stored,
                        std::mt19937& random) {
    return Scramble(clear, alphabet, kMaxPasswordLength, stored, random);
}

Status ScramblePassword(const std::string& clear, const std::string& alphabet, std::string& stored) {
    if (FitsSixDigitForm(clear, alphabet)) return Scramble(clear, alphabet, kMaxPasswordLength, stored, Random());
    stored.clear();
    if (static_cast<int>(clear.size()) > kMaxPasswordBytes)
        return Status::Error("A password may hold at most " + std::to_string(kMaxPasswordBytes) + " bytes");
    static const char hex[] = "0123456789ABCDEF";
    const int start = std::uniform_int_distribution<int>(100, 999)(Random());
    std::string out = kBytePasswordMark + std::to_string(start);
    for (size_t i = 0; i < clear.size(); ++i) {
        const auto b = static_cast<unsigned char>(static_cast<unsigned char>(clear[i]) + ByteShift(alphabet, start, i));
        out += hex[b / 16];
        out += hex[b % 16];
    }
    stored = out;
    return Status::Ok();
}

Status ScramblePassword(const std::string& clear, const std::string& alphabet, int maxLength,
                        std::string& stored) {
    return Scramble(clear, alphabet, maxLength, stored, Random());
}

namespace {

std::optional<std::string> MarkedHostPassword(const std::string& stored, const std::string& alphabet) {
    if (stored.size() < 7 || stored[0] != kHostPasswordMark) return std::nullopt;
    return TryUnscramblePassword(stored.substr(1), alphabet);
}

}  // namespace

std::optional<std::string> TryHostPassword(const std::string& stored, const std::string& alphabet) {
    // The mark and at least a group of digits: a cut form, however long the column left it.
    const bool marked = stored.size() > 6 && stored[0] == kHostPasswordMark &&
                        stored.find_first_not_of("0123456789", 1) == std::string::npos;
    if (!marked) return stored;
    return MarkedHostPassword(stored, alphabet);
}

std::string HostPassword(const std::string& stored, const std::string& alphabet) {
    return TryHostPassword(stored, alphabet).value_or(std::string());
}

Status StoredHostPassword(const std::string& clear, const std::string& kept, const std::string& alphabet,
                          std::string& stored) {
    stored.clear();
    if (clear.empty()) return Status::Ok();
    if (MarkedHostPassword(kept, alphabet) == clear) {
        stored = kept;
        return Status::Ok();
    }
    std::string scrambled;
    if (Status s = Scramble(clear, alphabet, kMaxHostPasswordLength, scrambled, Random()); !s) return s;
    stored = kHostPasswordMark + scrambled;
    return Status::Ok();
}
