// Picture files made in memory for the picture-loading tests: a small pattern as a JPEG, PNG or
// GIF file, whole or cut short, written where the test wants it.
#pragma once

#include <QByteArray>
#include <string>

namespace testsupport {

// The bytes of a width x height pattern as a "JPEG", "PNG" or "GIF" file. Qt reads GIF but does
// not write it: that one is written here, its codes uncompressed.
QByteArray PictureFile(const std::string& format, int width, int height);

// Writes the first `keep` of the bytes (all of them when keep is 1) to path.
void WritePicture(const std::string& path, const QByteArray& bytes, double keep = 1.0);

}  // namespace testsupport
