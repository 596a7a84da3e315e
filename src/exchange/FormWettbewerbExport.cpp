// The results export: the competition of the local database as a competition file.
#include <QDateTime>
#include <QFile>
#include <optional>

#include "Dateien.h"
#include "Dialogs.h"
#include "DMQuendal.h"
#include "FormFehler.h"
#include "FormWettbewerbImport.h"
#include "Installation.h"
#include "WettbewerbsDatei.h"

namespace wd = wettbewerbsdatei;

namespace {

QString L(const char* s) { return QString::fromLatin1(s); }

// The record's elements from the current row of `q`, in the file's order.
void schreibe(xml::Node& eltern, const QList<wd::Feld>& felder, const TIBQuery* q)
{
    // Each field of the list gives an element, whatever the data. A null query or a field without
    // a column gives an empty one, so the file keeps its structure when a record is absent.
    for (const wd::Feld& f : felder) {
        const QString v = q && *f.spalte ? q->Field(L(f.spalte)) : QString();
        eltern.addElement(L(f.element), f.getrimmt ? wd::getrimmt(v) : v);
    }
}

} // namespace

// Builds the document section by section and writes it in one go at the end. Wettbewerb and
// Verantwortlich must be set before the call. The section elements are added even when they have
// no records. Nested records come from queries that are run again with the key of the current
// outer row.
void TFormWettbewerbImport::WettbewerbExport(const QString& Dateiname, bool Meldungsfenster)
{
    std::optional<Sanduhr> sanduhr(std::in_place);
    // The member is shared with the import and may still hold an earlier document, so each export
    // starts with a new one.
    XMLDokument = xml::Document();
    xml::Node wurzel = wd::neueWurzel(XMLDokument, Einstellungen::laden().schemaServer);
    wurzel.addElement(L("Hauptversion"), wd::Hauptversion);
    wurzel.addElement(L("Nebenversion"), wd::Nebenversion);
    wurzel.addElement(L("DatumZeit"), wd::datumZeit(QDateTime::currentDateTime()));
    xml::Node daten = wurzel.addElement(L("Wettbewerbsdaten"));

    IBQWettb->reread({{L("Wettbewerb"), Wettbewerb}});
    // Leaves before the file is written: the caller gets neither a file nor a message.
    if (IBQWettb->IsEmpty())
        return;
    for (const wd::Feld& f : wd::Wettbewerbsdaten) {
        // The responsible person comes from the caller, not from a column, so that a name typed in
        // the upload dialog reaches the file.
        if (qstrcmp(f.element, "Verantwortlicher") == 0)
            daten.addElement(L(f.element), Verantwortlich);
        else
            daten.addElement(L(f.element), wd::getrimmt(IBQWettb->Field(L(f.spalte))));
    }
    xml::Node ort = daten.addElement(L("Austragungsort"));
    IBQAustragungsortWettb->reread({{L("Wettbewerb"), IBQWettb->Field(L("ID"))}});
    // The query joins venue and club, so it is empty when either is absent; the null pointer then
    // makes schreibe write the venue's elements empty.
    schreibe(ort, wd::Austragungsort, IBQAustragungsortWettb->IsEmpty() ? nullptr : IBQAustragungsortWettb);

    xml::Node mannschaften = wurzel.addElement(L("Mannschaften"));
    IBQMannschaften->reread({{L("wettbewerb"), Wettbewerb}});
    for (IBQMannschaften->First(); !IBQMannschaften->Eof(); IBQMannschaften->Next()) {
        xml::Node m = mannschaften.addElement(L("Mannschaft"));
        // Written out rather than left to schreibe, because a team field without a column goes out
        // as "0" here and not empty.
        for (const wd::Feld& f : wd::Mannschaft)
            m.addElement(L(f.element), *f.spalte ? wd::getrimmt(IBQMannschaften->Field(L(f.spalte))) : QStringLiteral("0"));
        // Run once for each team. The query has its own transaction and result, so the outer loop
        // keeps its place.
        IBQSportler->reread({{L("Mannschaft"), IBQMannschaften->Field(L("MANNSCHAFTEN_ID"))}});
        for (IBQSportler->First(); !IBQSportler->Eof(); IBQSportler->Next()) {
            xml::Node s = m.addElement(L("Sportler"));
            schreibe(s, wd::Sportler, IBQSportler);
        }
    }

    xml::Node spiele = wurzel.addElement(L("Spiele"));
    IBQSpiele->reread({{L("Wettbewerb"), Wettbewerb}});
    for (IBQSpiele->First(); !IBQSpiele->Eof(); IBQSpiele->Next()) {
        xml::Node s = spiele.addElement(L("Spiel"));
        schreibe(s, wd::Spiel, IBQSpiele);
    }

    xml::Node kommissaere = wurzel.addElement(L("Kommissaere"));
    IBQSpielleiter->reread({{L("Wettbewerb"), Wettbewerb}});
    for (IBQSpielleiter->First(); !IBQSpielleiter->Eof(); IBQSpielleiter->Next()) {
        xml::Node k = kommissaere.addElement(L("Kommissaer"));
        schreibe(k, wd::Kommissaer, IBQSpielleiter);
    }

    xml::Node spieltage = wurzel.addElement(L("Spieltage"));
    IBQSpieltageExport->reread({{L("Wettbewerb"), Wettbewerb}});
    for (IBQSpieltageExport->First(); !IBQSpieltageExport->Eof(); IBQSpieltageExport->Next()) {
        xml::Node d = spieltage.addElement(L("Spieltag"));
        // The match day is written in three parts because its venue stands between two groups of
        // its own fields. Moving one of these calls changes the order of the elements in the file.
        schreibe(d, wd::SpieltagKopf, IBQSpieltageExport);
        xml::Node o = d.addElement(L("Austragungsort"));
        IBQAustragungsort->reread({{L("Spieltag"), IBQSpieltageExport->Field(L("SPIELTAGE_ID"))}});
        schreibe(o, wd::Austragungsort, IBQAustragungsort->IsEmpty() ? nullptr : IBQAustragungsort);
        schreibe(d, wd::SpieltagRest, IBQSpieltageExport);
        IBQSpielleiterSpieltag->reread({{L("Spieltag"), IBQSpieltageExport->Field(L("SPIELTAGE_ID"))}});
        for (IBQSpielleiterSpieltag->First(); !IBQSpielleiterSpieltag->Eof(); IBQSpielleiterSpieltag->Next()) {
            xml::Node k = d.addElement(L("Kommissaer"));
            schreibe(k, wd::Kommissaer, IBQSpielleiterSpieltag);
        }
    }

    // Written whole or not at all, so that a half-written file cannot reach the upload, and
    // readable by us only: it holds players' names, birth dates and addresses.
    ErsetzeDatei(Dateiname, XMLDokument.toByteArray(true));
    // Ended before the check and its message below.
    sanduhr.reset();

    if (!Meldungsfenster)
        return;
    // A file that fails the check is deleted, so an export started with the message window leaves
    // only a checked file behind.
    if (DMQuendal->XMLCheck(Dateiname, wd::Schema, wd::Wurzel))
        TFormFehler::zeige(this, QStringLiteral("Wettbewerb Exportieren   -   Meldung"),
                           QStringLiteral("Spieltag wurde erfolgreich exportiert!"), TFormFehler::ButtonKind::Ok);
    else
        QFile::remove(Dateiname);
}
