#include "kit/box_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One running-sum box pass of half-width r along rows (or columns) of 4-byte pixels.
void pass(uchar* bits, int length, int lines, qsizetype step, qsizetype lineStep, int r) {
    std::vector<int> line(length * 4);
    const int window = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        uchar* start = bits + l * lineStep;
        for (int i = 0; i < length; ++i)
            for (int c = 0; c < 4; ++c) line[i * 4 + c] = start[i * step + c];
        int sum[4] = {0, 0, 0, 0};
        // Pixels beyond the edges count as transparent.
        for (int i = 0; i <= std::min(r, length - 1); ++i)
            for (int c = 0; c < 4; ++c) sum[c] += line[i * 4 + c];
        for (int i = 0; i < length; ++i) {
            for (int c = 0; c < 4; ++c) start[i * step + c] = uchar(sum[c] / window);
            const int add = i + r + 1, drop = i - r;
            for (int c = 0; c < 4; ++c) {
                if (add < length) sum[c] += line[add * 4 + c];
                if (drop >= 0) sum[c] -= line[drop * 4 + c];
            }
        }
    }
}

}  // namespace

void boxBlur(QImage& image, qreal radius) {
    // Three passes of width w give a Gaussian of sigma ≈ sqrt(w² − 1) / 2; blur
    // radius r is taken as sigma = r / 2.
    const int r = int(std::lround(radius / 2));
    if (r <= 0 || image.isNull()) return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied) image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    uchar* bits = image.bits();
    const qsizetype bpl = image.bytesPerLine();
    for (int k = 0; k < 3; ++k) {
        pass(bits, image.width(), image.height(), 4, bpl, r);
        pass(bits, image.height(), image.width(), bpl, 4, r);
    }
}
