// The private X server of the GUI tests: one that does not come up leaves no display and says
// why, and is not waited for beyond its end.
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "Umgebung.h"
#include "XServer.h"

namespace {

TEST(XServerStart, AServerThatDoesNotComeUpLeavesNoDisplayAndSaysWhy)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is needed";
    const QTemporaryDir ohneXvfb;
    const QString pfad = QString::fromLocal8Bit(qgetenv("PATH"));
    struct Case {
        const char* was;
        QString bildschirm;
        QString pfad;
        QStringList meldung; // the parts of fehler(); none: the server is up
    };
    const Case cases[] = {
        {"up", QStringLiteral("640x480x24"), pfad, {}},
        {"not on the PATH", QStringLiteral("640x480x24"), ohneXvfb.path(), {QStringLiteral("Xvfb did not start: ")}},
        {"a screen it refuses",
         QStringLiteral("640x"),
         pfad,
         {QStringLiteral("Xvfb exited with code 1 before it gave a display number: "), QStringLiteral("Invalid screen configuration 640x")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.was);
        const Umgebung path("PATH", c.pfad);
        QElapsedTimer t;
        t.start();
        const XServer x(c.bildschirm);
        const qint64 dauer = t.elapsed();
        if (c.meldung.isEmpty()) {
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^:\\d+$")).match(x.display()).hasMatch()) << x.display().toStdString();
            EXPECT_EQ(x.fehler().toStdString(), "");
            continue;
        }
        EXPECT_EQ(x.display().toStdString(), "");
        for (const QString& teil : c.meldung)
            EXPECT_TRUE(x.fehler().contains(teil)) << x.fehler().toStdString();
        EXPECT_LT(dauer, 60000) << "waited on after Xvfb's end";
    }
}

} // namespace
