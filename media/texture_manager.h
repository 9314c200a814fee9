#pragma once

#include <memory>
#include <string>
#include <vector>

// What every image reader is, ReadBmp and ReadTga alike (TextureManager below): the path, the
// image's size and channels out, the reason for a refusal, the largest side it takes.
using ImageReader = std::unique_ptr<unsigned char[]> (*)(const char* path, int* width, int* height,
                                                         int* channels, std::string* why,
                                                         int maxSide);

// Loads BMP and TGA images into OpenGL texture objects and keeps a table of the texture names
// it has recorded, so that a name can later be loaded again in place or released. Texture
// names are held as ints; -1 is never a name: passed in it asks for a new one, returned it
// reports failure, and in the table it marks a free slot.
struct TextureManager {
    // The name table, each slot a recorded name or -1: 32 slots at first, then 40, 48 and so
    // on.
    std::vector<int> names;
    // The largest image side the rendering context takes (GL_MAX_TEXTURE_SIZE), read from the
    // context at the first load; 0 until then.
    int maxSide = 0;

    // The process-wide manager, created with its table on the first call and never destroyed.
    static TextureManager* Instance();

    // Loads the image into `name`, or into a new name when `name` is -1, choosing the reader
    // by the last three characters of the path ("BMP" or "TGA" in any case). Returns the name
    // that now holds the image, left bound to GL_TEXTURE_2D, or -1 on failure; `why` (when
    // not null) then says why the image was refused.
    int LoadTexture(const char* path, int name, bool mipmaps, std::string* why = nullptr);
    // Deletes the texture object of a recorded name and frees its slot; other names are
    // ignored without any OpenGL call.
    void ReleaseTexture(int name);
    // Records `name` (a new one when -1) in the lowest free slot, first releasing the texture
    // it holds when it is already recorded, and returns it.
    int ClaimName(int name);
    // Gives the manager its first table: 32 free slots.
    void InitNameTable();

    // The image readers: a pixel buffer of rows in file order, red first, each row padded to
    // a multiple of 4 bytes, or null on failure. Width, height and channels come back through
    // the out-parameters and mean nothing after a failure; `why` (when not null) then says
    // why the file was refused, in a user's words. An image with a side above `maxSide` is
    // refused from its header, before anything is allocated for its pixels.
    static std::unique_ptr<unsigned char[]> ReadBmp(const char* path, int* width, int* height,
                                                    int* channels, std::string* why = nullptr,
                                                    int maxSide = kLargestSide);
    // A file stored top row first comes back bottom row first, like every other.
    static std::unique_ptr<unsigned char[]> ReadTga(const char* path, int* width, int* height,
                                                    int* channels, std::string* why = nullptr,
                                                    int maxSide = kLargestSide);
    // The largest power of two an int holds: the size test's own limit.
    static constexpr int kLargestSide = 1 << 30;
    // The size test for image sides: a power of two of at least 2. The importer holds the
    // textures it writes to it too.
    static constexpr bool IsPowerOfTwo(int value) {
        return value > 1 && (value & (value - 1)) == 0;
    }
};
