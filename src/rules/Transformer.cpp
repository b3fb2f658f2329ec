// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/Transformer.h"

#include "core/Preference.h"
#include "core/String+path.h"
#include "platform/Log.h"
#include "rules/FileIndex+counters.h"
#include "rules/ConversionTransformer.h"
#include "rules/InsertTransformer.h"
#include "rules/NumberingTransformer.h"
#include "rules/PrefixTransformer.h"
#include "rules/RegularExpressionTransformer.h"
#include "rules/RuleBounds.h"
#include "rules/SelectTransformer.h"
#include "rules/SetTransformer.h"
#include "rules/SimpleTransformer.h"
#include "rules/SuffixTransformer.h"
#include "rules/TransformError+description.h"
#include "rules/TrimTransformer.h"
#include "tokens/DecodingError.h"
#include "tokens/JsonRead.h"
#include "tokens/TransformError.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QJsonDocument>
#include <QMutex>
#include <QSet>

#include <limits>
#include <type_traits>

namespace {

// Makes a new kind that carries the rule's id. It gives nullptr only for a type value that none of
// the cases list, and buttonLabel then shows "?".
std::unique_ptr<Transformable> makeTransformable(TransformerType type, const QString& transformerId)
{
    switch (type) {
    case TransformerType::simple: return std::make_unique<SimpleTransformer>(transformerId);
    case TransformerType::insert: return std::make_unique<InsertTransformer>(transformerId);
    case TransformerType::prefix: return std::make_unique<PrefixTransformer>(transformerId);
    case TransformerType::suffix: return std::make_unique<SuffixTransformer>(transformerId);
    case TransformerType::set: return std::make_unique<SetTransformer>(transformerId);
    case TransformerType::trim: return std::make_unique<TrimTransformer>(transformerId);
    case TransformerType::numbering: return std::make_unique<NumberingTransformer>(transformerId);
    case TransformerType::conversion: return std::make_unique<ConversionTransformer>(transformerId);
    case TransformerType::regex: return std::make_unique<RegularExpressionTransformer>(transformerId);
    case TransformerType::select: return std::make_unique<SelectTransformer>(transformerId);
    }
    return nullptr;
}

const QString kIdPrefix = QStringLiteral("transformer_");

// Ids handed out follow the clock; ids read from stored rules are kept as
// text and skipped, so no stored id (however large, malformed or repeated)
// can stop new ids from being unique.
struct IdRegistry {
    // Serializes nextId and noteUsedId, the only readers and writers of last and read.
    QMutex mutex;
    // Starts at the minimum, so the first id is simply the current clock time.
    qint64 last = std::numeric_limits<qint64>::min();
    // Every stored id noted so far, compared as text, so nextId can step past it.
    QSet<QString> read;
};

IdRegistry& idRegistry()
{
    // A function-local static: built on first use, with initialization that C++ makes thread-safe.
    static IdRegistry registry;
    return registry;
}

QString idText(qint64 milliseconds)
{
    // Uppercase hexadecimal, so 255 ms gives "transformer_FF".
    return kIdPrefix + QString::number(milliseconds, 16).toUpper();
}

qint64 following(qint64 value)
{
    // Wraps to 0 at the maximum instead of adding 1, which would be signed overflow.
    return value == std::numeric_limits<qint64>::max() ? 0 : value + 1;
}

// The current millisecond, or the one after the last id handed out when the
// clock has not moved on (or went back); then past any id read.
QString nextId()
{
    IdRegistry& registry = idRegistry();
    const QMutexLocker lock(&registry.mutex);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // When the clock has not moved past the last id, the last id plus one is used: two calls in
    // millisecond 1000 give 1000 (3E8) and then 1001 (3E9).
    qint64 next = now > registry.last ? now : following(registry.last);
    QString id = idText(next);
    // Each step moves one millisecond further, until the text is not among the ids read from
    // stored rules.
    while (registry.read.contains(id)) {
        next = following(next);
        id = idText(next);
    }
    // The value chosen is recorded, not the clock time, so the next call carries on after any
    // skipped ids.
    registry.last = next;
    return id;
}

void noteUsedId(const QString& id)
{
    IdRegistry& registry = idRegistry();
    const QMutexLocker lock(&registry.mutex);
    // Only the text is recorded; last is left alone, so a huge stored id does not push every later
    // id past it.
    registry.read.insert(id);
}

// Whether the last component of the file's path starts with a dot; read in
// place, since every rule asks it for every file.
bool isHidden(const File& file)
{
    QStringView path = file.source.fileInfo->fullPath;
    // Trailing slashes are dropped, so "/a/.b/" tests ".b".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // Without a slash, lastIndexOf gives -1 and the slice starts at 0, so the whole path is
    // tested.
    return path.sliced(path.lastIndexOf(QLatin1Char('/')) + 1).startsWith(QLatin1Char('.'));
}

// The kinds without state of their own, made once and shared by every rule.
Transformable& sharedKind(TransformerType type)
{
    static SimpleTransformer simple;
    static InsertTransformer insert;
    static PrefixTransformer prefix;
    static SuffixTransformer suffix;
    static SetTransformer set;
    static TrimTransformer trim;
    static ConversionTransformer conversion;
    static RegularExpressionTransformer regex;
    static SelectTransformer select;
    switch (type) {
    case TransformerType::simple: return simple;
    case TransformerType::insert: return insert;
    case TransformerType::prefix: return prefix;
    case TransformerType::suffix: return suffix;
    case TransformerType::set: return set;
    case TransformerType::trim: return trim;
    case TransformerType::conversion: return conversion;
    case TransformerType::regex: return regex;
    case TransformerType::select: return select;
    // Numbering is not among the shared kinds: run() builds its own NumberingTransformer and never
    // asks for one here.
    case TransformerType::numbering: break;
    }
    // Reaching this is undefined behaviour, so callers must pass a type that one of the returning
    // cases covers.
    Q_UNREACHABLE();
}

} // namespace

Transformer Transformer::newTransformer()
{
    return Transformer {};
}

QString Transformer::newId()
{
    return nextId();
}

std::unique_ptr<Transformable> Transformer::transformer() const
{
    // A new kind on each call, owned by the caller.
    return makeTransformable(type, id);
}

QString Transformer::buttonLabel() const
{
    const auto kind = transformer();
    return kind ? kind->buttonLabel() : QStringLiteral("?");
}

bool Transformer::usesFileAttributes() const
{
    // Only the six kinds with a replacement text point this at their own field; the other four
    // return false first.
    const std::optional<TokenString>* text = nullptr;
    switch (type) {
    case TransformerType::simple: text = &properties.simpleReplaceText; break;
    case TransformerType::insert: text = &properties.insertText; break;
    case TransformerType::prefix: text = &properties.prefixText; break;
    case TransformerType::suffix: text = &properties.suffixText; break;
    case TransformerType::set: text = &properties.setText; break;
    case TransformerType::regex: text = &properties.regexReplaceText; break;
    case TransformerType::trim:
    case TransformerType::numbering:
    case TransformerType::conversion:
    case TransformerType::select:
        return false;
    }
    return text && text->has_value() && (*text)->hasAttributes();
}

bool Transformer::dependsOnItsFileAlone() const
{
    // Checked before the Numbering test, so a disabled Numbering rule also counts as depending on
    // its file alone.
    if (disabled)
        return true;
    if (type == TransformerType::numbering)
        return false;
    // Every token field, of whichever kind: a field of another kind is read by no rule.
    const auto withoutAttributes = [](const auto& field) {
        if constexpr (std::is_same_v<std::decay_t<decltype(field)>, std::optional<TokenString>>)
            return !field || !field->hasAttributes();
        else
            return true;
    };
    bool alone = true;
// BF_TRANSFORMER_PROPERTIES expands this once for each property, so every field of every kind is
// ANDed into alone, not only the fields of this rule's type.
#define BF_CHECK_FIELD(kind, storage, name) alone = alone && withoutAttributes(properties.name);
    BF_TRANSFORMER_PROPERTIES(BF_CHECK_FIELD)
#undef BF_CHECK_FIELD
    return alone;
}

bool Transformer::isNumberingWithContinuedStart() const
{
    // A random Numbering rule never carries its start on, even when numberUpdateStart is set.
    return type == TransformerType::numbering && properties.numberUpdateStart.value_or(false)
        && !properties.numberRandom.value_or(false);
}

void Transformer::updateNumberingStartToNextSequentialNumber(const FileIndex& fileIndex)
{
    if (!isNumberingWithContinuedStart())
        return;
    // A start that would not fit stays as it is.
    if (const auto next = NumberingTransformer(id).nextSequentialNumber(properties, fileIndex))
        properties.numberStart = *next;
}

void Transformer::transformQuick(File& file, FileIndex& fileIndex)
{
    // Swallows everything, including what run() rethrows.
    try {
        run(TransformMode::quick, file, fileIndex);
    } catch (...) {
        // run() has already recorded the failure in the file.
    }
}

void Transformer::transform(File& file, FileIndex& fileIndex)
{
    // Unlike transformQuick, this lets run()'s rethrown failures reach the caller.
    run(TransformMode::full, file, fileIndex);
}

bool Transformer::passesGates(const File& file) const
{
    // Comes before the isSelected test, since a Select rule has to reach files that are not yet
    // selected.
    if (type == TransformerType::select)
        return true; // a Select rule decides the selection of every file
    if (!file.transformed.isSelected)
        return false;
    const bool directory = file.source.fileInfo->isDirectory;
    if (isHidden(file)) {
        const bool pathScope = transformScope == TransformScope::path;
        const bool fullPathScope = transformScope == TransformScope::fullPath;
        // A hidden directory passes only with path scope, and a hidden file with path or fullPath
        // scope; otherwise it goes on only when the renameHiddenFiles preference is set.
        const bool passes = directory ? pathScope : (pathScope || fullPathScope);
        if (!passes && !Preference::boolFor(PreferenceKey::renameHiddenFiles))
            return false;
    }
    if (directory) {
        // A directory is never edited with filename or ext scope; with the other scopes it also
        // needs the renameEmptyFolders preference.
        if (transformScope == TransformScope::filename || transformScope == TransformScope::ext)
            return false;
        if (!Preference::boolFor(PreferenceKey::renameEmptyFolders))
            return false;
    }
    return true;
}

void Transformer::run(TransformMode mode, File& file, FileIndex& fileIndex)
{
    if (disabled || !passesGates(file))
        return;
    const bool numbering = type == TransformerType::numbering;
    // Logs the failure and records it in the file. For a Numbering rule it still advances the
    // counter, just as a success does.
    const auto fail = [&](const QString& description) {
        const char* format = mode == TransformMode::quick
            ? "transformQuick error: transformerId: %{public}s at fileIndex: %s, error: %{public}@"
            : "transform error: transformerId: %{public}s at fileIndex: %s, error: %{public}@";
        Log::error(Log::Category::process, format, id, FileIndexCounters::indexDescription(fileIndex), description);
        file.validation.insertRuleError(description);
        if (numbering)
            FileIndexCounters::increment(fileIndex, id);
    };
    try {
        // Only a Numbering rule's kind knows its rule; the others are shared.
        std::optional<NumberingTransformer> numberingKind;
        if (numbering)
            numberingKind.emplace(id);
        Transformable& kind = numbering ? *numberingKind : sharedKind(type);
        // Kept to go back to: a file whose name grew too long keeps it as the
        // rule found it, so no row holds more than the bound.
        FileTransform& transformed = file.transformed;
        // Copies of the three fields, taken before the kind changes them.
        const auto path = transformed.transformedPath;
        const auto name = transformed.transformedName;
        const auto ext = transformed.transformedExt;
        if (mode == TransformMode::quick)
            kind.transformQuick(transformScope, properties, file, fileIndex, state);
        else
            kind.transform(transformScope, properties, file, fileIndex, state);
        // value() throws std::bad_optional_access on an empty field, and the std::exception
        // handler below catches it.
        if (transformed.transformedPath.value().size() > RuleBounds::MAX_BUILT_LENGTH
            || transformed.transformedName.value().size() > RuleBounds::MAX_BUILT_LENGTH
            || transformed.transformedExt.value().size() > RuleBounds::MAX_BUILT_LENGTH) {
            transformed.transformedPath = path;
            transformed.transformedName = name;
            transformed.transformedExt = ext;
            // Raised after the restore, so the file keeps its pre-rule name even though the
            // handlers below then record the failure.
            throw RuleBounds::builtTooLong();
        }
        if (numbering)
            FileIndexCounters::increment(fileIndex, id);
    } catch (const TransformError& error) {
        // A skipped file is left silently: nothing is logged, the counter does not advance and
        // nothing is rethrown.
        if (error.kind() == TransformError::Kind::skipped)
            return;
        // In a preview, a rule that needs attributes not yet read marks the file for a later
        // update. The counter still advances, so later files keep their numbers.
        if (mode == TransformMode::quick && error.kind() == TransformError::Kind::lateUpdateRequired) {
            file.transformed.lateUpdateRequired = true;
            if (numbering)
                FileIndexCounters::increment(fileIndex, id);
            return;
        }
        fail(localizedDescription(error));
        // Rethrows the original exception object after recording it.
        throw;
    } catch (const std::exception& error) {
        fail(QString::fromUtf8(error.what()));
        throw;
    } catch (...) {
        fail(QStringLiteral("Unknown error"));
        throw;
    }
}

Transformer Transformer::fromJson(const QString& json, QStringConverter::Encoding encoding)
{
    // JsonRead::utf8ForDecoding turns the text into UTF-8 bytes according to the given encoding,
    // and the bytes are then parsed.
    return fromJsonData(JsonRead::utf8ForDecoding(json, encoding));
}

Transformer Transformer::fromJsonData(const QByteArray& data)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    // Qt's parse message is passed on as the DecodingError text.
    if (parseError.error != QJsonParseError::NoError)
        throw DecodingError(parseError.errorString());
    if (!document.isObject())
        throw DecodingError(QStringLiteral("Expected a rule object"));
    return fromJsonObject(document.object());
}

Transformer Transformer::fromJsonObject(const QJsonObject& object)
{
    Transformer transformer;
    // The default-constructed rule above has already drawn a new id from nextId. A stored id
    // replaces it, as it stands, and is noted so that later new ids step past it.
    if (const auto id = JsonRead::optionalString(object, QStringLiteral("id"))) {
        transformer.id = *id;
        noteUsedId(*id);
    }
    const auto typeName = JsonRead::optionalString(object, QStringLiteral("type"));
    if (!typeName)
        throw DecodingError(QStringLiteral("Missing key \"type\""));
    const auto type = transformerTypeFromRawValue(*typeName);
    if (!type)
        throw DecodingError(QStringLiteral("Unknown rule type \"%1\"").arg(*typeName));
    transformer.type = *type;
    // An absent scope keeps the filename default; an unknown scope name is refused.
    if (const auto scopeName = JsonRead::optionalString(object, QStringLiteral("transformScope"))) {
        const auto scope = transformScopeFromRawValue(*scopeName);
        if (!scope)
            throw DecodingError(QStringLiteral("Unknown scope \"%1\"").arg(*scopeName));
        transformer.transformScope = *scope;
    }
    const auto properties = JsonRead::optionalObject(object, QStringLiteral("properties"));
    if (!properties)
        throw DecodingError(QStringLiteral("Missing key \"properties\""));
    transformer.properties = TransformerProperties::fromJson(*properties);
    // An absent "disabled" key reads as false, matching toJson, which writes the key only when it
    // is true.
    transformer.disabled = JsonRead::optionalBool(object, QStringLiteral("disabled")).value_or(false);
    transformer.description = JsonRead::optionalString(object, QStringLiteral("description"));
    return transformer;
}

QJsonObject Transformer::toJson() const
{
    // The id, type, scope and properties are always written. An empty description is left out, so
    // it reads back as absent.
    QJsonObject object {
        { QStringLiteral("id"), id },
        { QStringLiteral("type"), rawValue(type) },
        { QStringLiteral("transformScope"), rawValue(transformScope) },
        { QStringLiteral("properties"), properties.toJson() },
    };
    if (disabled)
        object.insert(QStringLiteral("disabled"), true);
    if (description && !description->isEmpty())
        object.insert(QStringLiteral("description"), *description);
    return object;
}

bool Transformer::operator==(const Transformer& other) const
{
    return renamesAs(other) && description == other.description;
}

bool Transformer::renamesAs(const Transformer& other) const
{
    return id == other.id && type == other.type && transformScope == other.transformScope
        && disabled == other.disabled && properties.copy(type) == other.properties.copy(other.type);
}

size_t qHash(const Transformer& transformer, size_t seed)
{
    // Hashes the same fields that operator== compares; state and needsInitialSave are left out of
    // both, so equal rules hash equally.
    seed = qHashMulti(seed, transformer.id, rawValue(transformer.type), rawValue(transformer.transformScope),
        transformer.disabled);
    // The 1 or 0 tag keeps an absent description apart from a present one in the hash.
    seed = transformer.description ? qHashMulti(seed, 1, *transformer.description) : qHashMulti(seed, 0);
    // Only the settings of the rule's own type are hashed, matching the properties comparison in
    // renamesAs.
    return qHash(transformer.properties.copy(transformer.type), seed);
}
