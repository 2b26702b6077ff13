// The video writer alone: synthetic frames into real MPEG-4 files, read back
// by ffprobe and decoded by ffmpeg.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <cmath>
#include <filesystem>

#include "app/demo_writer.h"
#include "tests/app/video_probe.h"

namespace {

// Frame n: grey, with a red band at the top whose width follows n, and a blue
// square at the bottom left.
QImage syntheticFrame(QSize size, int n) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgbF(0.5, 0.5, 0.5));
    QPainter p(&image);
    // The width grows by four pixels a frame, from 16 at frame 0 to 252 at frame 59, so one
    // decoded picture also tells roughly which frame it is.
    p.fillRect(QRect(0, 0, 16 + 4 * n, 32), QColor(255, 0, 0));
    // Drawn after the band, so it wins where they overlap. On images of at most 48 pixels each way
    // it covers everything: at 32 × 32 it starts at y = -16 and the painter clips it.
    p.fillRect(QRect(0, size.height() - 48, 48, 48), QColor(0, 0, 255));
    return image;
}

// The writer and the probe take paths as bytes, so the name goes through Qt's file-name encoding;
// this matters for the tests with Chinese names.
std::string pathIn(const QTemporaryDir& dir, const char* name) {
    return QFile::encodeName(dir.filePath(QString::fromUtf8(name))).toStdString();
}

// Compares channel by channel with an inclusive limit, because lossy compression shifts colours a
// little: with a tolerance of 6, a red of 134 matches 128 and 135 does not.
bool near(QColor c, int r, int g, int b, int tolerance = 6) {
    return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
           std::abs(c.blue() - b) <= tolerance;
}

class DemoWriterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // Each test gets a fresh folder, removed with the fixture. That happens after the test body,
    // when its local writers are already gone.
    QTemporaryDir dir;
};

// Two writers are open at once and get the same pictures; only the time stamps differ.
TEST_F(DemoWriterTest, SixtyFramesAtNormalAndFourfoldSlowSpeed) {
    const QSize size(300, 760);
    std::string why;
    auto normal = DemoWriter::create(pathIn(dir, "原速.mp4"), size, &why);
    ASSERT_TRUE(normal) << why;
    auto slow = DemoWriter::create(pathIn(dir, "慢動作4倍.mp4"), size, &why);
    ASSERT_TRUE(slow) << why;
    EXPECT_EQ(normal->size(), size);

    for (int n = 0; n < 60; ++n) {
        const double t = n / 30.0;
        const QImage frame = syntheticFrame(size, n);
        ASSERT_TRUE(normal->isReadyForMoreMediaData());
        EXPECT_TRUE(normal->append(frame, t)) << n;
        // Slow motion comes from the stamps alone: frame 59 lies at 1.967 s in one file and at
        // 7.867 s in the other.
        EXPECT_TRUE(slow->append(frame, 4 * t)) << n;
    }
    // Both files must be finished before the probe reads them; afterwards the writer no longer
    // reports itself ready.
    EXPECT_TRUE(normal->finish());
    EXPECT_TRUE(slow->finish());
    EXPECT_FALSE(normal->isReadyForMoreMediaData());

    const auto a = testsupport::probeVideo(pathIn(dir, "原速.mp4"));
    const auto b = testsupport::probeVideo(pathIn(dir, "慢動作4倍.mp4"));
    for (const auto& v : {a, b}) {
        EXPECT_EQ(v.error, QString());
        EXPECT_EQ(v.codec, "h264");
        EXPECT_EQ(v.pixelFormat, "yuv420p");
        EXPECT_EQ(v.width, 300);
        EXPECT_EQ(v.height, 760);
        EXPECT_EQ(v.frames, 60);
    }
    // 60 frames of 1/30 s, and four times that.
    EXPECT_NEAR(a.duration, 2.0, 0.05);
    EXPECT_NEAR(b.duration, 8.0, 0.2);
    // Stricter than the two checks above: if the last slow frame lasted only 1/30 s, the file
    // would be 7.9 s long and the ratio 3.95.
    EXPECT_NEAR(b.duration / a.duration, 4.0, 0.01);

    // Colours survive the conversion (red stays red: no swapped channels), and
    // the picture is upright.
    const QImage last = testsupport::decodedFrame(pathIn(dir, "原速.mp4"), 59, 300, 760);
    // Reading pixels from a null image would say nothing useful, so the test stops here when
    // decoding fails.
    ASSERT_FALSE(last.isNull());
    EXPECT_TRUE(near(last.pixelColor(8, 16), 255, 0, 0, 12)) << last.pixelColor(8, 16).name().toStdString();
    // The middle of the blue square. In an upside-down picture the red band would be here.
    EXPECT_TRUE(near(last.pixelColor(24, 760 - 24), 0, 0, 255, 12));
    EXPECT_TRUE(near(last.pixelColor(150, 400), 128, 128, 128, 3)) << last.pixelColor(150, 400).name().toStdString();
    // The band of frame 59 ends at 16 + 236 = 252 pixels.
    EXPECT_TRUE(near(last.pixelColor(240, 16), 255, 0, 0, 12));
    // Both samples keep 12 pixels or more from the edge at 252, since yuv420p halves the colour
    // resolution and blurs it. A frame up to 56 would already be grey at x = 240.
    EXPECT_TRUE(near(last.pixelColor(265, 16), 128, 128, 128, 12));
}

TEST_F(DemoWriterTest, OddSizesAreRoundedUpToEven) {
    // What a 1.25 scale makes of the 300 × 760 frame, and a one-pixel frame.
    struct Case {
        QSize asked, made;
    };
    for (const Case& c : {Case{{375, 950}, {376, 950}}, Case{{301, 761}, {302, 762}}, Case{{1, 1}, {2, 2}}}) {
        // The same name in every round, so the second and third writers also replace an existing
        // file.
        const std::string path = pathIn(dir, "odd.mp4");
        std::string why;
        auto w = DemoWriter::create(path, c.asked, &why);
        ASSERT_TRUE(w) << why;
        EXPECT_EQ(w->size(), c.made);
        // Frames are drawn in the writer's rounded size, not the requested one, because append
        // refuses a frame of another size.
        for (int n = 0; n < 3; ++n) EXPECT_TRUE(w->append(syntheticFrame(w->size(), n), n / 30.0));
        EXPECT_TRUE(w->finish());
        const auto v = testsupport::probeVideo(path);
        EXPECT_EQ(v.width, c.made.width()) << v.error.toStdString();
        EXPECT_EQ(v.height, c.made.height());
        EXPECT_EQ(v.frames, 3);
    }
}

TEST_F(DemoWriterTest, FramesWhoseTimeDoesNotGrowAreDropped) {
    const std::string path = pathIn(dir, "steps.mp4");
    auto w = DemoWriter::create(path, {64, 64});
    ASSERT_TRUE(w);
    const QImage frame = syntheticFrame(w->size(), 0);
    // Timestamps in 1/600 s: 0.0004 rounds to the same tick as 0.
    struct Step {
        double seconds;
        bool taken;
    };
    // 1/30 s is tick 20 and 0.02 s is tick 12, so the latter goes backwards and is refused. A
    // refusal leaves the writer usable: 2/30 s, tick 40, is taken again, and so is 3/30 s after
    // the NaN.
    for (const Step& s : {Step{0.0, true}, Step{0.0004, false}, Step{1 / 30.0, true}, Step{0.02, false},
                          Step{2 / 30.0, true}, Step{NAN, false}, Step{3 / 30.0, true}})
        EXPECT_EQ(w->append(frame, s.seconds), s.taken) << s.seconds;
    // The time is later than all before it, so only the size can be the reason for the refusal.
    EXPECT_FALSE(w->append(syntheticFrame({66, 64}, 0), 1.0)) << "a frame of another size";
    EXPECT_EQ(w->appendedFrames(), 4);
    EXPECT_TRUE(w->finish());
    EXPECT_EQ(testsupport::probeVideo(path).frames, 4);
}

TEST_F(DemoWriterTest, ReplacesAnOldFileAndKeepsAddressLikeNamesAsPaths) {
    // A relative folder named like a network address is still a folder.
    ASSERT_TRUE(QDir(dir.path()).mkpath("http:"));
    const std::string path = "http:/a.mp4";
    const std::filesystem::path before = std::filesystem::current_path();
    // The working folder belongs to the whole process. The relative path resolves only while it is
    // changed, so writing and probing both come before it is restored.
    std::filesystem::current_path(dir.path().toStdString());
    {
        QFile old(QString::fromStdString(path));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));
    }
    auto w = DemoWriter::create(path, {32, 32});
    // Each step runs only if the one before succeeded, so a null writer fails the check instead of
    // being dereferenced.
    EXPECT_TRUE(w && w->append(syntheticFrame(w->size(), 0), 0) && w->finish());
    EXPECT_EQ(testsupport::probeVideo(path).frames, 1);
    std::filesystem::current_path(before);
}

TEST_F(DemoWriterTest, AFileThatCannotBeMadeGivesNoWriter) {
    // The first path lacks its folder; the second has a kernel file where a folder is needed,
    // which fails even for root.
    for (const std::string& path : {pathIn(dir, "missing/a.mp4"), std::string("/proc/version/a.mp4")}) {
        // Fresh in each round, so a text found in it comes from this call.
        std::string why;
        EXPECT_FALSE(DemoWriter::create(path, {300, 760}, &why)) << path;
        EXPECT_FALSE(why.empty());
    }
    std::string why;
    EXPECT_FALSE(DemoWriter::create(pathIn(dir, "a.mp4"), {0, 760}, &why));
    // A refused size leaves no empty file behind.
    EXPECT_FALSE(std::filesystem::exists(pathIn(dir, "a.mp4")));
}

}  // namespace
