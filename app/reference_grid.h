#pragma once

// A green grid of unit squares in the plane y = 0, from -50 to 50 along x and along z, that
// marks the origin. Leaves texturing and lighting as the render flags say.
void DrawReferenceGrid();
