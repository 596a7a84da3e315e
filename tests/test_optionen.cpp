// The options dialog against the real settings row: what it shows, what OK stores (mode 2
// included, which keeps the dialog open), and the API test against a live API on 127.0.0.1.
#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <optional>

#include "DMQuendal.h"
#include "DialogAnswer.h"
#include "DialogRecorder.h"
#include "Dialogs.h"
#include "FormOptionen.h"
#include "LocalHttpServer.h"
#include "TestConnection.h"
#include "TestDatabase.h"

// Drives the options dialog through its own widgets and compares it with the row in table QUENDAL.
// A test usually lays down the row with zeile(), opens the dialog with zeige() and acts in the
// callback that runs inside exec(), then reads the row back with gespeichert(). The data module
// and the refusing trigger are made once for the suite, and the tests share the row, so a test
// that depends on it writes it first. A DialogRecorder has to exist before the click whose message
// it takes.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const QString kNurNachSpiel = QStringLiteral("Optionen   ---   Meldung | Upload nach jedem Tor steht noch nicht zur Verfügung!");

class Optionen : public ::testing::Test {
protected:
    // The trigger fires on updates only and raises only for the address 'abgelehnt', so the
    // inserts of zeile() and the other tests' writes pass. set term swaps the statement
    // terminator; otherwise the semicolon inside the trigger body would end the statement too
    // early.
    static void SetUpTestSuite()
    {
        // An address the database refuses, to see a failed write.
        TestInstallation::instance().isql(QStringLiteral(
            "create exception QUENDAL_ABGELEHNT 'Adresse abgelehnt';\n"
            "set term ^ ;\n"
            "create trigger QUENDAL_ABLEHNEN for QUENDAL before update as\n"
            "begin if (new.APILINK = 'abgelehnt') then exception QUENDAL_ABGELEHNT; end^\n"
            "set term ; ^\n"));
        QApplication::setApplicationDisplayName(QStringLiteral("Quendal"));
        dm = new TDMQuendal;
    }
    static void TearDownTestSuite()
    {
        delete dm;
        dm = nullptr;
    }

    // The settings row as stored; no mode means no row at all.
    void zeile(std::optional<QString> modus, const QString& link = {})
    {
        // Clearing first leaves at most one row, whatever an earlier test stored. A modus that is
        // set but empty still inserts a row, which is a different case from std::nullopt.
        db.exec(QStringLiteral("delete from QUENDAL"));
        if (modus)
            db.exec(QStringLiteral("insert into QUENDAL (TOKEN, APILINK, LIVEUPLOAD) values ('abc', :l, :m)"),
                    {{QStringLiteral("l"), link}, {QStringLiteral("m"), *modus}});
    }
    // Columns are joined by a bar, so address x with mode 1 reads x|1. No row gives an empty list.
    QStringList gespeichert() { return db.rows(QStringLiteral("select APILINK, LIVEUPLOAD from QUENDAL")); }

    // Opens the dialog modally and runs `inside` while it is shown; returns the modal result.
    int zeige(const std::function<void(TFormOptionen&)>& inside)
    {
        TFormOptionen dlg;
        dlg.Wettbewerb = QStringLiteral("1");
        answerNextDialog([&](QWidget* w) {
            EXPECT_EQ(w, &dlg);
            inside(dlg);
            // A callback that leaves the dialog open would keep exec() from returning, so Cancel
            // is pressed for it. mr::Cancel is therefore also the result when an OK did not close
            // the dialog.
            if (dlg.isVisible())
                dlg.BitBtnAbbrechen->click();
        });
        return dlg.exec();
    }

    static TDMQuendal* dm;
    TestConnection db;
};
TDMQuendal* Optionen::dm = nullptr;

TEST_F(Optionen, WindowAndControlsAsDesigned)
{
    TFormOptionen dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Optionen"));
    EXPECT_EQ(dlg.size(), QSize(651, 392));
    EXPECT_EQ(dlg.RGLiveUpload->title(), QStringLiteral("Live Upload zu Pelk"));
    QStringList items;
    for (int i = 0; i < 3; ++i)
        items << dlg.RGLiveUploadItems->button(i)->text();
    EXPECT_EQ(items, (QStringList{"Kein Upload", "Upload nach jedem Spiel", "Upload nach jedem  Tor"}));
    // Three columns: the items stand side by side.
    EXPECT_EQ(dlg.RGLiveUploadItems->button(0)->y(), dlg.RGLiveUploadItems->button(2)->y());
    EXPECT_LT(dlg.RGLiveUploadItems->button(0)->x(), dlg.RGLiveUploadItems->button(1)->x());
    EXPECT_EQ(dlg.LAPILink->text(), QStringLiteral("API-Link:"));
    EXPECT_EQ(dlg.EAPILink->maxLength(), 200);
    EXPECT_FALSE(dlg.EAPILink->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(dlg.EAPILink->palette().color(QPalette::Base), QColor(0x00, 0x80, 0x80));
    // QRect::right() is left + width - 1, the last pixel inside. For an edit at 10 that is 100
    // wide, right() is 109 and the button has to begin at 110, touching it without a gap.
    EXPECT_EQ(dlg.SBAPITest->geometry().left(), dlg.EAPILink->geometry().right() + 1);
    EXPECT_EQ(dlg.BitBtnOK->text(), QStringLiteral("OK"));
    EXPECT_EQ(dlg.BitBtnAbbrechen->text(), QStringLiteral("Abbrechen"));
}

TEST_F(Optionen, ShowsTheStoredModeAndAddress)
{
    struct Case {
        std::optional<QString> modus;
        QString link;
        int item;
    };
    // Only 0 shows the first item; 1, 2, an empty mode and a missing row show item 1, so a stored
    // 2 does not come back as the third item. The blanks around the second address are expected to
    // appear, since trimming belongs to OK and not to loading.
    const Case cases[] = {
        {QStringLiteral("0"), QStringLiteral("http://api.example/live"), 0},
        {QStringLiteral("1"), QStringLiteral(" http://api.example/mit blanks "), 1},
        {QStringLiteral("2"), QString(), 1},
        {QString(), QStringLiteral("x"), 1},
        {std::nullopt, QString(), 1},
    };
    for (const Case& c : cases) {
        zeile(c.modus, c.link);
        int item = -1;
        QString text = QStringLiteral("unverändert");
        const int r = zeige([&](TFormOptionen& dlg) {
            item = dlg.ItemIndex();
            text = dlg.EAPILink->text();
        });
        EXPECT_EQ(r, mr::Cancel);
        EXPECT_EQ(item, c.item) << (c.modus ? c.modus->toStdString() : "no row");
        EXPECT_EQ(text, c.modus ? c.link : QString()) << (c.modus ? c.modus->toStdString() : "no row");
    }
}

TEST_F(Optionen, OkStoresTheModeAndTheTrimmedAddressAndCloses)
{
    struct Case {
        QString vorher;
        int waehle; // -1: leave as shown
        QString eingabe;
        QString nachher;
    };
    const Case cases[] = {
        {QStringLiteral("2"), -1, QStringLiteral("http://a.example/x"), QStringLiteral("1")},
        {QStringLiteral("1"), 0, QStringLiteral("  http://b.example/ "), QStringLiteral("0")},
        {QStringLiteral("0"), 1, QString(), QStringLiteral("1")},
    };
    for (const Case& c : cases) {
        zeile(c.vorher, QStringLiteral("alt"));
        const int r = zeige([&](TFormOptionen& dlg) {
            if (c.waehle >= 0)
                dlg.SetItemIndex(c.waehle);
            dlg.EAPILink->setText(c.eingabe);
            dlg.BitBtnOK->click();
            EXPECT_FALSE(dlg.isVisible());
        });
        EXPECT_EQ(r, mr::Ok);
        EXPECT_EQ(gespeichert(), QStringList{c.eingabe.trimmed() + QLatin1Char('|') + c.nachher});
    }
}

TEST_F(Optionen, ModeTwoIsStoredWithANoticeAndTheDialogStaysOpen)
{
    zeile(QStringLiteral("1"), QStringLiteral("http://alt.example"));
    DialogRecorder dialogs;
    bool offen = false;
    QStringList zwischendurch;
    const int r = zeige([&](TFormOptionen& dlg) {
        dlg.RGLiveUploadItems->button(2)->click();
        dlg.EAPILink->setText(QStringLiteral(" http://neu.example/live "));
        dlg.BitBtnOK->click();
        offen = dlg.isVisible();
        // Read while the dialog is still open: OK has to write at once, and the Cancel that
        // follows must not take it back.
        zwischendurch = gespeichert();
        dlg.BitBtnAbbrechen->click();
    });
    EXPECT_TRUE(offen);
    EXPECT_EQ(dialogs.summary(), QStringList{kNurNachSpiel});
    EXPECT_EQ(zwischendurch, QStringList{QStringLiteral("http://neu.example/live|2")});
    EXPECT_EQ(r, mr::Cancel);
    EXPECT_EQ(gespeichert(), QStringList{QStringLiteral("http://neu.example/live|2")});
}

TEST_F(Optionen, AFailedWriteIsReportedAndTheDialogStaysOpen)
{
    zeile(QStringLiteral("0"), QStringLiteral("http://alt.example"));
    DialogRecorder dialogs;
    bool offen = false;
    const int r = zeige([&](TFormOptionen& dlg) {
        dlg.SetItemIndex(1);
        // The value the suite's trigger refuses. The update fails as a whole, so the change from
        // item 0 to 1 must not reach the row either.
        dlg.EAPILink->setText(QStringLiteral("abgelehnt"));
        dlg.BitBtnOK->click();
        offen = dlg.isVisible();
    });
    EXPECT_TRUE(offen);
    EXPECT_EQ(r, mr::Cancel);
    ASSERT_EQ(dialogs.seen.size(), 1);
    EXPECT_EQ(dialogs.seen[0].kind, QStringLiteral("QMessageBox"));
    EXPECT_TRUE(dialogs.seen[0].text.contains(QStringLiteral("Adresse abgelehnt"))) << dialogs.seen[0].text.toStdString();
    EXPECT_EQ(gespeichert(), QStringList{QStringLiteral("http://alt.example|0")});
}

TEST_F(Optionen, WithoutASettingsRowOkWritesNothing)
{
    zeile(std::nullopt);
    const int r = zeige([](TFormOptionen& dlg) {
        dlg.EAPILink->setText(QStringLiteral("http://x.example"));
        dlg.BitBtnOK->click();
    });
    EXPECT_EQ(r, mr::Ok);
    EXPECT_TRUE(gespeichert().isEmpty());
}

TEST_F(Optionen, TheApiTestShowsTheAnswerOfTheAddressAsEntered)
{
    LocalHttpServer api([](const HttpRequest& r) {
        if (r.target == "/fehlt")
            return HttpReply{404, "Not Found", "nix", {}, false};
        return HttpReply{200, "OK", "gut", {}, false};
    });
    const QString geschlossen = QStringLiteral("http://127.0.0.1:%1/").arg(freeLoopbackPort());
    struct Case {
        QString adresse;
        QString meldung; // empty: a failure text of its own
        int anfragen;    // requests the server sees
    };
    // The third address differs from the first by a trailing blank; unlike OK, the API test does
    // not trim it, and no request reaches the server. The last one names a free port. Both must
    // give a failure text, not a status line.
    const Case cases[] = {
        {api.url(QStringLiteral("/live")), QStringLiteral("200  OK"), 1},
        {api.url(QStringLiteral("/fehlt")), QStringLiteral("404  Not Found"), 1},
        {api.url(QStringLiteral("/live ")), QString(), 0},
        {geschlossen, QString(), 0},
    };
    zeile(QStringLiteral("1"), QStringLiteral("gespeichert"));
    for (const Case& c : cases) {
        // The server lives through all cases and its list keeps growing, so a case counts only
        // what came after this point.
        const int vorher = int(api.requests().size());
        DialogRecorder dialogs;
        zeige([&](TFormOptionen& dlg) {
            dlg.EAPILink->setText(c.adresse);
            dlg.SBAPITest->click();
            EXPECT_TRUE(dlg.isVisible());
        });
        ASSERT_EQ(dialogs.seen.size(), 1) << c.adresse.toStdString();
        EXPECT_EQ(dialogs.seen[0].kind, QStringLiteral("QMessageBox"));
        if (c.meldung.isEmpty()) {
            EXPECT_FALSE(dialogs.seen[0].text.isEmpty());
            // An HTTP answer is shown with its status code first, as in '404  Not Found', so a
            // text without a leading digit tells of no answer.
            EXPECT_FALSE(dialogs.seen[0].text.at(0).isDigit()) << dialogs.seen[0].text.toStdString();
        } else {
            EXPECT_EQ(dialogs.seen[0].text, c.meldung);
        }
        EXPECT_EQ(api.requests().size() - vorher, c.anfragen) << c.adresse.toStdString();
        if (c.anfragen) {
            EXPECT_EQ(api.requests().last().method, QByteArray("HEAD"));
        }
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(gespeichert(), QStringList{QStringLiteral("gespeichert|1")}) << "the test stores nothing";
}

TEST_F(Optionen, TheApiTestGivesUpOnAnAddressThatNeverAnswers)
{
    LocalHttpServer api([](const HttpRequest&) { return HttpReply{200, "OK", {}, {}, true}; });
    zeile(QStringLiteral("1"));
    DialogRecorder dialogs;
    QElapsedTimer t;
    t.start();
    zeige([&](TFormOptionen& dlg) {
        dlg.EAPILink->setText(api.url());
        dlg.SBAPITest->click();
    });
    // The lower bound shows that the dialog waited for the server instead of failing at once, the
    // upper one that the wait ends by itself. The time also includes opening and closing the
    // dialog.
    EXPECT_GE(t.elapsed(), 4500);
    EXPECT_LT(t.elapsed(), 12000);
    ASSERT_EQ(dialogs.seen.size(), 1);
    EXPECT_FALSE(dialogs.seen[0].text.isEmpty());
    EXPECT_FALSE(dialogs.seen[0].text.startsWith(QLatin1String("200")));
}

} // namespace
