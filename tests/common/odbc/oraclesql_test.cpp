// Statement lists cut for an Oracle driver: plain statements end at ";" or "/", PL/SQL blocks only at
// "/" or the end, and each statement loses the terminators the driver refuses.
#include "common/odbc/oraclesql.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

TEST(OracleSql, SplitStatementsEndsAStatementAfterASemicolonLine) {
    struct Case {
        Lines in;
        std::vector<Lines> out;
    };
    const std::vector<Case> cases = {
        {{"ALTER DATABASE X", "ADD LOGFILE GROUP 4 ('/a.log') SIZE 50M;", "ALTER DATABASE X",
          "ADD LOGFILE MEMBER '/b.log' TO GROUP 4;"},
         {{"ALTER DATABASE X", "ADD LOGFILE GROUP 4 ('/a.log') SIZE 50M;"},
          {"ALTER DATABASE X", "ADD LOGFILE MEMBER '/b.log' TO GROUP 4;"}}},
        {{"drop  tablespace T", "INCLUDING CONTENTS ", ";"},
         {{"drop  tablespace T", "INCLUDING CONTENTS ", ";"}}},
        {{"select 1 from dual", "order by 1; "}, {{"select 1 from dual", "order by 1; "}}},
        {{"select 1 from dual"}, {{"select 1 from dual"}}},
        {{";", "GO", "", "grant a to b;"}, {{"grant a to b;"}}},
        {{}, {}},
        // A prompt's or remark's apostrophe opens no literal: each statement goes on its own.
        {{"prompt Creating the user's tables", "create table t (a int);", "rem don't", "insert into t values (1);",
          "commit;"},
         {{"prompt Creating the user's tables"},
          {"create table t (a int);"},
          {"rem don't"},
          {"insert into t values (1);"},
          {"commit;"}}},
        // A comment ending in ";" ends the statement, as sqlplus reads it.
        {{"update emp set sal = sal * 1.1 -- and job = 'CLERK';", "commit;"},
         {{"update emp set sal = sal * 1.1 -- and job = 'CLERK';"}, {"commit;"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitStatements(c.in), c.out);
}

TEST(OracleSql, SplitStatementsKeepsAPlsqlBlockWholeToItsSlash) {
    struct Case {
        std::string name;
        Lines in;
        std::vector<Lines> out;
    };
    const std::vector<Case> cases = {
        {"declare block with its slash, then a query",
         {"DECLARE", "  n number;", "BEGIN", "  n := 1;", "END;", "/", "select n from t;"},
         {{"DECLARE", "  n number;", "BEGIN", "  n := 1;", "END;", "/"}, {"select n from t;"}}},
        {"begin block last, without a slash",
         {"grant a to b;", "", "begin", "  dbms_stats.gather_schema_stats('X');", "end;"},
         {{"grant a to b;"}, {"begin", "  dbms_stats.gather_schema_stats('X');", "end;"}}},
        {"create or replace procedure",
         {"Create Or Replace Procedure p(x number) is", "begin", "  null;", "end p;", " / ",
          "create table t (a int);"},
         {{"Create Or Replace Procedure p(x number) is", "begin", "  null;", "end p;", " / "},
          {"create table t (a int);"}}},
        {"a slash ends plain SQL too, and alone it is nothing",
         {"select 1 from dual", "/", "select 2 from dual;", "/"},
         {{"select 1 from dual", "/"}, {"select 2 from dual;"}}},
        {"a \";\" or a \"/\" line inside a literal is text of it",
         {"insert into t values ('a;", "/", "b');", "select 1 from dual;"},
         {{"insert into t values ('a;", "/", "b');"}, {"select 1 from dual;"}}},
        {"a comment ahead of a block does not hide its start",
         {"/* header", "*/", "create or replace procedure p is", "begin", "  null;", "end;", "/"},
         {{"create or replace procedure p is", "begin", "  null;", "end;", "/"}}},
        {"a block start later in a statement is text of it",
         {"select 'x' from dual", "begin;"},
         {{"select 'x' from dual", "begin;"}}},
        // The form Oracle's own DDL extraction writes: cut at its ";"s, the server would store the
        // header alone and then run the body's DELETE and COMMIT by themselves.
        {"an editionable unit stays whole to its slash",
         {"CREATE OR REPLACE EDITIONABLE PROCEDURE \"APP\".\"PURGE\" IS", "BEGIN", "  DELETE FROM orders;",
          "  COMMIT;", "END;", "/", "select 1 from dual;"},
         {{"CREATE OR REPLACE EDITIONABLE PROCEDURE \"APP\".\"PURGE\" IS", "BEGIN", "  DELETE FROM orders;",
           "  COMMIT;", "END;", "/"},
          {"select 1 from dual;"}}},
        {"a noneditionable unit whose header is broken after create or replace",
         {"create or replace", "  -- generated", "  noneditionable trigger trg before insert on t",
          "  for each row", "begin", "  :new.id := s.nextval;", "end;", "/"},
         {{"create or replace", "  -- generated", "  noneditionable trigger trg before insert on t",
           "  for each row", "begin", "  :new.id := s.nextval;", "end;", "/"}}},
        {"a go line followed by a comment carries nothing of a statement",
         {"go -- done", "select 1 from dual;"},
         {{"select 1 from dual;"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitStatements(c.in), c.out) << c.name;
}

TEST(OracleSql, ExecutableLinesLoseGoLinesAndTheClosingSemicolon) {
    struct Case {
        Lines in, out;
    };
    const std::vector<Case> cases = {
        {{"drop  tablespace T", "INCLUDING CONTENTS ", ";"}, {"drop  tablespace T", "INCLUDING CONTENTS "}},
        {{"ALTER DATABASE DEFAULT TEMPORARY TABLESPACE T;"},
         {"ALTER DATABASE DEFAULT TEMPORARY TABLESPACE T"}},
        {{"select x", "order by 1; "}, {"select x", "order by 1"}},
        {{"select 'a;b' from dual", "go", " go -- x"}, {"select 'a;b' from dual"}},
        {{"create user x identified by \"p;\""}, {"create user x identified by \"p;\""}},
        {{"select 1 from dual", "/"}, {"select 1 from dual"}},
        // Only the terminator in code goes: the literal and the comment after it stay as they are.
        {{"insert into t values ('a", "GO", "b;');  -- done"}, {"insert into t values ('a", "GO", "b;')  -- done"}},
        {{"select 1 from dual ;"}, {"select 1 from dual "}},
        {{"select q'[;]' from dual"}, {"select q'[;]' from dual"}},
        // A block keeps its "end;" (without it PL/SQL reports PLS-00103) and loses its "/".
        {{"DECLARE", "  n number;", "BEGIN", "  n := 1;", "END;", "/"},
         {"DECLARE", "  n number;", "BEGIN", "  n := 1;", "END;"}},
        {{"", "create procedure p is", "begin", "  null;", "end;"},
         {"", "create procedure p is", "begin", "  null;", "end;"}},
    };
    for (const Case& c : cases) EXPECT_EQ(OracleExecutableLines(c.in), c.out);
}

}  // namespace
