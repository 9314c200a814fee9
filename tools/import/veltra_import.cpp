#include "tools/import/import_options.h"
#include "tools/import/import_run.h"
#include "tools/import/view_cache.h"

#include <cstdio>
#include <string>

// veltra-import FILE [options]: turns an elevation model into a scene for the viewer;
// veltra-import --view FILE [options] imports it into the cache and shows it.
int main(int argc, char** argv) {
    ImportOptions options;
    std::string reason;
    if (!ParseImportOptions(argc - 1, argv + 1, &options, &reason)) {
        std::fprintf(stderr, "veltra-import: %s\n", reason.c_str());
        return 1;
    }
    if (options.help) {
        std::fputs(ImportUsage(), stdout);
        return 0;
    }
    return options.view ? ViewInCache(options) : RunImport(options);
}
