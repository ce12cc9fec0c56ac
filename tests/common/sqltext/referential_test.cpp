// The referential-action rule: what each server kind and version writes of a key's actions and
// deferral, and what it has no words for.
#include "common/sqltext/referential.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

TEST(ReferentialRule, ClausesPerKindAndVersion) {
    ReferentialRule setNull;
    setNull.onDelete = RefAction::SetNull;
    setNull.onUpdate = RefAction::Cascade;
    ReferentialRule cascade;
    cascade.onDelete = RefAction::Cascade;
    ReferentialRule deferred = OracleReferentialRule("CASCADE", "DEFERRABLE", "DEFERRED");
    struct {
        std::string kind;
        int version;
        ReferentialRule rule;
        Lines lines, unwritable;
    } cases[] = {
        {"SQL", 20080, setNull, {"ON DELETE SET NULL", "ON UPDATE CASCADE"}, {}},
        {"SQL", 0, setNull, {"ON DELETE SET NULL", "ON UPDATE CASCADE"}, {}},
        {"SQL", 20000, setNull, {"ON UPDATE CASCADE"}, {"ON DELETE SET NULL"}},
        {"SQL", 20000, cascade, {"ON DELETE CASCADE"}, {}},
        {"SQL", 70, cascade, {}, {"ON DELETE CASCADE"}},
        {"SYB", 150, cascade, {}, {"ON DELETE CASCADE"}},
        {"SYB", 150, ReferentialRule{}, {}, {}},
        {"ORA", 110, setNull, {"ON DELETE SET NULL"}, {"ON UPDATE CASCADE"}},
        {"ORA", 110, deferred, {"ON DELETE CASCADE", "DEFERRABLE INITIALLY DEFERRED"}, {}},
        {"SQL", 20080, deferred, {"ON DELETE CASCADE"}, {"DEFERRABLE INITIALLY DEFERRED"}},
        {"PGS", 0, setNull, {"ON DELETE SET NULL", "ON UPDATE CASCADE"}, {}},
    };
    for (const auto& c : cases) {
        const ReferentialClause clause = ReferentialClauseFor(c.kind, c.version, c.rule);
        EXPECT_EQ(clause.lines, c.lines) << c.kind << c.version;
        EXPECT_EQ(clause.unwritable, c.unwritable) << c.kind << c.version;
    }
}

TEST(ReferentialRule, CatalogueValuesRead) {
    EXPECT_EQ(SqlServerRefAction(0), RefAction::NoAction);
    EXPECT_EQ(SqlServerRefAction(1), RefAction::Cascade);
    EXPECT_EQ(SqlServerRefAction(2), RefAction::SetNull);
    EXPECT_EQ(SqlServerRefAction(3), RefAction::SetDefault);
    EXPECT_EQ(OracleReferentialRule("SET NULL", "NOT DEFERRABLE", "IMMEDIATE").onDelete,
              RefAction::SetNull);
    EXPECT_EQ(OracleReferentialRule("NO ACTION", "DEFERRABLE", "IMMEDIATE").onDelete, RefAction::NoAction);
    EXPECT_EQ(OracleDeferralWords(OracleReferentialRule("NORULE", "DEFERRABLE", "IMMEDIATE")),
              "DEFERRABLE");
    EXPECT_EQ(OracleDeferralWords(OracleReferentialRule("NORULE", "NOT DEFERRABLE", "DEFERRED")), "");
    EXPECT_EQ(OracleStateWords("ENABLED", "VALIDATED"), "ENABLE VALIDATE");
    EXPECT_EQ(OracleStateWords("DISABLED", "NOT VALIDATED"), "DISABLE NOVALIDATE");
    EXPECT_EQ(OracleStateWords("ENABLED", "NOT VALIDATED"), "ENABLE NOVALIDATE");
    EXPECT_EQ(OracleStateWords("", ""), "");
    EXPECT_EQ(SqlServerDeleteActionSql(70, "r.constid"), "0");
    EXPECT_EQ(SqlServerUpdateActionSql(20000, "r.constid"),
              "isnull(objectproperty(r.constid,'CnstIsUpdateCascade'),0)");
}

}  // namespace
