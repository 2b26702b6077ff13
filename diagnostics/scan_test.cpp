// The scan-test mode: one sample for the volume list, then every volume scanned
// in turn on this thread, the report rewritten whole after each step.
#include "diagnostics/modes.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/process_helpers.h"
#include "core/sampler.h"
#include "diagnostics/scan_report.h"
#include "diagnostics/scan_test_volumes.h"
#include "platform/runtime/fd_io.h"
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

// The whole text replaces the file at once; none when it was written, else why not.
std::optional<QString> save(const QString& fileName, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    const int error = replaceFile(QFile::encodeName(fileName).toStdString(),
                                  std::string_view(bytes.constData(), size_t(bytes.size())), 0644);
    if (error == 0) return std::nullopt;
    return QString::fromLocal8Bit(std::strerror(error));
}

// A report that cannot be written ends the run at once: the scan would be for
// nothing, and a caller must not take the missing report for a pass.
std::optional<QString> writeReport(const QString& fileName) {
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
        const SpaceVolume space = spaceVolumeOf(volume, source.fixture);
        report += scanReportVolumeLine(volume, space.allocated);
        if (auto error = save(fileName, report)) return error;

        VolumeScanPtr scan = scanner.scanVolume(space);
        if (!scan) {
            report += scanReportFailureLine();
            if (auto error = save(fileName, report)) return error;
            continue;
        }
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        report += scanReportSection(*scan, seconds.count(), scanner.files());
        if (auto error = save(fileName, report)) return error;
    }
    report += scanReportClosing();
    return save(fileName, report);
}

}  // namespace

void runScanTest(const std::string& reportPath) {
    // A core application only: this mode must run without a display.
    static int argc = 1;
    static char name[] = "pelorin";
    static char* argv[] = {name, nullptr};
    const QString fileName = QFile::decodeName(QByteArray::fromStdString(reportPath));
    std::optional<QString> error;
    {
        QCoreApplication app(argc, argv);
        error = writeReport(fileName);
    }
    if (error) {
        std::fprintf(stderr, "pelorin: cannot write the scan-test report %s: %s\n",
                     escapeForLog(fileName).toLocal8Bit().constData(), error->toLocal8Bit().constData());
        std::exit(1);
    }
    std::exit(0);
}
