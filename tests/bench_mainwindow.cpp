// Benchmark, not a test: Quendal's start until the match list is filled, and re-reads of a
// 500-match list, against a real server started for the run.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "DMQuendal.h"
#include "DialogAnswer.h"
#include "FormQuendal.h"
#include "Median.h"
#include "TestConnection.h"
#include "TestDatabase.h"

int main(int argc, char** argv)
{
    setzeTestUmgebung();
    QApplication app(argc, argv);
    auto& inst = TestInstallation::instance();
    inst.isqlFile(QStringLiteral("sample.sql"));
    TestConnection c;
    QString script = QStringLiteral("set term ^ ;\nexecute block as declare i integer = 7; begin\n"
                                    "while (i <= 500) do begin\n"
                                    "insert into SPIELE (WETTBEWERB_ID, REIHENFOLGE, MANNSCHAFT1, MANNSCHAFT2, SPIELNAME, GESPIELT, TORE1, TORE2) "
                                    "select ID, :i, 'Team A ' || :i, 'Team B ' || :i, 'Runde', 'N', '', '' from WETTBEWERB;\n"
                                    "i = i + 1; end end^\nset term ; ^\n");
    inst.isql(script);
    std::printf("matches: %s\n", qPrintable(c.scalar(QStringLiteral("select count(*) from SPIELE"))));
    quendal::TFormQuendal::ProgrammEnde = [] {};

    std::vector<double> starts;
    for (int i = 0; i < 10; ++i) {
        QElapsedTimer t;
        t.start();
        double filled = 0;
        auto form = std::make_unique<quendal::TFormQuendal>();
        TDMQuendal dm;
        // The question comes right after the list is filled: that is the moment we measure.
        answerNextDialog([&](QWidget* w) {
            filled = double(t.nsecsElapsed()) / 1e6;
            w->close();
        }, 10000);
        form->FormActivate();
        starts.push_back(filled);
    }
    std::printf("start until the match list is filled (500 matches): median %.1f ms, min %.1f ms\n", median(starts),
                *std::min_element(starts.begin(), starts.end()));

    auto form = std::make_unique<quendal::TFormQuendal>();
    TDMQuendal dm;
    answerNextDialog([](QWidget* w) { w->close(); });
    form->FormActivate();
    const QString id = form->IBQWettbewerb->Field(QStringLiteral("ID"));
    std::vector<double> rereads;
    for (int i = 0; i < 50; ++i) {
        QElapsedTimer t;
        t.start();
        form->IBQSpielListe->reread({{QStringLiteral("Wettbewerb"), id}});
        QApplication::processEvents();
        rereads.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("re-read of the 500-match list incl. grid reset: median %.2f ms, max %.2f ms\n", median(rereads),
                *std::max_element(rereads.begin(), rereads.end()));
    return 0;
}
