// The asset generator remakes exactly the committed files: it is
// deterministic, and nobody changed a picture or a sound without it (or the
// generator without committing its output).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/assets/wav_bytes.h"

// Runs the generator as a child process with a scratch directory as its ROOT, then compares each
// listed output with the file at the same relative path under the working directory, so the test
// has to start in the source root. Both sides are read whole as raw bytes, and a file that cannot
// be opened reads as empty.
static std::vector<char> file_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(AssetsGenerator, RemakesTheCommittedFilesByteForByte)
{
    scratch_dir_t dir;
    const char* tool = TETHRIX_MAKE_ASSETS;
    char* const argv[] = {const_cast<char*>(tool), const_cast<char*>(dir.path.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, tool, nullptr, nullptr, argv, environ), 0) << tool;
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The exit status can be read only after a normal exit; the generator returns 1 when a
    // directory or file could not be written.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const char* files[] = {
        "data/planet.png",
        "data/tile_01.png",
        "data/heart.png",
        "data/heart_container.png",
        "data/walker.png",
        "data/jump.wav",
        "data/pickup_heart.wav",
        "tools/packaging/icons/tethrix-64.png",
        "tools/packaging/icons/tethrix-128.png",
        "tools/packaging/icons/tethrix-192.png",
        "tools/packaging/icons/tethrix-256.png",
        "tools/packaging/icons/tethrix-512.png",
    };
    for (const char* file : files) {
        std::vector<char> made = file_bytes(dir.path + "/" + file);
        std::vector<char> committed = file_bytes(file);
        // Two unreadable files would compare equal as empty vectors, so the match below counts
        // only with this check.
        EXPECT_FALSE(made.empty()) << file;
        EXPECT_TRUE(made == committed) << file << " differs from the generator's output: "
                                       << "rerun tethrix-make-assets in the source root";
    }
}
