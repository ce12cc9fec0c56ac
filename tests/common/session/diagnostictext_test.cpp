#include "common/session/diagnostictext.h"

#include <gtest/gtest.h>

TEST(DiagnosticText, DropsBracketedPrefixesAndHintsAtClosedConnections) {
    EXPECT_EQ(DiagnosticText("[Sybase][ODBC Driver][Adaptive Server Enterprise]Login failed.", false),
              "Login failed.");
    EXPECT_EQ(DiagnosticText("no brackets", false), "no brackets");
    EXPECT_EQ(DiagnosticText("[unixODBC][Driver Manager] Connection not open", true),
              " Connection not open, please check login / password or server may be down");
    EXPECT_EQ(DiagnosticText("[x] Connection not open", false), " Connection not open");
}
