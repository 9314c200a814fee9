#pragma once

// How many patches the mesh has along one axis of a heightmap of `samples` samples with patch
// origins `step` samples apart (step at least 1). A patch spans two half steps, so only about
// the first half of the map along each axis is used: with 1024 samples and step 16, 31 patches
// reaching sample 496.
constexpr int PatchesAlong(int samples, int step) {
    return (samples / step - 1) / 2;
}
