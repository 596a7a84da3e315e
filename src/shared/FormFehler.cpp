/*
 * Shows a message in a dialog of fixed size with one button, whose kind decides both its caption
 * and the modal result. zeige() builds the dialog on the stack, sets caption, text, colour and
 * kind, and runs it modally. Showing it triggers FormActivate(), which places the text and gives
 * the button the focus, so the text must be set before exec(). Button, Esc and window close all
 * end in done() with an mr value.
 */
#include "FormFehler.h"

#include <QKeyEvent>
#include <QPalette>

#include "Dialogs.h"

QPointer<TFormFehler> FormFehler;

TFormFehler::TFormFehler(QWidget* owner, bool einzeilig) : QDialog(owner), m_einzeilig(einzeilig)
{
    setWindowTitle(QStringLiteral("Fehler-Meldung"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(698, 234);
    setFont(uiFont(13));
    QFrame* panel = makeDialogPanel(this, QRect(24, 16, 649, 163));

    LFehler = new QLabel(panel);
    LFehler->setObjectName(QStringLiteral("LFehler"));
    // The display program's variant holds one line only.
    LFehler->setGeometry(72, 67, 569, einzeilig ? 20 : 52);
    LFehler->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LFehler->setWordWrap(true);
    // Messages carry names and texts from the database and from files: never markup.
    LFehler->setTextFormat(Qt::PlainText);
    LFehler->setFont(uiFont(15, true));
    QPalette pal = LFehler->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    LFehler->setPalette(pal);

    BitBtnAbbrechen = knopf(this, "BitBtnAbbrechen", QString(), {290, 192, 120, 27});
    connect(BitBtnAbbrechen, &QPushButton::clicked, this,
            [this] { done(m_kind == ButtonKind::Ok ? mr::Ok : mr::Cancel); });
    setButtonKind(ButtonKind::Cancel);
}

void TFormFehler::setButtonKind(ButtonKind kind)
{
    m_kind = kind;
    BitBtnAbbrechen->setText(kind == ButtonKind::Ok ? QStringLiteral("OK") : QStringLiteral("Abbrechen"));
    BitBtnAbbrechen->setDefault(kind == ButtonKind::Ok);
    // Set for both kinds: a focused button with autoDefault answers Enter even when, as with
    // Cancel, it is not the default button.
    BitBtnAbbrechen->setAutoDefault(true);
}

void TFormFehler::FormActivate()
{
    // The one-line variant does not measure: its label stays at the design top.
    if (!m_einzeilig) {
        // Text wider than 548 pixels counts as two lines and starts higher: a width of 600 puts
        // the label at 60, one of 500 at 67.
        const bool zweiZeilen = messTextBreite(LFehler->text()) > 548;
        LFehler->move(LFehler->x(), zweiZeilen ? 60 : 67);
    }
    update();
    BitBtnAbbrechen->setFocus();
}

void TFormFehler::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormActivate();
}

void TFormFehler::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // Esc only presses a Cancel button.
        if (m_kind == ButtonKind::Cancel)
            done(mr::Cancel);
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// QDialog's close handling calls this, so the title bar's close button gives mr::Cancel even when
// the dialog's button says OK.
void TFormFehler::reject() { done(mr::Cancel); }

int TFormFehler::zeige(QWidget* owner, const QString& caption, const QString& text, ButtonKind kind, bool rot)
{
    TFormFehler dlg(owner);
    // The dialog lives on the stack; the global pointer is set for the modal run and cleared
    // before the object goes.
    FormFehler = &dlg;
    dlg.setWindowTitle(caption);
    dlg.LFehler->setText(text);
    if (rot) {
        QPalette pal = dlg.LFehler->palette();
        pal.setColor(QPalette::WindowText, Qt::red);
        dlg.LFehler->setPalette(pal);
    }
    dlg.setButtonKind(kind);
    const int r = dlg.exec();
    FormFehler = nullptr;
    return r;
}
