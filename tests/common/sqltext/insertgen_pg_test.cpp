// The line breaks of a value as Generate Insert writes them for Oracle ('a'||CHR(10)||'b') read back
// by a real server: PostgreSQL joins strings and reads CHR as Oracle does, so each value comes back
// whole, the planted ones too.
#include <gtest/gtest.h>

#include "common/sqltext/insertgen.h"
#include "tests/support/hostile/injection.h"
#include "tests/support/pgserver/pgserver.h"

namespace {

TEST(InsertLiteralPg, LineBreakPiecesReadBackWhole) {
    PGSERVER_OR_SKIP(pg);
    std::vector<std::string> values = {"a\r\nb", "\n\n", "it's\nthere\n"};
    for (const hostile::InjectionName& planted : hostile::InjectionNames()) values.push_back(planted.name);
    for (const std::string& value : values) {
        std::string literal;
        ASSERT_TRUE(AppendInsertCellLiteral(literal, InsertColumnRuleOf("ORA", "VARCHAR2"), value, false));
        std::string out;
        ASSERT_TRUE(pg->Psql("select (" + literal + ") = $v$" + value + "$v$", &out).ok()) << literal;
        EXPECT_EQ(out, "t\n") << literal;
    }
}

}  // namespace
