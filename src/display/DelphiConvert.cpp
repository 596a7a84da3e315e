/*
 * Turns colour texts and Windows font heights into values Qt can use. A colour text is looked up
 * in the name table first and parsed as an integer otherwise; ColorToQColor then swaps the byte
 * order or resolves a system colour. Font heights are reduced to a pixel size in zeichenHoehe,
 * which both the font setter and the point-size calculation build on. Nothing here keeps state
 * between calls.
 */
#include "DelphiConvert.h"

#include <QFontMetricsF>
#include <cmath>
#include <cstdint>
#include <limits>

namespace delphi {

namespace {

// High byte that marks a value as a system colour index instead of a blue-green-red triple.
constexpr int clSystemColor = int(0xFF000000u);

struct Name {
    const char* ident;
    int value;
};

// The colour constants that the colour-string form knows, with their values.
const Name kFarbNamen[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    {"clScrollBar", clSystemColor | 0},
    {"clBackground", clSystemColor | 1},
    {"clActiveCaption", clSystemColor | 2},
    {"clInactiveCaption", clSystemColor | 3},
    {"clMenu", clSystemColor | 4},
    {"clWindow", clSystemColor | 5},
    {"clWindowFrame", clSystemColor | 6},
    {"clMenuText", clSystemColor | 7},
    {"clWindowText", clSystemColor | 8},
    {"clCaptionText", clSystemColor | 9},
    {"clActiveBorder", clSystemColor | 10},
    {"clInactiveBorder", clSystemColor | 11},
    {"clAppWorkSpace", clSystemColor | 12},
    {"clHighlight", clSystemColor | 13},
    {"clHighlightText", clSystemColor | 14},
    {"clBtnFace", clSystemColor | 15},
    {"clBtnShadow", clSystemColor | 16},
    {"clGrayText", clSystemColor | 17},
    {"clBtnText", clSystemColor | 18},
    {"clInactiveCaptionText", clSystemColor | 19},
    {"clBtnHighlight", clSystemColor | 20},
    {"cl3DDkShadow", clSystemColor | 21},
    {"cl3DLight", clSystemColor | 22},
    {"clInfoText", clSystemColor | 23},
    {"clInfoBk", clSystemColor | 24},
    {"clHotLight", clSystemColor | 26},
    {"clGradientActiveCaption", clSystemColor | 27},
    {"clGradientInactiveCaption", clSystemColor | 28},
    {"clMenuHighlight", clSystemColor | 29},
    {"clMenuBar", clSystemColor | 30},
};

// Classic Windows defaults of the system colours, as RGB, by system colour index.
const QRgb kSystemFarben[] = {
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4,
    0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969,
    0xE3E3E3, 0x000000, 0xFFFFE1, 0xB5B5B5, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
};

// Does not return, so alsInteger needs no error path after calling it.
[[noreturn]] void keinInteger(const QString& text)
{
    throw ConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text).toStdString());
}

// Whole number as the platform's integer conversion reads it: leading blanks, a sign, then
// decimal digits or hexadecimal digits after "$" or "0x"; hexadecimal may fill all 32 bits.
int alsInteger(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negativ = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negativ = text[i] == QLatin1Char('-');
        ++i;
    }
    int basis = 10;
    if (i < n && text[i] == QLatin1Char('$')) {
        basis = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        basis = 16;
        i += 2;
    }
    // Empty text, blanks alone, a lone sign and a bare "$" or "0x" end here, because no digit is
    // left to read.
    if (i >= n)
        keinInteger(text);
    uint64_t wert = 0;
    // Decimal input is held to the signed range, which reaches one further below zero. The limit
    // is checked after each digit, so the 64-bit accumulator cannot overflow however long the text
    // is.
    const uint64_t grenze = basis == 16 ? 0xFFFFFFFFull : (negativ ? 2147483648ull : 2147483647ull);
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int ziffer = 0;
        if (c >= u'0' && c <= u'9')
            ziffer = c - u'0';
        else if (basis == 16 && c >= u'a' && c <= u'f')
            ziffer = c - u'a' + 10;
        else if (basis == 16 && c >= u'A' && c <= u'F')
            ziffer = c - u'A' + 10;
        else
            keinInteger(text);
        wert = wert * uint64_t(basis) + uint64_t(ziffer);
        if (wert > grenze)
            keinInteger(text);
    }
    // Negating in unsigned arithmetic lets -2147483648 through without overflow. Hexadecimal above
    // $7FFFFFFF becomes a negative int, so "$FF000005" equals clWindow.
    const auto u = uint32_t(negativ ? uint32_t(0u - uint32_t(wert)) : uint32_t(wert));
    return int(u);
}

} // namespace

int StringToColor(const QString& text)
{
    for (const Name& n : kFarbNamen)
        if (text.compare(QLatin1String(n.ident), Qt::CaseInsensitive) == 0)
            return n.value;
    return alsInteger(text);
}

QColor ColorToQColor(int color)
{
    const auto u = uint32_t(color);
    uint32_t bgr = u & 0xFFFFFFu;
    // The table already holds RGB, so no bytes are swapped: clHighlight has index 13 and gives
    // 0x0078D7. An index past the table's end gives black.
    if ((u & 0xFF000000u) == 0xFF000000u) {
        const uint32_t index = u & 0xFFu;
        const QRgb rgb = index < std::size(kSystemFarben) ? kSystemFarben[index] : 0;
        return QColor::fromRgb(rgb);
    }
    if (color == 0x20000000) // clDefault: the window text colour
        bgr = 0;
    // The low byte is red: clSkyBlue, 0xF0CAA6, becomes red A6, green CA, blue F0. The high byte
    // is masked off above, so clNone comes out white.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QColor farbe(const QString& text) { return ColorToQColor(StringToColor(text)); }

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The 64-bit product holds any two ints. Example: 8 * 96 / 72 is 768 / 72 = 10 with remainder
    // 48, and twice 48 reaches 72, so the result is 11.
    const int64_t p = int64_t(a) * int64_t(b);
    int64_t q = p / c;
    const int64_t r = p % c;
    // Round half away from zero.
    if (2 * (r < 0 ? -r : r) >= (c < 0 ? -int64_t(c) : int64_t(c)))
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min())
        return -1;
    return int(q);
}

int zeichenHoehe(const QFont& font, int height)
{
    if (height < 0)
        return -height;
    if (height == 0) // the platform's default font: 8 points
        return MulDiv(8, PixelsPerInch, 72);
    // A cell height: take the font's internal leading off (cell = ascent + descent).
    QFont probe(font);
    // A large probe size keeps rounding in the font metrics small relative to the cell.
    probe.setPixelSize(1000);
    const QFontMetricsF fm(probe);
    const qreal zelle = fm.ascent() + fm.descent();
    if (zelle <= 0)
        return height;
    // If the probe's cell measures 1150, a cell height of 46 gives 46 * 1000 / 1150 = 40 pixels.
    // The lower bound of 1 is needed because QFont does not accept a pixel size of 0.
    return std::max(1, int(std::lround(height * 1000.0 / zelle)));
}

void setzeSchriftHoehe(QFont& font, int height) { font.setPixelSize(zeichenHoehe(font, height)); }

// A height of -48 gives 48 * 72 / 96 = 36 points.
int groesseAusHoehe(const QFont& font, int height) { return MulDiv(zeichenHoehe(font, height), 72, PixelsPerInch); }

} // namespace delphi
