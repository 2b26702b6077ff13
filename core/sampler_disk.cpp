#include "core/sampler_disk.h"

#include "platform/system/registry.h"

void DiskIoReader::read(Snapshot& s) {
    if (!drivers_.read(stats_)) return;
    uint64_t readTotal = 0, writeTotal = 0;
    for (const auto& d : stats_) {
        readTotal += d.bytesRead;
        writeTotal += d.bytesWritten;
    }
    const double now = clock_.uptime();
    // A disk that went away makes the totals fall: that sample shows no rate.
    if (prevIO && now > prevIO->time && readTotal >= prevIO->read && writeTotal >= prevIO->write) {
        s.diskRead = double(readTotal - prevIO->read) / (now - prevIO->time);
        s.diskWrite = double(writeTotal - prevIO->write) / (now - prevIO->time);
    }
    prevIO = Counters{readTotal, writeTotal, now};
}
