/*
 * Tests for a single set bit: 8 & 7 is 0, but 6 & 5 is 4; 1 and below fail.
 */
#include "media/texture_manager.h"

bool TextureManager::IsPowerOfTwo(int value) {
    return value > 1 && (value & (value - 1)) == 0;
}
