// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowBenchMain.h"
#include "core/DependencyInjectionRegistry.h"
#include "filetable/FileTableModel.h"
#include "filetable/TableViewController.h"
#include "files/FileDataSource.h"

#include <QItemSelectionModel>

#include <benchmark/benchmark.h>

namespace {

constexpr int FILE_COUNT = 100000;

std::shared_ptr<FileDataSource> filledStore()
{
    QList<File> files;
    files.reserve(FILE_COUNT);
    for (int i = 0; i < FILE_COUNT; ++i) {
        ExtendedFileInfo info;
        // Every tenth file is hidden, so the filter has work to do.
        const QString name = (i % 10 == 0 ? QStringLiteral(".IMG_%1") : QStringLiteral("IMG_%1")).arg(i);
        // Spreads the files over 97 folders: file 200, for example, goes to "folder 6", since 200
        // % 97 = 6.
        info.path = QStringLiteral("/photos/folder %1").arg(i % 97);
        info.fullPath = info.path + QLatin1Char('/') + name + QStringLiteral(".jpg");
        info.name = name;
        info.ext = QStringLiteral("jpg");
        const QUuid id = QUuid::createUuid();
        FileTransform transform = FileTransform::initial(id, info, std::nullopt);
        transform.isDirty = false;
        // Each file gets a new name unlike its own, so every row shows a change; file 0 becomes
        // ".IMG_0-new".
        transform.transformedName = name + QStringLiteral("-new");
        files.append(File(std::nullopt, std::nullopt, FileSource(id, info), transform, FileValidation { id, {}, {} },
            std::nullopt));
    }
    auto store = std::make_shared<FileDataSource>();
    store->replaceFilesNoUndo(files, FileAction::replace, false);
    return store;
}

std::shared_ptr<FileDataSource>& sharedStore()
{
    // A function-local static is built on its first call only, so every benchmark here shares one
    // store of 100,000 files and pays for filling it once.
    static std::shared_ptr<FileDataSource> store = filledStore();
    return store;
}

// The rows stay the same files: refreshed in place.
void BM_ReloadSameRows(benchmark::State& state)
{
    FileTableModel model;
    model.setFileDataSource(sharedStore());
    // Loaded once outside the timed loop, so each timed reload finds the same rows already in the
    // model.
    model.reloadData();
    for (auto _ : state)
        benchmark::DoNotOptimize(model.reloadData());
}
BENCHMARK(BM_ReloadSameRows)->Unit(benchmark::kMillisecond);

// The hidden files come and go: the row list changes every time.
void BM_ReloadWithFilterChange(benchmark::State& state)
{
    FileTableModel model;
    model.setFileDataSource(sharedStore());
    for (auto _ : state) {
        // Each toggle flips whether the 10,000 hidden files are listed, so successive reloads
        // alternate between 90,000 and 100,000 rows.
        model.filter.toggleHiddenFiles();
        benchmark::DoNotOptimize(model.reloadData());
    }
}
BENCHMARK(BM_ReloadWithFilterChange)->Unit(benchmark::kMillisecond);

// A store change announced to a shown table with a selection and a scroll position.
void BM_DataSourceUpdatedOnShownTable(benchmark::State& state)
{
    // Registered before the controller is constructed, so the store is in the registry when the
    // controller is made.
    DependencyInjectionRegistry::shared().registerInstance(sharedStore());
    TableViewController controller;
    controller.view()->resize(1200, 800);
    controller.view()->show();
    // Lets the show and resize events be handled before the selection and scrolling are set up.
    QApplication::processEvents();
    auto* table = controller.fileTableView();
    // Selects rows 40,000 through 40,100 (101 rows) across columns 0 to 3.
    table->selectionModel()->select(
        QItemSelection(controller.model()->index(40000, 0), controller.model()->index(40100, 3)),
        QItemSelectionModel::ClearAndSelect);
    table->scrollTo(controller.model()->index(40000, 0));
    const Notification announcement { NotificationName::dataSourceUpdated, {}, std::nullopt };
    for (auto _ : state) {
        controller.filter().toggleHiddenFiles();
        controller.dataSourceUpdatedEvent(announcement);
        // repaint() paints at once rather than scheduling it, so the painting falls inside each
        // timed iteration.
        table->viewport()->repaint();
    }
}
BENCHMARK(BM_DataSourceUpdatedOnShownTable)->Unit(benchmark::kMillisecond);

// Painting the visible rows of 100,000.
void BM_PaintVisibleRows(benchmark::State& state)
{
    DependencyInjectionRegistry::shared().registerInstance(sharedStore());
    TableViewController controller;
    controller.view()->resize(1200, 800);
    controller.view()->show();
    QApplication::processEvents();
    // Scrolls to the middle of the list, away from the first rows.
    controller.fileTableView()->scrollTo(controller.model()->index(50000, 0));
    for (auto _ : state)
        controller.fileTableView()->viewport()->repaint();
}
BENCHMARK(BM_PaintVisibleRows)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWindowBenchmarks(argc, argv);
}
