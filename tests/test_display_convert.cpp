// The value forms of the scoreboard layout (colour texts, Windows font heights), the picture
// type test and the label's own sizing, without a database.
#include <QBuffer>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include "AnzeigeElemente.h"
#include "DMSorvane.h"
#include "DelphiConvert.h"

namespace {

// Names match in either case, and a number holds red in its lowest byte, so clRed, 255 and $0000FF
// are the same value.
TEST(Farbtext, NamesAndNumbersGiveTheirColourValue)
{
    struct Case {
        const char* text;
        int value;
    };
    // Hexadecimal texts may use all 32 bits and wrap into the sign, so $FFFFFFFF gives -1, while a
    // decimal text has to fit a signed int. Leading blanks are accepted.
    const Case cases[] = {
        {"clRed", 0x0000FF},
        {"CLRED", 0x0000FF},
        {"clWhite", 0xFFFFFF},
        {"clBlack", 0},
        {"clNavy", 0x800000},
        {"clBtnFace", int(0xFF00000F)},
        {"255", 255},
        {"$0000FF", 255},
        {"$00FF0000", 0xFF0000},
        {"0x00FF00", 0x00FF00},
        {"$00301A0A", 0x301A0A},
        {"-1", -1},
        {"  12", 12},
        {"$FFFFFFFF", -1},
        {"2147483647", 2147483647},
        {"-2147483648", int(0x80000000u)},
        {"+7", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(delphi::StringToColor(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(Farbtext, OtherTextsAreRejected)
{
    // Near misses of the accepted forms: a trailing blank fails though leading ones pass,
    // 2147483648 is one above the largest signed int, and $1FFFFFFFF needs 33 bits.
    for (const char* t :
         {"", "rot", "12 ", "$", "0x", "4294967296", "2147483648", "$1FFFFFFFF", "12a", "$00GG00", "clRedd", "1.5"})
        EXPECT_THROW(delphi::StringToColor(QString::fromLatin1(t)), delphi::ConvertError) << '"' << t << '"';
}

TEST(Farbtext, BytesAreRedGreenBlueFromLowToHigh)
{
    struct Case {
        const char* text;
        QColor colour;
    };
    // $0000A5FF splits into FF = 255 red, A5 = 165 green and 00 blue. System colours such as
    // clBtnFace hold no RGB bytes in their value and have to come out as fixed colours.
    const Case cases[] = {
        {"255", QColor(255, 0, 0)},           {"0", QColor(0, 0, 0)},
        {"$0000A5FF", QColor(255, 165, 0)},   {"$00301A0A", QColor(10, 26, 48)},
        {"$00FF0000", QColor(0, 0, 255)},     {"clYellow", QColor(255, 255, 0)},
        {"clBtnFace", QColor(240, 240, 240)}, {"clWindowText", QColor(0, 0, 0)},
        {"clHighlight", QColor(0, 120, 215)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(delphi::farbe(QString::fromLatin1(c.text)), c.colour) << c.text;
}

TEST(MulDiv, RoundsHalfAwayFromZero)
{
    struct Case {
        int a, b, c, result;
    };
    // 30 * 72 / 96 is 22.5 and becomes 23, with a minus sign -23; 20 * 96 / 72 is 26.67 and
    // becomes 27. A zero divisor yields -1 instead of a division error.
    const Case cases[] = {
        {20, 96, 72, 27}, {27, 72, 96, 20}, {30, 72, 96, 23}, {-30, 72, 96, -23}, {10, 96, 72, 13},
        {6, 96, 72, 8},   {1, 1, 0, -1},    {7, 1, 2, 4},     {-7, 1, 2, -4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(delphi::MulDiv(c.a, c.b, c.c), c.result) << c.a << '*' << c.b << '/' << c.c;
}

QFont anzeigeSchrift()
{
    QFont f(QStringLiteral("Arial Narrow"));
    f.setBold(true);
    return f;
}

// The sign picks the meaning of the number: -40 sets a pixel size of 40 directly, while a positive
// height needs a pixel size whose ascent and descent add up to it.
TEST(Schrifthoehe, NegativeIsTheCharacterHeightPositiveTheCellHeight)
{
    QFont f = anzeigeSchrift();
    delphi::setzeSchriftHoehe(f, -40);
    EXPECT_EQ(f.pixelSize(), 40);
    // The cell (ascent + descent) of a negative height is taller than the height ...
    EXPECT_GT(QFontMetricsF(f).ascent() + QFontMetricsF(f).descent(), 41.0);

    // ... and a positive height is that cell.
    for (int cell : {20, 40, 100}) {
        QFont g = anzeigeSchrift();
        delphi::setzeSchriftHoehe(g, cell);
        const QFontMetricsF fm(g);
        EXPECT_NEAR(fm.ascent() + fm.descent(), cell, 1.0) << cell;
        EXPECT_LT(g.pixelSize(), cell) << cell;
    }
}

TEST(Schrifthoehe, PointSizesFollowTheNinetySixDotsRule)
{
    const QFont f = anzeigeSchrift();
    EXPECT_EQ(delphi::groesseAusHoehe(f, -27), 20);
    EXPECT_EQ(delphi::hoeheAusGroesse(20), -27);
    EXPECT_EQ(delphi::hoeheAusGroesse(6), -8);
    // One point is 4/3 pixel, so rounding to a whole pixel shifts the size by at most 3/8 point
    // and the way back finds it again: 20 gives 26.67, so 27, and 27 gives 20.25, so 20.
    for (int p = 6; p <= 72; ++p)
        EXPECT_EQ(delphi::groesseAusHoehe(f, delphi::hoeheAusGroesse(p)), p) << p;
    // A cell height counts by its character height.
    EXPECT_LT(delphi::groesseAusHoehe(f, 20), delphi::groesseAusHoehe(f, -20));
}

// Runs GetImageFormat with the stream set to startPos beforehand and reports through endPos, when
// given, where the call left it.
TImageFormat formatVon(const QByteArray& bytes, qint64 startPos = 0, qint64* endPos = nullptr)
{
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    b.seek(startPos);
    TDMSorvane dm;
    const TImageFormat f = dm.GetImageFormat(b);
    if (endPos)
        *endPos = b.pos();
    return f;
}

TEST(BildFormat, FromTheFirstEightBytes)
{
    struct Case {
        QByteArray bytes;
        TImageFormat format;
    };
    const QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // Two bytes settle a JPG, but a PNG needs all eight: with 00 as the last one it is unknown.
    // The explicit lengths keep the zero bytes, at which a plain literal would end.
    const Case cases[] = {
        {QByteArray("\xFF\xD8\xFF\xE0\x00\x10JF", 8), TImageFormat::ifJPG},
        {QByteArray("\xFF\xD8\x00\x00\x00\x00\x00\x00\x00\x00", 10), TImageFormat::ifJPG},
        {png, TImageFormat::ifPNG},
        {png + QByteArray(100, 'x'), TImageFormat::ifPNG},
        {QByteArray("\x89PNG\r\n\x1a\x00", 8), TImageFormat::ifUnknown},
        {QByteArray("GIF89a\x01\x00", 8), TImageFormat::ifGIF},
        {QByteArray("BM\x36\x00\x00\x00\x00\x00", 8), TImageFormat::ifBMP},
        {QByteArray("bm\x36\x00\x00\x00\x00\x00", 8), TImageFormat::ifUnknown},
        {QByteArray(8, '\0'), TImageFormat::ifUnknown},
    };
    for (const Case& c : cases) {
        qint64 pos = -1;
        // From position 5 just three of eight bytes are left, so the right answer shows that the
        // format is read from the start wherever the stream stands.
        EXPECT_EQ(formatVon(c.bytes, 5, &pos), c.format) << c.bytes.toHex().toStdString();
        EXPECT_EQ(pos, 0) << "the stream is left at its start";
    }
}

TEST(BildFormat, SevenBytesAreUnknownAndTheStreamIsNotMoved)
{
    qint64 pos = -1;
    // The bytes begin like a JPG, yet fewer than eight give no verdict.
    EXPECT_EQ(formatVon(QByteArray("\xFF\xD8\xFF\xE0\x00\x10J", 7), 3, &pos), TImageFormat::ifUnknown);
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(formatVon(QByteArray(), 0, &pos), TImageFormat::ifUnknown);
}

TEST(AnzeigeLabel, SizedToItsCaptionARightJustifiedLabelKeepsItsRightEdge)
{
    QWidget parent;
    TAnzeigeLabel l(QStringLiteral("L"), &parent, true);
    // Fixed bounds first: 100 + 400 puts the right edge at 500, which the label has to keep when
    // it later shrinks to its caption.
    l.setAutoSize(false);
    l.setGeometry(100, 50, 400, 30);
    l.setSchriftHoehe(-40);
    l.setAusrichtung(Qt::AlignRight);
    l.setAutoSize(true);
    l.setCaption(QStringLiteral("12"));
    const QFontMetrics fm(l.font());
    EXPECT_EQ(l.width(), fm.horizontalAdvance(QStringLiteral("12")));
    EXPECT_EQ(l.height(), fm.height());
    EXPECT_EQ(l.x() + l.width(), 500);
    l.setCaption(QStringLiteral("123"));
    EXPECT_EQ(l.x() + l.width(), 500);
    EXPECT_EQ(l.width(), fm.horizontalAdvance(QStringLiteral("123")));

    l.setAusrichtung(Qt::AlignLeft);
    const int left = l.x();
    l.setCaption(QStringLiteral("1"));
    EXPECT_EQ(l.x(), left);
    // An empty caption is as wide as a blank, not zero.
    l.setCaption(QString());
    EXPECT_EQ(l.width(), fm.horizontalAdvance(QStringLiteral(" ")));
    EXPECT_GT(l.width(), 0);
}

// The last constructor argument decides the background: false gives a filled one, true leaves it
// unfilled.
TEST(AnzeigeLabel, WithoutAutoSizeKeepsItsBoundsAndShowsMarkupAsText)
{
    QWidget parent;
    TAnzeigeLabel l(QStringLiteral("L"), &parent, false);
    l.setAutoSize(false);
    l.setGeometry(10, 20, 300, 40);
    l.setCaption(QStringLiteral("<b>Müller & Söhne</b>"));
    EXPECT_EQ(l.geometry(), QRect(10, 20, 300, 40));
    EXPECT_EQ(l.textFormat(), Qt::PlainText);
    EXPECT_EQ(l.font().family(), QStringLiteral("Arial Narrow"));
    EXPECT_TRUE(l.font().bold());
    EXPECT_TRUE(l.autoFillBackground());
    EXPECT_FALSE(TAnzeigeLabel(QStringLiteral("T"), &parent, true).autoFillBackground());
}

} // namespace
