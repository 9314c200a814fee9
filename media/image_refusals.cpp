/*
 * Turns failed image checks into a cause worded for the user, stored through Refuse, whose false
 * result goes straight back to the caller.
 */
#include "media/image_refusals.h"

#include "media/input_file.h"
#include "media/texture_manager.h"

bool IsSideSupported(int width, int height, int maxSide, std::string* why) {
    std::string size = "is " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    // Sides of 0 or below fail here too. This test comes first, so 3000 x 3000 against a limit of
    // 2048 is refused for not being a power of two.
    if (!TextureManager::IsPowerOfTwo(width) || !TextureManager::IsPowerOfTwo(height)) {
        return Refuse(why, size + "; each side must be a power of two, at least 2");
    }
    if (width > maxSide || height > maxSide) {
        return Refuse(why, size + ", more than the " + std::to_string(maxSide) +
                               " pixels a side that OpenGL takes here (GL_MAX_TEXTURE_SIZE)");
    }
    return true;
}

bool RefuseTruncated(std::uint64_t stored, std::uint64_t needed, std::string* why) {
    return Refuse(why, "is truncated: it holds " + std::to_string(stored) + " of its " +
                           std::to_string(needed) + " pixel bytes");
}
