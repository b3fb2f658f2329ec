// SPDX-License-Identifier: GPL-3.0-or-later
#include "EngineTestSupport.h"
#include "engine/Renamable.h"
#include "files/FilesAndDirectories.h"

#include <QFileInfo>

#include <exception>

using OpenedLinkTest = EngineTest;

// A link the user opens by name is listed as the folder it leads to. When
// that folder is a row itself (a hidden link, or a link to an empty folder
// with empty folders listed), renaming the row moves the link, and the run
// finds the link it lists where it listed it. Runs as root and as a normal user.
TEST_F(OpenedLinkTest, ALinkOpenedByNameAndListedAsARowIsRenamedAsUser)
{
    touch(QStringLiteral("targets/full/a.txt"));
    mkdir(QStringLiteral("targets/empty"));
    const struct {
        const char* link;
        const char* target;
        bool emptyFolders;
        const char* newName;
    } cases[] = {
        { ".hidden-link", "targets/full", false, "shown-link" },
        { "emptylink", "targets/empty", true, "renamed-link" },
    };
    DirectoryRoots roots;
    roots.homeDirectory = root.path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const QString link = path(QString::fromLatin1(c.link));
        const QString target = path(QString::fromLatin1(c.target));
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
        const FilesAndDirectories opened({ QUrl::fromLocalFile(link) }, false, c.emptyFolders, roots);
        QList<File> files = opened.allFiles();
        ASSERT_EQ(files.size(), 1);
        File& file = files.first();
        ASSERT_TRUE(file.isDirectory());
        ASSERT_EQ(file.source.fileInfo->fullPath, link);
        const QString renamed = path(QString::fromLatin1(c.newName));
        file.transformed.transformedPath = renamed;
        try {
            Renamable::rename(file);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
        EXPECT_TRUE(QFileInfo(renamed).isSymLink());
        EXPECT_EQ(QFileInfo(renamed).symLinkTarget(), target);
        EXPECT_FALSE(QFileInfo(link).isSymLink());
        EXPECT_TRUE(QFileInfo(target).isDir()) << "the folder the link leads to stays";
        EXPECT_EQ(file.source.fileInfo->fullPath, renamed);
    }
}
