/*
 * Joins a query to a fixed list of columns, so that a grid takes its cells and headings from one
 * object.
 */
#pragma once
// Table model showing a query's rows as of its last re-read, for the data grids.
#include <QAbstractTableModel>
#include <QPointer>
#include <vector>

#include "IBQuery.h"

// One grid column; the alignment applies to heading and cells alike. The model itself does not use
// width, which is there for whoever reads columns().
struct GridColumn {
    QString field;
    QString title;
    int width = 64;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

class QueryModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    QueryModel(TIBQuery* query, std::vector<GridColumn> columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const std::vector<GridColumn>& columns() const { return m_columns; }
    TIBQuery* query() const { return m_query; }

private:
    // Not owned; turns null when the query is destroyed, after which the model reports no rows.
    QPointer<TIBQuery> m_query;
    std::vector<GridColumn> m_columns;
};
