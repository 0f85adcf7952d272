#pragma once
// A file written in pieces that appears under its name only when complete: the bytes go to
// a temporary in the target's folder, and commit() renames it over the target. Until then,
// and after any failure, an existing file of that name keeps its old content. For exports
// too large to build in memory first (a million CSV rows); whole buffers go through the
// core's writeFileAtomically.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class AtomicStream {
public:
    // Opens the temporary; ok() tells whether that worked.
    explicit AtomicStream(std::string path);
    ~AtomicStream();  // discards an uncommitted temporary
    AtomicStream(const AtomicStream&) = delete;
    AtomicStream& operator=(const AtomicStream&) = delete;

    bool ok() const { return m_error == 0; }
    // errno of the first failure (0 while ok).
    int error() const { return m_error; }
    const std::string& path() const { return m_path; }

    // Buffered; a failure is remembered and later writes are ignored.
    void write(const void* data, std::size_t size);
    void write(std::string_view text) { write(text.data(), text.size()); }

    // Flushes, syncs and renames over the target. False (target untouched) on any failure.
    bool commit();
    // Removes the temporary; the target keeps its old content.
    void discard();

private:
    bool flush();

    std::string m_path, m_temp;
    int m_fd = -1;
    int m_error = 0;
    std::vector<char> m_buffer;
};

// "<what failed>: <system message>" for an errno.
std::string systemMessage(int error);
