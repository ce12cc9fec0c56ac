#include <gtest/gtest.h>
#include "platform/text/status.h"

TEST(Status, CarriesMessage) {
    EXPECT_TRUE(Status::Ok().ok());
    Status s = Status::Error("ORA-12154: TNS:could not resolve");
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.message(), "ORA-12154: TNS:could not resolve");
}
