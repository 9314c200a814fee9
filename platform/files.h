#pragma once

#include <cstdio>
#include <string>

// Opening the files the user names, refusing what is not a regular file, making new files
// that replace nothing, and the system's way of writing a path.

// The separator the system writes between a path's folders: a slash, or on Windows a
// backslash (a slash works there too, but the system's own programs write backslashes).
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// Whether `path` names its place from a root (a leading separator, or on Windows a drive
// letter, a colon and a separator), not from the working folder.
bool PlatformIsAbsolutePath(const std::string& path);

// The folder part of `path` up to and with its last separator (a slash, or on Windows also a
// backslash or a drive's colon); "" for a bare file name.
std::string PlatformFolderPart(const std::string& path);

// Opens the file for reading, in binary. Null when it cannot be opened or is not a regular
// file: a FIFO, a device, a pipe or a folder is refused before anything is read from it, so
// that it cannot block the viewer. When `why` is not null it then says which, in a user's
// words.
std::FILE* PlatformOpenRegularFile(const char* path, std::string* why);

// Makes a new file at `path` and opens it for writing, in binary, in one step of the system
// (O_CREAT | O_EXCL | O_NOFOLLOW; on Windows CREATE_NEW), so that two writers never get the
// same file. Whatever already has the name (a file, a folder, a link, also one whose target
// is missing) is left as it is and nothing is written through it: the result is null with
// `taken` set. Null with `taken` false when no file can be made there; `why` (when not null)
// then says why in a user's words.
std::FILE* PlatformCreateNewFile(const char* path, bool* taken, std::string* why);

// A temporary file holding `bytes`, open for reading from its start and gone when it is closed
// (std::tmpfile; on Windows a file of the user's temporary folder deleted on close, since the C
// run-time's tmpfile writes to the drive's root, which an ordinary user may not). Null when none
// can be made.
std::FILE* PlatformOpenBytesAsFile(const std::string& bytes);

// Gives the file at `from` the second name `to` (a hard link), never replacing what `to`
// names. False with errno set (EEXIST when `to` is taken) where it cannot, as on a file system
// without hard links.
bool PlatformLinkFile(const char* from, const char* to);

// Renames the file at `from` to `to` in one step of the system, replacing the file `to` names
// (rename; on Windows MoveFileEx with MOVEFILE_REPLACE_EXISTING): a reader finds the old file or
// the new one, never neither. False with errno set on failure.
bool PlatformReplaceFile(const char* from, const char* to);

// The size in bytes and the time of the last change of the file at `path` (seconds and
// nanoseconds since 1970; on Windows to the file system's 100 ns). False where it cannot be
// read.
bool PlatformFileStamp(const char* path, long long* size, long long* seconds, long* nanoseconds);
