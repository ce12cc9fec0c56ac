// The ETL's definition files: flat files, schema mappings, column mappings, condition sets,
// transformations and lookups, each a file of fixed-size records in the install directory. A record
// is a row of NUL-ended fields at fixed offsets, zero filler behind each text; a definition is every
// record of one name (and, for all kinds but the flat file, one scope: the session's server and
// database). One DefinitionStore serves every kind through the kind's codec; its writes replace the
// whole file atomically, so a failed write leaves the old file, and records of other names keep
// their bytes and their order.
//
// Threading: free functions and a store over one file; the store holds no open handle between calls.
// Save, Replace and Delete read, change and rewrite the file under its shared-file lock, so two
// windows or programs writing the same kind at once each keep the other's definitions.
#pragma once

#include <string>
#include <vector>

#include "platform/text/status.h"

struct DefinitionScope {
    std::string server;
    std::string database;
    bool operator==(const DefinitionScope&) const = default;
};

struct FlatFileRecord {
    std::string ffname, fname, delimiter, colname, coltype;
};

struct SchemaMapRecord {
    std::string mapname;
    DefinitionScope scope;
    std::string side;  // "S" source, "T" target
    std::string srvrname, srvrkind, owner, dbname, tabname, cardinality;
};

struct ColumnMapRecord {
    std::string mapname, colmapname;
    DefinitionScope scope;
    std::string srccol, srctype, tgtcol, tgttype;
    std::string exprfmt;  // expression, "~", date format
};

struct ConditionRecord {
    std::string colmapname;
    DefinitionScope scope;
    std::string condition;
};

struct TransformRecord {
    std::string tfname, colmapname;
    DefinitionScope scope;
    std::string rowcount, truncate, del, constraints;
};

struct LookupRecord {
    std::string mapname;
    DefinitionScope scope;
    std::string srvrname, srvrkind, owner, dbname, tabname;
};

// One field of a record: where it sits and how wide it is; a text must be shorter than its width.
struct DefinitionField {
    const char* name;
    size_t offset;
    size_t width;
};

// The byte layout and the member each field maps to, per record type.
template <class Record>
struct DefinitionCodec;

#define VELMORA_DEFINITION_CODEC(Record)                               \
    template <>                                                        \
    struct DefinitionCodec<Record> {                                   \
        static const char* FileName();                                 \
        static const char* Tag();                                      \
        static size_t TagWidth();                                      \
        static size_t Size();                                          \
        static bool Scoped();                                          \
        static const std::string& Name(const Record& r);               \
        static const DefinitionScope* Scope(const Record& r);          \
        static Status Encode(const Record& r, std::string& bytes);     \
        static Record Decode(const std::string& bytes, size_t offset); \
        static const std::vector<DefinitionField>& Fields();           \
    }

VELMORA_DEFINITION_CODEC(FlatFileRecord);
VELMORA_DEFINITION_CODEC(SchemaMapRecord);
VELMORA_DEFINITION_CODEC(ColumnMapRecord);
VELMORA_DEFINITION_CODEC(ConditionRecord);
VELMORA_DEFINITION_CODEC(TransformRecord);
VELMORA_DEFINITION_CODEC(LookupRecord);
#undef VELMORA_DEFINITION_CODEC

// The records of one kind's file in the install directory `folder`. Reads stop at the last whole
// record; records whose tag is not the kind's are kept as they are but never returned.
template <class Record>
class DefinitionStore {
  public:
    using Codec = DefinitionCodec<Record>;
    explicit DefinitionStore(std::string folder) : folder_(std::move(folder)) {}

    std::string Path() const;

    // Every record of the kind in file order (a missing file has none).
    Status ReadAll(std::vector<Record>& records) const;
    // Distinct names of the scope (flat files: of every scope), in order of first appearance.
    Status Names(const DefinitionScope& scope, std::vector<std::string>& names) const;
    // The records of one definition, in file order.
    Status Records(const std::string& name, const DefinitionScope& scope,
                   std::vector<Record>& records) const;

    // Appends a new definition. Refused, writing nothing, when the name is empty, when it is stored
    // in the scope already ("use Edit"), or when a text does not fit its field.
    Status Save(const std::string& name, const DefinitionScope& scope, const std::vector<Record>& records);
    // Replaces the stored definition of the name in the scope by `records` in one rewrite; the
    // checks run first, so a refused Edit keeps the stored definition.
    Status Replace(const std::string& name, const DefinitionScope& scope,
                   const std::vector<Record>& records);
    // Removes the definition of the name in this scope only; `removed` counts its records.
    Status Delete(const std::string& name, const DefinitionScope& scope, int& removed);

  private:
    bool Matches(const Record& r, const std::string& name, const DefinitionScope& scope) const;
    Status ReadBytes(std::string& bytes) const;
    Status Encode(const std::string& name, const std::vector<Record>& records, std::string& bytes) const;
    Status Rewrite(const std::string& name, const DefinitionScope& scope, const std::string& appended,
                   int* removed);

    std::string folder_;
};

// What a kind is called in messages ("flat file", "schema mapping", ...).
template <class Record>
const char* DefinitionKindName();
