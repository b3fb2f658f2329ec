// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/Recipe.h"

#include "platform/RegularFile.h"
#include "rules/RuleBounds.h"
#include "tokens/DecodingError.h"
#include "tokens/JsonRead.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {
// The three keys of the stored object; toJson writes them and fromJson reads them, so renaming one
// changes the stored form both ways.
const QString kVersionKey = QStringLiteral("recipe_format_version");
const QString kTransformersKey = QStringLiteral("transformers");
const QString kSortOrderKey = QStringLiteral("sortOrder");

// The error names the rule, so a refused recipe can be mended by hand.
Transformer ruleFromJson(const QJsonObject& object, qsizetype position)
{
    // A DecodingError from the rule comes back with the rule's 1-based position and, when "type"
    // is a non-empty string, that type: position 3 of type "regex" with message m becomes "Rule 3
    // (regex): m".
    try {
        return Transformer::fromJsonObject(object);
    } catch (const DecodingError& error) {
        const QString type = object.value(QStringLiteral("type")).toString();
        const QString kind = type.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(type);
        throw DecodingError(QStringLiteral("Rule %1%2: %3").arg(position).arg(kind, error.message()));
    }
}

// None at exactly MAX_RULES; one more gives the message. excess() and fromJson share it, so a
// check before saving words a refusal as a read would.
std::optional<QString> tooManyRules(qsizetype count)
{
    if (count <= RuleBounds::MAX_RULES)
        return std::nullopt;
    return QStringLiteral("it holds %1 rules; a recipe may hold at most %2").arg(count).arg(RuleBounds::MAX_RULES);
}

// `position` is 1-based; the bound's own message follows the rule's raw type name, as in "rule 2
// (regex): its id holds ...".
std::optional<QString> ruleExcess(const Transformer& rule, qsizetype position)
{
    const auto excess = RuleBounds::excess(rule);
    if (!excess)
        return std::nullopt;
    return QStringLiteral("rule %1 (%2): %3").arg(position).arg(rawValue(rule.type), *excess);
}

// The recipe's own words for a refusal: which recipe, and the bound it is past.
RuleBounds::Excess refusal(const QString& recipe, const RuleBounds::Excess& excess)
{
    // An Excess, not a plain DecodingError, so callers can still tell a refusal from a malformed
    // file.
    return RuleBounds::Excess(QStringLiteral("%1 is refused: %2.").arg(recipe, excess.message()));
}
} // namespace

// Only the optionals that hold a value are inserted, so an unset field stays unset when read back;
// an empty rule list is written as an empty array, which differs from no list at all.
QJsonObject Recipe::toJson() const
{
    QJsonObject object;
    if (recipeFormatVersion)
        object.insert(kVersionKey, *recipeFormatVersion);
    if (transformers) {
        QJsonArray rules;
        for (const Transformer& transformer : *transformers)
            rules.append(transformer.toJson());
        object.insert(kTransformersKey, rules);
    }
    if (sortOrder)
        object.insert(kSortOrderKey, rawValue(*sortOrder));
    return object;
}

// Checks in the order fromJson does: the count first, then each rule in order, returning the first
// excess found.
std::optional<QString> Recipe::excess() const
{
    if (!transformers)
        return std::nullopt;
    if (auto excess = tooManyRules(transformers->size()))
        return excess;
    for (qsizetype i = 0; i < transformers->size(); ++i)
        if (auto excess = ruleExcess(transformers->at(i), i + 1))
            return excess;
    return std::nullopt;
}

QByteArray Recipe::getData() const
{
    // Objects keep their keys sorted, so the text has them sorted at every level.
    QByteArray data = QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
    // Recipes have always been written with escaped slashes; in compact JSON a
    // slash can only stand inside a string.
    data.replace("/", "\\/");
    return data;
}

Recipe Recipe::fromData(const QByteArray& data)
{
    return decode(data, QStringLiteral("The recipe"));
}

// Excess derives from DecodingError, so it must be caught first; in the other order a refusal
// would be wrapped as a format error and lose the recipe's name.
Recipe Recipe::decode(const QByteArray& data, const QString& recipe)
{
    try {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw DecodingError(QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(parseError.offset));
        // Valid JSON that is an array or a scalar is refused here.
        if (!document.isObject())
            throw DecodingError(QStringLiteral("Expected a recipe object"));
        return fromJson(document.object());
    } catch (const RuleBounds::Excess& excess) {
        throw refusal(recipe, excess);
    } catch (const DecodingError& error) {
        throw DecodingError(
            QStringLiteral("The data couldn’t be read because it isn’t in the correct format. (%1)").arg(error.message()));
    }
}

Recipe Recipe::fromURL(const QUrl& url)
{
    const QString path = url.toLocalFile();
    const QString name = QFileInfo(path).fileName();
    // Read with MAX_FILE_SIZE (64 MiB) as the limit; each failure becomes a DecodingError that
    // names only the file's last path component, and only none goes on to decode.
    const RegularFile::Contents contents = RegularFile::read(path, MAX_FILE_SIZE);
    switch (contents.failure) {
    case RegularFile::Failure::none:
        break;
    case RegularFile::Failure::cannotOpen:
        throw DecodingError(QStringLiteral("The file “%1” couldn’t be opened. (%2)").arg(name, contents.reason));
    case RegularFile::Failure::notRegular:
        throw DecodingError(
            QStringLiteral("The file “%1” couldn’t be opened because it is not a regular file.").arg(name));
    case RegularFile::Failure::tooLarge:
        // Far beyond any list of rules: a file this large is not a recipe.
        throw DecodingError(QStringLiteral("The file “%1” is too large to be a recipe.").arg(name));
    case RegularFile::Failure::cannotRead:
        throw DecodingError(QStringLiteral("The file “%1” couldn’t be read. (%2)").arg(name, contents.reason));
    }
    return decode(contents.data, QStringLiteral("The recipe “%1”").arg(name));
}

Recipe Recipe::fromText(const QString& json, QStringConverter::Encoding encoding)
{
    // The text is turned into UTF-8 bytes first, so it then takes the same path as file data.
    return decode(JsonRead::utf8ForDecoding(json, encoding), QStringLiteral("The recipe text"));
}

// Throws Excess without a recipe name; only decode adds one.
Recipe Recipe::fromJson(const QJsonObject& object)
{
    Recipe recipe;
    recipe.recipeFormatVersion = JsonRead::optionalString(object, kVersionKey);
    if (const auto rules = JsonRead::optionalArray(object, kTransformersKey)) {
        // Counted before any rule is made.
        if (const auto excess = tooManyRules(rules->size()))
            throw RuleBounds::Excess(*excess);
        QList<Transformer> list;
        // The reserve is bounded because the count was checked first.
        list.reserve(rules->size());
        for (const QJsonValue& rule : *rules) {
            if (!rule.isObject())
                throw DecodingError(QStringLiteral("Expected a rule object in \"%1\"").arg(kTransformersKey));
            // list.size() + 1 is this rule's 1-based position; after the append, list.size() is
            // that same position on the next line.
            list << ruleFromJson(rule.toObject(), list.size() + 1);
            // Each rule is checked as soon as it is made, so a long list stops at the first one
            // past a bound.
            if (const auto excess = ruleExcess(list.last(), list.size()))
                throw RuleBounds::Excess(*excess);
        }
        recipe.transformers = list;
    }
    if (const auto name = JsonRead::optionalString(object, kSortOrderKey)) {
        // An unknown name is an error rather than being dropped, so a recipe is never read with a
        // sort order other than the one it names.
        recipe.sortOrder = fileSortOrderFromRawValue(*name);
        if (!recipe.sortOrder)
            throw DecodingError(QStringLiteral("Unknown sort order \"%1\"").arg(*name));
    }
    return recipe;
}

bool Recipe::isSupportedFormat() const
{
    // A recipe of a newer format than 9.1 (for example "9.2") is not supported; "9.1" and older
    // are.
    return RECIPE_FORMAT_VERSION >= Version(recipeFormatVersion);
}
