// The data module's internet services: reachability check, schema fetch and schema validation.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

#include "DMQuendal.h"
#include "FormFehler.h"
#include "Installation.h"
#include "Ping.h"
#include "Xml.h"

namespace {

// The data module has no window; its messages belong to the window the user works in.
QWidget* meldungsBesitzer()
{
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

} // namespace

http::Options TDMQuendal::SchemaClientOptionen()
{
    http::Options o;
    o.http10 = true;
    o.userAgent = "Mozilla/4.0";
    o.accept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
    o.maxRedirects = 5;
    o.idleTimeoutMs = 30000;
    o.ipv4Only = true;
    o.noProxy = true;
    o.processEvents = true;
    return o;
}

bool TDMQuendal::InternetOK(const QString& Ziel)
{
    QString host = Ziel;
    try {
        const Einstellungen e = Einstellungen::laden();
        if (Ziel == e.standardZiel) {
            // An empty name would ping this computer, which says nothing about the internet.
            if (e.erreichbarkeitsHost.trimmed().isEmpty())
                return false;
            host = e.erreichbarkeitsHost;
        }
    } catch (const SettingsError&) {
        return false;
    }
    // Any answered echo counts, also one faster than a millisecond (a local or very near host).
    return Ping::Execute(host.toLocal8Bit(), Ping::PING_DEFAULT_TIMEOUT) >= 0;
}

void TDMQuendal::HoleXSDDatei(const QString& Url, const QString& Wurzel)
{
    http::Options options = SslHttpCliSync;
    options.caFile = Einstellungen::laden().caDatei;
    const http::Client client(options);
    const http::Response antwort = client.get(Url);
    const auto fehlgeschlagen = [] {
        TFormFehler::zeige(meldungsBesitzer(), QStringLiteral("Download Meldung"),
                           QStringLiteral("Keine Internetverbindung vorhanden oder fehlerhafte Updatedatei!!!"));
    };
    if (!antwort.completed || antwort.status >= 400)
        fehlgeschlagen();
    if (!antwort.completed || antwort.status != 200)
        return;
    const QString name = Url.section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        throw std::runtime_error(("Die Adresse nennt keine Datei: " + Url).toStdString());
    // A 200 is no schema yet: a hotel network's login page, a cut-off answer or a schema of other
    // files would take the working copy with it, and every later check would fail until the next
    // setup.
    try {
        if (!xml::Schema::fromBytes(antwort.body)->declaresRoot(Wurzel)) {
            fehlgeschlagen();
            return;
        }
    } catch (const xml::Error&) {
        fehlgeschlagen();
        return;
    }
    // Replaced in one step: a reader never sees half a schema, and a failed write keeps the old one.
    QSaveFile datei(Installationsordner() + name);
    if (!datei.open(QIODevice::WriteOnly) || datei.write(antwort.body) != antwort.body.size() || !datei.commit())
        throw std::runtime_error(("Die Datei " + datei.fileName() + " kann nicht geschrieben werden: " + datei.errorString())
                                     .toStdString());
}

bool TDMQuendal::XMLCheck(const QString& XMLDatei, const QString& XSDDatei, const QString& Wurzel)
{
    const QString Validierungsdatei = Installationsordner() + XSDDatei;
    // The copy in the program folder stays until a fetched schema replaces it, so that a server
    // that is down, answers 404 or answers with something that is no schema does not take the
    // working copy with it. Without a schema address the shipped copy is used.
    const QString schemaServer = Einstellungen::laden().schemaServer;
    if (!schemaServer.isEmpty() && InternetOK(standardZiel()))
        HoleXSDDatei(schemaServer + XSDDatei, Wurzel);
    // A missing or malformed file is rejected by the validation below.
    const xml::Document dokument = xml::Document::load(XMLDatei);
    if (!QFileInfo::exists(Validierungsdatei)) {
        TFormFehler::zeige(meldungsBesitzer(), QStringLiteral("XML Validierung - Meldung"),
                           QStringLiteral("XSD-Datei ist NICHT vorhanden !!!"));
        return false;
    }
    const std::unique_ptr<xml::Schema> schema = xml::Schema::load(Validierungsdatei);
    if (!schema->validate(dokument).valid) {
        TFormFehler::zeige(meldungsBesitzer(), QStringLiteral("XML Validierung - Meldung"),
                           QStringLiteral("keine Korrekte XML-Datei laut aktueller Definition: ") + XSDDatei +
                               QStringLiteral(" !!!"));
        return false;
    }
    return true;
}
