// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/String+path.h"

#include <QDir>

namespace {

// Collapses every run of "/" into one and drops a trailing "/" unless the whole result is the
// root. For example, "a//b/" becomes "a/b", "//" becomes "/", and "/" stays "/".
QString fixingSlashes(const QString& path)
{
    // Most paths have nothing to fix: handed back as they are, uncopied.
    const QChar* const data = path.constData();
    const qsizetype size = path.size();
    bool doubled = false;
    for (qsizetype i = 1; i < size && !doubled; ++i)
        doubled = data[i] == QLatin1Char('/') && data[i - 1] == QLatin1Char('/');
    // A text of zero or one code units has no trailing slash to drop, so "/" and "" come back as
    // they are.
    if (!doubled && (size <= 1 || data[size - 1] != QLatin1Char('/')))
        return path;
    QString result;
    result.reserve(path.size());
    for (const QChar c : path) {
        // A "/" right after a kept "/" is skipped, which is what folds "a///b" down to "a/b".
        if (c == QLatin1Char('/') && result.endsWith(QLatin1Char('/')))
            continue;
        result += c;
    }
    // The size check keeps the root "/" whole while "a/" loses its slash.
    if (result.size() > 1 && result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

// The position of the extension's first character in a fixed path, or -1.
qsizetype extensionStart(const QString& fixed)
{
    // Index just past the last "/", or 0 when there is no slash, because lastIndexOf gives -1.
    const qsizetype componentStart = fixed.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = fixed.lastIndexOf(QLatin1Char('.'));
    // This rejects a missing dot (-1), a leading dot (".bashrc"), a dot in an earlier component
    // ("a.b/c": dot 1, component start 4) and a trailing dot ("a."). For "dir/file.tar.gz" the dot
    // is at 12, so the result is 13 and the extension is "gz".
    if (dot <= componentStart || dot == fixed.size() - 1)
        return -1;
    return dot + 1;
}

} // namespace

namespace String {

QString lastPathComponent(const QString& path)
{
    const QString fixed = fixingSlashes(path);
    if (fixed == QLatin1String("/"))
        return fixed;
    // Without a slash, lastIndexOf gives -1, so the whole fixed text is returned.
    return fixed.mid(fixed.lastIndexOf(QLatin1Char('/')) + 1);
}

QString pathExtension(const QString& path)
{
    const QString fixed = fixingSlashes(path);
    const qsizetype start = extensionStart(fixed);
    return start < 0 ? QString() : fixed.mid(start);
}

QString stringByDeletingPathExtension(const QString& path)
{
    const QString fixed = fixingSlashes(path);
    const qsizetype start = extensionStart(fixed);
    // The left part stops one code unit before the extension, which removes the dot too: "a/b.txt"
    // has start 4, so left(3) gives "a/b".
    return start < 0 ? fixed : fixed.left(start - 1);
}

// "a/b/c" gives "a/b", "/a" gives "/", and a bare "a" gives an empty text.
QString stringByDeletingLastPathComponent(const QString& path)
{
    const QString fixed = fixingSlashes(path);
    if (fixed == QLatin1String("/"))
        return fixed;
    const qsizetype slash = fixed.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    if (slash == 0)
        return QStringLiteral("/");
    return fixed.left(slash);
}

// Unlike the other functions, this one does not fix slashes first. A leading "/" becomes its own
// component, and a trailing "/" is added as a last component only when at least two are already
// present. So "/a/b/" gives ["/", "a", "b", "/"], while "a/" gives ["a"].
QStringList pathComponents(const QString& path)
{
    QStringList components;
    if (path.startsWith(QLatin1Char('/')))
        components.append(QStringLiteral("/"));
    components.append(path.split(QLatin1Char('/'), Qt::SkipEmptyParts));
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')) && components.size() > 1)
        components.append(QStringLiteral("/"));
    return components;
}

QString stringByAppendingPathComponent(const QString& path, const QString& component)
{
    // An empty side adds no separator, so the other side only gets its slashes fixed.
    if (path.isEmpty())
        return fixingSlashes(component);
    if (component.isEmpty())
        return fixingSlashes(path);
    // One allocation: a clash of thousands of files joins a path for every candidate.
    QString joined;
    joined.reserve(path.size() + 1 + component.size());
    joined += path;
    joined += QLatin1Char('/');
    joined += component;
    // Doubled slashes at the joint, as in "a/" + "/b", are folded by fixingSlashes into "a/b".
    return fixingSlashes(joined);
}

QString stringByAppendingPathComponent(const QString& path, std::initializer_list<QStringView> componentParts)
{
    qsizetype size = 0;
    for (const QStringView part : componentParts)
        size += part.size();
    // When the path or the whole component is empty, the component is assembled and handed to the
    // two-argument overload, so both overloads treat the empty cases alike.
    if (path.isEmpty() || size == 0) {
        QString component;
        component.reserve(size);
        for (const QStringView part : componentParts)
            component += part;
        return stringByAppendingPathComponent(path, component);
    }
    QString joined;
    joined.reserve(path.size() + 1 + size);
    joined += path;
    joined += QLatin1Char('/');
    for (const QStringView part : componentParts)
        joined += part;
    return fixingSlashes(joined);
}

std::optional<QString> stringByAppendingPathExtension(const QString& path, const QString& extension)
{
    const QString fixed = fixingSlashes(path);
    // Empty and "/" have no last component to extend. The check uses the fixed path, so "a/" +
    // "txt" gives "a.txt".
    if (extension.isEmpty() || extension.contains(QLatin1Char('/')) || fixed.isEmpty() || fixed == QLatin1String("/"))
        return std::nullopt;
    return fixed + QLatin1Char('.') + extension;
}

QString tildePathResolved(const QString& path)
{
    // "~" returns the home folder itself, and "~/docs" returns the home folder followed by
    // "/docs".
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

} // namespace String
