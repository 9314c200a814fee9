/*
 * Feeds the BMP and TGA readers files built from layouts and checks what comes back: pixels and
 * sizes for an accepted image, a null buffer and a reason for a refused one. Each file is written
 * into a temporary folder and read through one function pointer type, so that a single table can
 * hold cases for both formats. Tiny images are compared byte by byte, the others by their first
 * and last pixel. The helpers work out where a pixel lies in the file and in the result, as the
 * row lengths of the two can differ.
 */
#include "media/texture_manager.h"
#include "tests/media/image_fixtures.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Reader = std::unique_ptr<unsigned char[]> (*)(const char*, int*, int*, int*, std::string*,
                                                    int);

// What a reader hands back. A null buffer is how the tests tell a refusal from an image, so check
// it before touching the pixels.
struct Image {
    std::unique_ptr<unsigned char[]> pixels;
    int width = 0;
    int height = 0;
    int channels = 0;
};

// Passes null for the reason, so refusals are also tried with nowhere to put one, and kLargestSide
// as the limit. EachRefusalSaysWhy calls the readers directly because it needs to choose both.
Image Read(Reader reader, const std::string& path) {
    Image image;
    image.pixels = reader(path.c_str(), &image.width, &image.height, &image.channels, nullptr,
                          TextureManager::kLargestSide);
    return image;
}

// Takes ints because a value such as 0xAA in a braced list of char would be a narrowing error
// where char is signed.
std::string Chars(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// Widens the bytes to int so that a mismatch prints as numbers. The image must hold at least count
// bytes, since the buffer does not carry its own size.
std::vector<int> FirstBytes(const Image& image, std::size_t count) {
    return std::vector<int>(image.pixels.get(), image.pixels.get() + count);
}

// Whole buffers for tiny images, written out by hand: the colour swap, the row padding and
// the alpha bytes are all visible in them.
TEST(ImageReaders, ReturnRedFirstPixelsInPaddedRows) {
    struct Case {
        const char* what;
        Reader reader;
        std::string file;
        int width, height, channels;
        std::vector<int> expected;
    };
    // Stored pixels are blue, green, red, so 1, 2, 3 come back as 3, 2, 1. Two 24-bit pixels take
    // 6 bytes and a row that is read takes 8. A BMP already stores the filler, and its AA and BB
    // come back untouched; a TGA stores none, and its rows come back with two zeros added. Alpha,
    // the fourth byte, keeps its place.
    std::vector<Case> cases = {
        {"24-bit BMP 4 x 2",
         TextureManager::ReadBmp,
         BmpFile({}, Chars({1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                            13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24})),
         4,
         2,
         3,
         {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16, 21, 20, 19, 24, 23, 22}},
        {"2-pixel-wide BMP keeps its row filler",
         TextureManager::ReadBmp,
         BmpFile({"BM", 2, 2},
                 Chars({1, 2, 3, 4, 5, 6, 0xAA, 0xBB, 7, 8, 9, 10, 11, 12, 0xCC, 0xDD})),
         2,
         2,
         3,
         {3, 2, 1, 6, 5, 4, 0xAA, 0xBB, 9, 8, 7, 12, 11, 10, 0xCC, 0xDD}},
        {"32-bit TGA keeps its alpha",
         TextureManager::ReadTga,
         TgaFile({"", 0, 2, 2, 2, 32},
                 Chars({1, 2, 3, 40, 4, 5, 6, 50, 7, 8, 9, 60, 10, 11, 12, 70})),
         2,
         2,
         4,
         {3, 2, 1, 40, 6, 5, 4, 50, 9, 8, 7, 60, 12, 11, 10, 70}},
        {"2-pixel-wide 24-bit TGA gets padded rows",
         TextureManager::ReadTga,
         TgaFile({"", 0, 2, 2, 2, 24}, Chars({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})),
         2,
         2,
         3,
         {3, 2, 1, 6, 5, 4, 0, 0, 9, 8, 7, 12, 11, 10, 0, 0}},
    };
    TempFolder tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image = Read(c.reader, tmp.Write("image", c.file));
        // Ends the test on a refusal, as the byte comparison below would otherwise read through a
        // null pointer.
        ASSERT_NE(image.pixels, nullptr);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.channels, c.channels);
        EXPECT_EQ(FirstBytes(image, c.expected.size()), c.expected);
    }
}

// The first and last pixel of an accepted image must be the file's first and last pixel,
// blue and red exchanged: a read from the wrong offset or a skipped field shows in both.
void ExpectEndPixelsSwapped(const Image& image, const std::string& stored,
                            std::uint64_t storedRowBytes) {
    // Rows in the result are padded to four bytes, while those in the file may not be, so the last
    // pixel needs two offsets. For a 24-bit TGA of 2 x 2 it starts at 6 + 3 = 9 in the file's
    // pixels and at 8 + 3 = 11 in the result.
    std::uint64_t rowBytes = (static_cast<std::uint64_t>(image.width) * image.channels + 3) / 4 * 4;
    std::uint64_t lastStored =
        (image.height - 1) * storedRowBytes + (image.width - 1) * image.channels;
    std::uint64_t lastRead = (image.height - 1) * rowBytes + (image.width - 1) * image.channels;
    // Each pair is an offset in the result and the offset of the same pixel in the stored bytes.
    for (auto [read, from] :
         {std::pair{std::uint64_t{0}, std::uint64_t{0}}, {lastRead, lastStored}}) {
        for (int channel = 0; channel < image.channels; ++channel) {
            // Channels 0, 1 and 2 come from stored bytes 2, 1 and 0; alpha, at 3, is not moved.
            int source = channel < 3 ? 2 - channel : channel;
            // Without the cast, a stored byte of 200 would compare as -56 where char is signed.
            EXPECT_EQ(image.pixels[read + channel],
                      static_cast<unsigned char>(stored[from + source]))
                << "byte " << read + channel;
        }
    }
}

// The length of a row as the readers return it: a width of 2 gives 8 bytes both for 3 channels (6
// rounded up) and for 4.
std::uint64_t PaddedRow(int width, int channels) {
    return (static_cast<std::uint64_t>(width) * channels + 3) / 4 * 4;
}

// The stored rows in the opposite order: the bottom-row-first order of a top-left file.
std::string ReversedRows(const std::string& stored, std::uint64_t rowBytes) {
    std::string reversed;
    // The test comes before the decrement, so the unsigned counter serves the last row down to row
    // 0 and the body never sees it wrapped. The row length must not be zero, and bytes after the
    // last whole row would be dropped.
    for (std::uint64_t row = stored.size() / rowBytes; row-- > 0;) {
        reversed += stored.substr(row * rowBytes, rowBytes);
    }
    return reversed;
}

// Asks for as many pixel bytes as BmpPixelBytes gives for the layout; another value is itself the
// number of bytes to store.
constexpr std::int64_t kAllPixels = -1;

BmpLayout Sized(std::int32_t width, std::int32_t height) {
    BmpLayout layout;
    layout.width = width;
    layout.height = height;
    return layout;
}

TEST(ReadBmp, AcceptsOnlyUncompressed24BitPowerOfTwoImages) {
    struct Case {
        const char* what;
        BmpLayout layout;
        bool accepted;
        std::int64_t storedBytes = kAllPixels;
    };
    // Starts from the accepted 4 x 2 default, so that a case changes one field and a refusal has
    // one cause.
    auto layout = [](auto change) {
        BmpLayout l;
        change(l);
        return l;
    };
    // The 124-byte header is 40 + 84, which moves the pixels from offset 54 to 138, so the reader
    // has to follow the offset field. An image of 2^30 x 2^30 would need 3 * 2^60 bytes; its case
    // stores 48, enough to show the refusal without making such a file.
    std::vector<Case> cases = {
        {"4 x 2", {}, true},
        {"2 x 2", Sized(2, 2), true},
        {"1 x 4", Sized(1, 4), false},
        {"4 x 1", Sized(4, 1), false},
        {"3 x 4", Sized(3, 4), false},
        {"top-down (negative height)", Sized(4, -2), false},
        {"type MB", layout([](BmpLayout& l) { l.type = "MB"; }), false},
        {"32 bits a pixel", layout([](BmpLayout& l) { l.bitsPerPixel = 32; }), false},
        {"8 bits a pixel", layout([](BmpLayout& l) { l.bitsPerPixel = 8; }), false},
        {"run-length compressed", layout([](BmpLayout& l) { l.compression = 1; }), false},
        {"bit-field compressed", layout([](BmpLayout& l) { l.compression = 3; }), false},
        {"image-size field 0", layout([](BmpLayout& l) { l.zeroImageSize = true; }), true},
        {"pixels after a 124-byte info header",
         layout([](BmpLayout& l) { l.extraHeaderBytes = 84; }), true},
        {"2^30 x 2^30 in a small file", Sized(1 << 30, 1 << 30), false, 48},
        {"2^30 x 2 in a small file", Sized(1 << 30, 2), false, 48},
    };
    TempFolder tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint64_t rowBytes = (static_cast<std::uint64_t>(c.layout.width) * 3 + 3) / 4 * 4;
        std::string pixels =
            PatternBytes(c.storedBytes == kAllPixels ? BmpPixelBytes(c.layout) : c.storedBytes);
        Image image = Read(TextureManager::ReadBmp, tmp.Write("a.bmp", BmpFile(c.layout, pixels)));
        // The flag is asserted rather than expected, because the checks below need the pixels of
        // an accepted image.
        ASSERT_EQ(image.pixels != nullptr, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(image.width, c.layout.width);
            EXPECT_EQ(image.height, c.layout.height);
            EXPECT_EQ(image.channels, 3);
            ExpectEndPixelsSwapped(image, pixels, rowBytes);
        }
    }
}

TEST(ReadTga, AcceptsOnlyUncompressed24And32BitPowerOfTwoImages) {
    struct Case {
        const char* what;
        TgaLayout layout;
        bool accepted;
    };
    auto layout = [](auto change) {
        TgaLayout l;
        change(l);
        return l;
    };
    // Type 3 with 24 bits a pixel is accepted, so the image type alone does not shut it out. The
    // two wide cases place the limit on a side: 16384 passes and 32768 does not, though both are
    // powers of two. The six-letter image ID moves the pixels from offset 18 to 24, and the
    // end-pixel check fails if the reader does not skip it.
    std::vector<Case> cases = {
        {"type 2, 24-bit", {}, true},
        {"type 2, 32-bit", layout([](TgaLayout& l) { l.depth = 32; }), true},
        {"type 3 passes the type test", layout([](TgaLayout& l) { l.imageType = 3; }), true},
        {"type 1", layout([](TgaLayout& l) { l.imageType = 1; }), false},
        {"type 9", layout([](TgaLayout& l) { l.imageType = 9; }), false},
        {"type 10", layout([](TgaLayout& l) { l.imageType = 10; }), false},
        {"colour map present", layout([](TgaLayout& l) { l.colourMapType = 1; }), false},
        {"8-bit", layout([](TgaLayout& l) { l.depth = 8; }), false},
        {"16-bit", layout([](TgaLayout& l) { l.depth = 16; }), false},
        {"1 pixel wide", layout([](TgaLayout& l) { l.width = 1; }), false},
        {"1 pixel high", layout([](TgaLayout& l) { l.height = 1; }), false},
        {"stored width 32768", layout([](TgaLayout& l) { l.width = 32768; }), false},
        {"stored width 16384", layout([](TgaLayout& l) { l.width = 16384; }), true},
        {"with an image ID", layout([](TgaLayout& l) { l.imageId = "veltra"; }), true},
        {"top-left origin, handed on bottom row first",
         layout([](TgaLayout& l) { l.descriptor = 0x20; }), true},
    };
    TempFolder tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string pixels = PatternBytes(TgaPixelBytes(c.layout));
        Image image = Read(TextureManager::ReadTga, tmp.Write("a.tga", TgaFile(c.layout, pixels)));
        ASSERT_EQ(image.pixels != nullptr, c.accepted);
        if (c.accepted) {
            EXPECT_EQ(image.width, c.layout.width);
            EXPECT_EQ(image.height, c.layout.height);
            EXPECT_EQ(image.channels, c.layout.depth / 8);
            // A TGA stores its rows without filler, so this is not the padded length that the BMP
            // test uses.
            std::uint64_t rowBytes = std::uint64_t{c.layout.width} * image.channels;
            // Bit 0x20 marks a file stored top row first. The reader returns the bottom row first,
            // so the stored rows are reversed before the comparison.
            bool topFirst = (c.layout.descriptor & 0x20) != 0;
            ExpectEndPixelsSwapped(image, topFirst ? ReversedRows(pixels, rowBytes) : pixels,
                                   rowBytes);
        }
    }
}

TEST(ImageReaders, RefuseFilesShorterThanTheirContents) {
    // The BMP is 54 + 24 = 78 bytes and the TGA 18 + 2 + 24 = 44. The cuts below follow from that:
    // 54 keeps both BMP headers and no pixel, 2 stops just before the TGA's image type at offset
    // 2, and 19 keeps one of the two ID bytes.
    std::string bmp = BmpFile({}, PatternBytes(24));
    std::string tga = TgaFile({"id"}, PatternBytes(24));
    struct Case {
        const char* what;
        Reader reader;
        std::string file;
    };
    std::vector<Case> cases = {
        {"BMP inside the file header", TextureManager::ReadBmp, bmp.substr(0, 10)},
        {"BMP inside the info header", TextureManager::ReadBmp, bmp.substr(0, 40)},
        {"BMP without pixels", TextureManager::ReadBmp, bmp.substr(0, 54)},
        {"BMP one pixel byte short", TextureManager::ReadBmp, bmp.substr(0, bmp.size() - 1)},
        {"TGA before the image type", TextureManager::ReadTga, tga.substr(0, 2)},
        {"TGA inside the header", TextureManager::ReadTga, tga.substr(0, 12)},
        {"TGA inside the image ID", TextureManager::ReadTga, tga.substr(0, 19)},
        {"TGA one pixel byte short", TextureManager::ReadTga, tga.substr(0, tga.size() - 1)},
        {"empty file as BMP", TextureManager::ReadBmp, ""},
        {"empty file as TGA", TextureManager::ReadTga, ""},
    };
    TempFolder tmp;
    // Both whole files must load first, so that the refusals below can be put down to the cuts.
    ASSERT_NE(Read(TextureManager::ReadBmp, tmp.Write("whole", bmp)).pixels, nullptr);
    ASSERT_NE(Read(TextureManager::ReadTga, tmp.Write("whole", tga)).pixels, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Read(c.reader, tmp.Write("cut", c.file)).pixels, nullptr);
    }
}

// Each refusal gives the cause in a user's words, so that the viewer can name it. A side above
// the context's largest texture is refused from the header alone: such files here hold no
// pixels at all, so a refusal for their size shows that nothing further was read.
TEST(ImageReaders, EachRefusalSaysWhy) {
    auto bmp = [](auto change) {
        BmpLayout l;
        change(l);
        // The pixels are counted after the change, so a file with another width or height still
        // has pixels to match.
        return BmpFile(l, PatternBytes(BmpPixelBytes(l)));
    };
    auto tga = [](auto change) {
        TgaLayout l;
        change(l);
        return TgaFile(l, PatternBytes(TgaPixelBytes(l)));
    };
    struct Case {
        const char* what;
        Reader reader;
        std::string file;
        // A part of the reason, looked for anywhere in it, so a case can stop before details it
        // does not care about.
        std::string reason;
        // Comes last so that a case can leave it out and get the default.
        int maxSide = TextureManager::kLargestSide;
    };
    std::string wholeBmp = BmpFile({}, PatternBytes(24));
    BmpLayout wide;
    // This side and the 16384 below are powers of two, so they meet that rule and the limit passed
    // to the reader is what refuses them.
    wide.width = 32768;
    TgaLayout tall;
    tall.height = 16384;
    // The TGA read as a BMP is 16 pixels wide to make it 18 + 96 = 114 bytes; at the default size
    // it would have 42, fewer than the 54 of the BMP headers, and could be refused as too short
    // instead. The last two cases use the same file: with a limit of 8192 it is refused for its
    // size, with 16384 it gets past that test and fails for its missing pixels, so a side equal to
    // the limit is allowed.
    const std::vector<Case> cases = {
        {"BMP named as TGA", TextureManager::ReadTga, wholeBmp,
         "is not an uncompressed true-colour TGA file (image type "},
        {"TGA named as BMP", TextureManager::ReadBmp, tga([](TgaLayout& l) { l.width = 16; }),
         "is not a BMP file (it does not start with \"BM\")"},
        {"BMP header cut", TextureManager::ReadBmp, wholeBmp.substr(0, 30),
         "too short for a BMP header"},
        {"32-bit BMP", TextureManager::ReadBmp, bmp([](BmpLayout& l) { l.bitsPerPixel = 32; }),
         "has 32 bits a pixel; only 24-bit BMP files are read"},
        {"compressed BMP", TextureManager::ReadBmp, bmp([](BmpLayout& l) { l.compression = 1; }),
         "is compressed (compression 1)"},
        {"top-down BMP", TextureManager::ReadBmp, bmp([](BmpLayout& l) { l.height = -2; }),
         "is stored top-down"},
        {"BMP 3 x 4", TextureManager::ReadBmp, bmp([](BmpLayout& l) {
             l.width = 3;
             l.height = 4;
         }),
         "is 3 x 4 pixels; each side must be a power of two, at least 2"},
        {"BMP cut in its pixels", TextureManager::ReadBmp, wholeBmp.substr(0, wholeBmp.size() - 4),
         "is truncated: it holds 20 of its 24 pixel bytes"},
        {"run-length TGA", TextureManager::ReadTga, tga([](TgaLayout& l) { l.imageType = 10; }),
         "is run-length compressed (image type 10)"},
        {"colour-mapped TGA", TextureManager::ReadTga, tga([](TgaLayout& l) { l.imageType = 1; }),
         "is colour-mapped (image type 1)"},
        {"TGA with a colour map", TextureManager::ReadTga,
         tga([](TgaLayout& l) { l.colourMapType = 1; }), "carries a colour map"},
        {"16-bit TGA", TextureManager::ReadTga, tga([](TgaLayout& l) { l.depth = 16; }),
         "has 16 bits a pixel; only 24- and 32-bit TGA files are read"},
        {"TGA 4 x 1", TextureManager::ReadTga, tga([](TgaLayout& l) { l.height = 1; }),
         "is 4 x 1 pixels"},
        {"TGA cut in its pixels", TextureManager::ReadTga, TgaFile({}, PatternBytes(10)),
         "is truncated: it holds 10 of its 24 pixel bytes"},
        {"TGA header cut", TextureManager::ReadTga, std::string("\0\0\2\0", 4),
         "too short for a TGA header"},
        {"BMP wider than the limit", TextureManager::ReadBmp, BmpFile(wide, ""),
         "is 32768 x 2 pixels, more than the 16384 pixels a side that OpenGL takes here "
         "(GL_MAX_TEXTURE_SIZE)",
         16384},
        {"TGA taller than the limit", TextureManager::ReadTga, TgaFile(tall, ""),
         "is 4 x 16384 pixels, more than the 8192 pixels a side", 8192},
        {"TGA at the limit is only truncated", TextureManager::ReadTga, TgaFile(tall, ""),
         "is truncated", 16384},
    };
    TempFolder tmp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        std::string why;
        image.pixels = c.reader(tmp.Write("image", c.file).c_str(), &image.width, &image.height,
                                &image.channels, &why, c.maxSide);
        EXPECT_EQ(image.pixels, nullptr);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
    // The path is the temporary folder itself. The call leaves out the limit, so the default
    // applies, and here the reason is compared whole.
    std::string why;
    int width = 0, height = 0, channels = 0;
    EXPECT_EQ(TextureManager::ReadTga(tmp.Path().c_str(), &width, &height, &channels, &why),
              nullptr);
    EXPECT_EQ(why, "is a folder, not a file");
}

// A file whose descriptor marks a top-left origin stores the picture's top row first; it comes
// back exactly as its bottom-left twin does, bottom row first, so both show the same picture.
TEST(ReadTga, ATopLeftFileGivesTheSamePixelsAsItsBottomLeftTwin) {
    for (std::uint8_t depth : {24, 32}) {
        SCOPED_TRACE(static_cast<int>(depth));
        // The twins differ only in the descriptor and the order of their rows. Four rows rather
        // than two make an exchange of just the outer rows show up.
        TgaLayout bottomLeft{"", 0, 2, 2, 4, depth, 0};
        TgaLayout topLeft{"", 0, 2, 2, 4, depth, 0x20};
        std::uint64_t rowBytes = 2 * depth / 8;
        std::string rows = PatternBytes(TgaPixelBytes(bottomLeft));
        TempFolder tmp;
        Image twin = Read(TextureManager::ReadTga, tmp.Write("b.tga", TgaFile(bottomLeft, rows)));
        Image image = Read(TextureManager::ReadTga,
                           tmp.Write("t.tga", TgaFile(topLeft, ReversedRows(rows, rowBytes))));
        ASSERT_NE(twin.pixels, nullptr);
        ASSERT_NE(image.pixels, nullptr);
        // Four rows of 8 bytes at either depth, so all 32 bytes are compared, filler included.
        std::uint64_t size = PaddedRow(2, depth / 8) * 4;
        EXPECT_EQ(FirstBytes(image, size), FirstBytes(twin, size));
    }
}

// File gives a path in the folder without creating anything there, so neither name exists.
TEST(ImageReaders, RefuseMissingFiles) {
    TempFolder tmp;
    EXPECT_EQ(Read(TextureManager::ReadBmp, tmp.File("missing.bmp")).pixels, nullptr);
    EXPECT_EQ(Read(TextureManager::ReadTga, tmp.File("missing.tga")).pixels, nullptr);
}

TEST(IsPowerOfTwo, AcceptsPowersOfTwoFromTwoUpward) {
    struct Case {
        int value;
        bool passes;
    };
    // 0 and INT_MIN would slip through a test that only looks for more than one set bit, and 1 is
    // a power of two but too small for a side. 2^30 is the largest power of two an int holds; its
    // neighbours on both sides must fail.
    std::vector<Case> cases = {
        {0, false},  {1, false},       {2, true},        {3, false},
        {4, true},   {6, false},       {1 << 30, true},  {(1 << 30) + 1, false},
        {-2, false}, {INT_MIN, false}, {INT_MAX, false}, {(1 << 30) - 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextureManager::IsPowerOfTwo(c.value), c.passes) << c.value;
    }
}

} // namespace
