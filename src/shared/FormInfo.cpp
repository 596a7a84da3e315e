/*
 * Shows an information dialog about the database server, the machine and the program. The
 * constructor lays out the labels and creates two queries, each with its own transaction. The
 * lines are filled when the dialog is shown: showEvent() calls FormActivate(), which runs
 * fuelleZeilen() under abgesichert(). The values come from the database info object, the two
 * queries and helper functions that ask the system for addresses, host name, screens and version.
 * An exception on the way is reported, and the lines not yet reached keep the text they had.
 */
#include "FormInfo.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QNetworkInterface>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QSysInfo>

#include <cerrno>
#include <system_error>
#include <unistd.h>

#include "Anwendungsfehler.h"
#include "Dialogs.h"
#include "Installation.h"
#include "VersionInfo.h"

QPointer<TFormInfo> FormInfo;

namespace {

QLabel* label(QWidget* parent, const char* name, QRect geo, int px)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText); // paths and the database's answers
    // Until the activation fills it, a line shows its design text, the control's name.
    l->setText(QString::fromLatin1(name));
    l->setGeometry(geo);
    l->setFont(uiFont(px));
    return l;
}

} // namespace

TFormInfo::TFormInfo(QWidget* owner, TIBDatabaseInfo* IBDBInfoVelmar, const QString& produktName)
    : QDialog(owner), m_info(IBDBInfoVelmar)
{
    setObjectName(QStringLiteral("FormInfo"));
    setWindowTitle(QStringLiteral("Info"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(538, 412);
    setFont(uiFont(13));

    Panel = new QFrame(this);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel->setGeometry(8, 8, 522, 356);

    ProgramIcon = new QLabel(Panel);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(16, 16, 48, 48);
    QIcon ic = QApplication::windowIcon();
    if (ic.isNull())
        ic = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
    ProgramIcon->setPixmap(ic.pixmap(48, 48));

    ProductName = label(Panel, "ProductName", QRect(80, 24, 160, 32), 24);
    ProductName->setText(produktName);
    Version = label(Panel, "Version", QRect(250, 24, 260, 32), 24);

    // One line every 16 pixels; two empty lines stand between the installation folder and the module.
    const int x = 16, w = 490, h = 16;
    // y moves on inside the calls below: LDatenbank sits at 96 and LInstallationsordner at 192.
    // The extra 32 then leaves the rows at 208 and 224 empty, so LModul lands at 240 and
    // LServerClientMapping at 256.
    int y = 96;
    LDatenbank = label(Panel, "LDatenbank", QRect(x, y, w, h), 13);
    LSpeicher = label(Panel, "LSpeicher", QRect(x, y += 16, w, h), 13);
    LWindows = label(Panel, "LWindows", QRect(x, y += 16, w, h), 13);
    LWindowsAufloesung = label(Panel, "LWindowsAufloesung", QRect(x, y += 16, w, h), 13);
    LIP = label(Panel, "LIP", QRect(x, y += 16, w, h), 13);
    LComputername = label(Panel, "LComputername", QRect(x, y += 16, w, h), 13);
    LInstallationsordner = label(Panel, "LInstallationsordner", QRect(x, y += 16, w, h), 13);
    y += 32;
    LModul = label(Panel, "LModul", QRect(x, y += 16, w, h), 13);
    LServerClientMapping = label(Panel, "LServerClientMapping", QRect(x, y += 16, w, h), 13);

    BitBtnAbbrechen = knopf(this, "BitBtnAbbrechen", QStringLiteral("OK"), {209, 376, 120, 27});
    BitBtnAbbrechen->setDefault(true);
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, [this] { done(mr::Ok); });

    // The info object is dereferenced already here, so a null pointer must not be passed in. It is
    // used again on each activation and has to exist as long as the dialog can be shown.
    TIBDatabase* db = m_info->Database;
    IBTrServerVersion = new TIBTransaction(db, this);
    IBTrServerVersion->setObjectName(QStringLiteral("IBTrServerVersion"));
    IBQServerVersion = new TIBQuery(db, IBTrServerVersion,
                                    QStringLiteral("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') Version\n"
                                                   "from rdb$database;"),
                                    this);
    IBQServerVersion->setObjectName(QStringLiteral("IBQServerVersion"));
    IBTrServerMode = new TIBTransaction(db, this);
    IBTrServerMode->setObjectName(QStringLiteral("IBTrServerMode"));
    IBQServerMode = new TIBQuery(db, IBTrServerMode,
                                 QStringLiteral("select rdb$config_value\n"
                                                "from RDB$CONFIG\n"
                                                "where rdb$config_name='ServerMode';"),
                                 this);
    IBQServerMode->setObjectName(QStringLiteral("IBQServerMode"));
}

void TFormInfo::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormActivate();
}

// Runs on each show. A std::exception from any of the sources ends the filling and appears as the
// general error message over this dialog, which itself stays open.
void TFormInfo::FormActivate() { abgesichert(this, [this] { fuelleZeilen(); }); }

void TFormInfo::fuelleZeilen()
{
    LServerClientMapping->setText(QStringLiteral("SQL-Dialect Server: ") + QString::number(m_info->DBSQLDialect()) +
                                  QStringLiteral("    Client: ") + QStringLiteral("    PageSize: ") +
                                  QString::number(m_info->PageSize()));

    // The query is read again before its field is taken, so each activation shows a new answer
    // from the server; the server mode below follows the same order.
    IBQServerVersion->reread();
    LDatenbank->setText(QStringLiteral("Firebirdversion: ") + IBQServerVersion->Field(QStringLiteral("Version")));

    // Whole-number division drops the remainder: 2500000 gives 2441.
    const qint64 kb = m_info->CurrentMemory() / 1024;
    IBQServerMode->reread();
    LSpeicher->setText(QStringLiteral("Datenbankspeicher: ") + QString::number(kb) + QStringLiteral(" KB - Servermode: ") +
                       IBQServerMode->Field(QStringLiteral("rdb$config_value")) + QStringLiteral(" - ODS: ") +
                       QString::number(m_info->ODSMajorVersion()) + QLatin1Char('.') +
                       QString::number(m_info->ODSMinorVersion()));

    QString ordner = Installationsordner();
    // Cuts trailing slashes, but the size check keeps the root folder: "/opt/demo//" becomes
    // "/opt/demo", while "/" stays "/" instead of turning into an empty text.
    while (ordner.size() > 1 && ordner.endsWith(QLatin1Char('/')))
        ordner.chop(1);
    LInstallationsordner->setText(QStringLiteral("Installationsordner: ") + ordner.toLower());

    LWindows->setText(QStringLiteral("Windows: ") + Betriebssystem());
    LWindowsAufloesung->setText(QStringLiteral("Bilschirmauflösung: ") + Bildschirmaufloesung());
    LIP->setText(QStringLiteral("IP-Adresse: ") + GetLocalIPs());
    LComputername->setText(QStringLiteral("Computername: ") + GetComputerName());
    LModul->setText(QStringLiteral("Modul: ") + QFileInfo(ProgramFile()).absoluteFilePath().toLower());
    Version->setText(QStringLiteral("Version ") + DateiVersion(ProgramFile()));
}

void TFormInfo::zeige(QWidget* owner, TIBDatabaseInfo* IBDBInfoVelmar, const QString& produktName)
{
    TFormInfo dlg(owner, IBDBInfoVelmar, produktName);
    // Set only for the modal run, since the dialog is a local object. The modal result is not
    // passed on, as there is just one way to answer.
    FormInfo = &dlg;
    dlg.exec();
    FormInfo = nullptr;
}

QString IPv4Liste(const QList<QHostAddress>& adressen)
{
    QStringList teile;
    for (const QHostAddress& a : adressen)
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            teile << a.toString();
    return teile.join(QStringLiteral(", "));
}

QString GetLocalIPs()
{
    // The interfaces themselves, not a name lookup: asking a name server would leave the machine.
    QList<QHostAddress> adressen;
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces()) {
        const auto f = nif.flags();
        // Interfaces that are down and the loopback interface are skipped whole. The check on each
        // address below is still needed for a loopback address that was assigned to another
        // interface.
        if (!f.testFlag(QNetworkInterface::IsUp) || f.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : nif.addressEntries())
            if (!e.ip().isLoopback())
                adressen << e.ip();
    }
    return IPv4Liste(adressen);
}

QString GetComputerName()
{
    // The buffer is zeroed and gethostname is told of one byte less, so a terminating zero remains
    // even when a name fills all 255 bytes. A failing call throws, which ends fuelleZeilen() at
    // this line of the dialog.
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0)
        throw std::system_error(errno, std::system_category(), "Der Computername kann nicht gelesen werden");
    return QString::fromLocal8Bit(buf);
}

QString Bildschirmaufloesung()
{
    // Grows to the rectangle around all screens, so the result is an extent and not a sum: two
    // screens of 1920 x 1080 side by side give 3840 x 1080, and one above the other 1920 x 2160.
    // The empty start rectangle adds nothing.
    QRect desktop;
    for (const QScreen* s : QGuiApplication::screens())
        desktop = desktop.united(s->geometry());
    const QScreen* primary = QGuiApplication::primaryScreen();
    // The logical density of the primary screen stands for the whole desktop, rounded to a whole
    // number; 96 is used when there is no primary screen.
    const int dpi = primary ? qRound(primary->logicalDotsPerInch()) : 96;
    return QStringLiteral("%1 x %2 - %3 DPI").arg(desktop.width()).arg(desktop.height()).arg(dpi);
}

QString Betriebssystem()
{
    // Judged by the architecture's name: "x86_64" and "arm64" contain "64", "i386" does not and is
    // reported as 32-bit.
    const bool bit64 = QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
    // The product name carries the version already.
    return QStringLiteral("%1 (Kernel %2, %3-bit Edition)")
        .arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion(), bit64 ? QStringLiteral("64") : QStringLiteral("32"));
}
