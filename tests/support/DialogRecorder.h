#pragma once
// Records and answers every message dialog and plain message box that opens while it lives, so
// that a test can check the whole sequence of messages an operation showed (or that it showed none).
#include <QList>
#include <QString>
#include <QTimer>

#include "DialogAnswer.h"

class DialogRecorder {
public:
    DialogRecorder();
    ~DialogRecorder();
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    // When set, question dialogs are recorded too and answered with the button of this name
    // ("BitBtnJa" or "BitBtnNein"); otherwise they are left to other answerers.
    QString frageKnopf;

    struct Seen {
        QString kind;    // "TFormFehler", "TFormLoeschAbfrage" or "QMessageBox"
        QString caption;
        QString text;
        QString button; // caption of the button that answered
    };
    QList<Seen> seen;

    // "caption | text" per dialog, for readable comparisons.
    QStringList summary() const;

private:
    QTimer m_timer;
};
