// Tests of the image and sound loaders: the substitute picture's pixels,
// the failure lines on standard error, pictures up to and over the size cap,
// pictures whose data inflates past what their header needs, sample counts
// of unusual WAV files, and the game's committed data files.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "assets/loaders.h"
#include "assets/loadwav.h"
#include "tests/assets/wav_bytes.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

struct pixel_case_t {
    int row, column;
    u8 r, g, b, a;
};

static const u8* pixel_at(const u8* pixels, int row, int column)
{
    return pixels + (row * SUBSTITUTE_IMAGE_SIZE + column) * 4;
}

TEST(SubstituteImage, PixelsByRowAndColumn)
{
    const pixel_case_t cases[] = {
        {0, 0, 0, 0, 0, 255},      {0, 1, 0, 2, 2, 255},        {1, 0, 0, 2, 2, 255},
        {0, 63, 175, 2, 178, 255}, {63, 0, 175, 250, 175, 255}, {10, 20, 29, 59, 72, 255},
        {32, 1, 46, 103, 66, 255}, {63, 63, 0, 0, 0, 255},      {17, 17, 0, 0, 0, 255},
    };
    u8* pixels = generate_substitute_image();
    ASSERT_NE(pixels, nullptr);
    for (const pixel_case_t& c : cases) {
        const u8* p = pixel_at(pixels, c.row, c.column);
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}),
                  (std::vector<int>{c.r, c.g, c.b, c.a}))
            << "row " << c.row << " column " << c.column;
    }
    for (int i = 0; i < SUBSTITUTE_IMAGE_SIZE; ++i) {
        const u8* p = pixel_at(pixels, i, i);
        EXPECT_EQ(p[0] + p[1] + p[2], 0) << "the diagonal is black, row " << i;
    }
    for (int i = 0; i < SUBSTITUTE_IMAGE_SIZE * SUBSTITUTE_IMAGE_SIZE; ++i) {
        EXPECT_LE(std::max({pixels[4 * i], pixels[4 * i + 1], pixels[4 * i + 2]}), 250) << i;
        EXPECT_EQ(pixels[4 * i + 3], 255) << i;
    }
    free(pixels);
}

static std::vector<u8> png_bytes(int width, int height, int channels, const std::vector<u8>& pixels)
{
    std::vector<u8> out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            std::vector<u8>* bytes = static_cast<std::vector<u8>*>(context);
            bytes->insert(bytes->end(), static_cast<u8*>(data), static_cast<u8*>(data) + size);
        },
        &out, width, height, channels, pixels.data(), width * channels);
    return out;
}

TEST(LoadImage, FailuresPrintTwoLinesAndGiveTheSubstitute)
{
    scratch_dir_t dir;
    std::vector<u8> good = png_bytes(4, 4, 4, std::vector<u8>(64, 200));
    std::vector<u8> truncated(good.begin(), good.begin() + long(good.size() / 2));
    // One pixel wider than the decoder accepts.
    std::vector<u8> too_wide = png_bytes(8193, 1, 1, std::vector<u8>(8193, 7));

    struct failure_case_t {
        const char* name;
        std::string path;
        const char* reason; // nullptr: whatever the decoder says
    };
    const failure_case_t cases[] = {
        {"missing file", dir.path + "/heart.png", "can't fopen"},
        {"not a picture", dir.write("text.png", {'h', 'e', 'l', 'l', 'o', '\n'}),
         "unknown image type"},
        {"cut short", dir.write("cut.png", truncated), nullptr},
        {"over the size cap", dir.write("wide.png", too_wide), "too large"},
        // Found by the fuzzer: a second IDAT chunk claims 1.1 GB in a file of
        // 106 bytes, which once made the decoder ask for 2 GiB.
        {"a chunk past the end", "tests/fuzz/corpus/png/regress-idat-claims-past-end.png",
         "outofdata"},
        {"a directory", dir.path, "unknown image type"},
    };
    u8* substitute = generate_substitute_image();
    for (const failure_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStderr();
        loaded_image_t image = load_image(c.path.c_str());
        std::string err = testing::internal::GetCapturedStderr();
        std::string first = "Failed to load image: '" + c.path + "'\n   reason: ";
        if (c.reason != nullptr) {
            EXPECT_EQ(err, first + c.reason + "\n");
        } else {
            EXPECT_EQ(err.rfind(first, 0), 0u) << err;
            EXPECT_GT(err.size(), first.size() + 1) << err;
            EXPECT_EQ(err.find('\n', first.size()), err.size() - 1) << err;
        }
        ASSERT_EQ(image.width, 64);
        ASSERT_EQ(image.height, 64);
        ASSERT_NE(image.pixels, nullptr);
        EXPECT_EQ(memcmp(image.pixels, substitute, 64 * 64 * 4), 0);
        release_image(&image);
        EXPECT_EQ(image.pixels, nullptr);
    }
    free(substitute);
}

TEST(LoadImage, AnyPngBecomesRgbaTopRowFirst)
{
    // Three channels, three rows: red, green, blue from the top.
    std::vector<u8> rgb = {255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255};
    scratch_dir_t dir;
    std::string path = dir.write("rows.png", png_bytes(2, 3, 3, rgb));
    testing::internal::CaptureStderr();
    loaded_image_t image = load_image(path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 3);
    const u8 expected[] = {255, 0,   0, 255, 255, 0, 0,   255, 0, 255, 0,   255,
                           0,   255, 0, 255, 0,   0, 255, 255, 0, 0,   255, 255};
    EXPECT_EQ(memcmp(image.pixels, expected, sizeof(expected)), 0);
    release_image(&image);
}

// --- Pictures of zeros of any size, written here: a zlib stream of N zero
// bytes is one fixed-Huffman block (a literal zero, then matches of 258 bytes
// at distance 1, then literals), about 13 bits for every 258 bytes.

struct bit_writer_t {
    std::vector<u8> bytes;
    u32 bit_count = 0;

    void bit(u32 value)
    {
        if (bit_count % 8 == 0) {
            bytes.push_back(0);
        }
        bytes.back() |= u8((value & 1) << (bit_count % 8));
        bit_count += 1;
    }
    // A Huffman code goes out from its most significant bit.
    void code(u32 value, int length)
    {
        for (int i = length - 1; i >= 0; --i) {
            bit(value >> i);
        }
    }
};

static std::vector<u8> zlib_zeros(u64 size)
{
    constexpr u32 LITERAL_ZERO = 0x30; // fixed code of literal 0, 8 bits
    constexpr u32 LENGTH_258 = 0xC5;   // fixed code of length symbol 285, 8 bits
    constexpr u32 DISTANCE_1 = 0;      // fixed code of distance symbol 0, 5 bits
    constexpr u32 END_OF_BLOCK = 0;    // fixed code of symbol 256, 7 bits
    constexpr u64 MATCH = 258;         // bytes a longest match repeats
    bit_writer_t out;
    out.bytes = {0x78, 0x01}; // deflate, 32 KiB window, no dictionary
    out.bit_count = 16;
    out.bit(1); // the final block
    out.bit(1); // fixed Huffman codes (type 1, low bit first)
    out.bit(0);
    u64 left = size;
    if (left > 0) {
        out.code(LITERAL_ZERO, 8);
        left -= 1;
    }
    for (; left >= MATCH; left -= MATCH) {
        out.code(LENGTH_258, 8);
        out.code(DISTANCE_1, 5);
    }
    for (; left > 0; --left) {
        out.code(LITERAL_ZERO, 8);
    }
    out.code(END_OF_BLOCK, 7);
    const u32 adler = u32((size % 65521) << 16) | 1; // of zeros: the byte sum stays 1
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.bytes.push_back(u8(adler >> shift));
    }
    return out.bytes;
}

static u32 crc32_of(const u8* bytes, size_t size)
{
    u32 crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
        }
    }
    return ~crc;
}

static void put_be32(std::vector<u8>* out, u32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out->push_back(u8(value >> shift));
    }
}

static void put_chunk(std::vector<u8>* out, const char* type, const std::vector<u8>& data)
{
    put_be32(out, u32(data.size()));
    const size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    put_be32(out, crc32_of(out->data() + start, out->size() - start));
}

struct zero_picture_t {
    u32 width, height;
    u8 depth, colour_type; // colour type 6 is RGBA, 0 grey
    bool interlaced;
};

static u32 channels_of(u8 colour_type)
{
    return colour_type == 6 ? 4 : colour_type == 2 ? 3 : colour_type == 4 ? 2 : 1;
}

// The inflated bytes the picture holds: each row of each pass a filter byte
// and its pixels' bytes, the passes' pixels counted one by one.
static u64 picture_data_size(const zero_picture_t& p)
{
    const u64 bits = u64(channels_of(p.colour_type)) * p.depth;
    struct pass_t {
        u32 x, y, dx, dy;
    };
    const std::vector<pass_t> passes =
        p.interlaced ? std::vector<pass_t>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}
                     : std::vector<pass_t>{{0, 0, 1, 1}};
    u64 total = 0;
    for (const pass_t& pass : passes) {
        u64 columns = 0;
        u64 rows = 0;
        for (u64 x = pass.x; x < p.width; x += pass.dx) {
            columns += 1;
        }
        for (u64 y = pass.y; y < p.height; y += pass.dy) {
            rows += 1;
        }
        if (columns > 0) {
            total += rows * ((columns * bits + 7) / 8 + 1);
        }
    }
    return total;
}

// The picture, its compressed data inflating to `data_size` zero bytes.
static std::vector<u8> zero_png(const zero_picture_t& p, u64 data_size)
{
    std::vector<u8> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<u8> header;
    put_be32(&header, p.width);
    put_be32(&header, p.height);
    header.insert(header.end(), {p.depth, p.colour_type, 0, 0, u8(p.interlaced ? 1 : 0)});
    put_chunk(&out, "IHDR", header);
    put_chunk(&out, "IDAT", zlib_zeros(data_size));
    put_chunk(&out, "IEND", {});
    return out;
}

TEST(LoadImage, PicturesUpToTheSizeCapLoad)
{
    // 16 bits a channel, four channels, 4100 rows of 8192 pixels: more than
    // half of what the largest picture within the cap (8192 x 8192) needs,
    // so a block bound even half as large as that picture's would refuse it.
    // Interlaced pictures need a little more than their rows at once.
    const zero_picture_t cases[] = {
        {8192, 4100, 16, 6, false}, {1, 1, 8, 0, true},   {7, 5, 8, 0, true},
        {33, 17, 16, 6, true},      {13, 11, 1, 0, true}, {255, 3, 8, 6, true},
    };
    scratch_dir_t dir;
    for (const zero_picture_t& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " depth " << int(c.depth)
                                        << (c.interlaced ? " interlaced" : ""));
        std::string path = dir.write("zeros.png", zero_png(c, picture_data_size(c)));
        testing::internal::CaptureStderr();
        loaded_image_t image = load_image(path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(u32(image.width), c.width);
        ASSERT_EQ(u32(image.height), c.height);
        const size_t bytes = size_t(c.width) * c.height * 4;
        const u8 gray_alpha = c.colour_type == 6 ? 0 : 255; // grey comes opaque
        size_t wrong = 0;
        for (size_t i = 0; i < bytes; ++i) {
            wrong += image.pixels[i] != (i % 4 == 3 ? gray_alpha : 0);
        }
        EXPECT_EQ(wrong, 0u);
        release_image(&image);
        std::remove(path.c_str());
    }
}

TEST(LoadImage, DataPastWhatTheHeaderNeedsIsRefusedWithoutReservingIt)
{
    // A 3 x 2 picture whose data inflates to 256 MiB, and ones with a byte
    // more than they need.
    const zero_picture_t tiny = {3, 2, 8, 2, false};
    const zero_picture_t interlaced = {7, 5, 8, 0, true};
    struct case_t {
        const char* name;
        zero_picture_t picture;
        u64 data_size;
    };
    const case_t cases[] = {
        {"256 MiB behind a 3 x 2 header", tiny, u64(256) << 20},
        {"a byte more than needed", tiny, picture_data_size(tiny) + 1},
        {"interlaced, far more than needed", interlaced, 4096},
    };
    scratch_dir_t dir;
    u8* substitute = generate_substitute_image();
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.write("lies.png", zero_png(c.picture, c.data_size));
        testing::internal::CaptureStderr();
        loaded_image_t image = load_image(path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "Failed to load image: '" + path + "'\n   reason: output buffer limit\n");
        ASSERT_EQ(image.width, 64);
        ASSERT_EQ(image.height, 64);
        EXPECT_EQ(memcmp(image.pixels, substitute, 64 * 64 * 4), 0);
        release_image(&image);
    }
    free(substitute);

    // The refusal comes before the memory is taken: a child that loads the
    // 256 MiB one grows by far less than that.
    std::string path = dir.write("lies.png", zero_png(tiny, u64(256) << 20));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        freopen("/dev/null", "w", stderr);
        struct rusage before = {};
        getrusage(RUSAGE_SELF, &before);
        loaded_image_t image = load_image(path.c_str());
        struct rusage after = {};
        getrusage(RUSAGE_SELF, &after);
        constexpr long GROWTH_LIMIT_KB = 32 * 1024; // far below the 256 MiB
        _exit(image.width == 64 && after.ru_maxrss - before.ru_maxrss < GROWTH_LIMIT_KB ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child's peak memory grew by the picture's inflated data";
}

TEST(LoadSound, CountsSixteenBitSamplesWhateverTheHeaderSays)
{
    struct count_case_t {
        const char* name;
        std::vector<u8> bytes;
        u32 sample_count;
    };
    const count_case_t cases[] = {
        {"mono", wav_bytes(20), 10},
        {"odd byte count", wav_bytes(7), 3},
        {"stereo 44.1 kHz: left and right together", wav_bytes(40, 2, 44100), 20},
        {"one byte", wav_bytes(1), 0},
    };
    scratch_dir_t dir;
    for (const count_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.write("clip.wav", c.bytes);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        loaded_sound_t sound = load_sound(path.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(sound.sample_count, c.sample_count);
        ASSERT_NE(sound.samples, nullptr);
        EXPECT_EQ(memcmp(sound.samples, c.bytes.data() + 44, c.bytes.size() - 44), 0);
        // The whole block goes back (the sanitizer builds see a wrong address).
        release_sound(&sound);
        EXPECT_EQ(sound.samples, nullptr);
        EXPECT_EQ(sound.sample_count, 0u);
    }
}

TEST(LoadSound, FailuresGiveAnEmptyRecordAndOneLineAfterTheReaders)
{
    scratch_dir_t dir;
    std::string missing = dir.path + "/jump.wav";
    std::string bad = dir.write("bad.wav", std::vector<u8>(12, 0));
    struct failure_case_t {
        const char* name;
        std::string path;
        bool reader_line;
    };
    const failure_case_t cases[] = {
        {"missing: never opened, so no reader line", missing, false},
        {"rejected by the reader", bad, true},
    };
    for (const failure_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        errno = 0;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        loaded_sound_t sound = load_sound(c.path.c_str());
        fflush(stdout);
        std::string err = testing::internal::GetCapturedStderr();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(err, "Failed to load audio: '" + c.path + "'\n");
        EXPECT_EQ(out.find("ERR:") != std::string::npos, c.reader_line) << out;
        EXPECT_EQ(sound.sample_count, 0u);
        EXPECT_EQ(sound.samples, nullptr);
        release_sound(&sound); // an empty sound holds nothing to give back
    }
}

// The shipped files, from the source root where the tests run.
TEST(DataFiles, PicturesLoadAtTheirSizesWithTransparentSurroundings)
{
    struct picture_case_t {
        const char* path;
        int width, height;
        bool opaque; // the tile fills its square; the others stand free
    };
    const picture_case_t cases[] = {
        {"data/planet.png", 512, 256, false}, {"data/tile_01.png", 64, 64, true},
        {"data/heart.png", 64, 64, false},    {"data/heart_container.png", 64, 64, false},
        {"data/walker.png", 64, 64, false},
    };
    for (const picture_case_t& c : cases) {
        SCOPED_TRACE(c.path);
        testing::internal::CaptureStderr();
        loaded_image_t image = load_image(c.path);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        const u8* last = image.pixels + (size_t(c.width) * size_t(c.height) - 1) * 4;
        EXPECT_EQ(image.pixels[3], c.opaque ? 255 : 0) << "top-left corner";
        EXPECT_EQ(last[3], c.opaque ? 255 : 0) << "bottom-right corner";
        const u8* middle =
            image.pixels + (size_t(c.height / 2) * size_t(c.width) + size_t(c.width / 2)) * 4;
        EXPECT_GT(middle[3], 100) << "the centre is visible";
        free(image.pixels);
    }
}

TEST(DataFiles, HeartAndEmptyContainerDifferAtAGlance)
{
    loaded_image_t full = load_image("data/heart.png");
    loaded_image_t empty = load_image("data/heart_container.png");
    ASSERT_EQ(full.width * full.height, empty.width * empty.height);
    // Mean red against mean green over the visible pixels: red for the full
    // heart, grey and dark for the container.
    auto redness = [](const loaded_image_t& image) {
        double red = 0.0, green = 0.0;
        for (int i = 0; i < image.width * image.height; ++i) {
            const u8* p = image.pixels + 4 * i;
            red += p[0] * p[3];
            green += p[1] * p[3];
        }
        return red / (green + 1.0);
    };
    EXPECT_GT(redness(full), 3.0);
    EXPECT_LT(redness(empty), 1.5);
    free(full.pixels);
    free(empty.pixels);
}

TEST(DataFiles, SoundsAreShortLoudMonoClipsWithHeadroom)
{
    struct sound_case_t {
        const char* path;
        u32 sample_count;
    };
    const sound_case_t cases[] = {{"data/jump.wav", 8640}, {"data/pickup_heart.wav", 19200}};
    constexpr u32 rate = 48000; // Hz
    for (const sound_case_t& c : cases) {
        SCOPED_TRACE(c.path);
        loaded_sound_t sound = load_sound(c.path);
        ASSERT_EQ(sound.sample_count, c.sample_count);
        ASSERT_NE(sound.samples, nullptr);
        const wav_header_t* header = reinterpret_cast<const wav_header_t*>(
            reinterpret_cast<const u8*>(sound.samples) - WAV_HEADER_SIZE);
        EXPECT_EQ(header->num_channels, 1);
        EXPECT_EQ(header->sample_rate, rate);
        EXPECT_EQ(header->bits_per_sample, 16);
        EXPECT_GE(sound.sample_count, rate / 10);
        EXPECT_LE(sound.sample_count, rate / 2);
        int peak = 0;
        for (u32 i = 0; i < sound.sample_count; ++i) {
            peak = std::max(peak, std::abs(int(sound.samples[i])));
        }
        EXPECT_GT(peak, 32767 / 8) << "loud";
        EXPECT_LE(peak, 16383) << "two at once stay below full scale";
        EXPECT_EQ(sound.samples[0], 0) << "starts without a click";
        free(const_cast<wav_header_t*>(header));
    }
}
