#pragma once
// The match console as the play command opens it, on the sample tournament of a real database:
// the one fixture of the console's tests and benchmarks. The console runs its real opening.
#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "DialogAnswer.h"
#include "FormSpielen.h"
#include "ListenerProcess.h"
#include "LiveApi.h"
#include "TestConnection.h"

namespace konsole {

// The sample tournament, then `skript` (e.g. a procedure log); the first call of a program counts.
void datenbank(const QString& skript = {});
// The database as above, the court index "0", the data module and the stepped tick count.
void einrichten(const QString& skript = {});
void abbauen();

// The stepped tick count.
void weiter(uint32_t ms);
uint32_t jetzt();
void setzeJetzt(uint32_t tick);

// The sample's match with this order number and what the console needs to know of it.
struct Spiel {
    QString wettbewerb, spiel, team1, team2;
    static Spiel nummer(TestConnection& db, int reihenfolge);
};

// Nothing left of an earlier test: no match open or played, no goals, card rows, goal log or
// scoreboard row; options off, no live upload.
void grundzustand(TestConnection& db);

// The court's end-of-time sound in the options row (empty: none).
void setzeSpielendeTon(TestConnection& db, const QByteArray& ton);

// A console with the inputs the play command gives it for the stored match (old goals, played
// flag), held in FormSpielen as the play command holds it.
std::unique_ptr<TFormSpielen> konsole(TestConnection& db, const QString& wettbewerb, const QString& spiel, QWidget* parent = nullptr);
// The same console after the opening its first showing runs, without the modal showing.
std::unique_ptr<TFormSpielen> geoeffnet(TestConnection& db, const QString& wettbewerb, const QString& spiel, QWidget* parent = nullptr);

// The court's scoreboard row: minutes:seconds|period|left name|left short|right name|right short|
// left goals|right goals|left id|right id|hidden|name|match; "N rows" when there is not exactly one.
QString zeile(TestConnection& db);
QString zeilenId(TestConnection& db);

// The events that reach a listener in another process; a marker procedure closes each batch so
// that "nothing more arrived" is certain too.
class Ereignisse {
public:
    explicit Ereignisse(const QStringList& namen = {"TabelleSpiel1", "Tor1", "Spielstart1", "StartZeit1", "StopZeit1", "Spielende1"});
    // The events since the last call, in order.
    QStringList neue(TestConnection& db);

private:
    ListenerProcess m_listener;
    int m_gesehen = 0;
};

// Enters the live API in the settings row, with this live-upload mode.
void liveUpload(TestConnection& db, const LiveApi& api, const QString& modus);
// The matches of a received live document by order number: element name -> text.
QMap<QString, QMap<QString, QString>> liveSpiele(const QByteArray& body);

// Runs `action` on the next modal widget of class T, from inside its exec(). A console is handed
// over once its opening, queued when it was shown, has run.
template <class T>
void beantworte(std::function<void(T*)> action, int timeoutMs = 5000)
{
    auto* timer = new QTimer(qApp);
    timer->setObjectName(QLatin1String(kWartendeAntwort));
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, action, timeoutMs] {
        auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (w && w->isVisible()) {
            timer->stop();
            timer->deleteLater();
            if constexpr (std::is_same_v<T, TFormSpielen>)
                QCoreApplication::sendPostedEvents(w, QEvent::MetaCall);
            action(w);
        } else if (clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

} // namespace konsole
