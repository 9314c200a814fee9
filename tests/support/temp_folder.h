#pragma once

#include <string>

// A fresh folder under the system's temporary directory, removed with everything in it when
// the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path; }
    // The path of a file in the folder.
    std::string File(const std::string& name) const { return path + "/" + name; }
    // Writes `bytes` to a file in the folder and returns its path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::string path;
};
