#include "etl/definitions.h"

#include <cstring>

#include "platform/files/files.h"
#include "platform/files/sharedfile.h"

namespace {

// A field bound to the member it is read into.
template <class Record>
struct Bound {
    DefinitionField field;
    std::string Record::*member = nullptr;
    std::string DefinitionScope::*scopeMember = nullptr;  // set for the scope's two fields
};

template <class Record>
std::string& Slot(Record& r, const Bound<Record>& b) {
    if constexpr (requires { r.scope; }) {
        if (b.scopeMember) return r.scope.*(b.scopeMember);
    }
    return r.*(b.member);
}
template <class Record>
const std::string& Slot(const Record& r, const Bound<Record>& b) {
    return Slot(const_cast<Record&>(r), b);
}

template <class Record>
const std::vector<Bound<Record>>& Layout();

#define FIELD(R, m, off, w) \
    Bound<R> { {#m, off, w}, &R::m, nullptr }
#define SCOPE(R, m, f, off, w) \
    Bound<R> { {#f, off, w}, nullptr, &DefinitionScope::m }

template <>
const std::vector<Bound<FlatFileRecord>>& Layout() {
    using R = FlatFileRecord;
    static const std::vector<Bound<R>> l = {FIELD(R, ffname, 5, 30), FIELD(R, fname, 35, 100),
                                            FIELD(R, delimiter, 135, 6), FIELD(R, colname, 141, 30),
                                            FIELD(R, coltype, 171, 9)};
    return l;
}
template <>
const std::vector<Bound<SchemaMapRecord>>& Layout() {
    using R = SchemaMapRecord;
    static const std::vector<Bound<R>> l = {FIELD(R, mapname, 5, 30),
                                            SCOPE(R, server, scopeserver, 35, 30),
                                            SCOPE(R, database, scopedb, 65, 30),
                                            FIELD(R, side, 95, 2),
                                            FIELD(R, srvrname, 97, 30),
                                            FIELD(R, srvrkind, 127, 2),
                                            FIELD(R, owner, 129, 30),
                                            FIELD(R, dbname, 159, 30),
                                            FIELD(R, tabname, 189, 30),
                                            FIELD(R, cardinality, 219, 4)};
    return l;
}
template <>
const std::vector<Bound<ColumnMapRecord>>& Layout() {
    using R = ColumnMapRecord;
    static const std::vector<Bound<R>> l = {FIELD(R, mapname, 5, 30),
                                            FIELD(R, colmapname, 35, 30),
                                            SCOPE(R, server, scopeserver, 65, 30),
                                            SCOPE(R, database, scopedb, 95, 30),
                                            FIELD(R, srccol, 205, 50),
                                            FIELD(R, srctype, 255, 85),
                                            FIELD(R, tgtcol, 420, 50),
                                            FIELD(R, tgttype, 470, 15),
                                            FIELD(R, exprfmt, 485, 99)};
    return l;
}
template <>
const std::vector<Bound<ConditionRecord>>& Layout() {
    using R = ConditionRecord;
    static const std::vector<Bound<R>> l = {
        FIELD(R, colmapname, 5, 30), SCOPE(R, server, scopeserver, 35, 30),
        SCOPE(R, database, scopedb, 65, 30), FIELD(R, condition, 95, 100)};
    return l;
}
template <>
const std::vector<Bound<TransformRecord>>& Layout() {
    using R = TransformRecord;
    static const std::vector<Bound<R>> l = {FIELD(R, tfname, 10, 30),
                                            FIELD(R, colmapname, 40, 30),
                                            SCOPE(R, server, scopeserver, 70, 30),
                                            SCOPE(R, database, scopedb, 100, 30),
                                            FIELD(R, rowcount, 130, 10),
                                            FIELD(R, truncate, 140, 2),
                                            FIELD(R, del, 142, 2),
                                            FIELD(R, constraints, 144, 2)};
    return l;
}
template <>
const std::vector<Bound<LookupRecord>>& Layout() {
    using R = LookupRecord;
    static const std::vector<Bound<R>> l = {FIELD(R, mapname, 5, 30),
                                            SCOPE(R, server, scopeserver, 35, 30),
                                            SCOPE(R, database, scopedb, 65, 30),
                                            FIELD(R, srvrname, 95, 30),
                                            FIELD(R, srvrkind, 125, 2),
                                            FIELD(R, owner, 127, 30),
                                            FIELD(R, dbname, 157, 30),
                                            FIELD(R, tabname, 187, 30)};
    return l;
}

#undef FIELD
#undef SCOPE

// The text of a field: its bytes up to the first NUL.
std::string ReadField(const std::string& bytes, size_t offset, size_t width) {
    const char* start = bytes.data() + offset;
    const void* nul = std::memchr(start, '\0', width);
    return std::string(start, nul ? static_cast<const char*>(nul) - start : width);
}

template <class Record>
std::vector<DefinitionField> FieldsOf() {
    std::vector<DefinitionField> fields;
    for (const auto& b : Layout<Record>()) fields.push_back(b.field);
    return fields;
}

template <class Record>
Status EncodeRecord(const Record& r, std::string& bytes) {
    using C = DefinitionCodec<Record>;
    std::string out(C::Size(), '\0');
    std::memcpy(out.data(), C::Tag(), std::strlen(C::Tag()));
    for (const auto& b : Layout<Record>()) {
        const std::string& text = Slot(r, b);
        if (text.size() >= b.field.width) {
            return Status::Error("The " + std::string(b.field.name) + " text \"" + text + "\" is " +
                                 std::to_string(text.size()) + " bytes long; it must stay under " +
                                 std::to_string(b.field.width) + " bytes.");
        }
        if (text.find('\0') != std::string::npos)
            return Status::Error("The " + std::string(b.field.name) + " text holds a NUL character.");
        std::memcpy(out.data() + b.field.offset, text.data(), text.size());
    }
    bytes += out;
    return Status::Ok();
}

template <class Record>
Record DecodeRecord(const std::string& bytes, size_t offset) {
    Record r;
    for (const auto& b : Layout<Record>())
        Slot(r, b) = ReadField(bytes, offset + b.field.offset, b.field.width);
    return r;
}

bool HasTag(const std::string& bytes, size_t offset, const char* tag, size_t width) {
    return ReadField(bytes, offset, width) == tag;
}

}  // namespace

#define CODEC(R, file, tag, tagWidth, size, scoped, nameMember)                                          \
    const char* DefinitionCodec<R>::FileName() { return file; }                                          \
    const char* DefinitionCodec<R>::Tag() { return tag; }                                                \
    size_t DefinitionCodec<R>::TagWidth() { return tagWidth; }                                           \
    size_t DefinitionCodec<R>::Size() { return size; }                                                   \
    bool DefinitionCodec<R>::Scoped() { return scoped; }                                                 \
    const std::string& DefinitionCodec<R>::Name(const R& r) { return r.nameMember; }                     \
    Status DefinitionCodec<R>::Encode(const R& r, std::string& bytes) { return EncodeRecord(r, bytes); } \
    R DefinitionCodec<R>::Decode(const std::string& bytes, size_t offset) {                              \
        return DecodeRecord<R>(bytes, offset);                                                           \
    }                                                                                                    \
    const std::vector<DefinitionField>& DefinitionCodec<R>::Fields() {                                   \
        static const std::vector<DefinitionField> f = FieldsOf<R>();                                     \
        return f;                                                                                        \
    }

CODEC(FlatFileRecord, "ff.db", "FF", 5, 180, false, ffname)
CODEC(SchemaMapRecord, "smap.db", "SCH", 5, 223, true, mapname)
CODEC(ColumnMapRecord, "cmap.db", "COL", 5, 584, true, colmapname)
CODEC(ConditionRecord, "cond.db", "CND", 5, 195, true, colmapname)
CODEC(TransformRecord, "tfmap.db", "TF", 10, 146, true, tfname)
CODEC(LookupRecord, "lkp.db", "LKP", 5, 217, true, mapname)
#undef CODEC

const DefinitionScope* DefinitionCodec<FlatFileRecord>::Scope(const FlatFileRecord&) { return nullptr; }
#define SCOPED(R) \
    const DefinitionScope* DefinitionCodec<R>::Scope(const R& r) { return &r.scope; }
SCOPED(SchemaMapRecord)
SCOPED(ColumnMapRecord)
SCOPED(ConditionRecord)
SCOPED(TransformRecord)
SCOPED(LookupRecord)
#undef SCOPED

template <>
const char* DefinitionKindName<FlatFileRecord>() {
    return "flat file";
}
template <>
const char* DefinitionKindName<SchemaMapRecord>() {
    return "schema mapping";
}
template <>
const char* DefinitionKindName<ColumnMapRecord>() {
    return "column mapping";
}
template <>
const char* DefinitionKindName<ConditionRecord>() {
    return "condition set";
}
template <>
const char* DefinitionKindName<TransformRecord>() {
    return "transformation";
}
template <>
const char* DefinitionKindName<LookupRecord>() {
    return "lookup";
}

namespace {

// What a store that cannot be opened says, as the users have always read it.
std::string CannotOpenText(const std::string& fileName) {
    static const std::pair<const char*, const char*> kWords[] = {
        {"ff.db", "flatfile"},     {"smap.db", "smapping"},   {"cmap.db", "mapping"},
        {"cond.db", "conditions"}, {"tfmap.db", "transform"}, {"lkp.db", "lookup"}};
    for (const auto& [file, word] : kWords)
        if (fileName == file) return std::string("Cannot open ") + word + " DATABASE.";
    return "Cannot open " + fileName;
}

}  // namespace

template <class Record>
std::string DefinitionStore<Record>::Path() const {
    return folder_.empty() ? Codec::FileName() : folder_ + "/" + Codec::FileName();
}

template <class Record>
Status DefinitionStore<Record>::ReadBytes(std::string& bytes) const {
    bytes.clear();
    if (!FileExists(Path())) return Status::Ok();
    Status s = ReadFileText(Path(), bytes);
    if (!s.ok()) return Status::Error(CannotOpenText(Codec::FileName()) + " " + s.message());
    return Status::Ok();
}

template <class Record>
bool DefinitionStore<Record>::Matches(const Record& r, const std::string& name,
                                      const DefinitionScope& scope) const {
    if (Codec::Name(r) != name) return false;
    const DefinitionScope* own = Codec::Scope(r);
    return !own || *own == scope;
}

template <class Record>
Status DefinitionStore<Record>::ReadAll(std::vector<Record>& records) const {
    records.clear();
    std::string bytes;
    if (Status s = ReadBytes(bytes); !s.ok()) return s;
    const size_t size = Codec::Size();
    for (size_t at = 0; at + size <= bytes.size(); at += size) {
        if (HasTag(bytes, at, Codec::Tag(), Codec::TagWidth())) records.push_back(Codec::Decode(bytes, at));
    }
    return Status::Ok();
}

template <class Record>
Status DefinitionStore<Record>::Names(const DefinitionScope& scope, std::vector<std::string>& names) const {
    names.clear();
    std::vector<Record> all;
    if (Status s = ReadAll(all); !s.ok()) return s;
    for (const Record& r : all) {
        const DefinitionScope* own = Codec::Scope(r);
        if (own && !(*own == scope)) continue;
        const std::string& name = Codec::Name(r);
        bool seen = false;
        for (const std::string& n : names) seen = seen || n == name;
        if (!seen) names.push_back(name);
    }
    return Status::Ok();
}

template <class Record>
Status DefinitionStore<Record>::Records(const std::string& name, const DefinitionScope& scope,
                                        std::vector<Record>& records) const {
    std::vector<Record> all;
    records.clear();
    if (Status s = ReadAll(all); !s.ok()) return s;
    for (Record& r : all) {
        if (Matches(r, name, scope)) records.push_back(std::move(r));
    }
    return Status::Ok();
}

template <class Record>
Status DefinitionStore<Record>::Encode(const std::string& name, const std::vector<Record>& records,
                                       std::string& bytes) const {
    if (name.empty())
        return Status::Error(std::string("The ") + DefinitionKindName<Record>() + " has no name.");
    for (const Record& r : records) {
        if (Codec::Name(r) != name)
            return Status::Error("A record of " + name + " names " + Codec::Name(r) + ".");
        if (Status s = Codec::Encode(r, bytes); !s.ok()) return s;
    }
    return Status::Ok();
}

template <class Record>
Status DefinitionStore<Record>::Rewrite(const std::string& name, const DefinitionScope& scope,
                                        const std::string& appended, int* removed) {
    std::string bytes;
    if (Status s = ReadBytes(bytes); !s.ok()) return s;
    const size_t size = Codec::Size();
    std::string kept;
    kept.reserve(bytes.size() + appended.size());
    int count = 0;
    for (size_t at = 0; at + size <= bytes.size(); at += size) {
        if (removed && HasTag(bytes, at, Codec::Tag(), Codec::TagWidth()) &&
            Matches(Codec::Decode(bytes, at), name, scope)) {
            ++count;
            continue;
        }
        kept.append(bytes, at, size);
    }
    kept += appended;
    Status s = WriteFileAtomic(Path(), kept);
    if (!s.ok()) return Status::Error(CannotOpenText(Codec::FileName()) + " " + s.message());
    if (removed) *removed = count;
    return Status::Ok();
}

template <class Record>
Status DefinitionStore<Record>::Save(const std::string& name, const DefinitionScope& scope,
                                     const std::vector<Record>& records) {
    std::string bytes;
    if (Status s = Encode(name, records, bytes); !s.ok()) return s;
    // The check and the rewrite see one file: another program's save between them is not lost.
    SharedFileLock lock(Path());
    if (!lock.ok()) return Status::Error(CannotOpenText(Codec::FileName()) + " " + lock.Error());
    std::vector<Record> stored;
    if (Status s = Records(name, scope, stored); !s.ok()) return s;
    if (!stored.empty()) {
        return Status::Error(std::string("The ") + DefinitionKindName<Record>() + " " + name +
                             " is stored already: use Edit to change it.");
    }
    return Rewrite(name, scope, bytes, nullptr);
}

template <class Record>
Status DefinitionStore<Record>::Replace(const std::string& name, const DefinitionScope& scope,
                                        const std::vector<Record>& records) {
    std::string bytes;
    if (Status s = Encode(name, records, bytes); !s.ok()) return s;
    SharedFileLock lock(Path());
    if (!lock.ok()) return Status::Error(CannotOpenText(Codec::FileName()) + " " + lock.Error());
    int removed = 0;
    return Rewrite(name, scope, bytes, &removed);
}

template <class Record>
Status DefinitionStore<Record>::Delete(const std::string& name, const DefinitionScope& scope,
                                       int& removed) {
    removed = 0;
    SharedFileLock lock(Path());
    if (!lock.ok()) return Status::Error(CannotOpenText(Codec::FileName()) + " " + lock.Error());
    return Rewrite(name, scope, std::string(), &removed);
}

template class DefinitionStore<FlatFileRecord>;
template class DefinitionStore<SchemaMapRecord>;
template class DefinitionStore<ColumnMapRecord>;
template class DefinitionStore<ConditionRecord>;
template class DefinitionStore<TransformRecord>;
template class DefinitionStore<LookupRecord>;
