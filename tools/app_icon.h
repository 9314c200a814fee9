#pragma once

#include "tools/image.h"

// The program's icon: the default scene's terrain texture seen from above, shrunk to
// size x size by averaging, on a rounded square (transparent outside it, with a soft edge).
// Returns a 4-channel image stored bottom-up, like the texture.
Image MakeAppIcon(const Image& texture, int size);
