#pragma once
// A drop-down list that shows one field of a query's rows and stands for the key field of the
// chosen row: the lookup box of the match dialogs.
#include <QComboBox>
#include <QString>

class TIBQuery;

class TDBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget* parent = nullptr);

    // The list: every row of the query as it was last read, `ListField` shown, `KeyField` kept.
    void SetzeListe(TIBQuery* ListSource, const QString& ListField, const QString& KeyField);
    // Key of the chosen row; empty when the box is empty.
    QString KeyValue() const;
    // Chooses the first row with this key; an empty or unknown key leaves the box empty.
    void SetKeyValue(const QString& Key);
    void Leeren() { setCurrentIndex(-1); }
};
