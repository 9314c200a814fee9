#pragma once

struct Terrain;

// The OpenGL state every terrain renderer draws in, set up and put back the same way by each.

// Saves the current colour and texture coordinate (GL_CURRENT_BIT), then: for a textured
// terrain enables 2D texturing and binds the terrain's texture, the current colour left to tint
// it; otherwise (also for no terrain) disables texturing and draws pure green. Returns whether
// the terrain is textured, that is whether its renderer sends texture coordinates.
bool BeginTerrainDrawState(const Terrain* terrain);

// The same for a renderer that binds textures of its own as it draws (the tiled scene's, a
// texture a tile): 2D texturing enabled when `textured`, else disabled and pure green.
void BeginTerrainDrawStateUnbound(bool textured);

// Brings the colour and texture coordinate back. The texturing enable is not among them: it
// stays as BeginTerrainDrawState left it, and is disabled when `texturing` (the viewer's
// texturing flag) is off.
void EndTerrainDrawState(bool texturing);
