// The console's live results: the document of every match, posted to the live API.
#include <QApplication>
#include <QDateTime>
#include <QMessageBox>

#include "DMQuendal.h"
#include "Dialogs.h"
#include "FormFehler.h"
#include "FormSpielen.h"
#include "Http.h"
#include "Installation.h"
#include "ProgramVersion.h"
#include "Xml.h"

namespace {

const QString kLiveMeldung = QStringLiteral("Live - Meldung");

// Every match of the local database, whatever its competition; a component of the console that
// it creates on first use.
TIBQuery* IBQSpieleLive(TFormSpielen* form)
{
    if (auto* q = form->findChild<TIBQuery*>(QStringLiteral("IBQSpieleLive"), Qt::FindDirectChildrenOnly))
        return q;
    auto* tr = new TIBTransaction(DMQuendal->IBDBVelmar, form);
    tr->setObjectName(QStringLiteral("IBTrSpieleLive"));
    auto* q = new TIBQuery(DMQuendal->IBDBVelmar, tr,
                           QStringLiteral("select reihenfolge,mannschaft1,mannschaft2,tore1,tore2,\n"
                                          "gespielt,spiel_id,nichtanwesend1,nichtanwesend2\n"
                                          "from spiele\n"
                                          "order by reihenfolge;"),
                           form);
    q->setObjectName(QStringLiteral("IBQSpieleLive"));
    return q;
}

http::Options RestOptionen(const Einstellungen& e)
{
    http::Options o;
    o.userAgent = QByteArrayLiteral("Quendal/" QUENDAL_FILE_VERSION);
    o.accept = "application/json, text/plain; q=0.9, text/html;q=0.8,";
    o.headers = {QByteArrayLiteral("Accept-Charset: utf-8, *;q=0.8")};
    o.maxRedirects = 5;
    o.connectTimeoutMs = 3000;
    o.idleTimeoutMs = 30000;
    o.discardBody = true;
    o.tls12Only = true;
    o.caFile = e.caDatei;
    return o;
}

} // namespace

void TFormSpielen::XMLLiveStandard()
{
    IBQWettb->reread({{QStringLiteral("Wettbewerb"), Wettbew}});
    const QString schemaServer = Einstellungen::laden().schemaServer;

    xml::Document XMLDokument;
    xml::Node quendal = XMLDokument.createRoot(QStringLiteral("Quendal"));
    quendal.setAttribute(QStringLiteral("xsi:noNamespaceSchemaLocation"), schemaServer + QStringLiteral("quendal.xsd"));
    quendal.setAttribute(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    quendal.addElement(QStringLiteral("Hauptversion"), QStringLiteral("1"));
    quendal.addElement(QStringLiteral("Nebenversion"), QStringLiteral("0"));
    // Local time marked "Z" as the receiving API has always been sent it.
    quendal.addElement(QStringLiteral("DatumZeit"),
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")));
    quendal.addElement(QStringLiteral("Wettbewerbsname"), IBQWettb->Field(QStringLiteral("WETTBEWERBSNAME")));
    xml::Node spiele = quendal.addElement(QStringLiteral("Spiele"));

    TIBQuery* live = IBQSpieleLive(this);
    live->reread();
    for (live->First(); !live->Eof(); live->Next()) {
        xml::Node spiel = spiele.addElement(QStringLiteral("Spiel"));
        spiel.addElement(QStringLiteral("Reihenfolge"), live->Field(QStringLiteral("reihenfolge")));
        const std::pair<const char*, const char*> getrimmt[] = {
            {"Mannschaft1", "mannschaft1"},       {"Mannschaft2", "mannschaft2"},       {"Tore1", "tore1"},
            {"Tore2", "tore2"},                   {"Nichtanwesend1", "nichtanwesend1"}, {"Nichtanwesend2", "nichtanwesend2"},
            {"Gespielt", "gespielt"},
        };
        for (const auto& [element, feld] : getrimmt)
            spiel.addElement(QString::fromLatin1(element), live->Field(QString::fromLatin1(feld)).trimmed());
    }

    SchreibeAPI(DMQuendal->IBQQuendal->Field(QStringLiteral("APILINK")), QString::fromUtf8(XMLDokument.toByteArray()));
}

void TFormSpielen::SchreibeAPI(const QString& Url, const QString& St)
{
    QString ziel;
    try {
        ziel = Einstellungen::laden().standardZiel;
    } catch (const SettingsError&) {
    }
    if (!DMQuendal->InternetOK(ziel)) {
        TFormFehler::zeige(this, kLiveMeldung, QStringLiteral("Bitte Internetverbindung aufbauen !!!"));
        return;
    }
    const QByteArray body = St.toUtf8();
    if (Url.isEmpty())
        return;

    http::Response antwort;
    bool fehlgeschlagen = false;
    try {
        const http::Client RESTClient(RestOptionen(Einstellungen::laden()));
        Sanduhr sanduhr;
        antwort = RESTClient.post(Url, body, QByteArrayLiteral("application/xml"));
        // The server's own failures count as no answer at all.
        fehlgeschlagen = !antwort.completed || antwort.status >= 500;
    } catch (const std::exception&) {
        fehlgeschlagen = true;
    }
    if (fehlgeschlagen) {
        TFormFehler::zeige(this, kLiveMeldung,
                           QStringLiteral("Live-Upload kann NICHT durchgeführt werden werden, Server antwortet NICHT!"));
        return;
    }
    if (antwort.status != 200)
        ZeigeMeldung(this, QStringLiteral("API Fehler --- ") + QString::number(antwort.status));
}
