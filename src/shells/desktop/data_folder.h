// Where the tethrix program finds the game's data/ folder: in the current
// directory first, as it always has, and when that holds none, beside the
// program itself (SDL_GetBasePath), so that a start from another folder or a
// shortcut without a start folder still has the real pictures and sounds.
// With neither, one notice says where it looked and how to start the game
// (shown in a dialog on Windows, player_messages.h), and the loaders then
// name each file they cannot read. Main thread: find_data_folder once before
// start-up, the two loaders (the services table's image and sound slots)
// whenever the game loads.
#pragma once

#include "api/platform_api.h"

// Decides the folder that the game's "data/..." paths are read from.
void find_data_folder();

// load_image and load_sound (assets/loaders.h) of the game's relative path
// taken in the folder that find_data_folder chose.
loaded_image_t load_image_from_data_folder(const char* path);
loaded_sound_t load_sound_from_data_folder(const char* path);
