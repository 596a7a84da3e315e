#pragma once
// The match day's remarks: one memo, stored in the match day's row when confirmed.
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "IBQuery.h"

class TFormBemerkungen : public QDialog {
    Q_OBJECT
public:
    explicit TFormBemerkungen(QWidget* owner = nullptr);

    // SPIELTAGE_ID of the match day; set by the caller, empty when no match day is loaded.
    QString Spieltag;

    QLabel* LText;
    QPlainTextEdit* MemoBemerkungen;
    QPushButton* BitBtnOK;
    QPushButton* BitBtnAbbrechen;

    TIBTransaction* IBTrBemerkungen;
    TIBQuery* IBQBemerkungen;
    TIBUpdateSQL* IBUBemerkungen;

    static constexpr int MaxLength = 30000;

    void FormActivate();
    // Stores the memo; the dialog closes only once the text is stored.
    void BitBtnOKClick();

protected:
    void showEvent(QShowEvent* e) override;
    void reject() override;
};
