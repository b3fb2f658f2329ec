// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokenui/TokenTextAttachment.h"

#include <QHash>
#include <QList>
#include <QTextDocument>

namespace TokenTextAttachment {

namespace {
constexpr int TOKEN_KEY_PROPERTY = QTextFormat::UserProperty + 1;

// The items of one document's chips. The document compares every new format
// with the earlier ones of equal hash, and hashes a value of its own type by
// the type's name alone: a format holding the item made every chip collide
// with every other, so a text of many tokens took time growing with their
// square. A key is hashed by its value, and compared as a number.
class TokenItemTable : public QObject {
    Q_OBJECT
public:
    explicit TokenItemTable(QTextDocument* document)
        : QObject(document)
    {
    }
    int keyFor(const TokenItem& item)
    {
        const SameItem same { item };
        if (const auto found = m_keys.constFind(same); found != m_keys.cend())
            return *found;
        const int key = int(m_items.size());
        m_keys.insert(same, key);
        m_items << item;
        return key;
    }
    std::optional<TokenItem> item(int key) const
    {
        return key >= 0 && key < m_items.size() ? std::optional<TokenItem>(m_items.at(key)) : std::nullopt;
    }
    void clear()
    {
        m_items.clear();
        m_keys.clear();
    }

private:
    // Items compare equal whatever their ids; a chip keeps its own id.
    struct SameItem {
        TokenItem item;
        bool operator==(const SameItem& other) const { return item.id == other.item.id && item == other.item; }
    };
    friend size_t qHash(const SameItem& key, size_t seed) { return qHashMulti(seed, key.item, key.item.id); }

    QList<TokenItem> m_items;
    QHash<SameItem, int> m_keys;
};

TokenItemTable* tableOf(const QTextDocument& document)
{
    return document.findChild<TokenItemTable*>(QString(), Qt::FindDirectChildrenOnly);
}
} // namespace

QTextCharFormat format(QTextDocument& document, const TokenItem& tokenItem)
{
    TokenItemTable* table = tableOf(document);
    if (!table)
        table = new TokenItemTable(&document);
    QTextCharFormat result;
    result.setObjectType(OBJECT_TYPE);
    result.setProperty(TOKEN_KEY_PROPERTY, table->keyFor(tokenItem));
    // Chips sit on the middle of the line rather than on top of the baseline.
    result.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    return result;
}

bool isAttachment(const QTextFormat& format)
{
    return format.objectType() == OBJECT_TYPE && format.hasProperty(TOKEN_KEY_PROPERTY);
}

std::optional<TokenItem> tokenItem(const QTextDocument& document, const QTextFormat& format)
{
    const TokenItemTable* table = tableOf(document);
    if (!table || !isAttachment(format))
        return std::nullopt;
    return table->item(format.intProperty(TOKEN_KEY_PROPERTY));
}

void forgetTokenItems(QTextDocument& document)
{
    if (TokenItemTable* table = tableOf(document))
        table->clear();
}

} // namespace TokenTextAttachment

#include "TokenTextAttachment.moc"
