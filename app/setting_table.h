#pragma once

#include "app/real_world_frame.h"
#include "view/camera.h"
#include "view/projection.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

// The viewer's settings, one row each: its name, the kind of value it takes with its range, its
// default and the files that may give it. The readers of options.txt (settings.h) and of the
// scene file (scene_file.h) pair each row with the field of their record that holds it; the
// warning's text, the formatting and the range check all come from the row.

// The terrain renderers by the names the files give them: "designed" and "lod". What each does
// is its row of the renderer table (app/renderer_table.h), in this order.
enum class TerrainRenderer { Designed, Lod };
constexpr int kRendererNameCount = 2;

// Reads a renderer's name as the files spell it; false for any other word.
bool ParseRendererName(const char* word, TerrainRenderer* renderer);

// The name of a renderer as the files spell it.
const char* RendererName(TerrainRenderer renderer);

// How a scene that marks nodata (terrain/heightmap_format.h) draws it: flat at the lowest valid
// height in the texture's grey, or left out where the renderer can skip it. By the names the
// files give them: "grey" and "hide".
enum class NodataLook { Grey, Hide };

// The files that may give a setting, as bits.
enum SettingFiles : unsigned { kInOptionsFile = 1u, kInSceneFile = 2u };

// What a setting's value is, which says how it is read, written and described.
enum class SettingValue {
    // A finite number from `least` to `most`.
    Number,
    // A whole number from `least` to `most`.
    WholeNumber,
    // "off" (kSettingOff) or a number from `least` to `most`.
    NumberOrOff,
    OnOff,
    // One of the renderers' names.
    RendererName,
    // "grey" or "hide" (NodataLook).
    NodataLook,
    // Three finite numbers X Y Z.
    Point,
    // Any text but none.
    Folder,
    // Any text but none, a name for the reader.
    Name,
    // Any text but none, the path of a file.
    File,
    // A control point of the real-world frame, X Z LONGITUDE LATITUDE: a world position and
    // where it lies on the Earth in degrees. Each line gives one more point.
    FramePoint,
};

// How a number that may be "off" holds off.
constexpr float kSettingOff = -1.0f;

// A number with no upper bound.
constexpr double kNoUpperBound = std::numeric_limits<double>::infinity();

// A point of the world, X Y Z.
using SettingPoint = std::array<float, 3>;

struct SettingRow {
    const char* name;
    SettingValue value;
    // The bounds of a number, both allowed; unused for the other kinds.
    double least;
    double most;
    // What a number counts, in a user's words ("units a second"); empty for a plain number.
    const char* unit;
    // The default of a number; the other kinds default to the value their record's field
    // starts with (off but for the grid, the designed renderer, no folder).
    double byDefault;
    // The SettingFiles that may give it.
    unsigned files;
};

inline constexpr SettingRow kRendererSetting = {"renderer", SettingValue::RendererName,   0, 0, "",
                                                0,          kInOptionsFile | kInSceneFile};
inline constexpr SettingRow kPixelErrorSetting = {
    "pixel-error", SettingValue::Number, 0, kNoUpperBound, "pixels", 1, kInOptionsFile};
inline constexpr SettingRow kSpeedSetting = {
    "speed",        SettingValue::Number,         0.001, 1000000, "units a second",
    kDesignedSpeed, kInOptionsFile | kInSceneFile};
inline constexpr SettingRow kGroundClearanceSetting = {
    "ground-clearance", SettingValue::NumberOrOff,    0, 1000000, "units",
    kSettingOff,        kInOptionsFile | kInSceneFile};
inline constexpr SettingRow kSkySetting = {"sky", SettingValue::OnOff,          0, 0, "",
                                           0,     kInOptionsFile | kInSceneFile};
inline constexpr SettingRow kScreenshotFolderSetting = {
    "screenshot-folder", SettingValue::Folder, 0, 0, "", 0, kInOptionsFile};
inline constexpr SettingRow kMouseSensitivitySetting = {
    "mouse-sensitivity", SettingValue::Number, 0.01, 100, "", 1, kInOptionsFile};
inline constexpr SettingRow kInvertMouseSetting = {"invert-mouse", SettingValue::OnOff, 0, 0, "", 0,
                                                   kInOptionsFile};
inline constexpr SettingRow kFieldOfViewSetting = {
    "field-of-view", SettingValue::Number, 1, 179, "degrees", kDesignedFieldOfView, kInOptionsFile};
inline constexpr SettingRow kStartPositionSetting = {
    "start-position", SettingValue::Point, 0, 0, "", 0, kInSceneFile};
inline constexpr SettingRow kStartTargetSetting = {"start-target", SettingValue::Point, 0, 0, "", 0,
                                                   kInSceneFile};
inline constexpr SettingRow kViewDepthSetting = {
    "view-depth", SettingValue::WholeNumber, 1, 10000000, "units", 0, kInSceneFile};
inline constexpr SettingRow kSpeedFollowsHeightSetting = {
    "speed-follows-height", SettingValue::OnOff, 0, 0, "", 0, kInOptionsFile | kInSceneFile};
inline constexpr SettingRow kGridSetting = {"grid", SettingValue::OnOff,          0, 0, "",
                                            0,      kInOptionsFile | kInSceneFile};

// The memory a tiled scene's tiles may take, in megabytes (a tile of 256 x 256 samples with
// its colours takes 320 KB).
inline constexpr SettingRow kMemoryBudgetSetting = {"memory-budget",
                                                    SettingValue::WholeNumber,
                                                    32,
                                                    1048576,
                                                    "MB",
                                                    512,
                                                    kInOptionsFile | kInSceneFile};
inline constexpr SettingRow kNodataSetting = {"nodata", SettingValue::NodataLook,     0, 0, "",
                                              0,        kInOptionsFile | kInSceneFile};

// The real-world frame (real_world_frame.h), written by the importer.
inline constexpr SettingRow kFrameGroundXSetting = {
    "frame-ground-x", SettingValue::Number, 0.0001, 10000000, "metres a unit", 0, kInSceneFile};
inline constexpr SettingRow kFrameGroundZSetting = {
    "frame-ground-z", SettingValue::Number, 0.0001, 10000000, "metres a unit", 0, kInSceneFile};
inline constexpr SettingRow kFrameHeightScaleSetting = {
    "frame-height-scale", SettingValue::Number, 0.0001, 10000000, "metres a unit", 0, kInSceneFile};
inline constexpr SettingRow kFrameHeightOffsetSetting = {
    "frame-height-offset", SettingValue::Number, -100000, 100000, "metres", 0, kInSceneFile};
inline constexpr SettingRow kFrameCrsSetting = {"frame-crs", SettingValue::Name, 0, 0, "",
                                                0,           kInSceneFile};
inline constexpr SettingRow kFramePointSetting = {
    "frame-point", SettingValue::FramePoint, 0, 0, "", 0, kInSceneFile};
// A scale bar and a north arrow over the picture of a scene with a frame.
inline constexpr SettingRow kScaleBarSetting = {"scale-bar", SettingValue::OnOff,          0, 0, "",
                                                0,           kInOptionsFile | kInSceneFile};

// The disk cache of the tiles of tiled scenes read from web servers, in megabytes: what a view
// fetched is there for the next visit and for a server that cannot be reached; 0 keeps none.
inline constexpr SettingRow kTileCacheSetting = {
    "tile-cache-mb", SettingValue::WholeNumber, 0, 1048576, "MB", 1024, kInOptionsFile};
// PEM certificates that web servers' certificates are verified against in place of the
// system's.
inline constexpr SettingRow kTlsCaFileSetting = {"tls-ca-file", SettingValue::File, 0, 0, "", 0,
                                                 kInOptionsFile};

// Every setting of the viewer.
inline constexpr const SettingRow* kViewerSettings[] = {
    &kRendererSetting,
    &kPixelErrorSetting,
    &kSpeedSetting,
    &kGroundClearanceSetting,
    &kSkySetting,
    &kScreenshotFolderSetting,
    &kMouseSensitivitySetting,
    &kInvertMouseSetting,
    &kFieldOfViewSetting,
    &kStartPositionSetting,
    &kStartTargetSetting,
    &kViewDepthSetting,
    &kSpeedFollowsHeightSetting,
    &kGridSetting,
    &kFrameGroundXSetting,
    &kFrameGroundZSetting,
    &kFrameHeightScaleSetting,
    &kFrameHeightOffsetSetting,
    &kFrameCrsSetting,
    &kFramePointSetting,
    &kScaleBarSetting,
    &kMemoryBudgetSetting,
    &kNodataSetting,
    &kTileCacheSetting,
    &kTlsCaFileSetting,
};

// What a good value of the setting looks like, for its warning: "a number of units a second
// from 0.001 to 1000000", "designed or lod".
std::string ExpectedValue(const SettingRow& row);

// A bound of a number as the texts write it, without an exponent: "0.001", "1000000".
std::string BoundText(double bound);

// Reads `word` as a value of the row's kind into `value`; false, leaving it as it was, for a
// word that is not one or a number out of the row's range.
bool ParseSettingValue(const SettingRow& row, const char* word, float* value);
bool ParseSettingValue(const SettingRow& row, const char* word, int* value);
bool ParseSettingValue(const SettingRow& row, const char* word, bool* value);
bool ParseSettingValue(const SettingRow& row, const char* word, TerrainRenderer* value);
bool ParseSettingValue(const SettingRow& row, const char* word, NodataLook* value);
bool ParseSettingValue(const SettingRow& row, const char* word, SettingPoint* value);
bool ParseSettingValue(const SettingRow& row, const char* word, std::string* value);
// A frame point is added to those already read: each line gives one.
bool ParseSettingValue(const SettingRow& row, const char* word, std::vector<FramePoint>* value);

// A setting that a file may leave out: read, it holds the value.
template <typename Value>
bool ParseSettingValue(const SettingRow& row, const char* word, std::optional<Value>* value) {
    Value read{};
    if (!ParseSettingValue(row, word, &read)) {
        return false;
    }
    *value = read;
    return true;
}

// The value as the files write it, which ParseSettingValue reads back to the same value.
std::string FormatSettingValue(const SettingRow& row, float value);
std::string FormatSettingValue(const SettingRow& row, int value);
std::string FormatSettingValue(const SettingRow& row, bool value);
std::string FormatSettingValue(const SettingRow& row, TerrainRenderer value);
std::string FormatSettingValue(const SettingRow& row, NodataLook value);
std::string FormatSettingValue(const SettingRow& row, const SettingPoint& value);
std::string FormatSettingValue(const SettingRow& row, const std::string& value);
// The points one a line: the lines apart by '\n', each to follow the setting's name.
std::string FormatSettingValue(const SettingRow& row, const std::vector<FramePoint>& value);

// Empty for a setting that the record does not give.
template <typename Value>
std::string FormatSettingValue(const SettingRow& row, const std::optional<Value>& value) {
    return value ? FormatSettingValue(row, *value) : std::string();
}
