/*
 * Builds the local connection with its default transaction and info object, publishes the instance
 * through a global pointer, and fills in database name and credentials only in the before-connect
 * handler.
 */
#include "DMSorvane.h"

TDMSorvane* DMSorvane = nullptr;

TDMSorvane::TDMSorvane(QObject* owner) : QObject(owner)
{
    DMSorvane = this;
    IBDBVelmar = new TIBDatabase(this);
    IBDBVelmar->setObjectName(QStringLiteral("IBDBVelmar"));
    IBDBVelmar->BeforeConnect = [this](TIBDatabase* d) { IBDBVelmarBeforeConnect(d); };
    IBDBTrVelmar = new TIBTransaction(IBDBVelmar, this);
    IBDBTrVelmar->setObjectName(QStringLiteral("IBDBTrVelmar"));
    IBDBVelmar->DefaultTransaction = IBDBTrVelmar;
    IBDBInfoVelmar = new TIBDatabaseInfo(IBDBVelmar, this);
}

TDMSorvane::~TDMSorvane()
{
    // A newer instance may have taken over the pointer, which must then survive.
    if (DMSorvane == this)
        DMSorvane = nullptr;
}

void TDMSorvane::IBDBVelmarBeforeConnect(TIBDatabase* sender)
{
    const Einstellungen e = Einstellungen::laden();
    SetzeFirebirdClient();
    sender->DatabaseName = LokaleDatenbank();
    sender->UserName = e.datenbankBenutzer;
    sender->Password = e.datenbankPasswort;
}
