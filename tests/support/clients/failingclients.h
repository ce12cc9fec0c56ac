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
    std::string why;       // the line under it that says why, shown with it (empty: none)
};

inline std::vector<FailingClient> FailingClients() {
    return {
        {"FreeTDS login refused, exit 1",
         "[*]\n! Msg 20012, Level 2\n! Server name not found in configuration files\nexit 1\n",
         "Msg 20012, Level 2", "Server name not found in configuration files"},
        {"FreeTDS message, exit 0",
         "[*]\n! Msg 20012, Level 2, State -1, Server OpenClient, Line -1\n"
         "! Server name not found in configuration files\n",
         "Msg 20012, Level 2", "Server name not found in configuration files"},
        {"killed midway", "[*]\n| ^partial^\ncrash kill\n", "Killed", ""},
        {"Open Client error, exit 2",
         "[*]\n! CT-LIBRARY error:\n! \tct_connect(): network packet layer: internal net library error\nexit 2\n",
         "CT-LIBRARY error:", "ct_connect(): network packet layer: internal net library error"},
    };
}

}  // namespace clientstandin
