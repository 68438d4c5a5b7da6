// Conversions between the component layer's values and Qt's. Private to the Qt backend.
#pragma once

#include "platform/Graphics.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace vcl::qt {

inline QString ToQString(const String& text) {
    return QString::fromStdU16String(text);
}
inline String FromQString(const QString& text) {
    return text.toStdU16String();
}

inline QColor ToQColor(TColor color) {
    const TColor rgb = ColorToRGB(color);
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// A negative height is the character height without internal leading, which is Qt's pixel
// size; a positive one is the whole cell, approximated by the same size.
inline QFont ToQFont(const TFont& font) {
    QFont result(ToQString(font.Name()));
    const int height = font.Height() < 0 ? -font.Height() : font.Height();
    result.setPixelSize(height > 0 ? height : 12);
    return result;
}

} // namespace vcl::qt
