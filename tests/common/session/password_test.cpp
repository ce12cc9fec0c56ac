#include "common/session/password.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/session/bnrpassword.h"
#include "platform/registry/registry.h"
#include "tests/support/scopedenv.h"
#include "tests/support/tempdir.h"

TEST(UnscramblePassword, SixDigitGroupsGivePositionsInTheAlphabet) {
    std::string alphabet = kDefaultPwdAlphabet;
    EXPECT_EQ(UnscramblePassword("100101100102", alphabet), alphabet.substr(0, 2));
    EXPECT_EQ(UnscramblePassword("499500", alphabet), alphabet.substr(0, 1));
    EXPECT_EQ(UnscramblePassword("", alphabet), "");
    ASSERT_TRUE(TryUnscramblePassword("", alphabet).has_value());
}

TEST(UnscramblePassword, TextNotInTheStoredFormIsRefusedNotACrash) {
    std::string alphabet = kDefaultPwdAlphabet;
    for (const char* bad : {"12345", "abcdef", "100100", "100999", "1001011"}) {
        EXPECT_FALSE(TryUnscramblePassword(bad, alphabet).has_value()) << bad;
        EXPECT_EQ(UnscramblePassword(bad, alphabet), "") << bad;
    }
}

TEST(ScramblePassword, RoundTripsAndRefusesMoreThanTenCharacters) {
    std::string alphabet = kDefaultPwdAlphabet;
    std::mt19937 random(7);
    std::string stored;
    ASSERT_TRUE(ScramblePassword("S3cr;t={x}", alphabet, stored, random).ok());
    EXPECT_EQ(stored.size(), 60u);
    EXPECT_EQ(UnscramblePassword(stored, alphabet), "S3cr;t={x}");
    Status tooLong = ScramblePassword("elevenchars", alphabet, stored, random);
    EXPECT_FALSE(tooLong.ok());
    EXPECT_TRUE(stored.empty());
    EXPECT_FALSE(ScramblePassword("\xc3\xa9", alphabet, stored, random).ok());
}

// A definition's password: up to Oracle's 30 characters, in the same stored form.
TEST(ScramblePassword, ADefinitionPasswordHoldsThirtyCharacters) {
    const std::string alphabet = kDefaultPwdAlphabet;
    struct Case {
        std::string clear;
        bool ok;
    };
    const Case cases[] = {{"", true},
                          {std::string(30, '~'), true},
                          {"a\"b'c d}e", true},
                          {std::string(31, 'x'), false},
                          {"p\xc3\xa9", false}};
    for (const Case& c : cases) {
        std::string stored = "left over";
        const Status st = ScrambleDefinitionPassword(c.clear, alphabet, stored);
        EXPECT_EQ(st.ok(), c.ok) << c.clear;
        if (!c.ok) {
            EXPECT_TRUE(stored.empty());
            continue;
        }
        EXPECT_EQ(stored.size(), 6 * c.clear.size());
        EXPECT_EQ(UnscramblePassword(stored, alphabet), c.clear);
    }
    std::string stored;
    EXPECT_EQ(ScrambleDefinitionPassword(std::string(31, 'x'), alphabet, stored).message(),
              "A password may hold at most 30 characters");
}

TEST(PasswordAlphabet, TheSettingReplacesTheBuiltInTextWhichIsTheDefault) {
    TempDir dir("pwdalpha");
    ScopedEnv registry("VELMORA_REGISTRY", dir / "registry.ini");
    EXPECT_EQ(ReadPasswordAlphabet(), kDefaultPwdAlphabet);
    Registry r(RootKey::LocalMachine);
    ASSERT_TRUE(r.OpenKey("SOFTWARE\\Velmora2.0", true).ok());
    ASSERT_TRUE(r.WriteString("PwdAlphabet", "zyxwvutsrq").ok());
    EXPECT_EQ(ReadPasswordAlphabet(), "zyxwvutsrq");
}

TEST(HostPasswords, StoredScrambledAfterTheMarkOlderRowsReadAsTheyAre) {
    const std::string alphabet = kDefaultPwdAlphabet;
    struct Case {
        std::string clear;
        bool ok;
    } cases[] = {{"s3cret", true}, {"a\"b~c d", true}, {std::string(22, 'x'), true},
                 {"100101", true}, {"", true},         {std::string(23, 'x'), false}};
    for (const Case& c : cases) {
        std::string stored;
        EXPECT_EQ(StoredHostPassword(c.clear, "", alphabet, stored).ok(), c.ok) << c.clear;
        if (!c.ok) continue;
        if (!c.clear.empty()) {
            EXPECT_EQ(stored[0], kHostPasswordMark);
            EXPECT_EQ(stored.find(c.clear), std::string::npos) << stored;
        }
        EXPECT_LE(stored.size(), 133u);
        EXPECT_EQ(HostPassword(stored, alphabet), c.clear);
        // Saved again unchanged, the stored form stays; changed, it is made anew.
        std::string again;
        ASSERT_TRUE(StoredHostPassword(c.clear, stored, alphabet, again).ok());
        EXPECT_EQ(again, stored);
        const std::string changed = "z" + c.clear.substr(0, c.clear.empty() ? 0 : c.clear.size() - 1);
        ASSERT_TRUE(StoredHostPassword(changed, stored, alphabet, again).ok());
        EXPECT_EQ(HostPassword(again, alphabet), changed);
    }
    // Rows saved before hold the password in clear, digits and a "#" of their own included.
    for (const std::string older : {"s3cret", "100101", "#", "#1", "#12345", "#1a2345678", ""})
        EXPECT_EQ(TryHostPassword(older, alphabet), older);
    // A stored form a narrow column cut (ASE cuts a value to its column) is no password, never the
    // digits as a clear one.
    std::string long20;
    ASSERT_TRUE(StoredHostPassword("a password of twenty", "", alphabet, long20).ok());
    for (size_t width : {40u, 39u, 30u}) {
        EXPECT_FALSE(TryHostPassword(long20.substr(0, width), alphabet)) << width;
        EXPECT_EQ(HostPassword(long20.substr(0, width), alphabet), "") << width;
    }
    // An older clear password is stored scrambled at the next save, even where it looks stored.
    std::string stored;
    ASSERT_TRUE(StoredHostPassword("100101", "100101", alphabet, stored).ok());
    EXPECT_EQ(stored[0], kHostPasswordMark);
}
