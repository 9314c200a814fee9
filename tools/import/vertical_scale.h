#pragma once

#include "tools/height_field.h"
#include "tools/import/import_options.h"

#include <cstdint>
#include <string>
#include <vector>

struct ThreadTeam;

// How source heights become world heights: y = (h - base) x unitsPerHeight, where one world
// unit is one ground sample. The exaggeration is the ratio to the true scale.
struct VerticalScale {
    double base = 0.0;
    double unitsPerHeight = 0.0;
    double exaggeration = 1.0;

    double WorldHeight(double height) const { return (height - base) * unitsPerHeight; }
};

// The scale the options ask for over the valid heights of `grid` (its voids left out), whose
// samples are `groundSample` height units apart on the ground. `extent` is the mesh's longer side
// in world units. fit: lowest to 0, highest to 255; true: exaggeration 1; a factor multiplies the
// true scale; auto: the relief reaches a fifth of the extent (at most 255) unless that makes the
// steep slopes (the steepest hundredth) steeper than 1.5 (56 degrees), and never less than true
// when `groundKnown` (the heights and the ground sample are in metres); with no ground units it may
// also flatten. The slopes are surveyed on the team's threads.
VerticalScale ChooseVerticalScale(const ImportOptions& options, const HeightField& grid,
                                  double groundSample, bool groundKnown, int extent,
                                  ThreadTeam* team);

// The scale `chosen` on a grid of samples `chosenSample` height units apart, for the same
// model on a finer grid of samples `gridSample` apart whose longer side is `extent` world units:
// the same exaggeration (fit keeps its units per height), auto's relief of `relief` height
// units still at most a fifth of the extent (at most 255) and never less than true when
// `groundKnown`.
VerticalScale ScaleOnAFinerGrid(const ImportOptions& options, const VerticalScale& chosen,
                                double chosenSample, double gridSample, double extent,
                                double relief, bool groundKnown);

// The world heights of `grid` as the viewer's heightmap samples of `sampleBytes` bytes
// (terrain/heightmap_format.h): rounded to whole units in one byte, to 1/256 of a unit in two.
// Heights beyond what the samples hold (0 to 255, or to 65534 / 256) are clipped, not wrapped.
// A void (NaN) becomes kNodataSample in two bytes and the lowest height, 0, in one. Returns the
// number clipped.
long long QuantiseHeights(const HeightField& grid, const VerticalScale& scale, int sampleBytes,
                          std::vector<std::uint16_t>* samples);

// False with the reason when --vertical's factor times the true scale (1 / `groundSample`) is
// not a finite positive number; checked before any work.
bool CheckVerticalFactor(const ImportOptions& options, double groundSample, std::string* reason);

// False with the reason when the chosen scale, or the world relief it makes of `relief` source
// height units, is not a finite number.
bool CheckVerticalScale(const VerticalScale& scale, double relief, std::string* reason);
