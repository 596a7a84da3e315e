#pragma once
// The information dialog of both programs: program version, database server, operating system,
// screen, network and folders, all read anew each time the dialog is shown.
#include <QDialog>
#include <QFrame>
#include <QHostAddress>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QPushButton>

#include "IBDatabaseInfo.h"
#include "IBQuery.h"

class TFormInfo : public QDialog {
    Q_OBJECT
public:
    // IBDBInfoVelmar: the database-information component of the calling program's data module;
    // produktName: "Quendal" or "Sorvane".
    TFormInfo(QWidget* owner, TIBDatabaseInfo* IBDBInfoVelmar, const QString& produktName);

    QFrame* Panel;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* LDatenbank;
    QLabel* LSpeicher;
    QLabel* LWindows;
    QLabel* LWindowsAufloesung;
    QLabel* LIP;
    QLabel* LComputername;
    QLabel* LInstallationsordner;
    QLabel* LModul;
    QLabel* LServerClientMapping;
    QPushButton* BitBtnAbbrechen;

    TIBTransaction* IBTrServerVersion;
    TIBQuery* IBQServerVersion;
    TIBTransaction* IBTrServerMode;
    TIBQuery* IBQServerMode;

    // Fills the lines in their order; the first failure ends the filling with the general error
    // message and leaves the remaining lines as designed.
    void FormActivate();

    // Creates, shows modally and frees the dialog.
    static void zeige(QWidget* owner, TIBDatabaseInfo* IBDBInfoVelmar, const QString& produktName);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fuelleZeilen();
    TIBDatabaseInfo* m_info;
};

// The instance the current caller created (nullptr when none is shown).
extern QPointer<TFormInfo> FormInfo;

// The computer's IPv4 addresses (network interfaces that are up, loopback left out), joined by ", ".
QString GetLocalIPs();
// The IPv4 addresses of a list, in list order, joined by ", ".
QString IPv4Liste(const QList<QHostAddress>& adressen);
// The computer's name; throws the operating system's error when it cannot be read.
QString GetComputerName();
// Width x height of the whole desktop over all screens, and the screen's pixels per inch.
QString Bildschirmaufloesung();
// One line on the operating system: name and version, kernel, 32- or 64-bit edition.
QString Betriebssystem();
