/*
 * Asks for a clock time in minutes and seconds and accepts it only up to the length of a half.
 * Each number sits in an edit with a pair of arrows bound to it: arrows write into the edit, and
 * typing moves the arrows' position if the number is in range. The caller sets both positions
 * before showing the dialog and reads them back after OK. The minutes' upper limit is not known at
 * construction and is taken from the data module each time the dialog is shown.
 */
#include "FormSpielKorrekturen.h"

#include <QPalette>
#include <QRegularExpressionValidator>

#include "Dialogs.h"
#include "DMQuendal.h"
#include "FormFehler.h"

// A QPointer turns null by itself when the dialog is destroyed, so nobody has to reset it.
QPointer<TFormspielkorrekturen> Formspielkorrekturen;

namespace {

// Minutes per half of the competition, as the data module last read them.
int spielzeit()
{
    // Without a data module or a numeric value the result is 0, and then the dialog accepts
    // nothing but 0:00.
    return DMQuendal ? DMQuendal->IBQSpielzeit->Field(QStringLiteral("SPIELZEIT")).toInt() : 0;
}

QLineEdit* zahlenFeld(QWidget* parent, const char* name, int stellen, QRect geo)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(geo);
    // The limit applies to typing only; the arrows may write a longer number.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,%1}").arg(stellen)), e));
    tooltipHintergrund(e);
    // Has to match the position 1 passed to TUpDown, whose constructor does not write into the
    // edit.
    e->setText(QStringLiteral("1"));
    return e;
}

} // namespace

TUpDown::TUpDown(QLineEdit* Associate, int Min, int Max, int Position, QWidget* parent)
    : QWidget(parent), m_edit(Associate), m_min(Min), m_max(Max), m_position(Position)
{
    // The edit must already have its geometry. For the minutes (x 128, width 64) right() is 191,
    // so the arrows start at 192; a height of 23 is split into 11 and 12.
    const QRect e = Associate->geometry();
    setGeometry(e.right() + 1, e.top(), 17, e.height());
    Hoch = new QToolButton(this);
    Hoch->setArrowType(Qt::UpArrow);
    Hoch->setGeometry(0, 0, 17, e.height() / 2);
    Hoch->setAutoRepeat(true);
    Runter = new QToolButton(this);
    Runter->setArrowType(Qt::DownArrow);
    Runter->setGeometry(0, e.height() / 2, 17, e.height() - e.height() / 2);
    Runter->setAutoRepeat(true);
    connect(Hoch, &QToolButton::clicked, this, [this] { SetPosition(m_position + 1); });
    connect(Runter, &QToolButton::clicked, this, [this] { SetPosition(m_position - 1); });
    connect(m_edit, &QLineEdit::textChanged, this, &TUpDown::textGeaendert);
}

void TUpDown::SetRange(int Min, int Max)
{
    m_min = Min;
    m_max = Max;
    // Applying the old position again pulls it into the new range: 8 becomes 7 under 0 to 7, in
    // the edit too.
    SetPosition(m_position);
}

void TUpDown::SetPosition(int Value)
{
    // The position is set before the text, so textGeaendert, called from within setText, finds the
    // same number and changes nothing.
    m_position = qBound(m_min, Value, m_max);
    const QString t = QString::number(m_position);
    if (m_edit->text() != t)
        m_edit->setText(t);
}

void TUpDown::textGeaendert(const QString& text)
{
    bool ok = false;
    // Empty or half-typed text fails the conversion and leaves the last valid position in place.
    const int v = text.trimmed().toInt(&ok);
    if (ok && v >= m_min && v <= m_max)
        m_position = v;
}

TFormspielkorrekturen::TFormspielkorrekturen(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Formspielkorrekturen"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(528, 182);
    setFont(uiFont(13));

    Label1 = new QLabel(QStringLiteral("Minuten:"), this);
    Label1->setGeometry(48, 52, 80, 21);
    EMinuten = zahlenFeld(this, "EMinuten", 1, QRect(128, 48, 64, 23));
    // The 1000 is provisional; FormActivate replaces it with the period length.
    UpDownMinuten = new TUpDown(EMinuten, 0, 1000, 1, this);
    UpDownMinuten->setObjectName(QStringLiteral("UpDownMinuten"));

    Label2 = new QLabel(QStringLiteral("Sekunden:"), this);
    Label2->setGeometry(280, 52, 80, 21);
    ESekunden = zahlenFeld(this, "ESekunden", 2, QRect(360, 48, 64, 23));
    UpDownSekunden = new TUpDown(ESekunden, 0, 59, 1, this);
    UpDownSekunden->setObjectName(QStringLiteral("UpDownSekunden"));

    BitBtnOK = knopf(this, "BitBtnOK", QStringLiteral("OK"), QRect(64, 136, 120, 25));
    BitBtnOK->setDefault(true);
    BitBtnAbbrechen = knopf(this, "BitBtnAbbrechen", QStringLiteral("Abbrechen"), QRect(204, 136, 120, 25));
    BitBtnHilfe = knopf(this, "BitBtnHilfe", QStringLiteral("Hilfe"), QRect(344, 136, 120, 25));
    connect(BitBtnOK, &QPushButton::clicked, this, &TFormspielkorrekturen::BitBtnOKClick);
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, [this] { done(mr::Cancel); });
}

void TFormspielkorrekturen::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormActivate();
}

void TFormspielkorrekturen::FormActivate()
{
    // Runs after the caller has set the position, so minutes above the period length are cut down
    // here.
    UpDownMinuten->SetRange(0, spielzeit());
    update();
}

void TFormspielkorrekturen::BitBtnOKClick()
{
    const QString caption = QStringLiteral("Spielzeit Meldung");
    const QString m = EMinuten->text().trimmed();
    const QString s = ESekunden->text().trimmed();
    if (m.isEmpty()) {
        TFormFehler::zeige(this, caption, QStringLiteral("Minuten sind NICHT korrekt!!!"));
        return;
    }
    if (s.isEmpty()) {
        TFormFehler::zeige(this, caption, QStringLiteral("Sekunden sind NICHT korrekt!!!"));
        return;
    }
    const int minuten = m.toInt();
    const int sekunden = s.toInt();
    const int max = spielzeit();
    // With a period of 7 minutes, 6:59 and 7:00 pass and 7:01 is refused.
    if (minuten < max || (minuten == max && sekunden <= 0)) {
        done(mr::Ok);
        return;
    }
    TFormFehler::zeige(this, caption, QStringLiteral("Spielzeit überschreitet das Maximum!!!"));
}
