// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/GPSAddress.h"
#include "files/FileAttribute.h"
#include "tokens/GPSError.h"

#include <QSet>
#include <QString>

#include <optional>

struct TokenItem;

// Where a GPS address may come from.
enum class GPSLookupSource { internet, cache };
using GPSLookupSources = QSet<GPSLookupSource>;

inline size_t qHash(GPSLookupSource source, size_t seed = 0)
{
    return qHash(int(source), seed);
}

// Gives the text of a GPS address token for one file's attributes.
class GPSAddressLookup {
public:
    virtual ~GPSAddressLookup() = default;
    // Throws TransformError.
    virtual QString resolveGPSAddressAttribute(const TokenItem& item, const FileAttributes& attributes,
        const GPSLookupSources& source) = 0;
    // A new rename run asks again for positions that failed before.
    virtual void forgetFailures() {}
    // Why the token's address text of a file with a position is empty for
    // good: the address found lacks that part, the lookups are switched off,
    // or its lookup failed in this run. None when nothing says why.
    virtual std::optional<QString> missingAddressReason(const TokenItem& item, const FileAttributes& attributes)
    {
        return std::nullopt;
    }
    // The first failure since the last rename run began, handed out once, for
    // the window to say so.
    virtual std::optional<GPSError> takeUnreportedFailure() { return std::nullopt; }
    // The first failure since the last rename run began, for as long as that
    // run lasts, for the window to say at its end what became of the files.
    virtual std::optional<GPSError> runFailure() { return std::nullopt; }
    // Whether an address came from the network since the last rename run
    // began: names made before then may lack it.
    virtual bool foundAddressesOnline() { return false; }
};

namespace GPSAddresses {

// The position of the file in signed degrees (south and west negative),
// rounded to 6 decimals; none unless all four GPS attributes are there.
struct Position {
    double latitude;
    double longitude;
};
std::optional<Position> position(const FileAttributes& attributes);
// The text of a GPS address token key, whatever its letter case; "" for other keys.
QString valueByKey(const GPSAddress& address, const QString& key);

} // namespace GPSAddresses
