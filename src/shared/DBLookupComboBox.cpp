/*
 * Fills a combo box from a query, showing one field and storing the key as item data, through
 * which the selection is read and set.
 */
#include "DBLookupComboBox.h"

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
}

void TDBLookupComboBox::setListSource(TIBQuery* ListSource, const QString& KeyField, const QString& ListField)
{
    m_query = ListSource;
    m_keyField = KeyField;
    m_listField = ListField;
}

void TDBLookupComboBox::Liste()
{
    clear();
    if (!m_query)
        return;
    const int key = m_query->FieldIndex(m_keyField);
    const int shown = m_query->FieldIndex(m_listField);
    for (int r = 0; r < m_query->RecordCount(); ++r)
        addItem(m_query->FieldAt(r, shown), m_query->FieldAt(r, key));
    // A combo box that was empty selects its first added row by itself, so that selection is taken
    // back here.
    setCurrentIndex(-1);
}

QString TDBLookupComboBox::KeyValue() const
{
    return currentIndex() < 0 ? QString() : currentData().toString();
}

void TDBLookupComboBox::SetKeyValue(const QString& key)
{
    // findData gives -1 for an unknown key, which clears the selection.
    setCurrentIndex(key.isEmpty() ? -1 : findData(key));
}
