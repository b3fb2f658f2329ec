// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A home of the benchmark's own, made before the application object: the
// trees must lie in an allowed folder, and nothing touches the real home or
// settings. Off screen unless a platform is set.
class BenchHome : public QTemporaryDir {
public:
    BenchHome()
        : QTemporaryDir(QDir::tempPath() + QStringLiteral("/brackenfold-bench-XXXXXX"))
    {
        qputenv("HOME", QFile::encodeName(path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(path() + QStringLiteral("/.config")));
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
};
