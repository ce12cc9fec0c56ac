#pragma once
#include <string>
namespace explorer {
struct GridFillOptions {
    std::string listKind;
};
}  // namespace explorer
// "struct GridFillOptions {" in a comment or a literal is no definition
const char* const kText = "struct GridFillOptions {";
