#pragma once
// How the download and upload report what stopped them: a lost or refused connection gets a
// message of its own, a statement the database refused the program's general error message.
#include <QString>
#include <QWidget>
#include <exception>

#include "Anwendungsfehler.h"
#include "FbApi.h"

inline const QString kVerbindungVerloren = QStringLiteral("Keine Verbindung zur Datenbank!!!");

void MeldeAustauschFehler(QWidget* owner, const std::exception& e);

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
