#pragma once

struct Terrain;
struct TerrainLod;
struct ThreadTeam;

// What the lod renderer's Build measures of the grid once, for every frame's walk to read:
// the samples themselves, and each sample's error bound and sphere (TerrainLod::Bound).

// Takes every grid sample from the terrain's patches into the renderer's vertices, each with
// its texture coordinate, and the lowest and highest of them; row by row on the team. Needs
// the renderer's sizes and arrays made. False when no memory can be had for the rows' ranges.
bool FillLodVertices(TerrainLod* lod, const Terrain& terrain, ThreadTeam* team);

// Measures every sample's bound, from the finest splits up to the root square's, each rank's
// rows on the team. Needs the vertices filled and columnX and rowZ taken from them.
void MeasureLodBounds(TerrainLod* lod, ThreadTeam* team);
