#include "sqlwindow/resultsets.h"

std::string ExtraGridCaption(const std::string& server, const std::string& database, int index) {
    return server + "_" + database + ".RG" + std::to_string(index);
}

std::string ResultSetPart(const std::string& caption) {
    const size_t dot = caption.rfind('.');
    return dot == std::string::npos ? std::string() : caption.substr(dot + 1);
}

Status ParseResultSetPair(const std::string& answer, std::string& first, std::string& second) {
    const size_t comma = answer.find(',');
    if (comma == std::string::npos) return Status::Error("Invalid format ");
    const std::string a = answer.substr(0, comma), b = answer.substr(comma + 1);
    if (a.empty() || b.empty()) return Status::Error("Invalid RG parameters ");
    first = "RG" + a;
    second = "RG" + b;
    return Status::Ok();
}

Status MatchResultSets(const std::vector<std::string>& captions, const std::string& first,
                       const std::string& second, std::string& firstCaption, std::string& secondCaption) {
    firstCaption.clear();
    secondCaption.clear();
    for (const std::string& caption : captions) {
        const std::string part = ResultSetPart(caption);
        if (firstCaption.empty() && part == first)
            firstCaption = caption;
        else if (secondCaption.empty() && part == second)
            secondCaption = caption;
    }
    if (firstCaption.empty())
        return Status::Error("No result set " + first + " to compare; no request was sent.");
    if (secondCaption.empty())
        return Status::Error("No result set " + second + " to compare; no request was sent.");
    return Status::Ok();
}

std::string CompareWindowName(const std::string& answer) { return answer.substr(0, answer.find('.')); }

Status DumpFileName(const std::string& caption, std::string& name) {
    if (caption.empty() || caption.find('/') != std::string::npos ||
        caption.find('\0') != std::string::npos || caption == "." || caption == "..")
        return Status::Error("The result set \"" + caption + "\" cannot be written as a file of its own.");
    name = caption + ".txt";
    return Status::Ok();
}
