// Hiding of passwords in any text bound for a trace, a message or a log. Every pass walks the text
// once, so a line of any length costs time in proportion to its length. Pure and thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Replaces with "********":
// - connection strings and keyword values: the values of Pwd= / Password= and of any key ending in
//   _PASSWORD (any case; up to ";" or the line end, or to "}" for a braced value: OLD_PASSWORD =,
//   Data Pump's ENCRYPTION_PASSWORD=), and of SQL Server's MEDIAPASSWORD = / SECRET =; a quoted value
//   is hidden to its closing quote, ";" and line breaks inside included;
// - command lines: the argument of -P ("-P secret" and "-Psecret"), the password of
//   "user/password@service" and of "connect user/password" (sqlplus's CONN, CONNE and CONNEC too),
//   a double-quoted one ("Sy s@/w") whole;
//   only where a login name stands before "/" and a service name after "@" (never "@@"), or where
//   the login is the argument of sqlplus, exp, imp, expdp or impdp or a "userid=" word, so
//   arithmetic such as "b.size/(1048576/@@maxpagesize)" stays as it is;
// - SQL: the password of IDENTIFIED BY (bare or quoted, also IDENTIFIED BY VALUES '...', and
//   of its REPLACE clause), of a parameter that carries a password (@passwd = '...', @new_password,
//   ...; not @passwdexp or @minpwdlen), of OLD_PASSWORD = X, of "set password [to] X", "verify
//   password X", "with password X", "modify password Y", "with passwd [=] X" and "add passwd X",
//   both passwords of sp_password, the password argument of sp_addlogin, sp_addexternlogin,
//   sp_addlinkedsrvlogin, sp_setapprole (also in {Encrypt N'...'}) and sp_addapprole, both
//   passwords of "sp_encryption system_encr_passwd", and the argument of strtobin(...).
// Every SQL value is read one way wherever it stands: a literal ('...', N'...' or "...") is hidden to
// its closing quote, blanks, doubled quotes and line breaks inside included (to the text's end when
// it is not closed); a bare value (0x..., a word) to a blank, ",", ";" or ")". Quotes and a prefix
// around a masked SQL value stay; an empty value stays empty.
std::string MaskSecrets(const std::string& text);

// MaskSecrets, and also every occurrence of each of `knownSecrets` (a password the caller holds)
// that stands as a word of its own, so "pw" is hidden in "login sa pw" but not in "pwd". Empty
// secrets are ignored.
std::string MaskSecrets(const std::string& text, const std::vector<std::string>& knownSecrets);

// The lines of a request file whose `secretLines` (0-based) hold a password: those lines become
// "********" (an empty one stays empty) and every other line is masked with MaskSecrets, those
// passwords counting as known secrets.
std::vector<std::string> MaskSecretLines(const std::vector<std::string>& lines,
                                         const std::vector<size_t>& secretLines);
