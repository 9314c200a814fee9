#!/usr/bin/env bash
# Writes the Jacksboro fault scarp of python-matplotlib-data (jacksboro_fault_dem.npz, a NumPy
# archive, which no GDAL driver reads) as an Esri ASCII grid in degrees that veltra-import
# reads: OUT.asc with the WGS 84 reference system beside it in OUT.prj. The archive holds the
# elevation (little-endian int16, north row first), xmin, ymin, ymax, dx and dy (float64).
# scripts/fetch_sample_dems.sh fetches the archive.
# Usage: scripts/jacksboro_grid.sh ARCHIVE OUT.asc
#   e.g. scripts/jacksboro_grid.sh /tmp/dems/jacksboro_fault_dem.npz /tmp/dems/jacksboro.asc
set -euo pipefail
if [ $# -ne 2 ] || [ "${2%.asc}" = "$2" ]; then
    echo "Usage: $0 ARCHIVE OUT.asc" >&2
    exit 2
fi
python3 - "$1" "$2" <<'PYTHON'
import ast, struct, sys, zipfile
archive = zipfile.ZipFile(sys.argv[1])
def array(name):
    data = archive.read(name + ".npy")
    length = struct.unpack("<H", data[8:10])[0]
    header = ast.literal_eval(data[10:10 + length].decode("latin1"))
    kind = {"<f8": ("d", 8), "<i2": ("h", 2)}[header["descr"]]
    assert not header["fortran_order"]
    count = (len(data) - 10 - length) // kind[1]
    return header["shape"], struct.unpack("<%d%s" % (count, kind[0]), data[10 + length:])
(rows, columns), heights = array("elevation")
west = array("xmin")[1][0]
south = min(array("ymin")[1][0], array("ymax")[1][0])
dx, dy = array("dx")[1][0], array("dy")[1][0]
with open(sys.argv[2], "w") as grid:
    grid.write("ncols %d\nnrows %d\nxllcorner %r\nyllcorner %r\ndx %r\ndy %r\n"
               % (columns, rows, west, south, dx, dy))
    for row in range(rows):
        grid.write(" ".join("%g" % v for v in heights[row * columns:(row + 1) * columns]) + "\n")
with open(sys.argv[2][:-4] + ".prj", "w") as projection:
    projection.write('GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],'
                     'PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]]')
PYTHON
