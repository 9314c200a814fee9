#include "media/image_refusals.h"

#include "media/input_file.h"
#include "media/texture_manager.h"

bool IsSideSupported(int width, int height, std::string* why) {
    if (TextureManager::IsPowerOfTwo(width) && TextureManager::IsPowerOfTwo(height)) {
        return true;
    }
    return Refuse(why, "is " + std::to_string(width) + " x " + std::to_string(height) +
                           " pixels; each side must be a power of two, at least 2");
}

bool RefuseTruncated(std::uint64_t stored, std::uint64_t needed, std::string* why) {
    return Refuse(why, "is truncated: it holds " + std::to_string(stored) + " of its " +
                           std::to_string(needed) + " pixel bytes");
}
