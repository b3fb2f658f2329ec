// SPDX-License-Identifier: GPL-3.0-or-later
#include "filetable/FileTableModel.h"

#include "core/String+path.h"
#include "filetable/AttributedStringIcon.h"
#include "files/FileDataSource.h"

#include <algorithm>
#include <utility>

namespace {

// Contiguous runs of the given rows, ascending, inside 0..count-1.
QList<std::pair<int, int>> rowRuns(IndexSet rows, int count)
{
    // The set arrives by value, so sorting it leaves the caller's copy alone; sorted rows let each
    // run grow in one pass. Example with count 6: rows {5, 2, 3, 9, 3} sort to 2, 3, 3, 5, 9; row
    // 9 is dropped and the runs are (2, 3) and (5, 5).
    std::sort(rows.begin(), rows.end());
    QList<std::pair<int, int>> runs;
    for (int row : rows) {
        if (row < 0 || row >= count)
            continue;
        // A row at most one past the current run's end extends that run; a duplicate falls inside
        // the run, and max leaves its end as it was.
        if (!runs.isEmpty() && row <= runs.last().second + 1)
            runs.last().second = std::max(runs.last().second, row);
        else
            runs.append({ row, row });
    }
    return runs;
}

} // namespace

FileTableModel::FileTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

// Only stored here: the rows, the snapshot and hasFilesView keep their old values until reloadData
// runs.
void FileTableModel::setFileDataSource(std::shared_ptr<FileDataSource> fileDataSource)
{
    m_fileDataSource = std::move(fileDataSource);
}

void FileTableModel::setSelectRuleInForce(std::function<bool()> selectRuleInForce)
{
    m_selectRuleInForce = std::move(selectRuleInForce);
}

bool FileTableModel::reloadData(const std::optional<IndexSet>& rows)
{
    // Copied before m_rows and m_hasFilesView are replaced, so the old state can be compared with
    // the new one to choose between a reset and dataChanged.
    const QList<int> previousRows = m_rows;
    const bool hadFilesView = m_hasFilesView;
    // Without a store the snapshot is empty, so no row is built and the table ends up empty.
    FileComponents snapshot = m_fileDataSource ? m_fileDataSource->getAllComponents() : FileComponents {};
    QList<int> newRows;
    newRows.reserve(snapshot.orderedIndex.size());
    // Without these two filters a visible name always shows its row: most rows
    // are then decided by one flag, and the rest of the record is not read.
    const bool visibleNamesShown = !filter.toBeChanged && filter.renameEmptyFolders;
    // orderedIndex gives the display order; each entry is a storage index into the parallel facet
    // lists of the snapshot.
    for (int storageIndex : std::as_const(snapshot.orderedIndex)) {
        const FileTransform& transformed = snapshot.fileTransforms.at(storageIndex);
        // The transform keeps the hidden flag of the original name, read once.
        const bool hidden = transformed.isHidden();
        if (visibleNamesShown && !hidden) {
            newRows.append(storageIndex);
            continue;
        }
        // Reached only when a filter may hide a visible name or the file is hidden, so only these
        // rows read their source and validation.
        const FileSource& source = snapshot.fileSources.at(storageIndex);
        const FileValidation& validation = snapshot.fileValidations.at(storageIndex);
        // needsToBeChanged is asked first, so File::isToBeChanged runs only when the filter uses
        // its answer.
        const bool toBeChanged
            = filter.needsToBeChanged(hidden) && File::isToBeChanged(source, transformed, validation);
        if (filter.filterFile(FileTableFilter::Facts { hidden, toBeChanged, !validation.errors.isEmpty(),
                source.isDirectory() }))
            newRows.append(storageIndex);
    }

    // The reset is skipped only when the store is present or absent on both sides and the row list
    // is identical. Example: rows [4, 7] with a store before and after give dataChanged only; [4,
    // 7] becoming [4] resets.
    const bool sameRows = hadFilesView == (m_fileDataSource != nullptr) && newRows == previousRows;
    if (!sameRows)
        beginResetModel();
    // The old snapshot may hold the last reference to a replaced list.
    FileComponents::releaseInBackground(std::exchange(m_snapshot, std::move(snapshot)));
    m_rows = std::move(newRows);
    m_hasFilesView = m_fileDataSource != nullptr;
    // The cached File was built from the replaced snapshot, so it is dropped even when the row
    // numbers stay the same.
    m_cache.reset();
    if (!sameRows) {
        // Ends the reset only after the snapshot, rows and flag are all in place, so views read
        // the new state.
        endResetModel();
        return true;
    }
    // With no rows, index(0, 0) is not valid, so no dataChanged is sent.
    if (m_rows.isEmpty())
        return false;
    const int lastColumn = columnCount() - 1;
    if (!rows) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, lastColumn));
        return false;
    }
    // The given rows are row numbers, not storage indexes; merging them into runs keeps signals
    // few, so rows {1, 2, 3, 7} send two dataChanged signals.
    for (const auto& [first, last] : rowRuns(*rows, rowCount()))
        emit dataChanged(index(first, 0), index(last, lastColumn));
    return false;
}

std::optional<File> FileTableModel::fileAt(int row) const
{
    if (const CachedRow* cached = cachedRow(row))
        return cached->file;
    return std::nullopt;
}

// Keeps a single row: asking for a different row rebuilds its File from the four facet lists at
// its storage index and replaces the cache. The returned pointer holds only until the next call
// for another row or the next reload.
const FileTableModel::CachedRow* FileTableModel::cachedRow(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    if (!m_cache || m_cache->row != row) {
        const int storageIndex = m_rows.at(row);
        File file(storageIndex, m_snapshot.fileGenerationId, m_snapshot.fileSources.at(storageIndex),
            m_snapshot.fileTransforms.at(storageIndex), m_snapshot.fileValidations.at(storageIndex),
            m_snapshot.fileAttributes.at(storageIndex));
        // Worked out once per row and reused by the tint, icon and description roles.
        const bool toBeChanged = file.isToBeChanged();
        m_cache = CachedRow { row, std::move(file), toBeChanged };
    }
    return &*m_cache;
}

int FileTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FileTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FileTableColumns::all.size());
}

QVariant FileTableModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid indexes and any index that has a parent.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CachedRow* cached = cachedRow(index.row());
    const auto column = FileTableColumns::fromRawValue(index.column());
    if (!cached || !column)
        return {};
    const File* file = &cached->file;
    const bool transformedColumn
        = *column == FileTableColumn::transformedPath || *column == FileTableColumn::transformedName;

    switch (role) {
    case Qt::DisplayRole:
        return cellText(*file, *column);
    case TintRole: {
        const bool selected = getIsSelectedState(*file);
        // The transformed columns tint by validation and pending change; the original columns tint
        // only by selection and the hidden flag.
        return static_cast<int>(transformedColumn ? transformedTint(*file, cached->toBeChanged, selected)
                                                  : originalTint(selected, isHidden(*file)));
    }
    case Qt::DecorationRole:
        if (*column == FileTableColumn::transformedName)
            return getIcon(*file, cached->toBeChanged);
        // The original name's icon follows the text's tint, so dimmed text gets the unchanged
        // icon.
        if (*column == FileTableColumn::originalName)
            return originalIcon(*file, originalTint(getIsSelectedState(*file), isHidden(*file)));
        return {};
    case Qt::AccessibleDescriptionRole:
        // What the status icon, its tool tip and the tint show, for every cell
        // of the row: a screen reader says it after whichever cell has the focus.
        return accessibleDescription(*file, cached->toBeChanged && getIsSelectedState(*file));
    case Qt::ToolTipRole:
        if (transformedColumn) {
            if (auto tip = toolTip(*file))
                return *tip;
        }
        return {};
    case BusyRole:
        // Only the transformed name column reports busy.
        return *column == FileTableColumn::transformedName && isBusy(*file);
    case LateUpdateRole:
        return file->transformed.lateUpdateRequired;
    case FileRole:
        return QVariant::fromValue(*file);
    case StorageIndexRole:
        // -1 when the File has no storage index.
        return QVariant::fromValue(file->index.value_or(-1));
    default:
        return {};
    }
}

QVariant FileTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const auto column = FileTableColumns::fromRawValue(section);
    // Vertical headers and sections that are not columns go to the base class.
    if (orientation != Qt::Horizontal || !column)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return FileTableColumns::title(*column);
    // UserRole gives the column's identifier rather than its title.
    if (role == Qt::UserRole)
        return FileTableColumns::identifier(*column);
    return {};
}

bool FileTableModel::getIsSelectedState(const File& file) const
{
    // With no callback, or with no Select rule in force, every file counts as selected; only
    // otherwise does the file's own flag decide.
    if (!m_selectRuleInForce || !m_selectRuleInForce())
        return true;
    return file.transformed.isSelected;
}

bool FileTableModel::isHidden(const File& file)
{
    return file.transformed.isHidden();
}

bool FileTableModel::isBusy(const File& file)
{
    return file.transformed.lateUpdateRequired || file.transformed.isDirty;
}

FileTableTextTint FileTableModel::originalTint(bool selected, bool hidden)
{
    // Original text is dimmed when the row is not selected or the file is hidden.
    return !selected || hidden ? FileTableTextTint::dimmed : FileTableTextTint::normal;
}

FileTableTextTint FileTableModel::transformedTint(const File& file, bool toBeChanged, bool selected)
{
    // Errors win over warnings, and warnings over the change state. Example: a file with both
    // errors and warnings is tinted as an error; a clean file that is to be changed but not
    // selected is dimmed.
    if (!file.validation.errors.isEmpty())
        return FileTableTextTint::error;
    if (!file.validation.warnings.isEmpty())
        return FileTableTextTint::warning;
    if (!(toBeChanged && selected))
        return FileTableTextTint::dimmed;
    return FileTableTextTint::normal;
}

std::optional<QString> FileTableModel::toolTip(const File& file)
{
    // When there are errors the warnings are not shown.
    const QSet<QString>& messages
        = !file.validation.errors.isEmpty() ? file.validation.errors : file.validation.warnings;
    if (messages.isEmpty())
        return std::nullopt;
    // A QSet has no order; sorting keeps the text the same from one paint to the next.
    QStringList lines(messages.cbegin(), messages.cend());
    lines.sort();
    // One message a line; a tool tip breaks lines at line feeds.
    return lines.join(QLatin1Char('\n'));
}

QString FileTableModel::accessibleDescription(const File& file, bool renamed)
{
    // Busy wins over everything else, even over validation errors.
    if (isBusy(file))
        return QStringLiteral("Pending Validation");
    // Sorts and prefixes each message. Example: errors {"b", "a"} give "Error: a\nError: b".
    const auto lines = [](const QString& status, const QSet<QString>& messages) {
        QStringList sorted(messages.cbegin(), messages.cend());
        sorted.sort();
        for (QString& message : sorted)
            message.prepend(status);
        return sorted.join(QLatin1Char('\n'));
    };
    if (!file.validation.errors.isEmpty())
        return lines(QStringLiteral("Error: "), file.validation.errors);
    if (!file.validation.warnings.isEmpty())
        return lines(QStringLiteral("Warning: "), file.validation.warnings);
    return renamed ? QStringLiteral("Will be renamed") : QStringLiteral("Not renamed");
}

const QIcon& FileTableModel::getIcon(const File& file)
{
    // Works out toBeChanged itself; data() instead passes the value kept in the cached row.
    return getIcon(file, file.isToBeChanged());
}

const QIcon& FileTableModel::getIcon(const File& file, bool toBeChanged)
{
    if (file.isDirectory()) {
        const FileSource& source = file.source;
        const FileTransform& transformed = file.transformed;
        // A folder counts as unchanged only when its path, name and extension all match the
        // transformed ones; the source path goes through FileTransformRules::path before the
        // comparison.
        const bool unchanged = FileTransformRules::path(source.path()) == transformed.transformedPath.value()
            && source.name() == transformed.transformedName.value() && source.ext() == transformed.transformedExt.value();
        return !file.validation.errors.isEmpty() || unchanged ? AttributedStringIcon::folderUnchanged()
                                                              : AttributedStringIcon::folder();
    }
    // For files, the order is errors, then warnings, then to be changed, then unchanged.
    if (!file.validation.errors.isEmpty())
        return AttributedStringIcon::fileError();
    if (!file.validation.warnings.isEmpty())
        return AttributedStringIcon::fileWarning();
    if (toBeChanged)
        return AttributedStringIcon::fileOK();
    return AttributedStringIcon::fileUnchanged();
}

const QIcon& FileTableModel::originalIcon(const File& file, FileTableTextTint tint)
{
    const bool dimmed = tint == FileTableTextTint::dimmed;
    // The dimmed tint picks the unchanged icon, for folders and files alike.
    if (file.isDirectory())
        return dimmed ? AttributedStringIcon::folderUnchanged() : AttributedStringIcon::folder();
    return dimmed ? AttributedStringIcon::fileUnchanged() : AttributedStringIcon::file();
}

QString FileTableModel::cellText(const File& file, FileTableColumn column)
{
    const ExtendedFileInfo& info = *file.source.fileInfo;
    const FileTransform& transformed = file.transformed;
    const bool folder = file.isDirectory();
    switch (column) {
    case FileTableColumn::originalPath:
        // A folder's path cell shows its parent, because its own name is in the name column.
        return folder ? String::stringByDeletingLastPathComponent(info.path) : info.path;
    case FileTableColumn::originalName: {
        if (folder)
            return String::lastPathComponent(info.fullPath);
        // The dot is added only when there is an extension: name "a" with ext "txt" gives "a.txt",
        // with no ext just "a".
        const QString dottedExt = info.ext.isEmpty() ? QString() : QLatin1Char('.') + info.ext;
        return info.name + dottedExt;
    }
    case FileTableColumn::transformedPath: {
        const QString& path = transformed.transformedPath.value();
        return folder ? String::stringByDeletingLastPathComponent(path) : path;
    }
    case FileTableColumn::transformedName:
        // With the counter that makes it unique, folder or file, as the disk gets it.
        return transformed.targetFileName();
    }
    // Reached only for a column value that none of the cases names.
    return {};
}
