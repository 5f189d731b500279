// The words of a plain text as the corpus tests compare them: line by line,
// without a byte-order mark, list labels and bullets, table rules made of
// dashes and picture placeholders such as "[image]". Producers differ in
// exactly those, not in the words.
#pragma once

#include <algorithm>
#include <cstddef>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

inline std::vector<std::string> CorpusWords(std::string text) {
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    static const std::regex label(R"(^([0-9]+|[a-zA-Z]|[ivxlcIVXLC]+)[.)]$)");
    static const std::vector<std::string> bullets = {"\xE2\x80\xA2", "\xE2\x97\xA6", "\xE2\x96\xAA", "\xC2\xB7", "-", "*"};
    std::vector<std::string> words;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream ws(line);
        std::vector<std::string> lw;
        std::string w;
        while (ws >> w) lw.push_back(w);
        if (lw.empty()) continue;
        if (std::all_of(lw.begin(), lw.end(),
                        [](const std::string& x) { return x.find_first_not_of('-') == std::string::npos; }))
            continue;  // a table rule
        if (lw.size() == 1 && lw[0].front() == '[' && lw[0].back() == ']') continue;  // a picture
        size_t from = 0;
        if (std::find(bullets.begin(), bullets.end(), lw[0]) != bullets.end() || std::regex_match(lw[0], label))
            from = 1;
        words.insert(words.end(), lw.begin() + static_cast<std::ptrdiff_t>(from), lw.end());
    }
    return words;
}

}  // namespace testsupport
