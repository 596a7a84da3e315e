/*
 * Starts an Xvfb process, reads its display number from its standard output, and talks to it over
 * one xcb connection that the window, key and pixel methods share. The constructor fills either
 * m_display or m_fehler. beobachten() opens the connection; rechteck(), taste() and pixel() call
 * it when there is none yet, while warteAufFenster() returns 0 without one. Pixel reads go through
 * a shared memory segment kept between calls, or through a plain image request where that cannot
 * be had.
 */
#include "XServer.h"

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <cstdlib>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

XServer::XServer(const QString& bildschirm)
{
    // A loaded machine can take long to bring it up: waited for against the clock, ending early
    // when it exits. Blocking waits: usable before the application object exists.
    const QDeadlineTimer frist(kFristMs);
    // With -displayfd 1 the server picks a free display itself and writes its number as a line to
    // standard output, which the loop below waits for.
    m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"), bildschirm});
    if (!m_xvfb.waitForStarted(int(frist.remainingTime()))) {
        m_fehler = QStringLiteral("Xvfb did not start: %1").arg(m_xvfb.errorString());
        return;
    }
    // A read can bring only part of a line, so the loop asks for a whole one. The line is looked
    // at before the state afterwards, so a number still counts if the server has exited since.
    while (!m_xvfb.canReadLine() && m_xvfb.state() == QProcess::Running && !frist.hasExpired())
        m_xvfb.waitForReadyRead(int(frist.remainingTime()));
    if (m_xvfb.canReadLine()) {
        const QByteArray zeile = m_xvfb.readLine().trimmed();
        bool ok = false;
        const int n = zeile.toInt(&ok);
        if (ok)
            m_display = QStringLiteral(":%1").arg(n);
        else
            m_fehler = QStringLiteral("Xvfb gave \"%1\" instead of a display number").arg(QString::fromLatin1(zeile));
    } else if (m_xvfb.state() != QProcess::Running) {
        // Its last words name the cause; the usage text or backtrace before them does not.
        QString grund;
        // Each line with text replaces the one before, so the last one stays: "(EE) no screens" is
        // kept as "no screens", and a bare "(EE)" is skipped.
        for (const QByteArray& z : m_xvfb.readAllStandardError().split('\n'))
            if (const QByteArray t = z.startsWith("(EE)") ? z.mid(4).trimmed() : z.trimmed(); !t.isEmpty())
                grund = QString::fromLocal8Bit(t);
        m_fehler = QStringLiteral("Xvfb exited %1 before it gave a display number: %2")
                       .arg(m_xvfb.exitStatus() == QProcess::CrashExit ? QStringLiteral("by a signal")
                                                                       : QStringLiteral("with code %1").arg(m_xvfb.exitCode()),
                            grund);
    } else {
        m_fehler = QStringLiteral("Xvfb gave no display number within %1 s").arg(kFristMs / 1000);
    }
}

XServer::~XServer()
{
    // The segment goes first because its detach request needs the open connection, and the
    // connection is closed before its server is killed.
    geteiltenSpeicherLoesen();
    if (m_xcb)
        xcb_disconnect(m_xcb);
    m_xvfb.kill();
    m_xvfb.waitForFinished(5000);
}

QProcessEnvironment XServer::umgebung() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    // Replaces an inherited choice such as offscreen, which would keep a Qt program off this
    // display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

QStringList XServer::fensterNamen() const
{
    QProcess p;
    p.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), m_display, QStringLiteral("-root"), QStringLiteral("-tree")});
    p.waitForFinished(5000);
    QStringList namen;
    // Matches lines like 0x200001 "Main": ( and captures Main. The capture is greedy, so a title
    // with quotes in it stays whole; windows without a name do not match.
    static const QRegularExpression zeile(QStringLiteral("^\\s*0x[0-9a-f]+ \"(.*)\": \\("));
    for (const QString& z : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (const QRegularExpressionMatch m = zeile.match(z); m.hasMatch())
            namen << m.captured(1);
    return namen;
}

// Must run before the window in question is mapped: a map event that is already waiting is thrown
// away here, and warteAufFenster() would not find that window.
void XServer::beobachten()
{
    if (!m_xcb) {
        m_xcb = xcb_connect(m_display.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(m_xcb))
            return;
        xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data;
        // On the root this mask reports changes to its direct children, so only top-level windows
        // raise events here.
        const uint32_t maske = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_xcb, s->root, XCB_CW_EVENT_MASK, &maske);
        // xcb only queues requests; unsent, the mask would not yet be in force when a window
        // appears.
        xcb_flush(m_xcb);
    }
    // What arrived before is of no interest.
    while (xcb_generic_event_t* e = xcb_poll_for_event(m_xcb))
        std::free(e);
}

QString XServer::fensterName(unsigned fenster)
{
    // The length counts units of 4 bytes, so up to 4096 bytes of the name are read. A window that
    // is already gone gives no reply and so an empty name.
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        m_xcb, xcb_get_property(m_xcb, 0, fenster, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    if (!r)
        return {};
    const QString name = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    std::free(r);
    return name;
}

qint64 XServer::warteAufFenster(const QString& name, int timeoutMs, unsigned* fenster)
{
    if (!m_xcb || xcb_connection_has_error(m_xcb))
        return 0;
    const qint64 ende = jetztNs() + qint64(timeoutMs) * 1000000;
    for (;;) {
        // The queue is emptied before each poll: xcb may have read events from the socket while
        // fensterName() waited for its reply, and the poll would not wake for those.
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_xcb)) {
            // Taken before fensterName() asks the server, so that round trip does not count
            // towards the arrival time.
            const qint64 t = jetztNs();
            // The top bit only marks events sent by another client; it is masked off so that those
            // match too.
            const bool gezeigt = (e->response_type & 0x7f) == XCB_MAP_NOTIFY;
            const xcb_window_t w = gezeigt ? reinterpret_cast<xcb_map_notify_event_t*>(e)->window : 0;
            std::free(e);
            if (gezeigt && fensterName(w) == name) {
                if (fenster)
                    *fenster = w;
                return t;
            }
        }
        // Rounded down to whole milliseconds: 1,999,999 ns leave 1 ms to poll, and anything under
        // 1 ms counts as time up.
        const qint64 rest = (ende - jetztNs()) / 1000000;
        if (rest <= 0)
            return 0;
        pollfd p{xcb_get_file_descriptor(m_xcb), POLLIN, 0};
        ::poll(&p, 1, int(rest));
    }
}

QRect XServer::rechteck(unsigned fenster)
{
    if (!m_xcb)
        beobachten();
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(m_xcb, xcb_get_geometry(m_xcb, fenster), nullptr);
    if (!g)
        return {};
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data;
    // The geometry reply gives a position relative to the parent, so the window's own origin is
    // translated to the root instead. A window destroyed between the two requests gives an empty
    // rectangle.
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(m_xcb, xcb_translate_coordinates(m_xcb, fenster, s->root, 0, 0), nullptr);
    const QRect r = t ? QRect(t->dst_x, t->dst_y, g->width, g->height) : QRect();
    std::free(t);
    std::free(g);
    return r;
}

void XServer::taste(unsigned fenster, unsigned keysym)
{
    if (!m_xcb)
        beobachten();
    // The key code the server's keyboard map gives the symbol.
    const xcb_setup_t* setup = xcb_get_setup(m_xcb);
    const int erster = setup->min_keycode, anzahl = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* m = xcb_get_keyboard_mapping_reply(
        m_xcb, xcb_get_keyboard_mapping(m_xcb, xcb_keycode_t(erster), uint8_t(anzahl)), nullptr);
    if (!m)
        return;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(m);
    xcb_keycode_t code = 0;
    // The table holds keysyms_per_keycode entries for each key: with 7 per key and a first code of
    // 8, index 200 belongs to code 8 + 200 / 7 = 36. The first match wins, and its column is not
    // kept.
    for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(m) && !code; ++i)
        if (syms[i] == keysym)
            code = xcb_keycode_t(erster + i / m->keysyms_per_keycode);
    std::free(m);
    // 0 is no valid key code, so it marks a symbol that no key carries; nothing is sent then.
    if (!code)
        return;
    xcb_screen_t* s = xcb_setup_roots_iterator(setup).data;
    for (const uint8_t art : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
        // Press and release events share one layout, so this struct serves for both.
        xcb_key_press_event_t e{};
        e.response_type = art;
        e.detail = code;
        e.time = XCB_CURRENT_TIME;
        e.root = s->root;
        e.event = fenster;
        e.child = XCB_NONE;
        e.same_screen = 1;
        const uint32_t maske = art == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
        xcb_send_event(m_xcb, 0, fenster, maske, reinterpret_cast<const char*>(&e));
    }
    xcb_flush(m_xcb);
}

bool XServer::geteilterSpeicher(size_t bytes)
{
    // The server is asked once. A later failure to make or attach a segment also clears m_shmDa,
    // so pixel() then stays with the plain request.
    if (!m_shmGeprueft) {
        m_shmGeprueft = true;
        xcb_shm_query_version_reply_t* v = xcb_shm_query_version_reply(m_xcb, xcb_shm_query_version(m_xcb), nullptr);
        m_shmDa = v != nullptr;
        std::free(v);
    }
    if (!m_shmDa)
        return false;
    // The segment is replaced only by a larger one: after 800x600 (1,920,000 bytes), a read of
    // 100x100 uses the same memory.
    if (m_shmSegment && m_shmGroesse >= bytes)
        return true;
    geteiltenSpeicherLoesen();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return m_shmDa = false;
    void* adresse = shmat(id, nullptr, SHM_RDONLY);
    const xcb_shm_seg_t segment = xcb_generate_id(m_xcb);
    // The check waits for the server's answer, so both sides are attached before the segment is
    // marked for removal below.
    xcb_generic_error_t* fehler =
        adresse == reinterpret_cast<void*>(-1) ? nullptr : xcb_request_check(m_xcb, xcb_shm_attach_checked(m_xcb, segment, uint32_t(id), 0));
    // Gone with the last detach, also when this process ends without one.
    shmctl(id, IPC_RMID, nullptr);
    if (adresse == reinterpret_cast<void*>(-1) || fehler) {
        std::free(fehler);
        if (adresse != reinterpret_cast<void*>(-1))
            shmdt(adresse);
        return m_shmDa = false;
    }
    m_shmSegment = segment;
    m_shmAdresse = adresse;
    m_shmGroesse = bytes;
    return true;
}

void XServer::geteiltenSpeicherLoesen()
{
    if (!m_shmSegment)
        return;
    xcb_shm_detach(m_xcb, m_shmSegment);
    // Sends the queued detach now, so the server lets go of the old segment too.
    xcb_flush(m_xcb);
    shmdt(m_shmAdresse);
    m_shmSegment = 0;
    m_shmAdresse = nullptr;
    m_shmGroesse = 0;
}

QByteArray XServer::pixel(const QRect& r)
{
    if (!m_xcb)
        beobachten();
    xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data;
    // The size assumes 4 bytes a pixel, as at depth 24: 1280x1024 takes 5,242,880 bytes. Other
    // depths use the plain request.
    if (s->root_depth == 24 && geteilterSpeicher(size_t(r.width()) * size_t(r.height()) * 4)) {
        xcb_shm_get_image_reply_t* bild = xcb_shm_get_image_reply(
            m_xcb,
            xcb_shm_get_image(m_xcb, s->root, int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()), uint16_t(r.height()), ~0u,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, m_shmSegment, 0),
            nullptr);
        // A rectangle that reaches beyond the root window is an error to the server, so no image
        // comes and the result is empty.
        if (!bild)
            return {};
        // Copied out, since the next call overwrites the segment; bild->size is used because the
        // segment may be larger than this image.
        const QByteArray b(static_cast<const char*>(m_shmAdresse), qsizetype(bild->size));
        std::free(bild);
        return b;
    }
    xcb_get_image_reply_t* bild = xcb_get_image_reply(
        m_xcb,
        xcb_get_image(m_xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, s->root, int16_t(r.x()), int16_t(r.y()), uint16_t(r.width()),
                      uint16_t(r.height()), ~0u),
        nullptr);
    if (!bild)
        return {};
    QByteArray b(reinterpret_cast<const char*>(xcb_get_image_data(bild)), xcb_get_image_data_length(bild));
    std::free(bild);
    return b;
}
