// See utf8_names.h.
#include "files/utf8_names.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace
{

// A UTF-8 name as UTF-16 in `out`; false (errno EILSEQ or ENAMETOOLONG) when
// it cannot be converted.
bool to_wide(const char* text, wchar_t* out, int out_size)
{
    // The length -1 converts up to and including the terminating zero, so a successful `out` is
    // always terminated. Without MB_ERR_INVALID_CHARS, malformed bytes would be replaced instead
    // of refused.
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out, out_size) > 0) {
        return true;
    }
    errno = GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ENAMETOOLONG : EILSEQ;
    return false;
}

constexpr int WIDE_NAME_SIZE = 32768; // UTF-16 units, Windows' longest path
// Each call below that handles a path overwrites this buffer, so its contents must not be relied
// on across calls.
wchar_t wide_name[WIDE_NAME_SIZE];    // the name being converted, main thread only
// Separate from wide_name because utf8_fopen needs both converted strings at once.
wchar_t wide_mode[16];

} // namespace

void utf8_command_line(int* argc, char*** argv)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return;
    }
    // Kept for the whole run, like the C library's own argv.
    char** utf8 = static_cast<char**>(calloc(size_t(count) + 1, sizeof(char*)));
    if (utf8 == nullptr) {
        return;
    }
    // Fills `count` slots; the extra one from calloc stays null and ends argv. The caller's argc
    // and argv change only after every argument has converted.
    for (int i = 0; i < count; ++i) {
        // With no output buffer the call returns the bytes needed, zero included: "Läufer" gives
        // 8, as "ä" takes two.
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        utf8[i] = size > 0 ? static_cast<char*>(malloc(size_t(size))) : nullptr;
        if (utf8[i] == nullptr ||
            WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, utf8[i], size, nullptr, nullptr) <= 0) {
            return; // the C library's argv stays
        }
    }
    LocalFree(wide);
    *argc = count;
    *argv = utf8;
}

bool utf8_current_directory(char* out, size_t out_size)
{
    if (_wgetcwd(wide_name, WIDE_NAME_SIZE) == nullptr) {
        return false;
    }
    return WideCharToMultiByte(CP_UTF8, 0, wide_name, -1, out, int(out_size), nullptr, nullptr) > 0;
}

FILE* utf8_fopen(const char* path, const char* mode)
{
    // The path converts first; on failure errno keeps the value to_wide set.
    if (!to_wide(path, wide_name, WIDE_NAME_SIZE) ||
        !to_wide(mode, wide_mode, int(sizeof(wide_mode) / sizeof(wide_mode[0])))) {
        return nullptr;
    }
    return _wfopen(wide_name, wide_mode);
}

int utf8_open(const char* path, int flags, mode_t mode)
{
    if (!to_wide(path, wide_name, WIDE_NAME_SIZE)) {
        return -1;
    }
    // `mode` matters only when `flags` include O_CREAT.
    return _wopen(wide_name, flags, int(mode));
}

int utf8_remove(const char* path)
{
    if (!to_wide(path, wide_name, WIDE_NAME_SIZE)) {
        return -1;
    }
    return _wremove(wide_name);
}

bool utf8_is_directory(const char* path)
{
    if (!to_wide(path, wide_name, WIDE_NAME_SIZE)) {
        return false;
    }
    struct _stat64 status = {};
    return _wstat64(wide_name, &status) == 0 && (status.st_mode & _S_IFDIR) != 0;
}

#else

void utf8_command_line(int*, char***)
{}

bool utf8_current_directory(char* out, size_t out_size)
{
    // A buffer too small makes getcwd fail with ERANGE, so a shortened path is never reported as
    // success.
    return getcwd(out, out_size) != nullptr;
}

FILE* utf8_fopen(const char* path, const char* mode)
{
    return fopen(path, mode);
}

int utf8_open(const char* path, int flags, mode_t mode)
{
    return open(path, flags, mode);
}

int utf8_remove(const char* path)
{
    // unlink refuses directories, where C's remove would delete an empty one.
    return unlink(path);
}

bool utf8_is_directory(const char* path)
{
    struct stat status = {};
    // stat follows symbolic links, so a link to a directory counts; a missing name gives false.
    return stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

#endif
