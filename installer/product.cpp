#include "installer/product.h"

#include <algorithm>
#include <cctype>

namespace {

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

std::string TrimBlanksRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string TrimBlanks(const std::string& s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The words of the title split at single blanks, as the shortcut names take them.
std::string Word(const std::string& title, int index) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const auto blank = title.find(' ', start);
        if (blank == std::string::npos) return {};
        start = blank + 1;
    }
    const auto end = title.find(' ', start);
    return title.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

std::vector<std::string> SplitProductList(const std::string& list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    for (auto semi = list.find(';'); semi != std::string::npos; semi = list.find(';', start)) {
        const std::string name = TrimBlanks(list.substr(start, semi - start));
        if (!name.empty()) names.push_back(name);
        start = semi + 1;
    }
    return names;
}

std::string PlaceProductFile(const ProductTable& product, const std::string& name) {
    const std::string file = TrimBlanksRight(name);
    const std::string upper = Upper(file);
    if (upper == Upper(product.uninstaller) || upper == "BRISA.ENV") return file;
    if (upper.find(".HLP") != std::string::npos) return "help/" + file;
    return "bin/" + file;
}

bool SecondCopyInFolder(const std::string& name) { return Upper(TrimBlanksRight(name)) == "KVOSQL"; }

std::string ProductName(const std::string& title) {
    const auto at = title.find(" Setup");
    return at == std::string::npos ? std::string() : TrimBlanks(title.substr(0, at));
}

std::string ProgramFolderName(const ProductTable& product) {
    return Word(product.title, 0) + Word(product.title, 1) + product.version;
}

std::string ProgramDescription(const ProductTable& product) {
    return TrimBlanks(Word(product.title, 0) + " " + Word(product.title, 1));
}

std::string ResolveInstallDirectory(const std::string& typed, const std::string& home,
                                    const std::string& startDir) {
    if (typed.empty()) return {};
    if (typed == "~") return home;
    if (typed.rfind("~/", 0) == 0) return home + typed.substr(1);
    if (typed[0] == '/') return typed;
    return startDir + "/" + typed;
}
