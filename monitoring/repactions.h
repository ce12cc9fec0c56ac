// The process monitor's grid menu: the Replication Server commands for the thread of a row
// (resume or suspend a connection, route or distributor; start or stop a Rep Agent on its data
// server), the copy of marked rows with their headings, and the text of an ASE session's showplan
// handed to a SQL window. Pure functions of plain values: they return the text to send or show and
// never run it. Every name taken from a row reaches a command only as a checked plain identifier
// (delimited in a Replication Server command where it is a word of the commands: RsName), a
// database id only as a whole number.
//
// Threading: pure; any thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/gridcopy.h"

// The captions of the three command items for a thread row; an empty caption is a disabled item.
// `threadKind` is the row's column 2, `state` its column 3.
std::array<std::string, 3> ReplicationMenuCaptions(const std::string& threadKind, const std::string& state);

// What a command caption does with a row's Info text (column 4, trimmed).
struct ReplicationActionPlan {
    std::string error;  // the row cannot be acted on: shown, nothing sent
    // A connection caption asks the RSSD for the data server and database of the id first.
    std::vector<std::string> rssdQuery;
    std::string command;  // ready to send when rssdQuery is empty
    // A Rep Agent caption runs on the primary data server, in master, with its registered login.
    std::string dataServer;
    bool onDataServer = false;
};

// `rssdDatabase`: the RSSD database found when the window opened.
ReplicationActionPlan PlanReplicationAction(const std::string& caption, const std::string& info,
                                            const std::string& rssdDatabase);

// The connection command from the RSSD's answer to the plan's query (client output lines, fields
// at "^", isql's frame cut or not). nullopt with `error` set when the answer holds no row or no plain names.
std::optional<std::string> ConnectionCommandFromRssd(const std::string& caption,
                                                     const std::vector<std::string>& answer,
                                                     const std::string& dbid, std::string& error);

// The id a connection caption asks the RSSD for (the Info text before its first blank, cut before a
// "("); empty when that is no whole number.
std::string ReplicationDatabaseId(const std::string& info);

// The two message lines of an action: the command, then what the server answered (or its errors).
std::vector<std::string> ReplicationMessageLines(const std::string& stamp, const std::string& command,
                                                 const std::vector<std::string>& output,
                                                 const std::vector<std::string>& errors);

// "Copy selection with header": the heading cells of columns 1 to last each followed by a tab, then
// CR LF; then, unless `headingOnly`, each of `rows` (from 1) the same way; as every copy of a grid
// writes its cells (GridRowsText).
GridCopy CopyRowsWithHeading(const StringGrid& grid, const std::vector<int>& rows, bool headingOnly);

// The heading line of a fetched showplan: with 13 or more result columns the object of column 13.
std::string ShowplanHeading(const std::string& session, int resultColumns, const std::string& object,
                            const std::string& stamp);
