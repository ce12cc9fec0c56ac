// The stored form of registered passwords: per character a group of six digits, a random r in
// 100..499 followed by r plus the character's 1-based position in the alphabet. The alphabet is a
// setting (value "PwdAlphabet" of HKEY_LOCAL_MACHINE\SOFTWARE\Velmora2.0) whose default is the
// built-in text, so passwords stored before still unscramble. Used by the workbench, the
// registration window and the job agent.
//
// Threading: the functions are pure except ReadPasswordAlphabet (registry) and the random draw of
// ScramblePassword; both are safe on any thread.
#pragma once

#include <optional>
#include <random>
#include <string>

#include "platform/text/status.h"

// The built-in alphabet: every printable ASCII character once.
extern const char* const kDefaultPwdAlphabet;
// The six-digit form holds ten characters of the alphabet in the 60 characters the column once had.
inline constexpr int kMaxPasswordLength = 10;
// A password that form cannot hold (longer, or with a byte outside the alphabet: a character of
// another script) is stored whole in the byte form: kBytePasswordMark, three digits of a random
// start, then two hexadecimal digits per byte, each byte shifted by the alphabet's characters from
// that start. Every byte is kept; a server's password of any length up to this limit is stored.
inline constexpr char kBytePasswordMark = '*';
inline constexpr int kMaxPasswordBytes = 98;
// The stored form's length for a clear password, without scrambling it.
size_t ScrambledPasswordLength(const std::string& clear, const std::string& alphabet);

// The alphabet setting, or the built-in one when it is not set.
std::string ReadPasswordAlphabet();

// The clear password; nothing when the text is neither a series of six-digit groups, none pointing
// outside the alphabet, nor the byte form whole. An empty text gives an empty password.
std::optional<std::string> TryUnscramblePassword(const std::string& stored, const std::string& alphabet);
// The same, reading an unusable text as an empty password.
std::string UnscramblePassword(const std::string& stored, const std::string& alphabet);

// The stored form of a registered data source's password: the six-digit form where it holds the
// password, else the byte form. Refuses a password longer than kMaxPasswordBytes bytes, with a
// message for the user.
Status ScramblePassword(const std::string& clear, const std::string& alphabet, std::string& stored);
Status ScramblePassword(const std::string& clear, const std::string& alphabet, std::string& stored,
                        std::mt19937& random);
// The six-digit form alone, for a column that holds `maxLength` groups rather than ten (refusing a
// character outside the alphabet).
Status ScramblePassword(const std::string& clear, const std::string& alphabet, int maxLength,
                        std::string& stored);

// A remote host's password (qj_hosts.host_pass) is kept as the data sources' are, after a mark
// that tells it from a row saved before, which holds the password in clear:
// kHostPasswordMark and the scrambled form; an empty password as an empty text.
inline constexpr char kHostPasswordMark = '#';
// What the column of a repository made now holds (the mark and six digits a character).
inline constexpr int kMaxHostPasswordLength = 22;
// The clear password of a stored host_pass: the marked form unscrambled, an older row's text as it
// is. A marked form (the mark, then six digits or more and nothing else) that does not unscramble,
// as a column too narrow cuts it, is no password: none.
std::optional<std::string> TryHostPassword(const std::string& stored, const std::string& alphabet);
// The same, reading no password as an empty one.
std::string HostPassword(const std::string& stored, const std::string& alphabet);
// The host_pass to store for `clear`: `kept` (the row's stored value) where it already holds that
// password in the marked form, so an unchanged password is not rewritten; else `clear` scrambled and
// marked. Refused as ScramblePassword refuses, beyond kMaxHostPasswordLength characters.
Status StoredHostPassword(const std::string& clear, const std::string& kept, const std::string& alphabet,
                          std::string& stored);
