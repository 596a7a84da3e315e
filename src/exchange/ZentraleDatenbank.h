#pragma once
// How the download and upload report what stopped them: a lost or refused connection gets a
// message of its own, a statement the database refused the program's general error message.
#include <QString>
#include <QWidget>
#include <exception>

#include "Anwendungsfehler.h"
#include "FbApi.h"
#include "IBQuery.h"

inline const QString kVerbindungVerloren = QStringLiteral("Keine Verbindung zur Datenbank!!!");

void MeldeAustauschFehler(QWidget* owner, const std::exception& e);

// The row a code stands for in a read query of WettbewerbeDesCodes, the download's and the
// upload's alike: the first whose TOKEN is exactly the code (the database compares blank-padded,
// the code counts as typed); -1 when there is none.
int ZeileDesCodes(const TIBQuery* q, const QString& code);

// Runs a handler of the download or upload dialog; false when an error ended it.
template <class F>
bool austauschAbgesichert(QWidget* owner, F&& handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        MeldeAustauschFehler(owner, e);
    }
    return false;
}
