#pragma once
// The three kinds of display element on the scoreboard: a label whose font height follows the
// Windows convention and that can size itself to its caption, a picture and a coloured bar.
#include <QImage>
#include <QLabel>
#include <QWidget>

class TAnzeigeLabel final : public QLabel {
    Q_OBJECT
public:
    // Transparent labels let the window show through; the others paint the window colour.
    TAnzeigeLabel(const QString& name, QWidget* parent, bool transparent);

    void setCaption(const QString& caption);
    QString Caption() const { return text(); }

    // On: the label takes the size of its caption whenever caption or font change.
    void setAutoSize(bool on);
    bool AutoSize() const { return m_autoSize; }

    // Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight.
    void setAusrichtung(Qt::Alignment horizontal);
    Qt::Alignment Ausrichtung() const { return m_ausrichtung; }

    // Windows font height (negative: character height, positive: cell height).
    void setSchriftHoehe(int height);
    int SchriftHoehe() const { return m_hoehe; }
    // Font size in points, derived from and setting the Windows height.
    int SchriftGroesse() const;
    void setSchriftGroesse(int points);

    void setSchriftFarbe(const QColor& colour);
    QColor SchriftFarbe() const;

private:
    void anpassen();

    bool m_autoSize = true;
    Qt::Alignment m_ausrichtung = Qt::AlignLeft;
    int m_hoehe = 20;
};

class TAnzeigeBild final : public QWidget {
    Q_OBJECT
public:
    // `stretch`: the picture fills the element; otherwise the element takes the picture's size.
    TAnzeigeBild(const QString& name, QWidget* parent, bool stretch);

    void setBild(const QImage& image);
    // The picture decoded from `quelle`; the same source again changes nothing.
    void setBild(const QImage& image, const QByteArray& quelle);
    const QImage& Bild() const { return m_bild; }
    const QByteArray& Quelle() const { return m_quelle; }
    bool Stretch() const { return m_stretch; }
    // Sets the bounds; an element without stretching keeps the size of its picture.
    void setzeGrenzen(int left, int top, int width, int height);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QImage m_bild;
    QByteArray m_quelle;
    bool m_stretch;
};

class TAnzeigeBalken final : public QWidget {
    Q_OBJECT
public:
    TAnzeigeBalken(const QString& name, QWidget* parent, const QColor& colour);

    void setFarbe(const QColor& colour);
    QColor Farbe() const { return m_farbe; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor m_farbe;
};
