#pragma once

#include "tools/image.h"
#include "tools/import/elevation_source.h"
#include "tools/import/map_layout.h"

#include <string>

struct ThreadTeam;

// The user's own image as the texture, `size` x `size` texels over the mesh, which covers the
// window `covered` of the elevation model, laid out like the computed colouring. When both the
// image and the elevation model are georeferenced, each texel shows the image at the map
// position of the ground under it (the two are taken to share their reference system) and the
// image is cut to that window's extent; otherwise the image is stretched over the model, and
// the window's share of it taken. A palette image shows its palette's colours. The image is
// read once; its texels are sampled row by row on the team's threads. False with the reason
// when the image cannot be read, is a palette image whose indices are wider than a byte, or
// does not overlap the model.
bool DrapeTexture(const std::string& path, const ElevationSource& dem, const SourceWindow& covered,
                  const MapLayout& layout, int size, Image* texture, ThreadTeam* team,
                  std::string* reason);
