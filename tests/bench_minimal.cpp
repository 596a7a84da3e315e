// The yardsticks of the benchmarks: minimal Qt Widgets programs doing what the measured program
// does, with nothing of its own.
//   bench_minimal ROWS X Y W H   a maximised window with a table of ROWS rows at the rectangle
//                                X Y W H (where Quendal has its match list), then a question, as
//                                Quendal's start does
//   bench_minimal --uhr [laeuft] a maximised window with one large label set on a 30 ms timer,
//                                as the scoreboard's clock is: 7:00, or with `laeuft` a countdown
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QTableWidget>
#include <QTimer>

namespace {

int tabelle(QApplication& app, int zeilen, const QRect& ort)
{
    QWidget fenster;
    fenster.setWindowTitle(QStringLiteral("Tabelle"));
    auto* tabelle = new QTableWidget(zeilen, 6, &fenster);
    tabelle->setGeometry(ort);
    for (int r = 0; r < zeilen; ++r) {
        tabelle->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        tabelle->setItem(r, 1, new QTableWidgetItem(QStringLiteral("Team A %1").arg(r + 1)));
        tabelle->setItem(r, 2, new QTableWidgetItem(QStringLiteral("Team B %1").arg(r + 1)));
        tabelle->setItem(r, 3, new QTableWidgetItem(QString()));
        tabelle->setItem(r, 4, new QTableWidgetItem(QString()));
        tabelle->setItem(r, 5, new QTableWidgetItem(QStringLiteral("Runde")));
    }
    fenster.showMaximized();
    QTimer::singleShot(0, &fenster, [&] {
        QMessageBox::question(&fenster, QStringLiteral("Frage "), QStringLiteral("Weiter?"));
        app.quit();
    });
    return app.exec();
}

int uhr(QApplication& app, bool laeuft)
{
    QLabel anzeige;
    anzeige.setWindowTitle(QStringLiteral("Uhr"));
    anzeige.setAlignment(Qt::AlignCenter);
    QFont f = anzeige.font();
    f.setPixelSize(200);
    anzeige.setFont(f);
    QElapsedTimer seit;
    seit.start();
    QTimer takt;
    QObject::connect(&takt, &QTimer::timeout, &anzeige, [&] {
        const qint64 rest = laeuft ? std::max<qint64>(0, 7 * 60 - seit.elapsed() / 1000) : 7 * 60;
        anzeige.setText(QStringLiteral("%1:%2").arg(rest / 60).arg(rest % 60, 2, 10, QLatin1Char('0')));
    });
    takt.start(30);
    anzeige.showMaximized();
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() > 1 && a[1] == QLatin1String("--uhr"))
        return uhr(app, a.size() > 2 && a[2] == QLatin1String("laeuft"));
    const int zeilen = a.size() > 1 ? a[1].toInt() : 6;
    const QRect ort = a.size() > 5 ? QRect(a[2].toInt(), a[3].toInt(), a[4].toInt(), a[5].toInt()) : QRect(0, 0, 580, 625);
    return tabelle(app, zeilen, ort);
}
