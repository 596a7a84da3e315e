#pragma once
// Quendal's main window: start-up, the match list of the loaded competition and the display commands.
#include <QAction>
#include <QLabel>
#include <QLockFile>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <functional>
#include <memory>

#include "IBQuery.h"
#include "ScrollDBGrid.h"

namespace quendal {

class TFormQuendal : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormQuendal(QWidget* parent = nullptr);
    ~TFormQuendal() override;

    // Controls
    QLabel* STWettbewerb;
    QLabel* StDatum;
    QLabel* StOrt;
    TScrollDBGrid* DBGridSpiele;
    TScrollDBGrid* DBGridKommissaere;
    QPushButton* BitBtnSpielen;
    QPushButton* BitBtnAnzeigeStarten;
    QPushButton* BitBtnAnzeigeBeenden;
    QLabel* LUploadAnzeige;

    // Menus
    QMenu* MenuSpielen;
    QMenu* MenuExtras;
    QMenu* MenuHilfe;
    QAction* Download;
    QAction* Upload;
    QAction* Bemerkungen;
    QAction* DatenLoeschen;
    QAction* Beenden;
    QAction* Optionen;
    QAction* Fernwartung;
    QAction* Info;
    QMenu* PMSpiele;
    QAction* SpielErgebnisse;
    QAction* Spielloeschen;
    QMenu* PMSpielleiter;
    QAction* PMSpielleiterEinfuegen;
    QAction* PMSpielleiterLoeschen;

    // Queries, each with its own transaction
    TIBTransaction* IBTrSoftwareversion;
    TIBQuery* IBQSoftwareversion;
    TIBTransaction* IBTrSpieleNichtgespieltSetzen;
    TIBQuery* IBQSpieleNichtgespieltSetzen;
    TIBTransaction* IBTrWettbewerb;
    TIBQuery* IBQWettbewerb;
    TIBTransaction* IBTrSpielListe;
    TIBQuery* IBQSpielListe;
    TIBTransaction* IBTrSpieltage;
    TIBQuery* IBQSpieltage;
    TIBTransaction* IBTrSpielleiter;
    TIBQuery* IBQSpielleiter;
    TIBTransaction* IBTrAustragungsort;
    TIBQuery* IBQAustragungsort;
    TIBTransaction* IBTrLiveUpload;
    TIBQuery* IBQLiveUpload;

    // Writes of the menu commands (FormQuendalBefehle.cpp), each with its own transaction
    TIBTransaction* IBTrKartenLoeschen;
    TIBQuery* IBQKartenLoeschen;
    TIBTransaction* IBTrErgebnisLoeschen;
    TIBQuery* IBQErgebnisLoeschen;
    TIBTransaction* IBTrQuendalKommissaerLoeschen;
    TIBQuery* IBQQuendalKommissaerLoeschen;
    TIBTransaction* IBTrKommissaerwettbewerbloeschen;
    TIBQuery* IBQKommissaerwettbewerbloeschen;
    TIBTransaction* IBTrQuendalSpielleiterLoeschen;
    TIBQuery* IBQQuendalSpielleiterLoeschen;
    TIBTransaction* IBTrSpieleLoeschen;
    TIBQuery* IBQSpieleLoeschen;
    TIBTransaction* IBTrSpieltagLoeschen;
    TIBQuery* IBQSpieltagLoeschen;
    TIBTransaction* IBTrMannschaftLoeschen;
    TIBQuery* IBQMannschaftLoeschen;
    TIBTransaction* IBTrWettbewerbLoeschen;
    TIBQuery* IBQWettbewerbLoeschen;
    TIBTransaction* IBTrKommissaerLoeschen;
    TIBQuery* IBQKommissaerLoeschen;
    TIBTransaction* IBTrVereineLoeschen;
    TIBQuery* IBQVereineLoeschen;
    TIBTransaction* IBTrMannschaftPersonLoeschen;
    TIBQuery* IBQMannschaftPersonLoeschen;
    TIBTransaction* IBTrPersonLoeschen;
    TIBQuery* IBQPersonLoeschen;

    // Handlers
    void FormCreate();
    void FormActivate();
    void FormDeactivate();
    // The window as designed: maximised, from its first showing on.
    void ZeigeMaximiert();
    void HoleSpiele(const QString& Wettb);
    void SetzeMenu();
    void BitBtnAnzeigeStartenClick();
    void BitBtnAnzeigeBeendenClick();
    // Plays the selected match on the console.
    void BitBtnSpielenClick();
    // Places the controls for a screen W pixels wide.
    void SetzeLayout(int W);
    // Competition exchange (FormQuendalAustausch.cpp).
    void DownloadClick();
    void UploadClick();
    bool ZentraleVersionspruefung(); // false when the program ends
    void AustauschVerbinden();
    // Re-reads the match list (with the parameter it had when none is given) and selects a match.
    void HoleSpielListe(const QString& SpielId, const Params& params = {});

    // Menu commands (FormQuendalBefehle.cpp)
    void SpielErgebnisseClick();
    void SpielloeschenClick();
    void DatenLoeschenClick();
    void PMSpielleiterEinfuegenClick();
    void PMSpielleiterLoeschenClick();
    void BemerkungenClick();
    void OptionenClick();
    void InfoClick();
    void FernwartungClick();
    void BeendenClick();

    // The start-up download when no competition is loaded (during the activation); set by the
    // download dialog's unit.
    std::function<void(TFormQuendal*)> StartupDownload;

    // True once the program was told to end (second instance, version refusal).
    bool Beendet = false;
    // How the program ends at once; tests replace it.
    static std::function<void()> ProgrammEnde;

protected:
    bool event(QEvent* e) override;

private:
    void beenden();
    void VerbindeBefehle();
    void ErzeugeBefehlsKomponenten();

    std::unique_ptr<QLockFile> m_instanz;
    bool m_aktiviert = false;
    bool m_aktivierungGeplant = false;
};

// The application's main form.
extern TFormQuendal* FormQuendal;

// Path of the lock that keeps Quendal to one instance.
QString InstanzSperre();

} // namespace quendal
