#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The file that hands each fuzz input to a reader that takes a path: one file in a fresh
// temporary folder of this process, rewritten in place for every input. The folder and the
// file go when the object does.
struct FuzzInputFile {
    std::string folder;
    std::string path;
    int descriptor = -1;

    // Makes the folder and the file `name` in it. False when either cannot be made.
    bool Create(const char* name);
    // Replaces the file's content with `size` bytes. False when the write fails.
    bool Write(const std::uint8_t* data, std::size_t size) const;
    ~FuzzInputFile();
};

// The input file of this fuzz process, made on the first call; the process ends with a
// message when it cannot be made, since no input could reach the reader.
const FuzzInputFile& InputFile(const char* name);

// Writes the input to the process's input file and returns its path; ends the process with
// a message when the write fails.
const char* WriteInput(const char* name, const std::uint8_t* data, std::size_t size);

// Ends the process with a message when `condition` is false, so that libFuzzer keeps the
// input that broke one of a reader's promises.
void Require(bool condition, const char* promise);

// Whether a box's text is `designed` on its first line, the line any cause follows.
bool BoxSays(const std::string& box, const char* designed);
