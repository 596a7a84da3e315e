#pragma once
#include <QColor>
#include <QImage>
#include <QWidget>

// True when the widget, drawn as it stands, shows anything red: a competition name sent as
// markup with a red colour would.
inline bool zeigtRot(QWidget* w)
{
    const QImage img = w->grab().toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                return true;
        }
    return false;
}

// Pixels of the widget, drawn as it stands, that are dark: the text the widget shows in black.
inline int dunklePixel(QWidget* w)
{
    const QImage img = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qGray(img.pixel(x, y)) < 80;
    return n;
}
