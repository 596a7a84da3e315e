// The yardsticks of the benchmarks: minimal Qt Widgets programs showing what the measured program
// shows where it is watched, with nothing of their own.
//   bench_minimal ROWS X Y W H [WX WY WW WH [QX QY QW QH]]
//                                a table of ROWS rows at the screen rectangle X Y W H (where
//                                Quendal has its match list), in a window over WX WY WW WH
//                                (default: just the table); with QX..: then a question over
//                                QX QY QW QH, where Quendal asks its question at the start
//   bench_minimal --uhr [laeuft] [X Y W H PIXELS]
//                                one large label over the whole screen set on a 30 ms timer, as
//                                the scoreboard's clock is: 7:00, or with `laeuft` a countdown;
//                                with X..: its text centred in the screen rectangle X Y W H (where
//                                the scoreboard has its clock), PIXELS high
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QVBoxLayout>
#include <QScreen>
#include <QTableWidget>
#include <QTimer>

namespace {

int tabelle(QApplication& app, int zeilen, const QRect& ort, const QRect& fensterOrt, const QRect& frageOrt)
{
    QWidget fenster;
    fenster.setWindowTitle(QStringLiteral("Tabelle"));
    auto* tabelle = new QTableWidget(zeilen, 6, &fenster);
    tabelle->setGeometry(ort.translated(-fensterOrt.topLeft()));
    // The columns of Quendal's list.
    tabelle->setHorizontalHeaderLabels({QStringLiteral("SpielNr."), QStringLiteral("Mannschaft1"), QStringLiteral("Mannschaft2"),
                                        QStringLiteral("Tore"), QStringLiteral(" Tore"), QStringLiteral("Spielname")});
    int spalte = 0;
    for (const int breite : {70, 152, 152, 40, 40, 94})
        tabelle->setColumnWidth(spalte++, breite);
    for (int r = 0; r < zeilen; ++r) {
        tabelle->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        tabelle->setItem(r, 1, new QTableWidgetItem(QStringLiteral("Team A %1").arg(r + 1)));
        tabelle->setItem(r, 2, new QTableWidgetItem(QStringLiteral("Team B %1").arg(r + 1)));
        tabelle->setItem(r, 3, new QTableWidgetItem(QString()));
        tabelle->setItem(r, 4, new QTableWidgetItem(QString()));
        tabelle->setItem(r, 5, new QTableWidgetItem(QStringLiteral("Runde")));
    }
    // Set directly: no window manager places it.
    fenster.setGeometry(fensterOrt);
    fenster.show();
    if (!frageOrt.isEmpty())
        QTimer::singleShot(0, &fenster, [&] {
            QDialog frage(&fenster);
            frage.setWindowTitle(QStringLiteral("Frage"));
            auto* layout = new QVBoxLayout(&frage);
            layout->addWidget(new QLabel(QStringLiteral("Wollen Sie den Live-Upload starten?")), 1, Qt::AlignCenter);
            auto* knoepfe = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No);
            layout->addWidget(knoepfe);
            QObject::connect(knoepfe, &QDialogButtonBox::accepted, &frage, &QDialog::accept);
            QObject::connect(knoepfe, &QDialogButtonBox::rejected, &frage, &QDialog::reject);
            frage.setGeometry(frageOrt);
            frage.exec();
        });
    return app.exec();
}

int uhr(QApplication& app, bool laeuft, const QRect& textOrt, int pixel)
{
    const QRect schirm = QGuiApplication::primaryScreen()->geometry();
    QLabel anzeige;
    anzeige.setWindowTitle(QStringLiteral("Uhr"));
    anzeige.setAlignment(Qt::AlignCenter);
    // The margins leave the text its rectangle: a watcher of just that rectangle sees it.
    if (!textOrt.isEmpty())
        anzeige.setContentsMargins(textOrt.left() - schirm.left(), textOrt.top() - schirm.top(),
                                   schirm.right() - textOrt.right(), schirm.bottom() - textOrt.bottom());
    QFont f = anzeige.font();
    f.setPixelSize(textOrt.isEmpty() ? 200 : pixel);
    anzeige.setFont(f);
    QElapsedTimer seit;
    seit.start();
    QTimer takt;
    const auto stellen = [&] {
        const qint64 rest = laeuft ? std::max<qint64>(0, 7 * 60 - seit.elapsed() / 1000) : 7 * 60;
        anzeige.setText(QStringLiteral("%1:%2").arg(rest / 60).arg(rest % 60, 2, 10, QLatin1Char('0')));
    };
    // The time is there with the first picture, not a tick later.
    stellen();
    QObject::connect(&takt, &QTimer::timeout, &anzeige, stellen);
    takt.start(30);
    // The whole screen, as the scoreboard takes it; set directly, since no window manager maximises.
    anzeige.setGeometry(schirm);
    anzeige.show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList a = app.arguments();
    const auto rechteck = [&](int i) { return QRect(a[i].toInt(), a[i + 1].toInt(), a[i + 2].toInt(), a[i + 3].toInt()); };
    if (a.size() > 1 && a[1] == QLatin1String("--uhr")) {
        const bool laeuft = a.size() > 2 && a[2] == QLatin1String("laeuft");
        const int i = laeuft ? 3 : 2;
        return a.size() > i + 4 ? uhr(app, laeuft, rechteck(i), a[i + 4].toInt()) : uhr(app, laeuft, QRect(), 0);
    }
    const int zeilen = a.size() > 1 ? a[1].toInt() : 6;
    const QRect ort = a.size() > 5 ? rechteck(2) : QRect(0, 0, 580, 625);
    return tabelle(app, zeilen, ort, a.size() > 9 ? rechteck(6) : ort, a.size() > 13 ? rechteck(10) : QRect());
}
