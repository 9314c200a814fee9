/*
 * Compares screenshots pixel by pixel and reduces them to a few numbers or rectangles that a test
 * can check against limits. The two share measures run one counting loop and differ only in the
 * predicate that picks the pixels, outside or inside a rectangle. The brightness comparison
 * instead grows two bounding rectangles as it scans. No state is kept between calls.
 */
#include "tests/e2e/picture_measures.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

int ContentShift(const Screenshot& before, const Screenshot& after, int top, int bottom) {
    int best = 0;
    long bestDifference = LONG_MAX;
    // With x from 200 to 598, x + d stays between 50 and 748, inside an 800-pixel row. A wider
    // search or a narrower picture would read pixels of a neighbouring row.
    for (int d = -150; d <= 150; ++d) {
        long difference = 0;
        for (int y = top; y < bottom; y += 2) {
            for (int x = 200; x < 600; x += 2) {
                for (int channel = 0; channel < 3; ++channel) {
                    int index = (y * after.width + x) * 3 + channel;
                    // Content at x = 340 before and x = 300 after matches at d = 40, hence
                    // positive for a move to the left.
                    int shifted = (y * before.width + x + d) * 3 + channel;
                    difference += std::abs(after.rgb[index] - before.rgb[shifted]);
                }
            }
        }
        // Strictly less, so the lowest d wins a tie: a band of one flat colour gives -150, not 0.
        if (difference < bestDifference) {
            bestDifference = difference;
            best = d;
        }
    }
    return best;
}

int RowsWithGrid(const Screenshot& shot) {
    int rows = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (shot.Red(x, y) == 0 && shot.Green(x, y) == 255 && shot.Blue(x, y) == 0) {
                rows++;
                break;
            }
        }
    }
    return rows;
}

namespace {

bool Inside(const PictureArea& area, int x, int y) {
    return x >= area.left && x < area.right && y >= area.top && y < area.bottom;
}

// The share of the pixels (x, y) for which `compared` holds in which some channel differs by
// more than `tolerance`; 1 when the sizes differ or no pixel is compared.
template <typename Compared>
double ShareWhere(const Screenshot& a, const Screenshot& b, int tolerance, Compared compared) {
    if (a.width != b.width || a.height != b.height) {
        return 1.0;
    }
    long counted = 0;
    long differing = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (!compared(x, y)) {
                continue;
            }
            ++counted;
            for (int channel = 0; channel < 3; ++channel) {
                int index = (y * a.width + x) * 3 + channel;
                if (std::abs(a.rgb[index] - b.rgb[index]) > tolerance) {
                    ++differing;
                    // One channel is enough; going on would count the pixel up to three times and
                    // could push the share above 1.
                    break;
                }
            }
        }
    }
    return counted == 0 ? 1.0 : static_cast<double>(differing) / static_cast<double>(counted);
}

} // namespace

double ShareOfDifferingPixels(const Screenshot& a, const Screenshot& b, int tolerance,
                              const PictureArea& ignored) {
    return ShareWhere(a, b, tolerance, [&](int x, int y) { return !Inside(ignored, x, y); });
}

double ShareOfDifferingPixelsWithin(const Screenshot& a, const Screenshot& b, int tolerance,
                                    const PictureArea& area) {
    return ShareWhere(a, b, tolerance, [&](int x, int y) { return Inside(area, x, y); });
}

namespace {

// Grows `area` (empty: right 0) to hold the pixel (x, y).
void Hold(PictureArea* area, int x, int y) {
    // Right is exclusive, so holding even column 0 sets it to 1, and 0 remains free to mean empty.
    if (area->right == 0) {
        *area = PictureArea{x, y, x + 1, y + 1};
        return;
    }
    area->left = std::min(area->left, x);
    area->top = std::min(area->top, y);
    area->right = std::max(area->right, x + 1);
    area->bottom = std::max(area->bottom, y + 1);
}

} // namespace

BrightnessChanges CompareBrightness(const Screenshot& before, const Screenshot& after,
                                    const PictureArea& within) {
    BrightnessChanges changes;
    // Pictures of different sizes are compared over their common part, unlike in ShareWhere.
    int bottom = std::min({before.height, after.height, within.bottom});
    int right = std::min({before.width, after.width, within.right});
    for (int y = std::max(within.top, 0); y < bottom; ++y) {
        for (int x = std::max(within.left, 0); x < right; ++x) {
            int was = before.Red(x, y) + before.Green(x, y) + before.Blue(x, y);
            int is = after.Red(x, y) + after.Green(x, y) + after.Blue(x, y);
            if (is > was + 60) {
                Hold(&changes.brighter, x, y);
            } else if (is * 5 < was * 4) {
                // The test is in whole numbers: from a sum of 500, 399 is darker (1995 < 2000) and
                // 400 is not.
                Hold(&changes.darker, x, y);
            }
        }
    }
    return changes;
}
