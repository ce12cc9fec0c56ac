#include "common/session/roles.h"

#include <gtest/gtest.h>

namespace {

TEST(HasDbaRole, DbaCountsOnlyAsAWholeWord) {
    struct Case {
        const char* roles;
        bool dba;
    } cases[] = {
        {" DBA", true},                   // listed last, without a blank after it
        {" CONNECT DBA RESOURCE", true},  // among others
        {"DBA", true},
        {" CONNECT\tDBA", true},
        {" DBA_READ", false},
        {" XDBA", false},
        {" SELECT_CATALOG_ROLE DBAX DBA_ROLE", false},
        {" dba", false},  // the session keeps roles in capitals
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(HasDbaRole(c.roles), c.dba) << "'" << c.roles << "'";
}

}  // namespace
