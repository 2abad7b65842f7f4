// Where relative tape names are meant: joined to TETHRIX_START_DIRECTORY when
// the installed command set it, left alone otherwise.
#include "tape/start_directory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// Sets or clears the variable for each row and compares what path_from_start_directory makes of
// the row's path. Absolute and empty paths are expected back unchanged, and an empty variable
// counts like an unset one.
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
        EXPECT_EQ(std::string(path_from_start_directory(c.path)), c.expected)
            << (c.start ? c.start : "(unset)") << " + " << c.path;
    }
    // The environment belongs to the whole process, so a value left behind would reach tests that
    // run later.
    unsetenv("TETHRIX_START_DIRECTORY");
}

} // namespace
