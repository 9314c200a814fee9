#include "media/texture_manager.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kFirstCapacity = 32;
constexpr int kGrowth = 8;
constexpr int kFreeSlot = -1;

enum class ImageKind { Bmp, Tga, Unknown };

char UpperCase(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The kind named by the path's last three characters, in any case; no dot is needed.
ImageKind KindFromPath(const char* path) {
    std::size_t length = std::strlen(path);
    if (length < 3) {
        return ImageKind::Unknown;
    }
    char last[4] = {};
    std::transform(path + length - 3, path + length, last, UpperCase);
    if (std::strcmp(last, "BMP") == 0) {
        return ImageKind::Bmp;
    }
    return std::strcmp(last, "TGA") == 0 ? ImageKind::Tga : ImageKind::Unknown;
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
    capacity = kFirstCapacity;
    names.assign(kFirstCapacity, kFreeSlot);
}

int TextureManager::LoadTexture(const char* path, int name, bool mipmaps) {
    ImageKind kind = KindFromPath(path);
    if (kind == ImageKind::Unknown) {
        return -1;
    }
    int width = 0;
    int height = 0;
    int channels = 0;
    std::unique_ptr<unsigned char[]> pixels = kind == ImageKind::Bmp
                                                  ? ReadBmp(path, &width, &height, &channels)
                                                  : ReadTga(path, &width, &height, &channels);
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
    names.resize(names.size() + kGrowth, kFreeSlot);
    names[capacity] = name;
    capacity += kGrowth;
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
