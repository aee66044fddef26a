// This is an argument vector for exec: pointers into the words, then a null
// pointer.
#pragma once

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

inline std::vector<char *> exec_vector(const std::vector<std::string> &words) {
    std::vector<char *> v;
    v.reserve(words.size() + 1);
    std::transform(words.begin(), words.end(), std::back_inserter(v),
                   [](const std::string &w) { return const_cast<char *>(w.c_str()); });
    v.push_back(nullptr);
    return v;
}
