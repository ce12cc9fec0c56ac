// Where the install directory is registered: the value "Path" of SOFTWARE\Velmora2.0\Path under
// HKEY_LOCAL_MACHINE, as the installer writes it, or of SOFTWARE\Velmora2.0 itself, where older
// set-up scripts wrote it. Read by the workbench and the agent at their start.
// Threading: any thread (each call uses a registry object of its own).
#pragma once

#include <string>

// The product's key name under HKEY_LOCAL_MACHINE\SOFTWARE.
inline constexpr const char* kProductKey = "Velmora2.0";

// The registered install directory; empty when none is registered.
std::string ReadInstallDirectory();
