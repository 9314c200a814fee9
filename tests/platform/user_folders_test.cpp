#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <string>

#ifdef _WIN32
#include <stdlib.h>
#else
#include "tests/support/environment_variable.h"
#endif

namespace {

#ifdef _WIN32

// XDG_CACHE_HOME, when set, names the folder (the tests under Wine set it); else it is the local
// application data folder, which every user has.
TEST(UserCacheFolder, IsXdgCacheHomeWhenSetElseTheLocalApplicationData) {
    ASSERT_EQ(_wputenv_s(L"XDG_CACHE_HOME", L"C:\\cache\\here"), 0);
    EXPECT_EQ(PlatformUserCacheFolder(), "C:\\cache\\here");
    ASSERT_EQ(_wputenv_s(L"XDG_CACHE_HOME", L""), 0);
    std::string folder = PlatformUserCacheFolder();
    EXPECT_NE(folder, "");
    EXPECT_TRUE(PlatformIsFolder(folder)) << folder;
}

#else

// $XDG_CACHE_HOME when it is an absolute path (the XDG rules ignore another), else $HOME/.cache,
// else none.
TEST(UserCacheFolder, IsXdgCacheHomeElseTheHomesCache) {
    struct Case {
        const char* cacheHome; // null: unset
        const char* home;
        const char* folder;
    };
    const Case cases[] = {
        {"/var/cache/me", "/home/me", "/var/cache/me"},
        {nullptr, "/home/me", "/home/me/.cache"},
        {"", "/home/me", "/home/me/.cache"},
        {"cache", "/home/me", "/home/me/.cache"},
        {"/var/cache/me", nullptr, "/var/cache/me"},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        EnvironmentVariable cacheHome("XDG_CACHE_HOME", c.cacheHome);
        EnvironmentVariable home("HOME", c.home);
        EXPECT_EQ(PlatformUserCacheFolder(), c.folder)
            << (c.cacheHome ? c.cacheHome : "(unset)") << ", " << (c.home ? c.home : "(unset)");
    }
}

#endif

} // namespace
