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

    // Answers to the question dialogs in the order they open: "BitBtnJa", "BitBtnNein", or
    // "close" for the close box. Questions are left alone while the list is empty.
    QStringList answers;

    struct Seen {
        QString kind;    // "TFormFehler", "TFormLoeschAbfrage" or "QMessageBox"
        QString caption;
        QString text;
    };
    QList<Seen> seen;

    // "caption | text" per dialog, for readable comparisons.
    QStringList summary() const;

private:
    QTimer m_timer;
};
