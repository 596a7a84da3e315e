#include "Programmende.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "FbApi.h"

namespace {

int g_pipe[2] = {-1, -1};
bool g_endet = false;

// Only what is safe in a signal handler: one byte into the pipe, read on the main thread.
void signalHandler(int sig)
{
    const int gespeichert = errno;
    const char c = char(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &c, 1);
    errno = gespeichert;
}

// exit() called while the application object still exists comes from inside the event loop:
// the display connection broke (Qt's X11 layer ends the program that way). Tearing down the
// libraries then races with their threads, so the program ends here, with the status it was given.
void beiExit(int status, void*)
{
    if (QCoreApplication::instance())
        ::_exit(status);
}

} // namespace

bool ProgrammEndet() { return g_endet; }

void NormalesEnde()
{
    g_endet = true;
    // From the top: each dialog's own closing runs (the console takes its match off the scoreboard).
    for (int i = 0; i < 32; ++i) {
        QWidget* oben = QApplication::activeModalWidget();
        if (!oben)
            break;
        if (auto* d = qobject_cast<QDialog*>(oben))
            d->done(QDialog::Rejected);
        else
            oben->close();
        if (QApplication::activeModalWidget() == oben)
            break;
    }
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

void ProgrammendeBeiSignal()
{
    static bool installiert = false;
    if (installiert)
        return;
    installiert = true;
    fb::initClient();
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char c[16];
        while (::read(g_pipe[0], c, sizeof c) > 0) {
        }
        static bool laeuft = false;
        if (laeuft)
            return;
        laeuft = true;
        NormalesEnde();
    });
    struct sigaction sa {};
    sa.sa_handler = signalHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    ::on_exit(beiExit, nullptr);
}
