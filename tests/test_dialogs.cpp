// The message and question dialogs: captions, buttons, keys, close box and the text-width rule.
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "Anwendungsfehler.h"
#include "DialogAnswer.h"
#include "Dialogs.h"
#include "FormFehler.h"
#include "FormLoeschAbfrage.h"
#include "Pixel.h"
#include "ScrollDBGrid.h"

namespace {

// A text measured in the dialogs' measuring font whose width is exactly `px`, or the widest below.
QString textOfWidth(int px)
{
    // Appends two characters from this set to a row of W to hit the width to the pixel. If none of
    // the 58 * 58 = 3364 pairs fits, one W is dropped and the wider gap is tried. The search can
    // end without a hit, so callers check the width of what they get.
    const QString tail = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.,:;!-");
    QString base;
    while (messTextBreite(base + 'W') <= px)
        base += 'W';
    for (; !base.isEmpty(); base.chop(1)) {
        for (const QChar a : tail)
            for (const QChar b : tail)
                if (messTextBreite(base + a + b) == px)
                    return base + a + b;
    }
    return base;
}

// Runs `act` on the dialog once it is shown modally, then returns exec()'s result.
template <class D>
int run(D& dlg, std::function<void(D&)> act)
{
    // The timer is set before exec() blocks and fires once the dialog's own event loop runs. act
    // must end the dialog, or exec() does not return. Callers name D explicitly because the
    // compiler cannot deduce it from a lambda passed as std::function.
    QTimer::singleShot(0, &dlg, [&] { act(dlg); });
    return dlg.exec();
}

TEST(FormFehler, DesignAndDefaults)
{
    TFormFehler d;
    EXPECT_EQ(d.windowTitle(), "Fehler-Meldung");
    EXPECT_EQ(d.size(), QSize(698, 234));
    EXPECT_EQ(d.BitBtnAbbrechen->text(), "Abbrechen");
    EXPECT_EQ(d.BitBtnAbbrechen->geometry(), QRect(290, 192, 120, 27));
    EXPECT_EQ(d.LFehler->geometry(), QRect(72, 67, 569, 52));
    EXPECT_EQ(d.LFehler->palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_TRUE(d.LFehler->font().bold());
    EXPECT_TRUE(d.LFehler->wordWrap());
    // The second constructor argument selects the one-line label, 20 pixels high instead of 52.
    TFormFehler einzeilig(nullptr, true);
    EXPECT_EQ(einzeilig.LFehler->height(), 20);
}

TEST(FormFehler, TextWiderThan548PixelsMovesUpForASecondLine)
{
    struct Case {
        int width;
        int top;
    };
    // 548 and 549 lie on either side of the limit: the first stays at 67, the second moves up to
    // 60. A width of 900 moves up no further than 549 does.
    for (const Case c : {Case{548, 67}, Case{549, 60}, Case{100, 67}, Case{900, 60}}) {
        const QString text = textOfWidth(c.width);
        ASSERT_EQ(messTextBreite(text), c.width) << "no text of that width in this font";
        TFormFehler d;
        d.LFehler->setText(text);
        // The position is read while the dialog is shown, since the label gets its text after
        // construction and its width cannot be known before that.
        run<TFormFehler>(d, [&](TFormFehler& dlg) {
            EXPECT_EQ(dlg.LFehler->y(), c.top) << c.width;
            EXPECT_EQ(dlg.focusWidget(), dlg.BitBtnAbbrechen);
            dlg.done(0);
        });
    }
}

TEST(FormFehler, KeysAndCloseBoxByButtonKind)
{
    struct Case {
        TFormFehler::ButtonKind kind;
        int key; // 0: close box
        int result;
    };
    // The close box gives Cancel for both kinds, so a caller can tell a closed OK message from a
    // confirmed one.
    const Case cases[] = {
        {TFormFehler::ButtonKind::Cancel, Qt::Key_Escape, mr::Cancel},
        {TFormFehler::ButtonKind::Cancel, Qt::Key_Return, mr::Cancel},
        {TFormFehler::ButtonKind::Ok, Qt::Key_Return, mr::Ok},
        {TFormFehler::ButtonKind::Ok, 0, mr::Cancel},
        {TFormFehler::ButtonKind::Cancel, 0, mr::Cancel},
    };
    for (const Case& c : cases) {
        TFormFehler d;
        d.setButtonKind(c.kind);
        const int r = run<TFormFehler>(d, [&](TFormFehler& dlg) {
            // The key goes to the widget with the focus, as a real key press would, and to the
            // dialog itself if nothing has the focus.
            if (c.key)
                QTest::keyClick(dlg.focusWidget() ? dlg.focusWidget() : &dlg, Qt::Key(c.key));
            else
                dlg.close();
        });
        EXPECT_EQ(r, c.result) << c.key;
    }
    // Esc does not close a message whose button says OK.
    TFormFehler d;
    d.setButtonKind(TFormFehler::ButtonKind::Ok);
    EXPECT_EQ(d.BitBtnAbbrechen->text(), "OK");
    bool offen = false;
    const int r = run<TFormFehler>(d, [&](TFormFehler& dlg) {
        QTest::keyClick(&dlg, Qt::Key_Escape);
        // Noted before the click, because the click closes the dialog and its visibility
        // afterwards would say nothing about Esc.
        offen = dlg.isVisible();
        dlg.BitBtnAbbrechen->click();
    });
    EXPECT_TRUE(offen);
    EXPECT_EQ(r, mr::Ok);
}

TEST(FormFehler, ZeigeSetsCaptionTextColourAndIsAnswerable)
{
    SeenDialog seen;
    // Must be set up before zeige, which does not return until the dialog has been answered.
    clickInNextDialog("BitBtnAbbrechen", &seen);
    TFormFehler::zeige(nullptr, "Quendal   ---   Meldung", "Fehler \"mit\" Ümläuten", TFormFehler::ButtonKind::Ok, true);
    EXPECT_EQ(seen.caption, "Quendal   ---   Meldung");
    EXPECT_EQ(seen.text, "Fehler \"mit\" Ümläuten");
    EXPECT_EQ(seen.button, "OK");
    // The global pointer has to be empty again once the dialog is done, so that nothing can reach
    // a dialog that no longer exists.
    EXPECT_TRUE(FormFehler.isNull());
}

// A competition name as a hostile central database could send it.
const QString kMarkup = QStringLiteral("<b style=\"color:red;font-size:60px\">ABGESAGT</b>");

// Sends the same markup through four ways of showing a message. In each, the label must hold the
// tags as plain characters.
TEST(Meldungen, TextFromOutsideIsShownLiterallyNeverAsMarkup)
{
    struct Case {
        const char* was;
        std::function<void(const QString&)> zeige;
    };
    const Case cases[] = {
        {"message dialog", [](const QString& t) { TFormFehler::zeige(nullptr, "Upload", t + " erfolgreich hochgeladen!", TFormFehler::ButtonKind::Ok); }},
        {"question dialog", [](const QString& t) { TFormLoeschAbfrage::frage(nullptr, "Upload", "Wollen Sie die Ergebnisse von \"" + t + "\" wirklich hochladen?"); }},
        {"plain message box", [](const QString& t) { ZeigeMeldung(nullptr, t); }},
        {"error message", [](const QString& t) { ZeigeAnwendungsfehler(nullptr, "Fehler: " + t); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.was);
        QString text;
        Qt::TextFormat format = Qt::AutoText;
        // The starting values are the failing ones, as is AutoText above, so a label that was
        // never examined cannot pass.
        bool rot = true, gezeigt = false;
        answerNextDialog([&](QWidget* d) {
            for (QLabel* l : d->findChildren<QLabel*>())
                if (l->text().contains(QStringLiteral("ABGESAGT"))) {
                    gezeigt = true;
                    text = l->text();
                    format = l->textFormat();
                    // The markup asks for red text, so red on the label would mean that it had
                    // been interpreted, whatever the format property says.
                    rot = zeigtRot(l);
                }
            // The label's values are copied before this, as the dialog may be gone once zeige
            // returns. Without an answer the call below would block.
            static_cast<QDialog*>(d)->reject();
        });
        c.zeige(kMarkup);
        ASSERT_TRUE(gezeigt);
        EXPECT_TRUE(text.contains(kMarkup)) << text.toStdString();
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_FALSE(rot) << "shown as markup";
    }
}

TEST(FormLoeschAbfrage, DesignAndDefaults)
{
    TFormLoeschAbfrage d;
    EXPECT_EQ(d.windowTitle(), " ");
    EXPECT_EQ(d.size(), QSize(698, 237));
    EXPECT_EQ(d.BitBtnJa->text(), "&Ja");
    EXPECT_EQ(d.BitBtnNein->text(), "&Nein");
    EXPECT_EQ(d.BitBtnJa->geometry(), QRect(216, 192, 120, 25));
    EXPECT_EQ(d.BitBtnNein->geometry(), QRect(366, 192, 120, 27));
    EXPECT_EQ(d.LLoeschAbfrage->geometry(), QRect(72, 67, 577, 49));
    // Tab leads from Ja straight to Nein.
    EXPECT_EQ(d.BitBtnJa->nextInFocusChain(), d.BitBtnNein);
}

TEST(FormLoeschAbfrage, QuestionWiderThan527PixelsMovesUp)
{
    // One pixel decides: 527 stays at 67, 528 moves up to 62. Limit and offset differ from those
    // of the message dialog.
    for (const auto& [width, top] : {std::pair{527, 67}, std::pair{528, 62}}) {
        const QString text = textOfWidth(width);
        ASSERT_EQ(messTextBreite(text), width);
        TFormLoeschAbfrage d;
        d.LLoeschAbfrage->setText(text);
        run<TFormLoeschAbfrage>(d, [&](TFormLoeschAbfrage& dlg) {
            EXPECT_EQ(dlg.LLoeschAbfrage->y(), top) << width;
            dlg.done(0);
        });
    }
}

TEST(FormLoeschAbfrage, NoIsFocusedSoEnterAndEscAnswerNo)
{
    struct Case {
        const char* what;
        std::function<void(TFormLoeschAbfrage&)> act;
        int result;
    };
    // Esc answers No, whereas the close box gives Cancel. The letters J and N work without Alt
    // because the focus is on a button and not in a text field.
    const Case cases[] = {
        {"Enter", [](TFormLoeschAbfrage& d) { QTest::keyClick(d.focusWidget(), Qt::Key_Return); }, mr::No},
        {"Esc", [](TFormLoeschAbfrage& d) { QTest::keyClick(&d, Qt::Key_Escape); }, mr::No},
        {"J", [](TFormLoeschAbfrage& d) { QTest::keyClick(d.focusWidget(), Qt::Key_J); }, mr::Yes},
        {"Alt+J", [](TFormLoeschAbfrage& d) { QTest::keyClick(d.focusWidget(), Qt::Key_J, Qt::AltModifier); }, mr::Yes},
        {"N", [](TFormLoeschAbfrage& d) { QTest::keyClick(d.focusWidget(), Qt::Key_N); }, mr::No},
        {"Ja clicked", [](TFormLoeschAbfrage& d) { d.BitBtnJa->click(); }, mr::Yes},
        {"close box", [](TFormLoeschAbfrage& d) { d.close(); }, mr::Cancel},
    };
    for (const Case& c : cases) {
        TFormLoeschAbfrage d;
        d.LLoeschAbfrage->setText("Wollen Sie?");
        const int r = run<TFormLoeschAbfrage>(d, [&](TFormLoeschAbfrage& dlg) {
            EXPECT_EQ(dlg.focusWidget(), dlg.BitBtnNein) << c.what;
            c.act(dlg);
        });
        EXPECT_EQ(r, c.result) << c.what;
    }
}

TEST(ScrollDBGrid, KeepsTheVerticalBarWhenEveryRowFits)
{
    // The grid has no data, so there is nothing to scroll and the vertical bar is there only
    // because it was asked for. show() is needed because a child of a hidden widget does not count
    // as visible.
    TScrollDBGrid g;
    g.SetAlwaysShowVScroll(true);
    g.resize(300, 400);
    g.show();
    EXPECT_TRUE(g.AlwaysShowVScroll());
    EXPECT_TRUE(g.verticalScrollBar()->isVisible());
    EXPECT_FALSE(g.horizontalScrollBar()->isVisible());
}

} // namespace
