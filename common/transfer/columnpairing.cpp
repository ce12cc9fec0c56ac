#include "common/transfer/columnpairing.h"

#include <optional>

#include "common/sqltext/columntype.h"
#include "common/sqltext/sqltext.h"
#include "common/transfer/typemappings.h"
#include "platform/text/strings.h"

namespace {

bool IsPostgres(const std::string& kind) { return UpperCase(kind).rfind("POSTGRES", 0) == 0; }

// The name of ASE's default character set, whose id sysconfigures holds as config 131.
constexpr const char* kAseCharsetSql =
    "(select s.name from master..syscharsets s,master..sysconfigures f where f.config = 131 and s.id = "
    "f.value)";

std::string CellAt(const OdbcRow& row, size_t i) { return i < row.size() && row[i] ? Trim(*row[i]) : ""; }

bool Given(const OdbcRow& row, size_t i) { return i < row.size() && row[i] && !Trim(*row[i]).empty(); }

}  // namespace

std::vector<std::string> TargetColumnsSql(const std::string& kind, const std::string& owner,
                                          const std::string& table, int version,
                                          const std::string& database) {
    const std::string k = TransferKind(kind);
    if (k == "ORA") {
        const OracleColumnView view = OracleColumnViewOf(version);
        // An identity BY DEFAULT ON NULL says so: its generator is set on past the copied rows with
        // its generation as it is.
        const std::string identity =
            version >= 120 ? StringReplace(view.identityType, "select i.generation_type ",
                                           "select i.generation_type || decode(c.default_on_null,'YES',"
                                           "' ON NULL') ",
                                           ReplaceAll)
                           : view.identityType;
        std::vector<std::string> q = {
            "select column_name,nullable,data_default," + view.virtualFlag + "," + identity +
                ",data_type,data_length,data_precision,data_scale,char_length,char_used,"
                "(select value from nls_database_parameters where parameter = 'NLS_CHARACTERSET')",
            "from " + view.from};
        q.push_back(owner.empty()
                        ? "where table_name = " + QuotedStr(table)
                        : "where owner = " + QuotedStr(owner) + " and table_name = " + QuotedStr(table));
        if (!view.visibleOnly.empty()) q.push_back(view.visibleOnly);
        q.push_back("order by column_id");
        return q;
    }
    if (k == "SYB" || k == "SQL") {
        const bool mss = k == "SQL";
        std::vector<std::string> q;
        if (!database.empty()) q.push_back(UseDatabaseSql(k, database, version));
        q.insert(
            q.end(),
            {"select " + WholeNameSql(k, "a.name") + ",convert(int,a.status & 8),a.cdefault," +
                 "convert(int,a.status & 128)," + WholeNameSql(k, "t.name") + (mss ? ",a.iscomputed" : "") +
                 ",a.length,a.prec,a.scale" +
                 // The code page of the column's collation, which SQL Server 7.0 has not; ASE's
                 // character columns keep the server's default character set (config 131).
                 (mss && (version == 0 || version >= 20000) ? ",collationproperty(a.collation,'CodePage')"
                  : mss                                     ? ""
                                                            : "," + std::string(kAseCharsetSql)),
             "from syscolumns a,systypes t,sysobjects c",
             "where a.id = c.id and c.type in ('U','S') and a.usertype = t.usertype" +
                 std::string(mss ? " and a.xtype = t.xtype" : "")});
        // Without an owner the table the server finds for the bare name, as the INSERT names it.
        q.push_back(owner.empty() ? "and c.id = object_id(" + ObjectNameLiteral(k, version, "", table) + ")"
                                  : "and c.name = " + SqlLiteral(kind, table) + " and " +
                                        ObjectOwnerIsSql(k, version, "c.uid", owner));
        q.push_back("order by a.colid");
        return WithQuotedIdentifiers(k, version, {database}, q);
    }
    if (IsPostgres(kind)) {
        return {
            "select column_name,is_nullable,column_default,is_identity,identity_generation,is_generated,"
            "data_type,character_maximum_length,numeric_precision,numeric_scale,datetime_precision",
            "from information_schema.columns",
            "where table_schema = " + (owner.empty() ? std::string("current_schema()") : QuotedStr(owner)) +
                " and table_name = " + QuotedStr(table),
            "order by ordinal_position"};
    }
    return {};
}

Status ReadTargetColumns(const std::string& kind, const std::vector<OdbcRow>& rows,
                         std::vector<TargetColumn>& columns) {
    columns.clear();
    const std::string k = TransferKind(kind);
    for (size_t r = 0; r < rows.size(); ++r) {
        const OdbcRow& row = rows[r];
        TargetColumn c;
        c.name = CellAt(row, 0);
        if (c.name.empty()) return Status::Error("Column row " + std::to_string(r + 1) + " has no name.");
        if (k == "ORA") {
            const std::string generation = UpperCase(CellAt(row, 4));
            c.serverFilled = UpperCase(CellAt(row, 3)) == "YES";
            c.identity = generation == "ALWAYS" ? IdentityKind::Refusing
                         : generation.empty()   ? IdentityKind::None
                                                : IdentityKind::Given;
            c.numbered = c.identity != IdentityKind::None;
            c.generation = generation;
            c.required = UpperCase(CellAt(row, 1)) == "N" && !Given(row, 2) && !Given(row, 4);
            if (Given(row, 5)) {
                int length = 0, charLength = 0;
                TryStrToInt(CellAt(row, 6), length);
                TryStrToInt(CellAt(row, 9), charLength);
                int p = 0, sc = 0;
                const bool hasP = TryStrToInt(CellAt(row, 7), p), hasS = TryStrToInt(CellAt(row, 8), sc);
                c.domain = CatalogueDomain(
                    "ORA", OracleCatalogueType(
                               CellAt(row, 5), length, hasP ? std::optional<int>(p) : std::nullopt,
                               hasS ? std::optional<int>(sc) : std::nullopt, charLength, CellAt(row, 10)));
                if (c.domain.characters == TextCharacters::Unread) c.domain.charset = CellAt(row, 11);
            }
        } else if (k == "SYB" || k == "SQL") {
            const std::string type = UpperCase(CellAt(row, 4));
            const size_t measures = k == "SQL" ? 6 : 5;
            c.serverFilled = type == "TIMESTAMP" || type == "ROWVERSION" ||
                             (k == "SQL" && StrToIntDef(CellAt(row, 5), 0) != 0);
            if (StrToIntDef(CellAt(row, 3), 0) != 0) c.identity = IdentityKind::Given;
            c.numbered = c.identity != IdentityKind::None;
            c.required = StrToIntDef(CellAt(row, 1), 0) == 0 && StrToIntDef(CellAt(row, 2), 0) == 0 &&
                         StrToIntDef(CellAt(row, 3), 0) == 0;
            // Rows of a read without the measures (an older form) judge nothing.
            if (row.size() >= measures + 3 && Given(row, measures))
                c.domain = CatalogueDomain(
                    k, CatalogueColumnType(k, CellAt(row, 4), CellAt(row, measures),
                                           CellAt(row, measures + 1), CellAt(row, measures + 2)));
            if ((k == "SQL" && c.domain.characters == TextCharacters::CodePage) ||
                (k == "SYB" && c.domain.characters == TextCharacters::Unread))
                c.domain.charset = CellAt(row, measures + 3);
        } else if (IsPostgres(kind)) {
            const bool always = UpperCase(CellAt(row, 4)) == "ALWAYS";
            c.serverFilled = UpperCase(CellAt(row, 5)) == "ALWAYS";
            if (UpperCase(CellAt(row, 3)) == "YES")
                c.identity = always ? IdentityKind::Overriding : IdentityKind::Given;
            c.numbered =
                c.identity != IdentityKind::None || LowerCase(CellAt(row, 2)).rfind("nextval(", 0) == 0;
            c.required =
                UpperCase(CellAt(row, 1)) == "NO" && !Given(row, 2) && UpperCase(CellAt(row, 3)) != "YES";
            if (Given(row, 6))
                c.domain = PostgresDomain(CellAt(row, 6), CellAt(row, 7), CellAt(row, 8), CellAt(row, 9),
                                          CellAt(row, 10));
        }
        c.required = c.required && !c.serverFilled;
        columns.push_back(std::move(c));
    }
    return Status::Ok();
}

std::vector<TargetColumn> DescribedTargetColumns(const std::vector<ColumnInfo>& described) {
    std::vector<TargetColumn> columns;
    for (const ColumnInfo& c : described) columns.push_back({c.name, false, false, IdentityKind::None, {}});
    return columns;
}

Status PairColumnsByName(const std::vector<std::string>& sourceNames,
                         const std::vector<TargetColumn>& target, const std::string& table,
                         ColumnPairing& pairing) {
    pairing = {};
    if (target.empty())
        return Status::Error("The columns of the target table " + table + " could not be read.");
    std::vector<int> pairedWith(target.size(), -1);
    ColumnPairing out;
    for (size_t i = 0; i < sourceNames.size(); ++i) {
        const std::string name = Trim(sourceNames[i]);
        size_t found = target.size();
        for (size_t t = 0; t < target.size() && found == target.size(); ++t)
            if (target[t].name == name) found = t;
        if (found == target.size()) {
            size_t alike = 0;
            for (size_t t = 0; t < target.size(); ++t) {
                if (!SameText(target[t].name, name)) continue;
                ++alike;
                found = t;
            }
            if (alike > 1)
                return Status::Error("The target table " + table + " has " + std::to_string(alike) +
                                     " columns named " + name +
                                     " apart from case: which one is meant is "
                                     "not known.");
        }
        if (found == target.size())
            return Status::Error("The target table " + table + " has no column named " + name + ".");
        if (pairedWith[found] >= 0)
            return Status::Error(
                "The columns " + Trim(sourceNames[static_cast<size_t>(pairedWith[found])]) + " and " +
                name + " would both go into the column " + target[found].name + " of " + table + ".");
        if (target[found].identity == IdentityKind::Refusing)
            return Status::Error(
                "The column " + target[found].name + " of " + table +
                " is an identity GENERATED ALWAYS, which takes no value: the server "
                "would number the rows anew and the source's values of " +
                name + " would not arrive. Make it GENERATED BY DEFAULT AS IDENTITY to copy them.");
        pairedWith[found] = static_cast<int>(i);
        out.targetNames.push_back(target[found].name);
        out.leftOut.push_back(target[found].serverFilled);
        out.targetIndex.push_back(found);
        out.domains.push_back(target[found].serverFilled ? ValueDomain{} : target[found].domain);
        if (target[found].identity == IdentityKind::Overriding && !target[found].serverFilled)
            out.overridingSystemValue = true;
        if (target[found].numbered && !target[found].serverFilled)
            out.numbered.push_back({target[found].name, target[found].generation});
    }
    for (size_t t = 0; t < target.size(); ++t) {
        if (target[t].required && pairedWith[t] < 0)
            return Status::Error("The column " + target[t].name + " of " + table +
                                 " takes no NULL and has no default, and no column of its name comes.");
    }
    pairing = std::move(out);
    return Status::Ok();
}

Status JudgeColumnPairs(const std::vector<std::string>& sourceNames, const std::vector<ValueDomain>& source,
                        const ColumnPairing& pairing, const std::string& table) {
    std::string refused;
    for (size_t i = 0; i < sourceNames.size() && i < source.size() && i < pairing.domains.size(); ++i) {
        if (i < pairing.leftOut.size() && pairing.leftOut[i]) continue;
        const std::string why = DomainShortfall(source[i], pairing.domains[i]);
        if (why.empty()) continue;
        refused += (refused.empty() ? "" : "; ") + std::string("the column ") + pairing.targetNames[i] +
                   " (from " + Trim(sourceNames[i]) + "): " + why;
    }
    if (refused.empty()) return Status::Ok();
    return Status::Error("The target table " + table +
                         " would not keep every value as it left: " + refused + ".");
}

std::vector<std::string> IdentityContinuationSql(const std::string& kind, const std::string& owner,
                                                 const std::string& table, const NumberedColumn& column,
                                                 int version) {
    const std::string k = TransferKind(kind);
    if (k == "ORA") {
        const std::string name =
            (owner.empty() ? std::string() : QuoteIdentifier("ORA", owner, version) + ".") +
            QuoteIdentifier("ORA", table, version);
        const std::string generation =
            column.generation.empty() ? std::string("BY DEFAULT") : column.generation;
        return {"ALTER TABLE " + name + " MODIFY (" + QuoteIdentifier("ORA", column.name, version) +
                " GENERATED " + generation + " AS IDENTITY (START WITH LIMIT VALUE))"};
    }
    if (!IsPostgres(kind)) return {};
    const std::string name =
        (owner.empty() ? std::string() : StandardIdentifier(owner) + ".") + StandardIdentifier(table);
    const std::string col = StandardIdentifier(column.name);
    // Never below where the sequence stood: numbers it gave out before stay given.
    return {"select setval(s.seq, greatest(t.top, coalesce(pg_sequence_last_value(s.seq), t.top)))",
            "from (select pg_get_serial_sequence(" + QuotedStr(name) + ", " + QuotedStr(column.name) +
                ")::regclass as seq) s,",
            "(select max(" + col + ") as top from " + name + ") t",
            "where s.seq is not null and t.top is not null"};
}
