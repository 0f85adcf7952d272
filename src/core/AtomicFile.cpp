/*
 * Saves bytes so that the old file survives any failure. The bytes go into a file in the target's
 * own folder, which is either an O_TMPFILE file that is linked under a random hidden name once it
 * is written, or a hidden mkostemp file. That file is synced and then renamed over the target.
 * saveTarget first follows symbolic links so that the real file is replaced. After a successful
 * save, removeStaleTemporaries deletes hidden names of the same pattern that dead or hour-old
 * saves left behind.
 */
#include "AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <random>
#include <string_view>
#include <vector>

namespace {

// A longer chain of links ends the save with ELOOP.
constexpr int kMaxLinkHops = 40;
constexpr std::time_t kStaleAfterSeconds = 3600;

// Keeps the trailing slash so that folder + name joins directly; a bare name gives "", which
// callers open as ".".
std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// umask can only be read by setting it, so it is set to 0 and put back at once.
mode_t currentUmask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Plain ASCII test, independent of locale.
bool isAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Loops over partial writes and retries EINTR; a write of zero bytes is reported as ENOSPC so the
// loop cannot spin.
bool writeAll(int fd, const void* data, std::size_t size, int& error)
{
    const auto* p = static_cast<const char*>(data);
    std::size_t left = size;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            return false;
        }
        if (n == 0) {
            error = ENOSPC;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Failures here are ignored; the file itself is already synced.
void syncFolder(const std::string& dir)
{
    const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        ::close(dfd);
    }
}

// The hidden name a finished temporary gets just before its rename.
std::string temporaryPattern(const std::string& dir, const std::string& base)
{
    // Example: folder "/d/", name "a.tst", pid 42 gives "/d/.a.tst.42.XXXXXX", the form
    // isSaveTemporaryName accepts.
    return dir + "." + base + "." + std::to_string(static_cast<long>(getpid())) + ".XXXXXX";
}

// Writes, syncs and sets the mode of the open temporary. False with `error` on failure.
bool fillTemporary(int fd, const std::string& target, const void* data, std::size_t size, int& error)
{
    // Keep the permissions of a file we replace.
    struct stat st {};
    // Masked with 07777, so the special bits of the replaced file are kept too; a new file gets
    // 0666 less the umask, as a plainly created file would.
    const mode_t mode = stat(target.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~currentUmask());
    fchmod(fd, mode);
    if (!writeAll(fd, data, size, error)) return false;
    // The data must be on disk before the rename makes the name point to it.
    if (fsync(fd) != 0) {
        error = errno;
        return false;
    }
    return true;
}

// O_TMPFILE: a killed save leaves no name behind. -1 when the file system has no such files.
int openUnnamed(const std::string& dir)
{
    // The 0600 mode is replaced by fillTemporary's fchmod.
    return ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
}

// Replaces the trailing "XXXXXX" of a pattern with random letters and digits.
void fillRandomSuffix(std::string& pattern)
{
    static constexpr std::string_view kChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, kChars.size() - 1);
    // Overwrites the last six characters; temporaryPattern always ends in six X's. The generator
    // is seeded once per process.
    for (std::size_t i = pattern.size() - 6; i < pattern.size(); ++i) pattern[i] = kChars[pick(rng)];
}

}  // namespace

// A failing lstat, for example for a file that does not exist yet, ends the walk at that name, so
// the save creates it there. The buffer holds st_size + 1 bytes, or 256 when the size reads 0; a
// reply that fills the buffer may be cut short and also stops the walk. A relative link is read
// against the folder of the link itself.
std::string saveTarget(const std::string& path, int* error)
{
    std::string target = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st {};
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
        std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t n = readlink(target.c_str(), buf.data(), buf.size());
        if (n < 0 || static_cast<std::size_t>(n) >= buf.size()) return target;
        std::string next(buf.data(), static_cast<std::size_t>(n));
        if (next.empty()) return target;
        target = next.front() == '/' ? next : folderOf(target) + next;
    }
    if (error) *error = ELOOP;
    return {};
}

bool writeFileAtomically(const std::string& path, const void* data, std::size_t size, int* error)
{
    int localError = 0;
    // Callers may pass no error pointer; a local int then takes the codes.
    int& err = error ? *error : localError;
    err = 0;
    const std::string target = saveTarget(path, &err);
    if (target.empty()) return false;
    const std::string dir = folderOf(target);
    std::string tmp = temporaryPattern(dir, nameOf(target));

    int fd = openUnnamed(dir);
    const bool unnamed = fd >= 0;
    if (!unnamed) {
        // Fallback when O_TMPFILE is unavailable: mkostemp puts random characters in place of the
        // X's itself and creates the file, so it is named from here on.
        fd = mkostemp(tmp.data(), O_CLOEXEC);
        if (fd < 0) {
            err = errno;
            return false;
        }
    }
    bool ok = fillTemporary(fd, target, data, size, err);
    if (ok && unnamed) {
        // Give the finished file a name: the rename below then replaces the target atomically.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        ok = false;
        for (int attempt = 0; attempt < 100 && !ok; ++attempt) {
            tmp = temporaryPattern(dir, nameOf(target));
            fillRandomSuffix(tmp);
            if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0) ok = true;
            else if (errno != EEXIST) {
                err = errno;
                break;
            }
        }
    }
    // True when tmp exists on disk and must be unlinked on failure.
    const bool named = !unnamed || ok;
    // A failing close turns a success so far into a failure.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    // rename within one folder replaces the target in one step, so readers see either the old file
    // or the whole new one.
    if (ok && std::rename(tmp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        if (named) ::unlink(tmp.c_str());
        // Some failures leave no error number, for example 100 taken names in a row; they are
        // reported as EIO.
        if (err == 0) err = EIO;
        return false;
    }
    // Make the rename itself durable.
    syncFolder(dir);
    // Runs only after a successful save.
    removeStaleTemporaries(dir);
    return true;
}

// Reads the name from its end: six ASCII letters or digits, a '.', 1 to 9 digits and a '.' at
// index 2 or later. The smallest accepted name has 11 characters. Example: ".a.tst.42.Ab3xYz"
// gives pid 42. The digit limit keeps stol within range.
bool isSaveTemporaryName(const std::string& name, long* pid)
{
    // ".<file>.<pid>.XXXXXX"
    if (name.size() < 1 + 1 + 1 + 1 + 1 + 6 || name.front() != '.') return false;
    const std::size_t suffix = name.size() - 6;
    if (name[suffix - 1] != '.') return false;
    for (std::size_t i = suffix; i < name.size(); ++i)
        if (!isAlnum(name[i])) return false;
    const std::size_t pidEnd = suffix - 1;
    std::size_t pidStart = pidEnd;
    while (pidStart > 0 && name[pidStart - 1] >= '0' && name[pidStart - 1] <= '9') --pidStart;
    if (pidStart == pidEnd || pidEnd - pidStart > 9 || pidStart < 3 || name[pidStart - 1] != '.') return false;
    if (pid) *pid = std::stol(name.substr(pidStart, pidEnd - pidStart));
    return true;
}

// dir is expected to be "" or to end in '/', as folderOf gives it. Matching paths are collected
// first and unlinked only after closedir, so the folder does not change while it is being read.
// lstat with S_ISREG skips links and folders.
void removeStaleTemporaries(const std::string& dir)
{
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return;
    const std::time_t now = std::time(nullptr);
    std::vector<std::string> stale;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        long pid = 0;
        if (!isSaveTemporaryName(name, &pid)) continue;
        struct stat st {};
        const std::string path = dir + name;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // ESRCH from kill(pid, 0) means no such process; our own pid never counts as gone. The age
        // test also covers a pid that another process has taken again.
        const bool gone = pid != static_cast<long>(getpid()) && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        if (gone || now - st.st_mtime > kStaleAfterSeconds) stale.push_back(path);
    }
    closedir(d);
    for (const std::string& path : stale) ::unlink(path.c_str());
}
