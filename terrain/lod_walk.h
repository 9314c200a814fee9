#pragma once

#include "terrain/lod_triangles.h"
#include "terrain/terrain_lod.h"

#include <cstdint>

// The lod renderer's frame walk (TerrainLod::Update, in lod_walk.cpp): down the triangulation
// from the root triangles to the parts, then each part it reached on the thread team, each
// into its own stretch of the index list.

// A part reached by the frame's walk, and what that walk found of it.
struct TerrainLod::Part {
    LodTriangle triangle;
    bool inside;
    int planes;
    std::uint32_t number;
};
