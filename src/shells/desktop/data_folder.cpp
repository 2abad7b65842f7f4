// See data_folder.h.
#include "shells/desktop/data_folder.h"

#include "assets/loaders.h"
#include "files/utf8_names.h"
#include "shells/desktop/player_messages.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

namespace
{

constexpr size_t PATH_SIZE = 4096; // bytes, of a folder or a path in it

// "" for the current directory, or the program's folder with its separator.
char data_prefix[PATH_SIZE];

#ifdef _WIN32
// Windows has no tools/run.sh; the installer puts data beside the program.
const char* const DATA_ADVICE =
    "the pictures and sounds are missing: install Tethrix again, or keep the data folder "
    "beside tethrix.exe";
#else
const char* const DATA_ADVICE = "start the game with the installed command 'tethrix', or from "
                                "the top of its source tree (tools/run.sh)";
#endif

// The folder as a message names it: without its trailing separator.
const char* shown_folder(const char* folder, char* out, size_t out_size)
{
    snprintf(out, out_size, "%s", folder);
    size_t length = strlen(out);
    if (length > 1 && (out[length - 1] == '/' || out[length - 1] == '\\')) {
        out[length - 1] = '\0';
    }
    return out;
}

const char* in_data_folder(const char* path)
{
    if (data_prefix[0] == '\0') {
        return path;
    }
    static char joined[PATH_SIZE * 2];
    snprintf(joined, sizeof(joined), "%s%s", data_prefix, path);
    return joined;
}

} // namespace

void find_data_folder()
{
    data_prefix[0] = '\0';
    if (utf8_is_directory("data")) {
        return;
    }
    char* base = SDL_GetBasePath(); // UTF-8, with its separator; null when unknown
    if (base != nullptr) {
        char beside[PATH_SIZE + 8];
        snprintf(beside, sizeof(beside), "%sdata", base);
        if (strlen(base) < PATH_SIZE && utf8_is_directory(beside)) {
            snprintf(data_prefix, sizeof(data_prefix), "%s", base);
            SDL_free(base);
            return;
        }
    }
    static char directory[PATH_SIZE];
    if (!utf8_current_directory(directory, sizeof(directory))) {
        snprintf(directory, sizeof(directory), "the working directory");
    }
    char program_folder[PATH_SIZE];
    shown_folder(base != nullptr ? base : "(unknown)", program_folder, sizeof(program_folder));
    SDL_free(base);
    say_notice_once("tethrix: no data/ folder in %s, nor beside the program in %s: %s", directory,
                    program_folder, DATA_ADVICE);
}

loaded_image_t load_image_from_data_folder(const char* path)
{
    return load_image(in_data_folder(path));
}

loaded_sound_t load_sound_from_data_folder(const char* path)
{
    return load_sound(in_data_folder(path));
}
