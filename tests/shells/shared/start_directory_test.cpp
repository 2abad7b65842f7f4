// Where relative tape names are meant: joined to TETHRIX_START_DIRECTORY when
// the installed command set it, left alone otherwise.
#include "shells/shared/start_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

TEST(StartDirectory, RelativeNamesAreTakenFromIt)
{
    struct start_case_t {
        const char* start; // nullptr: unset
        const char* path;
        const char* expected;
    };
    const start_case_t cases[] = {
        {"/home/player", "run.tape", "/home/player/run.tape"},
        {"/home/player", "tapes/run one.tape", "/home/player/tapes/run one.tape"},
        {"/home/player", "/tmp/run.tape", "/tmp/run.tape"},
        {"/home/player", "", ""},
        {"", "run.tape", "run.tape"},
        {nullptr, "run.tape", "run.tape"},
    };
    for (const start_case_t& c : cases) {
        if (c.start != nullptr) {
            setenv("TETHRIX_START_DIRECTORY", c.start, 1);
        } else {
            unsetenv("TETHRIX_START_DIRECTORY");
        }
        const char* joined = path_from_start_directory(c.path);
        EXPECT_EQ(std::string(joined), c.expected)
            << (c.start ? c.start : "(unset)") << " + " << c.path;
        // A program keeps the joined name to its end; the test gives it back.
        if (joined != c.path) {
            free(const_cast<char*>(joined));
        }
    }
    unsetenv("TETHRIX_START_DIRECTORY");
}

} // namespace
