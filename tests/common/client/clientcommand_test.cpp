#include "common/client/clientcommand.h"

#include <gtest/gtest.h>

#include <algorithm>

using Args = std::vector<std::string>;

namespace {

ClientLogin Login(ClientKind kind, const std::string& flags = "NN", int version = 125) {
    ClientLogin l;
    l.kind = kind;
    l.program = "/opt/client/tool";
    l.login = "sa";
    l.password = "s3cret";
    l.server = "PROD1";
    l.host = "dbhost";
    l.version = version;
    SetLoginFlags(l, flags);
    return l;
}

// What every sqlplus script starts with: the session's whole date formats ahead of the spool, then the
// set lines of the framing.
Args SqlPlusHead(const std::string& spool, const std::string& sep) {
    return {"set feed off",
            "alter session set nls_date_format = 'DD-MON-RRRR HH24:MI:SS';",
            "alter session set nls_timestamp_format = 'DD-MON-RRRR HH.MI.SSXFF AM';",
            "alter session set nls_timestamp_tz_format = 'DD-MON-RRRR HH.MI.SSXFF AM TZR';",
            "spool " + spool,
            "set trimspool on",
            "set term off",
            "set trims on",
            "set feed on",
            "set linesize 32767",
            "set wrap on",
            "set recsep off",
            "set pagesize 50000",
            "set headsep " + sep,
            "set colsep " + sep};
}

// The SQL window's native framing: the head with its headings on, so every set has titles and an
// underline, whatever a profile or the script's own SET said before.
Args NativeHead(const std::string& spool, const std::string& sep) {
    Args head = SqlPlusHead(spool, sep);
    head.push_back("set head on");
    return head;
}

}  // namespace

TEST(ClientKindTest, TakesTheFirstThreeLettersOfTheServerType) {
    EXPECT_EQ(ClientKindFromType("SYB125"), ClientKind::Sybase);
    EXPECT_EQ(ClientKindFromType("REP150"), ClientKind::RepServer);
    EXPECT_EQ(ClientKindFromType("SQL20050"), ClientKind::SqlServer);
    EXPECT_EQ(ClientKindFromType("ORA92"), ClientKind::Oracle);
    EXPECT_EQ(ClientKindFromType(""), std::nullopt);
    EXPECT_EQ(ClientKindFromType("DB2"), std::nullopt);
}

TEST(SessionClientCommandTest, LoginOptionsPerKindAndFlagsWithThePasswordOnStdin) {
    struct Case {
        ClientKind kind;
        std::string flags;
        int version;
        Args args;
        std::string stdinText;
    };
    const Case cases[] = {
        {ClientKind::Sybase, "NN", 125, {"-Usa", "-SPROD1", "-X"}, "s3cret\n"},
        // Only SQL Server reads "local" and only SQL Server and Oracle read the second flag.
        {ClientKind::Sybase, "LY", 125, {"-Usa", "-SPROD1", "-X"}, "s3cret\n"},
        {ClientKind::RepServer, "NN", 150, {"-Usa", "-SPROD1", "-X"}, "s3cret\n"},
        {ClientKind::SqlServer, "LY", 20050, {"-E", "-S", "dbhost\\PROD1"}, ""},
        {ClientKind::SqlServer, "LY", 70, {"-E", "-Usa", "-SPROD1"}, ""},
        {ClientKind::SqlServer, "LN", 20050, {"-Usa", "-Sdbhost\\PROD1"}, "s3cret\n"},
        {ClientKind::SqlServer, "NY", 20050, {"-E", "-S", "PROD1"}, ""},
        {ClientKind::SqlServer, "NY", 2000, {"-E", "-Usa", "-SPROD1"}, ""},
        {ClientKind::SqlServer, "NN", 20050, {"-Usa", "-SPROD1"}, "s3cret\n"},
        {ClientKind::Oracle, "NN", 92, {"/nolog"}, "connect sa/\"s3cret\"@PROD1\n"},
        {ClientKind::Oracle, "NY", 92, {"/nolog"}, "connect sa/\"s3cret\"@PROD1 as sysdba\n"},
    };
    for (const Case& c : cases) {
        ClientInvocation inv = SessionClientCommand(Login(c.kind, c.flags, c.version));
        EXPECT_EQ(inv.program, "/opt/client/tool");
        EXPECT_EQ(inv.args, c.args) << c.flags << " " << c.version;
        EXPECT_EQ(inv.stdinText, c.stdinText) << c.flags << " " << c.version;
    }
}

// Every TDS 5.0 login asks for its password to travel encrypted: the vendors' isql and bcp by -X;
// FreeTDS's fisql (whose -X does nothing) and freebcp (which has none) through their FreeTDS section.
TEST(SessionClientCommandTest, PasswordEncryptionAskedOfTheVendorsClientsOfAseAndReplicationServer) {
    struct Case {
        ClientKind kind;
        std::string program;
        Args options;
    };
    const Case cases[] = {
        {ClientKind::Sybase, "/opt/sybase/OCS-16_0/bin/isql", {"-X"}},
        {ClientKind::RepServer, "/opt/sybase/OCS-16_0/bin/isql", {"-X"}},
        {ClientKind::Sybase, "/opt/sybase/OCS-16_0/bin/bcp", {"-X"}},
        {ClientKind::Sybase, "/usr/bin/fisql", {}},
        {ClientKind::RepServer, "/usr/bin/fisql", {}},
        {ClientKind::Sybase, "/usr/bin/freebcp", {}},
        {ClientKind::SqlServer, "/opt/mssql-tools/bin/osql", {}},
        {ClientKind::SqlServer, "/opt/mssql/binn/isql", {}},
        {ClientKind::Oracle, "/opt/oracle/bin/sqlplus", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PasswordEncryptionOptions(c.kind, c.program), c.options) << c.program;
        ClientLogin login = Login(c.kind);
        login.program = c.program;
        const Args args = SessionClientCommand(login).args;
        EXPECT_EQ(std::count(args.begin(), args.end(), "-X"), c.options.empty() ? 0 : 1) << c.program;
    }
}

TEST(ClientScriptCommandTest, ArgumentsPerKindLoginStyleAndHeadings) {
    struct Case {
        std::string name;
        ClientLogin login;
        ClientScriptOptions options;
        Args args;
        std::string stdinText;
    };
    auto opts = [](bool own, bool headings, std::string sep = "^", std::string db = "") {
        ClientScriptOptions o;
        o.scriptFile = "SQL19.sql";
        o.outputFile = "SQL19.sql.out";
        o.ownLogin = own;
        o.headings = headings;
        o.separator = sep;
        o.databaseOption = db;
        return o;
    };
    const Case cases[] = {
        {"isql own",
         Login(ClientKind::Sybase),
         opts(true, false),
         {"-s^", "-b", "-w8000", "-Usa", "-SPROD1", "-X", "-iSQL19.sql", "-oSQL19.sql.out"},
         "s3cret\n"},
        {"isql session, headings",
         Login(ClientKind::Sybase),
         opts(false, true),
         {"-Usa", "-SPROD1", "-X", "-s^", "-w8000", "-iSQL19.sql", "-oSQL19.sql.out"},
         "s3cret\n"},
        {"isql session, no headings",
         Login(ClientKind::RepServer),
         opts(false, false),
         {"-Usa", "-SPROD1", "-X", "-s^", "-b", "-w8000", "-iSQL19.sql", "-oSQL19.sql.out"},
         "s3cret\n"},
        {"rep test with ~ and headings",
         Login(ClientKind::RepServer),
         opts(true, true, "~"),
         {"-s~", "-w8000", "-Usa", "-SPROD1", "-X", "-iSQL19.sql", "-oSQL19.sql.out"},
         "s3cret\n"},
        {"top monitor -D",
         Login(ClientKind::Sybase),
         opts(true, true, "^", "master"),
         {"-s^", "-w8000", "-Usa", "-D", "master", "-SPROD1", "-X", "-iSQL19.sql", "-oSQL19.sql.out"},
         "s3cret\n"},
        {"osql own",
         Login(ClientKind::SqlServer),
         opts(true, false),
         {"-s^", "-n", "-h-1", "-w8000", "-Usa", "-SPROD1", "-iSQL19.sql", "-oSQL19.sql.out"},
         "s3cret\n"},
        {"osql session trusted, headings",
         Login(ClientKind::SqlServer, "NY", 20050),
         opts(false, true),
         {"-E", "-S", "PROD1", "-s^", "-n", "-w8000", "-iSQL19.sql", "-oSQL19.sql.out"},
         ""},
        {"osql session, no headings",
         Login(ClientKind::SqlServer, "NN", 20050),
         opts(false, false),
         {"-Usa", "-SPROD1", "-s^", "-n", "-h-1", "-w8000", "-iSQL19.sql", "-oSQL19.sql.out"},
         "s3cret\n"},
        {"sqlplus own ignores sysdba",
         Login(ClientKind::Oracle, "NY", 92),
         opts(true, false),
         {"/nolog"},
         "connect sa/\"s3cret\"@PROD1\n"
         "set define off\nset sqlblanklines on\nset long 2000000000\nset longchunksize "
         "2000000000\n@SQL19.sql\n"},
        {"sqlplus session as sysdba",
         Login(ClientKind::Oracle, "NY", 92),
         opts(false, true),
         {"/nolog"},
         "connect sa/\"s3cret\"@PROD1 as sysdba\n"
         "set define off\nset sqlblanklines on\nset long 2000000000\nset longchunksize "
         "2000000000\n@SQL19.sql\n"},
    };
    for (const Case& c : cases) {
        ClientInvocation inv = ClientScriptCommand(c.login, c.options);
        EXPECT_EQ(inv.args, c.args) << c.name;
        EXPECT_EQ(inv.stdinText, c.stdinText) << c.name;
        EXPECT_EQ(CommandLineText(inv).find("s3cret"), std::string::npos) << c.name;
    }
}

// Stopping at the first error is an option of isql and osql; FreeTDS's fisql has none and is left
// without it (nor -b, which it does not list either); sqlplus gets it in its script.
TEST(ClientScriptCommandTest, StopOnErrorWhereTheToolHasIt) {
    ClientScriptOptions o;
    o.scriptFile = "a9.sql";
    o.outputFile = "a9.sql.out";
    o.ownLogin = true;
    o.stopOnError = true;
    EXPECT_EQ(ClientScriptCommand(Login(ClientKind::Sybase), o).args,
              (Args{"-s^", "-b", "-w8000", "--retserverror", "-Usa", "-SPROD1", "-X", "-ia9.sql",
                    "-oa9.sql.out"}));
    EXPECT_EQ(ClientScriptCommand(Login(ClientKind::SqlServer), o).args,
              (Args{"-s^", "-n", "-h-1", "-w8000", "-b", "-Usa", "-SPROD1", "-ia9.sql", "-oa9.sql.out"}));
    ClientLogin fisql = Login(ClientKind::Sybase);
    fisql.program = "/usr/bin/fisql";
    EXPECT_EQ(ClientScriptCommand(fisql, o).args,
              (Args{"-s^", "-w8000", "-Usa", "-SPROD1", "-ia9.sql", "-oa9.sql.out"}));
    ScriptFraming oracle = RunScriptFraming(ClientKind::Oracle, "a9.sql.out", false, "");
    oracle.stopOnError = true;
    Args script = FrameClientScript({"select 1 from dual;"}, oracle);
    ASSERT_GE(script.size(), 3u);
    EXPECT_EQ(script[script.size() - 3], "whenever sqlerror exit failure");
}

// isql's -n goes after the separator where asked; fisql lists it too.
TEST(ClientScriptCommandTest, NoPromptsForIsql) {
    ClientScriptOptions o;
    o.scriptFile = "a9.sql";
    o.outputFile = "a9.sql.out";
    o.ownLogin = true;
    o.noPrompts = true;
    EXPECT_EQ(ClientScriptCommand(Login(ClientKind::Sybase), o).args,
              (Args{"-s^", "-n", "-b", "-w8000", "-Usa", "-SPROD1", "-X", "-ia9.sql", "-oa9.sql.out"}));
    EXPECT_EQ(ClientScriptCommand(Login(ClientKind::SqlServer), o).args,
              (Args{"-s^", "-n", "-h-1", "-w8000", "-Usa", "-SPROD1", "-ia9.sql", "-oa9.sql.out"}));
}

// Each client gets only what its usage lists: fisql answers -b or --retserverror with its usage.
TEST(ClientTakesOptionTest, EachClientsOwnList) {
    struct Case {
        ClientKind kind;
        const char* program;
        const char* option;
        bool taken;
    } cases[] = {
        {ClientKind::Sybase, "/opt/sap/OCS/bin/isql", "-b", true},
        {ClientKind::Sybase, "/opt/sap/OCS/bin/isql", "--retserverror", true},
        {ClientKind::Sybase, "/usr/bin/fisql", "-b", false},
        {ClientKind::Sybase, "/usr/bin/fisql", "--retserverror", false},
        {ClientKind::RepServer, "/usr/bin/fisql", "-b", false},
        {ClientKind::Sybase, "/usr/bin/fisql", "-w8000", true},
        {ClientKind::Sybase, "/usr/bin/fisql", "-s^", true},
        {ClientKind::Sybase, "fisql", "-D", true},
        {ClientKind::SqlServer, "/opt/mssql/osql", "-h-1", true},
        {ClientKind::SqlServer, "/opt/mssql/osql", "--retserverror", false},
        {ClientKind::Oracle, "/u01/sqlplus", "/nolog", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClientTakesOption(c.kind, c.program, c.option), c.taken) << c.program << " " << c.option;
    ClientScriptOptions catalogue;
    catalogue.scriptFile = "a9.sql";
    catalogue.outputFile = "a9.sql.out";
    ClientLogin fisql = Login(ClientKind::Sybase);
    fisql.program = "/usr/bin/fisql";
    for (const std::string& a : ClientScriptCommand(fisql, catalogue).args)
        EXPECT_TRUE(ClientTakesOption(ClientKind::Sybase, fisql.program, a)) << a;
}

// Whether a failed "use" ends a script by itself: only a client asked to stop and taking the option.
TEST(ClientStopsOnErrorTest, OnlyWhenAskedAndTheClientTakesTheOption) {
    struct Case {
        ClientKind kind;
        const char* program;
        bool asked, stops;
    } cases[] = {
        {ClientKind::Sybase, "/opt/sap/OCS/bin/isql", true, true},
        {ClientKind::Sybase, "/opt/sap/OCS/bin/isql", false, false},
        {ClientKind::Sybase, "/usr/bin/fisql", true, false},
        {ClientKind::SqlServer, "/opt/mssql/osql", true, true},
        {ClientKind::Oracle, "/u01/sqlplus", true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClientStopsOnError(c.kind, c.program, c.asked), c.stops) << c.program << " " << c.asked;
}

// The program's own switch in front of a script, as UseDatabaseLines writes it; nothing else is one.
TEST(LeadingDatabaseSwitchTest, OnlyUseLinesUpToTheirGo) {
    struct Case {
        Args in, out;
    };
    const Case cases[] = {
        {{"use master", "go", "exec sp_droplogin joe", "go"}, {"use master", "go"}},
        {{"set quoted_identifier on", "go", "use \"sales db\"", "go", "truncate table t", "go"},
         {"set quoted_identifier on", "go", "use \"sales db\"", "go"}},
        {{"set quoted_identifier on", "go", "use \"sales db\"", "go", "set quoted_identifier off", "go",
          "truncate table t", "go"},
         {"set quoted_identifier on", "go", "use \"sales db\"", "go"}},
        {{"use [a]", "go -- x", "use b", "go", "select 1"}, {"use [a]", "go -- x", "use b", "go"}},
        {{"", "go", "select 1"}, {}},
        {{"use x", "select 1", "go"}, {}},
        {{"use x"}, {}},
        {{"select 'use x'", "go"}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(LeadingDatabaseSwitch(c.in), c.out) << c.in.front();
}

TEST(ClientScriptCommandTest, CommandLineTextJoinsTheWords) {
    ClientScriptOptions options;
    options.scriptFile = "a9.sql";
    options.outputFile = "a9.sql.out";
    options.ownLogin = true;
    ClientInvocation inv = ClientScriptCommand(Login(ClientKind::Sybase), options);
    EXPECT_EQ(CommandLineText(inv), "/opt/client/tool -s^ -b -w8000 -Usa -SPROD1 -X -ia9.sql -oa9.sql.out");
}

TEST(FrameClientScriptTest, RunScriptFraming) {
    const Args statements = {"select 1", "select 2"};
    EXPECT_EQ(FrameClientScript(statements, RunScriptFraming(ClientKind::Sybase, "x.out", true, "")),
              (Args{"select 1", "select 2", "go"}));
    EXPECT_EQ(
        FrameClientScript(statements, RunScriptFraming(ClientKind::SqlServer, "x.out", false, "pubs")),
        (Args{"use pubs", "go", "select 1", "select 2", "go"}));
    EXPECT_EQ(
        FrameClientScript({"admin version"}, RunScriptFraming(ClientKind::RepServer, "x.out", false, "")),
        (Args{"admin version", "go"}));
    const Args oraHead = SqlPlusHead("ORA19.sql.out", "^");
    Args on = oraHead;
    on.insert(on.end(), {"set head on", "select * from dual;", "exit"});
    EXPECT_EQ(FrameClientScript({"select * from dual;"},
                                RunScriptFraming(ClientKind::Oracle, "ORA19.sql.out", true, "ignored")),
              on);
    Args off = oraHead;
    off.insert(off.end(), {"set head off", "exit"});
    EXPECT_EQ(FrameClientScript({}, RunScriptFraming(ClientKind::Oracle, "ORA19.sql.out", false, "")), off);
}

TEST(FrameClientScriptTest, NativeScriptFraming) {
    struct Case {
        std::string name;
        ClientKind kind;
        Args batch;
        std::string rowLimit;
        Args script;
    };
    const Args oraHead = NativeHead("SQL19.out", "~");
    auto ora = [&](Args tail) {
        Args s = oraHead;
        s.insert(s.end(), tail.begin(), tail.end());
        return s;
    };
    const Case cases[] = {
        {"ASE adds go", ClientKind::Sybase, {"select 1"}, "", {"use pubs2", "go", "select 1", "go"}},
        {"ASE keeps a last GO",
         ClientKind::Sybase,
         {"select 1", "GO"},
         "",
         {"use pubs2", "go", "select 1", "GO"}},
        {"SQL Server row limit",
         ClientKind::SqlServer,
         {"select 1"},
         "set rowcount 100",
         {"use pubs2", "go", "set rowcount 100", "go", "select 1", "go"}},
        {"blank row limit",
         ClientKind::SqlServer,
         {"select 1"},
         "  ",
         {"use pubs2", "go", "select 1", "go"}},
        {"Rep Server: no use", ClientKind::RepServer, {"admin who"}, "set rowcount 5", {"admin who", "go"}},
        {"Oracle semicolon",
         ClientKind::Oracle,
         {"select 1 from dual;"},
         "",
         ora({"select 1 from dual;", "exit"})},
        {"Oracle open statement",
         ClientKind::Oracle,
         {"select 1 from dual"},
         "",
         ora({"select 1 from dual", "/", "exit"})},
        {"Oracle last exit",
         ClientKind::Oracle,
         {"select 1 from dual;", "Exit"},
         "",
         ora({"select 1 from dual;", "Exit"})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            FrameClientScript(c.batch, NativeScriptFraming(c.kind, "SQL19.out", "~", "pubs2", c.rowLimit)),
            c.script)
            << c.name;
    }
}

// sqlplus runs a PL/SQL block only at a "/" line; plain SQL runs at its ";" and must not run twice.
TEST(FrameClientScriptTest, APlsqlBlockGetsOneSlashInBothFramings) {
    struct Case {
        std::string name;
        Args batch;
        Args tail;  // after the statements, before "exit"
    };
    const Case cases[] = {
        {"begin block", {"begin", "  dbms_output.put_line('x');", "end;"}, {"/"}},
        {"declare block after a query",
         {"select 1 from dual;", "declare", "  n number;", "begin", "  n := 1;", "end;"},
         {"/"}},
        {"procedure", {"create or replace procedure p is", "begin", "  null;", "end p;"}, {"/"}},
        {"select", {"select 1 from dual;"}, {}},
        {"block closed, then a query", {"begin", "  null;", "end;", "/", "select 1 from dual;"}, {}},
        {"script ending in a slash", {"begin", "  null;", "end;", "/"}, {}},
        {"editionable unit, its header over two lines",
         {"CREATE OR REPLACE", "  EDITIONABLE PROCEDURE \"APP\".\"PURGE\" IS", "BEGIN",
          "  DELETE FROM orders;", "  COMMIT;", "END;"},
         {"/"}},
        {"labelled block",
         {"<<purge>>", "begin", "  if 1 = 0 then raise_application_error(-20001, 'no'); end if;",
          "  delete from orders where status = 'X';", "  commit;", "end;"},
         {"/"}},
        {"query with a function of its own",
         {"with function twice(n number) return number is", "begin", "  return n * 2;", "end;",
          "select twice(qty) from stock;"},
         {"/"}},
    };
    const Args head = SqlPlusHead("SQL19.out", "~");
    for (const Case& c : cases) {
        Args native = NativeHead("SQL19.out", "~");
        native.insert(native.end(), c.batch.begin(), c.batch.end());
        native.insert(native.end(), c.tail.begin(), c.tail.end());
        native.push_back("exit");
        EXPECT_EQ(
            FrameClientScript(c.batch, NativeScriptFraming(ClientKind::Oracle, "SQL19.out", "~", "", "")),
            native)
            << c.name;

        ScriptFraming run = RunScriptFraming(ClientKind::Oracle, "SQL19.out", false, "");
        run.separator = "~";
        Args runScript = head;
        runScript.push_back("set head off");
        runScript.insert(runScript.end(), c.batch.begin(), c.batch.end());
        runScript.insert(runScript.end(), c.tail.begin(), c.tail.end());
        runScript.push_back("exit");
        EXPECT_EQ(FrameClientScript(c.batch, run), runScript) << c.name;
    }
}

// sqlplus runs a statement at its ";" or "/", and a "/" line runs its buffer once more: the script's
// last statement as the scanner ends it decides, never what its last line holds.
TEST(FrameClientScriptTest, OneSlashForAnOpenLastStatementOnly) {
    struct Case {
        std::string name;
        Args batch;
        bool slash;
    };
    const Case cases[] = {
        {"insert closed, then a line break", {"insert into audit_log values (1, 'x');", ""}, false},
        {"update closed, then a comment", {"update emp set sal = sal * 1.1;", "-- raise done"}, false},
        {"block with its slash, then a blank", {"begin", "  null;", "end;", "/", ""}, false},
        {"query closed, then a block comment", {"select 1 from dual;", "/* done */"}, false},
        {"a division, no end", {"select ename, sal/12 from emp"}, true},
        {"a ';' in a literal, no end", {"update notes set note = 'a;b' where id = 7"}, true},
        {"open query, then a comment", {"select 1 from dual", "-- the last one"}, true},
        {"block without its slash", {"begin", "  purge_orders;", "end;", ""}, true},
        {"serveroutput, then a block", {"set serveroutput on", "begin", "  null;", "end;"}, true},
        {"exec last", {"select 1 from dual;", "exec dbms_stats.gather_schema_stats('APP')"}, false},
        {"prompt last", {"delete from t where id = 1;", "PROMPT deleted"}, false},
        {"set transaction is SQL", {"set transaction read only"}, true},
        {"a command carried on by '-'", {"select 1 from dual;", "column ename -", "  format a20"}, false},
        // sqlplus's own line rule: a line ending in ";" ends the statement, in a comment too; a ";" with
        // text after it ends nothing.
        {"a comment ending in ';' ends it",
         {"update emp set sal = sal * 1.1 -- and job = 'CLERK';"},
         false},
        {"a ';' then a comment ends nothing", {"delete from audit_log where id = 7; -- done"}, true},
        {"a prompt's apostrophe opens no literal",
         {"prompt Creating the user's tables", "insert into t values (1);"},
         false},
        {"pro and rem alike",
         {"pro It's done", "rem don't", "insert into t values (1);", "rem it's over"},
         false},
    };
    for (const Case& c : cases) {
        Args want;
        want.insert(want.end(), c.batch.begin(), c.batch.end());
        if (c.slash) want.push_back("/");
        want.push_back("exit");
        Args native = NativeHead("SQL19.out", "~");
        native.insert(native.end(), want.begin(), want.end());
        EXPECT_EQ(
            FrameClientScript(c.batch, NativeScriptFraming(ClientKind::Oracle, "SQL19.out", "~", "", "")),
            native)
            << c.name;
        // The runner's framing ends alike.
        ScriptFraming run = RunScriptFraming(ClientKind::Oracle, "SQL19.out", false, "");
        run.separator = "~";
        run.headings.reset();
        const Args runHead = SqlPlusHead("SQL19.out", "~");
        want.insert(want.begin(), runHead.begin(), runHead.end());
        EXPECT_EQ(FrameClientScript(c.batch, run), want) << c.name;
    }
    // A last exit or quit is the script's own end.
    const Args quit = FrameClientScript({"select 1 from dual;", "quit"}, SqlPlusFraming("o", "~", {}));
    EXPECT_EQ(quit.back(), "quit");
    // No TIMESTAMP formats before 9i, which has none (ORA-02248).
    ScriptFraming eight = SqlPlusFraming("o", "~", {});
    eight.version = 81;
    const Args old = FrameClientScript({"select sysdate from dual;"}, eight);
    EXPECT_EQ(Args(old.begin(), old.begin() + 3),
              (Args{"set feed off", "alter session set nls_date_format = 'DD-MON-RRRR HH24:MI:SS';",
                    "spool o"}));
}

// sqlplus keeps one spool at a time: after each of the script's own SPOOL lines, and after a script
// it starts (which may spool), the framing's spool is opened again, appending; after its own SET of a
// setting the framing gives, the framing's settings come again. A SPOOL or SET word inside a statement
// is no command.
TEST(FrameClientScriptTest, TheFramingsSpoolHoldsOverEveryStatement) {
    struct Case {
        std::string name;
        Args batch;
        Args framed;  // between the head and the exit
    };
    const std::string again = "spool SQL19.out append";
    const Args head = NativeHead("SQL19.out", "~");
    const Args settings(head.begin() + 5, head.end());
    const auto with = [&](Args lines, const Args& more) {
        lines.insert(lines.end(), more.begin(), more.end());
        return lines;
    };
    const Case cases[] = {
        {"spool and spool off",
         {"spool /home/dba/logs/purge.lst", "delete from audit_log;", "spool off"},
         {"spool /home/dba/logs/purge.lst", again, "delete from audit_log;", "spool off", again}},
        {"spo, carried on by '-'",
         {"spo -", "  purge.lst", "select 1 from dual;"},
         {"spo -", "  purge.lst", again, "select 1 from dual;"}},
        {"a script it starts",
         {"@nightly.sql", "start other", "select 1 from dual;"},
         with(with(with(with({"@nightly.sql", again}, settings), {"start other", again}), settings),
              {"select 1 from dual;"})},
        // Its own SET lines that lay the rows out differently are followed by the framing's.
        {"colsep, lines, pages, feed off",
         {"set colsep ,", "SET LINES 80", "set pages 0", "set feedback off", "select 1 from dual;"},
         with(with(with(with(with(with(with({"set colsep ,"}, settings), {"SET LINES 80"}), settings),
                             {"set pages 0"}),
                        settings),
                   {"set feedback off"}),
              with(settings, {"select 1 from dual;"}))},
        // Its own heading off: the titles come back on (the head ends "set head on").
        {"heading off",
         {"set heading off", "select 1 from dual;"},
         with(with({"set heading off"}, settings), {"select 1 from dual;"})},
        {"serveroutput, define and SQL's own set",
         {"set serveroutput on", "set define off", "update emp", "set sal = 1;",
          "set transaction read only;"},
         {"set serveroutput on", "set define off", "update emp", "set sal = 1;",
          "set transaction read only;"}},
        {"spool in a literal and a block",
         {"insert into notes values ('", "spool x', 1);", "begin", "  null; -- spool y", "end;", "/"},
         {"insert into notes values ('", "spool x', 1);", "begin", "  null; -- spool y", "end;", "/"}},
    };
    for (const Case& c : cases) {
        Args want = head;
        want.insert(want.end(), c.framed.begin(), c.framed.end());
        want.push_back("exit");
        EXPECT_EQ(FrameClientScript(c.batch, NativeScriptFraming(ClientKind::Oracle, "SQL19.out", "~", "", "")),
                  want)
            << c.name;
    }
}

// The Oracle tools' own lines in English, the data's territory and character set kept.
TEST(ClientNlsLangTest, TheClientsNlsLangIsAmericanWithItsTerritoryAndCharacterSet) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"GERMAN_GERMANY.WE8ISO8859P1", "AMERICAN_GERMANY.WE8ISO8859P1"},
        {"FRENCH_FRANCE", "AMERICAN_FRANCE"},
        {"BRAZILIAN PORTUGUESE_BRAZIL.WE8MSWIN1252", "AMERICAN_BRAZIL.WE8MSWIN1252"},
        {"JAPANESE.JA16SJIS", "AMERICAN.JA16SJIS"},
        {"GERMAN", "AMERICAN"},
        {"AMERICAN_AMERICA.AL32UTF8", "AMERICAN_AMERICA.AL32UTF8"},
        {"_GERMANY.AL32UTF8", std::nullopt},
        {".UTF8", std::nullopt},
        {"", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const auto& [given, wanted] : cases)
        EXPECT_EQ(ClientNlsLang(given), wanted) << (given ? given : "unset");
}

// A qualified name as it is written for bcp: a delimited part whole, its closer doubled inside.
TEST(BcpTableNameTest, ReadsTheWrittenParts) {
    struct Case {
        std::string text;
        bool ok;
        BcpTableParts parts;
    };
    const Case cases[] = {
        {"pubs2..authors", true, {"pubs2", "", "authors"}},
        {"pubs2.fred.authors", true, {"pubs2", "fred", "authors"}},
        {"fred.authors", true, {"", "fred", "authors"}},
        {"authors", true, {"", "", "authors"}},
        {"[my db].[o.k].\"say \"\"hi\"\"\"", true, {"my db", "o.k", "say \"hi\""}},
        {"db..[a]]b]", true, {"db", "", "a]b"}},
        {"a.b.c.d", false, {}},
        {"db..", false, {}},
        {"", false, {}},
        {"db..[open", false, {}},
        {"db..[a]x", false, {}},
    };
    for (const Case& c : cases) {
        BcpTableParts parts;
        const Status read = ReadBcpTableName(c.text, parts);
        EXPECT_EQ(read.ok(), c.ok) << c.text;
        if (c.ok) EXPECT_EQ(parts, c.parts) << c.text;
    }
}

// Each part as the program reads a qualified name for the server kind: FreeTDS's freebcp puts it into
// SQL (brackets, or double quotes under quoted_identifier on for ASE before 15.0); ASE's bcp reads
// no delimited name; SQL Server's takes an owner and a table in brackets and a database only under
// -q, which delimits the parts itself.
TEST(BcpTableNameTest, EachPartAsTheProgramReadsIt) {
    struct Case {
        std::string program, type;
        int version;
        BcpTableParts parts;
        std::string name;
        Args options;  // empty name: refused
    };
    const std::string long30(30, 'w');
    const Case cases[] = {
        {"/syb/bcp", "SYB", 150, {"pubs2", "", "authors"}, "pubs2..authors", {}},
        {"/syb/bcp", "SYB", 125, {"pubs2", "dbo", long30}, "pubs2.dbo." + long30, {}},
        {"/syb/bcp", "SYB", 150, {"pubs2", "dbo", "order details"}, "", {}},
        {"/syb/bcp", "SYB", 150, {"key", "dbo", "t"}, "", {}},
        {"/syb/bcp", "SYB", 150, {"db", "dbo", "a.b"}, "", {}},
        {"/usr/bin/freebcp", "SYB", 150, {"key", "", "it's"}, "[key]..[it's]", {}},
        {"/usr/bin/freebcp",
         "SYB",
         125,
         {"pubs2", "dbo", "order details"},
         "pubs2.dbo.\"order details\"",
         {"-O", "set quoted_identifier on"}},
        {"/usr/bin/freebcp", "SQL", 20000, {"my db", "o]k", "t"}, "[my db].[o]]k].t", {}},
        {"/mss/bcp",
         "SQL",
         20000,
         {"pubs", "jane doe", "jane's orders"},
         "pubs.[jane doe].[jane's orders]",
         {}},
        {"/mss/bcp", "SQL", 20000, {"my db", "jane doe", "t"}, "my db.jane doe.t", {"-q"}},
        {"/mss/bcp", "SQL", 20000, {"my db", "", "a.b"}, "", {}},
        {"/mss/bcp", "SQL", 20000, {"my db", "", "say \"hi\""}, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + " " + c.parts.database + "." + c.parts.owner + "." + c.parts.table);
        const BcpTable t = BcpTableName(c.program, c.type, c.version, c.parts);
        EXPECT_EQ(t.status.ok(), !c.name.empty()) << t.status.message();
        EXPECT_EQ(t.name, c.name);
        EXPECT_EQ(t.options, c.options);
        if (!t.status.ok())
            EXPECT_NE(t.status.message().find("bcp cannot name the table"), std::string::npos);
    }
}
