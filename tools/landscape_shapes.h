#pragma once

// Broad layouts for `LandscapeRecipe::shape`, in mesh units (0 to 1 across the mesh).

// A lake with low hills and a rocky knoll beside it near the origin, where the viewer first looks;
// a ridge that climbs from beside the lake to mountains filling the far side of the mesh.
float LakesideShape(float s, float t);

// A river valley winding along z through the mesh, foothills on the side of the origin and a
// mountain range on the far side.
float ValleyShape(float s, float t);
