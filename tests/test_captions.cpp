// The programs' captions on a real X display: exactly the text of each window, nothing appended.
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include "TestDatabase.h"
#include "XServer.h"

namespace {

TEST(Captions, QuendalsMainWindowAndDialogCarryExactlyTheirCaptions)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
        GTEST_SKIP() << "Xvfb and xwininfo are needed";
    auto& inst = TestInstallation::instance();
    inst.isqlFile(QStringLiteral("sample.sql"));
    XServer x;
    ASSERT_FALSE(x.display().isEmpty()) << x.fehler().toStdString();

    QProcess quendal;
    quendal.setProcessEnvironment(x.umgebung());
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
