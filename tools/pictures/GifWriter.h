#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace pictures {

// Writes an ARGB image as an indexed GIF. Pixels less than half opaque become the
// transparent colour; the others are blended onto `matte` (the colour the picture is
// shown on) so antialiased edges look right on that background. Colours are reduced
// to at most 255 by median cut when needed. Returns an error text, empty on success.
QString writeGif(const QImage &image, const QString &path, QColor matte, bool transparent = true);

}  // namespace pictures
