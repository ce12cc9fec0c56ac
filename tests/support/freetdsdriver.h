// FreeTDS's ODBC driver library as Debian's tdsodbc installs it; empty where it is not installed. A
// connection string may name it as its driver (unixODBC loads a driver given by its path), so a test
// whose process lists only the stub driver still reaches a server through the real one.
#pragma once

#include <unistd.h>

#include <string>

inline std::string FreeTdsDriverLibrary() {
    for (const char* path :
         {"/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so", "/usr/lib/aarch64-linux-gnu/odbc/libtdsodbc.so",
          "/usr/lib/odbc/libtdsodbc.so"})
        if (::access(path, R_OK) == 0) return path;
    return {};
}
