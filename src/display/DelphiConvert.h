#pragma once
// The two value forms the layout table was written in: colour texts as the Delphi colour-string
// form ("clRed", "255", "$0000FF": bytes red, green, blue from low to high) and Windows font
// heights (negative: character height in pixels; positive: cell height including internal leading).
#include <QColor>
#include <QFont>
#include <QString>
#include <stdexcept>

namespace delphi {

// A colour text that is neither a colour name nor a whole number.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Colour text to its 32-bit colour value; throws ConvertError.
int StringToColor(const QString& text);
// Colour value to the colour drawn: system colours resolve to the classic Windows defaults.
QColor ColorToQColor(int color);
// Both steps at once.
QColor farbe(const QString& text);

// a * b / c rounded half away from zero; -1 when c is 0 or the result does not fit.
int MulDiv(int a, int b, int c);

// Screen resolution the layout was written for.
constexpr int PixelsPerInch = 96;

// Character height in pixels (the font's em size) that a Windows font height gives `font`.
int zeichenHoehe(const QFont& font, int height);
// Sets the Windows font height on `font` (pixel size from zeichenHoehe).
void setzeSchriftHoehe(QFont& font, int height);
// Font size in points for a Windows font height, and the height for a size.
int groesseAusHoehe(const QFont& font, int height);
inline int hoeheAusGroesse(int points) { return -MulDiv(points, PixelsPerInch, 72); }

} // namespace delphi
