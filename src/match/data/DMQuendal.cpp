/*
 * Holds the program's two database connections, one local and one external, together with the
 * queries and stored procedures that work on them. The constructor only wires things up; the path,
 * user and password are filled in by a hook just before a connection opens. Other code reaches the
 * module through the global pointer, and Spielflaeche decides whether stored procedures run at
 * all.
 */
#include "Komponenten.h"
#include "DMQuendal.h"

TDMQuendal* DMQuendal = nullptr;
QString Spielflaeche;
bool SoundVorhanden = false;

TDMQuendal::TDMQuendal(QObject* owner) : QObject(owner)
{
    // Set first, so the pointer is already valid while the rest of the constructor runs.
    DMQuendal = this;
    IBDBVelmar = new TIBDatabase(this);
    IBDBVelmar->setObjectName(QStringLiteral("IBDBVelmar"));
    const Komponenten kit(this, IBDBVelmar);
    IBDBVelmar->BeforeConnect = [this](TIBDatabase* d) { IBDBVelmarBeforeConnect(d); };
    IBDBTrVelmar = kit.transaktion("IBDBTrVelmar");
    IBDBVelmar->DefaultTransaction = IBDBTrVelmar;
    IBDBInfoVelmar = new TIBDatabaseInfo(IBDBVelmar, this);

    IBDBExtern = new TIBDatabase(this);
    IBDBExtern->setObjectName(QStringLiteral("IBDBExtern"));
    IBDBExtern->BeforeConnect = [this](TIBDatabase* d) { IBDBExternBeforeConnect(d); };
    IBTrDBExtern = benannt<TIBTransaction>("IBTrDBExtern", IBDBExtern, this);
    IBDBExtern->DefaultTransaction = IBTrDBExtern;

    // Each query and procedure gets its own transaction, so ending one does not end the others.
    IBTrSpielzeit = kit.transaktion("IBTrSpielzeit");
    IBQSpielzeit = kit.query(IBDBVelmar, IBTrSpielzeit, "IBQSpielzeit",
                         QStringLiteral("select d.SPIELZEIT from DISZIPLIN d "
                                        "where d.DISZI_ID = (select w.DISZI_ID from WETTBEWERB w where w.ID = :Wettbewerb)"));
    IBTrSpielErgebnis = kit.transaktion("IBTrSpielErgebnis");
    IBQSpielErgebnis = kit.query(IBDBVelmar, IBTrSpielErgebnis, "IBQSpielErgebnis",
                             QStringLiteral("update SPIELE set TORE1 = :Tore1, TORE2 = :Tore2, GESPIELT = :Gespielt, "
                                            "SPIELENDE = :Spielende where SPIEL_ID = :Spiel"));
    IBTrTor1 = kit.transaktion("IBTrTor1");
    IBStPTor1 = kit.proc(IBTrTor1, "IBStPTor1", QStringLiteral("TOR1"));
    IBTrSpiel1 = kit.transaktion("IBTrSpiel1");
    IBStPSpiel1 = kit.proc(IBTrSpiel1, "IBStPSpiel1", QStringLiteral("SPIELSTART1"));
    IBTrStartZeit1 = kit.transaktion("IBTrStartZeit1");
    IBStPStartZeit1 = kit.proc(IBTrStartZeit1, "IBStPStartZeit1", QStringLiteral("STARTZEIT1"));
    IBTrStopZeit1 = kit.transaktion("IBTrStopZeit1");
    IBStPStopZeit1 = kit.proc(IBTrStopZeit1, "IBStPStopZeit1", QStringLiteral("STOPZEIT1"));
    IBTrSpielende1 = kit.transaktion("IBTrSpielende1");
    IBStPSpielende1 = kit.proc(IBTrSpielende1, "IBStPSpielende1", QStringLiteral("SPIELENDE1"));

    IBTrQuendal = kit.transaktion("IBTrQuendal");
    IBQQuendal = kit.query(IBDBVelmar, IBTrQuendal, "IBQQuendal", QStringLiteral("select * from QUENDAL"));
    // QUENDAL is filled by this insert and emptied by the delete below, which has no condition and
    // removes every row. There is no update statement, so a changed entry means deleting and
    // inserting again. LIVEUPLOAD is written as '1' each time.
    IBTrQuendalEinfueg = kit.transaktion("IBTrQuendalEinfueg");
    IBQQuendalEinfueg = kit.query(IBDBVelmar, IBTrQuendalEinfueg, "IBQQuendalEinfueg",
                              QStringLiteral("insert into QUENDAL (TOKEN, APILINK, LIVEUPLOAD) values (:Token, :apilink, '1')"));
    IBTrQuendalLoeschen = kit.transaktion("IBTrQuendalLoeschen");
    IBQQuendalLoeschen = kit.query(IBDBVelmar, IBTrQuendalLoeschen, "IBQQuendalLoeschen", QStringLiteral("delete from QUENDAL"));

    // Created directly because the helper is bound to the local database. For the same reason the
    // external query names its database explicitly.
    IBTrSoftwareVersionQuendal = new TIBTransaction(IBDBExtern, this);
    IBQSoftwareVersionQuendal =
        kit.query(IBDBExtern, IBTrSoftwareVersionQuendal, "IBQSoftwareVersionQuendal",
              QStringLiteral("select * from SOFTWAREVERSION where APPLICATION = 'quendal'"));
    IBTrWettbewerbExternVorhanden = new TIBTransaction(IBDBExtern, this);
    IBQWettbewerbExternVorhanden = kit.query(
        IBDBExtern, IBTrWettbewerbExternVorhanden, "IBQWettbewerbExternVorhanden", WettbewerbeDesCodes);
    // Only XMLDATEIERGEBNIS can be written back through this query; the row is found by its key as
    // it was read.
    IBUWettbewerbExternVorhanden = new TIBUpdateSQL(this);
    IBUWettbewerbExternVorhanden->ModifySQL =
        QStringLiteral("update WETTBEWERBEXTERN set XMLDATEIERGEBNIS = :XMLDATEIERGEBNIS "
                       "where WETTBEWERBEXTERN_ID = :OLD_WETTBEWERBEXTERN_ID");
    IBQWettbewerbExternVorhanden->UpdateObject = IBUWettbewerbExternVorhanden;
}

TDMQuendal::~TDMQuendal()
{
    if (DMQuendal == this)
        DMQuendal = nullptr;
}

void TDMQuendal::IBDBVelmarBeforeConnect(TIBDatabase* sender)
{
    // The settings are loaded at each connect, so changed credentials apply from the next
    // connection on.
    const Einstellungen e = Einstellungen::laden();
    SetzeFirebirdClient();
    sender->DatabaseName = LokaleDatenbank();
    sender->UserName = e.datenbankBenutzer;
    sender->Password = e.datenbankPasswort;
}

void TDMQuendal::IBDBExternBeforeConnect(TIBDatabase* sender)
{
    const Einstellungen e = Einstellungen::laden();
    // Firebird expects a remote database as host, colon, path.
    sender->DatabaseName = e.externHost + QLatin1Char(':') + e.externPfad;
    sender->UserName = e.externBenutzer;
    sender->Password = e.externPasswort;
}

void TDMQuendal::EinstellungenNachFehlerLesen() noexcept
{
    // The function is noexcept, so an exception leaving it would end the program; the catch below
    // takes everything.
    try {
        IBQQuendal->reread();
    } catch (...) {
        // Unknown is safer than old: no row, no address, no code.
        IBQQuendal->Close();
    }
}

void TDMQuendal::FuehreProzedurAus(TIBStoredProc* proc)
{
    // Anything but "0" returns silently, including the initial unset text, so a caller cannot tell
    // from here whether the procedure ran.
    if (Spielflaeche != QLatin1String("0"))
        return;
    proc->execute();
}
