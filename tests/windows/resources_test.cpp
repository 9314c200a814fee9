#include "platform/win32/resource_ids.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

// The resources of the Windows programs as Windows itself reads them: the icon at each size
// it shows, the manifest through an activation context (its common controls and DPI
// awareness), and the version information of the project's version.

namespace {

struct Program {
    const wchar_t* path;
    const char* name;
    const char* description;
};

std::vector<Program> Programs() {
    std::vector<Program> programs{{VELTRA_VIEWER_EXE, "veltra", "Veltra terrain viewer"}};
#ifdef VELTRA_IMPORT_EXE
    programs.push_back({VELTRA_IMPORT_EXE, "veltra-import", "Veltra elevation model importer"});
#endif
    return programs;
}

void PrintTo(const Program& program, std::ostream* out) {
    *out << program.name;
}

class ProgramResources : public testing::TestWithParam<Program> {};

// The alpha of pixel (x, y), y from the top, of a 32-bit icon.
std::vector<unsigned char> IconAlpha(HICON icon, int side) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) {
        return {};
    }
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = side;
    format.bmiHeader.biHeight = -side;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(side) * side * 4);
    HDC screen = GetDC(nullptr);
    int rows = GetDIBits(screen, info.hbmColor, 0, side, pixels.data(), &format, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    if (rows != side) {
        return {};
    }
    std::vector<unsigned char> alpha;
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        alpha.push_back(pixels[i]);
    }
    return alpha;
}

// The program's icon loads at every size Windows shows it as the rounded square of the
// shipped picture: transparent corners, an opaque middle.
TEST_P(ProgramResources, HaveTheIconAtEverySizeWindowsShows) {
    HMODULE module = LoadLibraryExW(GetParam().path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << "error " << GetLastError();
    for (int side : {16, 32, 48, 256}) {
        SCOPED_TRACE(side);
        HICON icon = static_cast<HICON>(
            LoadImageW(module, MAKEINTRESOURCEW(VELTRA_ICON_RESOURCE), IMAGE_ICON, side, side, 0));
        ASSERT_NE(icon, nullptr) << "error " << GetLastError();
        std::vector<unsigned char> alpha = IconAlpha(icon, side);
        DestroyIcon(icon);
        ASSERT_EQ(alpha.size(), static_cast<std::size_t>(side) * side);
        // At 16 pixels the rounded corner's soft edge just reaches the corner pixel.
        EXPECT_LE(alpha[0], 8) << "the top left corner";
        EXPECT_LE(alpha.back(), 8) << "the bottom right corner";
        EXPECT_EQ(alpha[side / 2 * side + side / 2], 255) << "the middle";
    }
    FreeLibrary(module);
}

// Windows makes the program's activation context from its manifest: the common controls of
// version 6 and per-monitor DPI awareness.
TEST_P(ProgramResources, HaveAManifestForCommonControlsSixAndDpiAwareness) {
    ACTCTXW request{};
    request.cbSize = sizeof request;
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = GetParam().path;
    request.lpResourceName = MAKEINTRESOURCEW(1);
    HANDLE context = CreateActCtxW(&request);
    ASSERT_NE(context, INVALID_HANDLE_VALUE) << "error " << GetLastError();

    wchar_t value[64] = {};
    SIZE_T written = 0;
    EXPECT_TRUE(QueryActCtxSettingsW(0, context,
                                     L"http://schemas.microsoft.com/SMI/2005/WindowsSettings",
                                     L"dpiAware", value, 64, &written))
        << "error " << GetLastError();
    EXPECT_EQ(std::wstring(value), L"true/pm");

    ULONG_PTR cookie = 0;
    ASSERT_TRUE(ActivateActCtx(context, &cookie));
    // Within the context the common controls are the version 6 ones of the side-by-side
    // store, not the system folder's.
    ACTCTX_SECTION_KEYED_DATA found{};
    found.cbSize = sizeof found;
    EXPECT_TRUE(FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
                                         L"comctl32.dll", &found))
        << "error " << GetLastError();
    HMODULE controls = LoadLibraryW(L"comctl32.dll");
    ASSERT_NE(controls, nullptr);
    wchar_t loaded[MAX_PATH] = {};
    GetModuleFileNameW(controls, loaded, MAX_PATH);
    std::wstring path(loaded);
    EXPECT_NE(path.find(L"common-controls"), std::wstring::npos)
        << std::string(path.begin(), path.end());
    FreeLibrary(controls);
    DeactivateActCtx(0, cookie);
    ReleaseActCtx(context);
}

std::string VersionString(const std::vector<char>& info, const char* name) {
    std::string key = std::string("\\StringFileInfo\\040904B0\\") + name;
    char* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &length)) {
        return "(none)";
    }
    return std::string(text);
}

// The version information that Explorer's properties show: the project's version, the
// product, the program's own name and description.
TEST_P(ProgramResources, HaveTheProjectVersionInTheirVersionInformation) {
    DWORD size = GetFileVersionInfoSizeW(GetParam().path, nullptr);
    ASSERT_GT(size, 0u) << "error " << GetLastError();
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(GetParam().path, 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(VELTRA_VERSION_MINOR, VELTRA_VERSION_MAJOR));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, VELTRA_VERSION_PATCH));
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(VersionString(info, "FileVersion"), VELTRA_VERSION);
    EXPECT_EQ(VersionString(info, "ProductVersion"), VELTRA_VERSION);
    EXPECT_EQ(VersionString(info, "ProductName"), "Veltra");
    EXPECT_EQ(VersionString(info, "OriginalFilename"), std::string(GetParam().name) + ".exe");
    EXPECT_EQ(VersionString(info, "FileDescription"), GetParam().description);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramResources, testing::ValuesIn(Programs()),
                         [](const testing::TestParamInfo<Program>& info) {
                             std::string name = info.param.name;
                             return name == "veltra" ? std::string("Viewer")
                                                     : std::string("Importer");
                         });

} // namespace
