// Two modules' option types of one global name: the linker keeps one destructor for both.
#pragma once
#include <string>
struct GridFillOptions {
    std::string listKind;
};
