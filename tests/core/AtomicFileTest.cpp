// Saving never destroys a file and never leaves one behind: symbolic links, killed saves,
// failures with their reasons.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <random>

#include "AtomicFile.h"
#include "TestDir.h"
#include "UDataCenter.h"

namespace fs = std::filesystem;

namespace {

// Counts every entry in the folder, hidden dot files included, so a temporary file left beside a
// saved one raises the count.
std::size_t entriesIn(const std::string& dir)
{
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

// Wrapper over writeFileAtomically. The reason is filled in only when a pointer is given, which is
// how the failure tests read the errno value.
bool save(const std::string& path, const std::string& bytes, int* error = nullptr)
{
    return writeFileAtomically(path, bytes.data(), bytes.size(), error);
}

// A process id that belonged to a process now gone.
pid_t deadPid()
{
    // The child exits at once and waitpid reaps it, so the returned id belonged to a process that
    // has already ended.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

}  // namespace

TEST(AtomicFile, SymbolicLinksAreWrittenThrough)
{
    TestDir dir;
    fs::create_directories(dir.file("real"));
    fs::create_directories(dir.file("links"));
    const std::string real = dir.file("real/test.vud");
    TestDir::write(real, "old");
    // A relative link, and a chain of two links across folders.
    fs::create_symlink("../real/test.vud", dir.file("links/one.vud"));
    // two.vud points by absolute path to links/one.vud, which points relatively up to real, so
    // saving through it follows two hops.
    fs::create_symlink(dir.file("links/one.vud"), dir.file("two.vud"));
    // Each save goes through a link. The link must still be a link afterwards, and the text must
    // land in real/test.vud.
    for (const char* link : {"links/one.vud", "two.vud"}) {
        const std::string text = std::string("new through ") + link;
        ASSERT_TRUE(save(dir.file(link), text)) << link;
        EXPECT_TRUE(fs::is_symlink(dir.file(link))) << link;
        EXPECT_EQ(TestDir::read(real), text);
    }
    // One entry in each folder shows that no temporary file was left next to either the link or
    // its target.
    EXPECT_EQ(entriesIn(dir.file("real")), 1u);
    EXPECT_EQ(entriesIn(dir.file("links")), 1u);

    // A link whose file does not exist yet: the file is made where it points.
    fs::create_symlink("real/later.vud", dir.file("later.vud"));
    ASSERT_TRUE(save(dir.file("later.vud"), "made"));
    EXPECT_TRUE(fs::is_symlink(dir.file("later.vud")));
    EXPECT_EQ(TestDir::read(dir.file("real/later.vud")), "made");

    // A loop of links is refused, and nothing replaces them.
    fs::create_symlink("loop-b", dir.file("loop-a"));
    fs::create_symlink("loop-a", dir.file("loop-b"));
    int error = 0;
    // The two links point at each other, so resolving them fails with ELOOP and the save returns
    // false.
    EXPECT_FALSE(save(dir.file("loop-a"), "x", &error));
    EXPECT_EQ(error, ELOOP);
    EXPECT_TRUE(fs::is_symlink(dir.file("loop-a")));
}

TEST(AtomicFile, KeepsThePermissionsOfTheFileItReplaces)
{
    TestDir dir;
    const std::string path = dir.file("t.vud");
    TestDir::write(path, "old");
    // Owner read and write plus group read (0640). The save must carry these over rather than take
    // the process default.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(save(path, "new"));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(AtomicFile, FailuresSayWhy)
{
    TestDir dir;
    struct Case {
        std::string path;
        int error;
    };
    fs::create_directories(dir.file("folder.vud"));
    // A missing parent folder gives ENOENT, and a directory in place of the file gives EISDIR.
    for (const Case& c : {Case{dir.file("missing/t.vud"), ENOENT}, Case{dir.file("folder.vud"), EISDIR}}) {
        int error = 0;
        EXPECT_FALSE(save(c.path, "bytes", &error)) << c.path;
        EXPECT_EQ(error, c.error) << c.path;
    }
    EXPECT_EQ(entriesIn(dir.file("")), 1u);  // nothing left beside the folder

    // A full disk, as a file-size limit makes it.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limit = old;
    // A 1000-byte limit against a 5000-byte save, so the write fails part way through.
    limit.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    int error = 0;
    const bool saved = save(dir.file("big.vud"), std::string(5000, 'x'), &error);
    // The old limit is restored before any check, so the rest of the run can write again.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, EFBIG);
    // After the failed write, nothing exists under the final name.
    EXPECT_FALSE(fs::exists(dir.file("big.vud")));

    EXPECT_EQ(SaveFailureText("保存数据文件失败！", ENOSPC), "保存数据文件失败！\nNo space left on device");
    EXPECT_EQ(SaveFailureText("Failed to save test file!", EROFS), "Failed to save test file!\nRead-only file system");
    // Error 0 adds no second line. Otherwise a newline and the system text for the errno follow
    // the message.
    EXPECT_EQ(SaveFailureText("Failed to save test file!", 0), "Failed to save test file!");
}

TEST(AtomicFile, TemporaryNames)
{
    long pid = 0;
    // Judging by the cases below, the accepted form is a dot, the file name, a dot, a decimal
    // process id, a dot and six letters or digits. The id is returned through the pointer.
    EXPECT_TRUE(isSaveTemporaryName(".t.vud.1234.aB3dE9", &pid));
    EXPECT_EQ(pid, 1234);
    for (const char* other : {"t.vud", ".t.vud", ".t.vud.aB3dE9", ".t.vud.12x4.aB3dE9", ".t.vud.1234.aB3dE", ".1234.aB3dE9",
                              ".t.vud.1234.aB3d-9", ".bashrc"})
        EXPECT_FALSE(isSaveTemporaryName(other)) << other;
}

TEST(AtomicFile, ASuccessfulSaveRemovesWhatKilledSavesLeft)
{
    TestDir dir;
    const std::string gone = dir.file(".a.vud." + std::to_string(deadPid()) + ".Qw3rTy");
    const std::string running = dir.file(".b.vud." + std::to_string(getppid()) + ".Qw3rTy");  // a live process
    const std::string notOurs = dir.file(".notes.txt");
    for (const std::string& f : {gone, running, notOurs}) TestDir::write(f, "partial");
    // The leftover naming a dead process is removed. The one naming the live parent process is
    // kept, and a dot file of another shape is left alone.
    ASSERT_TRUE(save(dir.file("c.vud"), "test"));
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(notOurs));
}

TEST(AtomicFile, KilledSavesLeaveNothingOnceOneSucceeds)
{
    TestDir dir;
    const std::string path = dir.file("t.vud");
    // 8 << 20 is 8 MiB of content for each save in the child.
    const std::string big(8 << 20, 'x');
    ASSERT_TRUE(save(path, "first"));
    // A fixed seed keeps the number of saves before each kill the same on every run.
    std::mt19937 rng(11);
    for (int round = 0; round < 12; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            close(ready[0]);
            for (;;) {
                const char go = 1;
                // The child writes one byte before each save, so every byte the parent reads
                // proves a save has started. Once the pipe is gone the write fails and the child
                // exits.
                if (write(ready[1], &go, 1) != 1) _exit(1);
                save(path, big);
            }
        }
        close(ready[1]);
        char go = 0;
        // Between one and three saves are allowed to begin before the kill.
        const int saves = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < saves; ++i) ASSERT_EQ(read(ready[0], &go, 1), 1);  // a save has begun
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(ready[0]);
        // Whatever the kill interrupted, the file is whole: the old test or the new one.
        const auto size = fs::file_size(path);
        // 5 is the length of "first". Any other size would mean a partial file under the real
        // name.
        EXPECT_TRUE(size == 5 || size == big.size()) << size;
    }
    // The killed children's temporary files name dead processes, so this successful save clears
    // them and only t.vud remains.
    ASSERT_TRUE(save(path, "last"));
    EXPECT_EQ(entriesIn(dir.file("")), 1u);
    EXPECT_EQ(TestDir::read(path), "last");
}
