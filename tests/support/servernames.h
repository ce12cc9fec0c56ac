// What a catalogue query gives back for a name, as the server reads it: a name converted to a
// shorter type ("convert(char(30),name)", "convert(varchar(40),o.name)"), cut by a substring
// ("substring(name,1,30)", Oracle's "substr(name,1,30)") or kept in a work-table column of a shorter
// type ("dbname char(30)") comes back as its first characters; a name read as it is comes back
// whole. Lets a test feed an action from its list as a server would, without a server.
#pragma once

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace servernames {

inline std::string RegexText(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// The narrowest width `sql` gives `expression` (a select-list expression or a column's name), or
// std::string::npos when it keeps it whole.
inline std::size_t NameWidth(const std::string& sql, const std::string& expression) {
    const std::string e = RegexText(expression);
    const std::string type = R"(n?(?:var)?char2?\s*\(\s*(\d+)\s*\))";
    const std::vector<std::regex> forms = {
        std::regex(R"(convert\s*\(\s*)" + type + R"(\s*,\s*)" + e + R"(\s*\))", std::regex::icase),
        std::regex(R"(substr(?:ing)?\s*\(\s*)" + e + R"(\s*,\s*1\s*,\s*(\d+)\s*\))", std::regex::icase),
        std::regex(R"((?:^|[\s(,]))" + e + R"(\s+)" + type, std::regex::icase),
    };
    std::size_t width = std::string::npos;
    for (const std::regex& form : forms)
        for (auto m = std::sregex_iterator(sql.begin(), sql.end(), form); m != std::sregex_iterator(); ++m)
            width = std::min<std::size_t>(width, std::stoul((*m)[1].str()));
    return width;
}

inline std::string AsTheServerReads(const std::string& sql, const std::string& expression,
                                    const std::string& name) {
    return name.substr(0, NameWidth(sql, expression));
}

inline std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// A 60-character name, and two names that share their first 30 characters.
inline std::vector<std::string> LongNames(const std::string& stem) {
    const std::string shared = (stem + std::string(30, 'x')).substr(0, 30);
    return {(stem + "_" + std::string(60, 'n')).substr(0, 60), shared + "_first", shared + "_second"};
}

}  // namespace servernames
