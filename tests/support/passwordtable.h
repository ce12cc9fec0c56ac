// Passwords as DBAs type them, through a writer of a login statement and the mask: nothing of the
// password is left and nothing else is hidden. The masked text with each password must equal the
// masked text with a plain reference password in the same quoting, so a stretch cut short (a value read
// up to its first blank) or one run long (the next argument taken too) shows as a difference.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/text/secrets.h"

// A quote, a blank, a double quote, a line break, a comma and a ")" inside, a Unicode prefix in front,
// and the words of another password clause inside.
inline const std::vector<std::string>& HardPasswords() {
    static const std::vector<std::string> passwords = {
        "O'Brien 7x", "Ab\"c d", "two words",         "x\ny z",
        "it's, ok;)", "N'q",     "a WITH PASSWORD b", "q IDENTIFIED BY z"};
    return passwords;
}

// `write` gives the statement text a writer sends for a password, or empty when it refuses that
// password (a writer may refuse a line break or a double quote it cannot write). The reference holds
// a blank, so writers that quote only some passwords quote it as they quote the hard ones.
inline void ExpectEveryPasswordMaskedWhole(const std::string& what,
                                           const std::function<std::string(const std::string&)>& write) {
    const std::string reference = MaskSecrets(write("Refpw 1x"));
    ASSERT_FALSE(reference.empty()) << what;
    EXPECT_EQ(reference.find("Refpw"), std::string::npos) << what << ": " << reference;
    EXPECT_EQ(reference.find("1x"), std::string::npos) << what << ": " << reference;
    for (const std::string& password : HardPasswords()) {
        const std::string text = write(password);
        if (text.empty()) continue;
        EXPECT_EQ(MaskSecrets(text), reference) << what << " with " << password << ":\n" << text;
    }
}
