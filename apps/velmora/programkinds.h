// The module windows the workbench is built with: every kind registered with the function that
// creates its window, the kinds whose own windows are not built yet with their least form. Called
// once by the program before the main window; tests that open every kind call it too.
//
// Threading: user-interface thread, before any window is made.
#pragma once

void RegisterProgramModuleKinds();
