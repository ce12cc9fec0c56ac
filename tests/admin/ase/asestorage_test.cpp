// The Device, Segment, Database and Threshold actions of the ASE administration window as tables of
// cases: control texts and version in; statements, caption, context and stop message out.
#include <gtest/gtest.h>

#include "admin/ase/asedatabases.h"
#include "admin/ase/asedevices.h"
#include "admin/ase/asethresholds.h"

namespace {

using Lines = std::vector<std::string>;

// Ends each list element with a newline, so an empty list gives "" and a stopped case can expect
// "" as its text. An element that holds a newline itself looks the same as two elements, so the
// comparisons built on this check the text and not how it is divided into elements.
std::string Joined(const Lines& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// The first input field picks the kind of device: "0" data, "2" disk dump, "3" tape. It decides
// which fields are required. A data or tape device needs a size even for a drop that does not send
// it, while a disk dump takes an empty size on Add and leaves "x" unparsed on Drop.
TEST(AseDeviceAction, EachTypeAndAction) {
    struct Case {
        const char* what;
        // Filled by position: kind, action, logical name, physical name, device number, size in
        // MB, dsync and server version, where 125 stands for 12.5. The numbers arrive as the typed
        // text, so the action itself has to reject "10x" or "5;drop" before either reaches a
        // statement.
        AseDeviceInput in;
        // An empty deviceClass beside a stop means that the class is not checked for that case.
        // Without a stop it is compared as it stands.
        std::string stop, caption, text, deviceClass;
    };
    // At 120 the size goes out in 2 KB pages, 512 to the MB, so 100 becomes 51200. The upper limit
    // follows from that: 4194303 * 512 = 2147483136 still fits a signed 32-bit number, and one MB
    // more would not. From 125 on the size is sent as '100M' and may reach 2147483647. An empty
    // dsync leaves its line out, and an empty device number leaves out Vdevno at 150 but stops at
    // 120. Disk Init takes its names as quoted strings, while the procedures get a bare name when
    // it is a plain identifier.
    const Case cases[] = {
        {"disk init at 125 with dsync on",
         {"0", "Add", "dev5", "/data/dev5.dat", "5", "100", "ON", 125},
         "",
         "Data Device Add...",
         "Disk Init\nName = 'dev5' ,\nPhysname = '/data/dev5.dat' ,\nVdevno = 5 ,\nSize = '100M'\n"
         ",dsync = 'true'\n",
         "0"},
        {"disk init at 120: pages, number needed",
         {"0", "Add", "dev5", "/data/dev5.dat", "5", "100", "OFF", 120},
         "",
         "Data Device Add...",
         "Disk Init\nName = 'dev5' ,\nPhysname = '/data/dev5.dat' ,\nVdevno = 5 ,\nSize = 51200\n"
         ",dsync = 'false'\n",
         "0"},
        {"at 120 without a number",
         {"0", "Add", "dev5", "/d", "", "100", "", 120},
         "No Virtual Device Number",
         "",
         "",
         "0"},
        {"at 150 without a number or dsync",
         {"0", "Add", "dev5", "/d", "", "100", "", 150},
         "",
         "Data Device Add...",
         "Disk Init\nName = 'dev5' ,\nPhysname = '/d' ,\nSize = '100M'\n",
         "0"},
        {"a size that is no number",
         {"0", "Add", "dev5", "/d", "", "10x", "", 150},
         "'10x' is not a valid integer value",
         "",
         "",
         ""},
        // Sizes of nothing or less, and before 12.5 a size whose pages overflow, stop naming the box.
        {"a size of nothing",
         {"0", "Add", "dev5", "/d", "", "0", "", 150},
         "Size (MB) must be from 1 to 2147483647",
         "",
         "",
         ""},
        {"a negative size at 120",
         {"0", "Add", "dev5", "/d", "5", "-1", "", 120},
         "Size (MB) must be from 1 to 4194303",
         "",
         "",
         ""},
        {"18 digits at 120",
         {"0", "Add", "dev5", "/d", "5", "999999999999999999", "", 120},
         "Size (MB) must be from 1 to 4194303",
         "",
         "",
         ""},
        {"a negative resize",
         {"0", "Resize", "dev5", "/d", "", "-20", "", 150},
         "AddSize(MB) must be from 1 to 2147483647",
         "",
         "",
         ""},
        {"a tape of nothing",
         {"3", "Add", "tape1", "/dev/nst0", "", "0", "", 150},
         "Size (MB) must be from 1 to 2147483647",
         "",
         "",
         ""},
        {"a device number that is no number",
         {"0", "Add", "dev5", "/d", "5;drop", "10", "", 150},
         "'5;drop' is not a valid integer value",
         "",
         "",
         ""},
        {"quotes in the names",
         {"0", "Add", "o'dev", "/d/o'dev", "", "10", "", 150},
         "",
         "Data Device Add...",
         "Disk Init\nName = 'o''dev' ,\nPhysname = '/d/o''dev' ,\nSize = '10M'\n",
         "0"},
        {"drop",
         {"0", "Drop", "dev5", "/d", "", "100", "", 150},
         "",
         "Data Device Drop...",
         "exec sp_dropdevice dev5\n",
         "0"},
        {"drop of a name that is no identifier",
         {"0", "Drop", "my dev", "/d", "", "100", "", 150},
         "",
         "Data Device Drop...",
         "exec sp_dropdevice 'my dev'\n",
         "0"},
        {"resize",
         {"0", "Resize", "dev5", "/d", "", "20", "", 150},
         "",
         "Data Device Resize...",
         "Disk resize\nName = 'dev5' ,\nSize = '20M'\n",
         "0"},
        {"dsync off",
         {"0", "Modify", "dev5", "/d", "", "20", "OFF", 150},
         "",
         "dsync setting change...",
         "exec sp_deviceattr dev5,dsync,false\n",
         "0"},
        {"dsync on",
         {"0", "Modify", "dev5", "/d", "", "20", "ON", 150},
         "",
         "dsync setting change...",
         "exec sp_deviceattr dev5,dsync,true\n",
         "0"},
        {"data drop needs the size", {"0", "Drop", "dev5", "/d", "", "", "", 150}, "No Size", "", "", "0"},
        {"no name", {"0", "Add", " ", "/d", "", "1", "", 150}, "No Logical Device Name", "", "", "0"},
        {"no physical name",
         {"0", "Add", "d", "", "", "1", "", 150},
         "No Physical Device Name",
         "",
         "",
         "0"},
        {"disk dump add",
         {"2", "Add", "dump1", "/dumps/d1", "", "", "", 150},
         "",
         "Dump Device Add...",
         "exec sp_addumpdevice 'disk',dump1,'/dumps/d1'\n",
         "2"},
        {"disk dump drop ignores the size",
         {"2", "Drop", "dump1", "/dumps/d1", "", "x", "", 150},
         "",
         "Dump Device Drop...",
         "exec sp_dropdevice dump1\n",
         "2"},
        {"tape add",
         {"3", "Add", "tape1", "/dev/nst0", "", "4000", "", 150},
         "",
         "Tape Device Add...",
         "exec sp_addumpdevice 'tape',\ntape1,'/dev/nst0'\n,4000\n",
         "3"},
        {"tape without a size",
         {"3", "Add", "tape1", "/dev/nst0", "", "", "", 150},
         "No Size",
         "",
         "",
         "3"},
        {"tape drop",
         {"3", "Drop", "tape1", "/dev/nst0", "", "1", "", 150},
         "",
         "Tape Device Drop...",
         "exec sp_dropdevice tape1\n",
         "3"},
        {"no action", {"0", "", "dev5", "/d", "", "1", "", 150}, "", "", "", "0"},
    };
    // The EXPECT checks let the loop go on after a failure, so one run reports each wrong row. The
    // streamed label is what tells the rows apart in the output.
    for (const Case& c : cases) {
        const AdminAction a = AseDeviceAction(c.in);
        EXPECT_EQ(a.stop, c.stop) << c.what;
        EXPECT_EQ(a.caption, c.caption) << c.what;
        EXPECT_EQ(Joined(a.statements), c.text) << c.what;
        // Holds for stopped cases and for the one with no action too: the context does not depend
        // on whether a statement was built.
        EXPECT_TRUE(a.useMaster) << c.what;
        // Stops over an unusable number leave deviceClass empty in the table and are skipped here.
        // Stops over a missing field name the class, for example "0" for "No Size", and are
        // compared.
        if (c.stop.empty() || !c.deviceClass.empty()) {
            EXPECT_EQ(a.deviceClass, c.deviceClass) << c.what;
        }
    }
}

// The segment procedures work on the database they are run in, so the action has to hand back the
// chosen database as its context besides naming it in the statement.
TEST(AseSegmentAction, RunsInTheChosenDatabase) {
    struct Case {
        const char* what;
        AseSegmentInput in;
        // The stop texts for a missing name end in a space, and the comparison is exact, so
        // trimming them on one side alone breaks the test.
        std::string stop, caption, text;
    };
    // A plain identifier goes out bare. Any other name becomes a string literal with its quotes
    // doubled, so o'dev turns into 'o''dev'. Each of the three names is required, and a missing
    // one leaves both caption and text empty. Without a radio choice there is neither a stop nor a
    // statement.
    const Case cases[] = {
        {"add",
         {"Add", "seg1", "sales ", "dev1"},
         "",
         "Segment Add...",
         "exec sp_addsegment seg1,\nsales,dev1\n"},
        {"extend",
         {"Extend", "seg1", "sales", "dev2"},
         "",
         "Segment Extend...",
         "exec sp_extendsegment seg1,\nsales,dev2\n"},
        {"drop",
         {"Drop", "seg1", "sales", "dev2"},
         "",
         "Segment Drop...",
         "exec sp_dropsegment seg1,\nsales,dev2\n"},
        {"names that are no identifiers",
         {"Add", "my seg", "sales", "o'dev"},
         "",
         "Segment Add...",
         "exec sp_addsegment 'my seg',\nsales,'o''dev'\n"},
        {"no segment", {"Add", "", "sales", "dev1"}, "No Segment Name ", "", ""},
        {"no database", {"Add", "seg1", "", "dev1"}, "No Database Name ", "", ""},
        {"no device", {"Add", "seg1", "sales", ""}, "No Device Name ", "", ""},
        {"no radio", {"", "seg1", "sales", "dev1"}, "", "", ""},
    };
    for (const Case& c : cases) {
        const AdminAction a = AseSegmentAction(c.in);
        EXPECT_EQ(a.stop, c.stop) << c.what;
        EXPECT_EQ(a.caption, c.caption) << c.what;
        EXPECT_EQ(Joined(a.statements), c.text) << c.what;
        // The context is left unchecked when the action stopped. The case without a radio choice
        // has no stop, so it must still report the database although it sends nothing.
        if (c.stop.empty()) {
            EXPECT_FALSE(a.useMaster) << c.what;
            // The first case passes "sales " with a trailing space, so this also shows that the
            // name is trimmed for the context and not just inside the statement.
            EXPECT_EQ(a.database, "sales") << c.what;
        }
    }
}

// For a data device with a picked dsync value, a value that differs from the recorded one enables
// Modify. An equal value keeps the state the button had: false stays false and true stays true. A
// difference that was not picked enables nothing, nor does one on a device that holds no data.
TEST(AseDeviceAction, DsyncChangeEnablesModify) {
    struct Case {
        bool data;
        std::string combo, recorded;
        // current is the button's state before the call and enabled the state expected after it.
        bool picked, current, enabled;
    } cases[] = {
        {false, "ON", "OFF", true, true, false},  {true, "ON", "OFF", true, false, true},
        {true, "ON", "OFF", false, false, false}, {true, "OFF", "OFF", true, false, false},
        {true, "OFF", "OFF", true, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DsyncModifyEnabled(c.data, c.combo, c.recorded, c.picked, c.current), c.enabled)
            << c.combo << c.recorded << c.picked;
}

// Keeps the case tables short. The order is device, size, use, matching the fields of AseSizeRow,
// which are filled by position.
AseSizeRow Row(const std::string& device, const std::string& size, const std::string& use) {
    return {device, size, use};
}

// The rows are regrouped on Add: the first run of data rows and the first run of log rows form the
// create statement, and each later row becomes an alter of its own. For l1, d1, d2, l2 the create
// takes d1 and d2 as data and l1 as log, and l2 follows as an alter. "for load" has to be repeated
// after each statement, as it applies to the one it ends.
TEST(AseDatabaseAction, AddAlterDrop) {
    // Cells of a single space count as empty, so a row of them is passed over. A row with some
    // cells filled is different: it stops over the first cell that is missing.
    const std::vector<AseSizeRow> blank(3, Row(" ", " ", " "));
    struct Case {
        const char* what;
        // Filled by position: action, database, rows, for load, version. Cases that leave the
        // version out get the member's default, and the names that need quoting show that it
        // yields brackets, as 150 does.
        AseDatabaseInput in;
        std::string stop, caption, text;
    };
    // On Alter, the row whose device reads "Alter" divates what the database already has from what
    // is to be added. Rows above it are not sent, and without it the caption is set but no
    // statement is built. Names here stand in statements and not in procedure arguments, so they
    // need identifier quoting rather than string literals. Before 15.0 the "go" after the set
    // option closes that batch, so the option is in force when the batch with the double-quoted
    // names is parsed.
    const Case cases[] = {
        {"Data, Data, Log",
         {"Add",
          "sales",
          {Row("d1", "100", "Data"), Row("d2", "50", "Data"), Row("l1", "20", "Log")},
          false},
         "",
         "Database Add...",
         "create database sales\non d1 = 100\n,d2 = 50\nlog on l1 = 20\n"},
        {"Data, Data, Log for load",
         {"Add",
          "sales",
          {Row("d1", "100", "Data"), Row("d2", "50", "Data"), Row("l1", "20", "Log")},
          true},
         "",
         "Database Add...",
         "create database sales\non d1 = 100\n,d2 = 50\nlog on l1 = 20\nfor load\n"},
        {"Data, Log, Data, Log for load",
         {"Add",
          "sales",
          {Row("d1", "100", "Data"), Row("l1", "20", "Log"), Row("d2", "50", "Data"),
           Row("l2", "10", "Log")},
          true},
         "",
         "Database Add...",
         "create database sales\non d1 = 100\nlog on l1 = 20\nfor load\nalter database sales on d2 = 50\n"
         "for load\nalter database sales log on l2 = 10\nfor load\n"},
        {"Data, Log, Data, Log",
         {"Add",
          "sales",
          {Row("d1", "100", "Data"), Row("l1", "20", "Log"), Row("d2", "50", "Data"),
           Row("l2", "10", "Log")},
          false},
         "",
         "Database Add...",
         "create database sales\non d1 = 100\nlog on l1 = 20\nalter database sales on d2 = 50\n"
         "alter database sales log on l2 = 10\n"},
        // Log devices never hold data, whatever row they stand in.
        {"log rows only",
         {"Add", "sales", {Row("l1", "20", "Log"), Row("l2", "5", "Log")}, false},
         "",
         "Database Add...",
         "create database sales\nlog on l1 = 20\n,l2 = 5\n"},
        {"the log device in the first row",
         {"Add", "salesdb", {Row("logdev", "50", "Log"), Row("datadev", "200", "Data")}, false},
         "",
         "Database Add...",
         "create database salesdb\non datadev = 200\nlog on logdev = 50\n"},
        {"Log, Data, Log for load",
         {"Add",
          "sales",
          {Row("l1", "20", "Log"), Row("d1", "100", "Data"), Row("d2", "50", "Data"),
           Row("l2", "10", "Log")},
          true},
         "",
         "Database Add...",
         "create database sales\non d1 = 100\n,d2 = 50\nlog on l1 = 20\nfor load\n"
         "alter database sales log on l2 = 10\nfor load\n"},
        {"a new name without a device",
         {"Add", "sales", blank, true},
         "",
         "Database Add...",
         "create database sales\nfor load\n"},
        {"names that are no identifiers",
         {"Add", "my db", {Row("dev-1", "10", "Data")}, false},
         "",
         "Database Add...",
         "create database [my db]\non [dev-1] = 10\n"},
        // Before 15.0 ASE takes no brackets: double quotes, with quoted_identifier set first.
        {"names that are no identifiers before 15.0",
         {"Add", "my db", {Row("dev-1", "10", "Data")}, false, 125},
         "",
         "Database Add...",
         "set quoted_identifier on\ngo\ncreate database \"my db\"\non \"dev-1\" = 10\n"},
        {"a reserved word dropped before 15.0",
         {"Drop", "order", {Row("d1", "100", "Data")}, false, 125},
         "",
         "Database Drop...",
         "set quoted_identifier on\ngo\ndrop database \"order\"\n"},
        {"names that are no identifiers from 15.0",
         {"Add", "my db", {Row("dev-1", "10", "Data")}, false, 150},
         "",
         "Database Add...",
         "create database [my db]\non [dev-1] = 10\n"},
        {"a size that is no number",
         {"Add", "sales", {Row("d1", "1O", "Data")}, false},
         "'1O' is not a valid integer value",
         "",
         ""},
        {"a size of nothing",
         {"Add", "sales", {Row("d1", "0", "Data")}, false},
         "Size must be from 1 to 2147483647",
         "",
         ""},
        {"a negative size",
         {"Add", "sales", {Row("d1", "100", "Data"), Row("l1", "-5", "Log")}, false},
         "Size must be from 1 to 2147483647",
         "",
         ""},
        {"alter: rows after the marker",
         {"Alter",
          "sales",
          {Row("d1", "100", "Data"), Row("l1", "20", "Log"), Row("Alter ", " ", " "),
           Row("d2", "30", "Data"), Row("l2", "10", "Log"), Row(" ", " ", " ")},
          true},
         "",
         "Database Alter...",
         "alter database sales\non d2 = 30\nfor load\nalter database sales\nlog on l2 = 10\nfor load\n"},
        {"alter without a marker",
         {"Alter", "sales", {Row("d1", "100", "Data")}, false},
         "",
         "Database Alter...",
         ""},
        {"drop",
         {"Drop", "sales", {Row("d1", "100", "Data")}, false},
         "",
         "Database Drop...",
         "drop database sales\n"},
        {"no name", {"Add", " ", {Row("d1", "1", "Data")}, false}, "No Database Name", "", ""},
        {"no device", {"Add", "sales", {Row("", "1", "Data")}, false}, "No Device Name", "", ""},
        {"no size", {"Add", "sales", {Row("d1", "", "Data")}, false}, "No Size", "", ""},
        {"no type", {"Add", "sales", {Row("d1", "1", "")}, false}, "No Type", "", ""},
        // A typed use in any case is that use: "log" goes to the log, on Add and on Alter.
        {"typed uses in small letters",
         {"Add", "sales", {Row("d1", "100", "data"), Row("l1", "20", "log")}, false},
         "",
         "Database Add...",
         "create database sales\non d1 = 100\nlog on l1 = 20\n"},
        {"alter: a typed LOG",
         {"Alter", "sales", {Row("Alter", " ", " "), Row("l2", "10", "LOG")}, false},
         "",
         "Database Alter...",
         "alter database sales\nlog on l2 = 10\n"},
        // Any other text is no use: nothing is sent, rather than data or a bare alter.
        {"a use that is neither",
         {"Add", "sales", {Row("d1", "100", "Data"), Row("l1", "20", "Lgo")}, false},
         "Type Lgo of device l1 must be Data or Log",
         "",
         ""},
        {"alter: a use that is neither",
         {"Alter", "sales", {Row("Alter", " ", " "), Row("l2", "10", "Lg")}, false},
         "Type Lg of device l2 must be Data or Log",
         "",
         ""},
    };
    for (const Case& c : cases) {
        const AdminAction a = AseDatabaseAction(c.in);
        EXPECT_EQ(a.stop, c.stop) << c.what;
        EXPECT_EQ(a.caption, c.caption) << c.what;
        EXPECT_EQ(Joined(a.statements), c.text) << c.what;
        // Creating, altering and dropping a database is done from master, and the flag is expected
        // on stopped cases as well.
        EXPECT_TRUE(a.useMaster) << c.what;
    }
}

TEST(AseDatabaseAction, DeviceDropAndReads) {
    // Unlike the window's actions, these lines carry their own "use master" and a "go" after each
    // drop, so each device is dropped in a batch of its own. The name is trimmed first, then
    // quoted if it is no identifier.
    EXPECT_EQ(Joined(AseDeviceDropLines({"d1 ", "my dev"})),
              "use master\ngo\nexec sp_dropdevice d1\ngo\nexec sp_dropdevice 'my dev'\ngo\n");
    // One database can have several fragments on the same device, hence the distinct. The database
    // name is compared as a string, so its quote is doubled.
    EXPECT_EQ(Joined(AseDatabaseDevicesSql(150, "o'db")),
              "select distinct 'devname'=d.name\nfrom master..sysdevices d,master..sysusages "
              "u\nwhere d.cntrltype = 0 \nand u.vdevno = d.vdevno\nand db_name(u.dbid) ='o''db'\n");
    // Before 15.0 a usage row has no device number to join on. The device is found by the address
    // range that holds the start of the fragment.
    EXPECT_EQ(AseDatabaseDevicesSql(125, "s")[3], "and u.vstart between d.low and d.high");
    // Usage sizes by the server's page size from 12.5 on; device ranges in 2 KB pages.
    EXPECT_EQ(AseDatabaseLayoutSql(150, "sales")[0],
              "select 'Device'=d.name,'SizeMB'=u.size/(1048576/@@maxpagesize),u.segmap");
    // At 120 a page is 2 KB, which makes 512 to the MB. The form used from 12.5 on divides by the
    // server's own page size instead: with 4 KB pages, 1048576/4096 gives 256 pages to the MB.
    EXPECT_EQ(AseDatabaseLayoutSql(120, "sales")[0], "select 'Device'=d.name,'SizeMB'=u.size/512,u.segmap");
    EXPECT_EQ(AseDatabaseLayoutSql(150, "sales")[2], "where d.vdevno = u.vdevno");
    // The two terms use different units. A device range of 51200 pages is 51200/512 = 100 MB at
    // any server page size, while 5120 used pages are 5120/256 = 20 MB on a 4 KB server, which
    // leaves 80. Using one divisor for both would be right for 2 KB servers alone.
    EXPECT_EQ(Joined(AseDeviceFreeSql(125, "d1")),
              "select (high-low+1)/512-isnull(sum(u.size)/(1048576/@@maxpagesize),0)\n"
              "from master..sysdevices d, master..sysusages u\nwhere d.name ='d1'\n"
              "and u.vstart between d.low and d.high\ngroup by d.name\n");
    // The proposal comes from the device's name: "log" in any mix of case, also in the middle of
    // the name, suggests the log, and other names suggest data.
    EXPECT_EQ(ProposedUse("sales_LoG1"), "Log");
    EXPECT_EQ(ProposedUse("data1"), "Data");
    // The map is a set of bits in which 4 is the log segment. 7 adds the system and default
    // segments, so such a fragment holds data too and counts as Data.
    EXPECT_EQ(UseOfSegmap("4"), "Log");
    EXPECT_EQ(UseOfSegmap("7"), "Data");
    // The list is flat, with each device followed by its use. l1 is there as Log, so giving it
    // Data mixes the two. The same use again is no conflict, and neither is a device that is not
    // listed.
    EXPECT_TRUE(MixesSegments({"d1", "Data", "l1", "Log"}, "l1", "Data"));
    EXPECT_FALSE(MixesSegments({"d1", "Data", "l1", "Log"}, "l1", "Log"));
    EXPECT_FALSE(MixesSegments({"d1", "Data"}, "d2", "Log"));
}

// Levels are typed in MB but sent in pages of the server's size: 20 MB is 20 * 512 = 10240 pages
// at 2048 bytes and 20 * 256 = 5120 at 4096. A wrong page size would therefore set the threshold
// at another level without any error.
TEST(AseThresholdAction, LevelsInPagesOfTheServer) {
    struct Case {
        const char* what;
        // Filled by position: action, database, segment, procedure, chosen level, new level, page
        // size and, in one case, the picked level's exact page count.
        AseThresholdInput in;
        std::string stop, caption, text;
    };
    // A threshold is identified by its exact page count, and the MB shown are rounded down. 5200
    // pages show as 10 MB, but 10 * 512 = 5120 would name a threshold that does not exist, so the
    // picked count is sent for the old level and the new one is computed. Modify sends NULL in the
    // procedure's place even though one is typed. The limit of 4194303 MB is the last whose pages
    // fit 32 bits at 2 KB, and the message names the box at fault: "Size_MB" for the chosen level,
    // "New Size_MB" for the typed one.
    const Case cases[] = {
        {"add 20 MB at 2 KB",
         {"Add", "pubs2", "logsegment ", "sp_thresholdaction", "", "20", 2048},
         "",
         "Threshold Add...",
         "exec sp_addthreshold pubs2,'logsegment',10240,sp_thresholdaction\n"},
        {"add 20 MB at 4 KB",
         {"Add", "pubs2", "logsegment", "sp_thresholdaction", "", "20", 4096},
         "",
         "Threshold Add...",
         "exec sp_addthreshold pubs2,'logsegment',5120,sp_thresholdaction\n"},
        {"modify 20 to 30 at 2 KB",
         {"Modify", "pubs2", "logsegment", "sp_t", " 20", "30", 2048},
         "",
         "Threshold Modify...",
         "exec sp_modifythreshold pubs2,'logsegment',10240,NULL,15360\n"},
        {"modify 20 to 30 at 4 KB",
         {"Modify", "pubs2", "logsegment", "sp_t", "20", "30", 4096},
         "",
         "Threshold Modify...",
         "exec sp_modifythreshold pubs2,'logsegment',5120,NULL,7680\n"},
        {"drop needs a new level it does not send",
         {"Drop", "pubs2", "logsegment", "sp_t", "20", "1", 2048},
         "",
         "Threshold Drop...",
         "exec sp_dropthreshold pubs2,'logsegment',10240\n"},
        {"drop without a new level",
         {"Drop", "pubs2", "logsegment", "sp_t", "20", "", 2048},
         "Missing new Size",
         "",
         ""},
        {"no procedure", {"Add", "pubs2", "logsegment", "", "", "20", 2048}, "Missing Proc Name", "", ""},
        {"no segment", {"Add", "pubs2", " ", "sp_t", "", "20", 2048}, "Missing Segment", "", ""},
        {"a level that is no number",
         {"Add", "pubs2", "logsegment", "sp_t", "", "2O", 2048},
         "'2O' is not a valid integer value",
         "",
         ""},
        {"a level beyond 32 bits of pages",
         {"Add", "pubs2", "logsegment", "sp_t", "", "9999999", 2048},
         "New Size_MB must be from 1 to 4194303",
         "",
         ""},
        {"a level of no pages",
         {"Add", "pubs2", "logsegment", "sp_t", "", "0", 2048},
         "New Size_MB must be from 1 to 4194303",
         "",
         ""},
        {"a negative chosen level",
         {"Drop", "pubs2", "logsegment", "sp_t", "-1", "1", 2048},
         "Size_MB must be from 1 to 4194303",
         "",
         ""},
        {"the picked level's own pages",
         {"Modify", "pubs2", "logsegment", "sp_t", "10", "20", 2048, 5200},
         "",
         "Threshold Modify...",
         "exec sp_modifythreshold pubs2,'logsegment',5200,NULL,10240\n"},
        {"quoting",
         {"Add", "my db", "o'seg", "my proc", "", "1", 2048},
         "",
         "Threshold Add...",
         "exec sp_addthreshold 'my db','o''seg',512,'my proc'\n"},
        {"no radio", {"", "pubs2", "logsegment", "sp_t", "", "1", 2048}, "", "", ""},
    };
    for (const Case& c : cases) {
        const AdminAction a = AseThresholdAction(c.in);
        EXPECT_EQ(a.stop, c.stop) << c.what;
        EXPECT_EQ(a.caption, c.caption) << c.what;
        EXPECT_EQ(Joined(a.statements), c.text) << c.what;
        // The threshold procedures are run in the database they concern, so the context must not
        // be master. Stopped cases leave it open.
        if (c.stop.empty()) {
            EXPECT_FALSE(a.useMaster) << c.what;
        }
    }
    // The second column returns the raw page count beside the rounded MB, which is what makes an
    // exact picked level available.
    EXPECT_EQ(AseThresholdLevelsSql(150, "sp_t", "log'seg")[0],
              "select 'free_mb'=t.free_space/(1048576/@@maxpagesize),t.free_space");
    EXPECT_EQ(AseThresholdLevelsSql(120, "sp_t", "logsegment")[0],
              "select 'free_mb'=t.free_space/512,t.free_space");
    // The segment is compared as a string here, so its quote is doubled.
    EXPECT_EQ(AseThresholdLevelsSql(150, "sp_t", "log'seg")[4], "and s.name = 'log''seg'");
}

// A chosen level of "" or "0" means that no existing threshold is picked, and a typed level then
// allows Add alone. With a level chosen, or with nothing typed, Modify and Drop are offered and
// Add is not.
TEST(AseThresholdAction, ActionsForTheNewLevel) {
    struct Case {
        std::string chosen, typed;
        bool add, modify, drop;
    } cases[] = {
        {"", "20", true, false, false},
        {"0", "20", true, false, false},
        {"", "", false, true, true},
        {"20", "30", false, true, true},
    };
    // The three flags are checked one by one because a row that allows Add must also rule out the
    // other two.
    for (const Case& c : cases) {
        const ThresholdActions a = ThresholdActionsFor(c.chosen, c.typed);
        EXPECT_EQ(a.add, c.add) << c.chosen << "/" << c.typed;
        EXPECT_EQ(a.modify, c.modify) << c.chosen << "/" << c.typed;
        EXPECT_EQ(a.drop, c.drop) << c.chosen << "/" << c.typed;
    }
}

// A piece wrapped in ^ marks text whose line may go on in the next piece, so a word cut in two is
// joined again: "sel" and "ect 1" give "select 1". The joined text is held back until a plain line
// or the end of the output completes it. Empty lines are dropped.
TEST(AseThresholdAction, ProcedureTextRebuilt) {
    struct Case {
        const char* what;
        Lines output, text;
    } cases[] = {
        {"lines without separators stay lines",
         {"create proc p", "as", "", "select 1"},
         {"create proc p", "as", "select 1"}},
        {"a line split between two pieces",
         {"^create proc p as sel^", "^ect 1^", "return"},
         {"create proc p as select 1", "return"}},
        {"a piece left pending at the end", {"^create proc p^"}, {"create proc p"}},
        {"a pending piece before a plain line", {"^create^", "as"}, {"create", "as"}},
    };
    // Compares the lists themselves and not a joined text, since here the division into lines is
    // the result under test.
    for (const Case& c : cases) EXPECT_EQ(RebuildProcedureText(c.output), c.text) << c.what;
}

}  // namespace
