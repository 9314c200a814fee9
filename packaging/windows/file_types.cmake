# The file endings the Windows installer offers "Open with Veltra" for, beside scene files: the
# elevation models the importer reads (its formats' table, tools/import/input_formats.cpp),
# which the viewer imports when it is given one. Read by the installer's script and its test.
set(VELTRA_ELEVATION_MODEL_ENDINGS .tif .tiff .vrt .png .asc .hgt .dem .xyz)
