// tethrix-replay's --last and its reading of long scripts: --last prints
// exactly the full run's last frame line (and "quit" when the game ends at
// the script's last frame, or where it ended when that came earlier); usage
// errors are two lines in the GNU form; and a script of a million lines takes
// no more memory than a short one, since it is read a line at a time.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

struct run_t {
    int status;
    std::string out;
};

// Runs the driver through the shell with `arguments`; standard error joins
// the output only when asked.
run_t run_replay(const std::string& arguments, bool with_errors = false)
{
    const std::string command =
        std::string(TETHRIX_REPLAY) + " " + arguments + (with_errors ? " 2>&1" : " 2>/dev/null");
    FILE* output = popen(command.c_str(), "r");
    EXPECT_NE(output, nullptr);
    run_t run = {};
    char buffer[4096];
    size_t got = 0;
    while (output != nullptr && (got = fread(buffer, 1, sizeof(buffer), output)) > 0) {
        run.out.append(buffer, got);
    }
    const int status = output != nullptr ? pclose(output) : -1;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string last_line_of(const std::string& text)
{
    const size_t end = text.size() > 0 && text.back() == '\n' ? text.size() - 1 : text.size();
    const size_t start = text.rfind('\n', end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start + 1)) + "\n";
}

struct scratch_script_t {
    char path[64] = "/tmp/tethrix-last-XXXXXX";
    explicit scratch_script_t(const std::string& content)
    {
        const int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        FILE* file = fdopen(fd, "w");
        fwrite(content.data(), 1, content.size(), file);
        fclose(file);
    }
    ~scratch_script_t()
    {
        unlink(path);
    }
};

TEST(ReplayLast, PrintsTheLastLineOfTheFullRun)
{
    // Title, start, a walk with jumps and the hook: many frames, sounds.
    std::string content = "0.016666668 -\n0.016666668 z\n0.016666668 -\n";
    for (int i = 0; i < 400; ++i) {
        content += i % 50 < 25 ? "0.016666668 right" : "0.017 left,x";
        content += i % 7 == 0 ? ",z\n" : "\n";
    }
    scratch_script_t script(content);
    const run_t full = run_replay(script.path);
    const run_t last = run_replay(std::string("--last ") + script.path);
    ASSERT_EQ(full.status, 0);
    ASSERT_EQ(last.status, 0);
    ASSERT_NE(full.out.find("\nplay "), std::string::npos) << "the run should make sounds";
    EXPECT_EQ(last.out, last_line_of(full.out));
    EXPECT_EQ(last.out.rfind("frame 403 ", 0), 0u) << last.out;
}

TEST(ReplayLast, SaysWhereTheGameEnded)
{
    const std::string start = "0.016666668 -\n0.016666668 z\n0.016666668 -\n0.016666668 escape\n";
    // Ending at the script's last frame: that frame's line, then quit.
    scratch_script_t at_end(start);
    const run_t quit_at_end = run_replay(std::string("--last ") + at_end.path);
    EXPECT_EQ(quit_at_end.status, 0);
    EXPECT_EQ(quit_at_end.out.rfind("frame 4 mode ", 0), 0u) << quit_at_end.out;
    EXPECT_EQ(quit_at_end.out.substr(quit_at_end.out.find('\n') + 1), "quit\n");
    // Ending before it: where.
    scratch_script_t early(start + "0.016666668 -\n0.016666668 -\n");
    const run_t quit_early = run_replay(std::string("--last ") + early.path);
    EXPECT_EQ(quit_early.status, 0);
    EXPECT_EQ(quit_early.out, "quit at frame 4, before the end of the script\n");
}

TEST(ReplayLast, UsageErrorsAreTwoLinesInTheGnuForm)
{
    scratch_script_t script("0.016666668 -\n");
    const std::string TRY = "Try 'tethrix-replay --help' for more information.\n";
    const struct {
        std::string arguments;
        std::string first_line;
    } cases[] = {
        {"--bogus " + std::string(script.path), "tethrix-replay: unrecognized option '--bogus'\n"},
        {"", "tethrix-replay: no SCRIPT given\n"},
        {std::string(script.path) + " " + script.path, "tethrix-replay: one SCRIPT only\n"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.arguments);
        const run_t run = run_replay(bad.arguments, true);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, bad.first_line + TRY);
    }
    const run_t help = run_replay("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: tethrix-replay [--last] SCRIPT\n", 0), 0u) << help.out;
}

// The driver's peak resident memory (KiB) on `path`, with --last.
long peak_kilobytes(const char* path)
{
    const pid_t child = fork();
    if (child == 0) {
        if (freopen("/dev/null", "w", stdout) == nullptr ||
            freopen("/dev/null", "w", stderr) == nullptr) {
            _exit(126);
        }
        execl(TETHRIX_REPLAY, TETHRIX_REPLAY, "--last", path, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    EXPECT_EQ(wait4(child, &status, 0, &usage), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return usage.ru_maxrss;
}

TEST(ReplayLast, AMillionLinesTakeNoMoreMemoryThanTen)
{
    const long LINES = 1000000;
    const long ALLOWED_KILOBYTES = 5 * 1024; // above the short script's peak
    std::string short_content;
    for (int i = 0; i < 10; ++i) {
        short_content += "0.016666666666666666 right\n";
    }
    scratch_script_t short_script(short_content);
    char long_path[] = "/tmp/tethrix-long-XXXXXX";
    const int fd = mkstemp(long_path);
    ASSERT_GE(fd, 0);
    FILE* file = fdopen(fd, "w");
    for (long i = 0; i < LINES; ++i) {
        fputs(i % 2 == 0 ? "0.016666666666666666 right\n" : "0.016666666666666666 -\n", file);
    }
    fclose(file);
    const long short_peak = peak_kilobytes(short_script.path);
    const long long_peak = peak_kilobytes(long_path);
    unlink(long_path);
    EXPECT_LE(long_peak, short_peak + ALLOWED_KILOBYTES)
        << "peak " << long_peak << " KiB for " << LINES << " lines, " << short_peak
        << " KiB for 10";
}

} // namespace
