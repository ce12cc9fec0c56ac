// How a driver's diagnostic reads in the message pane and in the registration window's test: the
// driver's bracketed prefixes dropped, with a hint where the connection never opened.
//
// Threading: any thread; pure function.
#pragma once

#include <string>

// A diagnostic's text as users see it: everything up to the last "]" removed; with the hint, a text
// holding " not open" gets ", please check login / password or server may be down".
std::string DiagnosticText(const std::string& message, bool withHint);
