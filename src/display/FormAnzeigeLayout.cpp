// Layout elements: every element of the scoreboard takes its place, size, colour, font height,
// caption or picture from its row of the layout table, found by the element's name.
#include <QBuffer>

#include "DMSorvane.h"
#include "DelphiConvert.h"
#include "FormAnzeige.h"

namespace sorvane {

// Built once by the lambda that is called on the spot. The list holds 33 names: the line, six
// elements for each of the places 5 to 8, then eight headings. For i = 5 the inner loop gives
// "Grafik5-Spiel", "Platz5-Spiel" and so on. Places 1 to 4 are not listed; elementZeile adds such
// a row when a lookup misses it.
const QStringList TFormQuendal::StandardZeilen = [] {
    QStringList l{QStringLiteral("Linie-Spiel")};
    for (int i = 5; i <= 8; ++i)
        for (const char* n : {"Grafik", "Platz", "Punkte", "Tore", "Tordifferenz", "Anzahlspiele"})
            l << QString::fromLatin1(n) + QString::number(i) + QStringLiteral("-Spiel");
    l << QStringLiteral("TextSpiele-Spiel") << QStringLiteral("TextPunkte-Spiel") << QStringLiteral("TextTore-Spiel")
      << QStringLiteral("TextDifferenz-Spiel") << QStringLiteral("Zweit:TextSpiele-Spiel")
      << QStringLiteral("Zweit:TextPunkte-Spiel") << QStringLiteral("Zweit:TextTore-Spiel")
      << QStringLiteral("Zweit:TextDifferenz-Spiel");
    return l;
}();

// Writes the missing default rows through a query of its own, so the layout already in memory does
// not gain them here. FormActivate calls this before Initialisieren, whose re-read picks the new
// rows up before the elements are placed.
void TFormQuendal::StandardZeilenEinfuegen()
{
    // Checked against the layout as read at the start of this activation.
    QStringList vorhanden;
    const int c = IBQVelmarDarstellung->FieldIndex(QStringLiteral("NAME"));
    for (int r = 0; r < IBQVelmarDarstellung->RecordCount(); ++r)
        vorhanden << IBQVelmarDarstellung->FieldAt(r, c);
    for (const QString& name : StandardZeilen)
        if (!vorhanden.contains(name))
            IBQVelmarDarstellungEinfueg->write({{QStringLiteral("text"), name}});
}

// Linear search with an exact, case-sensitive comparison: a row named "linie-spiel" is not found
// for "Linie-Spiel". When a name occurs twice, the first row in query order wins. A hit leaves the
// layout query standing on the row it found.
int TFormQuendal::sucheZeile(const QString& name)
{
    IBQVelmarDarstellung->First();
    const int c = IBQVelmarDarstellung->FieldIndex(QStringLiteral("NAME"));
    if (c < 0)
        return -1;
    for (int r = 0; r < IBQVelmarDarstellung->RecordCount(); ++r)
        if (IBQVelmarDarstellung->FieldAt(r, c) == name) {
            IBQVelmarDarstellung->SetRecNo(r);
            return r;
        }
    return -1;
}

// A result of -1 is not an error: the row has just been added, and the setters answer by hiding
// their element. The next call finds the row, whose SICHTBAR is "0", so the element stays hidden
// until someone changes the layout. The new row belongs to the layout's transaction, which
// FormDestroy commits.
int TFormQuendal::elementZeile(const QString& name)
{
    const int z = sucheZeile(name);
    if (z >= 0)
        return z;
    // A missing row is added hidden and stays in the layout, so the next lookup finds it.
    IBQVelmarDarstellung->Insert();
    IBQVelmarDarstellung->SetField(QStringLiteral("NAME"), name);
    IBQVelmarDarstellung->SetField(QStringLiteral("SICHTBAR"), QStringLiteral("0"));
    IBQVelmarDarstellung->SetField(QStringLiteral("AUSBLENDEN"), QStringLiteral("0"));
    IBQVelmarDarstellung->SetField(QStringLiteral("AUSRICHTUNG"), QStringLiteral("0"));
    IBQVelmarDarstellung->Post();
    IBQVelmarDarstellung->ApplyUpdates();
    return -1;
}

// Reads by row number and leaves the current row alone. The row must come from a successful
// lookup; callers sort out -1 first.
QString TFormQuendal::spalte(int zeile, const QString& column) const
{
    return IBQVelmarDarstellung->FieldAt(zeile, IBQVelmarDarstellung->FieldIndex(column));
}

// The default replaces only an empty column. Text that is no number becomes 0 through toInt: with
// a default of 20, "" gives 20, while "0" and "abc" both give 0.
int TFormQuendal::spalteZahl(int zeile, const char* column, int leer) const
{
    const QString v = spalte(zeile, QString::fromLatin1(column));
    return v.isEmpty() ? leer : v.toInt();
}

// Works on the options as last read, so a changed setting counts only after Initialisieren or a
// reconnect has read them again. Besides the highlight colour it decides whether "Spielstart1",
// "Tor1" and "StopZeit1" redraw the standings.
bool TFormQuendal::blitzTabelle() const
{
    return IBQOptionenVelmar->Field(QStringLiteral("BLITZTABELLE")) == QLatin1String("1");
}

// Two columns named AUSBLENDEN meet here: the match row holds "j" or "n", the layout row a digit.
// SICHTBAR is tested first and can hide an element on its own. With SICHTBAR "1", a match on "j"
// and a layout value of "1", the element is hidden; with no match row it shows.
bool TFormQuendal::sichtbarNachRegeln(int zeile) const
{
    const QString sichtbar = spalte(zeile, QStringLiteral("SICHTBAR"));
    if (sichtbar.isEmpty() || sichtbar == QLatin1String("0"))
        return false;
    // Match-hide rule: during a deciding match only elements with AUSBLENDEN "0" stay.
    if (IBQTore->IsEmpty() || IBQTore->Field(QStringLiteral("AUSBLENDEN")) == QLatin1String("n"))
        return true;
    // Anything other than "0" hides the element here, an empty column included.
    return spalte(zeile, QStringLiteral("AUSBLENDEN")) == QLatin1String("0");
}

// Applies the whole layout row to a label. The order against setCaption matters to callers: a
// non-blank TEXT replaces a caption set before this call, while one set afterwards stays, as
// TabelleAnzeigen does with goals and points.
void TFormQuendal::SetzeTextFeld(const QString& name, TAnzeigeLabel* label, bool highlight)
{
    const int z = elementZeile(name);
    if (z < 0) {
        label->hide();
        return;
    }
    label->setVisible(sichtbarNachRegeln(z));

    // The highlight needs both the caller's flag and the option. Without a stored colour it falls
    // back to 255, which is red because a Delphi colour keeps red in its lowest byte; the normal
    // colour falls back to 0, black.
    if (highlight && blitzTabelle()) {
        const QString f = spalte(z, QStringLiteral("FARBEBLITZTABELLE"));
        label->setSchriftFarbe(delphi::ColorToQColor(f.isEmpty() ? 255 : delphi::StringToColor(f)));
    } else {
        const QString f = spalte(z, QStringLiteral("FARBE"));
        label->setSchriftFarbe(delphi::ColorToQColor(f.isEmpty() ? 0 : delphi::StringToColor(f)));
    }

    label->move(spalteZahl(z, "LINKS", 20), spalteZahl(z, "OBEN", 20));

    const QString breite = spalte(z, QStringLiteral("BREITE"));
    // An empty BREITE lets the label size itself to its text. A given width switches that off, and
    // only then is AUSRICHTUNG used; a value other than "0", "1" or "2" keeps the alignment the
    // label had.
    if (breite.isEmpty()) {
        label->setAutoSize(true);
    } else {
        label->setAutoSize(false);
        label->resize(breite.toInt(), label->height());
        const QString a = spalte(z, QStringLiteral("AUSRICHTUNG"));
        if (a == QLatin1String("0"))
            label->setAusrichtung(Qt::AlignLeft);
        else if (a == QLatin1String("1"))
            label->setAusrichtung(Qt::AlignHCenter);
        else if (a == QLatin1String("2"))
            label->setAusrichtung(Qt::AlignRight);
    }

    label->resize(label->width(), spalteZahl(z, "HOEHE", 20));

    const QString groesse = spalte(z, QStringLiteral("GROESSE"));
    // The stored size is passed on with its sign turned: "-24" becomes 24, the same sign as the
    // default 20.
    label->setSchriftHoehe(groesse.isEmpty() ? 20 : -groesse.toInt());

    // The untrimmed text is shown, leading blanks included.
    const QString text = spalte(z, QStringLiteral("TEXT"));
    // A blank TEXT must not clear the label, since names, goals and the clock are captions written
    // by other methods.
    if (!text.trimmed().isEmpty())
        label->setCaption(text);
}

// Follows the same visibility and colour rules as SetzeTextFeld, but a bar has no caption, font or
// alignment to set.
void TFormQuendal::SetzeLinie(const QString& name, TAnzeigeBalken* bar, bool highlight)
{
    const int z = elementZeile(name);
    if (z < 0) {
        bar->hide();
        return;
    }
    bar->setVisible(sichtbarNachRegeln(z));
    if (highlight && blitzTabelle()) {
        const QString f = spalte(z, QStringLiteral("FARBEBLITZTABELLE"));
        bar->setFarbe(delphi::ColorToQColor(f.isEmpty() ? 255 : delphi::StringToColor(f)));
    } else {
        const QString f = spalte(z, QStringLiteral("FARBE"));
        bar->setFarbe(delphi::ColorToQColor(f.isEmpty() ? 0 : delphi::StringToColor(f)));
    }
    bar->move(spalteZahl(z, "LINKS", 20), spalteZahl(z, "OBEN", 20));
    // A bar has no content to size itself to: without BREITE it keeps its width.
    const QString breite = spalte(z, QStringLiteral("BREITE"));
    if (!breite.isEmpty())
        bar->resize(breite.toInt(), bar->height());
    bar->resize(bar->width(), spalteZahl(z, "HOEHE", 20));
}

// The kind of picture is taken from the data itself, not from a name or column. The result is a
// null image for other kinds and for data that fails to decode, so callers test isNull before they
// replace a picture.
QImage TFormQuendal::dekodiere(const QByteArray& blob) const
{
    QBuffer stream;
    stream.setData(blob);
    stream.open(QIODevice::ReadOnly);
    switch (DMSorvane->GetImageFormat(stream)) {
    case TImageFormat::ifJPG:
        return QImage::fromData(blob, "JPG");
    case TImageFormat::ifPNG:
        return QImage::fromData(blob, "PNG");
    default:
        // Other kinds are not decoded: the element keeps the picture it had.
        return {};
    }
}

void TFormQuendal::SetzeBild(const QString& name, TAnzeigeBild* picture)
{
    const int z = elementZeile(name);
    if (z < 0) {
        picture->hide();
        return;
    }
    const QString sichtbar = spalte(z, QStringLiteral("SICHTBAR"));
    // Fixed pictures ignore the match-hide rule.
    if (sichtbar.isEmpty() || sichtbar == QLatin1String("0")) {
        picture->hide();
        return;
    }
    picture->show();
    picture->setzeGrenzen(spalteZahl(z, "LINKS", 20), spalteZahl(z, "OBEN", 20), spalteZahl(z, "BREITE", 100),
                          spalteZahl(z, "HOEHE", 100));
    // FieldIsNull and FieldBytes take no row number and read the current row, unlike spalte, so
    // the query has to stand on row z here.
    IBQVelmarDarstellung->SetRecNo(z);
    if (IBQVelmarDarstellung->FieldIsNull(QStringLiteral("BILDBLOB"))) {
        picture->hide();
        return;
    }
    const QImage img = dekodiere(IBQVelmarDarstellung->FieldBytes(QStringLiteral("BILDBLOB")));
    if (!img.isNull()) {
        picture->setBild(img);
        picture->setzeGrenzen(spalteZahl(z, "LINKS", 20), spalteZahl(z, "OBEN", 20), spalteZahl(z, "BREITE", 100),
                              spalteZahl(z, "HOEHE", 100));
    }
}

// The caller must have moved IBQTabellenAnzeige to the team's row first. LVINBILD "0" selects
// GRAFIKBLOB and "1" selects BILDBLOB; with another value, or when the selected column is null,
// there is no source and the picture is hidden.
void TFormQuendal::SetzeBildTabelle(const QString& name, TAnzeigeBild* picture)
{
    // The picture source comes from the standings row that is current.
    const QString lvInBild = IBQOptionenVelmar->Field(QStringLiteral("LVINBILD"));
    QByteArray blob;
    bool quelle = false;
    if (lvInBild == QLatin1String("0") && !IBQTabellenAnzeige->FieldIsNull(QStringLiteral("GRAFIKBLOB"))) {
        blob = IBQTabellenAnzeige->FieldBytes(QStringLiteral("GRAFIKBLOB"));
        quelle = true;
    } else if (lvInBild == QLatin1String("1") && !IBQTabellenAnzeige->FieldIsNull(QStringLiteral("BILDBLOB"))) {
        blob = IBQTabellenAnzeige->FieldBytes(QStringLiteral("BILDBLOB"));
        quelle = true;
    }
    // Looked up even when there is no source, so that a missing layout row is still added.
    const int z = elementZeile(name);
    if (z < 0) {
        picture->hide();
        return;
    }
    if (!sichtbarNachRegeln(z) || !quelle) {
        picture->hide();
        return;
    }
    picture->show();
    picture->setzeGrenzen(spalteZahl(z, "LINKS", 20), spalteZahl(z, "OBEN", 20), spalteZahl(z, "BREITE", 100),
                          spalteZahl(z, "HOEHE", 100));
    // The team's picture of the last redraw is not decoded and painted again.
    if (picture->Quelle() == blob && !picture->Bild().isNull())
        return;
    // The bytes are handed over together with the image so that the comparison above can recognise
    // them at the next redraw. After a failed decode nothing is stored and the next redraw tries
    // again.
    const QImage img = dekodiere(blob);
    if (!img.isNull())
        picture->setBild(img, blob);
}

} // namespace sorvane
