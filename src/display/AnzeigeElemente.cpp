/*
 * Implements the scoreboard's display widgets, which keep their geometry in step with their
 * content. The label sends caption, font height and auto-size changes through anpassen(), which
 * measures the text and resizes the widget only while auto-size is on. The picture and the bar
 * store their image or colour, request a repaint and draw it in paintEvent. Callers that want
 * fixed label bounds have to switch auto-size off before they place the label.
 */
#include "AnzeigeElemente.h"

#include <QFontMetrics>
#include <QPainter>

#include "DelphiConvert.h"

TAnzeigeLabel::TAnzeigeLabel(const QString& name, QWidget* parent, bool transparent) : QLabel(parent)
{
    setObjectName(name);
    setTextFormat(Qt::PlainText); // team names are never markup
    setAutoFillBackground(!transparent);
    QFont f(QStringLiteral("Arial Narrow"));
    f.setBold(true);
    setFont(f);
    // Comes after the family and weight are set, because a positive height is converted to pixels
    // from that font's metrics.
    setSchriftHoehe(20);
    setAusrichtung(Qt::AlignLeft);
}

void TAnzeigeLabel::setCaption(const QString& caption)
{
    setText(caption);
    anpassen();
}

void TAnzeigeLabel::setAutoSize(bool on)
{
    m_autoSize = on;
    anpassen();
}

void TAnzeigeLabel::setAusrichtung(Qt::Alignment horizontal)
{
    // Vertical bits are dropped, so anpassen() can compare the stored value with Qt::AlignRight
    // directly.
    m_ausrichtung = horizontal & Qt::AlignHorizontal_Mask;
    setAlignment(m_ausrichtung | Qt::AlignTop);
}

void TAnzeigeLabel::setSchriftHoehe(int height)
{
    m_hoehe = height;
    QFont f = font();
    delphi::setzeSchriftHoehe(f, height);
    // Every redraw places the labels again; an unchanged font costs no new layout.
    if (f != font())
        setFont(f);
    anpassen();
}

int TAnzeigeLabel::SchriftGroesse() const { return delphi::groesseAusHoehe(font(), m_hoehe); }

void TAnzeigeLabel::setSchriftGroesse(int points) { setSchriftHoehe(delphi::hoeheAusGroesse(points)); }

void TAnzeigeLabel::setSchriftFarbe(const QColor& colour)
{
    // A matching colour may only be inherited from the parent, so the label must also own a
    // palette before the call can be skipped.
    if (SchriftFarbe() == colour && testAttribute(Qt::WA_SetPalette))
        return;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
}

QColor TAnzeigeLabel::SchriftFarbe() const { return palette().color(QPalette::WindowText); }

void TAnzeigeLabel::anpassen()
{
    if (!m_autoSize)
        return;
    const QFontMetrics fm(font());
    // An empty caption is measured as one blank, so the label never collapses.
    const QString t = text().isEmpty() ? QStringLiteral(" ") : text();
    const int w = fm.horizontalAdvance(t);
    const int h = fm.height();
    // A right-justified label keeps its right edge while it grows or shrinks.
    const int x = m_ausrichtung == Qt::AlignRight ? this->x() + width() - w : this->x();
    // A right-justified label at x 100 with width 50 that now needs 80 moves to x 70, and its
    // right edge stays at 150.
    setGeometry(x, y(), w, h);
}

TAnzeigeBild::TAnzeigeBild(const QString& name, QWidget* parent, bool stretch) : QWidget(parent), m_stretch(stretch)
{
    setObjectName(name);
}

void TAnzeigeBild::setBild(const QImage& image, const QByteArray& quelle)
{
    // This overload clears m_quelle, so the source is stored after it.
    setBild(image);
    m_quelle = quelle;
}

void TAnzeigeBild::setBild(const QImage& image)
{
    m_quelle.clear();
    m_bild = image;
    if (!m_stretch && !m_bild.isNull())
        resize(m_bild.size());
    update();
}

void TAnzeigeBild::setzeGrenzen(int left, int top, int width, int height)
{
    // Without a picture there is no natural size, so the given width and height apply.
    if (!m_stretch && !m_bild.isNull())
        setGeometry(left, top, m_bild.width(), m_bild.height());
    else
        setGeometry(left, top, width, height);
}

void TAnzeigeBild::paintEvent(QPaintEvent*)
{
    if (m_bild.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_stretch)
        p.drawImage(rect(), m_bild);
    else
        p.drawImage(0, 0, m_bild);
}

TAnzeigeBalken::TAnzeigeBalken(const QString& name, QWidget* parent, const QColor& colour)
    : QWidget(parent), m_farbe(colour)
{
    setObjectName(name);
}

void TAnzeigeBalken::setFarbe(const QColor& colour)
{
    m_farbe = colour;
    update();
}

void TAnzeigeBalken::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_farbe);
}
