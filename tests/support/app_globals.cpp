#include "tests/support/app_globals.h"

#include "app/app_context.h"
#include "media/texture_manager.h"
#include "view/view_globals.h"

#include <new>

namespace {

// Ends `object` and makes it anew where it stands, value-initialised as a global of a fresh
// process is: for the records that cannot be assigned (the terrain's octree points back at it)
// and those whose every field must go back, whatever fields they gain.
template <typename Record> void MakeAfresh(Record& object) {
    object.~Record();
    new (&object) Record();
}

} // namespace

void ResetAppGlobals() {
    // The name table goes first: the textures it recorded died with their contexts, and with
    // the table empty the font of the old record gives nothing back to OpenGL as it ends.
    TextureManager& textures = *TextureManager::Instance();
    textures = TextureManager{};
    textures.InitNameTable();
    // The record holds everything the program keeps for the run, the renderers and the mouse
    // hold among them; its renderers point at the terrain, so it ends first.
    MakeAfresh(appContext);
    MakeAfresh(terrain);
    // ProgramMain keeps a copy of its command line there.
    delete[] sceneFilePath;
    sceneFilePath = nullptr;
    ResetViewGlobals();
}
