// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Dictionary+caseInsensitive.h"
#include "core/String+path.h"
#include "core/URL+path.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The components are parent folder, base name, extension and path. A trailing slash is dropped,
// doubled slashes collapse, only the last dot splits, a leading dot is no extension, "%20" stays
// literal, and decomposed accents come back composed.
TEST(Paths, components)
{
    const QString decomposed = QString::fromUtf8("/tmp/Cafe\xCC\x81/Re\xCC\x81sume\xCC\x81.txt");
    const struct { QUrl url; URLComponents expected; } cases[] = {
        { QUrl::fromLocalFile("/Users/me/Photos/IMG_1.JPG"), { "/Users/me/Photos", "IMG_1", "JPG", "/Users/me/Photos/IMG_1.JPG" } },
        { QUrl::fromLocalFile("/Users/me/Photos/"), { "/Users/me", "Photos", "", "/Users/me/Photos" } },
        { QUrl::fromLocalFile("/a//b///c.tar.gz"), { "/a/b", "c.tar", "gz", "/a/b/c.tar.gz" } },
        { QUrl::fromLocalFile("/home/.bashrc"), { "/home", ".bashrc", "", "/home/.bashrc" } },
        { QUrl::fromLocalFile("/a/a%20b"), { "/a", "a%20b", "", "/a/a%20b" } },
        { QUrl::fromLocalFile(decomposed),
            { QString::fromUtf8("/tmp/Caf\xC3\xA9"), QString::fromUtf8("R\xC3\xA9sum\xC3\xA9"), "txt",
                QString::fromUtf8("/tmp/Caf\xC3\xA9/R\xC3\xA9sum\xC3\xA9.txt") } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(URL::components(c.url), c.expected) << c.url.toString().toStdString();
}

TEST(Paths, stringRules)
{
    // A dot splits an extension only within the last component and only with text after it, so
    // "name." and "/a.b/c" have none. Trailing slashes are ignored, and "/" is its own last
    // component and parent.
    const struct { const char* path; const char* last; const char* ext; const char* withoutExt; const char* parent; } cases[] = {
        { "/a/b.txt", "b.txt", "txt", "/a/b", "/a" },
        { "archive.tar.gz", "archive.tar.gz", "gz", "archive.tar", "" },
        { "/home/.bashrc", ".bashrc", "", "/home/.bashrc", "/home" },
        { "name", "name", "", "name", "" },
        { "name.", "name.", "", "name.", "" },
        { "/a.b/c", "c", "", "/a.b/c", "/a.b" },
        { "/a//b/", "b", "", "/a/b", "/a" },
        { "/a/b.c//", "b.c", "c", "/a/b", "/a" },
        { "ab/", "ab", "", "ab", "" },
        { "/", "/", "", "/", "/" },
        { "/a", "a", "", "/a", "/" },
        { "", "", "", "", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(String::lastPathComponent(c.path), c.last) << c.path;
        EXPECT_EQ(String::pathExtension(c.path), c.ext) << c.path;
        // "/a/b.c//" loses both its trailing slashes and its extension, giving "/a/b".
        EXPECT_EQ(String::stringByDeletingPathExtension(c.path), c.withoutExt) << c.path;
        EXPECT_EQ(String::stringByDeletingLastPathComponent(c.path), c.parent) << c.path;
    }
    // The root is a component of its own; doubled slashes yield no empty component.
    EXPECT_EQ(String::pathComponents("/tmp/scratch"), QStringList({ "/", "tmp", "scratch" }));
    EXPECT_EQ(String::pathComponents("tmp//scratch"), QStringList({ "tmp", "scratch" }));
    // Slashes at the join collapse to one, and an empty base gives the component alone.
    EXPECT_EQ(String::stringByAppendingPathComponent("/a/", "/b"), "/a/b");
    EXPECT_EQ(String::stringByAppendingPathComponent("/", "b"), "/b");
    EXPECT_EQ(String::stringByAppendingPathComponent("", "b"), "b");
    // A component in parts joins as the whole component does.
    const std::pair<QString, QStringList> joins[] = {
        { "/a/", { "/b", " 2", ".", "txt" } }, { "/", { "b", "", "", "" } }, { "", { "b", " 2", ".", "txt" } },
        { "/a", { "", "", "", "" } }, { "/a//b", { "c/", "", "", "" } }, { "/a", { "x", " 3", "", ".hidden" } },
    };
    // Each case must give the same text with the four parts as with their concatenation. The cases
    // cover a leading slash on the first part, empty parts, a trailing slash and a part that
    // starts with a dot.
    for (const auto& [path, parts] : joins) {
        EXPECT_EQ(String::stringByAppendingPathComponent(path, { parts[0], parts[1], parts[2], parts[3] }),
            String::stringByAppendingPathComponent(path, parts.join(QString())))
            << path.toStdString() << " + " << parts.join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(String::stringByAppendingPathExtension("/a/b", "txt"), QString("/a/b.txt"));
    // An extension holding a slash gives no result, as does a path of only "/".
    EXPECT_EQ(String::stringByAppendingPathExtension("/a/b", "t/x"), std::nullopt);
    EXPECT_EQ(String::stringByAppendingPathExtension("/", "txt"), std::nullopt);
}

// "~" expands only when alone or followed by a slash; "~bob" and a tilde after the first character
// stay as given.
TEST(Paths, tildeExpandsOnlyAsAFolder)
{
    const QString home = QDir::homePath();
    EXPECT_EQ(String::tildePathResolved("~"), home);
    EXPECT_EQ(String::tildePathResolved("~/Documents"), home + "/Documents");
    EXPECT_EQ(String::tildePathResolved("~bob/x"), "~bob/x");
    EXPECT_EQ(String::tildePathResolved("/~x"), "/~x");
}

TEST(Paths, urlTexts)
{
    const QString home = QDir::homePath();
    // fullPath resolves "." and "..", and writes a space as "%20".
    EXPECT_EQ(URL::fullPath(QUrl::fromLocalFile("/a/./b c/../d")), "/a/d");
    EXPECT_EQ(URL::fullPath(QUrl::fromLocalFile("/a/b c")), "/a/b%20c");
    EXPECT_EQ(URL::normalized(QUrl::fromLocalFile("/a/b c")).toLocalFile(), "/a/b c");
    // A literal "%20" in a local name survives, while a file URL's escape decodes to a space.
    EXPECT_EQ(URL::normalized(QUrl::fromLocalFile("/a/a%20b")).toLocalFile(), "/a/a%20b");
    EXPECT_EQ(URL::normalized(QUrl("file:///a/x%20y")).toLocalFile(), "/a/x y");
    // A "~/" URL and a relative one both resolve against the home folder; the trailing slash is
    // kept.
    EXPECT_EQ(URL::normalized(QUrl("~/Pictures/")).toLocalFile(), home + "/Pictures/");
    EXPECT_EQ(URL::normalized(QUrl("Pictures/a.jpg")).toLocalFile(), home + "/Pictures/a.jpg");
    EXPECT_TRUE(URL::isFile(QUrl::fromLocalFile("/a/b")));
    // A trailing slash makes a URL a folder, not a file.
    EXPECT_FALSE(URL::isFile(QUrl::fromLocalFile("/a/b/")));
}

// Builds real files and links in a temporary folder to check which inputs URL::from keeps and
// where links lead.
TEST(Paths, fromFilePathsKeepsExistingItemsInOrderAndResolvesLinks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    for (const QString name : { "b.txt", "a%20b", "a b" }) {
        QFile file(root + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(root + "/b.txt", root + "/link"));
    ASSERT_TRUE(QFile::link(root + "/gone", root + "/dangling"));

    // Inputs mix plain paths, a file URL's text, a missing item, a link, a dangling link and an
    // empty string.
    const QList<QUrl> urls = URL::from({ root + "/missing", root + "/b.txt", root + "/a%20b",
        QUrl::fromLocalFile(root + "/a b").toString(), root + "/link", root + "/dangling", "" });
    QStringList paths;
    for (const QUrl& url : urls)
        paths.append(url.toLocalFile());
    // The missing item, the dangling link and the empty string are dropped, and the link comes
    // back as its target. The rest keep their input order.
    EXPECT_EQ(paths, QStringList({ root + "/b.txt", root + "/a%20b", root + "/a b", root + "/b.txt" }));

    EXPECT_EQ(URL::resolvedAlias(QUrl::fromLocalFile(root + "/link")).toLocalFile(), root + "/b.txt");
    // A dangling link resolves to itself, as a plain file does.
    EXPECT_EQ(URL::resolvedAlias(QUrl::fromLocalFile(root + "/dangling")).toLocalFile(), root + "/dangling");
    EXPECT_EQ(URL::resolvedAlias(QUrl::fromLocalFile(root + "/b.txt")).toLocalFile(), root + "/b.txt");

    // A link to a link leads to the final item; a loop leads nowhere.
    ASSERT_TRUE(QFile::link("link", root + "/link-to-link"));
    EXPECT_EQ(URL::resolvedAlias(QUrl::fromLocalFile(root + "/link-to-link")).toLocalFile(), root + "/b.txt");
    ASSERT_TRUE(QFile::link(root + "/loop-2", root + "/loop-1"));
    ASSERT_TRUE(QFile::link(root + "/loop-1", root + "/loop-2"));
    // Two links that point at each other resolve to the one asked about.
    EXPECT_EQ(URL::resolvedAlias(QUrl::fromLocalFile(root + "/loop-1")).toLocalFile(), root + "/loop-1");
}

// Lookups ignore case. Updating keeps the stored spelling ("Size" stays, taking 5), and setting no
// value removes the matching key whatever its case.
TEST(Paths, caseInsensitiveDictionary)
{
    QMap<QString, int> map { { "Name", 1 }, { "Size", 2 } };
    EXPECT_EQ(Dictionary::value(map, "name"), 1);
    EXPECT_EQ(Dictionary::value(map, "nope"), std::nullopt);
    EXPECT_TRUE(Dictionary::contains(map, "SIZE"));
    Dictionary::setValue(map, "SIZE", std::optional<int>(5));
    EXPECT_EQ(map, (QMap<QString, int> { { "Name", 1 }, { "Size", 5 } }));
    Dictionary::setValue(map, "Kind", std::optional<int>(3));
    EXPECT_EQ(map.value("Kind"), 3);
    Dictionary::setValue(map, "kind", std::optional<int>());
    EXPECT_FALSE(map.contains("Kind"));
    // A composed and a decomposed accent are the same key.
    map.insert(QString::fromUtf8("Caf\xC3\xA9"), 9);
    EXPECT_EQ(Dictionary::value(map, QString::fromUtf8("CAFE\xCC\x81")), 9);

    // Two spellings stored: the first in the map's order wins, also over the key as given.
    QMap<QString, int> both { { "Date", 1 }, { "date", 2 } };
    EXPECT_EQ(Dictionary::value(both, "date"), 1);
    EXPECT_EQ(Dictionary::value(both, "DATE"), 1);
    // The write goes to "Date", the first in map order, even though "date" matches exactly, and
    // "date" keeps 2.
    Dictionary::setValue(both, "date", std::optional<int>(7));
    EXPECT_EQ(both, (QMap<QString, int> { { "Date", 7 }, { "date", 2 } }));
}

} // namespace
