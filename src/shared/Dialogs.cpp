/*
 * Builds the parts the dialogs share, such as fonts, an icon panel, buttons, menu entries and a
 * plain message box, along with two guards that work by object lifetime. EingabeSperre puts an
 * event filter on the application that drops input meant for one window. Sanduhr pushes a wait
 * cursor when created and pops it when destroyed. Both effects last exactly as long as the object,
 * so a guard belongs in the scope of the operation it covers.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QIcon>
#include <QMessageBox>
#include <QStyle>

QString uiFontFamily()
{
    // Looked up once and kept for the process, so the application object must exist before the
    // first call. The order of the names is the preference: "DejaVu Sans" is taken only when
    // "Segoe UI" is not installed, and the application font's family only when both are missing.
    static const QString family = [] {
        const QStringList fams = QFontDatabase::families();
        for (const char* f : {"Segoe UI", "DejaVu Sans"})
            if (fams.contains(QString::fromLatin1(f)))
                return QString::fromLatin1(f);
        return QApplication::font().family();
    }();
    return family;
}

QFont uiFont(int pixelSize, bool bold)
{
    QFont f(uiFontFamily());
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

int messTextBreite(const QString& text)
{
    // 11 point at 96 dots per inch is a character cell of 15 pixels.
    return QFontMetrics(uiFont(15)).horizontalAdvance(text);
}

QFrame* makeDialogPanel(QWidget* parent, QRect geometry)
{
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(geometry);
    auto* icon = new QLabel(panel);
    icon->setGeometry(24, 56, 48, 48);
    QIcon ic = QApplication::windowIcon();
    if (ic.isNull())
        ic = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    icon->setPixmap(ic.pixmap(48, 48));
    return panel;
}

void ZeigeMeldung(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("Meldung"));
    box.setTextFormat(Qt::PlainText); // the text may come from the database or a file
    box.exec();
}

namespace {

class Eingabefilter : public QObject {
public:
    explicit Eingabefilter(QWidget* fenster) : m_fenster(fenster) {}

    bool eventFilter(QObject* ziel, QEvent* e) override
    {
        // The filter sits on the application and so sees events for other windows too. A dialog
        // opened over the locked window is its own window() and keeps its input, while a child
        // field of the locked window is caught.
        if (!ziel->isWidgetType() || static_cast<QWidget*>(ziel)->window() != m_fenster)
            return false;
        switch (e->type()) {
        case QEvent::Close:
            // Accepted, the dropped event would still let the window close.
            e->ignore();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            // True ends the delivery: neither the widget nor its handlers get the event.
            return true;
        default:
            return false;
        }
    }

private:
    const QWidget* m_fenster;
};

} // namespace

EingabeSperre::EingabeSperre(QWidget* fenster) : m_filter(std::make_unique<Eingabefilter>(fenster->window()))
{
    // On the application, not the window: input goes to the child under the mouse or with the focus.
    qApp->installEventFilter(m_filter.get());
}

EingabeSperre::~EingabeSperre()
{
    // qApp is null once the application object is gone; a guard that outlives it has nothing left
    // to remove.
    if (qApp)
        qApp->removeEventFilter(m_filter.get());
}

Sanduhr::Sanduhr() { QApplication::setOverrideCursor(Qt::WaitCursor); }

// Override cursors form a stack, so with nested objects the wait cursor stays until the outermost
// one is destroyed.
Sanduhr::~Sanduhr() { QApplication::restoreOverrideCursor(); }

QAction* menuEintrag(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty())
        a->setShortcut(key);
    return a;
}

QFont arial(int pixelSize, bool bold)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

QPushButton* knopf(QWidget* parent, const char* name, const QString& caption, QRect geometry)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    return b;
}

void tooltipHintergrund(QWidget* w)
{
    QPalette pal = w->palette();
    // Only Base changes, the background role of text fields and item views; the other palette
    // colours stay as they were.
    pal.setColor(QPalette::Base, pal.color(QPalette::ToolTipBase));
    w->setPalette(pal);
}
