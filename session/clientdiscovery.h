// The workbench's start-up look for its tools: velmora.env written when missing and published into
// the client slots (common/session/clientlocations.h detects and reads it), and which installed ODBC
// driver serves which server kind. Drivers come from unixODBC and are classified as
// common/session/drivers.h says.
//
// Threading: user-interface thread at start-up; the functions touch only files and the registry.
#pragma once

#include <string>
#include <vector>

#include "common/session/clientlocations.h"
#include "common/session/drivers.h"
#include "common/session/sessionrecord.h"
#include "platform/text/status.h"

// DiscoverClientTools: nothing to do when velmora.env exists; otherwise detect, write velmora.env
// (and the sql.ms template when there is none) and report.
DiscoveryResult DiscoverClientTools(const std::string& installDir, const ClientEnvironment& env);

// PublishClientLocations: the lines of velmora.env into the client slots, MClient and
// clientLocationLines (missing lines read as empty). Returns "Info:" lines naming clients that the
// file names but that do not exist as programs; they are reported, not run. Without the file nothing
// changes; a file that cannot be read leaves the slots as they were and gives an "Error:" line.
std::vector<std::string> PublishClientLocations(const std::string& installDir, TFData& data,
                                                TFParams& params, StringList& clientLocationLines);

// ClassifyOdbcDrivers: lists, classifies and fills the driver slots. The error's message is
// "Unable to read registry, Error7: " and the reason.
Status ClassifyOdbcDrivers(TFData& data, DriverChoice& choice);
