#include "admin/common/adminscan.h"

OutputFilter AdminOutputFilter(const std::string& separator) {
    OutputFilter f;
    f.separator = separator;
    // "~" rows lose their first and last character even unclosed; "^" rows only when framed.
    f.frame = separator == "~" ? OutputFilter::Frame::Scan : OutputFilter::Frame::Both;
    f.underline = OutputFilter::Underline::Framed;
    f.dropRowCounts = true;
    // Every line counts, not only the first 16: a later "Msg" is as much a failure.
    f.errors = {ErrorRule{{"Msg ", "Level ", "State "}, false, ErrorRule::At::Anywhere},
                ErrorRule{{"error:"}, false, ErrorRule::At::Anywhere}};
    return f;
}

std::string AdminActionErrorText(const std::vector<std::string>& resultLines) {
    std::string text;
    for (const std::string& l : resultLines) text += l + "\r\n";
    const auto pos = text.rfind(']');
    return pos == std::string::npos ? text : text.substr(pos + 1);
}
