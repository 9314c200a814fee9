#pragma once

#include <string>

// Makes `folder` the working directory for the object's lifetime, as the viewer runs in a
// folder of its own, and goes back to the previous one when the object goes.
class InWorkingFolder {
public:
    explicit InWorkingFolder(const std::string& folder);
    ~InWorkingFolder();
    InWorkingFolder(const InWorkingFolder&) = delete;
    InWorkingFolder& operator=(const InWorkingFolder&) = delete;

private:
    std::string previous;
};
