#include "WettbewerbsDatei.h"

namespace wettbewerbsdatei {

const QList<Feld> Wettbewerbsdaten = {
    {"Wettbewerbsname", "WETTBEWERBSNAME", true, false},
    {"DateinameLive", "DATEINAMELIVE", true, false},
    {"Code", "TOKEN", true, false},
    {"Datum", "DATUM"},
    {"Beginn", "BEGINN"},
    {"Veranstalter", "VERANSTALTER"},
    {"Ausrichter", "AUSRICHTER"},
    {"Spielklasse", "TEXT"},
    {"Art", "ART"},
    {"Bemerkungen", "BEMERKUNGEN", true, false},
    {"Verantwortlicher", "", false, false},
};

const QList<Feld> WettbewerbsdatenNurGelesen = {
    {"Verletzungszeit", "VERLETZUNGSZEIT"},
    {"Pausenzeit", "PAUSENZEIT"},
    {"Spielzeit", "SPIELZEIT"},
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
    {"Spielt", "", true, false},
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
    {"IstKampfrichter", "ISTKAMPFRICHTER"},
    {"IstSportler", "ISTSPORTLER"},
    {"Art", "ART"},
    {"IstVereinsAdresse", "ISTVEREINSADRESSE"},
    {"IstStaffelleiter", "ISTSTAFFELLEITER"},
    {"BDRLizenz", "BDRLIZENZ"},
};

const QList<Feld> Spiel = {
    {"Spielname", "SPIELNAME"},
    {"Reihenfolge", "REIHENFOLGE", false},
    {"Mannschaft1", "MANNSCHAFT1"},
    {"Mannschaft2", "MANNSCHAFT2"},
    {"Tore1", "TORE1"},
    {"Tore2", "TORE2"},
    {"Gespielt", "GESPIELT", true, false},
    {"Art", "ART"},
    {"Spieltag", "SPIELTAG"},
    {"Spielort", "SPIELTAG2"},
    {"Nichtanwesend1", "NICHTANWESEND1", true, false},
    {"Nichtanwesend2", "NICHTANWESEND2", true, false},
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

bool istWettbewerbsdatei(const xml::Document& dokument)
{
    const xml::Node w = dokument.root();
    return !w.isNull() && w.name() == Wurzel && w.prefix().isEmpty();
}

xml::Node kind(const xml::Node& eltern, const QString& name) { return eltern.firstElement(name); }

QString wert(const xml::Node& eltern, const QString& name) { return eltern.firstElement(name).text(); }

QString datumZeit(const QDateTime& zeit) { return zeit.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")); }

QString getrimmt(const QString& text)
{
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
