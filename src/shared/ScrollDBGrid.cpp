/*
 * Shows a query's rows in a table and keeps the grid's current row and the query's record number
 * in step both ways. setDataSet wires it: a model reset selects the query's row, and a row change
 * in the grid moves the query. m_syncing stops the first from setting off the second.
 */
#include "ScrollDBGrid.h"

#include <QHeaderView>

TScrollDBGrid::TScrollDBGrid(QWidget* parent) : QTableView(parent)
{
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setFixedWidth(12);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The selected row stays visible without focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
    SetAlwaysShowVScroll(false);
    SetAlwaysShowHScroll(false);
}

void TScrollDBGrid::SetAlwaysShowVScroll(bool on)
{
    m_v = on;
    setVerticalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

void TScrollDBGrid::SetAlwaysShowHScroll(bool on)
{
    m_h = on;
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

void TScrollDBGrid::setDataSet(TIBQuery* query, std::vector<GridColumn> columns)
{
    m_model = new QueryModel(query, std::move(columns), this);
    setModel(m_model);
    for (int i = 0; i < int(m_model->columns().size()); ++i)
        setColumnWidth(i, m_model->columns()[size_t(i)].width);
    // Both connections need setModel first: it puts a selection model in place, and the view's own
    // reset, which clears the selection, then runs before syncFromQuery.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TScrollDBGrid::syncFromQuery);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this, query](const QModelIndex& cur) {
        if (!m_syncing && cur.isValid())
            query->SetRecNo(cur.row());
    });
    syncFromQuery();
}

void TScrollDBGrid::syncFromQuery()
{
    if (!m_model || !m_model->query())
        return;
    m_syncing = true;
    // Rows count from 0, so RecNo 3 selects the fourth row; a negative number leaves the selection
    // alone.
    const int row = m_model->query()->RecNo();
    if (row >= 0)
        selectRow(row);
    m_syncing = false;
}
