// The yardstick of the start-up benchmark: a minimal Qt Widgets program that fills a table of as
// many rows as the match list, shows it maximised and asks a question, as Quendal's start does.
// Usage: bench_minimal ROWS
#include <QApplication>
#include <QMessageBox>
#include <QTableWidget>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int zeilen = argc > 1 ? QByteArray(argv[1]).toInt() : 6;
    QTableWidget tabelle(zeilen, 6);
    tabelle.setWindowTitle(QStringLiteral("Tabelle"));
    for (int r = 0; r < zeilen; ++r) {
        tabelle.setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        tabelle.setItem(r, 1, new QTableWidgetItem(QStringLiteral("Team A %1").arg(r + 1)));
        tabelle.setItem(r, 2, new QTableWidgetItem(QStringLiteral("Team B %1").arg(r + 1)));
        tabelle.setItem(r, 3, new QTableWidgetItem(QString()));
        tabelle.setItem(r, 4, new QTableWidgetItem(QString()));
        tabelle.setItem(r, 5, new QTableWidgetItem(QStringLiteral("Runde")));
    }
    tabelle.showMaximized();
    QTimer::singleShot(0, &tabelle, [&] {
        QMessageBox::question(&tabelle, QStringLiteral("Frage "), QStringLiteral("Weiter?"));
        app.quit();
    });
    return app.exec();
}
