#include "media/texture_manager.h"
#include "platform/gl.h"
#include "tests/media/image_fixtures.h"
#include "tests/support/headless_gl.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A table with no names; a test fills in the slots it expects and compares the rest as free.
std::vector<int> FreeTable(int slots) {
    return std::vector<int>(slots, -1);
}

// Leaves the texture bound. A level that was never defined reports a width of 0, which is how a
// missing mipmap level shows.
GLint LevelParameter(int name, int level, GLenum parameter) {
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
    GLint value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, parameter, &value);
    return value;
}

GLint TextureParameter(int name, GLenum parameter) {
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    return value;
}

std::array<GLfloat, 4> BorderColour(int name) {
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
    std::array<GLfloat, 4> colour{};
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, colour.data());
    return colour;
}

// A mark that only the texture object it was set on carries: a fresh object under the same
// name has the default border colour, black.
void MarkTexture(int name) {
    const GLfloat red[4] = {1, 0, 0, 1};
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, red);
}

constexpr std::array<GLfloat, 4> kMarked = {1, 0, 0, 1};
// All four components are zero, alpha included, as OpenGL sets them for a new texture object.
constexpr std::array<GLfloat, 4> kUnmarked = {0, 0, 0, 0};

// OpenGL answers true only once a name has been bound, so this shows that an object exists and not
// just that its name is reserved.
bool IsTexture(int name) {
    return glIsTexture(static_cast<GLuint>(name)) == GL_TRUE;
}

std::string SquareBmp(int side) {
    BmpLayout layout;
    layout.width = side;
    layout.height = side;
    return BmpFile(layout, PatternBytes(BmpPixelBytes(layout)));
}

// A side of 3 gives a complete file that the reader refuses for its size alone.
std::string SquareTga(int side, int depth) {
    TgaLayout layout;
    layout.width = static_cast<std::uint16_t>(side);
    layout.height = static_cast<std::uint16_t>(side);
    layout.depth = static_cast<std::uint8_t>(depth);
    return TgaFile(layout, PatternBytes(TgaPixelBytes(layout)));
}

// Each test has its own manager and context, so that names and slots start afresh.
class TextureManagerTest : public ::testing::Test {
protected:
    // Runs before each test body, which counts on finding 32 free slots.
    void SetUp() override { manager.InitNameTable(); }

    // A name of -1 lets the manager choose one; another value asks it to load into that name.
    int Load(const std::string& path, int name = -1, bool mipmaps = false) {
        return manager.LoadTexture(path.c_str(), name, mipmaps);
    }

    // The order of these members matters. The context is made before the manager and destroyed
    // after it, and the folder must exist before the two paths below, whose initialisers write
    // files into it.
    HeadlessGL gl{64, 64};
    TempFolder tmp;
    TextureManager manager;
    std::string bmp = tmp.Write("square.bmp", SquareBmp(4));
    std::string tga = tmp.Write("square.tga", SquareTga(4, 24));
};

TEST_F(TextureManagerTest, NewLoadsLandInTheFirstSlots) {
    int first = Load(bmp);
    int second = Load(tga);
    ASSERT_NE(first, -1);
    ASSERT_NE(second, -1);
    EXPECT_NE(first, second);
    std::vector<int> expected = FreeTable(32);
    expected[0] = first;
    expected[1] = second;
    EXPECT_EQ(manager.names, expected);
    EXPECT_TRUE(IsTexture(first));
    EXPECT_TRUE(IsTexture(second));
}

TEST_F(TextureManagerTest, AFullTableGrowsByEightSlots) {
    for (int i = 0; i < 32; ++i) {
        manager.ClaimName(-1);
    }
    std::vector<int> full = manager.names;
    ASSERT_EQ(std::count(full.begin(), full.end(), -1), 0);

    int name = manager.ClaimName(-1);
    std::vector<int> expected = full;
    expected.push_back(name);
    expected.resize(40, -1);
    EXPECT_EQ(manager.names, expected);
}

TEST_F(TextureManagerTest, AClaimTakesTheLowestFreeSlot) {
    int names[3] = {Load(bmp), Load(bmp), Load(bmp)};
    // Slot 1 is freed before slot 0, yet the next load must go to slot 0, so the slot released
    // first does not win.
    manager.ReleaseTexture(names[1]);
    EXPECT_FALSE(IsTexture(names[1]));
    EXPECT_EQ(manager.names[1], -1);
    manager.ReleaseTexture(names[0]);

    // OpenGL may hand out a released name again, so the expected table is built from what the
    // loads return.
    int refill = Load(tga);
    int next = Load(tga);
    std::vector<int> expected = FreeTable(32);
    expected[0] = refill;
    expected[1] = next;
    expected[2] = names[2];
    EXPECT_EQ(manager.names, expected);
}

TEST_F(TextureManagerTest, ReleasingAnUnrecordedNameChangesNothing) {
    int recorded = Load(bmp);
    // A texture made without the manager. Binding it below turns the reserved name into an object
    // that a wrong release would delete.
    GLuint own = 0;
    glGenTextures(1, &own);
    glBindTexture(GL_TEXTURE_2D, own);
    std::vector<int> before = manager.names;

    // Between glBegin and glEnd every texture call is an error, so a clean error state
    // afterwards shows that no OpenGL call was made.
    glBegin(GL_POINTS);
    manager.ReleaseTexture(static_cast<int>(own));
    // -1 equals the mark of a free slot, so a plain search of the table would find it.
    manager.ReleaseTexture(-1);
    manager.ReleaseTexture(recorded + 1000);
    // The error state can be read only after glEnd, as glGetError is itself not allowed before it.
    glEnd();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(manager.names, before);
    EXPECT_TRUE(IsTexture(static_cast<int>(own)));
    EXPECT_TRUE(IsTexture(recorded));
}

TEST_F(TextureManagerTest, LoadingIntoARecordedNameReplacesItsTexture) {
    int lower = Load(bmp);
    int name = Load(bmp);
    MarkTexture(name);
    // Frees slot 0 below the name's own slot 1, so that the load has a lower slot to move it to.
    manager.ReleaseTexture(lower);

    EXPECT_EQ(Load(tmp.Write("larger.tga", SquareTga(8, 32)), name), name);
    // The old object went: the new one has neither its mark nor its size, and the name moved
    // to the lowest free slot.
    EXPECT_EQ(BorderColour(name), kUnmarked);
    EXPECT_EQ(LevelParameter(name, 0, GL_TEXTURE_WIDTH), 8);
    std::vector<int> expected = FreeTable(32);
    expected[0] = name;
    EXPECT_EQ(manager.names, expected);
}

TEST_F(TextureManagerTest, ACallersOwnNameIsRecordedAsGiven) {
    // 4242 was not handed out by glGenTextures; in this kind of context, binding an unused name
    // creates its texture.
    EXPECT_EQ(Load(bmp, 4242), 4242);
    std::vector<int> expected = FreeTable(32);
    expected[0] = 4242;
    EXPECT_EQ(manager.names, expected);
    EXPECT_TRUE(IsTexture(4242));
    EXPECT_EQ(LevelParameter(4242, 0, GL_TEXTURE_WIDTH), 4);
}

TEST_F(TextureManagerTest, AFailedLoadLeavesTheRecordedTexture) {
    int name = Load(bmp);
    MarkTexture(name);
    std::vector<int> before = manager.names;

    // Three different failures: no file, a side of 3, and an ending that names neither format
    // although the contents are a good BMP. The mark and the width checked below show that none of
    // them touched the old object.
    EXPECT_EQ(Load(tmp.File("missing.bmp"), name), -1);
    EXPECT_EQ(Load(tmp.Write("broken.tga", SquareTga(3, 24)), name), -1);
    EXPECT_EQ(Load(tmp.Write("other.png", SquareBmp(8)), name), -1);
    EXPECT_EQ(manager.names, before);
    EXPECT_TRUE(IsTexture(name));
    EXPECT_EQ(BorderColour(name), kMarked);
    EXPECT_EQ(LevelParameter(name, 0, GL_TEXTURE_WIDTH), 4);
}

// Only the last three characters choose the reader, in any case and without a dot; the
// contents never do.
// The largest side is read from the context. An image wider than that is refused from its
// header, the limit in the reason: the file holds no pixels at all, so none were read. An
// image at the limit loads.
TEST_F(TextureManagerTest, RefusesAnImageLargerThanTheContextTakes) {
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    ASSERT_GE(limit, 64);
    BmpLayout wide;
    // Doubling a limit that is a power of two gives another one, so the size is the only ground
    // for refusal.
    wide.width = limit * 2;
    std::string why;
    EXPECT_EQ(
        manager.LoadTexture(tmp.Write("wide.bmp", BmpFile(wide, "")).c_str(), -1, false, &why), -1);
    EXPECT_EQ(manager.maxSide, limit);
    EXPECT_EQ(why, "is " + std::to_string(limit * 2) + " x 2 pixels, more than the " +
                       std::to_string(limit) +
                       " pixels a side that OpenGL takes here (GL_MAX_TEXTURE_SIZE)");
    // The refused load took no slot.
    EXPECT_EQ(manager.names, FreeTable(32));
    BmpLayout atLimit;
    // Only the width goes up to the limit. The height stays 2, so a limit of 16384 needs no more
    // than 98304 pixel bytes.
    atLimit.width = limit;
    int name = Load(tmp.Write("limit.bmp", BmpFile(atLimit, PatternBytes(BmpPixelBytes(atLimit)))));
    ASSERT_NE(name, -1);
    EXPECT_EQ(LevelParameter(name, 0, GL_TEXTURE_WIDTH), limit);
}

TEST_F(TextureManagerTest, TheReaderIsChosenByTheLastThreeCharacters) {
    struct Case {
        const char* fileName;
        std::string contents;
        bool loads;
        std::string reason; // how the reason for a refusal begins
    };
    const std::string byName = "is neither a BMP nor a TGA file by its name";
    std::vector<Case> cases = {
        {"a.bmp", SquareBmp(4), true, ""},
        {"a.BMP", SquareBmp(4), true, ""},
        {"a.Bmp", SquareBmp(4), true, ""},
        {"a.tga", SquareTga(4, 24), true, ""},
        {"a.TgA", SquareTga(4, 24), true, ""},
        {"picturetga", SquareTga(4, 24), true, ""},
        {"a.png", SquareBmp(4), false, byName},
        {"a.tga.bak", SquareTga(4, 24), false, byName},
        {"bmp-as.tga", SquareBmp(4), false, "is not an uncompressed true-colour TGA file"},
        {"tga-as.bmp", SquareTga(4, 24), false, "is not a BMP file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        std::string why;
        int name = manager.LoadTexture(tmp.Write(c.fileName, c.contents).c_str(), -1, false, &why);
        EXPECT_EQ(name != -1, c.loads);
        // Searching backwards from position 0 can match only at the start, so this tests how the
        // reason begins. An empty expected reason always matches, and the next line covers that
        // case.
        EXPECT_EQ(why.rfind(c.reason, 0), 0u) << why;
        EXPECT_EQ(why.empty(), c.loads) << why;
        EXPECT_EQ(std::count(manager.names.begin(), manager.names.end(), -1), c.loads ? 31 : 32);
        // Gives the slot back so that the count above holds for the next case. After a refusal the
        // name is -1, which changes nothing.
        manager.ReleaseTexture(name);
    }
    // Neither path has three characters to choose a reader by, and both must be refused without
    // taking a slot.
    EXPECT_EQ(manager.LoadTexture("mp", -1, false), -1);
    EXPECT_EQ(manager.LoadTexture("", -1, false), -1);
    EXPECT_EQ(manager.names, FreeTable(32));
}

TEST_F(TextureManagerTest, LoadsFromAPathOfAnyLength) {
    std::string folder = tmp.File(std::string(120, 'd'));
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    std::string path = folder + "/image.BMP";
    ASSERT_GT(path.size(), 80u);
    // Write wants the name within the folder, so the folder's path and the slash after it are cut
    // off.
    tmp.Write(path.substr(tmp.Path().size() + 1), SquareBmp(4));

    int name = Load(path);
    ASSERT_NE(name, -1);
    EXPECT_EQ(LevelParameter(name, 0, GL_TEXTURE_WIDTH), 4);
}

// The texels read back from OpenGL are the file's pixels, red first, also for 2-pixel-wide
// images whose rows need the 4-byte row padding of the default unpack alignment.
TEST_F(TextureManagerTest, UploadsPixelsWithLinearFilteringAndRepeat) {
    struct Case {
        const char* what;
        std::string file;
        std::string fileName;
        bool mipmaps;
        GLint internalFormat;
        // 1 when mipmaps were built from the 2 x 2 image, 0 when there is no level one.
        GLint levelOneWidth;
        std::vector<int> texels;
    };
    // The filler bytes AA BB and CC DD end the two rows and must not turn up among the texels. The
    // TGA literals below contain no zero byte, so they need no explicit length.
    auto bmp2 = BmpFile({"BM", 2, 2}, std::string("\x01\x02\x03\x04\x05\x06\xAA\xBB"
                                                  "\x07\x08\x09\x0A\x0B\x0C\xCC\xDD",
                                                  16));
    auto tga2 = TgaFile({"", 0, 2, 2, 2, 24}, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C");
    // The same picture stored top row first, as the top-left origin bit says.
    auto tga2TopLeft =
        TgaFile({"", 0, 2, 2, 2, 24, 0x20}, "\x07\x08\x09\x0A\x0B\x0C\x01\x02\x03\x04\x05\x06");
    auto tga2Alpha = TgaFile({"", 0, 2, 2, 2, 32}, "\x01\x02\x03\x10\x04\x05\x06\x20"
                                                   "\x07\x08\x09\x30\x0A\x0B\x0C\x40");
    std::vector<int> rgb = {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10};
    std::vector<int> rgba = {3, 2, 1, 16, 6, 5, 4, 32, 9, 8, 7, 48, 12, 11, 10, 64};
    // Without mipmaps the format enumerant is passed; with them, the number of components.
    std::vector<Case> cases = {
        {"BMP", bmp2, "a.bmp", false, GL_RGB, 0, rgb},
        {"BMP, mipmaps", bmp2, "a.bmp", true, 3, 1, rgb},
        {"24-bit TGA", tga2, "a.tga", false, GL_RGB, 0, rgb},
        {"24-bit TGA, mipmaps", tga2, "a.tga", true, 3, 1, rgb},
        {"24-bit TGA with a top-left origin", tga2TopLeft, "a.tga", false, GL_RGB, 0, rgb},
        {"32-bit TGA", tga2Alpha, "a.tga", false, GL_RGBA, 0, rgba},
        {"32-bit TGA, mipmaps", tga2Alpha, "a.tga", true, 4, 1, rgba},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int name = Load(tmp.Write(c.fileName, c.file), -1, c.mipmaps);
        ASSERT_NE(name, -1);
        // Must be read before the helpers below, which bind the texture themselves and would hide
        // a load that left another one bound.
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(bound, name);
        EXPECT_EQ(LevelParameter(name, 0, GL_TEXTURE_INTERNAL_FORMAT), c.internalFormat);
        EXPECT_EQ(LevelParameter(name, 0, GL_TEXTURE_WIDTH), 2);
        EXPECT_EQ(LevelParameter(name, 1, GL_TEXTURE_WIDTH), c.levelOneWidth);
        EXPECT_EQ(TextureParameter(name, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
        EXPECT_EQ(TextureParameter(name, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
        EXPECT_EQ(TextureParameter(name, GL_TEXTURE_WRAP_S), GL_REPEAT);
        EXPECT_EQ(TextureParameter(name, GL_TEXTURE_WRAP_T), GL_REPEAT);

        std::vector<unsigned char> texels(c.texels.size());
        // With the default alignment of 4, the second row of three-channel texels would start at
        // byte 8 and end at 14, past the 12-byte buffer. The default is put back after the read.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, c.texels.size() == 12 ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE,
                      texels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        EXPECT_EQ(std::vector<int>(texels.begin(), texels.end()), c.texels);
        manager.ReleaseTexture(name);
    }
}

TEST(TextureManagerInstance, IsCreatedOnceWithAFreeTable) {
    TextureManager* manager = TextureManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(TextureManager::Instance(), manager);
    EXPECT_EQ(manager->names.size(), 32u);
}

} // namespace
