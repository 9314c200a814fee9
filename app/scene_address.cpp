#include "app/scene_address.h"

#include "media/escaped_text.h"

#include <cctype>

namespace {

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

bool ResolveSceneItem(const std::string& sceneUrl, const std::string& item, std::string* address,
                      std::string* why) {
    if (IsWebAddress(item.c_str())) {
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
