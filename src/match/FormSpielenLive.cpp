// The console's live results: the document of every match, posted to the live API.
#include <QApplication>
#include <QMessageBox>

#include "DMQuendal.h"
#include "Dialogs.h"
#include "FormFehler.h"
#include "FormSpielen.h"
#include "Http.h"
#include "Installation.h"
#include "LiveErgebnisse.h"
#include "ProgramVersion.h"
#include "Xml.h"

namespace {

const QString kLiveMeldung = QStringLiteral("Live - Meldung");

// Every match of the local database, whatever its competition; a component of the console that
// it creates on first use.
TIBQuery* IBQSpieleLive(TFormSpielen* form)
{
    // The object name is the key of this lookup: it must match the name set below, or every call
    // would add another query and transaction to the console.
    if (auto* q = form->findChild<TIBQuery*>(QStringLiteral("IBQSpieleLive"), Qt::FindDirectChildrenOnly))
        return q;
    // Query and transaction have the console as parent, so Qt deletes them with it.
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

// The limits are milliseconds: 3 seconds to connect, 30 seconds idle. The body can be dropped
// because SchreibeAPI() looks only at completion and status.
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

    TIBQuery* live = IBQSpieleLive(this);
    // Read anew on each call, because callers write GESPIELT or the goals just before and the
    // document has to carry them.
    live->reread();
    const xml::Document XMLDokument =
        liveergebnisse::dokument(IBQWettb->Field(QStringLiteral("WETTBEWERBSNAME")), schemaServer, *live);

    SchreibeAPI(DMQuendal->IBQQuendal->Field(QStringLiteral("APILINK")), QString::fromUtf8(XMLDokument.toByteArray()));
}

// A post that throws a std::exception ends in a message here, so the goal or the OK that triggered
// the upload goes on.
void TFormSpielen::SchreibeAPI(const QString& Url, const QString& St)
{
    if (!DMQuendal->InternetOK(standardZiel())) {
        TFormFehler::zeige(this, kLiveMeldung, QStringLiteral("Bitte Internetverbindung aufbauen !!!"));
        return;
    }
    const QByteArray body = St.toUtf8();
    // An empty APILINK ends the upload without a message, but only after the connection check.
    if (Url.isEmpty())
        return;

    http::Response antwort;
    bool fehlgeschlagen = false;
    try {
        const http::Client RESTClient(RestOptionen(Einstellungen::laden()));
        // Lives until the end of the try block, so it is gone before either message opens.
        Sanduhr sanduhr;
        antwort = RESTClient.post(Url, body, QByteArrayLiteral("application/xml"));
        // The server's own failures count as no answer at all.
        fehlgeschlagen = !antwort.completed || antwort.status >= 500;
    } catch (const std::exception&) {
        fehlgeschlagen = true;
    }
    // A 503 counts as no answer; a 404 gets past this and shows "API Fehler --- 404"; a 200 stays
    // silent.
    if (fehlgeschlagen) {
        TFormFehler::zeige(this, kLiveMeldung,
                           QStringLiteral("Live-Upload kann NICHT durchgeführt werden werden, Server antwortet NICHT!"));
        return;
    }
    if (antwort.status != 200)
        ZeigeMeldung(this, QStringLiteral("API Fehler --- ") + QString::number(antwort.status));
}
