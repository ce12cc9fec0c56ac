/*
 * Turns the shared session record into the plain values an ETL window works with. ReadEtlSession
 * gathers what a reset needs in one go, SessionServerOf reshapes a session copy into a server a
 * slot can reach, and the other functions supply kind letters, type pairs, aliases and message
 * text. No function here keeps state of its own.
 */
#include "etl/etlslots.h"

#include "common/session/connectionstrings.h"
#include "common/session/sessionrecord.h"
#include "common/transfer/typemappings.h"
#include "platform/text/datetime.h"

std::string EtlKindCode(const std::string& typeCode) {
    if (typeCode == "SYB") return "S";
    if (typeCode == "SQL") return "M";
    if (typeCode == "ORA") return "O";
    return {};
}

EtlSessionValues ReadEtlSession(const TFData& data, const std::string& windowKey) {
    EtlSessionValues s;
    s.Session = LoadSessionParams(data, windowKey);
    const std::string& type = s.Session.TypeCode;
    s.DateFormat = ShortDateFormatFor(data.DateOrderSlot);
    // A Replication Server session reaches its server through isql.
    s.ClientToolPath = ClientToolFor(type, data.IsqlSlot, data.OsqlSlot, data.SqlPlusSlot, "");
    s.InstallDir = data.InstallDirSlot;
    // With window key "W1" the prefixes run from "W190" to "W194".
    for (int i = 0; i < 5; ++i) s.SlotFiles[i] = windowKey + "9" + std::to_string(i);
    s.AseDriver = data.AseDriverSlot;
    s.MssDriver = data.MssDriverSlot;
    s.OraDriver = data.OraDriverSlot;
    s.LoginTimeout = data.LoginTimeout;
    return s;
}

EtlServer SessionServerOf(const SessionCopy& session) {
    // The braces fill EtlServer by position, so reordering its fields would misplace strings
    // without a compile error. Service stays empty. "REP" keeps its Type but gets kind "S", the
    // letter of "SYB".
    EtlServer s{session.Server,     session.Login,    session.Password,
                session.Host,       session.Port,     session.LoginFlags,
                session.TypeCode,   session.Version,
                EtlKindCode(session.TypeCode == "REP" ? "SYB" : session.TypeCode)};
    return s;
}

std::vector<std::string> EtlTypeMappings(const std::string& sessionType) {
    return InitTypeMappings(TransferMember::Etl, sessionType);
}

std::vector<std::string> EtlTableAliases() {
    std::vector<std::string> out;
    for (char c = 'A'; c <= 'K'; ++c) out.emplace_back(1, c);
    return out;
}

std::vector<std::string> EtlLookupAliases() {
    std::vector<std::string> out;
    for (int i = 1; i <= 9; ++i) out.push_back("L" + std::to_string(i));
    return out;
}

std::string EtlMappingNotFound(const std::string& type) {
    return MappingNotFoundText(TransferMember::Etl, type);
}
