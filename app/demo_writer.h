#pragma once
// One H.264 MPEG-4 video written frame by frame: BGRA images in, yuv420p
// H.264 (libx264) out, timestamps in 1/600 s. Main thread; no Qt event loop
// needed. A writer that is destroyed before finish() leaves an unfinished file.
#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>
#include <string>

class DemoWriter {
public:
    static constexpr int timescale = 600;

    // Creates (or replaces) the file at `path` (bytes) for frames of `size`
    // pixels; H.264 in 4:2:0 needs even sides, so odd ones are rounded up.
    // None when the file or the encoder cannot be opened; `error` says why.
    // The encoder is a module loaded on first use (demoModuleName, beside the
    // program or in its libexec folder), so the running app carries none of
    // the video libraries until a demo is recorded.
    static std::unique_ptr<DemoWriter> create(const std::string& path, QSize size, std::string* error = nullptr);
    virtual ~DemoWriter() = default;
    DemoWriter(const DemoWriter&) = delete;
    DemoWriter& operator=(const DemoWriter&) = delete;

    // The frame size in pixels (even).
    virtual QSize size() const = 0;
    // False once the encoder or the file has failed.
    virtual bool isReadyForMoreMediaData() const = 0;

    // Appends `frame` (ARGB32 premultiplied, which is BGRA in memory, of
    // size()) at `seconds` on the video's timeline. A frame whose timestamp is
    // not after the last one's is dropped (false), as is every frame once the
    // writer has failed.
    virtual bool append(const QImage& frame, double seconds) = 0;
    // Ends the video: the encoder's delayed frames, then the index. False when
    // any step of the file failed.
    virtual bool finish() = 0;

    // Frames handed to the encoder.
    virtual int64_t appendedFrames() const = 0;

protected:
    DemoWriter() = default;
};

// The module's one entry point: a new writer, or none with `error` set.
inline constexpr const char* demoModuleName = "pelorin-demo.so";
inline constexpr const char* demoModuleEntry = "pelorin_demo_writer_create";
using DemoWriterFactory = DemoWriter* (*)(const char* path, int width, int height, std::string* error);
