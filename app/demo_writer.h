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
    static std::unique_ptr<DemoWriter> create(const std::string& path, QSize size, std::string* error = nullptr);
    ~DemoWriter();
    DemoWriter(const DemoWriter&) = delete;
    DemoWriter& operator=(const DemoWriter&) = delete;

    // The frame size in pixels (even).
    QSize size() const { return size_; }
    // False once the encoder or the file has failed.
    bool isReadyForMoreMediaData() const { return !failed_ && !finished_; }

    // Appends `frame` (ARGB32 premultiplied, which is BGRA in memory, of
    // size()) at `seconds` on the video's timeline. A frame whose timestamp is
    // not after the last one's is dropped (false), as is every frame once the
    // writer has failed.
    bool append(const QImage& frame, double seconds);
    // Ends the video: the encoder's delayed frames, then the index. False when
    // any step of the file failed.
    bool finish();

    // Frames handed to the encoder.
    int64_t appendedFrames() const { return appended_; }

private:
    struct Codec;
    DemoWriter(std::unique_ptr<Codec> codec, QSize size);
    bool drain();

    std::unique_ptr<Codec> codec_;
    QSize size_;
    int64_t lastPts_ = -1;
    int64_t lastStep_ = 0;  // the last gap between timestamps: the final frame's duration
    int64_t appended_ = 0;
    bool failed_ = false;
    bool finished_ = false;
};
