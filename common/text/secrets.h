// Hiding of passwords in any text bound for a trace, a message or a log. Pure and thread-safe.
#pragma once

#include <string>

// Replaces with "********" the values of Pwd= / PWD= (any case; up to ";", or to "}" for a braced
// value), the argument of -P ("-P secret" and "-Psecret"), and the password of "user/password@" and
// "connect user/password".
std::string MaskSecrets(const std::string& text);
