#pragma once
// The window that carries the competition import and the results export. It is never shown: the
// download and upload dialogs create it, call one operation and free it.
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <utility>

#include "IBQuery.h"
#include "WettbewerbsDatei.h"
#include "Xml.h"

class TFormWettbewerbImport : public QWidget {
    Q_OBJECT
public:
    explicit TFormWettbewerbImport(QWidget* owner = nullptr);
    ~TFormWettbewerbImport() override;

    // Inputs of the export.
    QString Wettbewerb;
    QString Verantwortlich;

    // Reads the competition file into the local database under the name given. Either the whole
    // competition is stored or, when an error ends the import, nothing: the error passes to the
    // caller. A file that is no competition file, or whose class is unknown, is refused with a
    // message and writes nothing; one that names a team twice, carries match values the console
    // would refuse or a value its column cannot hold ends with an error before anything is written.
    // Every match is stored unplayed.
    void WettbewerbImport(const QString& Dateiname, const QString& Wettbewerbsname, bool unbenutzt = true);
    // True once the last import committed its competition; a refused file leaves it false.
    bool Gespeichert = false;
    // Writes the competition `Wettbewerb` as a competition file; nothing when there is none.
    void WettbewerbExport(const QString& Dateiname, bool Meldungsfenster);

    xml::Document XMLDokument;

    // Import: one transaction for all its statements, so that it stores all or nothing.
    TIBTransaction* IBTrImport;
    TIBQuery* IBQDisziVorhanden;
    TIBQuery* IBQAustragungsorteVorhanden;
    TIBQuery* IBQAustragungsortEinfueg;
    TIBQuery* IBQVereineVorhanden;
    TIBQuery* IBQVereinEinfueg;
    TIBQuery* IBQWettbewerbEinfueg;
    TIBQuery* IBQWettbewerbVorhanden;
    TIBQuery* IBQMannschaftEinfueg;
    TIBQuery* IBQMannschaftVorhanden;
    TIBQuery* IBQPersonVorhanden;
    TIBQuery* IBQPersonWiederfinden;
    TIBQuery* IBQPersonEinfueg;
    TIBQuery* IBQSportlerEinfueg;
    TIBQuery* IBQSpielEinfueg;
    TIBQuery* IBQKommissaer;
    TIBQuery* IBQSpielleiterEinfueg;
    TIBQuery* IBQQuendal_SpielleiterEinfueg;
    TIBQuery* IBQSpieltagEinfueg;
    TIBQuery* IBQSpieltage;
    TIBQuery* IBQSpielleiterSpieltagEinfueg;

    // Export: each query with a transaction of its own.
    TIBQuery* IBQWettb;
    TIBQuery* IBQAustragungsortWettb;
    TIBQuery* IBQMannschaften;
    TIBQuery* IBQSportler;
    TIBQuery* IBQSpiele;
    TIBQuery* IBQSpielleiter;
    TIBQuery* IBQSpieltageExport;
    TIBQuery* IBQAustragungsort;
    TIBQuery* IBQSpielleiterSpieltag;

private:
    class Spalten;
    using Schluessel = QList<std::pair<QString, QString>>;
    // Opens `q` with the key values (and further parameters) and stands on the first row whose key
    // columns hold exactly those values; false when there is none.
    static bool suche(TIBQuery* q, const Schluessel& schluessel, const Params& weitere = {});
    static void fuehreAus(TIBQuery* q, const Params& params);

    QString verein(const QString& name, const QString& lv);
    QString austragungsort(const xml::Node& ort, const QString& lv);
    QString person(const xml::Node& p, bool sportler, const QString& vereinId);
    void importiere(const xml::Node& wurzel, const QString& Wettbewerbsname, QString& art);
    void pruefeWerte(const xml::Node& wurzel);
    // Holds the record's stored elements to their columns; `ort` says where the record stands.
    void pruefeSpalten(const QList<wettbewerbsdatei::Feld>* felder, const xml::Node& satz, const QString& ort);
    // The text the import stores for the element of the record in its column of `tabelle`.
    QString speicherwert(const char* tabelle, const wettbewerbsdatei::Feld& f, const xml::Node& satz) const;

    // The columns of this import's database, read at its start.
    std::unique_ptr<Spalten> m_spalten;

    // Every person as this import's transaction sees them: (NAME, VORNAME) -> the first PERSON_ID.
    // Read once; the import's own inserts are added as they are found again.
    QHash<QPair<QString, QString>, QString> m_personen;
    bool m_personenGelesen = false;
};

extern QPointer<TFormWettbewerbImport> FormWettbewerbImport;
