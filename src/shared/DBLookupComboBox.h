#pragma once
// Drop-down list over a query's rows: shows one field, keeps another as the key. The list is taken
// from the query when Liste() is called, that is after each re-read of the query.
#include <QComboBox>
#include <QPointer>

#include "IBQuery.h"

class TDBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget* parent = nullptr);

    // Rows of the query with their key and shown field.
    void setListSource(TIBQuery* ListSource, const QString& KeyField, const QString& ListField);
    // Fills the list from the query's rows as last read; nothing is selected afterwards.
    void Liste();

    // Key of the selected entry; empty text when nothing is selected.
    QString KeyValue() const;
    // Selects the first entry with this key; a key that is not in the list leaves the box empty.
    void SetKeyValue(const QString& key);

private:
    QPointer<TIBQuery> m_query;
    QString m_keyField;
    QString m_listField;
};
