#include "app/scene_address.h"

#include "media/escaped_text.h"

#include <cctype>
#include <cstring>

namespace {

bool StartsWithInAnyCase(const std::string& text, const char* start) {
    std::size_t length = std::strlen(start);
    if (text.size() < length) {
        return false;
    }
    for (std::size_t at = 0; at < length; ++at) {
        if (std::tolower(static_cast<unsigned char>(text[at])) != start[at]) {
            return false;
        }
    }
    return true;
}

// Where the URL's host part starts: past "scheme://".
std::size_t AuthorityStart(const std::string& url) {
    std::size_t scheme = url.find("://");
    return scheme == std::string::npos ? 0 : scheme + 3;
}

// Whether the item starts with a scheme ("file:", "ftp:"): letters, digits, '+', '-' or '.'
// after a first letter, then ':'. A single letter before the ':' is a drive.
bool HasScheme(const std::string& item) {
    if (item.empty() || !std::isalpha(static_cast<unsigned char>(item[0]))) {
        return false;
    }
    for (char c : item) {
        if (c == ':') {
            return true;
        }
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return false;
}

bool NamesALocalFile(const std::string& item) {
    return item[0] == '/' || item[0] == '\\' || item.find('\\') != std::string::npos ||
           HasScheme(item);
}

// The scene's folder on its server: its URL up to the last '/' of its path, without its query.
std::string SceneFolder(const std::string& sceneUrl) {
    std::size_t start = AuthorityStart(sceneUrl);
    std::string url = sceneUrl.substr(0, sceneUrl.find_first_of("?#", start));
    if (url.find('/', start) == std::string::npos) {
        return url + "/";
    }
    return url.substr(0, url.rfind('/') + 1);
}

} // namespace

bool IsWebAddress(const std::string& text) {
    return StartsWithInAnyCase(text, "http://") || StartsWithInAnyCase(text, "https://");
}

std::string WithoutCredentials(const std::string& url) {
    std::size_t start = AuthorityStart(url);
    std::size_t end = url.find_first_of("/?#", start);
    std::size_t at = url.rfind('@', end == std::string::npos ? url.size() : end);
    if (at == std::string::npos || at < start) {
        return url;
    }
    return url.substr(0, start) + url.substr(at + 1);
}

bool ResolveSceneItem(const std::string& sceneUrl, const std::string& item, std::string* address,
                      std::string* why) {
    if (IsWebAddress(item)) {
        *address = item;
        return true;
    }
    if (item.empty() || NamesALocalFile(item)) {
        *why = "names \"" + EscapedText(item) +
               "\", not a file beside it on its server; a scene on a web server names its files "
               "by paths relative to it or by http:// or https:// URLs";
        return false;
    }
    *address = SceneFolder(sceneUrl) + item;
    return true;
}
