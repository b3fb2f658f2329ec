// SPDX-License-Identifier: GPL-3.0-or-later
#include "filetable/TableViewController.h"

#include "core/TextOffsets.h"
#include "filetable/FileTableModel.h"
#include "filetable/FileTableView.h"
#include "files/FileDataSource.h"
#include "platform/Log.h"
#include "uikit/AppTextStyle.h"

#include <QFontMetricsF>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QHash>
#include <QUuid>

#include <algorithm>

namespace {
constexpr auto UI = Log::Category::ui;
constexpr int DEFAULT_FITTING_CHARACTERS = 50;
constexpr qreal FITTING_WIDTH_PADDING = 4.0;
constexpr qreal MISSING_FITTING_WIDTH = 50.0;

// Places each of `rows` (of the rows before) by a key of its file: fills the
// new row of each found in `nowRows` into `newRows`; false when none is found.
// A file is listed once: the walk ends when each is found.
template <typename Key, typename KeyBefore, typename KeyNow>
bool placeByKey(const QList<int>& rows, const QList<int>& shownRows, const QList<int>& nowRows, KeyBefore keyBefore,
    KeyNow keyNow, QList<int>& newRows)
{
    QHash<Key, qsizetype> first;
    QList<qsizetype> sameFileAs(rows.size(), -1);
    for (qsizetype k = 0; k < rows.size(); ++k) {
        if (rows.at(k) < 0 || rows.at(k) >= shownRows.size())
            continue;
        const Key key = keyBefore(shownRows.at(rows.at(k)));
        if (const auto at = first.constFind(key); at != first.cend())
            sameFileAs[k] = at.value();
        else
            first.insert(key, k);
    }
    qsizetype left = first.size();
    for (int row = 0; row < nowRows.size() && left > 0; ++row) {
        const auto hit = first.constFind(keyNow(nowRows.at(row)));
        if (hit == first.cend())
            continue;
        newRows[hit.value()] = row;
        --left;
    }
    for (qsizetype k = 0; k < rows.size(); ++k)
        if (sameFileAs.at(k) >= 0)
            newRows[k] = newRows.at(sameFileAs.at(k));
    return left < first.size();
}

// Where the files `shown` had at each of `rows` (numbered by `shownRows`) are
// in the rows of `model` now: one row each, -1 for a file no longer there.
// Where the store kept its list, a file keeps its storage index; otherwise it
// is found by its id, which it keeps through renames, and where no id is
// listed any more (a Reload lists every file anew), by its path.
QList<int> newRowsOf(const FileComponents& shown, const QList<int>& shownRows, const QList<int>& rows,
    const FileTableModel& model)
{
    QList<int> newRows(rows.size(), -1);
    const QList<FileSource>& before = shown.fileSources;
    const QList<FileSource>& now = model.snapshot().fileSources;
    const QList<int>& nowRows = model.storageIndexes();
    if (before.isSharedWith(now)) {
        const auto index = [](int storageIndex) { return storageIndex; };
        placeByKey<int>(rows, shownRows, nowRows, index, index, newRows);
    } else if (!placeByKey<QUuid>(rows, shownRows, nowRows, [&](int i) { return before.at(i).id; },
                   [&](int i) { return now.at(i).id; }, newRows)) {
        placeByKey<QString>(rows, shownRows, nowRows, [&](int i) { return before.at(i).fullPath(); },
            [&](int i) { return now.at(i).fullPath(); }, newRows);
    }
    return newRows;
}
} // namespace

int TableViewController::numberOfRows() const
{
    return m_model->hasFilesView() ? m_model->fileCount() : 0;
}

void TableViewController::updateFilesView()
{
    m_model->filter.updateToLatestPreferences();
}

void TableViewController::reloadData(const std::optional<IndexSet>& rows)
{
    updateFilesView();
    m_model->reloadData(rows);
    afterReload();
}

void TableViewController::afterReload()
{
    m_lateUpdates.snapshotChanged(m_model->snapshot());
    recalculateFittingColumnWidths();
    if (m_fileTableView) {
        m_fileTableView->updateAfterReload();
        m_fileTableView->viewport()->update();
    }
}

void TableViewController::dataSourceUpdatedEvent(const Notification& notification)
{
    const std::optional<IndexSet> rows = AppNotification::DataSourceUpdated::getRowIndexes(notification);
    const auto& store = m_model->fileDataSource();
    const long fileCount = store ? store->count() : 0;
    if (!rows) {
        Log::debug(UI, "TableView dataSourceUpdated %ld files", fileCount);
    } else {
        const long first = rows->isEmpty() ? 0 : *std::min_element(rows->cbegin(), rows->cend());
        const long last = rows->isEmpty() ? 0 : *std::max_element(rows->cbegin(), rows->cend());
        Log::debug(UI, "TableView dataSourceUpdated %ld of %ld files at rows: %ld to %ld", rows->size(), fileCount,
            first, last);
    }
    if (!m_fileTableView) {
        reloadData(rows);
        return;
    }
    updateFilesView();

    // A reset of the rows drops the selection and the scroll position. The
    // rows are numbered anew (a Reload lists other files, a sort or a filter
    // moves them): the selection goes back to its files, the scroll position
    // by its value. The selection's own indexes die with the reset: its row
    // runs are kept as numbers, and the files they showed looked at only then.
    QItemSelectionModel* selectionModel = m_fileTableView->selectionModel();
    QList<std::pair<int, int>> selectedRuns;
    for (const QItemSelectionRange& range : selectionModel->selection())
        selectedRuns.append({ range.top(), range.bottom() });
    const int currentRow = selectionModel->currentIndex().row();
    FileComponents shown = m_model->snapshot();
    const QList<int> shownRows = m_model->storageIndexes();
    const int horizontal = m_fileTableView->horizontalScrollBar()->value();
    const int vertical = m_fileTableView->verticalScrollBar()->value();

    const bool reset = m_model->reloadData(rows);
    afterReload();

    if (reset && (!selectedRuns.isEmpty() || currentRow >= 0)) {
        // The current row goes with the selection, in one walk.
        QList<int> rowsBefore;
        for (const auto& [top, bottom] : std::as_const(selectedRuns))
            for (int row = top; row <= bottom; ++row)
                rowsBefore << row;
        rowsBefore << currentRow;
        QList<int> newRows = newRowsOf(shown, shownRows, rowsBefore, *m_model);
        const int newCurrent = newRows.takeLast();
        QList<int> restoredRows;
        for (const int row : std::as_const(newRows))
            if (row >= 0)
                restoredRows << row;
        std::sort(restoredRows.begin(), restoredRows.end());
        restoredRows.erase(std::unique(restoredRows.begin(), restoredRows.end()), restoredRows.end());
        // Where the current file is gone, the current row is the selection's first.
        const int currentNow = newCurrent >= 0 ? newCurrent : (restoredRows.isEmpty() ? -1 : restoredRows.first());
        const int lastColumn = m_model->columnCount() - 1;
        QItemSelection restored;
        for (qsizetype k = 0; k < restoredRows.size();) {
            qsizetype end = k + 1;
            while (end < restoredRows.size() && restoredRows.at(end) == restoredRows.at(end - 1) + 1)
                ++end;
            restored.select(m_model->index(restoredRows.at(k), 0), m_model->index(restoredRows.at(end - 1), lastColumn));
            k = end;
        }
        if (currentNow >= 0)
            selectionModel->setCurrentIndex(m_model->index(currentNow, 0), QItemSelectionModel::NoUpdate);
        selectionModel->select(restored, QItemSelectionModel::ClearAndSelect);
    }
    // The list the rows showed may have left the store: its records go on a worker.
    FileComponents::releaseInBackground(std::move(shown));
    m_fileTableView->layoutRowsNow();
    m_fileTableView->horizontalScrollBar()->setValue(horizontal);
    m_fileTableView->verticalScrollBar()->setValue(vertical);
}

void TableViewController::applyChangesEvent()
{
    if (!m_fileTableView || !m_model->hasFilesView() || m_model->fileCount() == 0)
        return;
    const int first = m_fileTableView->rowAt(0);
    if (first < 0)
        return;
    int last = m_fileTableView->rowAt(m_fileTableView->viewport()->height() - 1);
    if (last < 0)
        last = m_model->fileCount() - 1;
    for (int row = first; row <= last; ++row) {
        std::optional<File> file = m_model->fileAt(row);
        if (!file || !file->transformed.lateUpdateRequired)
            continue;
        file->transformed.isDirty = true;
        m_lateUpdates.request(*file, LateUpdateRequester::Priority::normal);
    }
}

void TableViewController::recalculateFittingColumnWidths()
{
    for (int column = 0; column < 4; ++column)
        m_fittingColumnWidth[column] = calculateFittingColumnWidth(column);
}

qreal TableViewController::calculateFittingColumnWidth(int column) const
{
    qsizetype characters = DEFAULT_FITTING_CHARACTERS;
    if (const auto& store = m_model->fileDataSource()) {
        switch (column) {
        case 0:
            characters = TextOffsets(store->longestOriginalPath).characterCount();
            break;
        case 1:
            characters = TextOffsets(store->longestOriginalName).characterCount();
            break;
        case 2:
            characters = TextOffsets(store->longestTransformedPath).characterCount();
            break;
        case 3:
            characters = TextOffsets(store->longestTransformedName).characterCount();
            break;
        default:
            break;
        }
    }
    const QFontMetricsF metrics(AppTextStyle::tableRowBold().font());
    return metrics.horizontalAdvance(QString(characters, QLatin1Char('X'))) + FITTING_WIDTH_PADDING;
}

qreal TableViewController::sizeToFitWidthOfColumn(int column) const
{
    return m_fittingColumnWidth.value(column, MISSING_FITTING_WIDTH);
}
