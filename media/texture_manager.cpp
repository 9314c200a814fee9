#include "media/texture_manager.h"

#include "media/input_file.h"
#include "platform/gl.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kFirstCapacity = 32;
constexpr int kGrowth = 8;
constexpr int kFreeSlot = -1;

// The image formats by the last three characters of a file name; a new format is one row.
struct ImageFormat {
    const char* ending;
    ImageReader read;
};

const ImageFormat kImageFormats[] = {
    {"BMP", TextureManager::ReadBmp},
    {"TGA", TextureManager::ReadTga},
};

char UpperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The format named by the path's last three characters, in any case (no dot is needed), or
// null.
const ImageFormat* FormatOfPath(const char* path) {
    std::size_t length = std::strlen(path);
    if (length < 3) {
        return nullptr;
    }
    char last[4] = {};
    std::transform(path + length - 3, path + length, last, UpperCase);
    for (const ImageFormat& format : kImageFormats) {
        if (std::strcmp(last, format.ending) == 0) {
            return &format;
        }
    }
    return nullptr;
}

void SetSamplingParameters() {
    // Linear minification also when mipmaps are built: the smaller levels are not sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
}

void UploadPixels(const unsigned char* pixels, int width, int height, int channels, bool mipmaps) {
    GLenum format = channels == 3 ? GL_RGB : GL_RGBA;
    if (mipmaps) {
        gluBuild2DMipmaps(GL_TEXTURE_2D, channels, width, height, format, GL_UNSIGNED_BYTE, pixels);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format,
                     GL_UNSIGNED_BYTE, pixels);
    }
}

} // namespace

TextureManager* TextureManager::Instance() {
    // Deliberately never destroyed: fonts release their textures through it at process exit.
    static TextureManager* instance = nullptr;
    if (instance == nullptr) {
        instance = new TextureManager;
        instance->InitNameTable();
    }
    return instance;
}

void TextureManager::InitNameTable() {
    names.assign(kFirstCapacity, kFreeSlot);
}

int TextureManager::LoadTexture(const char* path, int name, bool mipmaps, std::string* why) {
    const ImageFormat* format = FormatOfPath(path);
    if (format == nullptr) {
        Refuse(why, "is neither a BMP nor a TGA file by its name (it must end in bmp or tga)");
        return -1;
    }
    // Without a current context nothing is read, and the limit is asked for at the next load.
    if (maxSide == 0) {
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        maxSide = largest;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    std::unique_ptr<unsigned char[]> pixels =
        format->read(path, &width, &height, &channels, why, maxSide > 0 ? maxSide : kLargestSide);
    if (pixels == nullptr) {
        return -1;
    }
    name = ClaimName(name);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
    SetSamplingParameters();
    UploadPixels(pixels.get(), width, height, channels, mipmaps);
    return name;
}

int TextureManager::ClaimName(int name) {
    if (name == -1) {
        GLuint generated = 0;
        glGenTextures(1, &generated);
        name = static_cast<int>(generated);
    } else {
        ReleaseTexture(name);
    }
    auto slot = std::find(names.begin(), names.end(), kFreeSlot);
    if (slot != names.end()) {
        *slot = name;
        return name;
    }
    std::size_t full = names.size();
    names.resize(full + kGrowth, kFreeSlot);
    names[full] = name;
    return name;
}

void TextureManager::ReleaseTexture(int name) {
    // -1 marks the free slots; it is never a recorded name.
    if (name == kFreeSlot) {
        return;
    }
    auto slot = std::find(names.begin(), names.end(), name);
    if (slot == names.end()) {
        return;
    }
    *slot = kFreeSlot;
    GLuint deleted = static_cast<GLuint>(name);
    glDeleteTextures(1, &deleted);
}
