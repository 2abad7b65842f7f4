// The level picture: drawn in-process with plain-colour pictures so every
// pixel can be told apart, and the tool run as a developer runs it, its PNG
// read back with the game's own loader.
#include "tools/programs/level_picture/level_picture.h"

#include "assets/loaders.h"
#include "game/level.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Checks the level drawing in two ways: in-process, where solid-colour pictures let a sampled
// pixel tell what was drawn there, and through the built tool, whose PNG must equal an in-process
// render of the same data files. The fixture gives its tests a freshly generated level and a
// cleared pixel buffer, and world positions reach that buffer through the renderer's own column
// and row functions. Data paths are relative, so the working directory must hold data/.
extern char** environ;

namespace
{

struct rgb_t {
    u8 r, g, b;
    bool operator==(const rgb_t& o) const
    {
        return r == o.r && g == o.g && b == o.b;
    }
};

const rgb_t TILE = {0, 0, 255};
const rgb_t HEART = {255, 0, 255};
const rgb_t WALKER = {0, 255, 0};

struct plain_picture_t {
    u8 pixels[4 * 4 * 4];
    loaded_image_t image;
};

void fill(plain_picture_t* p, rgb_t c)
{
    for (i32 i = 0; i < 16; ++i) {
        p->pixels[i * 4 + 0] = c.r;
        p->pixels[i * 4 + 1] = c.g;
        p->pixels[i * 4 + 2] = c.b;
        // Full alpha makes the renderer's blend replace what lies below, so colours can be
        // compared exactly.
        p->pixels[i * 4 + 3] = 255;
    }
    // The image points into this same struct: a copy of the struct would still refer to the
    // original's pixels, which must outlive the render.
    p->image = loaded_image_t{4, 4, p->pixels};
}

rgb_t pixel_at(const u8* pixels, i32 column, i32 row)
{
    const u8* p = pixels + (size_t(row) * LEVEL_PICTURE_WIDTH + size_t(column)) * 4;
    return rgb_t{p[0], p[1], p[2]};
}

rgb_t world_pixel(const u8* pixels, f32 x, f32 y)
{
    return pixel_at(pixels, level_picture_column(x), level_picture_row(y));
}

struct LevelPicture : ::testing::Test {
    game_state_t* state = nullptr;
    std::vector<u8> pixels;

    void SetUp() override
    {
        // Zeroed as in the tool's main, so generate_level starts from the same state in both.
        state = static_cast<game_state_t*>(calloc(1, sizeof(game_state_t)));
        ASSERT_NE(state, nullptr);
        generate_level(state);
        pixels.assign(size_t(LEVEL_PICTURE_WIDTH) * LEVEL_PICTURE_HEIGHT * 4, 0);
    }
    void TearDown() override
    {
        free(state);
    }
};

i32 run_tool(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    std::string program = LEVEL_PICTURE_TOOL;
    argv.push_back(program.data());
    // The argument array needs writable strings; `copies` must not change once its pointers are
    // taken.
    std::vector<std::string> copies = args;
    for (std::string& a : copies) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        // No exit status is negative, so -1 marks a failed spawn or, below, a child that did not
        // exit normally.
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST_F(LevelPicture, EveryCellShowsWhetherItIsSolidAndEveryPickupIsMarked)
{
    plain_picture_t tile, heart, walker;
    fill(&tile, TILE);
    fill(&heart, HEART);
    fill(&walker, WALKER);
    const level_pictures_t pictures = {tile.image, heart.image, walker.image};
    render_level_picture(state, &pictures, pixels.data());

    i32 hearts = 0, walkers = 0;
    for (u32 k = 0; k < state->entity_count; ++k) {
        const entity_t& e = state->entities[k];
        // An entity's position is the middle of its box's bottom edge, so half the height up is
        // the box's centre.
        const rgb_t middle =
            world_pixel(pixels.data(), e.position.x, e.position.y + e.size.y * 0.5f);
        if (e.type == ENTITY_HEART) {
            ++hearts;
            EXPECT_EQ(middle, HEART) << "heart " << k;
        } else if (e.type == ENTITY_WALKER) {
            ++walkers;
            EXPECT_EQ(middle, WALKER) << "walker " << k;
        }
    }
    EXPECT_EQ(hearts, 12);
    EXPECT_EQ(walkers, 38);

    // A cell's middle shows the tile picture exactly when the cell is solid
    // (a pickup's mark may stand over either).
    i32 solid = 0;
    for (i32 row = 0; row < WORLD_ROWS; ++row) {
        for (i32 column = 0; column < WORLD_COLUMNS; ++column) {
            // Sampling the middle avoids the neighbours' overhang: 0.07 units is about 1 pixel,
            // while the middle lies 8 pixels in.
            const rgb_t c = world_pixel(pixels.data(), f32(column) + 0.5f, f32(row) + 0.5f);
            if (c == HEART || c == WALKER) {
                continue;
            }
            const bool is_solid = world_tile(state, row, column) != 0;
            solid += is_solid;
            EXPECT_EQ(c == TILE, is_solid) << "row " << row << " column " << column;
        }
    }
    EXPECT_GT(solid, 900); // 966 in all, a few under marks

    // The bottom row of the picture is the world's floor.
    EXPECT_EQ(pixel_at(pixels.data(), LEVEL_PICTURE_WIDTH / 2, LEVEL_PICTURE_HEIGHT - 1), TILE);

    // Every room's number stands in the margin beside it, in red.
    for (i32 room = 0; room < ROOM_COUNT; ++room) {
        i32 red = 0;
        // Image rows grow downwards, so the room's upper edge gives the smaller row; `bottom` is
        // exclusive.
        const i32 top = level_picture_row(f32((room + 1) * ROOM_SIZE));
        const i32 bottom = level_picture_row(f32(room * ROOM_SIZE));
        for (i32 row = top; row < bottom; ++row) {
            for (i32 column = 0; column < LEVEL_PICTURE_MARGIN; ++column) {
                const rgb_t c = pixel_at(pixels.data(), column, row);
                // Counts only nearly full strokes: half coverage over the margin's red of 10 gives
                // 133, which is left out.
                red += c.r > 200 && c.g < 50 && c.b < 50;
            }
        }
        EXPECT_GT(red, 20) << "room " << room;
    }
}

TEST_F(LevelPicture, ToolWritesThePictureOfTheDataFiles)
{
    char dir_template[] = "/tmp/level_picture_XXXXXX";
    // mkdtemp writes the final name into the array, which later serves as the path to remove.
    ASSERT_NE(mkdtemp(dir_template), nullptr);
    const std::string output = std::string(dir_template) + "/level.png";

    ASSERT_EQ(run_tool({output}), 0);
    loaded_image_t written = load_image(output.c_str());
    ASSERT_EQ(written.width, LEVEL_PICTURE_WIDTH);
    ASSERT_EQ(written.height, LEVEL_PICTURE_HEIGHT);

    const level_pictures_t pictures = {load_image("data/tile_01.png"), load_image("data/heart.png"),
                                       load_image("data/walker.png")};
    render_level_picture(state, &pictures, pixels.data());
    // The size checks above must come first, since this reads a whole picture's bytes from both
    // buffers.
    EXPECT_EQ(memcmp(written.pixels, pixels.data(), pixels.size()), 0);

    // rmdir removes only an empty directory, so the file goes first.
    unlink(output.c_str());
    rmdir(dir_template);
    free(written.pixels);
    free(pictures.tile.pixels);
    free(pictures.heart.pixels);
    free(pictures.walker.pixels);
}

TEST(LevelPictureTool, ReportsAWrongCommandLineAndAFileItCannotWrite)
{
    // The tool wants exactly one argument; none and two both give its usage status.
    EXPECT_EQ(run_tool({}), 2);
    EXPECT_EQ(run_tool({"a.png", "b.png"}), 2);
    EXPECT_EQ(run_tool({"/nonexistent-dir/level.png"}), 1);
}
