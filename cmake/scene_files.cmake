# The names of the shipped scene's files, which the generator makes in a build's data folder:
# the options, the font image, the default scene and the second scene.
set(VELTRA_SCENE_FILE_NAMES options.txt baseFont.tga Terrain.raw Terrain.tga Valley.raw
    Valley.tga valley.scene)
