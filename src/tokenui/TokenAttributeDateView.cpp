// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokenui/TokenAttributeDateView.h"

#include "core/IcuString.h"
#include "core/Int+format.h"
#include "uikit/NamedComboBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

#include <unicode/locid.h>
#include <unicode/timezone.h>

namespace {

// The fixed patterns offered in the format popup, in menu order. The list is built once on first
// call, so the popup and viewDidLoad's lookup by text always compare against the same strings.
const QStringList& datePatterns()
{
    static const QStringList patterns {
        QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyyMMdd"),
        QStringLiteral("yyyy-MM-dd_HH-mm-ss"), QStringLiteral("yyyyMMdd_HHmmss"), QStringLiteral("dd.MM.yyyy"),
        QStringLiteral("MM-dd-yyyy"), QStringLiteral("yyyy"), QStringLiteral("MMMM yyyy"), QStringLiteral("HH-mm-ss"),
        QStringLiteral("EEEE"),
    };
    return patterns;
}

// Asks ICU for the zone's short display name in the given locale, in its standard or daylight
// form, and converts the result to a QString through IcuString.
QString shortName(const icu::TimeZone& zone, bool daylight, const icu::Locale& locale)
{
    icu::UnicodeString name;
    zone.getDisplayName(daylight, icu::TimeZone::SHORT, locale, name);
    return IcuString::fromIcu(name);
}

} // namespace

// The prefix and suffix fields come from the base class's addTextField; the other widgets are
// children of this view. Fixed patterns are added with data 0 and the custom entry with
// CUSTOMFORMATTAG, so isCustomDateFormat tells them apart by item data rather than by text.
TokenAttributeDateView::TokenAttributeDateView(QWidget* parent)
    : TokenAttributeViewController(parent)
    , prefixTextField(addTextField(QStringLiteral("&Prefix:"), QStringLiteral("Prefix"), FieldKind::aroundValue))
    , suffixTextField(addTextField(QStringLiteral("&Suffix:"), QStringLiteral("Suffix"), FieldKind::aroundValue))
    , dateFormatPopup(new NamedComboBox(this))
    , customDateFormat(new QLineEdit(this))
    , timeZoneSearch(new QLineEdit(this))
    , timeZoneList(new QListWidget(this))
{
    setAccessibleName(QStringLiteral("Date token settings"));
    for (const QString& pattern : datePatterns())
        dateFormatPopup->addItem(pattern, 0);
    dateFormatPopup->addItem(QStringLiteral("Custom pattern"), CUSTOMFORMATTAG);
    dateFormatPopup->setAccessibleName(QStringLiteral("Date pattern"));
    dateFormatPopup->setToolTip(QStringLiteral("How the date is written"));
    form()->addRow(QStringLiteral("&Format:"), dateFormatPopup);
    customDateFormat->setAccessibleName(QStringLiteral("Custom date pattern"));
    customDateFormat->setToolTip(QStringLiteral("A date pattern such as yyyy-MM-dd"));
    boundLength(customDateFormat, FieldKind::setting);
    form()->addRow(QStringLiteral("&Custom:"), customDateFormat);
    timeZoneSearch->setAccessibleName(QStringLiteral("Search time zones"));
    timeZoneSearch->setPlaceholderText(QStringLiteral("City, region or abbreviation"));
    timeZoneSearch->setToolTip(QStringLiteral("Shows the time zones whose name contains this text"));
    form()->addRow(QStringLiteral("&Time zone:"), timeZoneSearch);
    timeZoneList->setAccessibleName(QStringLiteral("Time zones"));
    // The width is 34 advances of the letter M in the current font, so it grows with the font
    // instead of being fixed in pixels.
    timeZoneList->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 34);
    form()->addRow(QString(), timeZoneList);

    // activated fires only on a user's choice, not when viewDidLoad sets the index in code, so
    // loading a custom pattern does not pull the focus to the custom field.
    connect(dateFormatPopup, &QComboBox::activated, this, [this] { selectDateFormat(); });
    connect(timeZoneSearch, &QLineEdit::textEdited, this, &TokenAttributeDateView::filterTimeZones);
    connect(timeZoneList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        m_selectedTimeZone = item->data(Qt::UserRole).toString();
    });
    // The row indexes m_filteredTimeZones because showFilteredTimeZones adds list rows in that
    // list's order. The bounds check skips the -1 sent when the list is cleared. The focus check
    // keeps rows made current by code from counting as the user's pick.
    connect(timeZoneList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < m_filteredTimeZones.size() && timeZoneList->hasFocus())
            m_selectedTimeZone = m_filteredTimeZones.at(row).identifier;
    });
    connect(timeZoneList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        m_selectedTimeZone = item->data(Qt::UserRole).toString();
    });
}

// Builds one entry per available zone. For "Europe/Berlin", last is "Berlin" and first is
// "Europe", so displayName reads "Berlin", tab, "Europe", tab, then any abbreviation plus a space,
// then "(GMT", the offset and ")". Offset and daylight state are taken once, at the moment of the
// call.
QList<TokenAttributeDateView::TimeZoneInfo> TokenAttributeDateView::allTimeZones()
{
    // ICU names zones differently by locale ("CET", "GMT+1", "MEZ"): every
    // spelling a user may type is searched.
    const QList<icu::Locale> locales { icu::Locale::getDefault(), icu::Locale("en_US"), icu::Locale("en_GB") };
    QList<TimeZoneInfo> zones;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const TimeZone& zone : TimeZone::listAvailableTimeZones()) {
        const QString identifier = zone.identifier();
        // SkipEmptyParts drops empty pieces. An identifier without a slash, such as "UTC", gives
        // first and last equal to the whole identifier.
        const QStringList pieces = identifier.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const QString first = pieces.isEmpty() ? QString() : pieces.first();
        const QString last = pieces.isEmpty() ? QString() : pieces.last();
        UErrorCode status = U_ZERO_ERROR;
        // daylight is true only when ICU reports daylight time now and raises no error; otherwise
        // the standard short name is shown.
        const bool daylight = zone.icuTimeZone().inDaylightTime(double(now.toMSecsSinceEpoch()), status) && U_SUCCESS(status);
        QString abbreviation = shortName(zone.icuTimeZone(), daylight, icu::Locale::getDefault());
        // A name starting with GMT is dropped because the offset already shows it. A kept name
        // gets a space before "(GMT".
        abbreviation = abbreviation.startsWith(QLatin1String("GMT")) ? QString() : abbreviation + QLatin1Char(' ');
        const QString displayName = last + QLatin1Char('\t') + first + QLatin1Char('\t') + abbreviation + QStringLiteral("(GMT")
            + Int::formattedTimeZoneOffset(zone.secondsFromGMT(now)) + QLatin1Char(')');
        // Besides the display name and full identifier, each of the three locales adds its
        // standard and daylight short names: six more names per zone. Repeats are harmless to a
        // substring search.
        QString searchText = displayName + QLatin1Char(' ') + identifier;
        for (const icu::Locale& locale : locales)
            for (bool inDaylight : { false, true })
                searchText += QLatin1Char(' ') + shortName(zone.icuTimeZone(), inDaylight, locale);
        zones.append({ identifier, displayName, searchText, zone });
    }
    return zones;
}

void TokenAttributeDateView::viewDidLoad(const TokenItem& item)
{
    m_allTimeZones = allTimeZones();
    m_filteredTimeZones = m_allTimeZones;
    prefixTextField->setText(item.prefix);
    suffixTextField->setText(item.suffix);
    // A stored pattern equal to a fixed entry selects that entry; any other text selects the
    // custom entry and goes into the custom field. With "yyyy-MM-dd", the second entry is chosen
    // and the field stays empty and disabled. With "dd/MM/yy", Custom pattern is chosen and the
    // field holds that text.
    const int listed = dateFormatPopup->findText(item.dateFormat, Qt::MatchExactly);
    const bool custom = listed < 0 || dateFormatPopup->itemData(listed).toInt() == CUSTOMFORMATTAG;
    dateFormatPopup->setCurrentIndex(custom ? dateFormatPopup->findData(CUSTOMFORMATTAG) : listed);
    customDateFormat->setText(custom ? item.dateFormat : QString());
    customDateFormat->setEnabled(custom);
    // On first load no zone has been picked, so showFilteredTimeZones marks nothing. The loop then
    // marks the token's own zone by identifier. While the list lacks focus this does not set
    // m_selectedTimeZone, so writeBack keeps the token's zone.
    showFilteredTimeZones();
    for (qsizetype row = 0; row < m_filteredTimeZones.size(); ++row) {
        if (m_filteredTimeZones.at(row).identifier == item.timeZone) {
            setCurrentTimeZoneItem(timeZoneList->item(int(row)));
            break;
        }
    }
}

bool TokenAttributeDateView::isCustomDateFormat() const
{
    return dateFormatPopup->currentData().toInt() == CUSTOMFORMATTAG;
}

// The move of focus is deferred to the event loop so it lands after the popup has closed and
// handed the focus back. The QPointer skips it if the field is gone by then.
void TokenAttributeDateView::selectDateFormat()
{
    customDateFormat->setEnabled(isCustomDateFormat());
    if (isCustomDateFormat()) {
        QPointer<QLineEdit> field(customDateFormat);
        QTimer::singleShot(0, this, [field] {
            if (field)
                field->setFocus(Qt::OtherFocusReason);
        });
    }
}

// The trimmed text is matched case-insensitively as a substring of searchText; empty text shows
// every zone. Each call refills from m_allTimeZones, so the filter can both narrow and widen.
void TokenAttributeDateView::filterTimeZones(const QString& text)
{
    const QString search = text.trimmed();
    m_filteredTimeZones.clear();
    for (const TimeZoneInfo& zone : m_allTimeZones)
        if (search.isEmpty() || zone.searchText.contains(search, Qt::CaseInsensitive))
            m_filteredTimeZones.append(zone);
    showFilteredTimeZones();
}

// Each row keeps the zone's identifier under Qt::UserRole, where the activation and click handlers
// read it. A picked zone filtered out leaves no current row, but m_selectedTimeZone is kept.
void TokenAttributeDateView::showFilteredTimeZones()
{
    timeZoneList->clear();
    for (const TimeZoneInfo& zone : m_filteredTimeZones) {
        auto* row = new QListWidgetItem(QString(zone.displayName).replace(QLatin1Char('\t'), QStringLiteral("  ")), timeZoneList);
        row->setData(Qt::UserRole, zone.identifier);
        if (zone.identifier == m_selectedTimeZone)
            setCurrentTimeZoneItem(row);
    }
}

void TokenAttributeDateView::setCurrentTimeZoneItem(QListWidgetItem* item)
{
    if (!item)
        return;
    // With the focus in the list, the plain call lets currentRowChanged record the zone as the
    // user's pick.
    if (timeZoneList->hasFocus()) {
        timeZoneList->setCurrentItem(item);
        return;
    }
    // The list view tells of a new current row as of a focus, wherever the
    // focus is: a screen reader would read the zone before the field that
    // has the focus.
    {
        // The view learns of the new current row through the selection model's signals. These
        // signals are blocked here, so the row is scrolled to and repainted by hand below. The
        // blocker ends at the brace.
        const QSignalBlocker quiet(timeZoneList->selectionModel());
        timeZoneList->setCurrentItem(item);
    }
    timeZoneList->scrollToItem(item);
    timeZoneList->viewport()->update();
}

void TokenAttributeDateView::writeBack(TokenItem& item)
{
    item.prefix = prefixTextField->text();
    item.suffix = suffixTextField->text();
    // A fixed entry's popup text is itself the pattern that gets stored.
    item.dateFormat = isCustomDateFormat() ? customDateFormat->text() : dateFormatPopup->currentText();
    // Only a zone the user picked replaces the token's own.
    if (m_selectedTimeZone)
        item.timeZone = *m_selectedTimeZone;
}
