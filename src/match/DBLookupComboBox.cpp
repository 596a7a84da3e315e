/*
 * Fills a combo box from a query, with the display field as item text and the key as item data.
 */
#include "DBLookupComboBox.h"

#include "IBQuery.h"

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
}

void TDBLookupComboBox::SetzeListe(TIBQuery* ListSource, const QString& ListField, const QString& KeyField)
{
    const QString gewaehlt = KeyValue();
    clear();
    const int anzeige = ListSource->FieldIndex(ListField), schluessel = ListSource->FieldIndex(KeyField);
    for (int i = 0; i < ListSource->RecordCount(); ++i)
        addItem(ListSource->FieldAt(i, anzeige), ListSource->FieldAt(i, schluessel));
    // Qt selects the first item added to an empty box; this restores the earlier key or leaves the
    // box empty.
    SetKeyValue(gewaehlt);
}

QString TDBLookupComboBox::KeyValue() const { return currentIndex() < 0 ? QString() : currentData().toString(); }

void TDBLookupComboBox::SetKeyValue(const QString& Key)
{
    setCurrentIndex(Key.isEmpty() ? -1 : findData(Key));
}
