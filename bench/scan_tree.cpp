// scan_tree [-t THREADS] [--readdir] PATH: one whole-volume scan of PATH, as the
// app runs it for a volume other than the start-up one; prints the totals.
#include "platform/dispatch.h"
#include "space/space_scanner.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string path;
    bool readdir = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-t") && i + 1 < argc) {
            setConcurrency(std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--readdir")) {
            readdir = true;
        } else {
            path = argv[i];
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: scan_tree [-t THREADS] [--readdir] PATH\n");
        return 2;
    }
    SpaceScanner scanner;
    scanner.useReaddirListing = readdir;
    SpaceVolume volume;
    volume.id = volume.name = path;
    auto scan = scanner.scanVolume(volume);
    if (!scan) return 1;
    std::printf("files %lld\nbytes %llu\ndenied %lld\ntop %zu\ndups %zu\nthreads %d\n",
                static_cast<long long>(scan->root->files), static_cast<unsigned long long>(scan->root->size),
                static_cast<long long>(scan->deniedCount), scan->top.size(), scan->dupCandidates.size(), concurrency());
    return 0;
}
