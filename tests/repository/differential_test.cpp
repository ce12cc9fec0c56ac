// The engine against sqlite3 on the same rows: each statement gives sqlite3's rows (a select's
// answer, the table after an update, a delete or an insert), or the engine refuses it and the
// repository file stays byte for byte as it was.
#include <algorithm>
#include <fstream>

#include "platform/process/process.h"
#include "tests/repository/kvofixture.h"

using Lines = std::vector<std::string>;

namespace {

enum Outcome { kAnswered, kRefused };

struct DiffCase {
    std::string statement;
    Outcome outcome;
    // Where the dialects spell the same thing differently (a bare word as a char value).
    std::string sqlite;
    Lines setup;
};

const Lines kRows = {
    "insert into t values(\"keep\",\"x\",\"y\",1)", "insert into t values(\"r2\",\"y\",\"x\",2)",
    "insert into t values(\"r3\",\"x\",\"z\",10)",  "insert into t values(\"r4\",\"q\",\"y\",9)",
    "insert into t values(\"r5\",\"Y\",\"X\",3)",   "insert into t values(\"KEEP\",\"k\",\"k\",4)",
};

Lines Sorted(Lines lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace

class DifferentialTest : public KvoSqlTest {
  protected:
    // sqlite3's lines for `statements`, then for "select * from t" after them; false when it refused.
    bool Sqlite(const Lines& statements, Lines& answer, Lines& table) {
        std::filesystem::remove(Path("ref.db"));
        std::string script =
            ".output /dev/null\n.dbconfig dqs_dml on\n.dbconfig dqs_ddl on\n.output stdout\n.headers off\n.mode list\n.separator ~\n"
            ".bail on\nPRAGMA case_sensitive_like=ON;\n"
            "create table t (name char(10) not null, a char(5), b char(5), n int);\n";
        for (const std::string& row : kRows) script += row + ";\n";
        for (const std::string& s : statements) script += s + ";\n";
        script += "select '--after--';\nselect * from t;\n";
        std::ofstream(Path("ref.sql")) << script;
        ProcessLaunch launch;
        launch.program = "sqlite3";
        launch.args = {Path("ref.db"), ".read " + Path("ref.sql")};
        launch.stdoutTarget = OutputTarget::Capture();
        launch.stderrTarget = OutputTarget::Capture();
        WaitOptions wait;
        wait.timeout = std::chrono::milliseconds(60000);
        const ProcessResult r = RunProcess(launch, wait);
        EXPECT_TRUE(r.status.ok()) << r.status.message();
        if (r.exitCode != 0) return false;
        Lines* into = &answer;
        std::string line;
        for (char c : r.stdoutText) {
            if (c != '\n') {
                line += c;
                continue;
            }
            if (line == "--after--")
                into = &table;
            else
                into->push_back(line);
            line.clear();
        }
        return true;
    }

    void NewTable(const Lines& setup) {
        std::filesystem::remove(Path("velmora.sdb"));
        NewRepository();
        CreateTable("t", {"name char(10) not null,", "a char(5) null,", "b char(5) null,", "n int null"});
        Lines batch = kRows;
        batch.insert(batch.end(), setup.begin(), setup.end());
        batch.push_back("go");
        ASSERT_EQ(Run(batch).out.back(), "Rows Affected: " + std::to_string(batch.size() - 1));
    }

    // The rows of a select's answer: without the header and the count line.
    static Lines RowsOf(const KvoAnswer& a) {
        if (a.out.size() < 2) return {};
        return Lines(a.out.begin() + 1, a.out.end() - 1);
    }
};

TEST_F(DifferentialTest, EachStatementGivesSqlitesRowsOrIsRefusedWithNothingChanged) {
    const DiffCase cases[] = {
        // "<>" is "!=", not "<" with the comparand ">...".
        {"select * from t where name<>\"keep\"", kAnswered},
        {"delete from t where name<>\"keep\"", kAnswered},
        // "or" across two columns: each condition on its own column, letter case kept.
        {"select * from t where a = \"x\" or b = \"y\"", kAnswered},
        {"delete from t where a = \"x\" or b = \"y\"", kAnswered},
        {"update t set b = \"w\" where a = \"x\" or b = \"y\"", kAnswered},
        {"select * from t where (a = \"x\" or b = \"y\") and n > 1", kAnswered},
        {"select * from t where a = \"q\" or a = \"y\" and n = 2", kAnswered},
        // "in" and "between" beside another condition keep that condition's comparand.
        {"delete from t where b = \"z\" and a in (\"y\",\"x\")", kAnswered},
        {"select * from t where n between 2 and 9 and a = \"q\"", kAnswered},
        {"update t set a = \"m\" where a in (\"x\", \"q\") and n between 1 and 9", kAnswered},
        // One comparison rule: "in" and "=" under "or" keep letter case as "=" under "and" does.
        {"delete from t where name in (\"keep\")", kAnswered},
        {"select * from t where a = \"y\" or a = \"k\"", kAnswered},
        {"select * from t where name in (\"KEEP\", \"r9\")", kAnswered},
        // A column the table lacks.
        {"delete from t where nmae != \"r2\"", kRefused},
        {"update t set a = \"z\" where nmae != \"r2\"", kRefused},
        {"select * from t where nmae = \"r2\"", kRefused},
        // Comparands of the wrong kind, alike in all three.
        {"delete from t where name != 'keep'", kRefused},
        {"update t set a = \"z\" where name != 'keep'", kRefused},
        {"select * from t where name != 'keep'", kRefused},
        {"delete from t where n = \"1\"", kRefused},
        {"delete from t where name = keep", kRefused},
        // A closing ";" is no part of the comparand.
        {"delete from t where name != \"r2\";", kAnswered},
        {"select * from t where n = 2;", kAnswered},
        // Keywords in any case; a misspelt one refuses the statement.
        {"update t set a = \"z\" WHERE n = 1", kAnswered},
        {"UPDATE t SET a = \"z\" Where n = 1", kAnswered},
        {"update t set a = \"z\" WHER n = 1", kRefused},
        {"DELETE FROM t WHERE n = 1", kAnswered},
        {"select * from t where a = \"x\" AND n = 1", kAnswered},
        {"select * from t where a = \"x\"\tand n = 10", kAnswered},
        // Where-clause text that cannot be read refuses select, update and delete alike.
        {"select * from t where a is null", kRefused},
        {"delete from t where a is null", kRefused},
        {"update t set a = \"z\" where a is null", kRefused},
        {"select * from t where n > 1 order by n", kRefused},
        {"select * from t order by n", kRefused},
        {"select * from t where not a = \"x\"", kRefused},
        {"delete from t where a = \"x\" b = \"y\"", kRefused},
        {"select * from t where name = \"r 2\"", kAnswered},
        {"select * from t where a = \"x\" and", kRefused},
        // Values of an update follow the insert's rule.
        {"update t set a = abc where name = \"r2\"", kAnswered, "update t set a = 'abc' where name = \"r2\""},
        {"update t set name = \"\" where name = \"r2\"", kRefused},
        {"update t set n = abc where name = \"r2\"", kRefused},
        {"update t set a = \"toolong\" where name = \"r2\"", kRefused},
        {"update t set nothere = \"x\" where name = \"r2\"", kRefused},
        {"insert into t values(NULL,\"a\",\"b\",5)", kRefused},
        {"insert into t values(null,\"a\",\"b\",5)", kRefused},
        {"insert into t values(\"r6\",NULL,\"b\",5)", kAnswered},
        // like: "%" any run, "_" one character, letter case kept.
        {"select * from t where name like \"%ee%\"", kAnswered},
        {"select * from t where name like \"r%r3\"", kAnswered},
        {"select * from t where name like \"r_\"", kAnswered},
        {"select * from t where name like \"%E%\"", kAnswered},
        // Integer columns compare as numbers.
        {"select * from t where n > 5", kAnswered},
        {"select * from t where n <= 3", kAnswered},
        {"select * from t where n in (1, 10)", kAnswered},
        {"select * from t where n between 2 and 9", kAnswered},
        {"delete from t where n >= 9", kAnswered},
        {"select name from t where n = 7", kAnswered, "", {"insert into t values(\"r7\",\"q\",\"q\",007)"}},
        {"select name from t where n > -1 and n < 8", kAnswered, "", {"insert into t values(\"r7\",\"q\",\"q\",-007)"}},
        // Letter case in distinct; a doubled quote is found again.
        {"select distinct b from t", kAnswered},
        {"select name from t where a = \"a\"\"b\"", kAnswered, "", {"insert into t values(\"r8\",\"a\"\"b\",\"c\",8)"}},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.statement);
        NewTable(c.setup);
        const std::string before = ReadFile("velmora.sdb");
        const KvoAnswer a = Run({c.statement, "go"});
        ASSERT_FALSE(a.out.empty());
        const bool select = c.statement.rfind("select", 0) == 0;
        if (c.outcome == kRefused) {
            EXPECT_EQ(a.out.size(), 2u) << a.outRaw;
            EXPECT_EQ(a.out.back(), "Rows Affected: 0");
            EXPECT_TRUE(ReadFile("velmora.sdb") == before) << "a refused statement wrote the file";
            continue;
        }
        Lines answer, table;
        Lines statements = c.setup;
        statements.push_back(c.sqlite.empty() ? c.statement : c.sqlite);
        ASSERT_TRUE(Sqlite(statements, answer, table));
        if (select) {
            EXPECT_EQ(Sorted(RowsOf(a)), Sorted(answer)) << a.outRaw;
        } else {
            EXPECT_TRUE(a.out.back().rfind("Rows Affected: ", 0) == 0) << a.outRaw;
            EXPECT_EQ(Sorted(RowsOf(Run({"select * from t", "go"}))), Sorted(table)) << a.outRaw;
        }
    }
}
