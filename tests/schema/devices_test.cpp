// Device scripts: the explorer's row forms and the schema window's modes through the stub driver.
#include "schema/devices.h"

#include <gtest/gtest.h>

#include "platform/files/files.h"
#include "tests/schema/golden.h"
#include "tests/schema/testhost.h"
#include "tests/support/odbcstub/stubfixture.h"
#include "tests/support/tempdir.h"

using namespace schematest;

namespace {

const DdlServer kAse120{"SYB", "120", "master"};
const DdlServer kAse125{"SYB", "125", "master"};

TEST(DeviceLines, ExplorerSizeDsyncAndMirror) {
    DataDevice device{"data1", "/dev/raw/o'x", 100, 3, "NULL"};
    std::string text;
    for (const std::string& line : ExplorerDeviceLines(kAse125, device, {16386})) text += line + "\n";
    EXPECT_EQ(
        text,
        "IF EXISTS (select * from master..sysdevices Where name = 'data1')\nBegin\n exec sp_dropdevice "
        "'data1'\n"
        "End\nuse master\ngo\nDISK INIT\n  NAME = 'data1',\n  PHYSNAME = '/dev/raw/o''x',\n  VDEVNO = 3,\n"
        "  SIZE = '100M'\n,DSYNC=true\ngo\n");
    // Any status holding bit 16384 is dsync, not only 16386; a mirror gets its block.
    device.mirror = "/dev/mirror1 ";
    auto old = ExplorerDeviceLines(kAse120, device, {16384 | 8});
    EXPECT_EQ(std::vector<std::string>(old.begin() + 10, old.end()),
              (std::vector<std::string>{"  SIZE = 51200", ",DSYNC=true", "go", "Disk Mirror",
                                        "  Name = 'data1',", "  Mirror = '/dev/mirror1'", "go"}));
    auto unread = ExplorerDeviceLines(kAse125, device, {});
    EXPECT_EQ(unread[11], "go");
    EXPECT_EQ(ExplorerDeviceLines(kAse125, device, {2})[11], ",DSYNC=false");
}

TEST(DeviceLines, DumpDevicesAndReads) {
    EXPECT_EQ(DumpDeviceLine({"dump1", "/backup/d1  ", "DISK", 0}),
              "exec sp_addumpdevice 'DISK','dump1','/backup/d1'");
    EXPECT_EQ(DumpDeviceLine({"tape1", "/dev/nst0", "TAPE", 40}),
              "exec sp_addumpdevice 'TAPE','tape1','/dev/nst0',40");
    EXPECT_EQ(DumpDeviceLine({"p", "\\\\.\\pipe\\x", "PIPE", 0}),
              "exec sp_addumpdevice 'TAPE','p','\\\\.\\pipe\\x',0");
    EXPECT_EQ(DumpDevicesSql(kAse125, "TAPE", "t'1"),
              (std::vector<std::string>{"select d.name, d.phyname, d.cntrltype, (d.high - d.low) / 32",
                                        "from master.dbo.sysdevices d", "where d.cntrltype = 3",
                                        "and d.name = 't''1'", "order by d.name"}));
    EXPECT_EQ(DumpDevicesSql({"SQL", "20000", "master"}, "TAPE", "ALL")[0],
              "select d.name, d.phyname, d.cntrltype, 0");
    EXPECT_EQ(DataDevicesSql({"SYB", "150", "master"}, "ALL")[1], "d.vdevno");
    EXPECT_EQ(DataDevicesSql(kAse125, "ALL")[1], "d.low / 16777216");
}

std::string DeviceCatalogue(const std::string& longPath) {
    return StubRule("where d\\.cntrltype = 0",
                    {{{"name VARCHAR(30)", "phyname VARCHAR(255)", "mb INT", "vdevno INT"},
                      {{"data1", longPath, "100", "3"}, {"log 1", "/dev/log1", "20", "4"}}}}) +
           StubRule("where d\\.cntrltype = 2",
                    {{{"name VARCHAR(30)", "phyname VARCHAR(255)", "t INT", "c INT"},
                      {{"dump1", "/backup/d1", "2", "0"}}}}) +
           StubRule("where name = N?'data1'", {{{"status INT"}, {{"16386"}}}}) + StubOkRest();
}

TEST(DeviceScripts, ExplorerRowsAndSchemaModes) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    const std::string longPath = "/" + std::string(120, 'd') + "/data1.dat";
    stub.WriteScript(DeviceCatalogue(longPath));

    TestHost explorer(ServerOf("SYB150", "master"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractDevice(explorer, {"data1", longPath, 100, 3, ""}).ok());
    std::vector<DumpDevice> dump{{"tape1", "/dev/nst0", "TAPE", 40}};
    ASSERT_TRUE(ScriptDumpDevices(explorer, "TAPE", &dump).ok());
    TestHost sqlExplorer(ServerOf("SQL20000", "master"), DdlSettings::Explorer("t1"));
    ASSERT_TRUE(ExtractDevice(sqlExplorer, {"data1", "/x", 1, 1, ""}).ok());
    EXPECT_TRUE(sqlExplorer.output.empty());

    TestHost schema(ServerOf("SYB125", "master"), DdlSettings::Schema("t1"));
    schema.selection.kind = "DATA DEVICE";
    for (const char* mode : {"SHOW", "CREATE", "DROP"}) {
        schema.selection.mode = mode;
        schema.output.push_back("-- " + std::string(mode));
        ASSERT_TRUE(ScriptDataDevice(schema).ok());
    }
    schema.selection.mode = "CREATE";
    schema.output.push_back("-- DUMP DISK DEVICE");
    ASSERT_TRUE(ScriptDumpDevices(schema, "DISK").ok());
    schema.selection.mode = "DROP";
    ASSERT_TRUE(ScriptDumpDevices(schema, "DISK").ok());
    EXPECT_EQ(schema.shownNames, (std::vector<std::string>{"data1", "log 1"}));
    ExpectGolden("devices.sql", "-- explorer\n" + Text(explorer.output) + Text(schema.output));
    EXPECT_TRUE(schema.notes.empty());
}

TEST(DeviceScripts, SchemaDumpDevicesOfBothKindsInEachModeOnBothServers) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise", "SQL Server"});
    // Only ASE keeps a tape's capacity: SQL Server's read selects 0.
    const std::vector<std::string> tapeDefs = {"name VARCHAR(30)", "phyname VARCHAR(255)", "t INT",
                                                "c INT"};
    stub.WriteScript(
        StubRule("/ 32[\\s\\S]*where d\\.cntrltype = 3",
                 {{tapeDefs, {{"tape1", "/dev/nst0", "3", "40"}}}}) +
        StubRule("where d\\.cntrltype = 3", {{tapeDefs, {{"tape1", "/dev/nst0", "3", "0"}}}}) +
        DeviceCatalogue("/dev/data1"));
    std::string text;
    for (const char* profile : {"SYB150", "SQL20000"}) {
        for (const char* kind : {"DISK", "TAPE"}) {
            for (const char* mode : {"SHOW", "CREATE", "DROP"}) {
                TestHost schema(ServerOf(profile, "master"), DdlSettings::Schema("t1"));
                schema.selection.kind = std::string("DUMP ") + kind + " DEVICE";
                schema.selection.mode = mode;
                ASSERT_TRUE(ScriptDumpDevices(schema, kind).ok()) << profile << kind << mode;
                text += std::string("-- ") + profile + " " + kind + " " + mode + "\n" + Text(schema.output);
                if (std::string(mode) == "SHOW") {
                    text += "-- names:";
                    for (const std::string& n : schema.shownNames) text += " " + n;
                    text += "\n";
                }
            }
        }
    }
    ExpectGolden("schema_dump_devices.sql", text);
}

TEST(DeviceScripts, SchemaFilePerDeviceLeavesTheUseLinesInThePane) {
    odbcstub::StubFixture stub({"Adaptive Server Enterprise"});
    stub.WriteScript(DeviceCatalogue("/dev/data1"));
    TempDir dir("devices");
    TestHost schema(ServerOf("SYB150", "master"), DdlSettings::Schema("t1"));
    schema.selection.mode = "CREATE";
    schema.saveFolder = dir.path();
    schema.saveExtension = ".sql";
    ASSERT_TRUE(ScriptDataDevice(schema).ok());
    EXPECT_EQ(Text(schema.output), "USE master\nGO\n");
    EXPECT_EQ(schema.savedFiles, (std::vector<std::string>{"data1.sql", "log 1.sql"}));
    std::string text;
    ASSERT_TRUE(ReadFileText(dir / "log 1.sql", text).ok());
    EXPECT_EQ(text, "Disk Init\nName = 'log 1',\nPhysName = '/dev/log1',\nVDevNo = 4,\nSize = '20M'\nGO\n");

    // A failed read writes nothing, not even the use lines.
    stub.WriteScript(StubError("sysdevices", "no access"));
    TestHost failed(ServerOf("SYB150", "master"), DdlSettings::Schema("t1"));
    EXPECT_FALSE(ScriptDataDevice(failed).ok());
    EXPECT_TRUE(failed.output.empty());
}

}  // namespace
