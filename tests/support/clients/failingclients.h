// The ways a client run fails that no server error word shows, as stand-in scenarios: every caller
// of a client run must end each as a failure and show (or record) the client's own line.
#pragma once

#include <string>
#include <vector>

namespace clientstandin {

struct FailingClient {
    std::string name;
    std::string scenario;  // one section for every tool
    std::string line;      // what the failure must show, as the client wrote it
};

inline std::vector<FailingClient> FailingClients() {
    return {
        {"FreeTDS login refused, exit 1",
         "[*]\n! Msg 20012, Level 2\n! Server name not found in configuration files\nexit 1\n",
         "Msg 20012, Level 2"},
        {"FreeTDS message, exit 0", "[*]\n! Msg 20012, Level 2\n! Server name not found in configuration files\n",
         "Msg 20012, Level 2"},
        {"killed midway", "[*]\n| ^partial^\ncrash kill\n", "Killed"},
        {"Open Client error, exit 2",
         "[*]\n! CT-LIBRARY error:\n! \tct_connect(): network packet layer: internal net library error\nexit 2\n",
         "CT-LIBRARY error:"},
    };
}

}  // namespace clientstandin
