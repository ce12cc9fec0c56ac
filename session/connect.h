// Connecting a registered data source: publishing its session, reading the server's version,
// default database, roles and databases, and keeping one session block per module window. Each
// routine works on the session record, the shared lists and the main window's MainSession, reaches
// the server only through a QueryRunner, reports through a MessageSink and returns what the main
// window should show.
//
// Threading: user-interface thread; a routine blocks while its queries run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/session/sessionrecord.h"
#include "platform/text/stringlist.h"
#include "session/mainsession.h"
#include "session/messagesink.h"
#include "session/queryrunner.h"

// Everything a connect routine reaches.
struct SessionContext {
    TFData& data;
    TFParams& params;
    MainSession& session;
    QueryRunner& runner;
    MessageSink& sink;
};

// ---- SQL per server kind (pure) ----

// The version query of a type code; REP gets "admin version" and "go".
StringList VersionQuery(const std::string& typeCode);
// The statement that reads the login's roles; empty for a code that has none (REP).
StringList UserRoleQuery(const std::string& typeCode, int version, const std::string& login);
// The statement that reads the default database; empty for REP. Quotes in names are doubled.
StringList DefaultDatabaseQuery(const std::string& typeCode, const std::string& login,
                                const std::string& roleSlot, const std::string& connectedDsnName);
// The database names of an ASE or SQL Server ("SYB", "SQL"), read whole.
StringList DatabaseListQuery(const std::string& typeCode);
// Databases with their status words, for the database box's drop-down.
StringList DatabaseStatusQuery(const std::string& typeCode);
// A database is offline (listed with "??") when status has one of the bits 32, 256, 1024, 2048,
// 4096 or status2 one of 16, 32, 128, 1024. Texts that are not numbers count as no bits.
bool DatabaseOffline(const std::string& status, const std::string& status2);
// The database box's list from the status query's lines ("name~status~status2").
std::vector<std::string> DatabaseBoxItems(const StringList& statusLines);

// ---- routines ----

// BuildSessionConnection: finds the entry, fills CurrentEntry and publishes the session; the
// database slot takes `databaseBoxText`. False (nothing changed) when the name is not registered, or
// with an "Error:" line when its server group is not one of the four.
bool BuildSessionConnection(SessionContext& ctx, const std::string& name,
                            const std::string& databaseBoxText);

// getclient: ClientToolPath from CurrentTypeCode.
void GetClient(SessionContext& ctx);

// TFMain::CBDataSrcChange with the box's text; `databaseBoxText` is CBDatabase's current text. The
// data source already current is left as it is, unless the user picked it again (`repicked`): then it
// is connected anew, and the version its server gives now read.
ToolbarUpdate ChooseDataSource(SessionContext& ctx, const std::string& boxText,
                               const std::string& databaseBoxText, bool repicked = false);

// connectdsn, FindServerType, GetDB, GetUserRole (the steps ChooseDataSource drives). Each query
// sets QueryStatus, ResultLines and QueryErrorText afresh; one that cannot be sent (an unknown
// server group, no statement for the type code) is status 1 with an "Error:" line.
ToolbarUpdate ConnectDataSource(SessionContext& ctx, const std::string& boxText);
void FindServerType(SessionContext& ctx);
ToolbarUpdate GetDB(SessionContext& ctx);
void GetUserRole(SessionContext& ctx);

// The connection string and client command rebuilt from the record's slots and CurrentTypeCode /
// CurrentVersion / ClientToolPath; false (both unchanged) for a type code that builds nothing.
bool RebuildSessionStrings(const TFData& data, const MainSession& session, std::string& connStr,
                           std::string& clientCmd);

// setparam: stores the record as the block of SelectedWindowKey and rebuilds the session strings
// (only when `dataSourceBoxText` is not empty).
ToolbarUpdate StoreSessionBlock(SessionContext& ctx, const std::string& dataSourceBoxText);
// getparam: makes the block of SelectedWindowKey the current session; nothing when it has none. A
// block kept before its server's version changed takes the version its data source holds now (a
// later connect read and stored it), in its type code, connection string and client command.
ToolbarUpdate MakeBlockCurrent(SessionContext& ctx);
