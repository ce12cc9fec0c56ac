// What the installer installs and where each file goes: the product's constants in one table (a test
// injects its own), the file placement, and the names derived from the title. Plain data and pure
// functions; any thread.
#pragma once

#include <string>
#include <vector>

struct ProductTable {
    std::string title = "Velmora Tool Setup ";
    std::string folderName = "velmora";
    // Each name followed by ";".
    std::string files = "velmora;kvosql;velmoraagent;kvopict.bmp;brisajobsetup;kvohelp.hlp;uninstall;";
    std::string key = "Velmora2.0";
    std::string uninstaller = "uninstall";
    std::string mainProgram = "velmora";
    std::string folders = "bin;help;";
    std::string version = "2.0";
    std::string installType = "General";
    // The table script for a repository server, scrambled (ScrambleLine); none is delivered.
    std::vector<std::string> tableScript;
};

// The names of a ";"-terminated list, each with trailing blanks removed; text after the last ";" is
// not a name.
std::vector<std::string> SplitProductList(const std::string& list);

// Where `name` goes below the install folder, relative to it: the uninstaller and "brisa.env" in the
// folder itself, a name holding ".hlp" in help/, anything else in bin/ (letter case ignored).
std::string PlaceProductFile(const ProductTable& product, const std::string& name);
// The engine goes a second time into the folder itself, where the repository's runs start it.
bool SecondCopyInFolder(const std::string& name);

// The title before " Setup", trimmed ("Velmora Tool"); empty without " Setup".
std::string ProductName(const std::string& title);
// First word + second word + version ("VelmoraTool2.0"), and the program's description ("Velmora Tool").
std::string ProgramFolderName(const ProductTable& product);
std::string ProgramDescription(const ProductTable& product);

// The repository has one spelling everywhere: the workbench, the agent and kvosql open this name.
inline constexpr const char* kRepositoryFile = "velmora.sdb";
// The job repository the job window and the agent open.
inline constexpr const char* kJobRepositoryFile = "brisajob.sdb";

// The absolute install folder for what the user typed: "~" leads to `home`, a relative path is taken
// from `startDir`; blanks are kept. Empty when `typed` is empty.
std::string ResolveInstallDirectory(const std::string& typed, const std::string& home,
                                    const std::string& startDir);
