/*
 * Writes a file so that it appears complete or not at all. Data is buffered in memory and written
 * to a hidden temporary file beside the target. commit flushes, syncs and closes that file,
 * renames it over the target and syncs the folder. The first error is kept in m_error and stops
 * every later write. When commit is never reached or fails, discard (also run by the destructor)
 * closes and deletes the temporary file.
 */
#include "AtomicStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// A chunk at least this large goes out in a flush of its own.
constexpr std::size_t kBufferBytes = 1 << 20;

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    // The folder keeps its trailing slash; a bare file name gives ".".
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
}
}  // namespace

std::string systemMessage(int error) { return std::strerror(error); }

AtomicStream::AtomicStream(std::string path) : m_path(std::move(path))
{
    const auto slash = m_path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : m_path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? m_path : m_path.substr(slash + 1);
    // The same naming as the core's saves: a hidden file with the saving process's id.
    m_temp = dir + "." + base + "." + std::to_string(::getpid()) + ".XXXXXX";
    // mkstemp replaces the XXXXXX in m_temp in place, so the string holds the real name
    // afterwards.
    m_fd = mkstemp(m_temp.data());
    if (m_fd < 0) {
        // A failure with errno unset still records a non-zero error.
        m_error = errno ? errno : EIO;
        m_temp.clear();
        return;
    }
    // A replaced file keeps its permissions; a new one gets the usual ones.
    struct stat st {};
    if (::stat(m_path.c_str(), &st) == 0) {
        // A folder, a pipe or a device under that name is never replaced by a file.
        if (!S_ISREG(st.st_mode)) {
            // The temporary file stays open, and commit then refuses and deletes it.
            m_error = S_ISDIR(st.st_mode) ? EISDIR : EPERM;
            return;
        }
        fchmod(m_fd, st.st_mode & 07777);
    } else {
        // umask can only be read by setting it, so the old mask is put back at once.
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(m_fd, 0666 & ~mask);
    }
    m_buffer.reserve(kBufferBytes);
}

AtomicStream::~AtomicStream() { discard(); }

void AtomicStream::write(const void* data, std::size_t size)
{
    if (m_error) return;
    const char* p = static_cast<const char*>(data);
    // An overflowing append flushes the pending bytes first.
    if (m_buffer.size() + size > kBufferBytes && !flush()) return;
    if (size >= kBufferBytes) {
        m_buffer.assign(p, p + size);
        flush();
        return;
    }
    m_buffer.insert(m_buffer.end(), p, p + size);
}

bool AtomicStream::flush()
{
    const char* p = m_buffer.data();
    std::size_t left = m_buffer.size();
    while (left > 0 && !m_error) {
        const ssize_t n = ::write(m_fd, p, left);
        // An interrupted write is retried. A write of zero bytes is recorded as ENOSPC, so the
        // loop cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_error = n < 0 ? errno : ENOSPC;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The buffer is emptied even after a failure.
    m_buffer.clear();
    return m_error == 0;
}

bool AtomicStream::commit()
{
    if (m_fd < 0) {
        if (!m_error) m_error = EBADF;
        return false;
    }
    if (!m_error) flush();
    if (!m_error && ::fsync(m_fd) != 0) m_error = errno;
    if (::close(m_fd) != 0 && !m_error) m_error = errno;
    m_fd = -1;
    // The target is replaced only when every earlier step succeeded.
    if (!m_error && std::rename(m_temp.c_str(), m_path.c_str()) != 0) m_error = errno;
    if (m_error) {
        discard();
        return false;
    }
    // Clearing the name means the destructor's discard has nothing left to unlink. The folder sync
    // below does not affect the result.
    m_temp.clear();
    // Make the rename itself durable.
    const int dfd = ::open(folderOf(m_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void AtomicStream::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
    m_buffer.clear();
}
