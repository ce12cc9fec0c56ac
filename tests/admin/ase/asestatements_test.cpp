/*
 * Checks the SQL that the admin lists, drop-downs and lookups are built from, comparing the text
 * and needing no server. Versions are whole numbers such as 119, 125 and 150, chosen on both sides
 * of the points where the statement changes: the page size counts from 12.5 on, and later servers
 * have a device number column of their own. The builders return lines, which most tests join into
 * one text, while some pick out lines by index after checking the count. The tests share no state
 * and can run in any order.
 */
#include "admin/ase/asestatements.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// Ends every line with a break, the last one too, so {"a", "b"} becomes "a\nb\n". Text that moves
// from one line to the next therefore fails, and expected strings must end with "\n".
std::string Joined(const Lines& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

struct ListCase {
    AseList member;
    int version;
    Lines expected;
};

TEST(AseListSql, MembersGiveTheirStatementAndOrder) {
    // Before 12.5 a page is 2 KB, so 512 pages make a megabyte and size/512 is enough. From then
    // on the divisor comes from the server: with 4096-byte pages 1048576/4096 gives 256 pages per
    // megabyte. The *= joins in the users list are outer joins, which keep a user whose login or
    // group is not found.
    const std::vector<ListCase> cases = {
        {AseList::Segments, 150, {"select segment,name from syssegments", "order by segment"}},
        {AseList::Databases,
         119,
         {"select b.name,b.dbid,'owner'=suser_name(b.suid),b.crdate,'sizeMB'=sum(u.size/512)",
          "from master..sysdatabases b, master..sysusages u", "where u.dbid = b.dbid ",
          "group by b.name,b.dbid,b.suid,b.crdate", "order by 1"}},
        // Logical pages are the server's page size from 12.5 on.
        {AseList::Databases,
         125,
         {"select "
          "b.name,b.dbid,'owner'=suser_name(b.suid),b.crdate,'sizeMB'=sum(u.size/(1048576/@@maxpagesize))",
          "from master..sysdatabases b, master..sysusages u", "where u.dbid = b.dbid ",
          "group by b.name,b.dbid,b.suid,b.crdate", "order by 1"}},
        {AseList::Logins,
         150,
         {"select name,dbname,fullname,accdate,pwdate,logincount from master..syslogins ", "order by 1"}},
        {AseList::Groups,
         150,
         {"select distinct 'name'=convert(varchar(255),name) from sysusers ",
          "where environ is not NULL or uid = 0 ", "order by name"}},
        {AseList::Users,
         125,
         {"select 'UserName'=convert(varchar(255),u.name),'GroupName'=convert(varchar(255),g.name),"
          "'Login'=convert(varchar(255),l.name)",
          "from sysusers u, master..syslogins l,sysusers g", "where u.suid *= l.suid and u.uid != 0 ",
          "and u.gid *= g.uid and u.uid <= 16383", "order by 1"}},
        {AseList::Aliases,
         119,
         {"select 'User'=suser_name(d2a.suid),'Aliased To'=user_name(b.uid) from sysalternates d2a, "
          "sysusers b",
          "where suser_name(d2a.altsuid) is not NULL", "and d2a.altsuid = b.suid", "order by 1 "}},
        {AseList::Devices,
         150,
         {"select distinct name,phyname from master..sysdevices", "where cntrltype = 3", "order by 1"}},
    };
    for (const auto& c : cases) {
        // Packs member and version into one number for the failure message: a member with the
        // value 2 at version 125 shows as 2125.
        SCOPED_TRACE(static_cast<int>(c.member) * 1000 + c.version);
        // The last argument is the device type. Type 3 gives the short two-column query in the
        // table, while database devices, type 0, need the long script tested further down.
        EXPECT_EQ(Joined(AseListSql(c.member, c.version, c.member == AseList::Devices ? "3" : "0")),
                  Joined(c.expected));
    }
}

// These lists are long, so their landmarks are checked and not the whole text. A line added in
// front of a landmark shifts its index and must be followed here.
TEST(AseListSql, ThresholdAndFragmentationEndWithTheirOrder) {
    const Lines t = AseListSql(AseList::Thresholds, 150);
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t[3], "UNION");
    // Levels count the server's pages from 12.5 on.
    EXPECT_EQ(t[4],
              "select 'segment'=s.name,'free_mb'=lct_admin('reserve', 0)/(1048576/@@maxpagesize),"
              "'last_chance?'=t.status,'threshold_procedure'=t.proc_name");
    // Before 12.5 the free space is divided by the fixed 512 pages per megabyte.
    EXPECT_EQ(AseListSql(AseList::Thresholds, 120)[0],
              "select 'segment'=s.name,'free_mb'=t.free_space/512,'last_chance?'=t.status,"
              "'threshold_procedure'=t.proc_name");
    EXPECT_EQ(t.back(), "order by 1");
    const Lines f = AseListSql(AseList::Fragmentation, 150);
    ASSERT_EQ(f.size(), 14u);
    EXPECT_EQ(f[6], "union");
    EXPECT_EQ(f[12], "group by i.id,i.indid,o.uid");
    EXPECT_EQ(f[1], ",max(c.moddate) as 'LastUpdated','owner'=user_name(o.uid)");
    EXPECT_EQ(f.back(), "order by 1");
}

TEST(AseListSql, DatabaseDevicesAt119HaveNoDsyncNorDirectio) {
    // The script fills one work table with the devices and a second with the space used on them,
    // then joins the two. The device number is the top part of the start address: a low of
    // 33554432 divided by 16777216 is 2. A device without usage has no row in the second table, so
    // the outer join gives null and isnull makes it 0, leaving the whole size free. Without names
    // from the caller the tables are testtbl and testtbl1.
    EXPECT_EQ(
        Joined(AseListSql(AseList::Devices, 119)),
        "create table tempdb..testtbl\n"
        "(devname varchar(255) null,phyname varchar(80) null,\n"
        "size int null,vdevno int null, mirrorname varchar(80) null, dsync char(10) null , directio "
        "char(10) null)\n"
        "insert tempdb..testtbl\n"
        "select distinct 'devname'=convert(varchar(255),d.name),'phyname'=convert(char(80),d.phyname),\n"
        "'size'=((d.high-d.low)+1)/512,'vdevno'=d.low/16777216,d.mirrorname,'',''\n"
        "from master..sysdevices d\n"
        "where d.status & 2 = 2 \n"
        "update tempdb..testtbl  set dsync = 'ON'  \n"
        "from tempdb..testtbl t, master..sysdevices d \n"
        "where (d.status&16384 = 16384 or (d.name='master' or (d.name='master_companion' and @@cmpstate in "
        "(4,12))))\n"
        "and d.cntrltype = 0 and t.devname = d.name \n"
        "update tempdb..testtbl set dsync = 'OFF' where dsync != 'ON' \n"
        "create table tempdb..testtbl1\n"
        "(udevname varchar(255) null,usize int null)\n"
        "insert tempdb..testtbl1\n"
        "select d.name,sum(u.size)/512\n"
        "from master..sysdevices d,master..sysusages u\n"
        "where d.cntrltype = 0 \n"
        "and u.vstart between d.low and d.high\n"
        "group by d.name\n"
        "select t1.devname,t1.phyname,t1.size,t1.vdevno,t1.mirrorname,'FreeMB'=t1.size-isnull(t2.usize,0)"
        " from tempdb..testtbl t1, tempdb..testtbl1 t2\n"
        "where t1.devname *= t2.udevname \n"
        "order by 1\n");
}

TEST(AseListSql, DatabaseDevicesFollowTheVersion) {
    struct Case {
        int version;
        std::string column, usage, join, final;
        bool directio;
    };
    // At 12.5 the device number still comes from the address, and usage is matched by address
    // range. At 15 both use the vdevno column. The dsync column is shown from 12.5 on, and
    // directio joins it at 15.
    const std::vector<Case> cases = {
        {125,
         "'size'=((d.high-d.low)+1)/512,'vdevno'=d.low/"
         "16777216,d.mirrorname,convert(char(10),d.status&16384),'' ",
         "select d.name,sum(u.size)/(1048576/@@maxpagesize)", "and u.vstart between d.low and d.high",
         "select "
         "t1.devname,t1.phyname,t1.size,t1.vdevno,t1.mirrorname,dsync,'FreeMB'=t1.size-isnull(t2.usize,0)"
         " from w.dev t1, w.use t2",
         false},
        {150,
         "'size'=((d.high-d.low)+1)/512,'vdevno'=d.vdevno,d.mirrorname,convert(char(10),d.status&16384),"
         "convert(char(10),d.status2&1)",
         "select d.name,sum(u.size)/(1048576/@@maxpagesize)", "and u.vdevno = d.vdevno",
         "select t1.devname,t1.phyname,t1.size,t1.vdevno,t1.mirrorname,dsync,directio,"
         "'FreeMB'=t1.size-isnull(t2.usize,0) from w.dev t1, w.use t2",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // Work table names come from the caller; "w." stands in for the tempdb prefix here.
        Lines s = AseListSql(AseList::Devices, c.version, "0", {"dev", "use"});
        std::string all = Joined(s);
        // Replaces the 8 characters of "tempdb.." one place at a time. The loop ends because "w."
        // does not contain the text searched for. It works on the joined copy, so the lines in s
        // keep their prefix for the check of the first line below.
        for (std::size_t p; (p = all.find("tempdb..")) != std::string::npos;) all.replace(p, 8, "w.");
        // The line breaks on both sides make this a match of a whole line, so a longer line that
        // merely contains the text does not pass.
        EXPECT_NE(all.find("\n" + c.column + "\n"), std::string::npos);
        EXPECT_NE(all.find("\n" + c.usage + "\n"), std::string::npos);
        EXPECT_NE(all.find("\n" + c.join + "\n"), std::string::npos);
        EXPECT_NE(all.find("\n" + c.final + "\n"), std::string::npos);
        // Compares presence with the flag, so the update must be there at 15 and must be missing
        // at 12.5.
        EXPECT_EQ(all.find("update w.dev  set directio = 'ON'  \n") != std::string::npos, c.directio);
        EXPECT_EQ(s[0], "create table tempdb..dev");
        EXPECT_EQ(s.back(), "order by 1");
    }
}

TEST(AseListSql, UnknownDeviceTypeReadsAsDatabaseDevices) {
    // The type would end up in the where clause, so a text that is no known type is not copied
    // into the SQL. The first line of the work-table script shows that the database device list
    // was built in its place.
    EXPECT_EQ(AseListSql(AseList::Devices, 150, "0 or 1=1")[0], "create table tempdb..testtbl");
}

TEST(AseList, CaptionsAndDatabases) {
    EXPECT_EQ(AseListCaption(AseList::Logins), "Number Of Logins: ");
    EXPECT_EQ(AseListCaption(AseList::Fragmentation), "");
    // Devices, databases and logins are read from master whatever the window shows. Aliases and
    // fragmentation come from tables that every database has for itself, so those lists must run
    // in the window's database.
    EXPECT_FALSE(AseListRunsInWindowDatabase(AseList::Devices));
    EXPECT_FALSE(AseListRunsInWindowDatabase(AseList::Databases));
    EXPECT_FALSE(AseListRunsInWindowDatabase(AseList::Logins));
    EXPECT_TRUE(AseListRunsInWindowDatabase(AseList::Aliases));
    EXPECT_TRUE(AseListRunsInWindowDatabase(AseList::Fragmentation));
}

TEST(AseDropDowns, ReadWholeNames) {
    // Names are converted to varchar(255) so that long ones arrive whole, and the argument becomes
    // the device type in the where clause.
    EXPECT_EQ(Joined(AseDeviceNamesSql("2")),
              "select distinct 'name'=convert(varchar(255),name) \nfrom master..sysdevices where cntrltype "
              "= 2\n");
    EXPECT_EQ(Joined(AseNextDeviceNumberSql(150)),
              "select max(vdevno)+1\nfrom master..sysdevices \nwhere cntrltype = 0 \n");
    // Without a number column the number is taken from the address: the highest low of 50331648
    // divided by 16777216 is 3, & 255 keeps one byte of it, and the next free number is 4.
    EXPECT_EQ(Joined(AseNextDeviceNumberSql(125)),
              "select max(low/16777216 & 255)+1\nfrom master..sysdevices \nwhere cntrltype = 0 \n");
    EXPECT_EQ(Joined(AseSegmentNamesSql()),
              "select 'name'=convert(varchar(255),name) \nfrom syssegments order by name\n");
    EXPECT_EQ(Joined(AseDatabaseNamesSql()),
              "select convert(varchar(255),name) from master..sysdatabases\n");
    EXPECT_EQ(Joined(AseDataDeviceNamesSql()),
              "select 'name'=convert(varchar(255),name) from master..sysdevices\nwhere cntrltype = 0 \n");
}

TEST(AseDeviceLookupSql, ByTypeAndVersion) {
    struct Case {
        int version;
        std::string type, first, last;
    };
    // The three status columns are read for type 0 from 12.5 on, and for the other types at no
    // version here. The size comes from the address range: low 0 and high 5119 are 5120 pages,
    // which gives 10.
    const std::vector<Case> cases = {
        {119, "0", "select phyname,low/16777216,(high-low+1)/512", "and cntrltype = 0 "},
        {125, "0", "select phyname,low/16777216,(high-low+1)/512,status&16384,status&64,status&512",
         "and cntrltype = 0 "},
        {150, "0", "select phyname,vdevno,(high-low+1)/512,status&16384,status&64,status&512",
         "and cntrltype = 0 "},
        {125, "2", "select phyname,low/16777216,(high-low+1)/512", "and cntrltype = 2 "},
        {150, "2", "select phyname,vdevno,(high-low+1)/512", "and cntrltype = 2 "},
        {150, "3", "select phyname,vdevno,(high-low+1)/512", "and cntrltype = 3 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        // The middle line is the same in all rows, so a row lists just the first and the last.
        EXPECT_EQ(Joined(AseDeviceLookupSql(c.version, c.type, "data1")),
                  c.first + "\nfrom master..sysdevices where name = 'data1'\n" + c.last + "\n");
    }
}

TEST(AseLookups, QuoteTheBoxText) {
    // The quote in the box text is doubled, so everything after it stays part of the name and is
    // compared as data.
    EXPECT_EQ(AseDeviceLookupSql(150, "0", "x' drop database y --")[1],
              "from master..sysdevices where name = 'x'' drop database y --'");
    EXPECT_EQ(AseDeviceDsyncSql("dev'1").back(), "and d.cntrltype = 0 and d.name ='dev''1'");
    // The name master appears twice: once in the fixed condition, which counts that device as
    // dsync whatever its status bit says, and once as the name asked for.
    EXPECT_EQ(Joined(AseDeviceDsyncSql("master")),
              "select '1' from  master..sysdevices d \n"
              "where (d.status&16384 = 16384 or (d.name='master' or (d.name='master_companion' and "
              "@@cmpstate in (4,12))))\n"
              "and d.cntrltype = 0 and d.name ='master'\n");
}

TEST(AseSegmentLookupSql, JoinsUsageByDeviceNumberAbove125) {
    // The lines that do not depend on the version. A segment is a bit in segmap: segment 2 is
    // power(2,2) = 4, and a segmap of 7 contains it because 7 & 4 is 4. The quote in the database
    // name is doubled inside db_id.
    const std::string rest =
        "and d.status &2 = 2 and u.dbid = db_id('pubs''2')\n"
        "and u.segmap & power(2,s.segment) = power(2,s.segment)\n"
        "and   s.name = 'logseg'\n";
    const std::string head =
        "select distinct s.name ,db_name(u.dbid),d.name\n"
        "from master..sysdevices d, master..sysusages u,syssegments s\n";
    // Up to 12.5 a piece of usage belongs to the device whose address range holds its start; the
    // later form below compares device numbers.
    EXPECT_EQ(Joined(AseSegmentLookupSql(125, "pubs'2", "logseg")),
              head + "where u.vstart between d.low and d.high\n" + rest);
    EXPECT_EQ(Joined(AseSegmentLookupSql(150, "pubs'2", "logseg")),
              head + "where u.vdevno = d.vdevno\n" + rest);
}

}  // namespace

namespace {

// Joined comes from the unnamed namespace above; within one source file both blocks are the same
// namespace.
TEST(AseAccountStatements, DropDownsAndLookups) {
    struct Case {
        std::vector<std::string> got;
        std::string expected;
    };
    // The alias lookup trims the login and doubles its quote: "  jo'e " becomes 'jo''e'. The user
    // lookup and the user rows share their joins and limits, so a change to one usually belongs in
    // the other; the lookup ends with the name and the rows end with the order.
    const std::vector<Case> cases = {
        {AseLoginNamesSql(),
         "select distinct 'name'=convert(varchar(255),name) from master..syslogins order by name\n"},
        {AseDefaultDatabaseNamesSql(),
         "select 'name'=convert(varchar(255),name) from master..sysdatabases order by name \n"},
        {AseUnaliasedLoginsSql(),
         "select 'lname'=convert(varchar(255),name) from master..syslogins\n"
         "where suid not in (select suid from sysalternates)\n"},
        {AseGroupNamesSql(),
         "select distinct 'name'=convert(varchar(255),name) from sysusers \n"
         "where environ is not NULL or uid = 0 \norder by name \n"},
        {AseAliasLoginNamesSql(),
         "select 'name'=convert(varchar(255),l.name) from master..syslogins l\n"
         "where l.name not in (select u.name from sysusers u )\norder by 1\n"},
        {AseAliasLookupSql("  jo'e "),
         "select 'User'=suser_name(d2a.suid),'Aliased To'=user_name(b.uid)\n"
         "from sysalternates d2a,sysusers b\n"
         "where suser_name(d2a.suid) = 'jo''e'\nand d2a.altsuid = b.suid\n"},
        {AseUserLookupSql("guest"),
         "select convert(varchar(255),l.name),convert(varchar(255),g.name)\n"
         "from sysusers u, master..syslogins l,sysusers g\n"
         "where u.suid *= l.suid and u.uid != 0 \n"
         "and u.gid *= g.uid and u.uid <= 16383\nand u.name = 'guest'\n"},
        {AseUserRowsSql(),
         "select 'UserName'=convert(varchar(255),u.name),'Group'=convert(varchar(255),g.name),"
         "'Login'=convert(varchar(255),l.name)\n"
         "from sysusers u, master..syslogins l,sysusers g\n"
         "where u.suid *= l.suid and u.uid != 0 \n"
         "and u.gid *= g.uid and u.uid <= 16383\norder by 1\n"},
        {AseServerRolesSql(), "select distinct 'Role'=s.name \nfrom master..syssrvroles s order by 1\n"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Puts the row's index in the failure message, since the rows carry no name of their own.
        SCOPED_TRACE(i);
        EXPECT_EQ(Joined(cases[i].got), cases[i].expected);
    }
}

}  // namespace
