# shellcheck shell=bash disable=SC2034
# The peer of the tiled import's benchmarks: GDAL's own conversion of a model into a COG of the
# tiled scene's heights profile on every core (256 x 256 tiles, DEFLATE with the predictor,
# AVERAGE overviews, UInt16 with the NoData 65535), GDAL at its best for the same output.
# Sourced by run_tiled_import_benchmark.sh and run_mosaic_benchmark.sh.
gdal_cog_peer=(gdal_translate -q -of COG -co BLOCKSIZE=256 -co COMPRESS=DEFLATE -co PREDICTOR=YES
    -co OVERVIEW_RESAMPLING=AVERAGE -co BIGTIFF=IF_SAFER -co NUM_THREADS=ALL_CPUS
    -ot UInt16 -a_nodata 65535)
