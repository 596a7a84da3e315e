// The programs' captions on a real X display: exactly the text of each window, nothing appended.
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include "TestDatabase.h"

namespace {

// A private X server on a free display number.
class XServer {
public:
    XServer()
    {
        m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                             QStringLiteral("1280x1024x24")});
        if (!m_xvfb.waitForStarted(5000))
            return;
        if (!QTest::qWaitFor([&] { return m_xvfb.canReadLine(); }, 10000))
            return;
        bool ok = false;
        const int n = m_xvfb.readLine().trimmed().toInt(&ok);
        if (ok)
            m_display = QStringLiteral(":%1").arg(n);
    }
    ~XServer()
    {
        m_xvfb.kill();
        m_xvfb.waitForFinished(5000);
    }
    QString display() const { return m_display; }

    // The names of all windows on the display.
    QStringList fensterNamen() const
    {
        QProcess p;
        p.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), m_display, QStringLiteral("-root"), QStringLiteral("-tree")});
        p.waitForFinished(5000);
        QStringList namen;
        static const QRegularExpression zeile(QStringLiteral("^\\s*0x[0-9a-f]+ \"(.*)\": \\("));
        for (const QString& z : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (const QRegularExpressionMatch m = zeile.match(z); m.hasMatch())
                namen << m.captured(1);
        return namen;
    }

private:
    QProcess m_xvfb;
    QString m_display;
};

TEST(Captions, QuendalsMainWindowAndDialogCarryExactlyTheirCaptions)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        GTEST_SKIP() << "Xvfb and xwininfo are needed";
    auto& inst = TestInstallation::instance();
    inst.isqlFile(QStringLiteral("sample.sql"));
    XServer x;
    ASSERT_FALSE(x.display().isEmpty()) << "Xvfb did not start";

    QProcess quendal;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    quendal.setProcessEnvironment(env);
    quendal.setProcessChannelMode(QProcess::MergedChannels);
    quendal.start(QStringLiteral(QUENDAL_PROGRAMM), {});
    ASSERT_TRUE(quendal.waitForStarted(5000));
    // The main window, and the live-upload question its activation asks over a loaded competition.
    QStringList namen;
    const bool beide = QTest::qWaitFor(
        [&] {
            namen = x.fensterNamen();
            return namen.contains(QStringLiteral("Velmar Kelbrand")) && namen.contains(QStringLiteral("Live-Upload "));
        },
        20000);
    EXPECT_TRUE(beide) << namen.join(QStringLiteral(" | ")).toStdString() << "\n" << quendal.readAll().toStdString();
    // Qt's way of appending the program's name to a caption.
    for (const QString& n : namen)
        EXPECT_FALSE(n.contains(QStringLiteral(" \u2014 "))) << n.toStdString();
    quendal.kill();
    quendal.waitForFinished(5000);
}

} // namespace
