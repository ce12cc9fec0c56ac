#include "crossserver/globalviewqueries.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/sqltext/oracledictionary.h"
#include "common/sqltext/serverwatch.h"
#include "common/sqltext/sqltext.h"
#include "common/text/fields.h"
#include "crossserver/globalview.h"
#include "platform/text/strings.h"

namespace {

using Lines = std::vector<std::string>;

// The Oracle owner filter line and the object line that most branches end with.
Lines OwnedObject(Lines head, const std::string& ownerLine, const std::string& objectLine) {
    head.push_back(ownerLine);
    head.push_back(objectLine);
    return head;
}

bool JoinedHas(const Lines& lines, const std::string& text) {
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

Lines WithPreamble(const std::string& kind, int version, const std::string& name, const Lines& lines) {
    Lines out = QuotedIdentifierPreamble(kind, version, {name});
    out.insert(out.end(), lines.begin(), lines.end());
    return out;
}

// Every line of an object query for an option's branch; `matched` false when no branch takes it.
Lines ObjectLines(const std::string& kind, int version, const std::string& option, const std::string& code,
                  const std::string& ownerText, const std::string& objectRaw, bool& matched,
                  bool& keepTotal) {
    const bool ase = kind == "SYB", mss = kind == "SQL", ora = kind == "ORA";
    const std::string object = Trim(objectRaw), owner = Trim(ownerText);
    const std::string filter = GlobalViewObjectFilter(object);
    const std::string obj = SqlLiteral(kind, object), own = SqlLiteral(kind, owner);
    const std::string db = QuoteIdentifier(kind, object, version);
    matched = true;
    if (option == "Alias") {
        Lines l = {"select 'user'=suser_name(a.suid),'aliased_to'=user_name(b.uid)",
                   "from sysalternates a, sysusers b", "where suser_name(a.altsuid) is not NULL",
                   "and a.altsuid = b.suid"};
        if (owner == "Alias") {
            l.push_back("and suser_name(a.suid) " + filter);
        } else {
            l.push_back("and user_name(b.uid) " + filter);
            l.push_back("and suser_name(a.suid) is not null");
        }
        return l;
    }
    if (option == "Database") {
        keepTotal = true;
        if (ase)
            // A work table of the session's own: one in tempdb would be shared by every window. Usages
            // count pages of the server's own size.
            return {
                "select 'dbname'=d.name,'data'=sum(u.size)/" + AsePagesPerMegabyteSql(version) +
                    ",'log'=convert(int,'0') "
                    "into #gvtemp1",
                "from master..sysdatabases d, master..sysusages u",
                "where d.dbid = u.dbid and u.segmap != 4",
                "and d.name " + filter,
                "group by d.name",
                "union",
                "select 'dbname'=d.name,0,'log'=sum(u.size)/" + AsePagesPerMegabyteSql(version) + " ",
                "from master..sysdatabases d, master..sysusages u",
                "where d.dbid = u.dbid and u.segmap = 4",
                "and d.name " + filter,
                "group by d.name",
                "select dbname,'datasize_MB'=sum(data),'logsize_MB'=sum(log),'total_MB'=sum(data)+sum(log) "
                "from #gvtemp1 group by dbname",
                "go",
                "drop table #gvtemp1"};
        if (mss)
            // Data files are those without the log bit.
            return {"declare @i int, @j int",
                    "select @i=" + SqlServerPagesToMb("sum(size)") + " from " + db +
                        "..sysfiles where status & 0x40 = 0",
                    "select @j=" + SqlServerPagesToMb("sum(size)") + " from " + db +
                        "..sysfiles where status & 0x40  = 0x40",
                    "select 'datasize_MB'=@i,'logsize_MB'=@j"};
        return {};
    }
    if (option == "DBOwner") {
        if (ase)
            return {"select distinct 'dbowner'=suser_name(a.altsuid) ",
                    "from " + db + "..sysalternates a, master..sysdatabases d",
                    "where a.altsuid = d.suid",
                    "and d.name = " + obj,
                    "and (d.status&32 != 32 and d.status2&64 != 64 and d.status&256 != 256 and "
                    "d.status2&16 != 16)",
                    "if ( @@rowcount = 0 ) ",
                    "begin ",
                    "    select 'dbowner'=suser_name(d.suid)",
                    "    from master..sysdatabases d",
                    "    where d.name " + filter,
                    "end"};
        return {"use master",
                "go",
                "select 'dbowner'=" + WholeNameSql("SQL", "suser_sname(d.sid)"),
                "from sysdatabases d",
                "where 1=1",
                "and d.name " + filter};
    }
    if (option == "DBOption") {
        if (!ase && !mss) return {};
        if (owner == "Database")
            // @s starts empty: on SQL Server a null concatenated stays null.
            return {
                "declare @i int, @j int,@t varchar(100), @s varchar(255)",
                "select @s=''",
                "select @i=status from master..sysdatabases where name " + filter,
                "while ( @i > 0 ) ",
                "begin",
                "    select @j=max(number) from master..spt_values where type = 'D' and number <= @i and "
                "number not in (32,64,256)",
                "    select @t=name from master..spt_values where type = 'D' and number = @j and name not "
                "like '%chkpt.'",
                "    select @s = @s + ','+@t  ",
                "    select @i = @i - @j  ",
                "end ",
                "select @i=status2 from master..sysdatabases where name " + filter,
                "while ( @i > 0 ) ",
                "begin  ",
                "    select @j=max(number) from master..spt_values where type = 'D2' and number <= @i and "
                "number not in (32,64,256)",
                "    select @t=name from master..spt_values where type = 'D2' and number = @j and name not "
                "like '%chkpt.' ",
                "    select @s = @s + ','+@t  ",
                "    select @i = @i - @j",
                "end ",
                "select 'dboption'=@s "};
        return {"select d.name from master..sysdatabases d,master..spt_values v",
                "where d.status & v.number = v.number and v.name = " + QuotedStr(objectRaw)};
    }
    if (option == "Group") {
        if (ase) return {"select distinct 'group'=name from sysusers ", "where name " + filter};
        return {"select distinct 'group'=name from sysusers ", "where name = " + obj};
    }
    if (option == "Index") {
        if (ase)
            return {"select 'index'=di.name,'table'=o.name", "from sysindexes di,sysobjects o",
                    "where o.id = di.id  and di.indid between 1 and 254 ",
                    "and o.type = 'U' and di.status &2048 != 2048 and di.status2 &2 != 2",
                    "and di.name = " + obj};
        if (mss)
            return {"select 'index'=di.name,'table'=o.name",
                    "from sysindexes di,sysobjects o",
                    "where o.id = di.id   and di.indid between 1 and 250 ",
                    "and o.type = 'U' ",
                    "and (di.status & 2048) != 2048 and (di.status &4098) != 4098 and di.status < 8000000 ",
                    "and di.name = " + obj};
        if (ora)
            return {"select di.index_name index_name ,di.table_name table_name", "from all_indexes di ",
                    "where di.index_name = " + obj};
        return {};
    }
    if (option == "Login") {
        if (ase || mss) return {"select 'login'=name from master..syslogins", "where name = " + obj};
        return {};
    }
    if (code == "MV")
        return OwnedObject({"select distinct mview_name materialized_view ", "from all_mviews"},
                           "where owner = " + own, "and mview_name =" + obj);
    if (code == "PA" || code == "PB")
        return {
            code == "PA" ? "select distinct name package_name" : "select distinct name packageBody_name",
            "from all_source", "where owner = " + own,
            code == "PA" ? "and type = 'PACKAGE' " : "and type = 'PACKAGE BODY' ", "and name =" + obj};
    if (option == "Procedure") {
        if (ase || mss)
            return {"select 'procedure'=name from sysobjects where type = 'P' ", "and name =" + obj};
        if (ora)
            return {"select distinct name procedure_name", "from all_source", "where owner = " + own,
                    "and type = 'PROCEDURE' ", "and name =" + obj};
        return {};
    }
    if (option == "Role") {
        if (ase) return {"select 'role'=name from master..syssrvroles", "where name =" + obj};
        if (mss) return {"select 'role'=name from sysusers ", "where name =" + obj};
        if (ora) return {"select role role_name from dba_roles", "where role =" + obj};
        return {};
    }
    if (code == "SQ")
        return {"select distinct ds.sequence_name ", "from all_sequences ds where 1=1",
                "and ds.SEQUENCE_OWNER = " + own, "and ds.sequence_name = " + obj};
    if (code == "SY")
        // Every synonym, those over a database link too: no join with their targets.
        return {"SELECT distinct ds.SYNONYM_NAME ", "from all_synonyms ds", "where ds.OWNER = " + own,
                "and ds.SYNONYM_NAME = " + obj};
    if (option == "Table") {
        if (ase || mss)
            return {"select 'table'=name from sysobjects where type = 'U' ", "and name =" + obj};
        if (ora)
            return {"select distinct dt.table_name", "from all_all_tables dt", "where dt.OWNER = " + own,
                    "and dt.table_name =" + obj};
        return {};
    }
    if (option == "Trigger") {
        if (ase || mss)
            return {"select 'trigger'=name from sysobjects where type = 'TR' ", "and name =" + obj};
        if (ora)
            return {"select distinct trigger_name", "from all_triggers", "where owner = " + own,
                    "and trigger_name =" + obj};
        return {};
    }
    if (option == "Tablespace") {
        keepTotal = true;
        // One row a file: "union" would fold files of one size into one and the total fall short.
        return {"select dt.tablespace_name ,d.bytes/1024/1024 size_mb",
                "from dba_tablespaces dt, dba_data_files d",
                "where dt.tablespace_name = d.tablespace_name ",
                "and dt.tablespace_name =" + obj,
                "union all",
                "select dt.tablespace_name ,d.bytes/1024/1024 size_mb",
                "from dba_tablespaces dt, dba_temp_files d",
                "where dt.tablespace_name = d.tablespace_name",
                "and dt.tablespace_name =" + obj};
    }
    if (code == "TY")
        return {"select distinct name ", "from all_source", "where owner = " + own, "and type = 'TYPE' ",
                "and name =" + obj};
    if (option == "User") {
        if (ase)
            return {"select 'user'=du.name", "from sysusers du, master..syslogins dl,sysusers g",
                    "where du.suid *= dl.suid and du.uid != 0 ", "and du.gid *= g.uid and du.uid <= 16383",
                    "and du.name =" + obj};
        if (mss)
            return {"select 'user'=du.name", "from master..syslogins dl,sysusers du",
                    "where du.sid *= dl.sid ", "and du.uid < 16383 and du.uid > 0", "and du.name =" + obj};
        if (ora) return {"select du.username", "from dba_users du", "where du.username =" + obj};
        return {};
    }
    if (option == "View") {
        if (ase || mss) return {"select 'view'=name from sysobjects where type = 'V'", "and name =" + obj};
        if (ora)
            return {"select distinct view_name", "From all_views", "where owner = " + own,
                    "and view_name =" + obj};
        return {};
    }
    matched = false;
    return {};
}

// Indexes as the generators read them: none of the recycle bin, none a key brings with it.
Lines OracleIndexListFilter(int version) {
    Lines lines;
    if (const std::string live = OracleLiveObjects("di.", version); !live.empty()) lines.push_back(live);
    for (const std::string& line : OracleKeyIndexFilter("di.", version)) lines.push_back(line);
    return lines;
}

Lines Append(Lines head, const Lines& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

}  // namespace

GlobalViewObjectScript GlobalViewObjectQuery(const std::string& kind, int version,
                                             const std::string& option, const std::string& typeCode,
                                             const std::string& owner, const std::string& object) {
    GlobalViewObjectScript s;
    s.lines = ObjectLines(kind, version, option, typeCode, owner, object, s.matched, s.keepTotal);
    // The object's database delimited in double quotes (ASE before 15.0) is read only so.
    if (!s.lines.empty() && JoinedHas(s.lines, QuoteIdentifier(kind, Trim(object), version) + ".."))
        s.lines = WithPreamble(kind, version, Trim(object), s.lines);
    return s;
}

GlobalViewList GlobalViewOwnerList(const std::string& kind, int version, const std::string& option,
                                   const std::string& code, const std::string& database) {
    GlobalViewList l;
    const bool tsql = kind == "SYB" || kind == "SQL";
    if (option == "ReplicationFlow") {
        l.items = {"Source_DS", "Source_DB", "Replicate_DS", "Replicate_DB", "AnySide_DS", "AnySide_DB"};
    } else if (option == "TableReplication") {
        l.items = {"Source_Table", "Replicate_Table", "Source_TableAll", "Replicate_TableAll"};
    } else if (tsql && option == "Alias") {
        l.items = {"AliasedTo", "Alias"};
    } else if (tsql && option == "DBOption") {
        l.items = {"Database", "Option"};
    } else if (tsql) {
        if (code.empty()) return l;
        l.query = UseDatabaseLines(kind, database, version);
        l.query.insert(l.query.end(),
                       {"select distinct " + ObjectOwnerSql(kind, version, "o.uid") + " from sysobjects o",
                        code != "I" ? "where o.type = " + QuotedStr(code)
                                    : ",sysindexes i where o.id = i.id and o.type = 'U' "});
    } else if (kind == "ORA") {
        if (code == "I")
            l.query = Append({"select distinct di.owner from all_indexes di where 1=1"},
                             OracleIndexListFilter(version));
        else if (code == "MV")
            l.query = {"select distinct owner", "from all_mviews"};
        else if (code == "PA")
            l.query = {"select distinct owner", "from all_source", "where type = 'PACKAGE'  "};
        else if (code == "PB")
            l.query = {"select distinct owner", "from all_source", "where type = 'PACKAGE BODY' "};
        else if (code == "P")
            l.query = {"select distinct owner", "from all_source", "where type = 'PROCEDURE' "};
        else if (code == "SQ")
            l.query = {"select distinct ds.SEQUENCE_OWNER", "from all_sequences ds"};
        else if (code == "SY")
            l.query = {"SELECT distinct ds.OWNER", "from all_synonyms ds"};
        else if (code == "TY")
            l.query = {"select distinct owner", "from all_source", "where type = 'TYPE' "};
        else if (code == "U")
            l.query = {"select distinct dt.owner",
                       "from all_all_tables dt where 1=1" + OracleLiveObjects("dt.", version)};
        else if (code == "TR")
            l.query = {"select distinct owner", "from all_triggers"};
        else if (code == "V")
            l.query = {"select distinct owner", "From all_views"};
    }
    return l;
}

namespace {

GlobalViewList ObjectListOf(const std::string& kind, int version, const std::string& option,
                            const std::string& code, const std::string& ownerText,
                            const std::string& database) {
    GlobalViewList l;
    const std::string owner = Trim(ownerText);
    const std::string own = SqlLiteral(kind, owner);
    const bool ase = kind == "SYB", mss = kind == "SQL";
    const std::string db = QuoteIdentifier(kind, database, version);
    if (option == "DBOption") {
        if (owner == "Database") {
            l.query = {"select name from master..sysdatabases"};
        } else {
            l.caption = "Select Option";
            l.query = {"select name from master..spt_values", "where type = 'D' and name not like '%.'",
                       "and number in (4,8,512,1024,2048,4096)"};
        }
    } else if (option == "ReplicationFlow") {
        if (IsOneOf(owner, {"Source_DS", "Replicate_DS", "AnySide_DS"}))
            l.registeredAse = true;
        else
            l.caption = "Type Database Name";
    } else if (option == "TableReplication") {
        if (owner.find("All") != std::string::npos) {
            l.caption = "Select Replicate DS ";
            l.registeredAse = true;
            l.allFirst = true;
        } else {
            l.caption = "Type Table Name";
        }
    } else if (option == "Configuration") {
        l.caption = "Type Configuration Parameter";
    } else if (code == "I") {
        if (ase)
            l.query = {"select di.name,o.name", "from " + db + "..sysindexes di," + db + ".. sysobjects o",
                       "where o.id = di.id  and di.indid between 1 and 254 ",
                       "and o.type = 'U' and di.status &2048 != 2048 and di.status2 &2 != 2",
                       "and " + ObjectOwnerSql(kind, version, "o.uid") + "=" + own};
        else if (mss)
            l.query = {
                "select di.name,o.name",
                "from " + db + "..sysindexes di," + db + "..sysobjects o",
                "where o.id = di.id   and di.indid between 1 and 250 ",
                "and o.type = 'U' ",
                "and (di.status & 2048) != 2048 and (di.status &4098) != 4098 and di.status < 8000000 ",
                "and " + ObjectOwnerSql(kind, version, "o.uid") + "=" + own};
        else if (kind == "ORA")
            l.query = Append(
                {"select di.index_name,di.owner,di.table_name,di.tablespace_name,di.pct_free,"
                 "di.buffer_pool,",
                 "di.logging,di.uniqueness,di.compression,di.partitioned,di.last_analyzed,o.created",
                 "from all_indexes di,all_objects o where  di.owner = o.OWNER and "
                 "di.index_name = o.OBJECT_NAME",
                 "and o.object_type = 'INDEX' and o.subobject_name is null", "and di.owner = " + own},
                OracleIndexListFilter(version));
    } else if (IsOneOf(code, {"P", "TR", "U", "V"})) {
        if (ase || mss)
            l.query = {"select name from " + db + "..sysobjects where type = " + QuotedStr(code),
                       "and " + ObjectOwnerSql(kind, version, "uid") + "=" + own};
        else if (code == "P")
            l.query = {"select distinct name ", "from all_source", "where owner = " + own,
                       "and type = 'PROCEDURE' "};
        else if (code == "U")
            l.query = {"select distinct dt.table_name", "from all_all_tables dt",
                       "where dt.OWNER = " + own + OracleLiveObjects("dt.", version)};
        else if (code == "TR")
            l.query = {"select distinct trigger_name", "from all_triggers", "where owner = " + own};
        else
            l.query = {"select distinct view_name", "From all_views", "where owner = " + own};
    } else if (code == "MV") {
        l.query = {"select mview_name", "from all_mviews", "where owner = " + own};
    } else if (code == "PA" || code == "PB") {
        l.query = {"select distinct name ", "from all_source", "where owner = " + own,
                   code == "PA" ? "and type = 'PACKAGE' " : "and type = 'PACKAGE BODY' "};
    } else if (code == "SQ") {
        l.query = {"select distinct ds.sequence_name ", "from all_sequences ds",
                   "where ds.SEQUENCE_OWNER = " + own};
    } else if (code == "SY") {
        l.query = {"SELECT ds.SYNONYM_NAME ", "from all_synonyms ds", "where ds.OWNER = " + own};
    } else if (code == "TY") {
        l.query = {"select distinct name ", "from all_source", "where owner = " + own,
                   "and type = 'TYPE' "};
    } else if (option == "Alias") {
        if (owner == "AliasedTo")
            l.query = {"use " + db, "go", "select name from sysusers", "where uid != 0 and uid <= 16383"};
        else
            l.query = {"select name from master..syslogins"};
    }
    return l;
}

}  // namespace

GlobalViewList GlobalViewObjectList(const std::string& kind, int version, const std::string& option,
                                    const std::string& code, const std::string& ownerText,
                                    const std::string& database) {
    GlobalViewList l = ObjectListOf(kind, version, option, code, ownerText, database);
    // The database delimited in double quotes (ASE before 15.0) is read only so.
    if (JoinedHas(l.query, QuoteIdentifier(kind, database, version) + ".."))
        l.query = WithPreamble(kind, version, database, l.query);
    return l;
}

std::string GlobalViewTotalText(const std::vector<std::string>& cells) {
    const ColumnSum sum = SumColumn(std::vector<std::string_view>(cells.begin(), cells.end()));
    if (sum.others.empty()) return sum.total;
    constexpr size_t kNamed = 3;
    std::string named;
    for (size_t i = 0; i < sum.others.size() && i < kNamed; ++i)
        named += (i ? ", " : "") + std::string("'") + sum.others[i] + "'";
    if (sum.others.size() > kNamed) named += " and " + std::to_string(sum.others.size() - kNamed) + " more";
    const size_t n = sum.others.size();
    return sum.total + "\n" + std::to_string(n) + (n == 1 ? " value is" : " values are") +
           " not a number and not in the total: " + named;
}

std::vector<std::string> GlobalViewConfigurationScript(const std::string& kind, int version,
                                                       const std::string& filter) {
    if (kind == "SYB") {
        Lines l = {
            "select 'parameter'=b.name,'defvalue'=convert(char(10),c.defvalue),"
            "'memory_used'=convert(char(10),c.memory_used),",
            "'config_value'=b.value,'run_value'=isnull(convert(char(30),c.value2),'0')",
            "from master..sysconfigures b, master..syscurconfigs c"};
        if (version < 125) return Append(l, {"where b.config = c.config ", "and b.name " + filter});
        return Append(l, {"where b.config = c.config and b.parent != 19 and b.config != 19",
                          "and c.type is not NULL ", "and b.name " + filter});
    }
    // From 2005 sysconfigures' comment is the option's description, not its name: the options are
    // read and picked by name, under the titles 2000 answers with.
    if (kind == "SQL" && version > 20000)
        return {"select 'parameter'=" + WholeNameSql("SQL", "name") +
                    ",'minimum'=convert(varchar(30),minimum),'maximum'=convert(varchar(30),maximum),",
                "'config_value'=convert(varchar(30),value),'run_value'=convert(varchar(30),value_in_use)",
                "from sys.configurations", "where name " + filter};
    if (kind == "SQL")
        return {"select 'parameter'=dv.name,'minimum'=dv.low,'maximum'=dv.high,",
                "'config_value'=b.value,'run_value'=isnull(convert(char(20),c.value),'0')",
                "from master..sysconfigures b, master..syscurconfigs c,master..spt_values dv",
                "where dv.type = 'C' ",
                " and dv.number = c.config",
                " and dv.number = b.config",
                " and dv.name " + filter};
    if (kind == "ORA")
        return {"select " + WholeNameSql("ORA", "name") + " parameter,value,",
                "ISDEFAULT ,ISSES_MODIFIABLE ,ISSYS_MODIFIABLE,DESCRIPTION ", "from v$parameter ",
                "where name " + filter};
    return {};
}

namespace {

std::pair<std::string, std::string> FlowFilterLines(const std::string& kind, const std::string& f) {
    if (kind == "Source_DS") return {"and pp.dsname  " + f, "and p.dsname " + f};
    if (kind == "Source_DB") return {"and pp.dbname  " + f, "and p.dbname " + f};
    if (kind == "Replicate_DS") return {"and r.dsname " + f, "and r.dsname " + f};
    if (kind == "Replicate_DB") return {"and r.dbname " + f, "and r.dbname  " + f};
    if (kind == "AnySide_DS")
        return {"and (r.dsname " + f + " or pp.dsname  " + f + ")",
                "and (r.dsname " + f + " or p.dsname " + f + ")"};
    if (kind == "AnySide_DB")
        return {"and (r.dbname " + f + " or pp.dbname " + f + ")",
                "and (r.dbname " + f + " or p.dbname " + f + ")"};
    return {};
}

Lines ReplicationFlowScript(const std::string& filterKind, const std::string& filter) {
    const auto [first, second] = FlowFilterLines(filterKind, filter);
    Lines l = {
        "select distinct 'Source_DS'=pp.dsname,'Source_DB'=pp.dbname,'Source_RS'=s.name,",
        "'Replicate_DS'=r.dsname,'Replicate_DB'=r.dbname,'Replicate_RS'=ss.name,'Non_WarmStandby'",
        "from rs_databases p, rs_repdbs r, rs_sites s, rs_subscriptions sub, rs_objects o",
        ",rs_config c,rs_databases pp,rs_sites ss ",
        "where s.id = p.prsid and s.name = c.charvalue and c.optionname = 'oserver' and p.dbid = o.dbid",
        "and o.objid = sub.objid and sub.dbid = r.dbid and p.dbname not like '%RSSD%' and pp.ldbid = "
        "p.dbid "
        "and pp.ptype = 'A'",
        "and ss.id = r.controllerid "};
    if (!first.empty()) l.push_back(first);
    l.insert(l.end(),
             {"union all", "select distinct 'Source_DS'=p.dsname,'Source_DB'=p.dbname,'Source_RS'=s.name,",
              "'Replicate_DS'=r.dsname,'Replicate_DB'=r.dbname,'Replicate_RS'=s.name,'WarmStandby'",
              "from rs_databases p, rs_sites s, rs_config c , rs_databases r ",
              "where s.id = p.prsid and s.name = c.charvalue and c.optionname = 'oserver' and p.ldbid = "
              "r.ldbid and p.ptype = 'A' and r.ptype = 'S'"});
    if (!second.empty()) l.push_back(second);
    l.push_back("order by 1");
    return l;
}

Lines TableReplicationScript(const std::string& kind, const std::string& d, const std::string& repServer,
                             const std::string& object, const std::string& filter) {
    if (kind == "Source_Table" || kind == "Source_TableAll") {
        Lines l = {
            "select distinct 'repdef'=o.objname,o.crdate,'primary_table'=o.phys_tablename,"
            "'replicate_table'=o.deliver_as_name,d.dsname,d.dbname",
            "from " + d + "..rs_objects o, " + d + "..rs_databases d," + d + "..rs_sites s",
            "where o.ownertype='U' --and d.ptype !='L'",
            "and o.dbid = d.dbid",
            "and d.prsid = s.id",
            "and o.objtype ='R'",
            "and s.name =" + QuotedStr(Trim(repServer))};
        if (kind == "Source_Table") l.push_back("and o.phys_tablename " + filter);
        return l;
    }
    if (kind != "Replicate_Table" && kind != "Replicate_TableAll") return {};
    Lines l = {
        "select distinct s.subname,u.username,'repdef'=o.objname,'table'=o.phys_tablename,'RDS'=d.dsname,"
        "'RDB'=d.dbname",
        ",'PDS'=dd.dsname,'PDB'=dd.dbname,'PRS'=ii.name,'RRS'=i.name,'create_date'=s.requestdate ",
        ",'type'=case when type = 0 then 'subscription' when type = 1 then 'range ' when type = 2 then "
        "'equality'",
        "when type = 4 then 'table' when type = 8 then 'publication ' when type = 64 then 'database'",
        "when type = 128 then 'artical' end",
        ",'recovery_status'=case when recovering = 0 then 'ok' when recovering = 1 then 'recovering' when "
        "recovering = 2 then 'pending' end",
        ",'method'=case when method = 0 then 'default' when method = 1 then 'atomic' when method = 2 then "
        "'bulk'",
        "when method = 4 then 'suspend' when method = 8 then 'incremental' when method =16 then "
        "'non-atomic' ",
        "when method =128 then 'Bulk materialization with suspended standby DSI' end",
        ",'AutoCorrection' = substring(isnull(convert(char(1), robj.attributes), '0'), 1, 3)",
        ",'status'=case when (s.status &196608) != 0 then 'dropping'",
        "when (s.status &16) != 0 then 'valid' when (s.status &8) != 0 then 'validating'",
        "when (s.status &4) != 0 then 'active' when (s.status &2) != 0 then 'activating'",
        "when (s.status &1) != 0 then 'defined' else 'unknown' end",
        "from " + d + "..rs_subscriptions s, " + d + "..rs_objects o,",
        d + "..rs_sites i, " + d + "..rs_databases d," + d + "..rs_users u," + d + "..rs_repobjs robj,",
        d + "..rs_sites ii, " + d + "..rs_databases dd",
        "where s.objid = o.objid ",
        "and   s.dbid  = d.dbid ",
        "and   d.prsid = i.id  ",
        "and   u.uid = s.rownerid  ",
        "and   s.objid *= robj.objid",
        "and   s.dbid  *= robj.dbid "};
    if (kind == "Replicate_Table") {
        l.push_back("and   o.dbid  = dd.dbid and o.prsid = ii.id ");
        l.push_back("and   o.phys_tablename " + filter);
    } else {
        l.push_back("and   o.dbid  = dd.dbid and o.prsid = ii.id  and type != 2");
        if (Trim(object) != "ALL") l.push_back("and  d.dsname  " + filter);
    }
    return l;
}

Lines RssdConfigurationScript(const std::string& d, int version, const std::string& filter) {
    return {std::string("select 'ConfigName'=rc.optionname,'DefaultValue'=rv.dv,'ConfigValue'=charvalue,"
                        "'RunValue'=charvalue,") +
                (version <= 125 ? "comment" : "comments") + " into #xx ",
            "from " + d + "..rs_config rc, " + d + "..rs_tvalues rv ",
            "where rc.optionname = rv.name ",
            "and rv.type ='CF' ",
            "and rv.value < 3 ",
            "and optionname " + filter,
            "go ",
            "update #xx",
            "set RunValue = rv.cv ",
            "from " + d + "..rs_tvalues rv ",
            "where #xx.ConfigName=rv.name",
            "and rv.type ='CF'",
            "and rv.value < 3",
            "and rv.status =1",
            "go",
            "select * from #xx  "};
}

}  // namespace

std::vector<std::string> RssdOptionScript(const std::string& option, const std::string& filterKind,
                                          const std::string& rssdDatabase, const std::string& repServer,
                                          const std::string& object, int version) {
    if (!IsPlainIdentifier(rssdDatabase)) return {};
    const std::string filter = GlobalViewObjectFilter(object);
    Lines l = {"use " + rssdDatabase, "go"};
    if (option == "ReplicationFlow") return Append(l, ReplicationFlowScript(filterKind, filter));
    if (option == "TableReplication")
        return Append(l, TableReplicationScript(filterKind, rssdDatabase, repServer, object, filter));
    if (option == "Configuration") return Append(l, RssdConfigurationScript(rssdDatabase, version, filter));
    return l;
}

std::optional<std::pair<std::string, std::string>> RssdNameOfLine(const std::string& line) {
    const std::vector<std::string> fields = SplitFields(Trim(line), "~", FieldTrim::All);
    if (fields.size() != 2 || fields[0].empty() || fields[1].empty()) return std::nullopt;
    return std::make_pair(fields[0], fields[1]);
}

std::vector<std::string> DbSpaceListScript(const std::string& kind) {
    // Whole names: a cut one reaches the per-database script and names no database.
    return {"select 'dbname'=" + WholeNameSql(kind, "name") + " from master..sysdatabases"};
}

std::vector<std::string> DbSpaceDatabaseScript(int version, const std::string& database) {
    const std::string d = QuoteIdentifier("SQL", Trim(database), version);
    // Data files are those without the log bit, so the total counts the log once.
    return {"declare @totsize int, @dsize int , @dused int , @lsize int , @lfree int",
            "select @dsize=" + SqlServerPagesToMb("sum(size)") + " from " + d +
                "..sysfiles where status & 0x40 = 0",
            "select @lsize=" + SqlServerPagesToMb("sum(size)") + " from " + d +
                "..sysfiles where status & 0x40 = 0x40",
            "select @dused=" + SqlServerPagesToMb("sum(used)") + " from " + d +
                "..sysindexes where indid in (0,1,255)",
            "select @dsize+@lsize,@dsize,@dsize-@dused,@lsize"};
}

void AddDbSpaceLine(DbSpaceSums& sums, const std::string& line) {
    const std::vector<std::string> f = SplitFields(line, "~", FieldTrim::All);
    if (f.empty() || f[0].empty()) return;
    std::int64_t* into[] = {&sums.total, &sums.data, &sums.dataFree, &sums.log};
    for (size_t i = 0; i < 4 && i < f.size(); ++i) {
        std::int64_t v = 0;
        if (ReadWholeNumber(f[i], v)) *into[i] += v;
    }
}

std::vector<std::string> DbSpaceTotalScript(const DbSpaceSums& s) {
    return {"select 'total_MB'=" + std::to_string(s.total) + ",'datasize_MB'=" + std::to_string(s.data) +
            ",'datafree_MB'=" + std::to_string(s.dataFree) + ",'logsize_MB'=" + std::to_string(s.log)};
}

std::vector<std::string> OracleMemoryScript() {
    Lines l = {"set serveroutput on", "declare i number; j number;k number;l number;m number;n number;",
               "begin"};
    // No group by: a sum over no rows is one row, so an instance without a java or large pool
    // reads 0 for it instead of failing the block with ORA-01403. Pools by their exact names.
    const std::pair<const char*, const char*> parts[] = {
        {"i", "where pool is null and name = 'buffer_cache';"},
        {"j", "where pool is null and name = 'fixed_sga';"},
        {"k", "where pool is null and name = 'log_buffer';"},
        {"l", "where pool = 'java pool';"},
        {"m", "where pool = 'large pool';"},
        {"n", "where pool = 'shared pool';"}};
    for (const auto& [var, where] : parts) {
        l.push_back(std::string("select nvl(round(sum(bytes)/1024/1024,0),0) into ") + var +
                    " from v$sgastat");
        l.push_back(where);
    }
    l.push_back(
        "dbms_output.put_line('buffer_cache,fixed_sga,log_buffer,java_pool,large_pool,shared_pool,total_MB~"
        "' "
        "||i||','||j||','||k||','||l||','||m||','||n);");
    l.push_back("end;");
    return l;
}
