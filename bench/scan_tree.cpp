// scan_tree [-t THREADS] [--readdir] [--volume] [--dump | --memory] PATH: one whole-volume
// scan of PATH, as the app runs it; prints the totals, or with --dump the whole result
// (every node, the side lists; record ids left out), so that two builds can be compared on
// a large tree, or with --memory the resident memory with the result kept, lightened and
// dropped. PATH "/" is the start-up volume's walk (the home folder and the top-level folders
// of the root file system); any other path is walked as a volume of its own. --volume also
// gives the scan the volume's size and free space as the app's sampler reads them, so that
// the result has the same cells for what the walk could not see.
#include "core/sampler_volumes.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/heap.h"
#include "platform/storage/mounts.h"
#include "space/space_scanner.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

long long dateOf(const std::optional<SpaceDate>& d) { return d ? static_cast<long long>(d->time_since_epoch().count()) : -1; }

void dumpNode(const SpaceNode& n, int depth) {
    std::printf("%d %d|%.*s|%s|%llu|%lld|%lld|%d\n", depth, int(n.kind), int(n.name().size()), n.name().data(),
                n.path().c_str(),
                static_cast<unsigned long long>(n.size), static_cast<long long>(n.files), dateOf(n.date), int(n.denied));
    for (const auto& c : n.children) dumpNode(*c, depth + 1);
}

void dumpRecords(const char* what, const std::vector<BigFile>& list) {
    for (const BigFile& b : list)
        std::printf("%s %s|%s|%llu|%lld\n", what, b.name.c_str(), b.path.c_str(), static_cast<unsigned long long>(b.size),
                    dateOf(b.date));
}

void dump(const VolumeScan& s) {
    dumpNode(*s.root, 0);
    dumpRecords("top", s.top);
    dumpRecords("dup", s.dupCandidates);
    const MediaSummary& m = s.media;
    std::printf("media %lld %llu %lld %llu %lld %llu %lld %lld %s %llu\n", static_cast<long long>(m.photos),
                static_cast<unsigned long long>(m.photoBytes), static_cast<long long>(m.videos),
                static_cast<unsigned long long>(m.videoBytes), static_cast<long long>(m.audios),
                static_cast<unsigned long long>(m.audioBytes), dateOf(m.first), dateOf(m.last), m.largestName.c_str(),
                static_cast<unsigned long long>(m.largestBytes));
    std::printf("denied %lld\n", static_cast<long long>(s.deniedCount));
}

long long residentBytes() {
    long long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

void printResident(const char* what) { std::printf("rss %s %.1f MB\n", what, double(residentBytes()) / 1e6); }

}  // namespace

int main(int argc, char** argv) {
    // The heap as the app sets it up.
    useFixedHeapThresholds();
    std::string path;
    bool readdir = false, full = false, memory = false, wholeVolume = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-t") && i + 1 < argc) {
            setConcurrency(std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--readdir")) {
            readdir = true;
        } else if (!std::strcmp(argv[i], "--volume")) {
            wholeVolume = true;
        } else if (!std::strcmp(argv[i], "--dump")) {
            full = true;
        } else if (!std::strcmp(argv[i], "--memory")) {
            memory = true;
        } else {
            path = argv[i];
        }
    }
    if (path.empty()) {
        std::fprintf(stderr, "usage: scan_tree [-t THREADS] [--readdir] [--volume] [--dump | --memory] PATH\n");
        return 2;
    }
    auto scanner = std::make_unique<SpaceScanner>();
    scanner->useReaddirListing = readdir;
    SpaceVolume volume;
    volume.id = volume.name = path;
    if (wholeVolume) {
        if (auto stats = fsStats(path)) {
            volume.total = volumeTotalBytes(*stats);
            volume.free = volumeFreeBytes(*stats);
        }
        volume.allocated = fileSystemAllocatedBytes(path);
    }
    auto scan = scanner->scanVolume(volume);
    if (!scan) return 1;
    // As in the app, where the scanner is gone once its result is stored.
    scanner.reset();
    if (memory) {
        printResident("scanned");
        scan->lighten();
        printResident("lightened");
        // The floor: nothing kept, and every freed page handed back.
        scan.reset();
        trimHeap();
        printResident("dropped");
        return 0;
    }
    if (full) {
        dump(*scan);
    } else {
        std::printf("files %lld\nbytes %llu\ndenied %lld\ntop %zu\ndups %zu\nthreads %d\n",
                    static_cast<long long>(scan->root->files), static_cast<unsigned long long>(scan->root->size),
                    static_cast<long long>(scan->deniedCount), scan->top.size(), scan->dupCandidates.size(),
                    concurrency());
    }
    // Like the app, which keeps the tree: leave without taking it apart.
    std::fflush(stdout);
    std::_Exit(0);
}
