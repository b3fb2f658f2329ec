// SPDX-License-Identifier: GPL-3.0-or-later
#include "RuleBarFixture.h"

#include "ruleui/ButtonCollectionViewItem.h"

#include <QBoxLayout>
#include <QSpacerItem>
#include <QTest>

#include <functional>
#include <random>
#include <sstream>

namespace {

// A place in the row that counts the passes of the row's layout: every pass
// gives each of the row's places its geometry.
class LayoutPassCounter : public QSpacerItem {
public:
    LayoutPassCounter()
        : QSpacerItem(0, 0)
    {
    }
    void setGeometry(const QRect& rect) override
    {
        ++passes;
        QSpacerItem::setGeometry(rect);
    }
    int passes = 0;
};

class RuleBarReload : public RuleBarFixture {
protected:
    void SetUp() override
    {
        RuleBarFixture::SetUp();
        bar->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(bar.get()));
        TestEnvironment::drainEvents();
    }
    QList<Transformer> rules(int count) const
    {
        QList<Transformer> list;
        for (int k = 0; k < count; ++k) {
            Transformer rule = Transformer::newTransformer();
            rule.type = k % 2 ? TransformerType::prefix : TransformerType::suffix;
            list << rule;
        }
        return list;
    }
    // The passes of the row's layout that loading `list` takes, the reload included.
    int layoutPassesToLoad(const QList<Transformer>& list)
    {
        auto* counter = new LayoutPassCounter;
        auto* row = qobject_cast<QBoxLayout*>(view()->layout());
        row->insertItem(0, counter);
        transformers.load(list);
        TestEnvironment::drainEvents();
        const int passes = counter->passes;
        row->removeItem(counter);
        delete counter;
        return passes;
    }
};

// Showing every button while the row's layout is live laid the row out once
// for each button: a recipe of thousands of rules kept the window busy for
// minutes. However many buttons a reload makes or keeps, the row is laid out
// as often.
TEST_F(RuleBarReload, theRowIsLaidOutAsOftenForTwiceTheRules)
{
    constexpr int N = 60;
    const struct {
        const char* name;
        // The rules shown before a load of `count` rules.
        std::function<QList<Transformer>(int count)> before;
    } cases[] = {
        { "new buttons", [](int) { return QList<Transformer> {}; } },
        { "buttons kept for other rules", [this](int count) { return rules(count); } },
        { "buttons dropped", [this](int count) { return rules(2 * count); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int passes[2] = {};
        for (const int count : { N, 2 * N }) {
            transformers.load(c.before(count));
            TestEnvironment::drainEvents();
            passes[count / N - 1] = layoutPassesToLoad(rules(count));
            ASSERT_EQ(view()->numberOfItems(), count + 1);
        }
        EXPECT_EQ(passes[1], passes[0]) << "for " << N << " rules and for " << 2 * N;
    }
}

// A reload of the rules the bar already shows keeps their buttons.
TEST_F(RuleBarReload, aReloadOfTheSameRulesKeepsTheButtons)
{
    addRules({ TransformerType::simple, TransformerType::insert, TransformerType::prefix });
    view()->reloadData();
    QList<ButtonCollectionViewItem*> before;
    for (int k = 0; k < view()->numberOfItems(); ++k)
        before << view()->item(k);
    Transformer second = transformers.list().at(1);
    second.description = QStringLiteral("now described");
    transformers.addOrReplaceTransformer(second);
    TestEnvironment::drainEvents();
    QList<ButtonCollectionViewItem*> after;
    for (int k = 0; k < view()->numberOfItems(); ++k)
        after << view()->item(k);
    EXPECT_EQ(after, before);
    EXPECT_EQ(view()->item(1)->toolTip(), QStringLiteral("now described"));
}

// What a button shows, as a screen reader and the eye meet it.
struct Face {
    std::optional<QString> id;
    QString label;
    QString subLabel;
    std::optional<ButtonStyle> style;
    bool selected;
    QString toolTip;
    QString accessibleName;
    QString accessibleDescription;
    bool operator==(const Face&) const = default;
};

QList<Face> faces(const ButtonCollectionView& view)
{
    QList<Face> list;
    for (int k = 0; k < view.numberOfItems(); ++k) {
        const ButtonCollectionViewItem* item = view.item(k);
        list << Face { item->transformer() ? std::optional<QString>(item->transformer()->id) : std::nullopt, item->label(),
            item->subLabel(), item->style(), item->isSelected(), item->toolTip(), item->accessibleName(),
            item->accessibleDescription() };
    }
    return list;
}

std::ostream& operator<<(std::ostream& out, const Face& face)
{
    return out << "{" << face.id.value_or(QStringLiteral("-")).toStdString() << " " << face.label.toStdString() << "/"
               << face.subLabel.toStdString() << " style " << (face.style ? int(*face.style) : -1) << (face.selected ? " selected" : "")
               << " tip '" << face.toolTip.toStdString() << "' name '" << face.accessibleName.toStdString() << "' description '"
               << face.accessibleDescription.toStdString() << "'}";
}

// One change of the rule list, as the window's commands make them.
struct Edit {
    enum class Kind { insert, remove, move, disable, describe, undescribe, scope, kind, select, clear } kind;
    int at;
    int to;
    std::string text() const
    {
        static const char* names[] = { "insert", "remove", "move", "disable", "describe", "undescribe", "scope", "kind", "select",
            "clear" };
        return std::string(names[int(kind)]) + "(" + std::to_string(at) + "," + std::to_string(to) + ")";
    }
};

void apply(Transformers& transformers, const Edit& edit)
{
    const int count = int(transformers.count());
    const int at = count > 0 ? edit.at % count : 0;
    const auto change = [&](const std::function<void(Transformer&)>& how) {
        if (count == 0)
            return;
        Transformer rule = transformers.list().at(at);
        how(rule);
        transformers.addOrReplaceTransformer(rule);
    };
    switch (edit.kind) {
    case Edit::Kind::insert: {
        Transformer rule = Transformer::newTransformer();
        rule.type = edit.to % 2 ? TransformerType::prefix : TransformerType::simple;
        transformers.insert(rule, count > 0 ? edit.at % (count + 1) : 0);
        break;
    }
    case Edit::Kind::remove: transformers.deleteTransformer(at); break;
    case Edit::Kind::move:
        if (count > 0)
            transformers.move(at, edit.to % count);
        break;
    case Edit::Kind::disable: change([](Transformer& rule) { rule.disabled = !rule.disabled; }); break;
    case Edit::Kind::describe: change([&](Transformer& rule) { rule.description = QStringLiteral("about %1").arg(edit.to); }); break;
    case Edit::Kind::undescribe: change([](Transformer& rule) { rule.description.reset(); }); break;
    case Edit::Kind::scope:
        change([&](Transformer& rule) { rule.transformScope = edit.to % 2 ? TransformScope::path : TransformScope::ext; });
        break;
    case Edit::Kind::kind:
        change([&](Transformer& rule) { rule.type = edit.to % 2 ? TransformerType::suffix : TransformerType::insert; });
        break;
    case Edit::Kind::select: transformers.selectTransformerAt(count > 0 ? std::optional<qsizetype>(at) : std::nullopt); break;
    case Edit::Kind::clear: transformers.load({}); break;
    }
}

// After every change a bar that reuses its buttons shows what a new bar
// shows: a button reused for "Add" keeps nothing of the rule it showed.
class RuleBarReuse : public RuleBarFixture {
protected:
    // The first step after which the kept bar differs from a new one; -1 when none does.
    int firstDifference(const std::vector<Edit>& edits, std::string* detail)
    {
        transformers.load({});
        TestEnvironment::drainEvents();
        ButtonCollectionView kept;
        kept.setDataSource(dataSource);
        const auto reload = [this](ButtonCollectionView& view) {
            view.reloadData();
            dataSource->updateCurrentSelections(&view);
        };
        reload(kept);
        for (std::size_t step = 0; step < edits.size(); ++step) {
            apply(transformers, edits[step]);
            TestEnvironment::drainEvents();
            reload(kept);
            ButtonCollectionView fresh;
            fresh.setDataSource(dataSource);
            reload(fresh);
            const QList<Face> shown = faces(kept);
            const QList<Face> made = faces(fresh);
            if (shown != made) {
                std::ostringstream out;
                for (int k = 0; k < std::max(shown.size(), made.size()); ++k)
                    if (k >= shown.size() || k >= made.size() || shown[k] != made[k])
                        out << "button " << k << ": kept " << (k < shown.size() ? shown[k] : Face {}) << " new "
                            << (k < made.size() ? made[k] : Face {}) << "\n";
                *detail = out.str();
                return int(step);
            }
        }
        return -1;
    }
};

TEST_F(RuleBarReuse, aKeptBarShowsWhatANewBarShows)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        std::vector<Edit> edits;
        for (int step = 0; step < 24; ++step) {
            // Inserts are likelier, so the list grows now and then.
            const int pick = int(random() % 13);
            const auto kind = pick >= 10 ? Edit::Kind::insert : Edit::Kind(pick);
            edits.push_back({ kind, int(random() % 8), int(random() % 8) });
        }
        std::string detail;
        int failed = firstDifference(edits, &detail);
        if (failed < 0)
            continue;
        // Shrink: drop the steps after the failing one, then every step the
        // failure does without.
        edits.resize(std::size_t(failed) + 1);
        for (std::size_t k = edits.size(); k-- > 0;) {
            if (k >= edits.size())
                continue;
            std::vector<Edit> fewer = edits;
            fewer.erase(fewer.begin() + std::ptrdiff_t(k));
            std::string fewerDetail;
            if (const int step = firstDifference(fewer, &fewerDetail); step >= 0) {
                fewer.resize(std::size_t(step) + 1);
                edits = fewer;
                detail = fewerDetail;
            }
        }
        std::string steps;
        for (const Edit& edit : edits)
            steps += edit.text() + " ";
        ADD_FAILURE() << "seed " << seed << ", steps " << steps << "\n" << detail;
        return;
    }
}

} // namespace
