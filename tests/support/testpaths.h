// Where a test finds the built programs (VELMORA_BIN), the stub driver and the client stand-ins
// (VELMORA_TEST_SUPPORT) and the sources (VELMORA_SOURCE_DIR). The paths live in one generated file
// (testpaths.cpp.in) rather than on every test's compile line, so that a test compiles the same in
// any clone and the compiler cache serves it there too.
//
// Threading: constants; any thread.
#pragma once

namespace testpaths {
const char* BinDir();
const char* SupportDir();
const char* SourceDir();
}  // namespace testpaths

#define VELMORA_BIN (::testpaths::BinDir())
#define VELMORA_TEST_SUPPORT (::testpaths::SupportDir())
#define VELMORA_SOURCE_DIR (::testpaths::SourceDir())
