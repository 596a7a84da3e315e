/*
 * Lets the operator edit the card rows already stored for one team in one match, one screen row
 * per database row. The constructor builds seven identical rows, each with its own transactions,
 * card query and three reason lists. Each time the dialog is shown, FormActivate reads the match
 * and the card rows and fills the controls. From then on, edits flow from a control through its
 * signal into the cache of that row's query, and OK applies the rows one after another.
 * KartenMannschaft and Spielid have to be set before showing, because loading starts in showEvent.
 */
#include "FormKartenVergeben.h"

#include <QShowEvent>

#include "Anwendungsfehler.h"
#include "Dialogs.h"
#include "DMQuendal.h"
#include "Komponenten.h"

// Plain pointer that owns nothing: the constructor sets it and the destructor clears it.
TFormKartenVergeben* FormKartenVergeben = nullptr;

namespace {

// Builds the numbered component names, so "IBTrKarten" with 3 gives "IBTrKarten3". Callers that
// take constData() must use it within the same expression, since the byte array is a temporary.
QByteArray nummeriert(const char* name, int n) { return QByteArray(name) + QByteArray::number(n); }

QFont arialBlack(int px)
{
    QFont f = arial(px, true);
    f.setWeight(QFont::Black);
    return f;
}

// Changes one colour role on a copy of the widget's palette and leaves its other roles as they
// were. The role has to suit the widget: WindowText for a label's text, Base for an input's
// background.
void faerbe(QWidget* w, QPalette::ColorRole rolle, const QColor& farbe)
{
    QPalette pal = w->palette();
    pal.setColor(rolle, farbe);
    w->setPalette(pal);
}

// The three cards of a row as column, reason column, time column and card type.
struct Karte {
    const char* flag;
    const char* grund;
    const char* zeit;
    const char* typ;
};
// The order yellow, yellow-red, red is a contract: the constructor and FuelleZeile each build a
// local array of controls in the same order and pair it with this table by index. Reordering one
// without the others would write, say, a red card's time into the yellow column.
constexpr Karte kKarten[] = {{"GELB", "GRUNDGELB_ID", "ZEITGELB", "gelb"},
                             {"GELBROT", "GRUNDGELBROT_ID", "ZEITGELBROT", "gelb-rot"},
                             {"ROT", "GRUNDROT_ID", "ZEITROT", "rot"}};

} // namespace

TFormKartenVergeben::TFormKartenVergeben(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FormKartenVergeben"));
    FormKartenVergeben = this;
    setWindowTitle(QStringLiteral("Karten Vergeben"));
    // Close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(984, 602);
    setFont(uiFont(13));

    DBTMannschaft = new QLabel(this);
    DBTMannschaft->setObjectName(QStringLiteral("DBTMannschaft"));
    DBTMannschaft->setGeometry(8, 24, 969, 33);
    DBTMannschaft->setFont(arialBlack(24));
    DBTMannschaft->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    DBTMannschaft->setTextFormat(Qt::PlainText);

    // The transactions and queries are created on the shared database of DMQuendal, or with a null
    // database when that module does not exist.
    const Komponenten kit(this, DMQuendal ? DMQuendal->IBDBVelmar : nullptr);
    const QColor tooltip = palette().color(QPalette::ToolTipBase);
    const QColor teal(0, 128, 128);
    for (int i = 0; i < kZeilen; ++i) {
        const int n = i + 1;
        // Rows are 64 pixels apart. Row 3 has i = 2 and dy = 128, so its boxes sit at y 211, its
        // times at 208 and its reason lists at 232. The last row has dy = 384 and its lists end at
        // 104 + 384 + 25 = 513, above the buttons at 560; an eighth row would end at 577 and
        // overlap them.
        const int dy = 64 * i;
        TKartenZeile& z = Zeilen[size_t(i)];
        z.DBTSpieler = new QLabel(this);
        z.DBTSpieler->setObjectName(QString::fromLatin1(nummeriert("DBTSpieler", n)));
        z.DBTSpieler->setGeometry(16, 88 + dy, 265, 33);
        z.DBTSpieler->setFont(arialBlack(16));
        z.DBTSpieler->setTextFormat(Qt::PlainText);
        faerbe(z.DBTSpieler, QPalette::WindowText, QColor(128, 0, 0));

        auto box = [&](const char* name, const QString& caption, int x, int w) {
            auto* b = new QCheckBox(caption, this);
            b->setObjectName(QString::fromLatin1(nummeriert(name, n)));
            b->setGeometry(x, 83 + dy, w, 17);
            return b;
        };
        auto zeit = [&](const char* name, int x) {
            auto* e = new QLineEdit(this);
            e->setObjectName(QString::fromLatin1(nummeriert(name, n)));
            e->setGeometry(x, 80 + dy, 73, 25);
            // Five characters are the only limit on the time. No validator is set, so entries such
            // as "45+2" are accepted and stored as text.
            e->setMaxLength(5);
            faerbe(e, QPalette::Base, tooltip);
            return e;
        };
        auto liste = [&](const char* name, int x) {
            auto* c = new TDBLookupComboBox(this);
            c->setObjectName(QString::fromLatin1(nummeriert(name, n)));
            c->setGeometry(x, 104 + dy, 201, 25);
            faerbe(c, QPalette::Base, teal);
            faerbe(c, QPalette::Button, teal);
            return c;
        };
        z.DBCBGelb = box("DBCBGelb", QStringLiteral("Gelbe Karte"), 304, 97);
        z.DBEZeitGelb = zeit("DBEZeitGelb", 432);
        z.DBLBGelb = liste("DBLBGelb", 304);
        z.DBCBGelbRot = box("DBCBGelbRot", QStringLiteral("Gelb-Rote Karte"), 528, 122);
        z.DBEZeitGelbRot = zeit("DBEZeitGelbRot", 656);
        z.DBLBGelbRot = liste("DBLBGelbRot", 528);
        z.DBCBRot = box("DBCBRot", QStringLiteral("Rote Karte"), 752, 97);
        z.DBEZeitRot = zeit("DBEZeitRot", 880);
        z.DBLBRot = liste("DBLBRot", 752);

        z.IBTrKarten = kit.transaktion(nummeriert("IBTrKarten", n).constData());
        z.IBQKarten = kit.query(z.IBTrKarten, nummeriert("IBQKarten", n).constData(),
                                QStringLiteral("select k.*, p.VOLLNAME from KARTEVERGEBEN k "
                                               "left join PERSON p on p.PERSON_ID = k.PERSON_ID "
                                               "where k.KARTEVERGEBEN_ID = :Kartevergeben"));
        // Only an update statement is given, as this dialog changes existing card rows and does
        // not add any. The OLD_ parameter takes the key as it was read, which ties the update to
        // exactly that row.
        z.IBUKarten = benannt<TIBUpdateSQL>(nummeriert("IBUKarten", n).constData(), this);
        z.IBUKarten->ModifySQL =
            QStringLiteral("update KARTEVERGEBEN set GELB = :GELB, GELBROT = :GELBROT, ROT = :ROT, GRUNDGELB_ID = :GRUNDGELB_ID, "
                           "GRUNDGELBROT_ID = :GRUNDGELBROT_ID, GRUNDROT_ID = :GRUNDROT_ID, ZEITGELB = :ZEITGELB, "
                           "ZEITGELBROT = :ZEITGELBROT, ZEITROT = :ZEITROT where KARTEVERGEBEN_ID = :OLD_KARTEVERGEBEN_ID");
        z.IBQKarten->UpdateObject = z.IBUKarten;

        // The %1 is filled with the card type, so each list offers only reasons of its own type.
        // The type texts must match KARTETYP.TYP exactly, including the hyphen in "gelb-rot".
        const QString gruende = QStringLiteral("select g.GRUND, g.KARTEGRUND_ID from KARTEGRUND g "
                                               "join KARTETYP t on t.KARTETYP_ID = g.KARTETYP_ID "
                                               "where t.TYP = '%1' order by g.GRUND");
        // Two of these components have always been spelt this way.
        z.IBTrKGGelb = kit.transaktion(n == 6 ? "IBTrKGgelb6" : nummeriert("IBTrKGGelb", n).constData());
        z.IBQKGGelb = kit.query(z.IBTrKGGelb, nummeriert("IBQKGGelb", n).constData(), gruende.arg(QLatin1String("gelb")));
        z.IBTrKGGelbRot = kit.transaktion(nummeriert("IBTrKGGelbRot", n).constData());
        z.IBQKGGelbRot = kit.query(z.IBTrKGGelbRot, n == 6 ? "IBQKGgelbRot6" : nummeriert("IBQKGGelbRot", n).constData(),
                                   gruende.arg(QLatin1String("gelb-rot")));
        z.IBTrKGRot = kit.transaktion(nummeriert("IBTrKGRot", n).constData());
        z.IBQKGRot = kit.query(z.IBTrKGRot, nummeriert("IBQKGRot", n).constData(), gruende.arg(QLatin1String("rot")));
        z.DBLBGelb->setListSource(z.IBQKGGelb, QStringLiteral("KARTEGRUND_ID"), QStringLiteral("GRUND"));
        z.DBLBGelbRot->setListSource(z.IBQKGGelbRot, QStringLiteral("KARTEGRUND_ID"), QStringLiteral("GRUND"));
        z.DBLBRot->setListSource(z.IBQKGRot, QStringLiteral("KARTEGRUND_ID"), QStringLiteral("GRUND"));

        // Bound controls: every change goes into the row's cache, written only by OK.
        const struct {
            QCheckBox* box;
            QLineEdit* zeit;
            QComboBox* liste;
        } karten[] = {{z.DBCBGelb, z.DBEZeitGelb, z.DBLBGelb}, {z.DBCBGelbRot, z.DBEZeitGelbRot, z.DBLBGelbRot}, {z.DBCBRot, z.DBEZeitRot, z.DBLBRot}};
        // The lambdas take q and karte by value, because both are locals of this loop and the
        // signals arrive long after it has ended.
        for (int k = 0; k < 3; ++k) {
            const Karte& karte = kKarten[k];
            TIBQuery* q = z.IBQKarten;
            // toggled also fires when code calls setChecked, hence the m_fuellen test: without it,
            // filling the controls would count as editing. The flag is stored as the text "1" or
            // "0", the form FuelleZeile compares against.
            connect(karten[k].box, &QCheckBox::toggled, this, [this, q, karte](bool an) {
                if (!m_fuellen)
                    abgesichert(this, [&] { q->SetField(QString::fromLatin1(karte.flag), an ? QStringLiteral("1") : QStringLiteral("0")); });
            });
            // textEdited reports typing only and stays silent on setText, so here the m_fuellen
            // test is just a second barrier.
            connect(karten[k].zeit, &QLineEdit::textEdited, this, [this, q, karte](const QString& t) {
                if (!m_fuellen)
                    abgesichert(this, [&] { q->SetField(QString::fromLatin1(karte.zeit), t); });
            });
            QComboBox* liste = karten[k].liste;
            // The reason's ID comes from the item data, not from the visible text. When the
            // selection is cleared, index is -1, itemData yields an invalid value and an empty
            // string goes into the column.
            connect(liste, &QComboBox::currentIndexChanged, this, [this, q, karte, liste](int index) {
                if (!m_fuellen)
                    abgesichert(this, [&] { q->SetField(QString::fromLatin1(karte.grund), liste->itemData(index).toString()); });
            });
        }
    }

    BitBtnOK = knopf(this, "BitBtnOK", QStringLiteral("OK"), {200, 560, 120, 25});
    BitBtnOK->setDefault(true);
    BitBtnAbbrechen = knopf(this, "BitBtnAbbrechen", QStringLiteral("Abbrechen"), {416, 560, 120, 25});
    BitBtnHilfe = knopf(this, "BitBtnHilfe", QStringLiteral("Hilfe"), {640, 560, 120, 25});
    connect(BitBtnOK, &QPushButton::clicked, this, [this] { abgesichert(this, [this] { BitBtnOKClick(); }); });
    // Closes without applying anything, so edits still in the row caches do not reach the
    // database.
    connect(BitBtnAbbrechen, &QPushButton::clicked, this, [this] { done(mr::Cancel); });

    // Within a row: yellow box, time, reason, then yellow-red, then red; rows 1 to 5, the
    // buttons, then rows 6 and 7.
    QWidget* vorher = nullptr;
    // Chains each widget to the one passed before it. vorher lives outside the lambda, so the
    // chain runs on across rows and buttons; the first call only remembers its widget.
    auto folge = [&](QWidget* w) {
        if (vorher)
            setTabOrder(vorher, w);
        vorher = w;
    };
    auto zeileFolge = [&](TKartenZeile& z) {
        for (QWidget* w : std::initializer_list<QWidget*>{z.DBCBGelb, z.DBEZeitGelb, z.DBLBGelb, z.DBCBGelbRot, z.DBEZeitGelbRot,
                                                          z.DBLBGelbRot, z.DBCBRot, z.DBEZeitRot, z.DBLBRot})
            folge(w);
    };
    for (int i = 0; i < 5; ++i)
        zeileFolge(Zeilen[size_t(i)]);
    folge(BitBtnOK);
    folge(BitBtnAbbrechen);
    folge(BitBtnHilfe);
    for (int i = 5; i < kZeilen; ++i)
        zeileFolge(Zeilen[size_t(i)]);

    IBTrPersonenMannschaft = kit.transaktion("IBTrPersonenMannschaft");
    IBQPersonenMannschaft = kit.query(IBTrPersonenMannschaft, "IBQPersonenMannschaft",
                                      QStringLiteral("select p.VOLLNAME, p.PERSON_ID from MANNSCHAFT_PERSON mp "
                                                     "join PERSON p on p.PERSON_ID = mp.PERSON_ID "
                                                     "where mp.MANNSCHAFT_ID = :Mannschaft and mp.AKTIV = 'ja' order by p.VOLLNAME"));
    IBTrPersonenSpiel = kit.transaktion("IBTrPersonenSpiel");
    // The sort by name decides more than the display: it determines which card rows land in screen
    // rows 1 and 2, whose red boxes feed RoteKarteGesetzt, and which ones fall beyond the seventh.
    // KARTEVERGEBEN_ID is the key each screen row uses to load its own record.
    IBQPersonenSpiel = kit.query(IBTrPersonenSpiel, "IBQPersonenSpiel",
                                 QStringLiteral("select k.MANNSCHAFT_ID, k.PERSON_ID, p.VOLLNAME, k.SPIEL_ID, k.WETTBEWERB_ID, m.NAME, "
                                                "k.KARTEVERGEBEN_ID from KARTEVERGEBEN k "
                                                "join PERSON p on p.PERSON_ID = k.PERSON_ID "
                                                "join MANNSCHAFTEN m on m.MANNSCHAFTEN_ID = k.MANNSCHAFT_ID "
                                                "where k.MANNSCHAFT_ID = :Mannschaft and k.SPIEL_ID = :Spiel "
                                                "order by p.VOLLNAME"));
    IBTrSpiel = kit.transaktion("IBTrSpiel");
    IBQSpiel = kit.query(IBTrSpiel, "IBQSpiel", QStringLiteral("select * from SPIELE where SPIEL_ID = :Spiel"));
}

TFormKartenVergeben::~TFormKartenVergeben()
{
    // A dialog created later may have taken over the global pointer; in that case it must stay
    // untouched.
    if (FormKartenVergeben == this)
        FormKartenVergeben = nullptr;
}

void TFormKartenVergeben::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Loading again on those would replace the operator's unsaved edits with the stored
    // values.
    if (!event->spontaneous())
        abgesichert(this, [this] { FormActivate(); });
}

void TFormKartenVergeben::reject() { done(mr::Cancel); }

void TFormKartenVergeben::ZeigeZeile(TKartenZeile& z, bool sichtbar)
{
    // The name label is not in this list. FormActivate empties its text instead, so an unused row
    // still shows nothing.
    for (QWidget* w : std::initializer_list<QWidget*>{z.DBCBGelb, z.DBEZeitGelb, z.DBLBGelb, z.DBCBGelbRot, z.DBEZeitGelbRot,
                                                      z.DBLBGelbRot, z.DBCBRot, z.DBEZeitRot, z.DBLBRot})
        w->setVisible(sichtbar);
}

// --- showing --------------------------------------------------------------------------------------

void TFormKartenVergeben::FormActivate()
{
    // Cleared on every showing, so that a true left from an earlier OK does not survive a later
    // Cancel.
    RoteKarteGesetzt = false;
    for (TKartenZeile& z : Zeilen) {
        ZeigeZeile(z, false);
        // The card query of this row may still be open from an earlier showing. Without the flag,
        // unticking the boxes would write "0" into its cache.
        m_fuellen = true;
        z.DBTSpieler->clear();
        for (QCheckBox* b : {z.DBCBGelb, z.DBCBGelbRot, z.DBCBRot})
            b->setChecked(false);
        m_fuellen = false;
    }
    IBQSpiel->reread({{QStringLiteral("Spiel"), Spielid}});
    IBQPersonenSpiel->reread({{QStringLiteral("Mannschaft"), KartenMannschaft}, {QStringLiteral("Spiel"), Spielid}});
    // Must be read before the loop, which moves the query forward from its first row.
    DBTMannschaft->setText(IBQPersonenSpiel->Field(QStringLiteral("NAME")));
    // Players after the seventh get no row.
    for (int i = 0; i < kZeilen && !IBQPersonenSpiel->Eof(); ++i) {
        TKartenZeile& z = Zeilen[size_t(i)];
        // Each screen row stands for one card record, so a player with two records for the match
        // would take up two rows.
        z.IBQKarten->reread({{QStringLiteral("Kartevergeben"), IBQPersonenSpiel->Field(QStringLiteral("KARTEVERGEBEN_ID"))}});
        // Empty flags become "0" in the cache; OK writes them, Cancel drops them.
        for (const Karte& k : kKarten)
            if (!z.IBQKarten->IsEmpty() && z.IBQKarten->Field(QString::fromLatin1(k.flag)).isEmpty())
                z.IBQKarten->SetField(QString::fromLatin1(k.flag), QStringLiteral("0"));
        z.IBQKarten->Post();
        // The reason queries are read before FuelleZeile, whose combo boxes use them as list
        // source.
        z.IBQKGGelb->reread();
        z.IBQKGGelbRot->reread();
        z.IBQKGRot->reread();
        FuelleZeile(z);
        ZeigeZeile(z, true);
        IBQPersonenSpiel->Next();
    }
    setWindowTitle(QStringLiteral("Karten Vergeben   ---   Spiel: ") + IBQSpiel->Field(QStringLiteral("REIHENFOLGE")) +
                   QStringLiteral("   ") + IBQSpiel->Field(QStringLiteral("MANNSCHAFT1")) + QStringLiteral(" - ") +
                   IBQSpiel->Field(QStringLiteral("MANNSCHAFT2")));
}

void TFormKartenVergeben::FuelleZeile(TKartenZeile& z)
{
    // Held until all controls are filled, since setChecked and a change of the list selection emit
    // the same signals as an operator's edit.
    m_fuellen = true;
    TIBQuery* q = z.IBQKarten;
    z.DBTSpieler->setText(q->Field(QStringLiteral("VOLLNAME")));
    const struct {
        QCheckBox* box;
        QLineEdit* zeit;
        TDBLookupComboBox* liste;
    } karten[] = {{z.DBCBGelb, z.DBEZeitGelb, z.DBLBGelb}, {z.DBCBGelbRot, z.DBEZeitGelbRot, z.DBLBGelbRot}, {z.DBCBRot, z.DBEZeitRot, z.DBLBRot}};
    for (int k = 0; k < 3; ++k) {
        const Karte& karte = kKarten[k];
        // Only the exact text "1" ticks the box; "0", an empty field or any other value leaves it
        // unticked.
        karten[k].box->setChecked(q->Field(QString::fromLatin1(karte.flag)) == QLatin1String("1"));
        karten[k].zeit->setText(q->Field(QString::fromLatin1(karte.zeit)));
        // The list is prepared before the key is set, so the stored reason can be selected among
        // its entries.
        karten[k].liste->Liste();
        karten[k].liste->SetKeyValue(q->Field(QString::fromLatin1(karte.grund)));
    }
    m_fuellen = false;
}

// --- OK -------------------------------------------------------------------------------------------

void TFormKartenVergeben::BitBtnOKClick()
{
    // Row by row, each committed on its own: a failure keeps the dialog open with the error
    // shown, the rows saved before it stay saved and the operator can try again or cancel.
    for (TKartenZeile& z : Zeilen)
        if (z.IBQKarten->Active())
            z.IBQKarten->applyAndCommit();
    // Only the first two rows count for the 5:0 question.
    RoteKarteGesetzt = Zeilen[0].DBCBRot->isChecked() || Zeilen[1].DBCBRot->isChecked();
    // Reached only when every open row was applied without an exception. RoteKarteGesetzt is
    // assigned before this call so that it is ready when the caller regains control.
    done(mr::Ok);
}
