// tethrix-replay's --last and its reading of long tapes: --last prints
// exactly the full run's last lines (its last frame line, and "quit" when the
// game ends at the tape's last frame, or where it ended when that came
// earlier); usage errors are two lines in the GNU form, --version its name
// and version; a tape from a named pipe is checked as it runs, and a bad
// line there ends the run with status 2 after the frames before it; names
// are shown escaped; and a tape of a million lines takes no more memory
// than a short one, since it is read a line at a time.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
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

struct scratch_tape_t {
    char path[64] = "/tmp/tethrix-last-XXXXXX";
    explicit scratch_tape_t(const std::string& content)
    {
        const int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        FILE* file = fdopen(fd, "w");
        fwrite(content.data(), 1, content.size(), file);
        fclose(file);
    }
    ~scratch_tape_t()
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
    scratch_tape_t script(content);
    const run_t full = run_replay(script.path);
    const run_t last = run_replay(std::string("--last ") + script.path);
    ASSERT_EQ(full.status, 0);
    ASSERT_EQ(last.status, 0);
    ASSERT_NE(full.out.find("\nplay "), std::string::npos) << "the run should make sounds";
    EXPECT_EQ(last.out, last_line_of(full.out));
    EXPECT_EQ(last.out.rfind("frame 403 ", 0), 0u) << last.out;
}

// The last `count` lines of `text`.
std::string last_lines_of(const std::string& text, int count)
{
    size_t start = text.size() > 0 && text.back() == '\n' ? text.size() - 1 : text.size();
    for (int i = 0; i < count && start != std::string::npos && start > 0; ++i) {
        start = text.rfind('\n', start - 1);
    }
    return start == std::string::npos ? text : text.substr(start + 1);
}

TEST(ReplayLast, SaysWhereTheGameEnded)
{
    const std::string start = "0.016666668 -\n0.016666668 z\n0.016666668 -\n0.016666668 escape\n";
    // Ending at the tape's last frame, as every tape the game records
    // with Escape: the full run's last two lines, the line of the frame
    // before Escape and quit.
    scratch_tape_t at_end(start);
    const run_t full = run_replay(at_end.path);
    const run_t quit_at_end = run_replay(std::string("--last ") + at_end.path);
    EXPECT_EQ(quit_at_end.status, 0);
    EXPECT_EQ(quit_at_end.out.rfind("frame 3 mode ", 0), 0u) << quit_at_end.out;
    EXPECT_EQ(quit_at_end.out, last_lines_of(full.out, 2));
    EXPECT_EQ(quit_at_end.out.substr(quit_at_end.out.find('\n') + 1), "quit\n");
    // Escape in the only frame: quit alone, in both.
    scratch_tape_t only_escape("0.016666668 escape\n");
    EXPECT_EQ(run_replay(only_escape.path).out, "quit\n");
    EXPECT_EQ(run_replay(std::string("--last ") + only_escape.path).out, "quit\n");
    // Ending before it: where.
    scratch_tape_t early(start + "0.016666668 -\n0.016666668 -\n");
    const run_t quit_early = run_replay(std::string("--last ") + early.path);
    EXPECT_EQ(quit_early.status, 0);
    EXPECT_EQ(quit_early.out, "quit at frame 4, before the end of the script\n");
}

TEST(ReplayLast, UsageErrorsAreTwoLinesInTheGnuForm)
{
    scratch_tape_t script("0.016666668 -\n");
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
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
    const run_t version = run_replay("--version", true);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tethrix-replay " TETHRIX_VERSION "\n");
}

// A scratch directory for named pipes and odd names, removed with its files.
struct scratch_dir_t {
    char path[64] = "/tmp/tethrix-replay-dir-XXXXXX";
    scratch_dir_t()
    {
        EXPECT_NE(mkdtemp(path), nullptr);
    }
    std::string file(const std::string& name) const
    {
        return std::string(path) + "/" + name;
    }
    ~scratch_dir_t()
    {
        const std::string command = std::string("rm -rf '") + path + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
};

// Runs the driver on a named pipe that a child process fills with `content`
// (the driver cannot read it twice, so it checks each line as it runs).
run_t run_on_pipe(const scratch_dir_t& dir, const std::string& options, const std::string& content)
{
    const std::string pipe = dir.file("script.fifo");
    unlink(pipe.c_str());
    EXPECT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        FILE* out = fopen(pipe.c_str(), "w");
        if (out == nullptr) {
            _exit(1);
        }
        fwrite(content.data(), 1, content.size(), out);
        _exit(fclose(out) == 0 ? 0 : 1);
    }
    const run_t run = run_replay(options + " " + pipe, true);
    int status = 0;
    EXPECT_EQ(waitpid(writer, &status, 0), writer);
    return run;
}

TEST(ReplayPipe, ABadLineEndsTheRunWithStatusTwoAfterTheFramesBeforeIt)
{
    scratch_dir_t dir;
    std::string good;
    for (int i = 0; i < 61; ++i) {
        good += "0.016666666666666666 -\n";
    }
    const run_t whole = run_on_pipe(dir, "", good);
    EXPECT_EQ(whole.status, 0) << whole.out;
    EXPECT_EQ(last_line_of(whole.out).rfind("frame 61 ", 0), 0u) << last_line_of(whole.out);

    const run_t broken = run_on_pipe(dir, "", good + "0.01 jump\n" + good);
    EXPECT_EQ(broken.status, 2) << last_line_of(broken.out);
    // Standard error joins the output after the frames that ran.
    EXPECT_EQ(last_lines_of(broken.out, 2).rfind("frame 61 ", 0), 0u) << broken.out;
    EXPECT_EQ(last_line_of(broken.out), "tethrix-replay: " + dir.file("script.fifo") +
                                            ": line 62: unknown button in 'jump'\n");
    const run_t broken_last = run_on_pipe(dir, "--last", good + "0.01 jump\n");
    EXPECT_EQ(broken_last.status, 2) << broken_last.out;
}

TEST(ReplayNames, AScriptNameIsShownEscaped)
{
    scratch_dir_t dir;
    const std::string hostile = dir.file("\033]0;owned\a.script");
    FILE* file = fopen(hostile.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs("0.016666668 -\nnot-a-frame\n", file);
    fclose(file);
    const std::string missing = dir.file("\033[2Jmissing.script");
    const std::string shown_dir = std::string(dir.path) + "/";
    const struct {
        std::string path;
        std::string line;
    } cases[] = {
        {hostile,
         "tethrix-replay: " + shown_dir +
             "\\x1b]0;owned\\x07.script: line 2: expected DT and KEYS, got 'not-a-frame'\n"},
        {missing, "tethrix-replay: cannot open '" + shown_dir +
                      "\\x1b[2Jmissing.script': No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const run_t run = run_replay("'" + c.path + "'", true);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, c.line);
    }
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
    const long ALLOWED_KILOBYTES = 5 * 1024; // above the short tape's peak
    std::string short_content;
    for (int i = 0; i < 10; ++i) {
        short_content += "0.016666666666666666 right\n";
    }
    scratch_tape_t short_tape(short_content);
    char long_path[] = "/tmp/tethrix-long-XXXXXX";
    const int fd = mkstemp(long_path);
    ASSERT_GE(fd, 0);
    FILE* file = fdopen(fd, "w");
    for (long i = 0; i < LINES; ++i) {
        fputs(i % 2 == 0 ? "0.016666666666666666 right\n" : "0.016666666666666666 -\n", file);
    }
    fclose(file);
    const long short_peak = peak_kilobytes(short_tape.path);
    const long long_peak = peak_kilobytes(long_path);
    unlink(long_path);
    EXPECT_LE(long_peak, short_peak + ALLOWED_KILOBYTES)
        << "peak " << long_peak << " KiB for " << LINES << " lines, " << short_peak
        << " KiB for 10";
}

} // namespace
