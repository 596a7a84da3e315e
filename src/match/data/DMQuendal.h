#pragma once
// Quendal's data module: both database connections and the components several windows share.
#include <QObject>
#include <QString>

#include "Http.h"
#include "IBDatabase.h"
#include "IBDatabaseInfo.h"
#include "IBQuery.h"
#include "Installation.h"
#include "ProcessUtils.h"
#include "VersionInfo.h"

class TDMQuendal final : public QObject {
    Q_OBJECT
public:
    explicit TDMQuendal(QObject* owner = nullptr);
    ~TDMQuendal() override;

    // Local database and its default transaction and information component.
    TIBDatabase* IBDBVelmar;
    TIBTransaction* IBDBTrVelmar;
    TIBDatabaseInfo* IBDBInfoVelmar;
    // Central competition database.
    TIBDatabase* IBDBExtern;
    TIBTransaction* IBTrDBExtern;

    TIBTransaction* IBTrSpielzeit;
    TIBQuery* IBQSpielzeit;
    TIBTransaction* IBTrSpielErgebnis;
    TIBQuery* IBQSpielErgebnis;
    TIBTransaction* IBTrTor1;
    TIBStoredProc* IBStPTor1;
    TIBTransaction* IBTrSpiel1;
    TIBStoredProc* IBStPSpiel1;
    TIBTransaction* IBTrStartZeit1;
    TIBStoredProc* IBStPStartZeit1;
    TIBTransaction* IBTrStopZeit1;
    TIBStoredProc* IBStPStopZeit1;
    TIBTransaction* IBTrSpielende1;
    TIBStoredProc* IBStPSpielende1;
    TIBTransaction* IBTrQuendal;
    TIBQuery* IBQQuendal;
    TIBTransaction* IBTrQuendalEinfueg;
    TIBQuery* IBQQuendalEinfueg;
    TIBTransaction* IBTrQuendalLoeschen;
    TIBQuery* IBQQuendalLoeschen;
    TIBTransaction* IBTrSoftwareVersionQuendal;
    TIBQuery* IBQSoftwareVersionQuendal;
    TIBTransaction* IBTrWettbewerbExternVorhanden;
    // The upload reads the rows of the code as the download does (WettbewerbeDesCodes).
    TIBQuery* IBQWettbewerbExternVorhanden;
    TIBUpdateSQL* IBUWettbewerbExternVorhanden;

    void IBDBVelmarBeforeConnect(TIBDatabase* sender);
    void IBDBExternBeforeConnect(TIBDatabase* sender);

    // Runs a command that writes or deletes the settings row. However it ends, IBQQuendal then holds
    // the row as stored, so that no later command sends to an old address or uploads under an old
    // code; after an error that also keeps the row from being read back, it holds none.
    template <class F>
    void SchreibeEinstellungen(F&& schreiben)
    {
        try {
            schreiben();
        } catch (...) {
            EinstellungenNachFehlerLesen();
            throw;
        }
        IBQQuendal->reread();
    }

    // Sequence P for one of the five scoreboard procedures; runs only while the court index is "0".
    void FuehreProzedurAus(TIBStoredProc* proc);

    bool processExists(const QString& exeFileName) const { return ::processExists(exeFileName); }
    int KillTask(const QString& ExeFileName) const { return ::KillTask(ExeFileName); }
    QString FileVersionToString(const QString& Dateiname) const { return ::FileVersionToString(Dateiname); }
    int CompareFileVersion(const QString& A, const QString& B) const { return ::CompareFileVersion(A, B); }

    // Reachability check and schema validation (DMQuendalInternet.cpp).
    bool InternetOK(const QString& Ziel);
    // Fetches the schema; only one that declares `Wurzel`, the root of the files it is for,
    // replaces the copy in the installation folder.
    void HoleXSDDatei(const QString& Url, const QString& Wurzel);
    bool XMLCheck(const QString& XMLDatei, const QString& XSDDatei, const QString& Wurzel);
    // Request settings of the schema fetch; the trusted CA file is added from the settings at each fetch.
    http::Options SslHttpCliSync = SchemaClientOptionen();
    static http::Options SchemaClientOptionen();

private:
    void EinstellungenNachFehlerLesen() noexcept;
};

// The central rows an access code offers, for the download and the upload alike: match days whose
// code has not expired, the oldest first. Parameter Token.
inline const QString WettbewerbeDesCodes =
    QStringLiteral("select * from WETTBEWERBEXTERN where TOKEN = :Token and ART = 'Spieltag' "
                   "and (TOKENABGELAUFEN is null or TOKENABGELAUFEN = '0') order by WETTBEWERBEXTERN_ID");

extern TDMQuendal* DMQuendal;
// Court index: "0" from the main window's creation on.
extern QString Spielflaeche;
// True when the audio system was initialised at start-up.
extern bool SoundVorhanden;
