// dup_search PATH: scans PATH as a volume, then runs one duplicate search over
// its candidates as the disk-space window does; prints the groups and timings.
#include "space/dup_finder.h"
#include "space/space_scanner.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dup_search PATH\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    SpaceScanner scanner;
    SpaceVolume volume;
    volume.id = volume.name = argv[1];
    auto scan = scanner.scanVolume(volume);
    if (!scan) return 1;
    const auto t1 = Clock::now();

    DupFinder finder;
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
    std::printf("groups %zu, extra bytes %llu, checked %lld of %lld; scan %.1f ms, search %.1f ms\n",
                finder.groups().size(), static_cast<unsigned long long>(extra), static_cast<long long>(finder.checked()),
                static_cast<long long>(finder.total()), ms(t1 - t0), ms(t2 - t1));
    return 0;
}
