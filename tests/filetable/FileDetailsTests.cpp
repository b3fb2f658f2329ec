// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileTableFixture.h"
#include "NotificationRecorder.h"
#include "core/AppNotification+Typed.h"
#include "core/Date.h"
#include "filetable/FileTableModel.h"
#include "filetable/FileDetailsFormatter.h"
#include "filetable/FileDetailsViewController.h"
#include "filetable/TableViewController.h"
#include "files/FileAttributeLoader.h"
#include "rules/Transformers.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QTextBrowser>
#include <QToolButton>

#include <gtest/gtest.h>

#include <unicode/timezone.h>

#include <atomic>
#include <semaphore>

namespace {

FileAttribute attribute(const QString& id, const QString& label, AttributeValue value)
{
    return FileAttribute { id, label, std::move(value) };
}

// Fake attribute set returned by the installed loader: kind carries the file name and the size its
// length, so each shown row tells which file was read, e.g. "notes.txt" gives Kind=notes.txt and a
// size of 9.
FileAttributeDictionary textAttributes(const QString& kind, qint64 size)
{
    return { { "kind", attribute("kind", "Kind", AttributeValue::string(kind)) },
        { "file-size", attribute("file-size", "Size", AttributeValue::number(size)) } };
}

// Flattens panel items to "label=value" strings so a whole panel compares as one list and a
// failure prints every row.
QStringList labels(const QList<InspectorPanelItem>& items)
{
    QStringList list;
    for (const InspectorPanelItem& item : items)
        list << item.label + "=" + item.attributeValue;
    return list;
}

} // namespace

// Checks FileDetailsFormatter::string on plain QVariants and on AttributeValues: a double QVariant
// 3.14159265 comes out as "3.14159", an integer as its digits, and an empty QVariant gives no
// value at all.
TEST(FileDetailsFormatterTest, NumbersDatesAndTexts)
{
    EXPECT_EQ(FileDetailsFormatter::string(QVariant(3.14159265)), QStringLiteral("3.14159"));
    EXPECT_EQ(FileDetailsFormatter::string(QVariant(qint64(42))), QStringLiteral("42"));
    EXPECT_FALSE(FileDetailsFormatter::string(QVariant()).has_value());
    // A number attribute is shown as its own text, without rounding.
    EXPECT_EQ(FileDetailsFormatter::string(AttributeValue::number(3.14159265)), QStringLiteral("3.14159265"));
    EXPECT_EQ(FileDetailsFormatter::string(QVariant::fromValue(AttributeValue::string("Text"))), QStringLiteral("Text"));
    // Dates in the user's time zone, not as UTC.
    const std::unique_ptr<icu::TimeZone> saved(icu::TimeZone::createDefault());
    // Berlin is two hours ahead of UTC in July, so 18:22:05 UTC must print as 20:22:05 local time;
    // the process default zone is saved first and put back below.
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Europe/Berlin"));
    const QDateTime date(QDate(2023, 7, 14), QTime(18, 22, 5), Qt::UTC);
    EXPECT_EQ(FileDetailsFormatter::string(AttributeValue::date(date)), QStringLiteral("2023-07-14 20:22:05"));
    // Restores the saved default zone; the check above is an EXPECT, not an ASSERT, so this line
    // still runs when it fails and later tests see the original zone.
    icu::TimeZone::setDefault(*saved);
}

// Each catalog id must become words; the cases show braces and dotted prefixes dropped, a leading
// AV, id3 or FLAC group moved into a parenthesised suffix, camel case split, and capital runs such
// as ISO, GPS or ZIP kept whole.
TEST(FileDetailsContent, AttributeLabelsAreWordsNotKeys)
{
    const struct {
        const char* id;
        const char* label;
    } cases[] = {
        { "{Exif}.DateTimeOriginal", "Date time original" },
        { "AV-track-number-of", "Track number of (AV)" },
        { "id3-title", "Title (ID3)" },
        { "FLAC-Tracknumber-Of", "Tracknumber of (FLAC)" },
        { "media-title", "Title" },
        { "{Exif}.ISOSpeedRatings", "ISO speed ratings" },
        { "{Exif}.FNumber", "F number" },
        { "{Exif}.FocalLenIn35mmFilm", "Focal len in 35mm film" },
        { "GPS-AddressZIP", "GPS address ZIP" },
        { "date-added-to-directory", "Date added to directory" },
        { "PixelWidth", "Pixel width" },
        { "kind", "Kind" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(InspectorPanelItem::readableLabel(c.id), QString::fromUtf8(c.label)) << c.id;
    // The row keeps the id that inserts the token.
    const InspectorPanelItem item(FileAttribute { "AV-track-number-of", "AV-track-number-of", AttributeValue::string("03/12") });
    EXPECT_EQ(item.id, QStringLiteral("AV-track-number-of"));
    EXPECT_EQ(item.label, QStringLiteral("Track number of (AV)"));
}

// title shows the original name; nameAndPathItems lists original and new names and paths, the new
// name joined as transformed name, unique suffix, then extension: "holiday" + " 2" + ".jpg".
TEST(FileDetailsContent, TitleNamesAndPaths)
{
    File file = makeFile("/data/photo.jpeg");
    file.transformed.transformedName = "holiday";
    file.transformed.transformedExt = "jpg";
    file.transformed.transformedPath = "/data/2023";
    // The counter that makes the name unique is part of it.
    file.transformed.uniqueSuffix = " 2";
    EXPECT_EQ(FileDetailsViewController::title(file), QStringLiteral("photo.jpeg"));
    EXPECT_EQ(labels(FileDetailsViewController::nameAndPathItems(file)),
        (QStringList { "Original Name=photo.jpeg", "Transformed Name=holiday 2.jpg", "Original Path=/data",
            "Transformed Path=/data/2023" }));
    // Name and path rows carry no id, which is why activating one of them inserts no token.
    for (const InspectorPanelItem& item : FileDetailsViewController::nameAndPathItems(file))
        EXPECT_TRUE(item.id.isEmpty());

    // A folder is named by its path, and its counter is part of the new name too.
    File folder = makeFile("/data/Album", true);
    folder.transformed.transformedPath = "/data/Trip";
    folder.transformed.uniqueSuffix = " 2";
    EXPECT_EQ(labels(FileDetailsViewController::nameAndPathItems(folder)).mid(0, 2),
        (QStringList { "Original Name=Album", "Transformed Name=Trip 2" }));

    // A folder's title gets the folder emoji in front; a file without an extension shows its name
    // unchanged.
    EXPECT_EQ(FileDetailsViewController::title(makeFile("/data/Album", true)), QStringLiteral("📁 Album"));
    EXPECT_EQ(FileDetailsViewController::title(makeFile("/data/README")), QStringLiteral("README"));
}

// attributeItems is empty until attributes are read; afterwards it keeps only ids the catalog
// names, in catalog order, so KIND comes before file-size and not-in-catalog is dropped.
TEST(FileDetailsContent, AttributesInCatalogOrderOnlyThoseItNames)
{
    File file = makeFile("/data/a.txt");
    EXPECT_TRUE(FileDetailsViewController::attributeItems(file).isEmpty()); // not read yet
    file.attributes = FileAttributes { {
        { "file-size", attribute("file-size", "Size", AttributeValue::number(qint64(1234))) },
        { "KIND", attribute("KIND", "Kind", AttributeValue::string("Text")) },
        { "not-in-catalog", attribute("not-in-catalog", "Other", AttributeValue::string("x")) },
    } };
    const QList<InspectorPanelItem> items = FileDetailsViewController::attributeItems(file);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].id, QStringLiteral("KIND"));
    EXPECT_EQ(items[0].attributeValue, QStringLiteral("Text"));
    EXPECT_EQ(items[1].id, QStringLiteral("file-size"));
    EXPECT_EQ(items[1].attributeValue, QStringLiteral("1234"));
}

// A dirty file shows only the pending line whatever its messages; otherwise errors are listed
// sorted by text and hide warnings, warnings show when there are no errors, and a clean settled
// file says Ok.
TEST(FileDetailsContent, MessagesOfTheNewName)
{
    using Icon = FileDetailsViewController::MessageIcon;
    using Line = FileDetailsViewController::MessageLine;
    struct Case {
        const char* what;
        File file;
        QList<Line> expected;
    };
    // The error is added before isDirty is set, so this case proves pending wins over an existing
    // error.
    File dirty = withError(makeFile("/a/x.txt"));
    dirty.transformed.isDirty = true;
    const QList<Case> cases {
        { "pending whatever its messages", dirty, { { Icon::pending, "Pending Validation" } } },
        { "errors sorted, warnings not shown", withWarning(withError(withError(settled(makeFile("/a/x.txt")), "b error"), "a error")),
            { { Icon::error, "a error" }, { Icon::error, "b error" } } },
        { "warnings", withWarning(settled(makeFile("/a/x.txt")), "check"), { { Icon::warning, "check" } } },
        { "nothing to say", settled(makeFile("/a/x.txt")), { { Icon::ok, "Ok" } } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileDetailsViewController::transformationMessages(c.file), c.expected) << c.what;
}

// Runs a live inspector in a shown host widget, with a Transformers instance in the registry and a
// fake attribute loader that counts loads and can hold one URL's load on a semaphore until the
// test releases it.
class FileDetailsTest : public FileTableFixture {
protected:
    void SetUp() override
    {
        FileTableFixture::SetUp();
        transformers = std::make_shared<Transformers>();
        DependencyInjectionRegistry::shared().registerInstance(transformers);
        // The loader runs on worker threads, hence the atomic counter and flag; a load of
        // blockedUrl sets the flag and then waits on gate.
        FileAttributeLoader::install([this](const QUrl& url) {
            ++loads;
            if (url == blockedUrl) {
                blockedLoadStarted = true;
                gate.acquire();
            }
            return textAttributes(url.fileName(), url.fileName().size());
        });
        // The host is shown because an inspector in a hidden host ignores updates.
        host.resize(400, 600);
        inspector = new FileDetailsViewController(&host);
        host.show();
    }
    void TearDown() override
    {
        // Releases eight permits, the semaphore's maximum, so no worker stays parked on the gate
        // while the background pool is awaited.
        gate.release(8);
        // Loads the inspector has stopped waiting for still run on workers,
        // with this fixture's loader: every one ends before the fixture goes.
        EXPECT_TRUE(TestEnvironment::waitForBackgroundPool());
        TestEnvironment::drainEvents();
        FileAttributeLoader::install({});
        FileTableFixture::TearDown();
    }
    // True once the inspector has no pending loads; false if the wait gives up first.
    bool settle()
    {
        return TestEnvironment::processEventsUntil([this] { return inspector->pendingLoads() == 0; });
    }
    // Copies the store's file at row; the pointer is dereferenced unchecked, so the row must
    // exist.
    File listed(int row) const { return *store->getFile(row); }

    std::shared_ptr<Transformers> transformers;
    std::atomic<int> loads { 0 };
    std::atomic<bool> blockedLoadStarted { false };
    QUrl blockedUrl;
    // Starts at zero so a blocked load waits until the test releases a permit.
    std::counting_semaphore<8> gate { 0 };
    QWidget host;
    FileDetailsViewController* inspector = nullptr;
};

// The title appears at once, before any load settles; after settling there are four name and path
// rows followed by Kind and size, the label column fits every label at both widths, and a second
// show reuses what the store kept.
TEST_F(FileDetailsTest, ShowsTheFilesAttributesReadOffTheMainThreadAndKeepsThem)
{
    fill({ settled(makeFile("/data/notes.txt")), settled(makeFile("/data/b.txt")) });
    inspector->updateFileInspectorFor(listed(0));
    EXPECT_EQ(inspector->fileNameTitle()->text(), QStringLiteral("notes.txt"));
    ASSERT_TRUE(settle());
    EXPECT_EQ(labels(inspector->fileDetails()),
        (QStringList { "Original Name=notes.txt", "Transformed Name=notes.txt", "Original Path=/data",
            "Transformed Path=/data", "Kind=notes.txt", "File size=9" }));
    EXPECT_EQ(inspector->tableView()->model()->rowCount(), 6);
    // Every label is shown whole, in a narrow panel too.
    for (const int width : { 400, 160 }) {
        host.resize(width, 600);
        TestEnvironment::drainEvents();
        QTableView* table = inspector->tableView();
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            const QString label = table->model()->index(row, 0).data().toString();
            EXPECT_GE(table->columnWidth(0), table->fontMetrics().horizontalAdvance(label)) << label.toStdString() << " at " << width;
        }
    }
    EXPECT_TRUE(inspector->transformationErrors()->toPlainText().contains("Ok"));
    // The store keeps what was read: showing the file again reads nothing.
    EXPECT_TRUE(store->getFile(0)->attributesInitialized());
    // Counts loads before the second show; an unchanged count after settling means the stored
    // attributes were reused.
    const int before = loads;
    inspector->updateFileInspectorFor(listed(0));
    ASSERT_TRUE(settle());
    EXPECT_EQ(loads, before);
    EXPECT_EQ(inspector->fileDetails().size(), 6);
}

// Holds the first file's load, shows the second file, then lets the first load finish last: the
// store records slow.txt's attributes but the panel keeps showing quick.txt.
TEST_F(FileDetailsTest, AStaleLoadNeverOverwritesANewerOne)
{
    fill({ settled(makeFile("/data/slow.txt")), settled(makeFile("/data/quick.txt")) });
    blockedUrl = QUrl::fromLocalFile("/data/slow.txt");
    inspector->updateFileInspectorFor(listed(0));
    // Waits until the worker is inside the slow load, so the second update overtakes a load that
    // is already running.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([this] { return blockedLoadStarted.load(); }));
    inspector->updateFileInspectorFor(listed(1));
    ASSERT_TRUE(settle());
    const QStringList quick = labels(inspector->fileDetails());
    EXPECT_TRUE(quick.contains("Kind=quick.txt"));

    // The first file's attributes arrive last: kept by the store, not shown.
    gate.release();
    ASSERT_TRUE(TestEnvironment::processEventsUntil([this] { return store->getFile(0)->attributesInitialized(); }));
    // Drains any queued delivery of the late result before comparing, so a stale result that would
    // repaint the panel has had its chance.
    TestEnvironment::drainEvents();
    EXPECT_EQ(labels(inspector->fileDetails()), quick);
    EXPECT_EQ(inspector->fileNameTitle()->text(), QStringLiteral("quick.txt"));
}

// Once the host is hidden, updateFileInspectorFor leaves both the current file and the title on
// a.txt.
TEST_F(FileDetailsTest, AHiddenInspectorIsLeftAlone)
{
    fill({ settled(makeFile("/data/a.txt")), settled(makeFile("/data/b.txt")) });
    inspector->updateFileInspectorFor(listed(0));
    ASSERT_TRUE(settle());
    host.hide();
    inspector->updateFileInspectorFor(listed(1));
    ASSERT_TRUE(inspector->currentFile());
    EXPECT_EQ(inspector->currentFile()->sourceUrl(), QUrl::fromLocalFile("/data/a.txt"));
    EXPECT_EQ(inspector->fileNameTitle()->text(), QStringLiteral("a.txt"));
}

// When the shown file is no longer in the store, dataSourceUpdated clears the title, messages,
// details and rename plan.
TEST_F(FileDetailsTest, AFileThatLeftTheListShowsNoFile)
{
    fill({ settled(makeFile("/data/a.txt")) });
    inspector->updateFileInspectorFor(listed(0));
    ASSERT_TRUE(settle());
    fill({ settled(makeFile("/data/other.txt")) });
    inspector->dataSourceUpdated();
    EXPECT_EQ(inspector->fileNameTitle()->text(), QStringLiteral("No file selected"));
    EXPECT_EQ(inspector->transformationErrors()->toPlainText(), QStringLiteral("No file selected"));
    EXPECT_TRUE(inspector->fileDetails().isEmpty());
    EXPECT_TRUE(inspector->renamePlan().isEmpty());
}

// Only attribute rows carry an id: activating Original Path sends nothing, while activating the
// size row, here through its value column, sends one insertToken with "file-size".
TEST_F(FileDetailsTest, ActivatingAnAttributeRowInsertsItsToken)
{
    fill({ settled(makeFile("/data/a.txt")) });
    inspector->updateFileInspectorFor(listed(0));
    ASSERT_TRUE(settle());
    QTableView* table = inspector->tableView();
    NotificationRecorder recorder({ NotificationName::insertToken });
    table->setCurrentIndex(table->model()->index(2, 0)); // "Original Path"
    emit table->activated(table->currentIndex());
    table->setCurrentIndex(table->model()->index(5, 1)); // the size
    emit table->activated(table->currentIndex());
    TestEnvironment::drainEvents();
    ASSERT_EQ(recorder.received.size(), 1u);
    EXPECT_EQ(AppNotification::InsertToken::get(recorder.received[0]), QStringLiteral("file-size"));
}

// The rename plan has one row per transformer plus the Original Name row, whose fullPath puts
// folder and name on separate lines; its table stays hidden until the disclosure is clicked, and
// each click toggles it.
TEST_F(FileDetailsTest, TheRenamePlanIsBehindItsDisclosureAndFollowsTheRules)
{
    File file = settled(makeFile("/data/a.txt"));
    file.attributes = FileAttributes {};
    fill({ file });
    transformers->reset();
    inspector->updateFileInspectorFor(listed(0));
    ASSERT_TRUE(settle());
    EXPECT_FALSE(inspector->renamePlanTableView()->isVisible());
    // The expected size follows whatever list reset leaves, so the check does not depend on a
    // fixed number of transformers.
    ASSERT_EQ(inspector->renamePlan().size(), transformers->list().size() + 1);
    EXPECT_EQ(inspector->renamePlan().first().label, QStringLiteral("Original Name"));
    EXPECT_EQ(inspector->renamePlan().first().fullPath, QStringLiteral("/data/\na.txt"));
    EXPECT_EQ(inspector->renamePlanTableView()->model()->rowCount(), inspector->renamePlan().size());
    inspector->renamePlanDisclosure()->click();
    EXPECT_TRUE(inspector->renamePlanTableView()->isVisible());
    inspector->renamePlanDisclosure()->click();
    EXPECT_FALSE(inspector->renamePlanTableView()->isVisible());
}

// One click on the close button posts exactly one hideFileInspector notification.
TEST_F(FileDetailsTest, TheCloseButtonAsksToHideTheInspector)
{
    NotificationRecorder recorder({ NotificationName::hideFileInspector });
    inspector->closeButton()->click();
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.count(NotificationName::hideFileInspector), 1);
}

// Selecting row 1 in a TableViewController makes selectedFile b.txt, and the inspector's title and
// Kind follow it.
TEST_F(FileDetailsTest, TheSelectedFileOfTheTableIsShown)
{
    fill({ settled(makeFile("/data/a.txt")), settled(makeFile("/data/b.txt")) });
    TableViewController table;
    table.view()->resize(400, 300);
    TestEnvironment::drainEvents();
    table.fileTableView()->selectionModel()->select(table.model()->index(1, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    inspector->updateFileInspectorFor(table.selectedFile());
    ASSERT_TRUE(settle());
    EXPECT_EQ(inspector->fileNameTitle()->text(), QStringLiteral("b.txt"));
    EXPECT_TRUE(labels(inspector->fileDetails()).contains("Kind=b.txt"));
}
