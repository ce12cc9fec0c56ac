// A password in its stored form, scrambled with a fixed seed so that tests can build stored rows.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/session/password.h"

inline std::string Scrambled(const std::string& clear) {
    std::mt19937 random(3);
    std::string stored;
    EXPECT_TRUE(ScramblePassword(clear, kDefaultPwdAlphabet, stored, random).ok());
    return stored;
}
