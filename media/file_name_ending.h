#pragma once

#include <cctype>
#include <cstring>
#include <string>

// True when `name` ends in `ending`, which is given in lower case, whatever the case of the
// name's letters: the kinds of file told by their names (".r16", ".hgt").
inline bool EndsInAnyCase(const std::string& name, const char* ending) {
    std::size_t length = std::strlen(ending);
    if (name.size() < length) {
        return false;
    }
    for (std::size_t index = 0; index < length; ++index) {
        unsigned char character = static_cast<unsigned char>(name[name.size() - length + index]);
        if (std::tolower(character) != ending[index]) {
            return false;
        }
    }
    return true;
}
