/*
 * Builds the live results as an XML document in one pass: a head with version, time and
 * competition name, then one Spiel element for each row of the query handed over. It neither sends
 * nor saves anything; the finished document goes back to the caller.
 */
#include "LiveErgebnisse.h"

#include "WettbewerbsDatei.h"

namespace liveergebnisse {

xml::Document dokument(const QString& wettbewerbsname, const QString& schemaBasis, TIBQuery& spiele)
{
    xml::Document XMLDokument;
    xml::Node quendal = XMLDokument.createRoot(QStringLiteral("Quendal"));
    quendal.setAttribute(QStringLiteral("xsi:noNamespaceSchemaLocation"), schemaBasis + QStringLiteral("quendal.xsd"));
    quendal.setAttribute(QStringLiteral("xmlns:xsi"), wettbewerbsdatei::XsiNamensraum);
    quendal.addElement(QStringLiteral("Hauptversion"), QStringLiteral("1"));
    quendal.addElement(QStringLiteral("Nebenversion"), QStringLiteral("0"));
    // Local time marked "Z" as the receiving API has always been sent it.
    quendal.addElement(QStringLiteral("DatumZeit"), wettbewerbsdatei::datumZeit(QDateTime::currentDateTime()));
    quendal.addElement(QStringLiteral("Wettbewerbsname"), wettbewerbsname);
    xml::Node liste = quendal.addElement(QStringLiteral("Spiele"));

    // Starts at the first row wherever the caller left the query, and leaves it past the last one.
    // Without rows the list Spiele stays empty.
    for (spiele.First(); !spiele.Eof(); spiele.Next()) {
        xml::Node spiel = liste.addElement(QStringLiteral("Spiel"));
        spiel.addElement(QStringLiteral("Reihenfolge"), spiele.Field(QStringLiteral("reihenfolge")));
        // Pairs of element name and query column, written in this order. Reihenfolge is written
        // ahead of them and goes out untrimmed.
        const std::pair<const char*, const char*> getrimmt[] = {
            {"Mannschaft1", "mannschaft1"},       {"Mannschaft2", "mannschaft2"},       {"Tore1", "tore1"},
            {"Tore2", "tore2"},                   {"Nichtanwesend1", "nichtanwesend1"}, {"Nichtanwesend2", "nichtanwesend2"},
            {"Gespielt", "gespielt"},
        };
        for (const auto& [element, feld] : getrimmt)
            spiel.addElement(QString::fromLatin1(element), spiele.Field(QString::fromLatin1(feld)).trimmed());
    }
    return XMLDokument;
}

} // namespace liveergebnisse
