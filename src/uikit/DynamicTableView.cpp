// SPDX-License-Identifier: GPL-3.0-or-later
#include "uikit/DynamicTableView.h"

#include "core/String+titleCase.h"
#include "platform/Log.h"
#include "uikit/AppTextStyle.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The names of the table's parts, made once (the first use may come from any thread).
const QString& dynamicTableRowView()
{
    static const QString identifier = QStringLiteral("dynamicTableRowView");
    return identifier;
}
} // namespace

// The identifier of the single column a new table starts with; a static local, so every call
// returns the same string object.
const QString& DynamicTableViewBase::defaultColumnIdentifier()
{
    static const QString identifier = QStringLiteral("defaultColumn");
    return identifier;
}

// The model stores nothing: rows come from itemCount, columns from columns() and texts from
// cellText, all read on demand, so after the view changes its items or columns it must call
// reset() for the table to ask again.
class DynamicTableModel final : public QAbstractTableModel {
public:
    explicit DynamicTableModel(DynamicTableViewBase* view)
        : QAbstractTableModel(view)
        , m_view(view)
    {
    }

    // A valid parent means a cell is asked for children; a flat table has none.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_view->itemCount(); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_view->columns().size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only the display and edit roles carry the cell's text, so an opening editor starts with
        // the text the cell shows.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return m_view->cellText(index.row(), index.column());
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || role != Qt::EditRole)
            return false;
        // The model keeps no copy: the edited text is only handed on through cellEdited, and the
        // typed part must store it (with setItem, say) for cellText to return it; dataChanged then
        // repaints the cell with whatever cellText gives.
        emit m_view->cellEdited(index.row(), index.column(), value.toString());
        emit dataChanged(index, index);
        return true;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Every cell can be selected and edited; the edit triggers set in the constructor decide
        // when an editor opens.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::NoItemFlags;
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only the titles along the top exist (the row numbers are hidden), and a section outside
        // the column list gives nothing.
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_view->columns().size())
            return {};
        return String::localizedTitlecased(m_view->columns().at(section));
    }
    // Tells the table that counts and texts may all have changed, so it drops its current and
    // selected indexes and asks for everything again.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    DynamicTableViewBase* m_view;
};

DynamicTableViewBase::DynamicTableViewBase(QWidget* parent)
    : QWidget(parent)
    , m_columns { defaultColumnIdentifier() }
    , m_headerView(new QLabel(this))
    , m_tableView(new QTableView(this))
    , m_model(new DynamicTableModel(this))
{
    m_headerView->setFont(AppTextStyle::tableSubTitleFont());
    m_headerView->setWordWrap(true);
    m_headerView->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_headerView->hide();
    m_tableView->setModel(m_model);
    // Going through setRowView gives even the first delegate the row-view name.
    setRowView(new QStyledItemDelegate(m_tableView));
    m_tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_tableView->verticalHeader()->hide();
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_tableView->setShowGrid(false);
    // Presses in the viewport pass through eventFilter, which reports the clicks that hit no cell;
    // QTableView::clicked below reports only clicks on a cell.
    m_tableView->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_headerView);
    // Stretch factor 1: the table takes all the height left under the title line.
    layout->addWidget(m_tableView, 1);
    connect(m_tableView, &QTableView::clicked, this, [this](const QModelIndex& index) {
        emit clicked(index.row(), index.column());
    });
}

DynamicTableViewBase::~DynamicTableViewBase()
{
    // The table outlives this part while the window closes; the model may
    // not ask for items then.
    m_tableView->setModel(nullptr);
}

void DynamicTableViewBase::setRowView(QAbstractItemDelegate* rowView)
{
    // Each delegate passed in gets the same name, so the current row view can be found by it.
    rowView->setObjectName(dynamicTableRowView());
    QAbstractItemDelegate* previous = m_tableView->itemDelegate();
    m_tableView->setItemDelegate(rowView);
    // Only a delegate owned by the table is deleted, and later rather than at once, so a call
    // still under way in it can finish; one owned elsewhere stays with its owner.
    if (previous && previous != rowView && previous->parent() == m_tableView)
        previous->deleteLater();
}

void DynamicTableViewBase::setColumns(const QStringList& columns)
{
    m_columns = columns;
    // A reset rather than a column insert or removal: headers, counts and texts are all asked for
    // again.
    m_model->reset();
}

void DynamicTableViewBase::setTitle(const std::optional<QString>& title)
{
    m_title = title;
    m_headerView->setText(title.value_or(QString()));
    // Only an empty title hides the line; a title taken away leaves its line
    // empty, so the table does not jump up.
    m_headerView->setVisible(!title || !title->isEmpty());
}

void DynamicTableViewBase::commitEditing()
{
    // The open editor has the keyboard: it is what the user types in.
    QWidget* editor = QApplication::focusWidget();
    // An open cell editor is a direct child of the viewport, while the focus may sit in a widget
    // inside it, so the loop climbs to that child; it ends at null when the focus lies outside the
    // table.
    while (editor && editor->parentWidget() != m_tableView->viewport())
        editor = editor->parentWidget();
    const auto cell = editor ? rowColumn(editor) : std::nullopt;
    if (!cell)
        return;
    // Nothing typed beyond what the cell holds: no edit to tell of.
    const QMetaProperty value = editor->metaObject()->userProperty();
    // The editor's user property (a line edit's text, say) is compared with the cell's edit-role
    // text; equal values mean there is nothing to send.
    if (value.isValid() && value.read(editor) == m_model->index(cell->first, cell->second).data(Qt::EditRole))
        return;
    // The table answers commitData by having the delegate write the editor's value through
    // setData, which emits cellEdited; the editor stays open.
    emit m_tableView->itemDelegate()->commitData(editor);
}

int DynamicTableViewBase::selectedRow() const
{
    const QList<int> rows = selectedRows();
    // -1 when nothing is selected, else the lowest selected row, since selectedRows is sorted.
    return rows.isEmpty() ? -1 : rows.first();
}

QList<int> DynamicTableViewBase::selectedRows() const
{
    QList<int> rows;
    if (const auto* selection = m_tableView->selectionModel())
        for (const QModelIndex& index : selection->selectedRows())
            rows << index.row();
    // The selection model lists rows in no set order; sorting makes them ascending.
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool DynamicTableViewBase::isValidRow(int row) const
{
    // Asking the model ties the bounds to itemCount and the column list as they are at this
    // moment.
    return row >= 0 && row < m_model->rowCount();
}

bool DynamicTableViewBase::isValidColumn(int column) const
{
    return column >= 0 && column < m_model->columnCount();
}

std::optional<std::pair<int, int>> DynamicTableViewBase::rowColumn(const QWidget* control) const
{
    QWidget* viewport = m_tableView->viewport();
    // Only the viewport and widgets inside it count; anything else, null included, has no cell.
    if (!control || (control != viewport && !viewport->isAncestorOf(control)))
        return std::nullopt;
    // The cell is the one under the widget's centre in viewport coordinates: an editor of 100x20
    // at (0, 40) has its rect centre (49, 9), mapped to (49, 49).
    const QPoint center = control->mapTo(viewport, control->rect().center());
    const QModelIndex index = m_tableView->indexAt(center);
    // indexAt gives row and column -1 for a point on no cell, which isValid turns down.
    if (!isValid(index.row(), index.column()))
        return std::nullopt;
    return std::make_pair(index.row(), index.column());
}

void DynamicTableViewBase::selectField(int row, int column)
{
    if (!isValid(row, column))
        return;
    const QModelIndex index = m_model->index(row, column);
    m_tableView->scrollTo(index);
    // The whole row becomes the only selection and the current index, so selectedRow then returns
    // exactly this row.
    m_tableView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The editor opens once the current event is done, so a key that moved
    // here does not reach the new cell.
    QPointer<DynamicTableViewBase> self(this);
    // The timer is tied to the table, so the call is dropped once the table is gone; the QPointer
    // guards against this view being gone.
    QTimer::singleShot(0, m_tableView, [self, row, column] {
        if (self)
            self->makeFirstResponder(row, column, FOCUS_RETRIES);
    });
}

void DynamicTableViewBase::makeFirstResponder(int row, int column, int retryCount)
{
    // The cell can take the focus once the table is on screen; a panel that
    // is still being shown gets a little time.
    if (isValid(row, column) && m_tableView->isVisible()) {
        // The table takes the focus before edit so the editor opened in it gets the keyboard.
        m_tableView->setFocus(Qt::OtherFocusReason);
        m_tableView->edit(m_model->index(row, column));
        return;
    }
    // The count runs down from FOCUS_RETRIES: with 5 and 200 ms the cell is tried once, then up to
    // five more times over about one second, and only a failure at 0 is logged.
    if (retryCount >= 1) {
        QPointer<DynamicTableViewBase> self(this);
        QTimer::singleShot(FOCUS_RETRY_INTERVAL_MS, this, [self, row, column, retryCount] {
            if (self)
                self->makeFirstResponder(row, column, retryCount - 1);
        });
        return;
    }
    Log::error(Log::Category::ui,
        "DynamicTableView: Could not find a cell view at (row: %ld, column: %ld) to make first responder.",
        qint64(row), qint64(column));
}

bool DynamicTableViewBase::isChanged(size_t hash)
{
    // The first call always reports a change, as m_currentHash starts empty.
    if (m_currentHash == hash)
        return false;
    m_currentHash = hash;
    return true;
}

void DynamicTableViewBase::applyItems(std::optional<int> selectingRow)
{
    // Read before the reset, which clears the selection.
    const QList<int> previousRows = selectedRows();
    const int previous = previousRows.isEmpty() ? -1 : previousRows.first();
    m_model->reset();
    // Hidden while there are no items; the title line stays as it is.
    m_tableView->setVisible(itemCount() > 0);
    // With row 7 asked for, 4 items and rows 1 and 3 selected before, 7 is past the end, so the
    // code below selects rows 1 and 3 again and makes row 1 current.
    const int row = selectingRow ? *selectingRow : previous >= 0 ? previous : 0;
    // isValid also needs column 0, so a table without columns selects nothing here.
    if (isValid(row, 0)) {
        selectField(row, 0);
        return;
    }
    // A row past the end: the reset dropped the selection, which stays as it was.
    QItemSelectionModel* selection = m_tableView->selectionModel();
    for (const int kept : previousRows)
        if (isValidRow(kept))
            selection->select(m_model->index(kept, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (isValidRow(previous))
        selection->setCurrentIndex(m_model->index(previous, 0), QItemSelectionModel::NoUpdate);
}

bool DynamicTableViewBase::eventFilter(QObject* watched, QEvent* event)
{
    // A click on no row and no column: the empty area below the rows.
    if (watched == m_tableView->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        // Viewport events carry viewport coordinates, which indexAt expects.
        if (!m_tableView->indexAt(press->position().toPoint()).isValid())
            emit clicked(-1, -1);
    }
    // The press is never consumed, so the table still handles it.
    return QWidget::eventFilter(watched, event);
}
