#include "DMQuendal.h"

TDMQuendal* DMQuendal = nullptr;
QString Spielflaeche;
bool SoundVorhanden = false;

TIBTransaction* TDMQuendal::transaktion(const char* name)
{
    return benannt<TIBTransaction>(name, IBDBVelmar, this);
}

TIBQuery* TDMQuendal::query(TIBDatabase* db, TIBTransaction* t, const char* name, const QString& sql)
{
    return benannt<TIBQuery>(name, db, t, sql, this);
}

TIBStoredProc* TDMQuendal::proc(TIBTransaction* t, const char* name, const char* procName)
{
    return benannt<TIBStoredProc>(name, IBDBVelmar, t, QString::fromLatin1(procName), this);
}

TDMQuendal::TDMQuendal(QObject* owner) : QObject(owner)
{
    DMQuendal = this;
    IBDBVelmar = new TIBDatabase(this);
    IBDBVelmar->setObjectName(QStringLiteral("IBDBVelmar"));
    IBDBVelmar->BeforeConnect = [this](TIBDatabase* d) { IBDBVelmarBeforeConnect(d); };
    IBDBTrVelmar = transaktion("IBDBTrVelmar");
    IBDBVelmar->DefaultTransaction = IBDBTrVelmar;
    IBDBInfoVelmar = new TIBDatabaseInfo(IBDBVelmar, this);

    IBDBExtern = new TIBDatabase(this);
    IBDBExtern->setObjectName(QStringLiteral("IBDBExtern"));
    IBDBExtern->BeforeConnect = [this](TIBDatabase* d) { IBDBExternBeforeConnect(d); };
    IBTrDBExtern = new TIBTransaction(IBDBExtern, this);
    IBDBExtern->DefaultTransaction = IBTrDBExtern;

    IBTrSpielzeit = transaktion("IBTrSpielzeit");
    IBQSpielzeit = query(IBDBVelmar, IBTrSpielzeit, "IBQSpielzeit",
                         QStringLiteral("select d.SPIELZEIT from DISZIPLIN d "
                                        "where d.DISZI_ID = (select w.DISZI_ID from WETTBEWERB w where w.ID = :Wettbewerb)"));
    IBTrSpielErgebnis = transaktion("IBTrSpielErgebnis");
    IBQSpielErgebnis = query(IBDBVelmar, IBTrSpielErgebnis, "IBQSpielErgebnis",
                             QStringLiteral("update SPIELE set TORE1 = :Tore1, TORE2 = :Tore2, GESPIELT = :Gespielt, "
                                            "SPIELENDE = :Spielende where SPIEL_ID = :Spiel"));
    IBTrTor1 = transaktion("IBTrTor1");
    IBStPTor1 = proc(IBTrTor1, "IBStPTor1", "TOR1");
    IBTrSpiel1 = transaktion("IBTrSpiel1");
    IBStPSpiel1 = proc(IBTrSpiel1, "IBStPSpiel1", "SPIELSTART1");
    IBTrStartZeit1 = transaktion("IBTrStartZeit1");
    IBStPStartZeit1 = proc(IBTrStartZeit1, "IBStPStartZeit1", "STARTZEIT1");
    IBTrStopZeit1 = transaktion("IBTrStopZeit1");
    IBStPStopZeit1 = proc(IBTrStopZeit1, "IBStPStopZeit1", "STOPZEIT1");
    IBTrSpielende1 = transaktion("IBTrSpielende1");
    IBStPSpielende1 = proc(IBTrSpielende1, "IBStPSpielende1", "SPIELENDE1");

    IBTrQuendal = transaktion("IBTrQuendal");
    IBQQuendal = query(IBDBVelmar, IBTrQuendal, "IBQQuendal", QStringLiteral("select * from QUENDAL"));
    IBTrQuendalEinfueg = transaktion("IBTrQuendalEinfueg");
    IBQQuendalEinfueg = query(IBDBVelmar, IBTrQuendalEinfueg, "IBQQuendalEinfueg",
                              QStringLiteral("insert into QUENDAL (TOKEN, APILINK, LIVEUPLOAD) values (:Token, :apilink, '1')"));
    IBTrQuendalLoeschen = transaktion("IBTrQuendalLoeschen");
    IBQQuendalLoeschen = query(IBDBVelmar, IBTrQuendalLoeschen, "IBQQuendalLoeschen", QStringLiteral("delete from QUENDAL"));

    IBTrSoftwareVersionQuendal = new TIBTransaction(IBDBExtern, this);
    IBQSoftwareVersionQuendal =
        query(IBDBExtern, IBTrSoftwareVersionQuendal, "IBQSoftwareVersionQuendal",
              QStringLiteral("select * from SOFTWAREVERSION where APPLICATION = 'quendal'"));
    IBTrWettbewerbExternVorhanden = new TIBTransaction(IBDBExtern, this);
    IBQWettbewerbExternVorhanden = query(
        IBDBExtern, IBTrWettbewerbExternVorhanden, "IBQWettbewerbExternVorhanden",
        QStringLiteral("select * from WETTBEWERBEXTERN where TOKEN = :Token "
                       "and (TOKENABGELAUFEN is null or TOKENABGELAUFEN = '0')"));
    IBUWettbewerbExternVorhanden = new TIBUpdateSQL(this);
    IBUWettbewerbExternVorhanden->ModifySQL =
        QStringLiteral("update WETTBEWERBEXTERN set XMLDATEIERGEBNIS = :XMLDATEIERGEBNIS where TOKEN = :OLD_TOKEN");
    IBQWettbewerbExternVorhanden->UpdateObject = IBUWettbewerbExternVorhanden;
}

TDMQuendal::~TDMQuendal()
{
    if (DMQuendal == this)
        DMQuendal = nullptr;
}

void TDMQuendal::IBDBVelmarBeforeConnect(TIBDatabase* sender)
{
    const Einstellungen e = Einstellungen::laden();
    SetzeFirebirdClient();
    sender->DatabaseName = LokaleDatenbank();
    sender->UserName = e.datenbankBenutzer;
    sender->Password = e.datenbankPasswort;
}

void TDMQuendal::IBDBExternBeforeConnect(TIBDatabase* sender)
{
    const Einstellungen e = Einstellungen::laden();
    sender->DatabaseName = e.externHost + QLatin1Char(':') + e.externPfad;
    sender->UserName = e.externBenutzer;
    sender->Password = e.externPasswort;
}

void TDMQuendal::FuehreProzedurAus(TIBStoredProc* proc)
{
    if (Spielflaeche != QLatin1String("0"))
        return;
    proc->execute();
}
