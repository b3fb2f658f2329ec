// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/GPSAddress.h"

namespace {
// Each row pairs a JSON key with the member it names; the table drives every method below, so its
// order is the order of fieldTexts() and of the keys written.
struct Field {
    const char* key;
    QString GPSAddress::* member;
};
const Field FIELDS[] = {
    { "addressStreet", &GPSAddress::addressStreet },
    { "addressZip", &GPSAddress::addressZip },
    { "addressCity", &GPSAddress::addressCity },
    { "addressCountry", &GPSAddress::addressCountry },
    { "addressState", &GPSAddress::addressState },
    { "addressName", &GPSAddress::addressName },
    { "addressSubAdministrativeArea", &GPSAddress::addressSubAdministrativeArea },
    { "addressThoroughfare", &GPSAddress::addressThoroughfare },
    { "addressSubThoroughfare", &GPSAddress::addressSubThoroughfare },
    { "formattedAddress", &GPSAddress::formattedAddress },
};
} // namespace

GPSAddress GPSAddress::withEachField(const std::function<QString(const QString&)>& change) const
{
    // Starts from a default address, so a member without a row in the table stays empty.
    GPSAddress result;
    for (const auto& field : FIELDS)
        result.*field.member = change(this->*field.member);
    return result;
}

QStringList GPSAddress::fieldTexts() const
{
    QStringList texts;
    for (const auto& field : FIELDS)
        texts << this->*field.member;
    return texts;
}

QJsonObject GPSAddress::toJson() const
{
    QJsonObject object;
    for (const auto& field : FIELDS)
        object.insert(QLatin1String(field.key), this->*field.member);
    // Every key is written, empty fields as empty strings, so fromJson reads back what toJson
    // wrote.
    return object;
}

std::optional<GPSAddress> GPSAddress::fromJson(const QJsonObject& object)
{
    GPSAddress address;
    // The first key that is missing or not a string fails the whole address; keys outside the
    // table are ignored.
    for (const auto& field : FIELDS) {
        const QJsonValue value = object.value(QLatin1String(field.key));
        if (!value.isString())
            return std::nullopt;
        address.*field.member = value.toString();
    }
    return address;
}
