// Names and values a hostile colleague plants for a client script (a table, role or procedure named
// with a line break and a "go", "!!" or ";" line, a quote inside a name, a name outside Latin1), and
// a small lexer of the test's own that reads a script as a client and a server would: which lines
// start in code, and whether any part of a planted name stands in code rather than inside a literal,
// a quoted name or a comment. Independent of the product's scanner, so a test never checks the
// product with itself. Constant data and pure functions: any thread.
#pragma once

#include <string>
#include <vector>

namespace hostile {

struct InjectionName {
    const char* what;
    std::string name;
};

// The planted names: a batch end and a statement, a shell escape, sqlplus's ";" and host command, a
// quote ending a literal early, a name outside Latin1.
const std::vector<InjectionName>& InjectionNames();

enum class ScriptReader { IsqlOsql, Sqlplus };

// What is wrong with a script as `reader` reads it, one text per fault (empty: none):
//  - isql/osql: a line the client reads as a command of its own ("go", "!!", ":", reset, quit, exit)
//    that is not a line of the script's own in code ("go" lines written by the program are in code;
//    a planted one starts inside quotes or stands where a name went);
//  - sqlplus, which reads its own commands only at a statement's start: a host or script command
//    ("!", "@", "#", host) where a statement starts; inside a statement a "/" or "." line inside
//    quotes or a comment, a "#" line, a blank line without "set sqlblanklines on" in a plain
//    statement, and a line of a plain statement that ends in ";" inside quotes;
//  - a part of a name in `planted` found in the script in code: each part after a line break (at
//    least 3 characters), or a name without one that holds a quote, whole.
std::vector<std::string> ScriptFaults(const std::vector<std::string>& lines, ScriptReader reader,
                                      const std::vector<std::string>& planted);

}  // namespace hostile
