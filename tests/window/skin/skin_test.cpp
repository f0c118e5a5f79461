// The skin as built: every picture the manifest lists is in the resource at its exact size,
// nothing else is, and each picture's transparency is the one the manifest promises.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QRegularExpression>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

#include <map>

// Outside every namespace, as the resource's initialiser is declared there.
static void InitSkinResource() {
    Q_INIT_RESOURCE(skin);
}

namespace {

// The table of the manifest: file name → size, as the rows "| `name.png` | W × H | ... |".
std::map<QString, QSize> ManifestPictures() {
    QFile file(ZEMBREL_SKIN_MANIFEST);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression row(
        QStringLiteral(R"(^\| `([a-z0-9_]+\.png)` \| (\d+) × (\d+) \|)"),
        QRegularExpression::MultilineOption);
    std::map<QString, QSize> pictures;
    for (auto it = row.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        pictures[m.captured(1)] = QSize(m.captured(2).toInt(), m.captured(3).toInt());
    }
    return pictures;
}

// Strips and frames lie on the window and fill their place; everything else stands on
// something else and must let it show through.
bool IsOpaqueBackground(const QString& name) {
    return name.startsWith(QLatin1String("strip_")) || name.startsWith(QLatin1String("frame_"));
}

class SkinTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { InitSkinResource(); }
};

TEST_F(SkinTest, EveryListedPictureIsBuiltAtItsExactSize) {
    const auto pictures = ManifestPictures();
    ASSERT_FALSE(pictures.empty()) << "the manifest's table was not read";
    for (const auto& [name, size] : pictures) {
        const QImage image(QStringLiteral(":/skin/") + name);
        ASSERT_FALSE(image.isNull()) << name.toStdString() << " is not in the resource";
        EXPECT_EQ(image.size(), size) << name.toStdString();
    }
}

TEST_F(SkinTest, ResourceHoldsOnlyListedPictures) {
    const auto pictures = ManifestPictures();
    const QStringList built = QDir(QStringLiteral(":/skin")).entryList(QDir::Files);
    EXPECT_EQ(static_cast<std::size_t>(built.size()), pictures.size());
    for (const QString& name : built) {
        EXPECT_TRUE(pictures.count(name)) << name.toStdString() << " is not in the manifest";
    }
}

TEST_F(SkinTest, StripsAreOpaqueAndOverlaysLetTheBackgroundThrough) {
    for (const auto& [name, size] : ManifestPictures()) {
        const QImage image =
            QImage(QStringLiteral(":/skin/") + name).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        if (IsOpaqueBackground(name)) {
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    ASSERT_EQ(qAlpha(image.pixel(x, y)), 255)
                        << name.toStdString() << " is see-through at " << x << ", " << y;
                }
            }
        } else {
            // A shape on a clear ground: none of its corners is covered.
            const int r = image.width() - 1, b = image.height() - 1;
            for (const QPoint corner : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b)}) {
                EXPECT_LT(qAlpha(image.pixel(corner)), 255)
                    << name.toStdString() << " hides the background at its corner " << corner.x()
                    << ", " << corner.y();
            }
        }
    }
}

}  // namespace
