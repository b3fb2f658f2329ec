// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileTableFixture.h"
#include "OpenHook.h"
#include "core/AppNotification+Typed.h"
#include "filetable/FileTableModel.h"
#include "filetable/PreviewWindow.h"
#include "filetable/QuickLookController.h"
#include "filetable/TableViewController.h"

#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <sys/stat.h>

namespace {

// Writes content to name inside folder and returns its path. If the open fails, the path is still
// returned and no content is written.
QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& content)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

// Writes a solid-colour PNG of the given size, so a test can check the dimensions of the loaded
// image.
QString writeImage(const QTemporaryDir& folder, const QString& name, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = folder.filePath(name);
    image.save(path, "PNG");
    return path;
}

} // namespace

// Each test gets its own temporary directory, which is removed along with the fixture.
class PreviewLoadTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
};

TEST_F(PreviewLoadTest, ImagesTextAndEverythingElse)
{
    using Content = PreviewWindow::Content;
    // A small image is loaded at its own size.
    const PreviewWindow::Preview image = PreviewWindow::load(writeImage(folder, "photo.png", QSize(40, 30)));
    EXPECT_EQ(image.content, Content::image);
    EXPECT_EQ(image.image.size(), QSize(40, 30));

    // The en dash checks that UTF-8 text comes back as the same characters. A short text is not
    // marked truncated.
    const PreviewWindow::Preview text = PreviewWindow::load(writeFile(folder, "notes.txt", "first line\nsecond – line\n"));
    EXPECT_EQ(text.content, Content::text);
    EXPECT_EQ(text.text, QString::fromUtf8("first line\nsecond – line\n"));
    EXPECT_FALSE(text.textTruncated);

    // These seven bytes, zero bytes among them, are not shown as text. The load falls back to a
    // card that still reports existence, the byte size 7 and a non-empty kind.
    const PreviewWindow::Preview binary = PreviewWindow::load(writeFile(folder, "data.bin", QByteArray("\x7f" "ELF\0\0\1", 7)));
    EXPECT_EQ(binary.content, Content::card);
    EXPECT_TRUE(binary.exists);
    EXPECT_EQ(binary.size, 7);
    EXPECT_FALSE(binary.kind.isEmpty());

    // The temporary directory itself gives a card with isDirectory set and the kind "Folder".
    const PreviewWindow::Preview folderCard = PreviewWindow::load(folder.path());
    EXPECT_EQ(folderCard.content, Content::card);
    EXPECT_TRUE(folderCard.isDirectory);
    EXPECT_EQ(folderCard.kind, QStringLiteral("Folder"));

    // A path that does not exist still gives a card, with exists false.
    const PreviewWindow::Preview gone = PreviewWindow::load(folder.filePath("gone.txt"));
    EXPECT_EQ(gone.content, Content::card);
    EXPECT_FALSE(gone.exists);
}

TEST_F(PreviewLoadTest, OnlyTheBeginningOfALongTextAndLargeImagesScaledDown)
{
    // Three times TEXT_LIMIT bytes of 'a' are cut to exactly TEXT_LIMIT characters, and
    // textTruncated is set.
    const PreviewWindow::Preview text
        = PreviewWindow::load(writeFile(folder, "long.txt", QByteArray(PreviewWindow::TEXT_LIMIT * 3, 'a')));
    EXPECT_EQ(text.text.size(), PreviewWindow::TEXT_LIMIT);
    EXPECT_TRUE(text.textTruncated);

    // The 4096-pixel width is brought down to MAX_IMAGE_SIDE, and the height is expected to become
    // 32.
    const PreviewWindow::Preview wide = PreviewWindow::load(writeImage(folder, "wide.png", QSize(4096, 64)));
    EXPECT_EQ(wide.image.size(), QSize(PreviewWindow::MAX_IMAGE_SIDE, 32));

    // A text in another encoding is still shown.
    const PreviewWindow::Preview latin = PreviewWindow::load(writeFile(folder, "latin.txt", "caf\xe9\n"));
    // The bytes are not valid UTF-8, yet the text is read back as "café".
    EXPECT_EQ(latin.content, PreviewWindow::Content::text);
    EXPECT_EQ(latin.text, QString::fromUtf8("café\n"));

    // A picture whose name says image but whose bytes are not one gives a card.
    const PreviewWindow::Preview broken = PreviewWindow::load(writeFile(folder, "broken.png", "not a picture"));
    EXPECT_EQ(broken.content, PreviewWindow::Content::card);
}

// A named pipe would hold the reading thread until a writer comes: it is not
// opened for its contents, and its card says what it is.
TEST_F(PreviewLoadTest, APipeIsNotOpened)
{
    const QString pipe = folder.filePath("pipe.txt");
    // Creates the named pipe with read and write access for the owner only; the test stops if this
    // fails.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // If load opened the pipe for reading, this call would wait forever, because nothing ever
    // opens the pipe for writing.
    const PreviewWindow::Preview preview = PreviewWindow::load(pipe);
    EXPECT_EQ(preview.content, PreviewWindow::Content::card);
    EXPECT_TRUE(preview.exists);
    EXPECT_FALSE(preview.kind.isEmpty());
}

// Another program renames a file over the previewed one right after it was
// opened: the preview shows what was opened, and the name is not opened again.
TEST_F(PreviewLoadTest, AFileRenamedOverItAfterTheOpenIsNotShown)
{
    // Each case writes the file to show and another file of the same kind with different contents.
    // check tells the two apart: text by its contents, image by its size.
    const struct {
        const char* name;
        std::function<QString(const QString&)> writeShown;
        std::function<QString(const QString&)> writeOther;
        std::function<void(const PreviewWindow::Preview&)> check;
    } cases[] = {
        { "notes.txt", [&](const QString& name) { return writeFile(folder, name, "shown\n"); },
            [&](const QString& name) { return writeFile(folder, name, "other\n"); },
            [](const PreviewWindow::Preview& preview) {
                EXPECT_EQ(preview.content, PreviewWindow::Content::text);
                EXPECT_EQ(preview.text, QStringLiteral("shown\n"));
            } },
        { "photo.png", [&](const QString& name) { return writeImage(folder, name, QSize(40, 30)); },
            [&](const QString& name) { return writeImage(folder, name, QSize(20, 10)); },
            [](const PreviewWindow::Preview& preview) {
                EXPECT_EQ(preview.content, PreviewWindow::Content::image);
                EXPECT_EQ(preview.image.size(), QSize(40, 30));
            } },
    };
    for (const auto& c : cases) {
        // Names the case in any failure reported inside this iteration.
        SCOPED_TRACE(c.name);
        const QString shown = c.writeShown(QString::fromLatin1(c.name));
        const QString other = c.writeOther(QStringLiteral("other-") + QString::fromLatin1(c.name));
        // The hook runs right after load opens shown and renames other over that name. hasRun
        // confirms that the rename happened during load, and clear removes the hook before the
        // next case.
        OpenHook::afterNextOpen(shown, [&] { ASSERT_EQ(std::rename(QFile::encodeName(other), QFile::encodeName(shown)), 0); });
        const PreviewWindow::Preview preview = PreviewWindow::load(shown);
        EXPECT_TRUE(OpenHook::hasRun());
        OpenHook::clear();
        c.check(preview);
    }
}

// The window previews the listed file: another file renamed over it since
// it was listed is not shown.
TEST_F(PreviewLoadTest, OnlyTheListedItemIsShown)
{
    const QString listed = writeFile(folder, "listed.txt", "listed\n");
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(listed).constData(), &status), 0);
    // The device and inode numbers from stat identify the listed file, so load can turn away a
    // different file that now has the same name.
    const ReadableFile::Identity identity { quint64(status.st_dev), quint64(status.st_ino) };
    EXPECT_EQ(PreviewWindow::load(listed, identity).text, QStringLiteral("listed\n"));

    const QString other = writeFile(folder, "other.txt", "other\n");
    // After the rename the name points at another inode. Loading with the old identity gives a
    // card with no text, even though the path exists.
    ASSERT_EQ(std::rename(QFile::encodeName(other), QFile::encodeName(listed)), 0);
    const PreviewWindow::Preview preview = PreviewWindow::load(listed, identity);
    EXPECT_EQ(preview.content, PreviewWindow::Content::card);
    EXPECT_TRUE(preview.text.isEmpty());
    EXPECT_TRUE(preview.exists);
}

class PreviewTest : public FileTableFixture {
protected:
    void SetUp() override
    {
        FileTableFixture::SetUp();
        imagePath = writeImage(folder, "photo.png", QSize(40, 30));
        textPath = writeFile(folder, "notes.txt", "hello preview\n");
        otherPath = writeFile(folder, "archive.bin", QByteArray("\0\1\2\3", 4));
        // Read from the disk, as listed: each record knows its item.
        const auto listed = [](const QString& path) { return settled(File(QUrl::fromLocalFile(path), false)); };
        fill({ listed(imagePath), listed(textPath), listed(otherPath) });
        controller = std::make_unique<TableViewController>();
        window.resize(800, 400);
        // The table goes into a top-level window, so the preview can become a tool window of that
        // window, as the first test checks.
        controller->view()->setParent(&window);
        window.show();
        TestEnvironment::drainEvents();
    }
    void TearDown() override
    {
        // QuickLookController is a shared instance, so its preview window outlives each test and
        // is hidden here. The view is detached from window before the controller is destroyed.
        if (PreviewWindow* preview = quickLook().previewWindow())
            preview->hide();
        controller->view()->setParent(nullptr);
        controller.reset();
        FileTableFixture::TearDown();
    }
    static QuickLookController& quickLook() { return QuickLookController::shared(); }
    // Selects the whole row and makes its column 1 current, as a click would. The quick-look
    // controller follows this selection.
    void select(int row)
    {
        controller->fileTableView()->selectionModel()->select(controller->model()->index(row, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        controller->fileTableView()->setCurrentIndex(controller->model()->index(row, 1));
        TestEnvironment::drainEvents();
    }
    // Loading runs in the background, so this pumps events until the preview has finished loading
    // and shows the wanted content, instead of checking only once.
    bool shows(PreviewWindow::Content content)
    {
        return TestEnvironment::processEventsUntil([&] {
            PreviewWindow* preview = quickLook().previewWindow();
            return preview && !preview->isLoading() && preview->content() == content;
        });
    }

    QTemporaryDir folder;
    QString imagePath, textPath, otherPath;
    QWidget window;
    std::unique_ptr<TableViewController> controller;
};

TEST_F(PreviewTest, SpaceTogglesThePreviewAndItFollowsTheSelection)
{
    select(0);
    controller->fileTableView()->setFocus();
    // Space on the focused table opens the preview of the selected row.
    QTest::keyClick(controller->fileTableView(), Qt::Key_Space);
    TestEnvironment::drainEvents();
    ASSERT_TRUE(quickLook().isPreviewVisible());
    ASSERT_TRUE(shows(PreviewWindow::Content::image));
    PreviewWindow* preview = quickLook().previewWindow();
    EXPECT_EQ(preview->path(), imagePath);
    EXPECT_FALSE(preview->imageView()->pixmap().isNull());
    EXPECT_EQ(preview->parentWidget(), &window); // a tool window of the table's window

    select(1);
    ASSERT_TRUE(shows(PreviewWindow::Content::text));
    EXPECT_EQ(preview->textView()->toPlainText(), QStringLiteral("hello preview\n"));

    select(2);
    ASSERT_TRUE(shows(PreviewWindow::Content::card));
    EXPECT_TRUE(preview->card()->isVisible());
    EXPECT_TRUE(preview->openButton()->isEnabled());
    EXPECT_FALSE(preview->cardKind()->text().isEmpty());

    // Space in the preview closes it; arrow keys there move the table's selection.
    QTest::keyClick(preview, Qt::Key_Up);
    TestEnvironment::drainEvents();
    // Up from row 2 moves the table to row 1, the text file.
    EXPECT_EQ(controller->selectedRow(), 1);
    ASSERT_TRUE(shows(PreviewWindow::Content::text));
    QTest::keyClick(preview, Qt::Key_Space);
    EXPECT_FALSE(quickLook().isPreviewVisible());
}

TEST_F(PreviewTest, WhileClosedTheSelectionIsOnlyRemembered)
{
    // With the preview closed, a selection only sets previewedFile. The first quickLookAction
    // opens the preview on that file, and the second closes it.
    select(1);
    ASSERT_TRUE(quickLook().previewedFile());
    EXPECT_EQ(quickLook().previewedFile()->sourceUrl(), QUrl::fromLocalFile(textPath));
    EXPECT_FALSE(quickLook().isPreviewVisible());
    controller->quickLookAction(nullptr);
    TestEnvironment::drainEvents();
    ASSERT_TRUE(shows(PreviewWindow::Content::text));
    controller->quickLookAction(nullptr);
    TestEnvironment::drainEvents();
    EXPECT_FALSE(quickLook().isPreviewVisible());
}

TEST_F(PreviewTest, AFileThatTookTheListedFilesNameIsNotShown)
{
    const QString other = writeFile(folder, "other.txt", "not listed\n");
    // The rename happens after the store was filled, so the record still knows its original item,
    // and the preview shows a card instead of the new contents.
    ASSERT_EQ(std::rename(QFile::encodeName(other), QFile::encodeName(textPath)), 0);
    select(1);
    controller->quickLookAction(nullptr);
    TestEnvironment::drainEvents();
    ASSERT_TRUE(shows(PreviewWindow::Content::card));
    EXPECT_TRUE(quickLook().previewWindow()->textView()->toPlainText().isEmpty());
}

TEST_F(PreviewTest, AnOlderReadNeverReplacesTheFileAskedForLast)
{
    select(0);
    controller->quickLookAction(nullptr);
    TestEnvironment::drainEvents();
    PreviewWindow* preview = quickLook().previewWindow();
    ASSERT_NE(preview, nullptr);
    // Three files asked for at once: only the last one's preview is shown.
    preview->setPath(imagePath);
    preview->setPath(otherPath);
    preview->setPath(textPath);
    ASSERT_TRUE(shows(PreviewWindow::Content::text));
    // Draining again gives any slower, earlier read time to finish. The content and path must
    // still be those of textPath.
    TestEnvironment::drainEvents();
    EXPECT_EQ(preview->content(), PreviewWindow::Content::text);
    EXPECT_EQ(preview->path(), textPath);
}
