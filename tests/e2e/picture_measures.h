#pragma once

#include "tests/e2e/x_display.h"

// Measures of the viewer's pictures, for the end-to-end tests: how far the view turned, how
// much of the grid shows, how alike two pictures are.

// The horizontal shift d for which after(x) best matches before(x + d) over a band of rows of
// two 800-pixel-wide pictures: positive when the picture's content moved to the left.
int ContentShift(const Screenshot& before, const Screenshot& after, int top, int bottom);

// The number of picture rows in which the grid's pure green shows.
int RowsWithGrid(const Screenshot& shot);

// A rectangle of a picture, from (left, top) up to but not including (right, bottom).
struct PictureArea {
    int left;
    int top;
    int right;
    int bottom;
};

// The share (0 to 1) of the pixels of two pictures of one size, outside `ignored`, in which
// some channel differs by more than `tolerance`; 1 when the sizes differ.
double ShareOfDifferingPixels(const Screenshot& a, const Screenshot& b, int tolerance,
                              const PictureArea& ignored);

// The same share over the pixels inside `area` alone.
double ShareOfDifferingPixelsWithin(const Screenshot& a, const Screenshot& b, int tolerance,
                                    const PictureArea& area);

// Where, inside `within`, the pixels of `after` are brighter than those of `before` (their
// channels' sum more than 60 above), as text drawn over the picture is, and where darker (by
// more than a fifth), as under a translucent backdrop: each as the smallest area holding them,
// empty (right 0) when there are none.
struct BrightnessChanges {
    PictureArea brighter{0, 0, 0, 0};
    PictureArea darker{0, 0, 0, 0};
};
BrightnessChanges CompareBrightness(const Screenshot& before, const Screenshot& after,
                                    const PictureArea& within);
