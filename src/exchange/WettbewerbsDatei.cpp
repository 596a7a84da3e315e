/*
 * Describes the competition file as tables and supplies the small functions that read, check and
 * convert its texts. A Feld ties an XML element to a database column and, for some, to a
 * Wertebereich; lists of Feld describe the records, and Ablagen says which elements go to which
 * table. ausserhalb judges a text against its value set and zuSpeichern brings numbers into plain
 * form; both rest on zahlDesFelds, so they agree on what counts as a number.
 */
#include "WettbewerbsDatei.h"

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

namespace wettbewerbsdatei {

// The value sets of the format, as the shipped schema holds them: a file that brings another text
// gives a results file the upload refuses. Numbers take the schema's form (a sign, digits, blanks
// or line breaks around them) and must fit the integer columns that store them.
struct Wertebereich {
    // Keine admits the listed texts alone, Ganz also a 32-bit number, AbNull also such a number
    // from 0 up. The listed texts are compared as written, so "*" passes for Tore although it is
    // no number.
    enum class Zahl { Keine, Ganz, AbNull };
    QStringList texte; // allowed exactly as written, the empty text where the element may be empty
    Zahl zahl;
    const char* statt; // the allowed values in words, for the refusal
};

namespace {

using Z = Wertebereich::Zahl;
const Wertebereich Kennzeichen{{"1", "0", ""}, Z::Keine, "1, 0 oder nichts"};
const Wertebereich Ganzzahl{{""}, Z::Ganz, "einer ganzen Zahl von -2147483648 bis 2147483647"};
const Wertebereich Minuten{{""}, Z::AbNull, "einer Anzahl Minuten von 0 bis 2147483647"};
const Wertebereich Tore{{"", "*"}, Z::AbNull, "einer Toranzahl"};
const Wertebereich Gespielt{{"j", "N", "b"}, Z::Keine, "j, N oder b"};
const Wertebereich Wettbewerbsart{{"Turnier", "Liga", ""}, Z::Keine, "Turnier, Liga oder nichts"};
const Wertebereich Null{{"0"}, Z::Keine, "0"};

// A whole number of the value sets: within the 32-bit integer columns that store them.
std::optional<qint64> ganzzahl(const QString& text)
{
    // ganzeZahl covers 64 bits, so "2147483648" still parses and is turned away by the comparison
    // that follows.
    const std::optional<qint64> n = ganzeZahl(text);
    if (!n || *n < std::numeric_limits<qint32>::min() || *n > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return n;
}

} // namespace

std::optional<qint64> ganzeZahl(const QString& text)
{
    // Just these four characters count as blanks around a number, fewer than getrimmt removes.
    const auto leerraum = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    qsizetype a = 0, e = text.size();
    while (a < e && leerraum(text[a]))
        ++a;
    while (e > a && leerraum(text[e - 1]))
        --e;
    const QString t = text.mid(a, e - a);
    const qsizetype ziffern = t.startsWith(u'+') || t.startsWith(u'-') ? 1 : 0;
    // Without a digit there is no number: "-" has size 1 and ziffern 1, a blank text has 0 and 0.
    if (t.size() == ziffern)
        return std::nullopt;
    // Only ASCII digits pass after the sign, so "--5", "+ 5" and "1.0" give none before toLongLong
    // sees them.
    for (qsizetype i = ziffern; i < t.size(); ++i)
        if (t[i] < u'0' || t[i] > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    // ok is false when the digits exceed 64 bits; the caller then gets none instead of a wrong
    // value.
    return ok ? std::optional(n) : std::nullopt;
}

// An entry with two values is trimmed by the export, read by the import and free in its text.
// Verantwortlicher has no column and is not read.
const QList<Feld> Wettbewerbsdaten = {
    {"Wettbewerbsname", "WETTBEWERBSNAME", true, false},
    {"DateinameLive", "DATEINAMELIVE", true, false},
    {"Code", "TOKEN", true, false},
    {"Datum", "DATUM"},
    {"Beginn", "BEGINN"},
    {"Veranstalter", "VERANSTALTER"},
    {"Ausrichter", "AUSRICHTER"},
    {"Spielklasse", "TEXT"},
    {"Art", "ART", true, true, &Wettbewerbsart},
    {"Bemerkungen", "BEMERKUNGEN", true, false},
    {"Verantwortlicher", "", false, false},
};

const QList<Feld> WettbewerbsdatenNurGelesen = {
    {"Verletzungszeit", "VERLETZUNGSZEIT", true, true, &Minuten},
    {"Pausenzeit", "PAUSENZEIT", true, true, &Minuten},
    {"Spielzeit", "SPIELZEIT", true, true, &Minuten},
};

const QList<Feld> Austragungsort = {
    {"Hallenname", "HALLENNAME", false},
    {"Strasse", "STRASSE", false},
    {"PLZ", "PLZ", false},
    {"Ort", "ORT", false},
    {"TelNr", "TELNR", false, false},
    {"Verein", "VEREINSNAME", false},
};

const QList<Feld> Mannschaft = {
    {"Mannschaftsname", "NAME"},
    {"Verein", "VEREINSNAME"},
    {"LV", "LVNAME", true, false},
    {"Gesetzt", "GESETZT"},
    {"Ausserkonkurrenz", "AUSSERKONKURRENZ"},
    {"Spielt", "", true, false, &Null},
};

const QList<Feld> Sportler = {
    {"Nachname", "NAME"},
    {"Vorname", "VORNAME"},
    {"Gebdat", "GEBDAT"},
    {"Strasse", "STRASSE"},
    {"PLZ", "PLZ"},
    {"LKZ", "LKZ"},
    {"Ort", "ORT"},
    {"Telefon", "TELEFON"},
    {"Fax", "FAX"},
    {"Mobil", "MOBIL"},
    {"EMail", "EMAIL"},
    {"KRLizenz", "KRLIZENZ"},
    {"UCI-Id", "SPLIZENZ"},
    {"IstKampfrichter", "ISTKAMPFRICHTER", true, true, &Kennzeichen},
    {"IstSportler", "ISTSPORTLER", true, true, &Kennzeichen},
    {"Art", "ART"},
    {"IstVereinsAdresse", "ISTVEREINSADRESSE", true, true, &Kennzeichen},
    {"IstStaffelleiter", "ISTSTAFFELLEITER", true, true, &Kennzeichen},
    {"BDRLizenz", "BDRLIZENZ"},
};

const QList<Feld> Spiel = {
    {"Spielname", "SPIELNAME"},
    {"Reihenfolge", "REIHENFOLGE", false, true, &Ganzzahl},
    {"Mannschaft1", "MANNSCHAFT1"},
    {"Mannschaft2", "MANNSCHAFT2"},
    {"Tore1", "TORE1", true, true, &Tore},
    {"Tore2", "TORE2", true, true, &Tore},
    {"Gespielt", "GESPIELT", true, false, &Gespielt},
    {"Art", "ART"},
    {"Spieltag", "SPIELTAG"},
    {"Spielort", "SPIELTAG2"},
    {"Nichtanwesend1", "NICHTANWESEND1", true, false, &Kennzeichen},
    {"Nichtanwesend2", "NICHTANWESEND2", true, false, &Kennzeichen},
};

const QList<Feld> Kommissaer = {
    {"Nachname", "NAME"},
    {"Vorname", "VORNAME"},
    {"Eingesetzt", "TYP"},
};

const QList<Feld> SpieltagKopf = {
    {"Tag", "SPIELTAG"},
    {"Ort", "SPIELTAG2"},
    {"Datum", "DATUM"},
};

const QList<Feld> SpieltagRest = {
    {"Beginn", "BEGINN"},
    {"Gruppe1", "GRUPPE1"},
    {"Gruppe2", "GRUPPE2"},
    {"Token", "TOKEN"},
    {"Verantwortlich", "VERANTWORTLICH"},
    {"Bemerkungen", "BEMERKUNGEN"},
};

// One record can feed two tables: Verein of an Austragungsort goes to VEREINE, its address to
// AUSTRAGUNGSORTE. Where names are listed, a newly stored element must be added here; where the
// list is empty, each element marked as read is included by itself.
const QList<Ablage> Ablagen = {
    {"Wettbewerbsdaten", &Wettbewerbsdaten, "WETTBEWERB", {"Datum", "Beginn", "Veranstalter", "Ausrichter", "Art"}},
    {"Wettbewerbsdaten", &WettbewerbsdatenNurGelesen, "WETTBEWERB", {}},
    {"Austragungsort", &Austragungsort, "AUSTRAGUNGSORTE", {"Hallenname", "Strasse", "PLZ", "Ort"}},
    {"Austragungsort", &Austragungsort, "VEREINE", {"Verein"}},
    {"Mannschaft", &Mannschaft, "MANNSCHAFTEN", {"Mannschaftsname", "Gesetzt", "Ausserkonkurrenz"}},
    {"Mannschaft", &Mannschaft, "VEREINE", {"Verein"}},
    {"Sportler", &Sportler, "PERSON", {}},
    {"Spiel", &Spiel, "SPIELE", {}},
    {"Kommissaer", &Kommissaer, "PERSON", {"Nachname", "Vorname"}},
    {"Spieltag", &SpieltagKopf, "SPIELTAGE", {}},
    {"Spieltag", &SpieltagRest, "SPIELTAGE", {}},
};

QList<Feld> gespeicherte(const Ablage& ablage)
{
    // With names listed, the result follows their order and the flag gelesen is not consulted.
    QList<Feld> out;
    if (ablage.elemente.isEmpty()) {
        for (const Feld& f : *ablage.felder)
            if (f.gelesen)
                out << f;
    } else {
        for (const char* e : ablage.elemente)
            out << feld(*ablage.felder, e);
    }
    return out;
}

bool istWettbewerbsdatei(const xml::Document& dokument)
{
    const xml::Node w = dokument.root();
    return !w.isNull() && w.name() == Wurzel && w.prefix().isEmpty();
}

// The reference points into the list handed in, so that list must outlive its use.
const Feld& feld(const QList<Feld>& satz, const char* element)
{
    for (const Feld& f : satz)
        if (qstrcmp(f.element, element) == 0)
            return f;
    throw std::logic_error(std::string("Kein Element ") + element);
}

namespace {

// The text as a number of the element's number set; none when it is no such number.
std::optional<qint64> zahlDesFelds(const Feld& feld, const QString& text)
{
    const Wertebereich* w = feld.werte;
    // An element without a value set ends here, before w is dereferenced.
    if (!w || w->zahl == Z::Keine)
        return std::nullopt;
    const std::optional<qint64> n = ganzzahl(text);
    // The text "-5" gives -5 for Ganz and none for AbNull.
    return n && (w->zahl == Z::Ganz || *n >= 0) ? n : std::nullopt;
}

} // namespace

QString ausserhalb(const Feld& feld, const QString& text)
{
    const Wertebereich* w = feld.werte;
    // The last test asks whether there is a number, not what it is, so "0" lies inside as well.
    if (!w || w->texte.contains(text) || zahlDesFelds(feld, text))
        return {};
    // All three texts go into one call of arg, so a "%3" within the file's text is not replaced in
    // its turn.
    return QStringLiteral("%1 enthält '%2' statt %3.").arg(QLatin1String(feld.element), text, QString::fromUtf8(w->statt));
}

QString zuSpeichern(const Feld& feld, const QString& text)
{
    const std::optional<qint64> n = zahlDesFelds(feld, text);
    // For a number element "+007" becomes "7". An empty text and "*" are no numbers and stay as
    // they are.
    return n ? QString::number(*n) : text;
}

xml::Node kind(const xml::Node& eltern, const QString& name) { return eltern.firstElement(name); }

QString wert(const xml::Node& eltern, const QString& name) { return eltern.firstElement(name).text(); }

QString datumZeit(const QDateTime& zeit) { return zeit.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")); }

QString getrimmt(const QString& text)
{
    // QString::trimmed would also take a no-break space, which stays here, as it lies above
    // U+0020.
    qsizetype a = 0, e = text.size();
    while (a < e && text[a].unicode() <= 0x20)
        ++a;
    while (e > a && text[e - 1].unicode() <= 0x20)
        --e;
    return text.mid(a, e - a);
}

xml::Node neueWurzel(xml::Document& dokument, const QString& schemaBasis)
{
    xml::Node w = dokument.createRoot(Wurzel);
    w.setAttribute(QStringLiteral("xsi:noNamespaceSchemaLocation"), schemaBasis + Schema);
    w.setAttribute(QStringLiteral("xmlns:xsi"), XsiNamensraum);
    return w;
}

} // namespace wettbewerbsdatei
