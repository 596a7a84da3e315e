/*
 * Lets the user choose the live-upload mode, edit the API address and try that address with an
 * HTTP request. Showing the dialog runs FormActivate, which re-reads the settings row through
 * DMQuendal and fills the controls from it. OK writes both values back with a single update
 * statement; Cancel writes nothing. The test button works on the text in the field, so an address
 * can be tried before it is stored.
 */
#include "FormOptionen.h"

#include <QApplication>
#include <QMessageBox>
#include <QShowEvent>
#include <QStyle>

#include "Anwendungsfehler.h"
#include "DMQuendal.h"
#include "Dialogs.h"
#include "FormFehler.h"
#include "Http.h"
#include "Installation.h"
#include "ProgramVersion.h"

TFormOptionen::TFormOptionen(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormOptionen"));
    setWindowTitle(QStringLiteral("Optionen"));
    setFixedSize(651, 392);
    setFont(uiFont(13));

    RGLiveUpload = new QGroupBox(QStringLiteral("Live Upload zu Pelk"), this);
    RGLiveUpload->setObjectName(QStringLiteral("RGLiveUpload"));
    RGLiveUpload->setGeometry(24, 24, 603, 81);
    RGLiveUploadItems = new QButtonGroup(this);
    const QString items[] = {QStringLiteral("Kein Upload"), QStringLiteral("Upload nach jedem Spiel"),
                             QStringLiteral("Upload nach jedem  Tor")};
    // The loop index is also the button's ID in the group, and ItemIndex returns that ID as the
    // LiveUpload value to store. Reordering the texts would therefore change the meaning of stored
    // values. The columns start at x = 16, 212 and 408; the last ends at 598, inside the 603
    // pixels of the box.
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(items[i], RGLiveUpload);
        r->setObjectName(QStringLiteral("RGLiveUpload%1").arg(i));
        // Three columns.
        r->setGeometry(16 + i * 196, 36, 190, 21);
        RGLiveUploadItems->addButton(r, i);
    }

    LAPILink = new QLabel(QStringLiteral("API-Link:"), this);
    LAPILink->setObjectName(QStringLiteral("LAPILink"));
    LAPILink->setGeometry(24, 136, 120, 17);

    EAPILink = new QLineEdit(this);
    EAPILink->setObjectName(QStringLiteral("EAPILink"));
    EAPILink->setGeometry(24, 156, 577, 23);
    EAPILink->setMaxLength(200);
    EAPILink->setFocusPolicy(Qt::ClickFocus); // skipped by the Tab key
    QPalette pal = EAPILink->palette();
    pal.setColor(QPalette::Base, QColor(0x00, 0x80, 0x80));
    EAPILink->setPalette(pal);
    EAPILink->setAutoFillBackground(true);
    LAPILink->setBuddy(EAPILink);

    SBAPITest = new QToolButton(this);
    SBAPITest->setObjectName(QStringLiteral("SBAPITest"));
    SBAPITest->setGeometry(601, 156, 26, 23);
    SBAPITest->setAutoRaise(true);
    SBAPITest->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));

    BitBtnOK = knopf(this, "BitBtnOK", QStringLiteral("OK"), {186, 344, 120, 27});
    // As the default button, OK also reacts to Enter while the address field has the focus, so
    // Enter stores the settings.
    BitBtnOK->setDefault(true);

    BitBtnAbbrechen = knopf(this, "BitBtnAbbrechen", QStringLiteral("Abbrechen"), {346, 344, 120, 27});

    // The dialog can be built while the data module is still missing, but showing it needs the
    // module, because FormActivate reads through DMQuendal.
    IBTrQuendalOptionenUpdate = new TIBTransaction(DMQuendal ? DMQuendal->IBDBVelmar : nullptr, this);
    IBTrQuendalOptionenUpdate->setObjectName(QStringLiteral("IBTrQuendalOptionenUpdate"));
    // There is no where clause: the statement sets both columns in the whole table, which is read
    // back as one settings row. The parameter names must match the keys that BitBtnOKClick passes.
    IBQQuendalOptionenUpdate = new TIBQuery(DMQuendal ? DMQuendal->IBDBVelmar : nullptr, IBTrQuendalOptionenUpdate,
                                            QStringLiteral("update quendal\n"
                                                           "set APILink=:APILink,\n"
                                                           "LiveUpload=:LiveUpload;"),
                                            this);
    IBQQuendalOptionenUpdate->setObjectName(QStringLiteral("IBQQuendalOptionenUpdate"));

    connect(BitBtnOK, &QPushButton::clicked, this, [this] { abgesichert(this, [this] { BitBtnOKClick(); }); });
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, &TFormOptionen::reject);
    connect(SBAPITest, &QToolButton::clicked, this, [this] { abgesichert(this, [this] { SBAPITestClick(); }); });
}

int TFormOptionen::ItemIndex() const { return RGLiveUploadItems->checkedId(); }

void TFormOptionen::SetItemIndex(int index)
{
    // An index without a button, such as -1 or 3, leaves the current choice as it is, so this
    // method cannot clear the selection.
    if (QAbstractButton* b = RGLiveUploadItems->button(index))
        b->setChecked(true);
}

void TFormOptionen::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Once per showing: a restore from the taskbar must not replace the typed address, which OK
    // would then store.
    if (e->spontaneous())
        return;
    // The controls are refilled at each showing by the program, so text typed before a Cancel is
    // gone the next time the dialog opens.
    abgesichert(this, [this] { FormActivate(); });
}

// Esc, the close box and the Abbrechen button all end here, and the caller gets mr::Cancel instead
// of Qt's own Rejected code.
void TFormOptionen::reject() { done(mr::Cancel); }

void TFormOptionen::FormActivate()
{
    // The main window also writes LIVEUPLOAD after its upload question, so values read earlier may
    // be out of date.
    DMQuendal->IBQQuendal->reread();
    // Mode "2" is not offered yet, so every value but "0" shows as upload after each match.
    const QString modus = DMQuendal->IBQQuendal->Field(QStringLiteral("LIVEUPLOAD"));
    // Stored "0" selects item 0; "1", "2" or an empty value selects item 1. If OK follows without
    // another choice, "1" is what gets written.
    SetItemIndex(modus == QLatin1String("0") ? 0 : 1);
    EAPILink->setText(DMQuendal->IBQQuendal->Field(QStringLiteral("APILINK")));
}

// Items 0 and 1 are stored and close the dialog with mr::Ok. Item 2 brings the message, is stored
// as well, and the dialog stays open. The write comes before done, so an exception from it would
// also keep the dialog open.
void TFormOptionen::BitBtnOKClick()
{
    int ergebnis = mr::Ok;
    if (ItemIndex() == 2) {
        ergebnis = mr::None;
        TFormFehler::zeige(this, QStringLiteral("Optionen   ---   Meldung"),
                           QStringLiteral("Upload nach jedem Tor steht noch nicht zur Verfügung!"));
    }
    // Stored in every case, also the mode that keeps the dialog open.
    IBQQuendalOptionenUpdate->write({{QStringLiteral("APILink"), EAPILink->text().trimmed()},
                                     {QStringLiteral("LiveUpload"), QString::number(ItemIndex())}});
    if (ergebnis == mr::Ok)
        done(mr::Ok);
}

// Sends a HEAD request, which asks for the status and headers without a body, and shows the
// outcome as text. Nothing is stored, and the outcome has no effect on what OK does.
void TFormOptionen::SBAPITestClick()
{
    QString text;
    {
        // The inner block ends the life of this object before ZeigeMeldung opens its message.
        Sanduhr sanduhr;
        try {
            http::Options o;
            o.userAgent = QByteArrayLiteral("Quendal/" QUENDAL_FILE_VERSION);
            // Both limits are in milliseconds: 3 seconds to connect and 5 seconds without traffic.
            // The call runs in the click handler, so the dialog waits for it.
            o.connectTimeoutMs = 3000;
            o.idleTimeoutMs = 5000;
            o.caFile = Einstellungen::laden().caDatei;
            const http::Client client(o);
            const http::Response antwort = client.head(EAPILink->text());
            // Any completed answer shows its status, error codes included, for example "404  Not
            // Found". Without a completed answer the client's own error text is shown, and an
            // exception ends up in the same variable through the catch below.
            text = antwort.completed ? QStringLiteral("%1  %2").arg(antwort.status).arg(QString::fromUtf8(antwort.statusText))
                                     : antwort.error;
        } catch (const std::exception& e) {
            text = QString::fromUtf8(e.what());
        }
    }
    ZeigeMeldung(this, text);
}
