#pragma once

#include <string>
#include <vector>

// The layer rule of the source tree (CONTRIBUTING.md, "Layout"): a file in one of the
// program's folders -- platform/ at the bottom, view/ and media/ on it, terrain/ on those, app/
// on top -- includes with #include "..." only headers of its own folder and of the folders its
// layer may use. tools/, tests/, bench/ and fuzz/ include what they need and are not read.

// One #include that reaches above the including file's layer.
struct IncludeViolation {
    std::string file;   // relative to the tree's root, such as "view/camera.cpp"
    int line = 0;       // from 1
    std::string header; // as the file names it
};

struct IncludeLayerCheck {
    std::vector<IncludeViolation> violations; // in the order of the files' paths, then lines
    int includesRead = 0;                     // the #include "..." lines of the layers' files
};

// Reads every C++ file of the program's folders under `root`.
IncludeLayerCheck CheckIncludeLayers(const std::string& root);

// "view/camera.cpp:3: #include "terrain/terrain.h" reaches above view/ (it may include
// view/, platform/)".
std::string Describe(const IncludeViolation& violation);
