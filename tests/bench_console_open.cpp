// Benchmark, not a test: from pressing "&Spielen" until the console has opened (first scoreboard
// row written and announced), with the live upload off and in mode "2" against a local API.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "DMQuendal.h"
#include "DialogAnswer.h"
#include "Dialogs.h"
#include "FormQuendal.h"
#include "FormSpielen.h"
#include "LiveApi.h"
#include "Median.h"
#include "TestConnection.h"
#include "TestDatabase.h"

// Presses "&Spielen" and returns the milliseconds until the opened console is handed over.
static double einmal(quendal::TFormQuendal& form)
{
    QElapsedTimer t;
    double offen = -1;
    auto* poll = new QTimer(qApp);
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
        auto* f = qobject_cast<TFormSpielen*>(QApplication::activeModalWidget());
        if (!f || !f->isVisible())
            return;
        // The opening is queued at the showing; let it run if it has not yet.
        QCoreApplication::sendPostedEvents(f, QEvent::MetaCall);
        offen = double(t.nsecsElapsed()) / 1e6;
        poll->stop();
        poll->deleteLater();
        f->done(mr::Cancel);
    });
    poll->start();
    t.start();
    form.BitBtnSpielen->click();
    return offen;
}

int main(int argc, char** argv)
{
    setzeTestUmgebung();
    QApplication app(argc, argv);
    auto& inst = TestInstallation::instance();
    inst.isqlFile(QStringLiteral("sample.sql"));
    TestConnection c;
    quendal::TFormQuendal::ProgrammEnde = [] {};

    auto form = std::make_unique<quendal::TFormQuendal>();
    TDMQuendal dm;
    answerNextDialog([](QWidget* w) { w->close(); });
    form->FormActivate();

    LiveApi api;
    api.eintragen(c);

    for (const char* modus : {"0", "2"}) {
        c.exec(QStringLiteral("update QUENDAL set LIVEUPLOAD = :m"), {{QStringLiteral("m"), QString::fromLatin1(modus)}});
        einmal(*form); // warm-up: statements prepared, pages cached
        std::vector<double> zeiten;
        for (int i = 0; i < 30; ++i)
            zeiten.push_back(einmal(*form));
        std::printf("\"&Spielen\" until the console has opened, live upload \"%s\": median %.1f ms, min %.1f ms, max %.1f ms\n",
                    modus, median(zeiten), *std::min_element(zeiten.begin(), zeiten.end()),
                    *std::max_element(zeiten.begin(), zeiten.end()));
    }
    std::printf("live API requests received: %d\n", api.posts());
    return 0;
}
