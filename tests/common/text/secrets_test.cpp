#include "common/text/secrets.h"

#include <gtest/gtest.h>

namespace {

struct MaskCase {
    std::string text;
    std::string expected;
};

class MaskSecretsTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskSecretsTest, Masks) { EXPECT_EQ(MaskSecrets(GetParam().text), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    ConnectionStrings, MaskSecretsTest,
    ::testing::Values(MaskCase{"DSN=prod;UID=sa;PWD=secret;DATABASE=master",
                               "DSN=prod;UID=sa;PWD=********;DATABASE=master"},
                      MaskCase{"Driver={X};Uid=sa;Pwd=secret", "Driver={X};Uid=sa;Pwd=********"},
                      MaskCase{"uid=sa; pwd = s e c ; db=x", "uid=sa; pwd = ********; db=x"},
                      MaskCase{"PWD={se;c}}ret};SERVER=h", "PWD=********;SERVER=h"},
                      MaskCase{"PWD={unterminated", "PWD=********"},
                      MaskCase{"Server=h;Password=secret", "Server=h;Password=********"},
                      MaskCase{"UID=sa;PWD=;DSN=x", "UID=sa;PWD=;DSN=x"},
                      MaskCase{"NewPwdColumn=3", "NewPwdColumn=3"}));

INSTANTIATE_TEST_SUITE_P(
    CommandLines, MaskSecretsTest,
    ::testing::Values(MaskCase{"isql -Usa -Psecret -SPROD -w8000", "isql -Usa -P******** -SPROD -w8000"},
                      MaskCase{"isql -U sa -P secret -S PROD", "isql -U sa -P ******** -S PROD"},
                      MaskCase{"osql -Usa -P\"my secret\" -Sx", "osql -Usa -P******** -Sx"},
                      MaskCase{"isql -Usa -P -SPROD", "isql -Usa -P -SPROD"},
                      MaskCase{"isql -Usa -P", "isql -Usa -P"},
                      MaskCase{"bcp db..t out f -c -p4 -Psecret", "bcp db..t out f -c -p4 -P********"},
                      MaskCase{"path/to-Pfile", "path/to-Pfile"}));

INSTANTIATE_TEST_SUITE_P(
    OracleLogins, MaskSecretsTest,
    ::testing::Values(MaskCase{"sqlplus scott/tiger@orcl @x.sql", "sqlplus scott/********@orcl @x.sql"},
                      MaskCase{"sqlplus sys/p@ss/w@orcl as sysdba", "sqlplus sys/********@orcl as sysdba"},
                      MaskCase{"connect scott/tiger", "connect scott/********"},
                      MaskCase{"CONNECT scott/tiger;", "CONNECT scott/********;"},
                      MaskCase{"conn scott/tiger", "conn scott/tiger"},
                      MaskCase{"/opt/sybase/bin/isql -i /tmp/a.sql", "/opt/sybase/bin/isql -i /tmp/a.sql"},
                      MaskCase{"ftp://host/dir/file@2", "ftp://host/dir/file@2"},
                      MaskCase{"ratio 3/4", "ratio 3/4"}));

TEST(MaskSecretsTest, MasksEverySecretInOneText) {
    EXPECT_EQ(MaskSecrets("Unable to Execute isql -Usa -Pa1 -Sx,Error: failed; PWD=a1\r\nsys/a1@db"),
              "Unable to Execute isql -Usa -P******** -Sx,Error: failed; PWD=********\r\nsys/********@db");
}

}  // namespace
