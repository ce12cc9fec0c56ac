// The workbench's entry: the splash, the resident forms (FMain, then FData and FParams, then the
// login help) and the message loop. The program registers its module kinds before calling it.
#pragma once

// Runs the workbench; returns 0 when it ends, as the program always has.
int RunVelmora(int argc, char** argv);
