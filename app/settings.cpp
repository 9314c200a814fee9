/*
 * Ties the settings options.txt may give to the fields of Settings and reads them through the
 * shared line reader. The result of ReadSettings is a bit mask over the positions in this one
 * table, so SettingGiven must look rows up in the same table.
 */
#include "app/settings.h"

constexpr SettingKind<Settings> kOptionsSettings[kOptionsSettingCount] = {
    SettingOf<kRendererSetting, &Settings::renderer>(),
    SettingOf<kPixelErrorSetting, &Settings::pixelError>(),
    SettingOf<kSpeedSetting, &Settings::speed>(),
    SettingOf<kGroundClearanceSetting, &Settings::groundClearance>(),
    SettingOf<kSkySetting, &Settings::sky>(),
    SettingOf<kScreenshotFolderSetting, &Settings::screenshotFolder>(),
    SettingOf<kMouseSensitivitySetting, &Settings::mouseSensitivity>(),
    SettingOf<kInvertMouseSetting, &Settings::invertMouse>(),
    SettingOf<kFieldOfViewSetting, &Settings::fieldOfView>(),
    SettingOf<kSpeedFollowsHeightSetting, &Settings::speedFollowsHeight>(),
    SettingOf<kGridSetting, &Settings::grid>(),
    SettingOf<kMemoryBudgetSetting, &Settings::memoryBudget>(),
    SettingOf<kNodataSetting, &Settings::nodataLook>(),
    SettingOf<kScaleBarSetting, &Settings::scaleBar>(),
    SettingOf<kTileCacheSetting, &Settings::tileCacheMb>(),
    SettingOf<kTlsCaFileSetting, &Settings::tlsCaFile>(),
};

// A row newly marked kInOptionsFile stops the build here until the table above lists it.
static_assert(ListsTheRowsOf(kInOptionsFile, kOptionsSettings),
              "options.txt reads every setting that the setting table lets it give");

unsigned ReadSettings(std::FILE* file, int firstLine, Settings* settings) {
    return ReadSettingLines(file, firstLine, "options.txt", kOptionsSettings, settings);
}

bool SettingGiven(unsigned given, const SettingRow& row) {
    int index = RowIndex(kOptionsSettings, row);
    // Sky is entry 4, so its bit is 16; a row that is not in the table, such as start-position,
    // gives false.
    return index >= 0 && (given & (1u << index)) != 0;
}
