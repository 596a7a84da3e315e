#pragma once
// Sorvane's scoreboard window: borderless and maximised on the second screen, it shows the
// competition title, the match on court 1 with its own countdown and the standings, all placed
// by the layout table, and redraws on the events that the console's procedures post.
#include <QByteArray>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>

#include "AnzeigeElemente.h"
#include "IBEvents.h"
#include "IBQuery.h"
#include "TMyThreadTimer.h"

class QAction;
class QMenu;
class QTemporaryFile;

namespace sorvane {

// Court index: "0" for court 1, set when the window is created and never changed.
extern QString Flaeche;

class TFormQuendal;
// The display window of the current showing (set by its creation, cleared when it is freed).
extern QPointer<TFormQuendal> FormQuendal;

class TFormQuendal : public QDialog {
    Q_OBJECT
public:
    explicit TFormQuendal(QWidget* owner = nullptr);
    ~TFormQuendal() override;

    // --- match state ---
    qint32 Minuten = 0;
    qint32 Sekunden = 0;
    quint32 Radballzeit = 0;
    quint32 Startzeit = 0;
    QByteArray MemoryStreamZeitEnde;
    bool WarEntscheidungsspiel = false;
    // Countdown timer; created by the activation, so it may still be missing.
    QPointer<TMyThreadTimer> Timer;

    // --- controls ---
    TAnzeigeLabel* LWettbewerb;
    TAnzeigeLabel* LLangnameLinks;
    TAnzeigeLabel* LLangnameRechts;
    TAnzeigeLabel* LKurznameLinks;
    TAnzeigeLabel* LKurznameRechts;
    TAnzeigeLabel* LToreLinks;
    TAnzeigeLabel* LToreRechts;
    TAnzeigeLabel* LTrennungTore;
    TAnzeigeLabel* LZeit;
    TAnzeigeLabel* LHalbzeit;
    TAnzeigeLabel* LHaelfte;
    TAnzeigeLabel* LSpielname;
    TAnzeigeBild* GrafikLinks;
    TAnzeigeBild* GrafikRechts;
    TAnzeigeBild* Bild;
    TAnzeigeBild* Logo;
    TAnzeigeBild* Logo2;
    TAnzeigeBild* Logo3;
    TAnzeigeBild* Logo4;
    TAnzeigeBalken* DrawLinie;
    TAnzeigeLabel* LTextSpiele;
    TAnzeigeLabel* LTextPunkte;
    TAnzeigeLabel* LTextTore;
    TAnzeigeLabel* LTextDiff;
    // Standings rows 1 to 8 at index 0 to 7 (object names GPlatz1 ... LAnzSpiele8).
    std::array<TAnzeigeBild*, 8> GPlatz{};
    std::array<TAnzeigeLabel*, 8> LPlatz{};
    std::array<TAnzeigeLabel*, 8> LPunkte{};
    std::array<TAnzeigeLabel*, 8> LTore{};
    std::array<TAnzeigeLabel*, 8> LTorDiff{};
    std::array<TAnzeigeLabel*, 8> LAnzSpiele{};
    QMenu* PMQuendal;
    QAction* Schliessen1;

    // --- database components (on DMSorvane->IBDBVelmar, each with its own transaction) ---
    TIBTransaction* IBTrTore;
    TIBQuery* IBQTore;
    TIBTransaction* IBTrWettbewerb;
    TIBQuery* IBQWettbewerb;
    TIBTransaction* IBTrGrafikLinks;
    TIBQuery* IBQGrafikLinks;
    TIBTransaction* IBTrGrafikRechts;
    TIBQuery* IBQGrafikRechts;
    TIBTransaction* IBTrOptionenVelmar;
    TIBQuery* IBQOptionenVelmar;
    TIBTransaction* IBTrVelmarDarstellung;
    TIBQuery* IBQVelmarDarstellung;
    TIBUpdateSQL* IBUVelmarDarstellung;
    TIBTransaction* IBTrVelmarDarstellungEinfueg;
    TIBQuery* IBQVelmarDarstellungEinfueg;
    TIBTransaction* IBTrTabellenAnzeige;
    TIBQuery* IBQTabellenAnzeige;
    TIBEvents* IBEventsQuendal;

    // The nine events of court 1, in the order they are registered.
    static const QStringList EreignisNamen;
    // Layout rows the activation adds when they are missing, in this order.
    static const QStringList StandardZeilen;

    // --- window events ---
    void FormCreate();
    void FormActivate();
    void FormDeactivate();
    void FormDestroy();
    void Schliessen1Click();
    void IBEventsQuendalEventAlert(const QString& eventName);
    void IBEventsQuendalError();
    // Registered again after the database server was away: events in between were missed.
    void IBEventsQuendalReconnect();

    // --- layout elements ---
    void SetzeTextFeld(const QString& name, TAnzeigeLabel* label, bool highlight);
    void SetzeLinie(const QString& name, TAnzeigeBalken* bar, bool highlight);
    void SetzeBild(const QString& name, TAnzeigeBild* picture);
    void SetzeBildTabelle(const QString& name, TAnzeigeBild* picture);
    void StandardZeilenEinfuegen();

    // --- match view ---
    void Initialisieren();
    void HoleTore();
    void HoleNurTore();
    void SetzeAnzeigeMannschaftenNamen();

    // --- standings ---
    void TabelleAnzeigen();
    void LeereTabelle();

    // --- countdown and end-of-time sound ---
    void ZeitStarten();
    void ZeitAnhalten();
    void TimerEvent(TMyThreadTimer* sender);
    void SchreibeZeitEndeDatei();
    // Clock text: minutes, a colon and two-digit seconds (7:05).
    static QString ZeitText(qint32 minuten, qint32 sekunden);
    // Path of the end-of-time sound file this showing wrote (removed with the window), empty when none.
    QString ZeitEndeDatei() const;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    TAnzeigeLabel* neuesLabel(const QString& name, QRect geometrie, int hoehe, bool transparent,
                              Qt::Alignment ausrichtung = Qt::AlignLeft, const QString& caption = {});
    TAnzeigeBild* neuesBild(const QString& name, QRect geometrie, bool stretch = true);
    void erzeugeSteuerelemente();
    void erzeugeKomponenten();
    // Row of the element in the layout, or -1 after adding the missing row.
    int elementZeile(const QString& name);
    // Layout lookup without side effects: the row index, or -1 (the layout then stands on its first row).
    int sucheZeile(const QString& name);
    QString spalte(int zeile, const QString& column) const;
    // Integer column of a layout row; `leer` when it is empty.
    int spalteZahl(int zeile, const char* column, int leer) const;
    bool sichtbarNachRegeln(int zeile) const;
    bool blitzTabelle() const;
    QImage dekodiere(const QByteArray& blob) const;
    void zeigeMannschaftsbild(const QString& name, TAnzeigeBild* picture, const QString& mannschaft, TIBQuery* query);
    void zeigeZeit();

    bool m_aktiviert = false;
    bool m_zeigerVersteckt = false;
    // The events' error message while it is shown.
    QPointer<QDialog> m_ereignisFehler;
    std::unique_ptr<QTemporaryFile> m_zeitEndeDatei;
};

} // namespace sorvane
