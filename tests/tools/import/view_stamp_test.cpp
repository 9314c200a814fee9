#include "tests/support/temp_folder.h"
#include "tools/import/view_cache.h"

#include <gtest/gtest.h>

namespace {

// A second --view re-uses the cached import only while the files would be the same: the bits
// of the heightmap's samples change them, the number of threads does not.
TEST(ViewStamp, TheBitsMakeAnotherImportTheThreadsDoNot) {
    TempFolder folder;
    ImportOptions options;
    options.input = folder.Write("model.tif", "not read for the stamp");
    options.name = "model";
    std::string reason;
    std::string stamp = ImportStamp(options, &reason);
    ASSERT_FALSE(stamp.empty()) << reason;
    ImportOptions bytes = options;
    bytes.bits = 8;
    EXPECT_NE(ImportStamp(bytes, &reason), stamp);
    for (int threads : {1, 2, 15}) {
        ImportOptions threaded = options;
        threaded.threads = threads;
        EXPECT_EQ(ImportStamp(threaded, &reason), stamp) << threads;
    }
}

} // namespace
