#pragma once
// What ffprobe and ffmpeg read back from a written video: the stream's codec,
// pixel format, size, decoded frame count and duration, and single decoded
// frames as RGB images.
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstring>
#include <string>

#include "platform/runtime/spawn.h"

namespace testsupport {

struct VideoFacts {
    QString codec, pixelFormat;
    int width = 0, height = 0;
    int frames = 0;         // decoded, not the header's claim
    double duration = 0;    // seconds, of the container
    QString error;          // ffprobe's complaint when it could not read the file
};

inline VideoFacts probeVideo(const std::string& path) {
    SpawnOptions options;
    options.timeoutSeconds = 60;
    const SpawnResult r = spawnRun("/usr/bin/ffprobe",
                                   {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                    "stream=codec_name,pix_fmt,width,height,nb_read_frames:format=duration", "-of",
                                    "json", "file:" + path},
                                   options);
    VideoFacts facts;
    if (!r.ok()) {
        facts.error = QString::fromStdString(r.launchError + r.err);
        return facts;
    }
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    const QJsonObject stream = root.value("streams").toArray().at(0).toObject();
    facts.codec = stream.value("codec_name").toString();
    facts.pixelFormat = stream.value("pix_fmt").toString();
    facts.width = stream.value("width").toInt();
    facts.height = stream.value("height").toInt();
    facts.frames = stream.value("nb_read_frames").toString().toInt();
    facts.duration = root.value("format").toObject().value("duration").toString().toDouble();
    return facts;
}

// The decoded frame with the given index (0 first), as RGB888; null when none.
inline QImage decodedFrame(const std::string& path, int index, int width, int height) {
    SpawnOptions options;
    options.timeoutSeconds = 60;
    options.maxOutput = 64 << 20;
    const SpawnResult r = spawnRun("/usr/bin/ffmpeg",
                                   {"-v", "error", "-i", "file:" + path, "-vf", "select=eq(n\\," + std::to_string(index) + ")",
                                    "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "pipe:1"},
                                   options);
    if (!r.ok() || r.out.size() != size_t(width) * height * 3) return {};
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), r.out.data() + size_t(y) * width * 3, size_t(width) * 3);
    return image;
}

}  // namespace testsupport
