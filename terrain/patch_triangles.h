#pragma once

// The eight triangles of a patch fanned around its centre vertex 4, three vertex numbers each.
// For a flat patch every triangle winds counter-clockwise seen from above, so its normal by
// the right-hand rule points up.
constexpr int kPatchTriangleVertices[24] = {0, 3, 4, 0, 4, 1, 1, 4, 2, 2, 4, 5,
                                            3, 6, 4, 4, 6, 7, 4, 7, 8, 4, 8, 5};
