// dup_search PATH: scans PATH as a volume, then runs one duplicate search over
// its candidates as the disk-space window does; prints the groups, the bytes the
// search read to hash them and the timings. Exits with status 1 when it had
// nothing to compare (no candidates, or none the finder may offer there).
#include "space/dup_finder.h"
#include "space/space_scanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>

namespace {

// Every byte the finder reads goes into a hash.
std::atomic<uint64_t> bytesRead{0};

ssize_t countingRead(int fd, void* buf, size_t count) {
    const ssize_t n = ::read(fd, buf, count);
    if (n > 0) bytesRead.fetch_add(uint64_t(n), std::memory_order_relaxed);
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dup_search PATH\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    // The finder's rules look at absolute paths: a relative one would lie nowhere.
    const std::string root = QDir::cleanPath(QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath()).toStdString();
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    SpaceScanner scanner;
    SpaceVolume volume;
    volume.id = volume.name = root;
    auto scan = scanner.scanVolume(volume);
    if (!scan) return 1;
    const auto t1 = Clock::now();

    DupFinder finder;
    finder.setReadFunctionForTesting(countingRead);
    QObject::connect(&finder, &DupFinder::changed, &app, [&] {
        if (finder.done()) app.quit();
    });
    finder.start(*scan);
    app.exec();
    const auto t2 = Clock::now();

    uint64_t extra = 0;
    for (const auto& g : finder.groups()) {
        extra += g.size * (g.files.size() - 1);
        std::printf("%llu x %zu\n", static_cast<unsigned long long>(g.size), g.files.size());
        for (const auto& f : g.files) std::printf("  %s\n", f.path.c_str());
    }
    auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("candidates %zu, groups %zu, extra bytes %llu, checked %lld of %lld, hashed bytes %llu; "
                "scan %.1f ms, search %.1f ms\n",
                scan->dupCandidates.size(), finder.groups().size(), static_cast<unsigned long long>(extra),
                static_cast<long long>(finder.checked()), static_cast<long long>(finder.total()),
                static_cast<unsigned long long>(bytesRead.load()), ms(t1 - t0), ms(t2 - t1));
    if (finder.total() == 0) {
        std::fprintf(stderr,
                     "dup_search: nothing to compare under %s (%zu candidates): outside the home folder the "
                     "finder offers nothing on the system's own file system\n",
                     root.c_str(), scan->dupCandidates.size());
        return 1;
    }
    return 0;
}
