#pragma once
// Answering the program's modal dialogs from a test.
#include <QString>
#include <QWidget>
#include <functional>

// Runs `action` on the next modal dialog that opens (within timeoutMs), from inside its exec().
void answerNextDialog(std::function<void(QWidget* dialog)> action, int timeoutMs = 5000);

// What a message or question dialog showed, and the answer given.
struct SeenDialog {
    QString caption;
    QString text;
    QString button; // caption of the button that answered
};

// Answers the next dialog by clicking the button with the given object name (e.g. "BitBtnJa"),
// recording what it showed into `seen` (may be null).
void clickInNextDialog(const QString& buttonName, SeenDialog* seen = nullptr, int timeoutMs = 5000);

// Name of the timer of an answer that still waits for its dialog.
inline constexpr char kWartendeAntwort[] = "wartendeAntwort";
// Answers still waiting for their dialog: a test that expects none to come waits until they have
// given up, rather than sleeping past their time and hoping.
int wartendeAntworten();

// Installs the guard that closes a modal dialog left open for too long and fails the test.
void installDialogGuard(int maxSeconds = 20);
