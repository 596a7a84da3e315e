/*
 * Passes a query's rows to Qt's views cell by cell without keeping a copy, and resets the whole
 * model whenever the query signals a change.
 */
#include "QueryModel.h"

QueryModel::QueryModel(TIBQuery* query, std::vector<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_query(query), m_columns(std::move(columns))
{
    // Naming this as the context ends the connection with the model. A reset makes views drop
    // their indexes and ask for the row count again.
    connect(query, &TIBQuery::dataChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int QueryModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells in a table have no children.
    return parent.isValid() || !m_query ? 0 : m_query->RecordCount();
}

int QueryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    if (!m_query || !index.isValid())
        return {};
    const GridColumn& c = m_columns[size_t(index.column())];
    // Looked up by name, so the grid's column order need not match the order in the SELECT.
    if (role == Qt::DisplayRole)
        return m_query->FieldAt(index.row(), m_query->FieldIndex(c.field));
    if (role == Qt::TextAlignmentRole)
        return int(c.alignment);
    return {};
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
        return {};
    const GridColumn& c = m_columns[size_t(section)];
    if (role == Qt::DisplayRole)
        return c.title;
    if (role == Qt::TextAlignmentRole)
        return int(c.alignment);
    return {};
}
