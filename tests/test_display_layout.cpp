// Layout elements of the scoreboard against a real database: visibility and the match-hide
// rule, placement, sizing, alignment, font height, fixed captions, colours, fixed pictures,
// missing element rows and the default rows of the activation.
#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "DMSorvane.h"
#include "DelphiConvert.h"
#include "DialogAnswer.h"
#include "FormAnzeige.h"
#include "TestConnection.h"
#include "TestDatabase.h"

using sorvane::TFormQuendal;

namespace {

// Encodes a picture of one colour in memory, so that a test can tell from a single pixel which
// picture was decoded. The format name goes to QImage::save.
QByteArray bildBytes(const char* format, QColor farbe, QSize groesse = {30, 20})
{
    QImage img(groesse, QImage::Format_RGB32);
    // A new QImage of a given size has undefined pixels until it is filled.
    img.fill(farbe);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, format);
    return out;
}

// The screen-size warning comes before the window exists; answer it when this screen asks for it.
std::unique_ptr<TFormQuendal> neuesFenster()
{
    // The answer is lined up before the constructor runs, because the dialog comes up inside it
    // and nobody is there to close it.
    if (QGuiApplication::primaryScreen()->geometry().size() != QSize(1920, 1080))
        answerNextDialog([](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
    return std::make_unique<TFormQuendal>();
}

using Spalten = QList<std::pair<QString, std::optional<QString>>>;

// Runs the window's placing methods against rows the test writes itself. The usual order in a test
// is zeile and anzeigeZeile to write, lesen to let the window's queries see the rows, then
// SetzeTextFeld, SetzeLinie or SetzeBild, and last the checks on the widget.
class Layout : public ::testing::Test {
protected:
    // The sample data and the data module are set up once for the whole suite; the module outlives
    // the windows, which TearDown frees after each test.
    static void SetUpTestSuite()
    {
        TestInstallation::instance().isqlFile(QStringLiteral("sample.sql"));
        dm = new TDMSorvane;
    }
    static void TearDownTestSuite()
    {
        delete dm;
        dm = nullptr;
    }

    // The tables are emptied before the window is made, so that a test starts without element rows
    // and without a scoreboard row. BLITZTABELLE 1 leaves the highlight colour switched on unless
    // a test changes it.
    void SetUp() override
    {
        con.exec(QStringLiteral("delete from DARSTELLUNG"));
        con.exec(QStringLiteral("delete from ANZEIGETORE"));
        con.exec(QStringLiteral("update OPTIONEN set BLITZTABELLE = '1', LVINBILD = '0'"));
        w = neuesFenster();
    }
    // Freeing the window commits the rows it added, so the next SetUp can delete them; left open,
    // they would still be pending in its transaction. After a test that has freed the window
    // itself this does nothing.
    void TearDown() override { w.reset(); }

    // One layout row; columns not named are NULL.
    void zeile(const QString& name, const Spalten& spalten, const QByteArray& bild = {})
    {
        // Each column name serves as its parameter name too: with SICHTBAR alone the statement
        // becomes insert into DARSTELLUNG (NAME,SICHTBAR) values (:NAME,:SICHTBAR).
        QStringList cols{QStringLiteral("NAME")};
        QStringList vals{QStringLiteral(":NAME")};
        TIBTransaction tr(&con.db);
        TIBQuery q(&con.db, &tr);
        for (const auto& [c, v] : spalten) {
            cols << c;
            vals << QLatin1Char(':') + c;
        }
        // A null array leaves the column out, so the blob is NULL; an empty array that is not null
        // would still be written.
        if (!bild.isNull()) {
            cols << QStringLiteral("BILDBLOB");
            vals << QStringLiteral(":BILDBLOB");
        }
        // The text comes before the values, since the parameters set below are the ones it names.
        q.setSQL(QStringLiteral("insert into DARSTELLUNG (%1) values (%2)").arg(cols.join(','), vals.join(',')));
        q.SetParam(QStringLiteral("NAME"), name);
        // No value is written as NULL and an empty text as an empty text, because the tests check
        // both forms.
        for (const auto& [c, v] : spalten)
            v ? q.SetParam(c, *v) : q.SetParamNull(c);
        if (!bild.isNull())
            q.SetParamBytes(QStringLiteral("BILDBLOB"), bild);
        q.write();
    }

    // The court's scoreboard row with the given AUSBLENDEN; no row for nullopt.
    void anzeigeZeile(std::optional<QString> ausblenden)
    {
        // Deleting first keeps the court at one row at most. An empty text still inserts a row;
        // nullopt alone means none.
        con.exec(QStringLiteral("delete from ANZEIGETORE"));
        if (ausblenden)
            con.exec(QStringLiteral("insert into ANZEIGETORE (FLAECHE, NAMEKURZLINKS, NAMEKURZRECHTS, AUSBLENDEN, "
                                    "MINUTEN, SEKUNDEN, HALBZEIT) values ('0', 'A', 'B', :a, 7, 0, '1')"),
                     {{QStringLiteral("a"), *ausblenden}});
    }

    // What the activation reads before placing.
    void lesen()
    {
        // Has to be called after each change to the tables and before the next placing, otherwise
        // the window works on the rows of the previous read.
        w->IBQVelmarDarstellung->reread();
        w->IBQOptionenVelmar->reread();
        w->IBQTore->reread({{QStringLiteral("flaeche"), QStringLiteral("0")}});
    }

    static TDMSorvane* dm;
    // Declared before the window, so it is destroyed after it.
    TestConnection con;
    std::unique_ptr<TFormQuendal> w;
};

TDMSorvane* Layout::dm = nullptr;

// Lets the case tables write a database NULL as nullptr and keeps it apart from an empty text.
std::optional<QString> opt(const char* s) { return s ? std::optional<QString>(QString::fromUtf8(s)) : std::nullopt; }

TEST_F(Layout, VisibilityAndTheMatchHideRule)
{
    struct Case {
        const char* sichtbar;
        const char* ausblenden;
        const char* zeileAusblenden; // nullptr: no scoreboard row
        bool gezeigt;
    };
    // SICHTBAR hides when NULL, empty or 0, and another text such as ja shows. The match-hide rule
    // is off for AUSBLENDEN 0 and on for 1, NULL and empty; it then hides when a scoreboard row
    // exists whose own AUSBLENDEN is not a small n. A capital N therefore hides, and a missing row
    // does not.
    const Case cases[] = {
        {nullptr, "0", nullptr, false}, {"", "0", nullptr, false},     {"0", "0", nullptr, false},
        {"0", "0", "n", false},         {"1", "1", nullptr, true},     {"1", "1", "n", true},
        {"1", "1", "j", false},         {"1", "1", "N", false},        {"1", nullptr, "j", false},
        {"1", nullptr, "n", true},      {"1", nullptr, nullptr, true}, {"1", "0", "j", true},
        {"ja", "0", "j", true},         {"ja", "", "j", false},
    };
    const QByteArray png = bildBytes("PNG", Qt::red);
    for (const Case& c : cases) {
        // The widgets and the window stay the same through the loop, so the rows of the previous
        // case have to go before the new ones carry the same names.
        con.exec(QStringLiteral("delete from DARSTELLUNG"));
        const Spalten s{{QStringLiteral("SICHTBAR"), opt(c.sichtbar)},
                        {QStringLiteral("AUSBLENDEN"), opt(c.ausblenden)}};
        zeile(QStringLiteral("Zeit"), s);
        zeile(QStringLiteral("Linie-Spiel"), s);
        zeile(QStringLiteral("Logo-Spiel"), s, png);
        anzeigeZeile(opt(c.zeileAusblenden));
        lesen();
        w->SetzeTextFeld(QStringLiteral("Zeit"), w->LZeit, false);
        w->SetzeLinie(QStringLiteral("Linie-Spiel"), w->DrawLinie, false);
        w->SetzeBild(QStringLiteral("Logo-Spiel"), w->Logo);
        const std::string was = std::string("SICHTBAR ") + (c.sichtbar ? c.sichtbar : "NULL") + ", AUSBLENDEN " +
                                (c.ausblenden ? c.ausblenden : "NULL") + ", row " +
                                (c.zeileAusblenden ? c.zeileAusblenden : "none");
        // The window itself is not shown here, so isVisible would be false for all its children;
        // isHidden tells what the placing set on the widget.
        EXPECT_EQ(!w->LZeit->isHidden(), c.gezeigt) << was;
        EXPECT_EQ(!w->DrawLinie->isHidden(), c.gezeigt) << was;
        // Fixed pictures know no match-hide rule.
        const bool bildGezeigt = c.sichtbar && QByteArray(c.sichtbar) != "" && QByteArray(c.sichtbar) != "0";
        // With SICHTBAR 1, AUSBLENDEN 1 and a row holding j, the label and the bar are hidden
        // while the picture shows.
        EXPECT_EQ(!w->Logo->isHidden(), bildGezeigt) << was;
    }
}

TEST_F(Layout, PlacesSizesAndAlignsALabel)
{
    struct Case {
        const char* ausrichtung;
        Qt::Alignment vorher;
        Qt::Alignment nachher;
    };
    // 0, 1 and 2 stand for left, centred and right; 7 and NULL leave the alignment as it was. For
    // the three known values the label starts with a different one, so a placing that did nothing
    // would fail.
    const Case cases[] = {
        {"0", Qt::AlignRight, Qt::AlignLeft},          {"1", Qt::AlignLeft, Qt::AlignHCenter},
        {"2", Qt::AlignLeft, Qt::AlignRight},          {"7", Qt::AlignRight, Qt::AlignRight},
        {nullptr, Qt::AlignHCenter, Qt::AlignHCenter},
    };
    for (const Case& c : cases) {
        con.exec(QStringLiteral("delete from DARSTELLUNG"));
        zeile(QStringLiteral("Spielname"), {{QStringLiteral("SICHTBAR"), QStringLiteral("1")},
                                            {QStringLiteral("BREITE"), QStringLiteral("300")},
                                            {QStringLiteral("AUSRICHTUNG"), opt(c.ausrichtung)}});
        lesen();
        w->LSpielname->setAusrichtung(c.vorher);
        // Switched on beforehand, so that the check below proves that a given BREITE switches it
        // off.
        w->LSpielname->setAutoSize(true);
        w->SetzeTextFeld(QStringLiteral("Spielname"), w->LSpielname, false);
        // Empty LINKS, OBEN, HOEHE: 20, 20, 20.
        EXPECT_EQ(w->LSpielname->geometry(), QRect(20, 20, 300, 20)) << (c.ausrichtung ? c.ausrichtung : "NULL");
        EXPECT_FALSE(w->LSpielname->AutoSize());
        EXPECT_EQ(w->LSpielname->Ausrichtung(), c.nachher) << (c.ausrichtung ? c.ausrichtung : "NULL");
    }

    con.exec(QStringLiteral("delete from DARSTELLUNG"));
    zeile(QStringLiteral("Spielname"), {{QStringLiteral("SICHTBAR"), QStringLiteral("1")},
                                        {QStringLiteral("LINKS"), QStringLiteral("640")},
                                        {QStringLiteral("OBEN"), QStringLiteral("480")},
                                        {QStringLiteral("BREITE"), QStringLiteral("250")},
                                        {QStringLiteral("HOEHE"), QStringLiteral("75")},
                                        {QStringLiteral("GROESSE"), QStringLiteral("50")}});
    lesen();
    w->SetzeTextFeld(QStringLiteral("Spielname"), w->LSpielname, false);
    EXPECT_EQ(w->LSpielname->geometry(), QRect(640, 480, 250, 75));
    // GROESSE is stored with a minus sign, as a character height, so 50 becomes -50 and a pixel
    // size of 50.
    EXPECT_EQ(w->LSpielname->SchriftHoehe(), -50);
    EXPECT_EQ(w->LSpielname->font().pixelSize(), 50);
}

TEST_F(Layout, WithoutWidthTheLabelFitsItsCaptionAndKeepsItsAlignment)
{
    // BREITE is left out on purpose: AUSRICHTUNG 2 and HOEHE 300 are then given but must have no
    // effect, while LINKS and GROESSE still count.
    zeile(QStringLiteral("Zeit"), {{QStringLiteral("SICHTBAR"), QStringLiteral("1")},
                                   {QStringLiteral("LINKS"), QStringLiteral("100")},
                                   {QStringLiteral("AUSRICHTUNG"), QStringLiteral("2")},
                                   {QStringLiteral("HOEHE"), QStringLiteral("300")},
                                   {QStringLiteral("GROESSE"), QStringLiteral("60")}});
    lesen();
    // Centred differs from the right alignment in the row, so applying AUSRICHTUNG would show.
    w->LZeit->setAusrichtung(Qt::AlignHCenter);
    w->LZeit->setCaption(QStringLiteral("12:34"));
    w->SetzeTextFeld(QStringLiteral("Zeit"), w->LZeit, false);
    EXPECT_TRUE(w->LZeit->AutoSize());
    EXPECT_EQ(w->LZeit->Ausrichtung(), Qt::AlignHCenter);
    // Taken after the placing, because that sets the font to the size of 60 the widths are
    // measured with.
    const QFontMetrics fm(w->LZeit->font());
    EXPECT_EQ(w->LZeit->width(), fm.horizontalAdvance(QStringLiteral("12:34")));
    // The height follows the font, not HOEHE.
    EXPECT_EQ(w->LZeit->height(), fm.height());
    EXPECT_EQ(w->LZeit->x(), 100);
    // A caption set later resizes the label too, without another placing.
    w->LZeit->setCaption(QStringLiteral("1:05"));
    EXPECT_EQ(w->LZeit->width(), fm.horizontalAdvance(QStringLiteral("1:05")));
}

TEST_F(Layout, EmptyFontSizeIsACellOfTwentyPixelsSmallerThanSizeTwenty)
{
    zeile(QStringLiteral("Zeit"), {{QStringLiteral("SICHTBAR"), QStringLiteral("1")}});
    zeile(QStringLiteral("Spielname"),
          {{QStringLiteral("SICHTBAR"), QStringLiteral("1")}, {QStringLiteral("GROESSE"), QStringLiteral("20")}});
    lesen();
    w->SetzeTextFeld(QStringLiteral("Zeit"), w->LZeit, false);
    w->SetzeTextFeld(QStringLiteral("Spielname"), w->LSpielname, false);
    // An empty GROESSE gives +20, a cell in which ascent and descent share the 20 pixels, while
    // the text 20 gives -20, a character height whose cell is taller. The empty column therefore
    // yields the smaller font.
    EXPECT_EQ(w->LZeit->SchriftHoehe(), 20);
    EXPECT_EQ(w->LSpielname->SchriftHoehe(), -20);
    EXPECT_LT(w->LZeit->font().pixelSize(), w->LSpielname->font().pixelSize());
    EXPECT_LT(QFontMetrics(w->LZeit->font()).height(), QFontMetrics(w->LSpielname->font()).height());
}

TEST_F(Layout, FixedCaptionOnlyWhenNotBlankAndShownUntrimmed)
{
    struct Case {
        const char* text;
        const char* caption;
    };
    // The test for blank ignores spaces, but the caption is taken as stored: three blanks leave
    // the old caption, and the blank before Tore or after Spiele stays.
    const Case cases[] = {
        {nullptr, "vorher"}, {"", "vorher"}, {"   ", "vorher"}, {" Tore", " Tore"}, {"Spiele ", "Spiele "},
    };
    for (const Case& c : cases) {
        con.exec(QStringLiteral("delete from DARSTELLUNG"));
        zeile(QStringLiteral("TextTore-Spiel"),
              {{QStringLiteral("SICHTBAR"), QStringLiteral("1")}, {QStringLiteral("TEXT"), opt(c.text)}});
        lesen();
        // The label is reused by all cases, so the caption of the last one must not pass for this
        // one's.
        w->LTextTore->setCaption(QStringLiteral("vorher"));
        w->SetzeTextFeld(QStringLiteral("TextTore-Spiel"), w->LTextTore, false);
        EXPECT_EQ(w->LTextTore->Caption(), QString::fromUtf8(c.caption)) << '"' << (c.text ? c.text : "NULL") << '"';
    }
}

TEST_F(Layout, HighlightColourOnlyWithTheQuickTable)
{
    struct Case {
        bool highlight;
        const char* blitz;
        const char* farbe;
        const char* farbeBlitz;
        QColor erwartet;
    };
    // The highlight colour needs both the highlight argument and BLITZTABELLE 1. Without a text of
    // its own it falls back to red, and the normal colour falls back to black. 16711680 is FF0000
    // in hexadecimal, whose high byte is blue, hence QColor(0, 0, 255).
    const Case cases[] = {
        {false, "1", "clWhite", "clYellow", Qt::white},      {true, "0", "clWhite", "clYellow", Qt::white},
        {true, nullptr, "clWhite", "clYellow", Qt::white},   {true, "1", "clWhite", "clYellow", Qt::yellow},
        {true, "1", "clWhite", nullptr, QColor(255, 0, 0)},  {true, "1", "clWhite", "", QColor(255, 0, 0)},
        {false, "1", nullptr, "clYellow", Qt::black},        {false, "1", "$00FF8000", nullptr, QColor(0, 128, 255)},
        {true, "1", nullptr, "16711680", QColor(0, 0, 255)},
    };
    for (const Case& c : cases) {
        con.exec(QStringLiteral("delete from DARSTELLUNG"));
        // The parameter takes a text and no NULL, so a NULL case first writes an empty text and
        // the statement after it replaces that.
        con.exec(QStringLiteral("update OPTIONEN set BLITZTABELLE = :b"),
                 {{QStringLiteral("b"), c.blitz ? c.blitz : ""}});
        if (!c.blitz)
            con.exec(QStringLiteral("update OPTIONEN set BLITZTABELLE = null"));
        zeile(QStringLiteral("Punkte1-Spiel"), {{QStringLiteral("SICHTBAR"), QStringLiteral("1")},
                                                {QStringLiteral("FARBE"), opt(c.farbe)},
                                                {QStringLiteral("FARBEBLITZTABELLE"), opt(c.farbeBlitz)}});
        zeile(QStringLiteral("Linie-Spiel"), {{QStringLiteral("SICHTBAR"), QStringLiteral("1")},
                                              {QStringLiteral("FARBE"), opt(c.farbe)},
                                              {QStringLiteral("FARBEBLITZTABELLE"), opt(c.farbeBlitz)}});
        lesen();
        // The element names count from 1 and the array from 0, so Punkte1 belongs to index 0.
        w->SetzeTextFeld(QStringLiteral("Punkte1-Spiel"), w->LPunkte[0], c.highlight);
        w->SetzeLinie(QStringLiteral("Linie-Spiel"), w->DrawLinie, c.highlight);
        const std::string was = std::string(c.highlight ? "highlight" : "plain") + ", BLITZTABELLE " +
                                (c.blitz ? c.blitz : "NULL") + ", FARBE " + (c.farbe ? c.farbe : "NULL") +
                                ", FARBEBLITZTABELLE " + (c.farbeBlitz ? c.farbeBlitz : "NULL");
        EXPECT_EQ(w->LPunkte[0]->SchriftFarbe(), c.erwartet) << was;
        EXPECT_EQ(w->DrawLinie->Farbe(), c.erwartet) << was;
    }
}

TEST_F(Layout, AColourTextThatIsNoColourIsAnError)
{
    zeile(QStringLiteral("Zeit"),
          {{QStringLiteral("SICHTBAR"), QStringLiteral("1")}, {QStringLiteral("FARBE"), QStringLiteral("rot")}});
    lesen();
    // The conversion error comes out of the placing itself; it is not swallowed and replaced by a
    // default colour.
    EXPECT_THROW(w->SetzeTextFeld(QStringLiteral("Zeit"), w->LZeit, false), delphi::ConvertError);
}

TEST_F(Layout, TheBarTakesPlaceAndColourButNoCaption)
{
    zeile(QStringLiteral("Linie-Spiel"), {{QStringLiteral("SICHTBAR"), QStringLiteral("1")},
                                          {QStringLiteral("LINKS"), QStringLiteral("60")},
                                          {QStringLiteral("OBEN"), QStringLiteral("84")},
                                          {QStringLiteral("BREITE"), QStringLiteral("1800")},
                                          {QStringLiteral("HOEHE"), QStringLiteral("6")},
                                          {QStringLiteral("FARBE"), QStringLiteral("$0000A5FF")}});
    lesen();
    w->SetzeLinie(QStringLiteral("Linie-Spiel"), w->DrawLinie, false);
    EXPECT_EQ(w->DrawLinie->geometry(), QRect(60, 84, 1800, 6));
    EXPECT_EQ(w->DrawLinie->Farbe(), QColor(255, 165, 0));
    const QImage bild = w->DrawLinie->grab().toImage();
    // The point 900,3 is the middle of the 1800 x 6 bar, so the colour is checked as painted, not
    // just as stored.
    EXPECT_EQ(QColor(bild.pixel(900, 3)), QColor(255, 165, 0));

    // Without BREITE and HOEHE the bar keeps its width and is 20 high.
    con.exec(QStringLiteral("update DARSTELLUNG set BREITE = null, HOEHE = null, LINKS = null"));
    lesen();
    w->SetzeLinie(QStringLiteral("Linie-Spiel"), w->DrawLinie, false);
    // OBEN was not cleared and stays 84, LINKS falls back to 20, and the width of 1800 comes from
    // the first placing.
    EXPECT_EQ(w->DrawLinie->geometry(), QRect(20, 84, 1800, 20));
}

TEST_F(Layout, FixedPicturesFromTheirBlob)
{
    struct Case {
        const char* sichtbar;
        QByteArray blob; // null: no blob
        bool gezeigt;
        QColor pixel; // invalid: no picture decoded
    };
    // The third blob is a GIF cut off after 13 bytes: the element is shown although no picture
    // comes out of it. Without a blob the element is hidden even with SICHTBAR 1, and with
    // SICHTBAR 0 the blob is not decoded.
    const Case cases[] = {
        {"1", bildBytes("PNG", Qt::red), true, QColor(Qt::red)},
        {"1", bildBytes("JPG", Qt::blue), true, QColor(Qt::blue)},
        {"1", QByteArray("GIF89a\x1e\x00\x14\x00\x80\x00\x00", 13), true, QColor()},
        {"1", QByteArray(), false, QColor()},
        {"0", bildBytes("PNG", Qt::red), false, QColor()},
    };
    for (const Case& c : cases) {
        con.exec(QStringLiteral("delete from DARSTELLUNG"));
        // AUSBLENDEN 1 together with the row holding j would hide a label; the pictures have to
        // stay visible all the same.
        zeile(QStringLiteral("Logo3-Spiel"),
              {{QStringLiteral("SICHTBAR"), QString::fromLatin1(c.sichtbar)},
               {QStringLiteral("AUSBLENDEN"), QStringLiteral("1")}},
              c.blob);
        anzeigeZeile(QStringLiteral("j"));
        lesen();
        // Clears what the previous case left. Otherwise an old picture would still be there where
        // none is expected, and old bounds could pass for the defaults of 20, 20, 100 and 100.
        w->Logo3->setBild(QImage());
        w->Logo3->setGeometry(1, 2, 3, 4);
        w->SetzeBild(QStringLiteral("Logo3-Spiel"), w->Logo3);
        EXPECT_EQ(!w->Logo3->isHidden(), c.gezeigt) << c.blob.left(4).toHex().toStdString();
        if (c.gezeigt) {
            EXPECT_EQ(w->Logo3->geometry(), QRect(20, 20, 100, 100));
        }
        if (c.pixel.isValid()) {
            // An assertion that ends the test, since the pixel read that follows needs a picture.
            // The tolerance of 8 allows for the loss in JPG. The later grab at 90,90 lies outside
            // the natural 30 x 20, so it has the colour only when the picture is stretched.
            ASSERT_FALSE(w->Logo3->Bild().isNull());
            const QColor p = w->Logo3->Bild().pixelColor(10, 10);
            EXPECT_NEAR(p.red(), c.pixel.red(), 8);
            EXPECT_NEAR(p.green(), c.pixel.green(), 8);
            EXPECT_NEAR(p.blue(), c.pixel.blue(), 8);
            // Stretched to the element's size.
            EXPECT_EQ(QColor(w->Logo3->grab().toImage().pixel(90, 90)).red(), p.red());
        } else {
            EXPECT_TRUE(w->Logo3->Bild().isNull());
        }
    }
}

TEST_F(Layout, TheFixedPictureBildKeepsItsNaturalSize)
{
    zeile(QStringLiteral("Bild-Spiel"),
          {{QStringLiteral("SICHTBAR"), QStringLiteral("1")},
           {QStringLiteral("LINKS"), QStringLiteral("300")},
           {QStringLiteral("OBEN"), QStringLiteral("40")},
           {QStringLiteral("BREITE"), QStringLiteral("500")},
           {QStringLiteral("HOEHE"), QStringLiteral("500")}},
          bildBytes("PNG", Qt::green, {64, 48}));
    lesen();
    w->SetzeBild(QStringLiteral("Bild-Spiel"), w->Bild);
    EXPECT_FALSE(w->Bild->isHidden());
    // LINKS and OBEN apply, but the 500 x 500 of the row gives way to the 64 x 48 of the picture
    // itself.
    EXPECT_EQ(w->Bild->geometry(), QRect(300, 40, 64, 48));
}

TEST_F(Layout, AMissingRowIsAddedHiddenOnceAndKeptWhenTheWindowCloses)
{
    lesen();
    ASSERT_EQ(w->IBQVelmarDarstellung->RecordCount(), 0);
    // Shown first, so that being hidden afterwards is the work of the placing.
    w->LZeit->show();
    w->SetzeTextFeld(QStringLiteral("Zeit"), w->LZeit, false);
    EXPECT_TRUE(w->LZeit->isHidden());
    EXPECT_EQ(w->IBQVelmarDarstellung->RecordCount(), 1);
    w->Logo->show();
    w->SetzeBild(QStringLiteral("Logo-Spiel"), w->Logo);
    EXPECT_TRUE(w->Logo->isHidden());
    EXPECT_EQ(w->IBQVelmarDarstellung->RecordCount(), 2);

    // The second lookup finds the added row.
    w->SetzeTextFeld(QStringLiteral("Zeit"), w->LZeit, false);
    EXPECT_TRUE(w->LZeit->isHidden());
    EXPECT_EQ(w->IBQVelmarDarstellung->RecordCount(), 2);

    // Written in the layout's transaction, which the window commits when it is freed.
    EXPECT_EQ(con.scalar(QStringLiteral("select count(*) from DARSTELLUNG")), QStringLiteral("0"));
    // The count of 0 above and the rows below are read through the test's own connection, which
    // sees the added rows once the window has been freed and its transaction committed.
    w.reset();
    // The three flags are written as 0 and the remaining columns stay NULL; coalesce turns those
    // into visible marks for the comparison.
    EXPECT_EQ(
        con.rows(QStringLiteral("select NAME, SICHTBAR, AUSBLENDEN, AUSRICHTUNG, coalesce(LINKS, -1), "
                                "coalesce(FARBE, 'null'), coalesce(TEXT, 'null') from DARSTELLUNG order by NAME")),
        (QStringList{QStringLiteral("Logo-Spiel|0|0|0|-1|null|null"), QStringLiteral("Zeit|0|0|0|-1|null|null")}));
}

TEST_F(Layout, TheNameMustMatchExactly)
{
    // Both rows are visible, so a lookup that ignored case or accepted a name that merely begins
    // alike would show the label. An exact one finds neither and adds a third, hidden row.
    zeile(QStringLiteral("zeit"), {{QStringLiteral("SICHTBAR"), QStringLiteral("1")}});
    zeile(QStringLiteral("Zeit-Spiel"), {{QStringLiteral("SICHTBAR"), QStringLiteral("1")}});
    lesen();
    w->SetzeTextFeld(QStringLiteral("Zeit"), w->LZeit, false);
    EXPECT_TRUE(w->LZeit->isHidden());
    EXPECT_EQ(w->IBQVelmarDarstellung->RecordCount(), 3);
}

// Shows the window once (activation), then closes it (deactivation) and frees it.
void einmalZeigen(std::unique_ptr<TFormQuendal>& w)
{
    // The first call in a test uses the window from SetUp, a later one finds the pointer empty and
    // makes its own. The pointer is empty again on return.
    if (!w)
        w = neuesFenster();
    w->show();
    w->close();
    // Closing alone is not enough for the counts that follow: freeing the window commits the rows
    // its activation added.
    w.reset();
}

TEST_F(Layout, DefaultRowsAreAddedOnceAndTheBarStaysHiddenUntilSwitchedOn)
{
    einmalZeigen(w);
    const QString zaehlen = QStringLiteral("select count(*) from DARSTELLUNG where NAME = :n");
    for (const QString& n : TFormQuendal::StandardZeilen)
        EXPECT_EQ(con.scalar(zaehlen, {{QStringLiteral("n"), n}}), QStringLiteral("1")) << n.toStdString();
    // The size and both ends of the list are fixed here, so a default row added at either end or
    // in between has to be entered in this test too.
    EXPECT_EQ(TFormQuendal::StandardZeilen.size(), 33);
    EXPECT_EQ(TFormQuendal::StandardZeilen.first(), QStringLiteral("Linie-Spiel"));
    EXPECT_EQ(TFormQuendal::StandardZeilen.last(), QStringLiteral("Zweit:TextDifferenz-Spiel"));
    // The default rows leave AUSRICHTUNG NULL, unlike the rows a failed lookup adds, which get 0.
    EXPECT_EQ(con.rows(QStringLiteral("select SICHTBAR, AUSBLENDEN, coalesce(AUSRICHTUNG, 'null') from DARSTELLUNG "
                                      "where NAME = 'Zweit:TextTore-Spiel'")),
              QStringList{QStringLiteral("0|0|null")});
    // The total of all rows is kept for the comparison instead of 33, so that a second showing may
    // not add rows of another origin either.
    const QString alle = con.scalar(QStringLiteral("select count(*) from DARSTELLUNG"));

    einmalZeigen(w);
    EXPECT_EQ(con.scalar(QStringLiteral("select count(*) from DARSTELLUNG")), alle);

    w = neuesFenster();
    w->show();
    EXPECT_TRUE(w->DrawLinie->isHidden());
    w->close();
    w.reset();

    // The window before this has been freed, so its rows are committed and can be updated; a new
    // window then reads the changed row when it is shown.
    con.exec(QStringLiteral("update DARSTELLUNG set SICHTBAR = '1', FARBE = 'clLime' where NAME = 'Linie-Spiel'"));
    w = neuesFenster();
    w->show();
    EXPECT_FALSE(w->DrawLinie->isHidden());
    EXPECT_EQ(w->DrawLinie->Farbe(), QColor(0, 255, 0));
    w->close();
}

} // namespace
