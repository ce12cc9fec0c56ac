// create table and drop table: the two statements that change the catalogue.
#include "repository/engine.h"
#include "repository/enginetext.h"

namespace kvo {

namespace {

// The text before the first blank (empty without one); the text then loses it and the character after.
std::string TakeWord(std::string& text) {
    size_t b = text.find(' ');
    std::string word = b == std::string::npos ? std::string() : text.substr(0, b);
    text = Trim(text.size() > word.size() ? text.substr(word.size() + 1) : std::string());
    return word;
}

}  // namespace

void Engine::gen_create() {
    Log("-- gen_create " + statement_);
    std::string s;
    for (size_t i = 0; i < statement_.size(); ++i) {
        if (statement_[i] != '\t') {
            s += statement_[i];
            continue;
        }
        s += ' ';
        while (i + 1 < statement_.size() && statement_[i + 1] == ' ') ++i;
    }
    s = Trim(s);
    Log("-- after \t " + s);
    if (const std::string damage = get_systable("systypes"); !damage.empty()) return Say(damage);
    const std::vector<std::string> types = systypes_;

    if (!Contains(s, "table ")) return Say("-> syntax error");
    size_t t = s.find("table");
    s = Trim(s.substr(std::min(s.size(), t + 6)));
    const size_t blank = s.find(' ');
    const std::string name = blank == std::string::npos ? std::string() : s.substr(0, blank);
    if (name.empty() || name == "(") return Say("--> syntax error");
    // A table whose entry cannot be read may be this one: a second one would hide its rows.
    if (SayBrokenTable(name)) return;
    if (const int damaged = DamagedCatalogueRecord()) return SayDamagedCatalogue(damaged);
    getstru(name);
    Log("---- after getstru " + std::to_string(tableId_));
    if (tableId_) return Say("table already exists " + name);
    // A create an earlier engine was stopped in is finished in its slot, under its id: no row names it.
    int id = nextTableId_;
    if (const CatalogueTable* unfinished = Catalogue().FindUnfinished(name)) {
        if (Index().highest.count(unfinished->id))
            return Say("-> error: damaged catalogue, table " + name + ": record " +
                       std::to_string(unfinished->record) + " has no column record");
        id = unfinished->id;
    }

    s = Trim(s.substr(name.size()));
    if (!StartsWith(s, "(")) return Say("-> syntax error, no open parenthesis ");
    s = s.substr(1);
    if (!EndsWith(s, ")")) return Say("-> syntax error,, no closing parenthesis ");
    s = Trim(s.substr(0, s.size() - 1));

    std::string colRec = std::to_string(id) + " ";
    int columns = 0;
    int commas = 0;
    std::vector<std::string> names;
    for (;;) {
        if (s.empty()) {
            if (columns == commas + 1) break;
            return Say("--->Syntax Error check , ");
        }
        const std::string column = TakeWord(s);
        // Column names are found without regard to case: "x" and "X" would be one column.
        if (IndexOfText(names, column) >= 0) return Say("->duplicate column name " + column);
        names.push_back(column);
        const std::string typeWord = TakeWord(s);
        std::string type = typeWord;
        std::string length = "19";
        if (typeWord.compare(0, 4, "char") == 0) {
            size_t open = typeWord.find('(');
            size_t close = typeWord.find(')');
            if (open == std::string::npos || close == std::string::npos) return Say("->syntax error " + s);
            length = typeWord.substr(open + 1, close > open ? close - open - 1 : 0);
            // The length is stored and later read as a number; refuse what would break every insert.
            if (!IsInt32(length) || std::stoi(length) < 0) return Say("->syntax error " + typeWord);
            type = typeWord.substr(0, open);
        }
        if (IndexOfText(types, type) < 0) return Say("->Invalid datatype " + type);
        size_t nullAt = s.find("null");
        std::string nullWord = nullAt == std::string::npos ? s.substr(0, 3) : s.substr(0, nullAt + 4);
        s = Trim(s.substr(nullWord.size()));
        nullWord = Trim(nullWord);
        if (nullWord != "null" && nullWord != "not null") return Say("->Invalid nulltype " + nullWord);
        if (Contains(s, ",")) {
            s = Trim(s.substr(1));
            ++commas;
        }
        ++columns;
        colRec += std::to_string(columns) + " " + column + " " + type + " " + length + " " +
                  (nullWord == "null" ? "0 " : "1 ");
        Log("     writestr " + colRec);
    }

    const std::string tableRec = std::to_string(id) + " " + name + " T 1";
    Log("     TableRec " + tableRec);
    Log("     ColRec " + colRec);
    // Both records are checked before either is written, so a refused create leaves the catalogue whole.
    const int tableSlot =
        RecordOfSlot(id == nextTableId_ ? "sysobjid" + std::to_string(id) : "102" + tableRec);
    const int colSlot = RecordOfSlot("syscolid");
    if (tableSlot < 0 || colSlot < 0) return Say("-> no free table slot, table not created " + name);
    if (tableRec.size() + 3 > static_cast<size_t>(MaxCheckedText) ||
        colRec.size() + 3 > static_cast<size_t>(MaxCheckedText))
        return Say("-> table structure exceeds record size, table not created " + name);

    Log("-- do_create " + tableRec + " " + colRec);
    file_.Write(tableSlot, "102" + tableRec);
    file_.Write(colSlot, "103" + colRec);
    ForgetCatalogue();
    ++rowsAffected_;
    if (id == nextTableId_) ++nextTableId_;
}

void Engine::gen_drop() {
    Log("--gen_drop " + statement_);
    std::string s = Trim(statement_);
    if (s.compare(0, 5, "drop ") != 0) return Say("-> syntax error ");
    s = Trim(s.substr(5));
    if (!Contains(s, "table")) return Say("table not found ");
    const size_t blank = s.find(' ');
    const std::string name = blank == std::string::npos ? s : s.substr(blank + 1);
    if (Contains(name, ",")) return Say("-> syntax error " + name);
    if (!FindTable(name)) return;

    const std::string id = std::to_string(tableId_);
    Log("-- do_drop " + id + " " + name);
    for (int r = 0; r < file_.RecordCount() && file_.Text(r) != "syscolend"; ++r) {
        const std::string text(file_.Text(r));
        if (text.size() >= 8 && text.compare(0, 7, "102" + id) == 0 && text[7] == ' ') {
            Log("deleteing table stru " + text);
            file_.Write(r, "10299");
            ++rowsAffected_;
        } else if (text.size() >= 8 && text.compare(0, 7, "103" + id) == 0 && text[7] == ' ') {
            Log("deleteing column stru " + text);
            file_.Write(r, "10399");
        }
    }
    const int firstData = FirstDataRecord();
    const std::vector<int> records = Index().RecordsOf(tableId_);
    ForgetCatalogue();
    for (const int recordNumber : records) {
        if (!IsRowOfTable(recordNumber, tableId_, firstData)) {
            SayForeignRecord(recordNumber, name);
            continue;
        }
        Log("deleteing datarow " + std::to_string(recordNumber));
        file_.Write(recordNumber - 1, "99");
    }
}

}  // namespace kvo
