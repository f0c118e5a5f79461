#include "tests/support/pictures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <algorithm>

namespace testsupport {

namespace {

// Colour index of a pixel of the GIF's four-colour palette: diagonal bands.
int GifIndex(int x, int y) {
    return (x / 4 + y / 4) % 4;
}

// A GIF with a global palette of four colours and 3-bit LZW codes. A clear code before every
// second pixel keeps the table from growing, so every code is a literal colour index and the
// code width never changes.
QByteArray GifFile(int width, int height) {
    QByteArray gif("GIF89a");
    const auto le16 = [&gif](int v) {
        gif.append(static_cast<char>(v & 0xFF));
        gif.append(static_cast<char>((v >> 8) & 0xFF));
    };
    le16(width);
    le16(height);
    gif.append(static_cast<char>(0x81));  // global palette of 2^(1+1) colours
    gif.append('\0');                     // background colour
    gif.append('\0');                     // aspect ratio
    const unsigned char palette[] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    gif.append(reinterpret_cast<const char*>(palette), sizeof palette);
    gif.append(',');
    le16(0);
    le16(0);
    le16(width);
    le16(height);
    gif.append('\0');  // no local palette, not interlaced
    constexpr int kMinCodeSize = 2, kClear = 4, kEnd = 5, kCodeBits = 3;
    gif.append(static_cast<char>(kMinCodeSize));
    QByteArray codes;
    unsigned bits = 0;
    int held = 0;
    const auto put = [&](int code) {
        bits |= static_cast<unsigned>(code) << held;
        held += kCodeBits;
        while (held >= 8) {
            codes.append(static_cast<char>(bits & 0xFF));
            bits >>= 8;
            held -= 8;
        }
    };
    int n = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x, ++n) {
            if (n % 2 == 0) put(kClear);
            put(GifIndex(x, y));
        }
    }
    put(kEnd);
    if (held > 0) codes.append(static_cast<char>(bits & 0xFF));
    for (qsizetype i = 0; i < codes.size(); i += 255) {
        const qsizetype length = std::min<qsizetype>(255, codes.size() - i);
        gif.append(static_cast<char>(length));
        gif.append(codes.mid(i, length));
    }
    gif.append('\0');  // the end of the image data
    gif.append(';');   // the end of the file
    return gif;
}

}  // namespace

QByteArray PictureFile(const std::string& format, int width, int height) {
    if (format == "GIF") return GifFile(width, height);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Fine detail in blue, so that most of a JPEG is its scan and not its tables.
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, (x * y) & 0xFF));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format.c_str())) << format;
    return bytes;
}

void WritePicture(const std::string& path, const QByteArray& bytes, double keep) {
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path;
    const auto length = static_cast<qsizetype>(static_cast<double>(bytes.size()) * keep);
    ASSERT_EQ(file.write(bytes.left(length)), length) << path;
}

}  // namespace testsupport
