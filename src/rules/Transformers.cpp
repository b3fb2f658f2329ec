// SPDX-License-Identifier: GPL-3.0-or-later
#include "rules/Transformers.h"

#include "core/AppNotification.h"
#include "core/DependencyInjectionRegistry.h"
#include "core/UndoManager+perform.h"
#include "core/UserInputBlockObserver.h"
#include "files/FileDataSource.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <QPointer>

#include <utility>

// The observers are registered first. When user input stops being blocked, recipes that were read
// in the meantime are applied, in the order they were asked for.
Transformers::Transformers(QObject* parent)
    : QObject(parent)
{
    initObservers();
    m_inputBlock = new UserInputBlockObserver(
        [this](bool blocked) {
            // Only the change to unblocked applies read recipes; a change to blocked leaves them
            // waiting, so a rename run keeps its rules.
            if (!blocked)
                applyReadRecipes();
        },
        this);
}

void Transformers::initObservers()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, NotificationName::clearAllTransformers,
        [this](const Notification&) { clearAllTransformersEvent(); });
    center.addObserver(this, NotificationName::resetRandomNumbers,
        [this](const Notification&) { resetRandomNumbersEvent(); });
}

bool Transformers::contains(std::optional<qsizetype> index) const
{
    // An absent index, a negative one, or one at or past count is outside. With three rules, 0 to
    // 2 are inside and 3 is not.
    return index && *index >= 0 && *index < count();
}

bool Transformers::contains(const std::optional<Transformer>& transformer) const
{
    // This matches by value through Transformer's equality, not by id, and searches the whole
    // list.
    return transformer && m_list.contains(*transformer);
}

bool Transformers::containsId(const std::optional<QString>& id) const
{
    // The key map answers, so the result is only as current as the last updateKeyMap.
    return id && m_keyMap.contains(*id);
}

std::optional<qsizetype> Transformers::indexOf(const std::optional<QString>& id) const
{
    if (!id)
        return std::nullopt;
    const auto it = m_keyMap.constFind(*id);
    if (it == m_keyMap.cend())
        return std::nullopt;
    return it.value();
}

std::optional<Transformer> Transformers::transformer(const QString& id) const
{
    // A map smaller than the list means two rules share an id, because getKeyMap keeps one index
    // per id. No rule is returned then, rather than one of the two.
    if (m_keyMap.isEmpty() || m_keyMap.size() != m_list.size())
        return std::nullopt;
    const auto index = indexOf(id);
    // The index is checked against the list again, since the map is only rebuilt by updateKeyMap.
    if (!index || *index >= count())
        return std::nullopt;
    return m_list.at(*index);
}

std::optional<Transformer> Transformers::transformer(qsizetype index) const
{
    if (index < 0 || index >= count())
        return std::nullopt;
    return m_list.at(index);
}

std::optional<Transformer> Transformers::currentTransformer() const
{
    // With no current rule there is nothing to look up. An id that has left the list also gives
    // none, through transformer(id).
    if (!m_currentTransformerId)
        return std::nullopt;
    return transformer(*m_currentTransformerId);
}

void Transformers::assignRecipeUrl(const std::optional<QUrl>& url)
{
    m_recipeUrl = url;
    // The recipe name comes from the file's extended info and is cleared with the file.
    m_recipeName = url ? ExtendedFileInfo::read(*url).name : QString();
    AppNotification::post(NotificationName::updateWindowTitle, {}, std::nullopt, QStringLiteral("recipeUrl"));
}

bool Transformers::hasPathScope() const
{
    // True as soon as one rule works on the path or the full path; an empty list gives false.
    return std::any_of(m_list.cbegin(), m_list.cend(),
        [](const Transformer& t) { return t.transformScope == TransformScope::path || t.transformScope == TransformScope::fullPath; });
}

bool Transformers::usesFileAttributes() const
{
    return std::any_of(m_list.cbegin(), m_list.cend(), [](const Transformer& t) { return t.usesFileAttributes(); });
}

// This replaces the whole list, selects its first rule (or none when empty), and tells the rule
// bar and the preview to refresh.
void Transformers::load(const QList<Transformer>& newList)
{
    m_list = newList;
    updateKeyMap();
    updateCurrentSelectTransformer();
    selectTransformer(m_list.isEmpty() ? std::nullopt : std::optional<QString>(m_list.first().id));
    AppNotification::post(NotificationName::transformButtonUpdated, {}, std::nullopt, QStringLiteral("load(newList:)"));
    AppNotification::post(NotificationName::applyChanges, {}, std::nullopt, QStringLiteral("load(newList:)"));
}

// Unlike load, this posts nothing and keeps the current rule while its id is still in the new
// list; updateKeyMap drops it otherwise.
void Transformers::replaceTransformers(const QList<Transformer>& list)
{
    m_list = list;
    updateKeyMap();
    updateCurrentSelectTransformer();
}

// Rules whose ids are not in the list are skipped, so this never adds or removes a rule.
void Transformers::updateTransformers(const QList<Transformer>& list)
{
    for (const Transformer& transformer : list)
        updateTransformer(transformer);
    updateKeyMap();
    updateCurrentSelectTransformer();
}

void Transformers::updateTransformer(const Transformer& transformer)
{
    const auto index = indexOf(transformer.id);
    if (!index || *index >= count())
        return;
    const Transformer& stored = m_list.at(*index);
    // A rule with the same hash and the same state as the stored one counts as unchanged and is
    // not written.
    if (qHash(stored) == qHash(transformer) && stored.state == transformer.state)
        return;
    Log::debug(Log::Category::transformers, "Updating transformer %{public}s at index %ld", transformer.id, *index);
    m_list[*index] = transformer;
}

void Transformers::addOrReplaceTransformer(const Transformer& transformer)
{
    // The earlier version is kept so the description-only test below can compare against it. A
    // rule with no match is appended at the end.
    const std::optional<Transformer> before = this->transformer(transformer.id);
    if (before)
        updateTransformer(transformer);
    else
        m_list.append(transformer);
    // The map is rebuilt even for a replacement, which also refreshes the governing Select rule,
    // since enabling or disabling one changes it.
    updateKeyMap();
    AppNotification::post(NotificationName::updateButtonView, {}, std::nullopt,
        QStringLiteral("addOrReplaceTransformer(_:)"));
    // A description names no file: where it alone changed, the list shows
    // the names as they are, and a Rename need not wait for a preview of them.
    const bool descriptionOnly = before && before->description != transformer.description && transformer.renamesAs(*before)
        && transformer.state == before->state;
    // For example, a rule whose description changes from blank to "Dates" while it renames as
    // before, with the same state, posts no applyChanges.
    if (!descriptionOnly)
        AppNotification::post(NotificationName::applyChanges, {}, std::nullopt,
            QStringLiteral("addOrReplaceTransformer(_:)"));
}

void Transformers::clearNeedsInitialSave(const QString& id)
{
    // Nothing is posted, so the preview stands; an unknown id changes nothing.
    if (const auto index = indexOf(id); index && *index < count())
        m_list[*index].needsInitialSave = false;
}

void Transformers::insert(const Transformer& transformer, qsizetype index)
{
    // A position past the end appends; a negative one puts the rule first.
    m_list.insert(std::clamp<qsizetype>(index, 0, count()), transformer);
    // The ids are logged before the map is rebuilt; the log reads the list, not the map.
    logTransformerIds(QStringLiteral("Insert: "));
    updateKeyMap();
    // The inserted rule becomes current, unless it already is.
    selectTransformer(transformer.id);
}

bool Transformers::deleteTransformer(qsizetype index)
{
    if (!contains(index))
        return false;
    m_list.removeAt(index);
    logTransformerIds(QStringLiteral("Delete: "));
    updateKeyMap();
    // The selection goes to the rule that took the deleted one's place, else to the new last rule,
    // else to none. Deleting index 2 of three rules selects the new index 1.
    if (index < count())
        selectTransformer(m_list.at(index).id);
    else if (index - 1 >= 0 && index - 1 < count())
        selectTransformer(m_list.at(index - 1).id);
    else
        selectTransformer(std::nullopt);
    return true;
}

void Transformers::deleteTransformer(const QString& id)
{
    // An unknown id deletes nothing.
    if (const auto index = indexOf(id))
        deleteTransformer(*index);
}

void Transformers::move(qsizetype from, qsizetype to)
{
    // Both indexes must already name rules; moving a rule onto its own place does nothing.
    if (from == to || !contains(from) || !contains(to))
        return;
    const qsizetype targetIndex = from < to ? to + 1 : to;
    Log::debug(Log::Category::transformers, "Moving button from %ld to %ld, targetIndex: %ld", from, to, targetIndex);
    logTransformerIds(QStringLiteral("Before Move: "));
    // QList::move leaves the rule at index `to`: moving 0 to 2 in A, B, C gives B, C, A.
    m_list.move(from, to);
    logTransformerIds(QStringLiteral("After Move: "));
    // Every rule between the two positions changes index, so the whole map is rebuilt.
    updateKeyMap();
}

void Transformers::selectTransformer(const std::optional<QString>& id)
{
    // Choosing the current rule again does nothing, not even a refresh of the Select rule.
    if (id == m_currentTransformerId)
        return;
    // An id not in the key map clears the selection instead of naming a rule that is not there.
    m_currentTransformerId = containsId(id) ? id : std::nullopt;
    updateCurrentSelectTransformer();
}

void Transformers::selectTransformerAt(std::optional<qsizetype> index)
{
    // An index outside the list clears the selection.
    if (contains(index))
        selectTransformer(m_list.at(*index).id);
    else
        selectTransformer(std::nullopt);
}

void Transformers::updateEnabledState(const std::optional<QString>& id, bool enabled)
{
    const auto index = indexOf(id);
    if (!index || *index >= count())
        return;
    // A copy is changed and passed through addOrReplaceTransformer, so the bar and the preview are
    // told. That call also refreshes the governing Select rule, which a disabled Select rule stops
    // being.
    Transformer changed = m_list.at(*index);
    changed.disabled = !enabled;
    addOrReplaceTransformer(changed);
    AppNotification::post(NotificationName::transformButtonUpdated, {}, std::nullopt,
        QStringLiteral("updateEnabledState(of:to:)"));
}

void Transformers::setRecipeUrl(const std::optional<QUrl>& url)
{
    // Unlike assignRecipeUrl, this also tells the data source's listeners.
    assignRecipeUrl(url);
    AppNotification::post(NotificationName::dataSourceUpdated, {}, std::nullopt, QStringLiteral("setRecipeUrl(_:)"));
}

void Transformers::changeRulesAndRecipeFile(RecipeFile& file, const std::function<void()>& change)
{
    // The file and saved rules in force before the change are captured, to be handed back to the
    // caller afterwards.
    RecipeFile replaced { m_recipeUrl, m_savedRules };
    change();
    // The caller's RecipeFile is swapped with the captured one. The next run of the other undo
    // side restores what this side replaced, so Undo and Redo each return to their own file.
    RecipeFile next = std::exchange(file, std::move(replaced));
    // The saved rules are set before setRecipeUrl posts, so they match the new file by the time
    // its notifications go out.
    m_savedRules = std::move(next.savedRules);
    setRecipeUrl(next.url);
}

void Transformers::clear()
{
    // List and map are emptied together so they stay in step.
    m_list.clear();
    m_keyMap.clear();
    if (m_currentTransformerId) {
        m_currentTransformerId.reset();
        updateCurrentSelectTransformer();
    }
    // Clearing also drops the recipe file and its name. A running validation is cancelled only if
    // the layer above set the hook.
    assignRecipeUrl(std::nullopt);
    if (m_cancelValidation)
        m_cancelValidation();
}

void Transformers::reset(const Transformer& fresh)
{
    clear();
    // After clear no id matches, so the fresh rule is appended rather than replacing anything.
    addOrReplaceTransformer(fresh);
    selectTransformer(m_list.isEmpty() ? std::nullopt : std::optional<QString>(m_list.first().id));
    AppNotification::post(NotificationName::transformButtonUpdated, {}, std::nullopt, QStringLiteral("reset()"));
}

void Transformers::clearAllTransformersEvent()
{
    // The rules are copied now, so Undo brings back this list even after later edits.
    const QList<Transformer> captured = m_list;
    // Cleared: no recipe file; the other side's file is put in place at each run.
    const auto otherFile = std::make_shared<RecipeFile>();
    // The undo steps may outlive this object; once it is gone, only the notification is posted.
    const QPointer<Transformers> weakSelf(this);
    const auto step = [weakSelf, otherFile](const QList<Transformer>& list) {
        if (weakSelf)
            weakSelf->changeRulesAndRecipeFile(*otherFile, [&] { weakSelf->load(list); });
        AppNotification::post(NotificationName::dataSourceUpdated, {}, std::nullopt,
            QStringLiteral("clearAllTransformersEvent()"));
    };
    // Both sides go through step, so each swaps otherFile and restores the recipe file that the
    // other side replaced.
    UndoManagerHelpers::perform(
        QStringLiteral("Clear All Transformers"), [step] { step({}); }, [step, captured] { step(captured); });
}

void Transformers::resetRandomNumbersEvent()
{
    // This needs a current rule and the file data source; without either, nothing changes.
    const auto current = currentTransformer();
    if (!current)
        return;
    const auto dataSource = DependencyInjectionRegistry::get<FileDataSource>(
        QStringLiteral("Transformers+EventHandlers"), QStringLiteral("resetRandomNumbersEvent()"), 0);
    if (!dataSource)
        return;
    Transformer changed = *current;
    // The new generator is sized to the number of entries in the data source's ordered index.
    changed.state.randomNumberGenerator = UniqueRandomNumberGenerator(dataSource->orderedIndex().size());
    addOrReplaceTransformer(changed);
}

void Transformers::updateKeyMap()
{
    // A current id whose rule is gone is dropped here without any selection notice.
    m_keyMap = getKeyMap(m_list);
    if (m_currentTransformerId && !m_keyMap.contains(*m_currentTransformerId))
        m_currentTransformerId.reset();
    // Every structural change may change which Select rule governs the current
    // rule (a deleted or moved Select rule), not only a change of the current rule.
    updateCurrentSelectTransformer();
}

QHash<QString, qsizetype> Transformers::getKeyMap(const QList<Transformer>& list)
{
    QHash<QString, qsizetype> map;
    // A repeated id keeps the index of its last occurrence, and the map then holds fewer entries
    // than the list, which transformer(id) checks.
    for (qsizetype i = 0; i < list.size(); ++i)
        map.insert(list.at(i).id, i);
    return map;
}

void Transformers::updateCurrentSelectTransformer()
{
    // The governing Select rule is the last enabled Select rule at or before the current rule. For
    // Select A, Rename, Select B, Rename with the second Rename current, it is B. A current Select
    // rule governs itself. With no current rule the loop runs to the end, so the last enabled
    // Select rule of the whole list is taken.
    m_currentSelectTransformer.reset();
    for (const Transformer& transformer : std::as_const(m_list)) {
        if (transformer.type == TransformerType::select && !transformer.disabled)
            m_currentSelectTransformer = transformer;
        if (m_currentTransformerId && transformer.id == *m_currentTransformerId)
            return;
    }
}

QStringList Transformers::keys() const
{
    QStringList ids;
    for (const Transformer& transformer : m_list)
        ids << transformer.id;
    return ids;
}

void Transformers::logTransformerIds(const QString& prefix) const
{
    // The quoted id list is built only when debug logging for this category is on.
    if (!Log::isEnabled(Log::Category::transformers, Log::Level::debug))
        return;
    QStringList quoted;
    for (const QString& id : keys())
        quoted << QLatin1Char('"') + id + QLatin1Char('"');
    Log::debug(Log::Category::transformers, "%{public}sTransformers: %{public}s", prefix,
        QLatin1Char('[') + quoted.join(QStringLiteral(", ")) + QLatin1Char(']'));
}
