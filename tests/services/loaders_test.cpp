// Tests of the image and sound loaders: the substitute picture's pixels,
// the failure lines on standard error, pictures over the size cap, sample
// counts of unusual WAV files, and the game's committed data files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/loadwav.h"
#include "services/loaders.h"
#include "tests/audio/wav_bytes.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

// Exercises the image and sound loaders on generated files, damaged files and the game's own data.
// PNG bytes come from the stb writer and WAV bytes from wav_bytes; both are written to a scratch
// directory and loaded back by path. A failed picture load must give the same pixels as
// generate_substitute_image, while a failed sound load gives a null pointer and a zero count. Many
// cases capture standard error around the load, because the messages, or their absence, are part
// of what is checked.
struct pixel_case_t {
    int row, column;
    u8 r, g, b, a;
};

static const u8* pixel_at(const u8* pixels, int row, int column)
{
    // Four bytes per pixel, rows packed without padding: row 1, column 0 starts at (1 * 64 + 0) *
    // 4 = byte 256.
    return pixels + (row * SUBSTITUTE_IMAGE_SIZE + column) * 4;
}

TEST(SubstituteImage, PixelsByRowAndColumn)
{
    // The pairs (0, 63) and (63, 0) differ in green and blue, so a generator that swaps row and
    // column is caught; (0, 1) and (1, 0) alone would not show it.
    const pixel_case_t cases[] = {
        {0, 0, 0, 0, 0, 255},      {0, 1, 0, 2, 2, 255},        {1, 0, 0, 2, 2, 255},
        {0, 63, 175, 2, 178, 255}, {63, 0, 175, 250, 175, 255}, {10, 20, 29, 59, 72, 255},
        {32, 1, 46, 103, 66, 255}, {63, 63, 0, 0, 0, 255},      {17, 17, 0, 0, 0, 255},
    };
    u8* pixels = generate_substitute_image();
    ASSERT_NE(pixels, nullptr);
    for (const pixel_case_t& c : cases) {
        const u8* p = pixel_at(pixels, c.row, c.column);
        // Comparing vectors of int makes a failure print the four channels together as numbers; u8
        // values would print as characters.
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}),
                  (std::vector<int>{c.r, c.g, c.b, c.a}))
            << "row " << c.row << " column " << c.column;
    }
    for (int i = 0; i < SUBSTITUTE_IMAGE_SIZE; ++i) {
        const u8* p = pixel_at(pixels, i, i);
        EXPECT_EQ(p[0] + p[1] + p[2], 0) << "the diagonal is black, row " << i;
    }
    for (int i = 0; i < SUBSTITUTE_IMAGE_SIZE * SUBSTITUTE_IMAGE_SIZE; ++i) {
        // The bound is reached: row 63, column 0 has green 250.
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
            // Appending keeps the picture whole however many pieces the writer delivers it in.
            bytes->insert(bytes->end(), static_cast<u8*>(data), static_cast<u8*>(data) + size);
        },
        &out, width, height, channels, pixels.data(), width * channels);
    return out;
}

TEST(LoadImage, FailuresPrintTwoLinesAndGiveTheSubstitute)
{
    scratch_dir_t dir;
    std::vector<u8> good = png_bytes(4, 4, 4, std::vector<u8>(64, 200));
    // Half the file still holds the PNG signature, so it is recognised as a PNG and the failure
    // comes later, while its contents are read.
    std::vector<u8> truncated(good.begin(), good.begin() + long(good.size() / 2));
    // One pixel wider than the decoder accepts.
    std::vector<u8> too_wide = png_bytes(8193, 1, 1, std::vector<u8>(8193, 7));

    struct failure_case_t {
        const char* name;
        std::string path;
        const char* reason; // nullptr: whatever the decoder says
    };
    // The directory is expected to get past the open and then yield no picture, so its reason is
    // the one for an unknown type and not the one for a missing file.
    const failure_case_t cases[] = {
        {"missing file", dir.path + "/heart.png", "can't fopen"},
        {"not a picture", dir.write("text.png", {'h', 'e', 'l', 'l', 'o', '\n'}),
         "unknown image type"},
        {"cut short", dir.write("cut.png", truncated), nullptr},
        {"over the size cap", dir.write("wide.png", too_wide), "too large"},
        // Found by the fuzzer: a second IDAT chunk claims 1.1 GB in a file of
        // 106 bytes, which once made the decoder ask for 2 GiB.
        {"a chunk past the end", "fuzz/corpus/png/regress-idat-claims-past-end.png",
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
            // Searching backwards from position 0 can match only at the start, so this is a
            // starts-with test.
            EXPECT_EQ(err.rfind(first, 0), 0u) << err;
            // The extra 1 is the closing newline; anything beyond it means that the reason is not
            // empty.
            EXPECT_GT(err.size(), first.size() + 1) << err;
            // The first newline after the prefix must be the last character, which keeps the
            // reason to one line.
            EXPECT_EQ(err.find('\n', first.size()), err.size() - 1) << err;
        }
        // The size is asserted before the pixels are compared, since memcmp reads 64 * 64 * 4 =
        // 16384 bytes.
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
    // The 18 input bytes become 24: each of the six pixels gains an alpha of 255, and the rows
    // keep their order.
    const u8 expected[] = {255, 0,   0, 255, 255, 0, 0,   255, 0, 255, 0,   255,
                           0,   255, 0, 255, 0,   0, 255, 255, 0, 0,   255, 255};
    EXPECT_EQ(memcmp(image.pixels, expected, sizeof(expected)), 0);
    release_image(&image);
}

TEST(LoadSound, CountsSixteenBitSamplesWhateverTheHeaderSays)
{
    struct count_case_t {
        const char* name;
        std::vector<u8> bytes;
        u32 sample_count;
    };
    // The count is the data bytes divided by two, rounded down: 7 bytes give 3 and 1 byte gives 0.
    // Channels are not divided out, so 40 stereo bytes give 20 samples, which is 10 left and right
    // pairs.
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
        // Holds for the one-byte file too: a clip with zero samples still has a block, and the
        // null pointer is kept for failed loads.
        ASSERT_NE(sound.samples, nullptr);
        // The data starts after the 44 header bytes. The comparison runs over all the data bytes,
        // so an odd last byte must be kept although no sample counts it.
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
    // Twelve zero bytes are shorter than a WAV header and carry no RIFF tag.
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
        // Pushes the reader's buffered text out while standard output is still captured.
        fflush(stdout);
        std::string err = testing::internal::GetCapturedStderr();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(err, "Failed to load audio: '" + c.path + "'\n");
        // Compares two truth values, so the case also fails if the reader prints an error for a
        // file that was never opened.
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
        // This check tells a real load from a failed one: the substitute is also 64 by 64, so for
        // most of these pictures the size checks alone would accept it.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, c.height);
        // Start of the last pixel; for a 64 by 64 picture that is (4096 - 1) * 4 = 16380, with
        // alpha three bytes further on.
        const u8* last = image.pixels + (size_t(c.width) * size_t(c.height) - 1) * 4;
        EXPECT_EQ(image.pixels[3], c.opaque ? 255 : 0) << "top-left corner";
        EXPECT_EQ(last[3], c.opaque ? 255 : 0) << "bottom-right corner";
        // Row height / 2, column width / 2: for the planet (128 * 512 + 256) * 4 = 263168.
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
            // Weighting by alpha leaves fully transparent pixels out of the sum, whatever colour
            // they store.
            red += p[0] * p[3];
            green += p[1] * p[3];
        }
        // The added 1.0 keeps the division defined when no visible pixel has any green. A grey
        // picture comes out near 1, below the container's limit of 1.5.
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
        // The samples sit directly behind the header in one block, so stepping back
        // WAV_HEADER_SIZE bytes reaches both the header fields and the address that must be freed.
        const wav_header_t* header = reinterpret_cast<const wav_header_t*>(
            reinterpret_cast<const u8*>(sound.samples) - WAV_HEADER_SIZE);
        EXPECT_EQ(header->num_channels, 1);
        EXPECT_EQ(header->sample_rate, rate);
        EXPECT_EQ(header->bits_per_sample, 16);
        // The limits are 4800 and 24000 samples, a tenth and a half of a second; the clips' 8640
        // and 19200 last 0.18 s and 0.4 s.
        EXPECT_GE(sound.sample_count, rate / 10);
        EXPECT_LE(sound.sample_count, rate / 2);
        int peak = 0;
        for (u32 i = 0; i < sound.sample_count; ++i) {
            // Widening to int first matters for -32768, whose absolute value does not fit in 16
            // bits.
            peak = std::max(peak, std::abs(int(sound.samples[i])));
        }
        EXPECT_GT(peak, 32767 / 8) << "loud";
        // Two peaks of 16383 add up to 32766, just inside the 16-bit maximum of 32767.
        EXPECT_LE(peak, 16383) << "two at once stay below full scale";
        EXPECT_EQ(sound.samples[0], 0) << "starts without a click";
        // Frees from the header, because sound.samples points inside the block and is not an
        // address free accepts.
        free(const_cast<wav_header_t*>(header));
    }
}
