#pragma once
// Saving a file so that a crash, a kill or a full disk never destroys the one it replaces.

#include <cstddef>
#include <string>

// Writes bytes to `path` through an unnamed file in the same folder (O_TMPFILE, where the
// file system has it; else a hidden temporary of our naming) and a rename over the target.
// A symbolic link at `path` is written through: its target is replaced, in the target's
// folder. On failure the old file is untouched, nothing is left behind, the result is false
// and `error` (when given) holds the system's error number. After a success, temporaries of
// our naming that a killed save left in that folder are removed.
bool writeFileAtomically(const std::string& path, const void* data, std::size_t size, int* error = nullptr);

// The file a save to `path` replaces: `path`, or the end of its chain of symbolic links.
// Empty with `error` set when the chain does not end (ELOOP).
std::string saveTarget(const std::string& path, int* error = nullptr);

// Whether `name` is a temporary of our naming (".<file>.<pid>.<6 characters>").
bool isSaveTemporaryName(const std::string& name, long* pid = nullptr);

// Removes temporaries of our naming in `dir` whose saving process is gone, or that are
// older than an hour (a pid taken again by another process).
void removeStaleTemporaries(const std::string& dir);
