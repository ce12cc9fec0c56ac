#include "admin/ase/asestatements.h"

#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

using Lines = std::vector<std::string>;

// Only the three known codes reach the statement.
std::string DeviceType(const std::string& code) { return code == "2" || code == "3" ? code : kDataDevices; }

void Append(Lines& to, std::initializer_list<const char*> lines) {
    for (const char* l : lines) to.emplace_back(l);
}

Lines DeviceSql(int version, const std::string& code, const AseDeviceWorkTables& work) {
    const std::string type = DeviceType(code);
    Lines s;
    if (type != kDataDevices) {
        s.push_back("select distinct name,phyname from master..sysdevices");
        s.push_back("where cntrltype = " + type);
        s.push_back("order by 1");
        return s;
    }
    const std::string t = "tempdb.." + work.devices;
    const std::string t1 = "tempdb.." + work.usage;
    s.push_back("create table " + t);
    s.push_back("(devname " + WholeNameType("SYB") + " null,phyname varchar(80) null,");
    s.push_back(
        "size int null,vdevno int null, mirrorname varchar(80) null, dsync char(10) null , "
        "directio char(10) null)");
    s.push_back("insert " + t);
    s.push_back("select distinct 'devname'=" + WholeNameSql("SYB", "d.name") +
                ",'phyname'=convert(char(80),d.phyname),");
    if (version < 120)
        s.push_back("'size'=((d.high-d.low)+1)/512,'vdevno'=d.low/16777216,d.mirrorname,'',''");
    else if (version <= 125)
        s.push_back(
            "'size'=((d.high-d.low)+1)/512,'vdevno'=d.low/16777216,d.mirrorname,"
            "convert(char(10),d.status&16384),'' ");
    else
        s.push_back(
            "'size'=((d.high-d.low)+1)/512,'vdevno'=d.vdevno,d.mirrorname,"
            "convert(char(10),d.status&16384),convert(char(10),d.status2&1)");
    s.push_back("from master..sysdevices d");
    s.push_back("where d.status & 2 = 2 ");
    s.push_back("update " + t + "  set dsync = 'ON'  ");
    s.push_back("from " + t + " t, master..sysdevices d ");
    s.push_back(
        "where (d.status&16384 = 16384 or (d.name='master' or (d.name='master_companion' and "
        "@@cmpstate in (4,12))))");
    s.push_back("and d.cntrltype = 0 and t.devname = d.name ");
    s.push_back("update " + t + " set dsync = 'OFF' where dsync != 'ON' ");
    if (version > 125) {
        s.push_back("update " + t + "  set directio = 'ON'  ");
        s.push_back("from " + t + " t, master..sysdevices d ");
        s.push_back("where (d.status2&1 = 1 )");
        s.push_back("and d.status&2 = 2 and t.devname = d.name ");
        s.push_back("update " + t + " set directio = 'OFF' where directio != 'ON' ");
    }
    s.push_back("create table " + t1);
    s.push_back("(udevname " + WholeNameType("SYB") + " null,usize int null)");
    s.push_back("insert " + t1);
    s.push_back("select d.name,sum(u.size)/" + AsePagesPerMegabyteSql(version));
    s.push_back("from master..sysdevices d,master..sysusages u");
    s.push_back("where d.cntrltype = 0 ");
    s.push_back(version > 125 ? "and u.vdevno = d.vdevno" : "and u.vstart between d.low and d.high");
    s.push_back("group by d.name");
    const std::string from = " from " + t + " t1, " + t1 + " t2";
    if (version < 120)
        s.push_back(
            "select t1.devname,t1.phyname,t1.size,t1.vdevno,t1.mirrorname,"
            "'FreeMB'=t1.size-isnull(t2.usize,0)" +
            from);
    else if (version <= 125)
        s.push_back(
            "select t1.devname,t1.phyname,t1.size,t1.vdevno,t1.mirrorname,dsync,"
            "'FreeMB'=t1.size-isnull(t2.usize,0)" +
            from);
    else
        s.push_back(
            "select t1.devname,t1.phyname,t1.size,t1.vdevno,t1.mirrorname,dsync,directio,"
            "'FreeMB'=t1.size-isnull(t2.usize,0)" +
            from);
    s.push_back("where t1.devname *= t2.udevname ");
    s.push_back("order by 1");
    return s;
}

}  // namespace

std::vector<std::string> AseListSql(AseList member, int version, const std::string& deviceType,
                                    const AseDeviceWorkTables& work) {
    Lines s;
    switch (member) {
        case AseList::Devices:
            return DeviceSql(version, deviceType, work);
        case AseList::Segments:
            Append(s, {"select segment,name from syssegments", "order by segment"});
            break;
        case AseList::Databases:
            s.push_back("select b.name,b.dbid,'owner'=suser_name(b.suid),b.crdate,'sizeMB'=sum(u.size/" +
                        AsePagesPerMegabyteSql(version) + ")");
            Append(s, {"from master..sysdatabases b, master..sysusages u", "where u.dbid = b.dbid ",
                       "group by b.name,b.dbid,b.suid,b.crdate", "order by 1"});
            break;
        case AseList::Logins:
            Append(s, {"select name,dbname,fullname,accdate,pwdate,logincount from master..syslogins ",
                       "order by 1"});
            break;
        case AseList::Groups:
            s = {"select distinct 'name'=" + WholeNameSql("SYB", "name") + " from sysusers ",
                 "where environ is not NULL or uid = 0 ", "order by name"};
            break;
        case AseList::Users:
            s = {"select 'UserName'=" + WholeNameSql("SYB", "u.name") + ",'GroupName'=" +
                     WholeNameSql("SYB", "g.name") + ",'Login'=" + WholeNameSql("SYB", "l.name"),
                 "from sysusers u, master..syslogins l,sysusers g",
                 "where u.suid *= l.suid and u.uid != 0 ", "and u.gid *= g.uid and u.uid <= 16383",
                 "order by 1"};
            break;
        case AseList::Thresholds:
            s.insert(s.end(),
                     {"select 'segment'=s.name,'free_mb'=t.free_space/" + AsePagesPerMegabyteSql(version) +
                          ",'last_chance?'=t.status,'threshold_procedure'=t.proc_name",
                      "from syssegments s, systhresholds t",
                      "where s.segment = t.segment  and t.status != 1", "UNION",
                      "select 'segment'=s.name,'free_mb'=lct_admin('reserve', 0)/" +
                          AsePagesPerMegabyteSql(version) +
                          ",'last_chance?'=t.status,'threshold_procedure'=t.proc_name",
                      "from syssegments s, systhresholds t",
                      "where s.segment = t.segment  and t.status = 1", "order by 1"});
            break;
        case AseList::Fragmentation:
            Append(s,
                   // The owner beside the table: the maintenance commands name both.
                   {"select  'table'=object_name(i.id),i.indid,'rowcnt'=convert(int,s.rowcnt),"
                    "'cluster_ratio'=convert(varchar(30),round(derived_stat (i.id, i.name, 'dpcr'),4)) +' "
                    "DataPage'",
                    ",max(c.moddate) as 'LastUpdated','owner'=user_name(o.uid)",
                    "from systabstats s, sysindexes i,sysstatistics c,sysobjects o",
                    "where s.id = i.id and s.indid = i.indid and s.id = c.id and o.id = i.id",
                    "and i.indid <= 1", "group by i.id,i.indid,s.rowcnt,o.uid", "union",
                    "select  'table'=object_name(i.id),i.indid,0,"
                    "'cluster_ratio'=convert(varchar(30),round(derived_stat (i.id, i.name, 'ipcr'),4)) +' "
                    "IndexPage'",
                    ",max(c.moddate) as 'LastUpdated','owner'=user_name(o.uid)",
                    "from systabstats s, sysindexes i,sysstatistics c,sysobjects o",
                    "where s.id = i.id and s.indid = i.indid and s.id = c.id and o.id = i.id",
                    "and i.indid >= 2", "group by i.id,i.indid,o.uid", "order by 1"});
            break;
        case AseList::Aliases:
            Append(
                s,
                {"select 'User'=suser_name(d2a.suid),'Aliased To'=user_name(b.uid) from sysalternates d2a, "
                 "sysusers b",
                 "where suser_name(d2a.altsuid) is not NULL", "and d2a.altsuid = b.suid", "order by 1 "});
            break;
    }
    return s;
}

bool AseListRunsInWindowDatabase(AseList member) {
    return member != AseList::Devices && member != AseList::Databases && member != AseList::Logins;
}

std::string AseListCaption(AseList member) {
    switch (member) {
        case AseList::Devices:
            return "Number Of Devices: ";
        case AseList::Segments:
            return "Number Of Segments: ";
        case AseList::Databases:
            return "Number Of Databases: ";
        case AseList::Logins:
            return "Number Of Logins: ";
        case AseList::Groups:
            return "Number Of Groups: ";
        case AseList::Users:
            return "Number Of Users: ";
        case AseList::Thresholds:
            return "Number Of Thresholds: ";
        case AseList::Fragmentation:
            return "";
        case AseList::Aliases:
            return "Number Of Aliases: ";
    }
    return "";
}

// Drop-downs read whole names: a char(30) cut would send a long ASE 15 name back cut.
std::vector<std::string> AseDeviceNamesSql(const std::string& deviceType) {
    return {"select distinct 'name'=" + WholeNameSql("SYB", "name") + " ",
            "from master..sysdevices where cntrltype = " + DeviceType(deviceType)};
}

std::vector<std::string> AseNextDeviceNumberSql(int version) {
    return {version > 125 ? "select max(vdevno)+1" : "select max(low/16777216 & 255)+1",
            "from master..sysdevices ", "where cntrltype = 0 "};
}

std::vector<std::string> AseSegmentNamesSql() {
    return {"select 'name'=" + WholeNameSql("SYB", "name") + " ", "from syssegments order by name"};
}

std::vector<std::string> AseDatabaseNamesSql() {
    return {"select " + WholeNameSql("SYB", "name") + " from master..sysdatabases"};
}

std::vector<std::string> AseDataDeviceNamesSql() {
    return {"select 'name'=" + WholeNameSql("SYB", "name") + " from master..sysdevices",
            "where cntrltype = 0 "};
}

std::vector<std::string> AseDeviceLookupSql(int version, const std::string& deviceType,
                                            const std::string& name) {
    std::string select;
    if (deviceType == kDataDevices) {
        if (version < 120)
            select = "select phyname,low/16777216,(high-low+1)/512";
        else if (version <= 125)
            select = "select phyname,low/16777216,(high-low+1)/512,status&16384,status&64,status&512";
        else
            select = "select phyname,vdevno,(high-low+1)/512,status&16384,status&64,status&512";
    } else {
        select = version > 125 ? "select phyname,vdevno,(high-low+1)/512"
                               : "select phyname,low/16777216,(high-low+1)/512";
    }
    return {select, "from master..sysdevices where name = " + QuotedStr(name),
            "and cntrltype = " + DeviceType(deviceType) + " "};
}

std::vector<std::string> AseDeviceDsyncSql(const std::string& name) {
    return {"select '1' from  master..sysdevices d ",
            "where (d.status&16384 = 16384 or (d.name='master' or (d.name='master_companion' and "
            "@@cmpstate in (4,12))))",
            "and d.cntrltype = 0 and d.name =" + QuotedStr(name)};
}

std::vector<std::string> AseSegmentLookupSql(int version, const std::string& database,
                                             const std::string& segment) {
    // Page ranges stopped locating a device's usages once devices got their own number.
    return {"select distinct s.name ,db_name(u.dbid),d.name",
            "from master..sysdevices d, master..sysusages u,syssegments s",
            version > 125 ? "where u.vdevno = d.vdevno" : "where u.vstart between d.low and d.high",
            "and d.status &2 = 2 and u.dbid = db_id(" + QuotedStr(database) + ")",
            "and u.segmap & power(2,s.segment) = power(2,s.segment)",
            "and   s.name = " + QuotedStr(segment)};
}

std::vector<std::string> AseLoginNamesSql() {
    return {"select distinct 'name'=" + WholeNameSql("SYB", "name") +
            " from master..syslogins order by name"};
}

std::vector<std::string> AseDefaultDatabaseNamesSql() {
    return {"select 'name'=" + WholeNameSql("SYB", "name") + " from master..sysdatabases order by name "};
}

std::vector<std::string> AseUserRowsSql() {
    return {"select 'UserName'=" + WholeNameSql("SYB", "u.name") +
                ",'Group'=" + WholeNameSql("SYB", "g.name") +
                ","
                "'Login'=" +
                WholeNameSql("SYB", "l.name"),
            "from sysusers u, master..syslogins l,sysusers g", "where u.suid *= l.suid and u.uid != 0 ",
            "and u.gid *= g.uid and u.uid <= 16383", "order by 1"};
}

std::vector<std::string> AseUnaliasedLoginsSql() {
    return {"select 'lname'=" + WholeNameSql("SYB", "name") + " from master..syslogins",
            "where suid not in (select suid from sysalternates)"};
}

std::vector<std::string> AseGroupNamesSql() {
    return {"select distinct 'name'=" + WholeNameSql("SYB", "name") + " from sysusers ",
            "where environ is not NULL or uid = 0 ", "order by name "};
}

std::vector<std::string> AseAliasLoginNamesSql() {
    return {"select 'name'=" + WholeNameSql("SYB", "l.name") + " from master..syslogins l",
            "where l.name not in (select u.name from sysusers u )", "order by 1"};
}

std::vector<std::string> AseAliasLookupSql(const std::string& login) {
    return {"select 'User'=suser_name(d2a.suid),'Aliased To'=user_name(b.uid)",
            "from sysalternates d2a,sysusers b", "where suser_name(d2a.suid) = " + QuotedStr(Trim(login)),
            "and d2a.altsuid = b.suid"};
}

std::vector<std::string> AseUserLookupSql(const std::string& user) {
    return {"select " + WholeNameSql("SYB", "l.name") + "," + WholeNameSql("SYB", "g.name"),
            "from sysusers u, master..syslogins l,sysusers g", "where u.suid *= l.suid and u.uid != 0 ",
            "and u.gid *= g.uid and u.uid <= 16383", "and u.name = " + QuotedStr(user)};
}

std::vector<std::string> AseServerRolesSql() {
    return {"select distinct 'Role'=s.name ", "from master..syssrvroles s order by 1"};
}
