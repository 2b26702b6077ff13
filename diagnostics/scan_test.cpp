// The scan-test mode: one sample for the volume list, then every volume scanned
// in turn on this thread, the report rewritten whole after each step.
#include "diagnostics/modes.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "core/sampler.h"
#include "diagnostics/scan_report.h"
#include "diagnostics/scan_test_volumes.h"
#include "space/space_scanner.h"
#include "space/volume_scanner.h"

namespace {

struct VolumeSource {
    std::unique_ptr<SamplerReaders> readers;
    bool fixture = false;
};

VolumeSource volumeSource() {
    if (!qEnvironmentVariableIsSet(scanTestVolumesVariable)) return {makeSystemReaders(), false};
    const QByteArray text = qgetenv(scanTestVolumesVariable);
    FixtureVolumeList list = parseFixtureVolumes(std::string_view(text.constData(), size_t(text.size())));
    for (int line : list.rejectedLines)
        std::fprintf(stderr, "pelorin: %s line %d ignored\n", scanTestVolumesVariable, line);
    return {withFixtureVolumes(makeSystemReaders(), std::move(list.volumes)), true};
}

SpaceVolume spaceVolumeOf(const VolumeInfo& v, bool fixture) {
    SpaceVolume out = spaceVolume(v);
    // A fixture folder's file system is the host's: its allocation would not match the given figures.
    if (!fixture) out.allocated = fileSystemAllocatedBytes(out.id);
    return out;
}

// The whole text replaces the file at once; a failed write is passed over.
void save(const QString& fileName, const QString& text) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(text.toUtf8());
    file.commit();
}

void writeReport(const std::string& reportPath) {
    const QString fileName = QFile::decodeName(QByteArray::fromStdString(reportPath));
    VolumeSource source = volumeSource();
    // Never started: no timer runs in this mode.
    Sampler sampler(1.0, std::move(source.readers));
    sampler.prepare();
    sampler.record(sampler.sample(false));
    sampler.publish();

    QString report = scanReportHeader(std::chrono::system_clock::now());
    for (const VolumeInfo& volume : sampler.latest().volumes) {
        const auto start = std::chrono::steady_clock::now();
        SpaceScanner scanner;
        report += scanReportVolumeLine(volume);
        save(fileName, report);

        VolumeScanPtr scan = scanner.scanVolume(spaceVolumeOf(volume, source.fixture));
        if (!scan) {
            report += scanReportFailureLine();
            save(fileName, report);
            continue;
        }
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        report += scanReportSection(*scan, seconds.count(), scanner.files());
        save(fileName, report);
    }
    report += scanReportClosing();
    save(fileName, report);
}

}  // namespace

void runScanTest(const std::string& reportPath) {
    // A core application only: this mode must run without a display.
    static int argc = 1;
    static char name[] = "pelorin";
    static char* argv[] = {name, nullptr};
    {
        QCoreApplication app(argc, argv);
        writeReport(reportPath);
    }
    std::exit(0);
}
