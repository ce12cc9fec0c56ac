// Lines as the stub driver logs a batch and the run logs write them: each followed by CR LF.
#pragma once

#include <string>
#include <vector>

inline std::string Crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}
