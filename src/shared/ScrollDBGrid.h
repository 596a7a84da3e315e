#pragma once
// Data grid over a query whose vertical scroll bar can be kept visible even when every row fits.
#include <QTableView>

#include "QueryModel.h"

class TScrollDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TScrollDBGrid(QWidget* parent = nullptr);

    bool AlwaysShowVScroll() const { return m_v; }
    bool AlwaysShowHScroll() const { return m_h; }
    void SetAlwaysShowVScroll(bool on);
    void SetAlwaysShowHScroll(bool on);

    // Shows the query's rows in the given columns; the grid's current row follows the query's.
    void setDataSet(TIBQuery* query, std::vector<GridColumn> columns);
    QueryModel* queryModel() const { return m_model; }

private:
    void syncFromQuery();
    bool m_v = false;
    bool m_h = false;
    QueryModel* m_model = nullptr;
    bool m_syncing = false;
};

// Keeps a grid from repainting while it lives, so that a re-read and re-selection shows at once;
// the grid paints again however the work ends.
class KeinNeuzeichnen {
public:
    explicit KeinNeuzeichnen(QWidget* grid) : m_grid(grid) { m_grid->setUpdatesEnabled(false); }
    ~KeinNeuzeichnen() { m_grid->setUpdatesEnabled(true); }
    KeinNeuzeichnen(const KeinNeuzeichnen&) = delete;
    KeinNeuzeichnen& operator=(const KeinNeuzeichnen&) = delete;

private:
    QWidget* m_grid;
};
