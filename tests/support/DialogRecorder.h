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

    struct Seen {
        QString kind;    // "TFormFehler" or "QMessageBox"
        QString caption;
        QString text;
    };
    QList<Seen> seen;

    // "caption | text" per dialog, for readable comparisons.
    QStringList summary() const;

private:
    QTimer m_timer;
};
