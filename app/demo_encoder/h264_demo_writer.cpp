// The demo video encoder, a module of its own: the encoding libraries (and the
// hundred libraries they bring) are loaded only when a demo is recorded.
#include "app/demo_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <mutex>

namespace {

// Owns the library objects of one video. Members start null and the destructor frees what exists,
// so createWriter can give up at any step without cleaning up by hand.
struct Codec {
    AVFormatContext* format = nullptr;
    AVCodecContext* encoder = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;

    ~Codec() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&encoder);
        if (format) {
            // avformat_free_context does not close the output, so that comes first. After finish()
            // pb is already null and this closes nothing. The stream belongs to the format and
            // goes with it.
            avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

std::string avError(const char* step, int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(step) + ": " + text;
}

// The encoder's per-file statistics would otherwise reach the app's stderr.
void quietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

// Adds the lowest bit, so 301 becomes 302 and 300 stays 300.
int even(int n) { return n + (n & 1); }

class H264DemoWriter final : public DemoWriter {
public:
    H264DemoWriter(std::unique_ptr<Codec> codec, QSize size) : codec_(std::move(codec)), size_(size) {}

    QSize size() const override { return size_; }
    bool isReadyForMoreMediaData() const override { return !failed_ && !finished_; }
    bool append(const QImage& frame, double seconds) override;
    bool finish() override;
    int64_t appendedFrames() const override { return appended_; }

private:
    bool drain();

    std::unique_ptr<Codec> codec_;
    QSize size_;
    // Below every valid timestamp, so a first frame at 0 passes the test in append(); it also
    // marks that no gap can be measured yet.
    int64_t lastPts_ = -1;
    int64_t lastStep_ = 0;  // the last gap between timestamps: the final frame's duration
    int64_t appended_ = 0;
    bool failed_ = false;
    bool finished_ = false;
};

// Sets up muxer, encoder, frame, scaler and file in that order, and hands out a writer only once
// the header is written. The file is opened late, so an encoder that fails to open leaves the path
// untouched.
std::unique_ptr<DemoWriter> createWriter(const std::string& path, QSize requested, std::string* error) {
    quietLibraries();
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (requested.width() <= 0 || requested.height() <= 0) return fail("empty frame size");
    const QSize size(even(requested.width()), even(requested.height()));

    auto c = std::make_unique<Codec>();
    int rc = avformat_alloc_output_context2(&c->format, nullptr, "mp4", nullptr);
    if (rc < 0 || !c->format) return fail(avError("mp4 muxer", rc));
    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    if (!h264) return fail("no libx264 encoder");
    c->stream = avformat_new_stream(c->format, nullptr);
    c->encoder = avcodec_alloc_context3(h264);
    c->frame = av_frame_alloc();
    c->packet = av_packet_alloc();
    if (!c->stream || !c->encoder || !c->frame || !c->packet) return fail("out of memory");

    AVCodecContext* e = c->encoder;
    e->width = size.width();
    e->height = size.height();
    e->pix_fmt = AV_PIX_FMT_YUV420P;
    e->time_base = AVRational{1, DemoWriter::timescale};
    e->framerate = AVRational{30, 1};  // a rate-control hint; the timestamps decide
    // Frames arrive as they are drawn: no reordering, so each leaves in order.
    e->max_b_frames = 0;
    e->color_range = AVCOL_RANGE_MPEG;
    e->colorspace = AVCOL_SPC_BT709;
    e->color_primaries = AVCOL_PRI_BT709;
    e->color_trc = AVCOL_TRC_BT709;
    // Has the encoder put its parameter sets in extradata instead of in the packets. It must be
    // set before avcodec_open2, which produces them; the parameter copy after that carries them to
    // the stream.
    if (c->format->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(e->priv_data, "preset", "veryfast", 0);
    av_opt_set(e->priv_data, "crf", "18", 0);  // small text stays sharp
    if ((rc = avcodec_open2(e, h264, nullptr)) < 0) return fail(avError("libx264", rc));
    if ((rc = avcodec_parameters_from_context(c->stream->codecpar, e)) < 0) return fail(avError("stream", rc));
    // Only a request: avformat_write_header may choose another time base, which is why drain()
    // rescales each packet.
    c->stream->time_base = e->time_base;

    c->frame->format = e->pix_fmt;
    c->frame->width = e->width;
    c->frame->height = e->height;
    // The buffer's size comes from the format, width and height set just above.
    if ((rc = av_frame_get_buffer(c->frame, 0)) < 0) return fail(avError("frame", rc));
    c->scaler = sws_getContext(size.width(), size.height(), AV_PIX_FMT_BGRA, size.width(), size.height(),
                               AV_PIX_FMT_YUV420P, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr,
                               nullptr, nullptr);
    if (!c->scaler) return fail("no BGRA to yuv420p conversion");
    // Full-range sRGB in, BT.709 video range out, as the stream is tagged.
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    // The 1 and 0 after the coefficient tables mean full range in and video range out. Brightness
    // 0 and 1 << 16, which is 1.0 in 16.16 fixed point, leave the picture unadjusted.
    sws_setColorspaceDetails(c->scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);

    // "file:" keeps a path that looks like another protocol's address a path.
    const std::string url = "file:" + path;
    if ((rc = avio_open(&c->format->pb, url.c_str(), AVIO_FLAG_WRITE)) < 0) return fail(avError(path.c_str(), rc));
    if ((rc = avformat_write_header(c->format, nullptr)) < 0) return fail(avError("mp4 header", rc));
    return std::make_unique<H264DemoWriter>(std::move(c), size);
}

bool H264DemoWriter::append(const QImage& image, double seconds) {
    // A frame refused here or by the timestamp test changes no state, so the next one may still
    // succeed. The finite check comes before llround, which has no defined result for NaN or
    // infinity.
    if (!isReadyForMoreMediaData() || image.size() != size_ || !std::isfinite(seconds)) return false;
    // Rounds to 1/600 s: 0.0333 s gives 19.98 and so 20. Two frames that round to the same tick
    // count as one moment, and the second is dropped.
    const int64_t pts = std::llround(seconds * timescale);
    if (pts <= lastPts_) return false;

    // ARGB32 kinds are BGRA in memory on a little-endian machine.
    QImage bgra = image;
    if (bgra.format() != QImage::Format_ARGB32_Premultiplied && bgra.format() != QImage::Format_ARGB32 &&
        bgra.format() != QImage::Format_RGB32)
        bgra = bgra.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    AVFrame* f = codec_->frame;
    // The encoder may still hold a reference to the last picture's buffer. This gives the frame a
    // buffer of its own in that case, so the conversion below cannot overwrite a picture in use.
    if (av_frame_make_writable(f) < 0) {
        failed_ = true;
        return false;
    }
    const uint8_t* src[] = {bgra.constBits()};
    const int stride[] = {int(bgra.bytesPerLine())};
    sws_scale(codec_->scaler, src, stride, 0, size_.height(), f->data, f->linesize);
    f->pts = pts;
    // Updated before drain(), which stamps this gap on the packets as their duration. Frames at 0,
    // 20 and 41 give steps of 20 and 21; the first has no gap and gets 600 / 30 = 20.
    if (lastPts_ >= 0) lastStep_ = pts - lastPts_;
    lastPts_ = pts;

    if (avcodec_send_frame(codec_->encoder, f) < 0 || !drain()) {
        failed_ = true;
        return false;
    }
    ++appended_;
    return true;
}

// Writes every packet the encoder has ready.
bool H264DemoWriter::drain() {
    // One packet serves every round: av_interleaved_write_frame takes over its contents and leaves
    // it blank.
    AVPacket* p = codec_->packet;
    for (;;) {
        const int rc = avcodec_receive_packet(codec_->encoder, p);
        // Neither code is an error: EAGAIN means the encoder wants another frame first, and EOF
        // that it has been flushed to the end.
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return false;
        // Only the last frame's duration is not given by the next timestamp.
        p->duration = lastStep_ > 0 ? lastStep_ : timescale / 30;
        // Converts timestamps and duration together, so the duration has to be set before it. A
        // pts of 20 in 1/600 s would become 40 in a base of 1/1200 s.
        av_packet_rescale_ts(p, codec_->encoder->time_base, codec_->stream->time_base);
        p->stream_index = codec_->stream->index;
        if (av_interleaved_write_frame(codec_->format, p) < 0) return false;
    }
}

// Later calls do no work and repeat the first result. After a failed append() no trailer is
// written, and the file is closed when the Codec is destroyed.
bool H264DemoWriter::finish() {
    if (finished_) return !failed_;
    finished_ = true;
    if (failed_) return false;
    // The null frame tells the encoder that no more input comes, so drain() then runs until EOF.
    bool ok = avcodec_send_frame(codec_->encoder, nullptr) >= 0 && drain();
    // With ok on the right-hand side, the trailer and the close are carried out even when an
    // earlier step failed.
    ok = av_write_trailer(codec_->format) >= 0 && ok;
    ok = avio_closep(&codec_->format->pb) >= 0 && ok;
    failed_ = !ok;
    return ok;
}

}  // namespace

// C linkage keeps the name unmangled, so dlsym finds it by its plain text. The caller owns the
// returned pointer; DemoWriter::create puts it in a unique_ptr.
extern "C" __attribute__((visibility("default"))) DemoWriter* pelorin_demo_writer_create(const char* path, int width,
                                                                                         int height, std::string* error) {
    return createWriter(path, QSize(width, height), error).release();
}
