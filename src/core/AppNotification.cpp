// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/AppNotification.h"

#include "platform/Log.h"
#include "platform/MainThread.h"
#include "platform/NotificationQueue.h"

#include <QUrl>

namespace NotificationName {
// Built once, on the first call, from the same name list the header declares the constants with,
// so it holds each name once and in that order.
const QStringList& all()
{
#define BF_LIST_NAME(n) n,
    static const QStringList names { BF_NOTIFICATION_NAMES(BF_LIST_NAME) };
#undef BF_LIST_NAME
    return names;
}
} // namespace NotificationName

namespace AppNotification {

namespace {
// Strings are shown quoted, URLs as their text, other values that convert to text as that text,
// and anything else by its type name only.
QString describe(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QString>())
        return QLatin1Char('"') + value.toString() + QLatin1Char('"');
    if (value.metaType() == QMetaType::fromType<QUrl>())
        return value.toUrl().toString();
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromUtf8(value.typeName());
}
} // namespace

// Entries come in the map's key order: a map of file to a.jpg gives ", userInfo: Optional(["file":
// "a.jpg"])".
QString userInfoSuffix(const std::optional<QVariantMap>& userInfo)
{
    if (!userInfo || userInfo->isEmpty())
        return {};
    QStringList entries;
    for (auto it = userInfo->cbegin(); it != userInfo->cend(); ++it)
        entries << QStringLiteral("\"%1\": %2").arg(it.key(), describe(it.value()));
    return QStringLiteral(", userInfo: Optional([%1])").arg(entries.join(QStringLiteral(", ")));
}

void post(const QString& name, const QVariant& object, const std::optional<QVariantMap>& userInfo, const QString& function)
{
    // The level check comes first, so the suffix is only built when the debug line will be
    // written.
    if (Log::isEnabled(Log::Category::general, Log::Level::debug))
        Log::debug(Log::Category::general, "✉️ %s: post: %{public}s%s", function, name, userInfoSuffix(userInfo));
    Notification notification { name, object, userInfo };
    // One block request merged into another would leave the input blocked
    // (or freed) for good.
    const auto coalescing = name == NotificationName::disableUserInput || name == NotificationName::enableUserInput
        ? NotificationQueue::Coalescing::none
        : NotificationQueue::Coalescing::onName;
    // On the main thread the notification is queued directly; off it, the same call is made once
    // the post reaches the main thread.
    if (MainThread::isCurrent()) {
        NotificationQueue::defaultQueue().enqueueWhenIdle(std::move(notification), coalescing);
        return;
    }
    // Posts belong on the main thread; a stray background post hops there.
    MainThread::post([notification = std::move(notification), coalescing]() mutable {
        NotificationQueue::defaultQueue().enqueueWhenIdle(std::move(notification), coalescing);
    });
}

} // namespace AppNotification
