// The kinds of module window the program knows, each with the function that creates a window of that
// kind. The main window never names a module's class: the program registers the kinds it is built
// with, and the main window creates windows by kind. UI thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

class ModuleWindow;

// Creates a window of one kind for a new window key; the caller places it in the main window.
using ModuleFactory = std::function<ModuleWindow*(const std::string& key)>;

// Registers (or replaces) the factory of a kind.
void RegisterModuleKind(const std::string& kind, ModuleFactory factory);
bool IsModuleKindRegistered(const std::string& kind);
// A new window of the kind, or nullptr when the kind is not registered.
ModuleWindow* CreateModuleWindow(const std::string& kind, const std::string& key);
std::vector<std::string> RegisteredModuleKinds();
void ClearModuleKinds();
