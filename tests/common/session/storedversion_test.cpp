#include "common/session/storedversion.h"

#include <gtest/gtest.h>

TEST(StoredVersion, KeptOnlyWhenTheServerNamesAnotherVersion) {
    struct Case {
        const char* stored;
        const char* read;
        std::optional<std::string> kept;
    } cases[] = {
        {"12.5.4", "16.0 SP04 PL05", "16.0 SP04 PL05"},
        {"2000", " 2019 ", "2019"},
        {"9.2.0.1", "19.0.0.", "19.0.0."},
        {"12.5", "12.5.4", std::nullopt},  // one version, written two ways
        {"15.7", "15.7.0", std::nullopt},
        {"abc", "16.0", "16.0"},         // a stored text that names none is replaced
        {"16.0", "", std::nullopt},      // an answer that names none keeps the stored one
        {"16.0", "unknown", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(VersionToStore(c.stored, c.read), c.kept) << c.stored << " / " << c.read;
}

TEST(StoredVersion, StatementFindsTheRowByServerNameAndGroup) {
    const KvoStatement s = StoredVersionStatement({"SYB1", "prod_ase", "SYBASE"}, "16.0 SP04 PL05");
    ASSERT_TRUE(s.status.ok()) << s.status.message();
    EXPECT_EQ(s.lines, (std::vector<std::string>{"update kvo_dsns set version = \"16.0 SP04 PL05\"",
                                                 "where server = \"SYB1\" and dsn = \"prod_ase\" and srvrgrp = \"SYBASE\""}));
    // A value the engine would read as the end of the statement, or one wider than the column, is refused.
    EXPECT_FALSE(StoredVersionStatement({"SYB1", "prod_ase", "SYBASE"}, "16\" , pass = \"x").status.ok());
    EXPECT_FALSE(StoredVersionStatement({"SYB1", "prod_ase", "SYBASE"}, std::string(31, '1')).status.ok());
}
