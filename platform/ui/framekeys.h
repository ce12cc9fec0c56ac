// The keys of a window frame inside a window area (QMdiSubWindow). The platform gives a frame's Close
// item every close key it knows (Ctrl+F4 and, on Linux, Ctrl+W); the workbench's File menu has
// Ctrl+W for Save Result, and a key both hold fires neither, or the close where the menu item is off.
// A frame therefore closes on Ctrl+F4 alone.
//
// Threading: user-interface thread only.
#pragma once

class QMdiSubWindow;

// Leaves the frame's Close item Ctrl+F4 as its only key; the frame's other items keep none.
void KeepFrameKeysApart(QMdiSubWindow* frame);
