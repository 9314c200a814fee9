#pragma once

#include "tests/support/process_group.h"
#include "tests/support/temp_folder.h"

#include <map>
#include <set>
#include <string>

// The Release build installed as a user installs it: `cmake --install` with the prefix /usr
// into a staging folder (DESTDIR), in a temporary folder of its own.
class InstalledTree {
public:
    InstalledTree();

    // True once the install has succeeded.
    bool Installed() const { return installed; }
    // The staging folder; the installed files lie under Root() + "/usr".
    std::string Root() const { return root; }
    // Moves the whole staged tree to another folder of the same temporary folder, as a user
    // moves an installation; Root() follows.
    bool Move();

    // Every path under the root, relative to it without a leading slash ("usr/bin/veltra"),
    // folders with a trailing slash.
    std::set<std::string> Paths() const;
    // Each file's size and modification time, to see that nothing was written.
    std::map<std::string, std::string> Snapshot() const;

private:
    TempFolder folder;
    std::string root;
    bool installed = false;
};

// The bytes of a file, decompressed when its name ends in ".gz".
std::string ReadContents(const std::string& path);
