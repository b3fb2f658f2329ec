// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExfatImage.h"
#include "RunTestSupport.h"
#include "core/String+path.h"
#include "core/String+utilities.h"
#include "engine/DiskMove.h"
#include "engine/FileValidationUtil.h"
#include "rules/ConversionType.h"
#include "rules/InsertTransformer.h"
#include "rules/NumberingTransformer.h"
#include "rules/TrimTransformer.h"

#include <QDirIterator>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <iostream>
#include <map>
#include <random>
#include <set>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

// The preview against the disk after the run, over random trees, lists and
// rules made from a seed: every row the preview showed renamed is at its shown
// path afterwards, every other item where its folder went; nothing is lost,
// doubled or left behind, every row names its item, and the run's counts are
// the preview's.
//
// The environment widens the search (`make fuzz` does):
//   BF_RANDOM_RUN_SEEDS       how many seeds (the suite runs 200)
//   BF_RANDOM_RUN_FIRST_SEED  the first of them
//   BF_RANDOM_RUN_SHAPES      "all", or the shapes allowed, comma-separated;
//                             a case with a shape not allowed is passed over
//   BF_RANDOM_RUN_ROOT        the folder the cases are made in (an exFAT mount)
//
// A tree entry "a/" is a folder, "l->d" a symbolic link l to the folder d,
// "@m/" a folder where an exFAT card is mounted (what is under m is on it).

namespace {

// One rule of a case; its paths are relative to the case's folder.
struct RuleSpec {
    enum Kind {
        replaceName,   // Replace a → b in the name
        replacePath,   // Replace "<folder>/a" → "<folder>/b" in the full path
        setPath,       // Set the full path of the item at a to b
        prefix,        // a in front of the name
        suffix,        // a after the name
        numbering,     // a number at the end, after the separator a
        upperLast,     // the last path component in capitals
        lowerLast,     // the last path component in small letters
        swapLastTwo,   // the last two path components change places
        swapFirstTwo,  // the first two letters of the name change places
        insert,        // a inserted at the start
        trim,          // the first letter taken off
        select,        // only the item at a and what is inside it from here on
        replaceOnPath, // Replace "/a" → "/b" anywhere in the full path
        regexOnPath,   // Regex "/a$" → "/b" on the path (a file's folder, a folder's own path)
        capitalizeLast, // Capitalize first word of "/" and the last path component
        titleLast,      // Title case of "/" and the last path component
    };
    Kind kind;
    QString a;
    QString b;
};

// A case: the tree ("a/" a folder), the rows in list order, the rules, and
// the two preferences that change what a run does.
struct RunCase {
    QStringList tree;
    QStringList rows;
    QList<RuleSpec> rules;
    bool renameFolders = true;
    bool autoResolve = true;
    // A listed file that another program respells during the run, saving a
    // new file under its old name; none when empty.
    QString respelled;
};

// What a case does, worked out from its preview. A shape can be left out of a
// search while its fault is being fixed.
enum class Shape {
    nested,      // a folder moves and a row inside it moves too
    intoOwnTree, // an item goes under its own old path
    underFile,   // a new path lies under a file
    emptied,     // a folder that stays is emptied: it is a row, or a later move goes into it
    carried,     // an item goes into a folder that moves, from outside it
    caseFold,    // a folder's name changes only in case while a row inside it moves
    cycle,       // items take each other's places
    foldingLetters, // a name holds a letter beyond ASCII that changes with case (ß ı ǅ İ ẞ among them)
    unnormalized,   // a name in the tree is not in its composed form (a decomposed accent, a compatibility character)
    refused,        // a rule writes a character many disks refuse (: * ? " < > | \ or a control character)
    longName,       // a name of 240 bytes or more
    parted,         // a folder leaves the folder that moves it, while an item inside it goes where that folder takes it along
    linked,         // a symbolic link at the top to a folder, items moved into it while that folder or its parent moves
    mounted,        // an exFAT card mounted inside the case's folder, its root holding few names with ASCII letters
    converted,      // names with İ, Ⱥ or Ⱦ (longer in small letters) converted by Capitalize or Title case
    respelled,      // another program respells a listed file during the run and saves a new file under its old name
    linkedCard,     // a link beside the card to a folder of it, spelled in another case, items moved through it
};
const std::map<Shape, const char*> shapeNames {
    { Shape::nested, "nested" },
    { Shape::intoOwnTree, "intoOwnTree" },
    { Shape::underFile, "underFile" },
    { Shape::emptied, "emptied" },
    { Shape::carried, "carried" },
    { Shape::caseFold, "caseFold" },
    { Shape::cycle, "cycle" },
    { Shape::foldingLetters, "foldingLetters" },
    { Shape::unnormalized, "unnormalized" },
    { Shape::refused, "refused" },
    { Shape::longName, "longName" },
    { Shape::parted, "parted" },
    { Shape::linked, "linked" },
    { Shape::mounted, "mounted" },
    { Shape::converted, "converted" },
    { Shape::respelled, "respelled" },
    { Shape::linkedCard, "linkedCard" },
};
// The shapes the suite searches: every one.
const std::set<Shape> suiteShapes { Shape::nested, Shape::intoOwnTree, Shape::underFile, Shape::emptied, Shape::carried,
    Shape::caseFold, Shape::cycle, Shape::foldingLetters, Shape::unnormalized, Shape::refused, Shape::longName, Shape::parted,
    Shape::linked, Shape::mounted, Shape::converted, Shape::respelled, Shape::linkedCard };

QString shapeText(const std::set<Shape>& shapes)
{
    QStringList names;
    for (const Shape shape : shapes)
        names << QString::fromLatin1(shapeNames.at(shape));
    return names.isEmpty() ? QStringLiteral("plain") : names.join(QLatin1Char(' '));
}

std::set<Shape> allowedShapes()
{
    const QString text = qEnvironmentVariable("BF_RANDOM_RUN_SHAPES");
    if (text.isEmpty())
        return suiteShapes;
    std::set<Shape> allowed;
    for (const auto& [shape, name] : shapeNames) {
        if (text == QLatin1String("all") || text.split(QLatin1Char(',')).contains(QLatin1String(name)))
            allowed.insert(shape);
    }
    return allowed;
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}
QString lastOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}
QString joined(const QString& folder, const QString& name)
{
    return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
}
bool isInside(const QString& path, const QString& folder)
{
    return path.size() > folder.size() && path.startsWith(folder) && path[folder.size()] == QLatin1Char('/');
}
// As a C++ literal; what lies beyond ASCII is escaped, so that no editor
// respells a decomposed name of a copied case.
QString quoted(const QString& text)
{
    QString escaped;
    for (const char32_t c : text.toUcs4()) {
        if (c == U'\\' || c == U'"')
            escaped += QLatin1Char('\\') + QChar(c);
        else if (c < 0x20 || c == 0x7f)
            escaped += QStringLiteral("\\%1").arg(uint(c), 3, 8, QLatin1Char('0'));
        else if (c > 0x7f)
            escaped += c > 0xffff ? QStringLiteral("\\U%1").arg(uint(c), 8, 16, QLatin1Char('0')) : QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        else
            escaped += QChar(c);
    }
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// `name` after a filler of ASCII and four-byte characters, `bytes` bytes in all.
QString lengthened(const QString& name, int bytes)
{
    const int filler = bytes - int(name.toUtf8().size());
    const int wide = filler / 8;
    return QString::fromUcs4(U"\U00020000").repeated(wide) + QString(filler - 4 * wide, QLatin1Char('l')) + name;
}

// Makes cases from a seed.
class CaseMaker {
public:
    explicit CaseMaker(quint32 seed)
        : m_random(seed)
        , m_respelling(seed ^ 0x9e3779b9u)
        , m_widening(seed ^ 0x5bd1e995u)
        , m_later(seed ^ 0x27d4eb2du)
        , m_respelledDraws(seed ^ 0x85ebca6bu)
        , m_linkedCard(seed ^ 0x165667b1u)
    {
    }

    RunCase make()
    {
        RunCase made;
        drawWidening();
        makeTree(made);
        made.rows = rowsOf(made.tree);
        const int rules = 1 + below(4);
        for (int i = 0; i < rules; ++i)
            addRule(made.rules);
        made.renameFolders = below(100) < 85;
        made.autoResolve = below(100) < 60;
        addCaseOnlyRespelling(made.rules);
        if (m_aimedAt.contains(Shape::parted))
            addParted(made);
        drawLater();
        if (m_aimedAt.contains(Shape::linked))
            addLinked(made);
        if (m_aimedAt.contains(Shape::mounted))
            addMounted(made);
        if (m_aimedAt.contains(Shape::converted))
            addConverted(made);
        addRespelled(made);
        if (linkedCardDraw(100) < 6)
            addLinkedCard(made);
        return made;
    }

    // The shapes this seed's case was widened to.
    const std::set<Shape>& aimedAt() const { return m_aimedAt; }

private:
    int below(int bound) { return int(m_random() % quint32(bound)); }
    template <typename T>
    const T& pick(const QList<T>& list) { return list[below(int(list.size()))]; }

    // Which of the later shapes this case takes, and the names that make
    // them. Drawn from a stream of its own, the same number of draws for
    // every seed: a seed that takes none makes the case it made before.
    void drawWidening()
    {
        const auto draw = [&](int bound) { return int(m_widening() % quint32(bound)); };
        for (const Shape shape : { Shape::foldingLetters, Shape::unnormalized, Shape::refused, Shape::longName, Shape::parted }) {
            if (draw(100) < 6)
                m_aimedAt.insert(shape);
        }
        std::array<int, 24> lengths {};
        for (int& length : lengths)
            length = 240 + draw(16);
        if (m_aimedAt.contains(Shape::foldingLetters)) {
            m_folderNames = { "a", "é", "ß", "d", "g", "n", "g h", "Ω" };
            m_fileNames = { "f.txt", "x.txt", "ı.txt", "ß.txt", "ab.txt", "ẞ", "g", "n", "ǅ.md", "İ" };
            m_targetNames = { "c", "n", "ẞ", "x.txt", "I.txt", "G", "ǆ", "f" };
        }
        if (m_aimedAt.contains(Shape::unnormalized)) {
            // A decomposed accent, the Kelvin sign, a CJK compatibility
            // ideograph, and the composed forms that may stand beside them.
            m_folderNames = { "a", "e\u0301", "c", "\u212a", "g", "n", "g h\u0301", "\uf900", "\u00e9", "K", "\u8c48" };
            m_fileNames[7] = QStringLiteral("\u212a.md");
            // And their composed forms as new names.
            m_targetNames << QStringLiteral("\u00e9") << QStringLiteral("K") << QStringLiteral("\u8c48");
        }
        if (m_aimedAt.contains(Shape::refused)) {
            m_texts = { ":", "*", "?", "\"", "<>", "|", "\\", "\001", "\t" };
            m_targetNames << QStringLiteral("c:d") << QStringLiteral("x?.txt") << QStringLiteral("f\037");
        }
        if (m_aimedAt.contains(Shape::longName)) {
            // Every file name, half the folder names and targets of 240 to 255 bytes.
            int next = 0;
            for (QString& name : m_fileNames)
                name = lengthened(name, lengths[next++]);
            for (qsizetype i = 0; i < m_folderNames.size(); i += 2)
                m_folderNames[i] = lengthened(m_folderNames[i], lengths[next++]);
            for (qsizetype i = 1; i < m_targetNames.size(); i += 2)
                m_targetNames[i] = lengthened(m_targetNames[i], lengths[next++]);
        }
    }

    // Which of the shapes added last this case takes: from a stream of their
    // own, so that the cases of the earlier shapes stay as they were.
    void drawLater()
    {
        for (const Shape shape : { Shape::linked, Shape::mounted, Shape::converted }) {
            if (laterDraw(100) < 6)
                m_aimedAt.insert(shape);
        }
    }
    int laterDraw(int bound) { return int(m_later() % quint32(bound)); }
    const QString& laterPick(const QStringList& list) { return list[laterDraw(int(list.size()))]; }

    // Puts rules before the case's rules or after them, and rows at random places.
    void addAround(RunCase& made, const QList<RuleSpec>& rules, const QStringList& rows)
    {
        made.rules = laterDraw(2) == 0 ? rules + made.rules : made.rules + rules;
        for (const QString& row : rows) {
            if (!made.rows.contains(row))
                made.rows.insert(laterDraw(int(made.rows.size()) + 1), row);
        }
    }

    // A link at the top to a folder (d, or p/d), an item sent into the
    // folder through it (l/x.txt, or l/d/x.txt where l names p), while the
    // folder or its parent is renamed, moved or swapped with another.
    void addLinked(RunCase& made)
    {
        const QString parent = laterDraw(2) == 0 ? QString() : QStringLiteral("p");
        const QString folder = joined(parent, QStringLiteral("d"));
        const QString outside = laterPick({ "x.txt", "o/x.txt", "g" });
        const bool namesParent = !parent.isEmpty() && laterDraw(2) == 0;
        const QString link = QStringLiteral("l");
        const QString mover = parent.isEmpty() || laterDraw(2) == 0 ? folder : parent;
        const int how = laterDraw(3);
        const QString other = joined(parentOf(mover), QStringLiteral("s"));
        if (m_taken.contains(looseKey(link)) || !addItem(made, joined(folder, QStringLiteral("i.txt")), false) || !addItem(made, outside, false)
            || (how == 2 && !addItem(made, joined(other, QStringLiteral("in")), false)))
            return;
        m_taken.insert(looseKey(link));
        made.tree << link + QStringLiteral("->") + (namesParent ? parent : folder);
        const QString through = namesParent ? joined(link, lastOf(folder)) : link;
        QList<RuleSpec> rules { { RuleSpec::setPath, outside, joined(through, lastOf(outside)) } };
        QStringList rows { outside, mover };
        switch (how) {
        case 0: // renamed
            rules << RuleSpec { RuleSpec::setPath, mover, joined(parentOf(mover), QStringLiteral("e")) };
            break;
        case 1: // moved, with what it holds
            rules << RuleSpec { RuleSpec::replacePath, mover, joined(QStringLiteral("n"), lastOf(mover)) };
            break;
        default: // swapped
            rules << RuleSpec { RuleSpec::setPath, mover, other } << RuleSpec { RuleSpec::setPath, other, mover };
            rows << other;
            break;
        }
        addAround(made, rules, rows);
    }

    // A card whose root holds folders named without ASCII letters, or with
    // one: new paths into other spellings of its names, or of each other.
    void addMounted(RunCase& made)
    {
        const QString card = QStringLiteral("m");
        if (m_taken.contains(looseKey(card)))
            return;
        m_taken.insert(looseKey(card));
        made.tree << QLatin1Char('@') + card + QLatin1Char('/');
        const QString first = joined(card, laterPick({ "1", "2023", "\u0424\u043e\u0442\u043e", "\u00e4", "a" }));
        const QString second = joined(card, laterPick({ "\u00e9", "\u00f6", "\u041c\u0443\u0437\u044b\u043a\u0430", "2024" }));
        QList<RuleSpec> rules;
        QStringList rows;
        const auto add = [&](const QString& path, bool isFolder) {
            made.tree << (isFolder ? path + QLatin1Char('/') : path);
        };
        add(first, true);
        switch (laterDraw(3)) {
        case 0: // a file into the other spelling of a folder that leaves
            add(joined(first, QStringLiteral("2")), false);
            add(second, true);
            rules << RuleSpec { RuleSpec::setPath, joined(first, QStringLiteral("2")), joined(joined(card, lastOf(second).toUpper()), QStringLiteral("3")) }
                  << RuleSpec { RuleSpec::setPath, second, joined(card, QStringLiteral("4")) };
            rows << joined(first, QStringLiteral("2")) << second;
            break;
        case 1: // two files to two spellings of one name
            add(joined(first, QStringLiteral("a.txt")), false);
            add(joined(first, QStringLiteral("b.txt")), false);
            rules << RuleSpec { RuleSpec::setPath, joined(first, QStringLiteral("a.txt")), joined(card, QStringLiteral("a.txt")) }
                  << RuleSpec { RuleSpec::setPath, joined(first, QStringLiteral("b.txt")), joined(card, QStringLiteral("A.TXT")) };
            rows << joined(first, QStringLiteral("a.txt")) << joined(first, QStringLiteral("b.txt"));
            break;
        default: // two new folders of two spellings
            add(joined(first, QStringLiteral("f")), false);
            add(joined(first, QStringLiteral("g")), false);
            rules << RuleSpec { RuleSpec::setPath, joined(first, QStringLiteral("f")), joined(card, QStringLiteral("d/f")) }
                  << RuleSpec { RuleSpec::setPath, joined(first, QStringLiteral("g")), joined(card, QStringLiteral("D/g")) };
            rows << joined(first, QStringLiteral("f")) << joined(first, QStringLiteral("g"));
            break;
        }
        // And a file of the case's folder sent onto the card.
        if (!m_files.isEmpty() && laterDraw(3) == 0) {
            const QString file = m_files[laterDraw(int(m_files.size()))];
            rules << RuleSpec { RuleSpec::setPath, file, joined(card, lastOf(file)) };
            rows << file;
        }
        addAround(made, rules, rows);
    }

    int linkedCardDraw(int bound) { return int(m_linkedCard() % quint32(bound)); }

    // A link beside the card to its folder D, spelled "m/d" mostly: the FUSE
    // program gives each spelling an inode of its own. Items go through it
    // into the folder while the folder is emptied or moves, or meet items
    // sent there by its own path or by a link that spells it as it is.
    void addLinkedCard(RunCase& made)
    {
        const QString card = QStringLiteral("m");
        const QString link = QStringLiteral("k");
        const QString sameCase = QStringLiteral("j");
        const QString folder = joined(card, QStringLiteral("D"));
        if (m_taken.contains(looseKey(link)) || m_taken.contains(looseKey(sameCase)))
            return;
        const bool onCard = made.tree.contains(QLatin1Char('@') + card + QLatin1Char('/'));
        if (!onCard && m_taken.contains(looseKey(card)))
            return;
        if (made.tree.contains(folder + QLatin1Char('/')) || made.tree.contains(joined(card, QStringLiteral("d/"))))
            return;
        m_aimedAt.insert(Shape::linkedCard);
        m_taken << looseKey(card) << looseKey(link) << looseKey(sameCase);
        if (!onCard)
            made.tree << QLatin1Char('@') + card + QLatin1Char('/');
        made.tree << link + QStringLiteral("->") + joined(card, linkedCardDraw(4) == 0 ? QStringLiteral("D") : QStringLiteral("d"));
        made.tree << sameCase + QStringLiteral("->") + folder;
        const QString inside = joined(folder, QStringLiteral("a.txt"));
        const QString loose = joined(card, QStringLiteral("o.txt"));
        const QString other = joined(card, QStringLiteral("p.txt"));
        made.tree << folder + QLatin1Char('/') << inside << loose << other;
        QList<RuleSpec> rules { { RuleSpec::setPath, loose, joined(link, QStringLiteral("o.txt")) } };
        QStringList rows { loose };
        switch (linkedCardDraw(4)) {
        case 0: // the folder emptied before the item comes through the link
            rules << RuleSpec { RuleSpec::setPath, inside, joined(card, QStringLiteral("a.txt")) };
            rows << inside;
            break;
        case 1: // the folder renamed
            rules << RuleSpec { RuleSpec::setPath, folder, joined(card, QStringLiteral("E")) };
            rows << folder;
            break;
        case 2: // another item sent to the name by the folder's path, spelled otherwise
            rules << RuleSpec { RuleSpec::setPath, other, joined(folder, QStringLiteral("O.TXT")) };
            rows << other;
            break;
        default: // another item sent to the name through the link that spells it as it is
            rules << RuleSpec { RuleSpec::setPath, other, joined(sameCase, QStringLiteral("o.txt")) };
            rows << other;
            break;
        }
        made.rules = linkedCardDraw(2) == 0 ? rules + made.rules : made.rules + rules;
        for (const QString& row : std::as_const(rows))
            made.rows.insert(linkedCardDraw(int(made.rows.size()) + 1), row);
    }

    // A folder named with İ, Ⱥ or Ⱦ (small letters longer) and a file in it,
    // both converted, and maybe moved from q to n with the folder.
    void addConverted(RunCase& made)
    {
        const QString folder = joined(QStringLiteral("q"), laterPick({ "\u0130", "\u0130z", "\u023a", "a\u023e", "\u0130\u023a" }));
        const QString file = joined(folder, laterPick({ "a.txt", "\u0130.txt", "\u023ab.md", "x" }));
        if (!addItem(made, file, false))
            return;
        static const RuleSpec::Kind conversions[] = { RuleSpec::capitalizeLast, RuleSpec::titleLast, RuleSpec::lowerLast, RuleSpec::upperLast };
        QList<RuleSpec> rules { { RuleSpec::capitalizeLast, {}, {} } };
        if (laterDraw(2) == 0)
            rules.first().kind = RuleSpec::titleLast;
        if (laterDraw(2) == 0)
            rules << RuleSpec { conversions[laterDraw(4)], {}, {} };
        if (laterDraw(3) != 0)
            rules << RuleSpec { RuleSpec::replacePath, QStringLiteral("q"), QStringLiteral("n") };
        addAround(made, rules, { folder, file });
    }

    // One key for names a disk may hold as one: those that differ only in
    // letter case, by any mapping. Composed and decomposed spellings, and
    // compatibility characters, stay apart (no disk here joins them).
    static QString looseKey(const QString& path)
    {
        QString key = path;
        for (int i = 0; i < 2; ++i)
            key = key.toUpper().toLower().toCaseFolded();
        return key;
    }

    // Adds an item to the tree unless a folder above it is a file or some
    // item is already there; true where one of its kind is there now.
    bool addItem(RunCase& made, const QString& path, bool isFolder)
    {
        if (!parentOf(path).isEmpty() && !addItem(made, parentOf(path), true))
            return false;
        if (m_taken.contains(looseKey(path)))
            return (isFolder ? m_folders : m_files).contains(path);
        m_taken.insert(looseKey(path));
        m_items << path;
        (isFolder ? m_folders : m_files) << path;
        made.tree << (isFolder ? path + QLatin1Char('/') : path);
        return true;
    }

    void makeTree(RunCase& made)
    {
        const int count = 1 + (below(100) < 70 ? below(12) : below(60));
        QStringList folders { QString() };
        for (int i = 0; i < count; ++i) {
            const QString parent = pick(folders);
            const bool isFolder = parent.count(QLatin1Char('/')) < 2 && below(100) < 35;
            const QString path = joined(parent, pick(isFolder ? m_folderNames : m_fileNames));
            if (m_taken.contains(looseKey(path)))
                continue;
            addItem(made, path, isFolder);
            if (isFolder)
                folders << path;
        }
    }

    // Folders nested under their own name (p, p/c, p/c/p) with a file in the
    // middle one, and a file elsewhere; the inner folder goes into its own
    // tree, the file elsewhere into the inner folder, the middle folder where
    // that file leaves, and the folder on top away. The order of the moves
    // decides what is carried where.
    void addParted(RunCase& made)
    {
        const auto draw = [&](int bound) { return int(m_widening() % quint32(bound)); };
        const auto drawn = [&](const QStringList& list) { return list[draw(int(list.size()))]; };
        const QString top = drawn(m_folderNames);
        const QString middle = joined(top, drawn(m_folderNames));
        const QString inner = joined(middle, lastOf(top));
        const QString held = joined(middle, drawn(m_fileNames));
        QString leaving = joined(joined(drawn(m_folderNames), drawn(m_folderNames)), drawn(m_fileNames));
        if (isInside(leaving, top) || leaving == top)
            leaving = drawn(m_fileNames);
        if (!addItem(made, inner, true) || !addItem(made, held, false) || !addItem(made, leaving, false))
            return;
        // A set rule matches one path: what one writes, the next leaves. A
        // path rule on the folder on top takes along what the others wrote.
        const auto rule = [&](RuleSpec::Kind mostly) { return draw(4) != 0 ? mostly : mostly == RuleSpec::setPath ? RuleSpec::replacePath : RuleSpec::setPath; };
        QList<RuleSpec> rules;
        if (draw(4) != 0)
            rules << RuleSpec { RuleSpec::setPath, inner, joined(inner, drawn(m_fileNames)) };
        if (draw(4) != 0)
            rules << RuleSpec { RuleSpec::setPath, leaving, joined(inner, lastOf(leaving)) };
        if (draw(4) != 0)
            rules << RuleSpec { rule(RuleSpec::setPath), middle, leaving };
        rules << RuleSpec { rule(RuleSpec::replacePath), top, joined(drawn(QStringList { "h", "n", "new" }), lastOf(top)) };
        // Before the other rules, or alone.
        if (draw(2) == 0)
            made.rules.clear();
        made.rules = rules + made.rules;
        for (const QString& row : { top, middle, inner, held, leaving }) {
            if (draw(6) != 0 && !made.rows.contains(row))
                made.rows.insert(draw(int(made.rows.size()) + 1), row);
        }
    }

    QStringList rowsOf(const QStringList& tree)
    {
        const int kinds = below(4); // files, folders, or (twice as often) both
        const int percent = 40 + below(61);
        QStringList rows;
        for (const QString& entry : tree) {
            const bool isFolder = entry.endsWith(QLatin1Char('/'));
            if ((kinds == 0 && isFolder) || (kinds == 1 && !isFolder) || below(100) >= percent)
                continue;
            rows << (isFolder ? entry.chopped(1) : entry);
        }
        if (rows.isEmpty())
            rows << pick(m_items);
        std::shuffle(rows.begin(), rows.end(), m_random);
        return rows;
    }

    // An item for a rule: often one related to an earlier rule's item (above
    // it, beside it or inside it), so that rules meet on the same folders.
    QString itemForRule()
    {
        if (m_ruleItems.isEmpty() || below(100) < 50) {
            m_ruleItems << pick(m_items);
            return m_ruleItems.last();
        }
        const QString earlier = pick(m_ruleItems);
        QStringList related;
        for (const QString& item : std::as_const(m_items)) {
            if (item != earlier && (isInside(item, earlier) || isInside(earlier, item) || parentOf(item) == parentOf(earlier)))
                related << item;
        }
        m_ruleItems << (related.isEmpty() ? pick(m_items) : pick(related));
        return m_ruleItems.last();
    }

    // Where a rule may send the item at `path`.
    QString targetFor(const QString& path)
    {
        QString target = placeFor(path);
        m_ruleTargets << target;
        return target;
    }
    QString placeFor(const QString& path)
    {
        const QStringList& names = m_targetNames;
        static const QStringList newFolders { "n", "new", "h" };
        if (below(10) == 0)
            return counterPlaceFor(path);
        if (!m_ruleTargets.isEmpty() && below(9) == 0) // into where an earlier rule sends an item
            return joined(pick(m_ruleTargets), below(2) == 0 ? lastOf(path) : lastOf(pick(m_items)));
        switch (below(8)) {
        case 0: // another name beside it
            return joined(parentOf(path), pick(names));
        case 1: // into another folder
            return joined(m_folders.isEmpty() || below(3) == 0 ? QString() : pick(m_folders), lastOf(path));
        case 2: // into a new folder
            return joined(joined(parentOf(path), pick(newFolders)), lastOf(path));
        case 3: // under its own old path
            return joined(path, pick(names));
        case 4: // under a file
            return joined(m_files.isEmpty() ? path : pick(m_files), lastOf(path));
        case 5: // where another item is
            return pick(m_items);
        case 6: // the same name in capitals
            return joined(parentOf(path), lastOf(path).toUpper());
        default: // to the top
            return lastOf(path);
        }
    }

    // The name `name` takes with the counter `counter`, as a file (before
    // its extension) or as a folder (at its end).
    QString counted(const QString& name, int counter, bool asFolder)
    {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString suffix = QStringLiteral(" %1").arg(counter);
        return asFolder || dot <= 0 ? name + suffix : name.left(dot) + suffix + name.mid(dot);
    }

    // A place where a counter of another item would go: that counted name
    // itself, or a new folder under it, so that the run makes a folder where
    // a clash would look for a counter.
    QString counterPlaceFor(const QString& path)
    {
        const QString other = pick(m_items);
        const QString name = counted(lastOf(other), 2 + below(2), below(2) == 0);
        const QString place = joined(parentOf(other), name);
        switch (below(3)) {
        case 0:
            return place;
        case 1:
            return joined(place, lastOf(path));
        default:
            return joined(joined(place, pick(QStringList { "c", "n" })), lastOf(path));
        }
    }

    // An item sent where another item is, which gives it a counter where
    // duplicates are resolved, and another item sent into a folder of that
    // counted name, which the run makes.
    void addCounterNextToNewFolder(QList<RuleSpec>& rules)
    {
        const QString item = itemForRule();
        const QString other = pick(m_items);
        rules << RuleSpec { RuleSpec::setPath, item, other };
        const QString counter = joined(parentOf(other), counted(lastOf(other), below(4) == 0 ? 3 : 2, m_folders.contains(item)));
        const QString into = itemForRule();
        rules << RuleSpec { RuleSpec::setPath, into, below(2) == 0 ? joined(counter, lastOf(into)) : joined(joined(counter, QStringLiteral("c")), lastOf(into)) };
    }

    // An item below its own new name, where the folder above it moves and
    // the folder between may stay (it would go inside itself, or its name is
    // taken), and maybe another item sent below that item too: the rules on
    // the old paths first, the folder above last.
    void addBelowItsOwnNewName(QList<RuleSpec>& rules)
    {
        const QString item = itemForRule();
        const QString underItself = joined(item, pick(QStringList { "x", "n", "f.txt" }));
        rules << RuleSpec { below(2) == 0 ? RuleSpec::replacePath : RuleSpec::setPath, item, underItself };
        if (below(3) == 0) {
            const QString other = pick(m_items);
            if (other != item)
                rules << RuleSpec { RuleSpec::setPath, other, joined(item, lastOf(other)) };
        }
        QString folder = parentOf(item);
        if (folder.isEmpty())
            return;
        switch (below(3)) {
        case 0:
            rules << RuleSpec { RuleSpec::setPath, folder, joined(folder, QStringLiteral("h")) };
            break;
        case 1:
            rules << RuleSpec { RuleSpec::setPath, folder, pick(m_items) };
            break;
        default:
            break;
        }
        // The folder that moves: the one between, or one further up.
        while (!parentOf(folder).isEmpty() && below(2) == 0)
            folder = parentOf(folder);
        rules << RuleSpec { RuleSpec::replacePath, folder, targetFor(folder) };
    }

    void addRule(QList<RuleSpec>& rules)
    {
        const QStringList& texts = m_texts;
        if (m_aimedAt.contains(Shape::unnormalized) && below(4) == 0) {
            // A path rule that meets only the name.
            const QString item = itemForRule();
            if (below(2) == 0) {
                rules << RuleSpec { RuleSpec::replaceOnPath, lastOf(item), pick(m_targetNames) };
            } else {
                // The path of a file is its folder's.
                const QString onPath = m_folders.contains(item) || parentOf(item).isEmpty() ? item : parentOf(item);
                rules << RuleSpec { RuleSpec::regexOnPath, lastOf(onPath), pick(m_targetNames) };
            }
            return;
        }
        if (below(8) == 0) {
            if (below(2) == 0)
                addBelowItsOwnNewName(rules);
            else
                addCounterNextToNewFolder(rules);
            return;
        }
        const QString item = itemForRule();
        switch (below(16)) {
        case 0:
            rules << RuleSpec { RuleSpec::replaceName, lastOf(item).left(1 + below(2)), pick(texts) };
            break;
        case 1:
        case 2: { // a folder more often than not: it moves all it holds
            const QString moved = m_folders.contains(item) || below(2) == 0 ? item
                : !parentOf(item).isEmpty() ? parentOf(item) : m_folders.isEmpty() ? item : pick(m_folders);
            rules << RuleSpec { RuleSpec::replacePath, moved, targetFor(moved) };
            break;
        }
        case 3:
        case 4:
            rules << RuleSpec { RuleSpec::setPath, item, targetFor(item) };
            break;
        case 5: { // a swap or a cycle: each item to the next one's place
            QStringList ring { item };
            const int size = 2 + below(2);
            for (int i = 1; i < size * 3 && ring.size() < size; ++i) {
                const QString next = itemForRule();
                if (!ring.contains(next))
                    ring << next;
            }
            for (qsizetype i = 0; i < ring.size(); ++i)
                rules << RuleSpec { RuleSpec::setPath, ring[i], ring[(i + 1) % ring.size()] };
            break;
        }
        case 6:
            rules << RuleSpec { RuleSpec::prefix, pick(texts), {} };
            break;
        case 7:
            rules << RuleSpec { RuleSpec::suffix, pick(texts), {} };
            break;
        case 8:
            rules << RuleSpec { RuleSpec::numbering, pick(QStringList { "", "-", " " }), {} };
            break;
        case 9:
            rules << RuleSpec { RuleSpec::upperLast, {}, {} };
            break;
        case 10:
            rules << RuleSpec { RuleSpec::lowerLast, {}, {} };
            break;
        case 11:
            rules << RuleSpec { RuleSpec::swapLastTwo, {}, {} };
            break;
        case 12:
            rules << RuleSpec { RuleSpec::swapFirstTwo, {}, {} };
            break;
        case 13:
            rules << RuleSpec { RuleSpec::insert, pick(texts), {} };
            break;
        case 14:
            rules << RuleSpec { RuleSpec::trim, {}, {} };
            break;
        default:
            rules << RuleSpec { RuleSpec::select, item, {} };
            break;
        }
    }

    // A listed file that another program respells during the run.
    void addRespelled(RunCase& made)
    {
        const auto draw = [&](int bound) { return int(m_respelledDraws() % quint32(bound)); };
        if (draw(100) >= 20)
            return;
        QStringList files;
        for (const QString& row : std::as_const(made.rows)) {
            if (made.tree.contains(row))
                files << row;
        }
        if (files.isEmpty())
            return;
        made.respelled = files[draw(int(files.size()))];
        m_aimedAt.insert(Shape::respelled);
    }

    // Where case folds, a folder respelled with its items, or a folder sent
    // to another spelling of a folder beside it. Drawn from a stream of its
    // own: a seed whose draw adds none makes the case it made before.
    void addCaseOnlyRespelling(QList<RuleSpec>& rules)
    {
        const auto draw = [&](int bound) { return int(m_respelling() % quint32(bound)); };
        if (m_folders.isEmpty() || draw(100) >= 20)
            return;
        const QString folder = m_folders[draw(int(m_folders.size()))];
        const QString name = lastOf(folder);
        // "g h" → "G H", "G h" or "g H"; a name in capitals goes back to small letters.
        const auto respelled = [&](const QString& text) {
            if (text != text.toLower())
                return text.toLower();
            switch (draw(3)) {
            case 0:
                return text.toUpper();
            case 1:
                return text.left(1).toUpper() + text.mid(1);
            default:
                return text.left(text.size() - 1) + text.right(1).toUpper();
            }
        };
        if (draw(4) == 0) {
            // Another folder or file beside it, spelled otherwise: on a disk
            // that folds case the folder takes a counter there.
            QStringList beside;
            for (const QString& item : std::as_const(m_items)) {
                if (item != folder && parentOf(item) == parentOf(folder))
                    beside << item;
            }
            if (!beside.isEmpty())
                rules << RuleSpec { RuleSpec::setPath, folder, joined(parentOf(folder), respelled(lastOf(beside[draw(int(beside.size()))]))) };
            return;
        }
        // The folder and the folder part of every item in it, by one path rule.
        const QString now = joined(parentOf(folder), respelled(name));
        rules << RuleSpec { RuleSpec::replacePath, folder, now };
        switch (draw(3)) {
        case 0: // and every name
            rules << RuleSpec { draw(2) == 0 ? RuleSpec::upperLast : RuleSpec::lowerLast, {}, {} };
            break;
        case 1: { // and one item in it, to its own name spelled otherwise
            QStringList inside;
            for (const QString& item : std::as_const(m_items)) {
                if (isInside(item, folder))
                    inside << item;
            }
            if (!inside.isEmpty()) {
                // A set path finds the item by the path it has on disk.
                const QString item = inside[draw(int(inside.size()))];
                const QString moved = now + item.mid(folder.size());
                rules << RuleSpec { RuleSpec::setPath, item, joined(parentOf(moved), respelled(lastOf(moved))) };
            }
            break;
        }
        default:
            break;
        }
    }

    std::mt19937 m_random;
    // Draws the case-only respellings alone.
    std::mt19937 m_respelling;
    // Draws the later shapes alone.
    std::mt19937 m_widening;
    // Draws the shapes added last alone.
    std::mt19937 m_later;
    // Draws the file another program respells alone.
    std::mt19937 m_respelledDraws;
    // Draws the link in another case to a card folder alone.
    std::mt19937 m_linkedCard;
    std::set<Shape> m_aimedAt;
    QStringList m_folderNames { "a", "b", "c", "d", "g", "n", "g h", "ab" };
    QStringList m_fileNames { "f.txt", "x.txt", "a.txt", "b.txt", "ab.txt", "y.txt", "g", "n", "c.md", "f" };
    QStringList m_targetNames { "c", "n", "h", "x.txt", "f.txt", "G", "ab", "f" };
    QStringList m_texts { "", "x", "b", "a", "_1", "n", " " };
    QSet<QString> m_taken;
    QStringList m_ruleItems;
    QStringList m_ruleTargets;
    QStringList m_items;
    QStringList m_folders;
    QStringList m_files;
};

// The rule of a spec for a case made in `folder`.
Transformer ruleOf(const RuleSpec& spec, const QString& folder)
{
    const auto at = [&](const QString& relative) { return folder + QLatin1Char('/') + relative; };
    const auto exactly = [&](const QString& relative) { return QLatin1Char('^') + QRegularExpression::escape(at(relative)); };
    Transformer rule = Transformer::newTransformer();
    TransformerProperties& p = rule.properties;
    switch (spec.kind) {
    case RuleSpec::replaceName:
        return replaceRule(spec.a, spec.b);
    case RuleSpec::replacePath:
        rule = replaceRule(at(spec.a), at(spec.b));
        rule.transformScope = TransformScope::fullPath;
        return rule;
    case RuleSpec::setPath:
        rule.type = TransformerType::set;
        rule.transformScope = TransformScope::fullPath;
        p.setFindText = exactly(spec.a) + QLatin1Char('$');
        p.setFindRegex = true;
        p.setText = TokenString::string(at(spec.b));
        return rule;
    case RuleSpec::prefix:
        return prefixRule(spec.a);
    case RuleSpec::suffix:
        return suffixRule(spec.a);
    case RuleSpec::numbering:
        rule.type = TransformerType::numbering;
        p.numberPosition = NumberingTransformer::kNumberPositionEnd;
        p.numberSeparatorText = spec.a;
        p.numberStart = 1;
        p.numberDigits = 1;
        return rule;
    case RuleSpec::upperLast:
    case RuleSpec::lowerLast:
        rule.type = TransformerType::conversion;
        rule.transformScope = TransformScope::fullPath;
        p.conversionType = spec.kind == RuleSpec::upperLast ? ConversionType::uppercase : ConversionType::lowercase;
        p.conversionFindText = QStringLiteral("[^/]+$");
        p.conversionFindRegex = true;
        return rule;
    case RuleSpec::swapLastTwo:
        rule.type = TransformerType::regex;
        rule.transformScope = TransformScope::fullPath;
        p.regexFindText = TokenString::string(QLatin1String("^(") + QRegularExpression::escape(folder) + QLatin1String("/(?:[^/]+/)*)([^/]+)/([^/]+)$"));
        p.regexReplaceText = TokenString::string(QStringLiteral("$1$3/$2"));
        return rule;
    case RuleSpec::swapFirstTwo:
        rule.type = TransformerType::regex;
        p.regexFindText = TokenString::string(QStringLiteral("^(.)(.)"));
        p.regexReplaceText = TokenString::string(QStringLiteral("$2$1"));
        return rule;
    case RuleSpec::insert:
        rule.type = TransformerType::insert;
        p.insertText = TokenString::string(spec.a);
        p.insertPosition = InsertTransformer::kLocationStart;
        return rule;
    case RuleSpec::trim:
        rule.type = TransformerType::trim;
        p.trimPosition = TrimTransformer::kTrimStart;
        p.trimCount = 1;
        return rule;
    case RuleSpec::select:
        rule = selectMatchingRule(exactly(spec.a) + QStringLiteral("(/|$)"));
        rule.transformScope = TransformScope::fullPath;
        return rule;
    case RuleSpec::replaceOnPath:
        rule = replaceRule(QLatin1Char('/') + spec.a, QLatin1Char('/') + spec.b);
        rule.transformScope = TransformScope::fullPath;
        return rule;
    case RuleSpec::capitalizeLast:
    case RuleSpec::titleLast:
        rule.type = TransformerType::conversion;
        rule.transformScope = TransformScope::fullPath;
        p.conversionType = spec.kind == RuleSpec::capitalizeLast ? ConversionType::capitalizefirst : ConversionType::titlecase;
        p.conversionFindText = QStringLiteral("/[^/]*$");
        p.conversionFindRegex = true;
        return rule;
    case RuleSpec::regexOnPath:
        rule.type = TransformerType::regex;
        rule.transformScope = TransformScope::path;
        p.regexFindText = TokenString::string(QLatin1Char('/') + QRegularExpression::escape(spec.a) + QLatin1Char('$'));
        p.regexReplaceText = TokenString::string(QLatin1Char('/') + spec.b);
        return rule;
    }
    return rule;
}

const char* kindName(RuleSpec::Kind kind)
{
    static const char* const names[] = { "replaceName", "replacePath", "setPath", "prefix", "suffix", "numbering",
        "upperLast", "lowerLast", "swapLastTwo", "swapFirstTwo", "insert", "trim", "select", "replaceOnPath", "regexOnPath",
        "capitalizeLast", "titleLast" };
    return names[kind];
}

// The case as C++ that a fixed test's table takes.
QString caseText(const RunCase& c)
{
    const auto list = [](const QStringList& texts) {
        QStringList items;
        for (const QString& text : texts)
            items << quoted(text);
        return QStringLiteral("{ ") + items.join(QStringLiteral(", ")) + QStringLiteral(" }");
    };
    QStringList rules;
    for (const RuleSpec& rule : c.rules) {
        rules << QStringLiteral("{ RuleSpec::%1, %2, %3 }").arg(QLatin1String(kindName(rule.kind)), quoted(rule.a), quoted(rule.b));
    }
    return QStringLiteral("{ %1,\n  %2,\n  { %3 },\n  %4, %5%6 },")
        .arg(list(c.tree), list(c.rows), rules.join(QStringLiteral(", ")), QLatin1String(c.renameFolders ? "true" : "false"),
            QLatin1String(c.autoResolve ? "true" : "false"), c.respelled.isEmpty() ? QString() : QStringLiteral(", ") + quoted(c.respelled));
}

// An item as the disk has it: device, inode and birth time.
struct Identity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 birthSeconds = 0;
    quint32 birthNanoseconds = 0;
    bool isFolder = false;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identityAt(const QString& path)
{
    struct statx status {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME | STATX_TYPE, &status) != 0)
        return std::nullopt;
    Identity identity { (quint64(status.stx_dev_major) << 32) | status.stx_dev_minor, status.stx_ino, 0, 0, S_ISDIR(status.stx_mode) };
    if (status.stx_mask & STATX_BTIME) {
        identity.birthSeconds = status.stx_btime.tv_sec;
        identity.birthNanoseconds = status.stx_btime.tv_nsec;
    }
    return identity;
}

// What one row of the preview showed.
struct ShownRow {
    QString source; // relative
    bool isFolder = false;
    bool renamed = false;
    QString target; // relative, where renamed
    QString uncounted; // relative, where a counted row would have gone without its counter
};

// One difference between the preview and the disk.
struct Finding {
    QString kind;
    QString text;
};

// What a case ended as.
struct Outcome {
    bool skipped = false;
    std::set<Shape> shapes;
    std::vector<Finding> findings;
    QStringList disk; // what the case's folder held after the run
    qint64 renamed = 0; // rows the preview showed renamed
    bool respelled = false; // another program respelled a listed file during the run
};

// The moves the preview showed and the tree before them, all relative.
struct Plan {
    QMap<QString, bool> isFolder; // every item of the tree (in order: what differs is told the same way every run)
    QMap<QString, QString> moves; // renamed row → shown target
    QSet<QString> rows;
    QMap<QString, QString> ruleTargets; // listed folder → where its rules send it, shown renamed or not

    // The folders the run made (no item of the tree ends there) that stand
    // beside a look-alike afterwards, canonically equal, and that look-alike.
    // A new path stays as spelled beside a folder that is, or lies inside, a
    // listed folder the rules move, as it may leave in the run: where that
    // folder stayed, the two stand side by side as shown. So does a new path
    // through a folder that left, made anew where it stood beside a
    // look-alike that stays: the two stood side by side before the run.
    QList<std::pair<QString, QString>> twins(const QStringList& foldersAfter) const
    {
        QSet<QString> folderPlaces;
        for (auto it = isFolder.cbegin(); it != isFolder.cend(); ++it) {
            if (*it)
                folderPlaces.insert(finalPath(it.key()));
        }
        const auto mayLeave = [&](const QString& folder) {
            if (!isFolder.value(folder) || finalPath(folder) != folder)
                return false;
            for (QString above = folder; !above.isEmpty(); above = parentOf(above)) {
                const QString target = ruleTargets.value(above);
                if (!target.isEmpty() && target != above && !isInside(target, above))
                    return true;
            }
            return false;
        };
        const auto madeAgainBeside = [&](const QString& made, const QString& other) {
            return isFolder.value(made) && isFolder.value(other) && finalPath(other) == other
                && std::any_of(moves.cbegin(), moves.cend(), [&](const QString& target) { return isInside(target, made); });
        };
        QMap<QString, QStringList> foldersBySpelling; // by the folder they are in, and the composed name
        for (const QString& folder : foldersAfter)
            foldersBySpelling[joined(parentOf(folder), lastOf(folder).normalized(QString::NormalizationForm_C))] << folder;
        QList<std::pair<QString, QString>> found;
        for (const QStringList& alike : std::as_const(foldersBySpelling)) {
            for (const QString& made : alike) {
                if (folderPlaces.contains(made))
                    continue;
                for (const QString& other : alike) {
                    if (other != made && !mayLeave(other) && !madeAgainBeside(made, other)) {
                        found.append({ made, other });
                        break;
                    }
                }
            }
        }
        return found;
    }

    // Where the model puts an item: a renamed row at its shown place, any
    // other item where its folder went.
    QString finalPath(const QString& path) const
    {
        if (const auto move = moves.constFind(path); move != moves.constEnd())
            return *move;
        const QString parent = parentOf(path);
        return parent.isEmpty() ? path : joined(finalPath(parent), lastOf(path));
    }

    // Whether another program may respell the file during the run while
    // every other row still ends as shown: a file shown renamed whose folder
    // stays, where no other item ends and no other new path lies.
    bool mayRespell(const QString& file) const
    {
        if (!moves.contains(file) || isFolder.value(file, true))
            return false;
        if (!parentOf(file).isEmpty() && finalPath(parentOf(file)) != parentOf(file))
            return false;
        const QString place = file.toCaseFolded();
        const auto meets = [&](const QString& path) {
            const QString folded = path.toCaseFolded();
            return folded == place || isInside(folded, place);
        };
        for (auto it = isFolder.cbegin(); it != isFolder.cend(); ++it) {
            if (it.key() != file && meets(finalPath(it.key())))
                return false;
        }
        for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
            if (it.key() != file && meets(*it))
                return false;
        }
        return true;
    }

    // Whether a run may remove the folder: not a row, something inside it
    // left, and nothing ends inside it.
    bool mayBeRemoved(const QString& folder) const
    {
        if (rows.contains(folder) || moves.contains(folder))
            return false;
        const QString now = finalPath(folder);
        bool left = false;
        for (auto it = isFolder.cbegin(); it != isFolder.cend(); ++it) {
            // What stays inside keeps it, unless that is a folder the run may remove too.
            if (isInside(finalPath(it.key()), now) && !(*it && mayBeRemoved(it.key())))
                return false;
            left = left || (isInside(it.key(), folder) && moves.contains(it.key()));
        }
        for (const QString& target : moves) {
            if (isInside(target, now))
                return false;
        }
        return left;
    }

    // Where the file system folds case, the paths are compared folded too.
    std::set<Shape> shapes(bool foldsCase) const
    {
        std::set<Shape> found = shapesAsSpelled();
        if (!foldsCase)
            return found;
        Plan folded;
        for (auto it = isFolder.cbegin(); it != isFolder.cend(); ++it)
            folded.isFolder.insert(it.key().toCaseFolded(), *it);
        for (auto it = moves.cbegin(); it != moves.cend(); ++it)
            folded.moves.insert(it.key().toCaseFolded(), it->toCaseFolded());
        for (const QString& row : rows)
            folded.rows.insert(row.toCaseFolded());
        found.merge(folded.shapesAsSpelled());
        return found;
    }

    std::set<Shape> shapesAsSpelled() const
    {
        std::set<Shape> found;
        QHash<QString, QString> fileTargets;
        for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
            if (!isFolder.value(it.key()))
                fileTargets.insert(*it, it.key());
        }
        for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
            const QString& source = it.key();
            const QString& target = *it;
            if (isInside(target, source))
                found.insert(Shape::intoOwnTree);
            for (QString above = parentOf(target); !above.isEmpty(); above = parentOf(above)) {
                if ((isFolder.contains(above) && !isFolder.value(above)) || fileTargets.contains(above))
                    found.insert(Shape::underFile);
            }
            if (moves.contains(target) && target != source) {
                // Folded, two moves may meet: the chain may loop without coming back.
                QString at = target;
                for (qsizetype step = 0; step < moves.size() && moves.contains(at); ++step) {
                    at = moves.value(at);
                    if (at == source) {
                        found.insert(Shape::cycle);
                        break;
                    }
                    if (at == target)
                        break;
                }
            }
            if (!isFolder.value(source))
                continue;
            const bool caseOnly = target != source && target.toLower() == source.toLower();
            for (auto inner = moves.cbegin(); inner != moves.cend(); ++inner) {
                if (isInside(inner.key(), source)) {
                    found.insert(Shape::nested);
                    if (caseOnly)
                        found.insert(Shape::caseFold);
                }
                if (isInside(*inner, target) && !isInside(inner.key(), source))
                    found.insert(Shape::carried);
            }
        }
        // A folder leaves the folder that moves it, while an item inside it
        // goes to its place as that folder would have taken it along, and
        // something goes below that place.
        for (auto above = moves.cbegin(); above != moves.cend(); ++above) {
            if (!isFolder.value(above.key()))
                continue;
            const auto carried = [&](const QString& path) { return *above + path.mid(above.key().size()); };
            for (auto folder = moves.cbegin(); folder != moves.cend(); ++folder) {
                if (!isInside(folder.key(), above.key()) || *folder == carried(folder.key()))
                    continue;
                for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
                    const QString place = carried(it.key());
                    if (isInside(it.key(), folder.key()) && (*it == place || isInside(*it, place))
                        && std::any_of(moves.cbegin(), moves.cend(), [&](const QString& target) { return isInside(target, place); }))
                        found.insert(Shape::parted);
                }
            }
        }
        // A folder that stays while an item leaves it: a row, or one a later move goes into.
        for (auto it = isFolder.cbegin(); it != isFolder.cend(); ++it) {
            if (!*it || moves.contains(it.key()))
                continue;
            const QString& folder = it.key();
            bool left = false;
            bool entered = false;
            for (auto move = moves.cbegin(); move != moves.cend(); ++move) {
                left = left || (isInside(move.key(), folder) && !isInside(*move, folder));
                entered = entered || (isInside(*move, folder) && !isInside(move.key(), folder));
            }
            if (left && (rows.contains(folder) || entered))
                found.insert(Shape::emptied);
        }
        return found;
    }
};

// Whether a character is one many disks refuse in a name.
bool isRefusedSomewhere(char32_t c)
{
    return c < 0x20 || c == 0x7f || std::u32string_view(U":*?\"<>|\\").find(c) != std::u32string_view::npos;
}

// The shapes of the names a case holds or writes: its tree, the texts of its
// rules and the targets its preview showed.
std::set<Shape> nameShapes(const RunCase& c, const Plan& plan)
{
    QStringList names;
    for (const QString& entry : c.tree)
        names << entry.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList written;
    for (const RuleSpec& rule : c.rules)
        written << rule.a << rule.b;
    for (const QString& target : plan.moves)
        written << target.split(QLatin1Char('/'));
    std::set<Shape> found;
    for (const QString& name : names) {
        if (name.normalized(QString::NormalizationForm_C) != name)
            found.insert(Shape::unnormalized);
    }
    for (const QString& name : names + written) {
        for (const QString& part : name.split(QLatin1Char('/'))) {
            if (part.toUtf8().size() >= 240)
                found.insert(Shape::longName);
        }
        for (const char32_t c : name.toUcs4()) {
            const QString alone = QString::fromUcs4(&c, 1);
            if (c > 0x7f && (alone.toUpper() != alone || alone.toLower() != alone || alone.toCaseFolded() != alone))
                found.insert(Shape::foldingLetters);
        }
    }
    for (const QString& text : written) {
        const std::u32string characters = text.toStdU32String();
        if (std::any_of(characters.cbegin(), characters.cend(), isRefusedSomewhere))
            found.insert(Shape::refused);
    }
    return found;
}

// Another program that, just before the run's first move unless that move
// is the listed file's own, reaches the file under its name in capitals where
// its disk takes that for the same name (else under its own), moves it aside
// and saves a new file of its own under that spelling.
class OtherProgram {
public:
    // The file `row` of the case made in `base`; it holds its own path.
    OtherProgram(const QString& base, QString row)
        : m_row(std::move(row))
        , m_listed(base + QLatin1Char('/') + m_row)
        , m_aside(joined(parentOf(m_listed), QStringLiteral("~aside")))
        , m_content(m_row.toUtf8())
    {
    }

    DiskMove::Calls calls()
    {
        DiskMove::Calls calls;
        calls.rename = [this, system = DiskMove::systemCalls().rename](const QString& from, const QString& to, unsigned int flags) {
            if (std::exchange(m_first, false) && from != m_listed)
                act();
            return system(from, to, flags);
        };
        return calls;
    }

    // Where it saved its file; empty when it did not act.
    const QString& saved() const { return m_saved; }
    const QString& row() const { return m_row; }
    const QString& listed() const { return m_listed; }
    const QString& aside() const { return m_aside; }
    const QByteArray& content() const { return m_content; }
    QByteArray newContent() const { return "new " + m_content; }

private:
    void act()
    {
        QString spelling = m_listed;
        const QString capitals = joined(parentOf(m_listed), lastOf(m_listed).toUpper());
        if (QFile file(capitals); capitals != m_listed && file.open(QIODevice::ReadOnly) && file.readAll() == m_content)
            spelling = capitals;
        if (::rename(QFile::encodeName(spelling).constData(), QFile::encodeName(m_aside).constData()) != 0)
            return;
        QFile made(spelling);
        if (made.open(QIODevice::WriteOnly | QIODevice::NewOnly) && made.write(newContent()) == newContent().size())
            m_saved = spelling;
    }

    const QString m_row;
    const QString m_listed;
    const QString m_aside;
    const QByteArray m_content;
    bool m_first = true;
    QString m_saved;
};

// What a search ran and found.
struct Search {
    QString root;
    qint64 ran = 0;
    qint64 passedOver = 0;
    qint64 failing = 0;
    qint64 rowsRenamed = 0;
    qint64 respelled = 0;
    std::string summary;

    // A search whose cases showed no row renamed compared nothing: every row
    // was refused (a folder outside the allowed folders), or no case ran.
    std::string whyItProvesNothing() const
    {
        if (rowsRenamed > 0)
            return {};
        return QStringLiteral("the search compared nothing: no row shown renamed in %1 cases run in %2 (outside the allowed folders?)")
            .arg(ran)
            .arg(root)
            .toStdString();
    }
};

class RandomRunTest : public EngineRunTest {
protected:
    void SetUp() override
    {
        EngineRunTest::SetUp();
        const QString outside = qEnvironmentVariable("BF_RANDOM_RUN_ROOT");
        useBase(outside.isEmpty() ? root.path() : outside);
    }

    // Makes the cases in `folder` from here on.
    void useBase(const QString& folder)
    {
        m_base = folder;
        // A file system through FUSE numbers a folder anew when it looks it
        // up again (exFAT has no inodes): folders are known by their paths there.
        struct statfs volume {};
        constexpr decltype(volume.f_type) FUSE_SUPER_MAGIC = 0x65735546;
        m_foldersByPath = ::statfs(QFile::encodeName(m_base).constData(), &volume) == 0 && volume.f_type == FUSE_SUPER_MAGIC;
    }

    // Makes the case on disk, previews it, runs it and compares. A case with
    // a shape that is not allowed is passed over after its preview.
    Outcome run(const RunCase& c, const std::set<Shape>& allowed)
    {
        Outcome outcome;
        // The run logs every move and every failure: thousands of cases would bury the report.
        const LogCapture captured;
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) { });
        const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });
        // Named by digits only: rules that reach the case's own folder (a
        // case change, a swap of path components) do the same every time.
        const QString base = QStringLiteral("%1/case-%2-%3").arg(m_base).arg(::getpid()).arg(++m_cases);
        if (!QDir().mkdir(base)) {
            outcome.findings.push_back({ QStringLiteral("setup"), QStringLiteral("no case folder ") + base });
            return outcome;
        }
        const auto at = [&](const QString& relative) { return base + QLatin1Char('/') + relative; };
        QString mountPoint;
        QString card;
        const auto removeCase = qScopeGuard([&] {
            if (!mountPoint.isEmpty())
                ::umount2(QFile::encodeName(at(mountPoint)).constData(), MNT_DETACH);
            if (!card.isEmpty())
                QDir(card).removeRecursively();
            QDir(base).removeRecursively();
        });
        const auto relative = [&](const QString& full) { return full.startsWith(base + QLatin1Char('/')) ? full.mid(base.size() + 1) : full; };

        Plan plan;
        QMap<QString, QString> links; // a link at the top, and the folder it names
        for (const QString& entry : c.tree) {
            if (const qsizetype arrow = entry.indexOf(QStringLiteral("->")); arrow > 0) {
                links.insert(entry.left(arrow), entry.mid(arrow + 2));
                // A disk without links (exFAT) makes no such case.
                if (::symlink(QFile::encodeName(entry.mid(arrow + 2)).constData(), QFile::encodeName(at(entry.left(arrow))).constData()) != 0) {
                    outcome.skipped = true;
                    return outcome;
                }
                continue;
            }
            if (entry.startsWith(QLatin1Char('@'))) {
                mountPoint = entry.mid(1).chopped(1);
                plan.isFolder.insert(mountPoint, true);
                QDir().mkpath(at(mountPoint));
                card = cardFolder();
                if (card.isEmpty() || ::mount(QFile::encodeName(card).constData(), QFile::encodeName(at(mountPoint)).constData(), nullptr, MS_BIND, nullptr) != 0) {
                    mountPoint.clear();
                    outcome.skipped = true;
                    return outcome;
                }
                continue;
            }
            const bool isFolder = entry.endsWith(QLatin1Char('/'));
            const QString path = isFolder ? entry.chopped(1) : entry;
            if (!plan.isFolder.contains(parentOf(path)) && !parentOf(path).isEmpty())
                continue; // its folder was dropped by the shrinking
            plan.isFolder.insert(path, isFolder);
            if (isFolder) {
                QDir().mkpath(at(path));
            } else {
                QFile file(at(path));
                if (!file.open(QIODevice::WriteOnly))
                    outcome.findings.push_back({ QStringLiteral("setup"), QStringLiteral("cannot make ") + path });
                file.write(path.toUtf8());
            }
        }
        if (!outcome.findings.empty())
            return outcome;
        QMap<QString, Identity> before;
        for (auto it = plan.isFolder.cbegin(); it != plan.isFolder.cend(); ++it) {
            if (const std::optional<Identity> identity = identityAt(at(it.key())))
                before.insert(it.key(), *identity);
        }

        QList<File> files;
        for (const QString& row : c.rows) {
            if (plan.isFolder.contains(row) && !plan.rows.contains(row)) {
                plan.rows.insert(row);
                files << File(QUrl::fromLocalFile(at(row)), false);
            }
        }
        if (files.isEmpty()) {
            outcome.skipped = true;
            return outcome;
        }
        fileDataSource->replaceFilesNoUndo(files, FileAction::replace, false);
        setPreference(PreferenceKey::renameEmptyFolders, c.renameFolders);
        setPreference(PreferenceKey::autoResolveDuplicates, c.autoResolve);
        QList<Transformer> rules;
        for (const RuleSpec& spec : c.rules)
            rules << ruleOf(spec, base);
        setRules(rules);
        TestEnvironment::drainEvents();

        runPreview();
        waitForExecutors();
        QHash<QUuid, ShownRow> shown;
        qint64 toRename = 0;
        for (const File& file : fileDataSource->getAllFiles()) {
            ShownRow row { relative(file.source.fileInfo->fullPath), file.isDirectory() };
            row.renamed = file.validation.errors.isEmpty() && FileValidationUtil::isChanged(file)
                && !FileValidationUtil::isInPlace(file) && (!file.isDirectory() || c.renameFolders);
            if (row.renamed) {
                row.target = relative(file.transformed.transformedFullPath());
                // A rule that names the case's own folder sends items out of
                // it, where the comparison does not look.
                if (row.target.startsWith(QLatin1Char('/'))) {
                    outcome.skipped = true;
                    return outcome;
                }
                plan.moves.insert(row.source, row.target);
                if (!file.transformed.uniqueSuffix.isEmpty()) {
                    File uncounted = file;
                    uncounted.transformed.uniqueSuffix.clear();
                    row.uncounted = relative(uncounted.transformed.transformedFullPath());
                }
                ++toRename;
            }
            shown.insert(file.source.id, row);
            if (file.isDirectory())
                plan.ruleTargets.insert(row.source, relative(file.transformed.transformedFullPath()));
        }
        // Through FUSE folders are known by their paths: so on a card too.
        const bool foldersByPath = m_foldersByPath || !mountPoint.isEmpty();
        outcome.shapes = plan.shapes(foldersByPath);
        outcome.shapes.merge(nameShapes(c, plan));
        if (!links.isEmpty())
            outcome.shapes.insert(Shape::linked);
        if (!mountPoint.isEmpty())
            outcome.shapes.insert(Shape::mounted);
        if (!mountPoint.isEmpty() && std::any_of(links.cbegin(), links.cend(), [&](const QString& to) { return to.startsWith(mountPoint + QLatin1Char('/')); }))
            outcome.shapes.insert(Shape::linkedCard);
        if (std::any_of(c.rules.cbegin(), c.rules.cend(), [](const RuleSpec& r) { return r.kind == RuleSpec::capitalizeLast || r.kind == RuleSpec::titleLast; }))
            outcome.shapes.insert(Shape::converted);
        const bool respells = !c.respelled.isEmpty() && plan.mayRespell(c.respelled);
        if (respells)
            outcome.shapes.insert(Shape::respelled);
        outcome.renamed = toRename;
        for (const Shape shape : outcome.shapes) {
            if (!allowed.contains(shape)) {
                outcome.skipped = true;
                return outcome;
            }
        }

        delegate->questions.clear();
        delegate->completions.clear();
        delegate->partialCompletions.clear();
        delegate->warnings.clear();
        delegate->answers.assign(1000, RenameRunDelegate::AbortResponse::continueRenaming(false));
        std::optional<OtherProgram> other;
        if (respells)
            other.emplace(base, c.respelled);
        {
            std::optional<DiskMove::ScopedCalls> otherActs;
            if (other)
                otherActs.emplace(other->calls());
            runRename();
            waitForExecutors();
            TestEnvironment::drainEvents();
        }

        const auto note = [&](const char* kind, const QString& text) { outcome.findings.push_back({ QString::fromLatin1(kind), text }); };
        outcome.respelled = other && !other->saved().isEmpty();
        if (outcome.respelled)
            checkRespelled(*other, plan, shown, toRename, note);
        // Every item on disk now, by identity.
        QMap<QString, Identity> after;
        QDirIterator walk(base, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = relative(walk.next());
            if (const std::optional<Identity> identity = identityAt(at(path)))
                after.insert(path, *identity);
        }
        outcome.disk = after.keys();
        outcome.disk.sort();
        QMap<QString, QStringList> pathsOf; // by the content of a file, the original path
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (it->isFolder || links.contains(it.key()))
                continue;
            QFile file(at(it.key()));
            const QString content = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            if (!plan.isFolder.contains(content) || plan.isFolder.value(content))
                note("extra", QStringLiteral("%1 holds no item of the tree").arg(it.key()));
            else
                pathsOf[content] << it.key();
        }
        // Where a path through a link at the top leads now; the path itself
        // where it leads nowhere.
        const QString realBase = QFileInfo(base).canonicalFilePath();
        const auto onDisk = [&](const QString& path) {
            if (links.isEmpty() || !links.contains(path.left(path.indexOf(QLatin1Char('/')))) || !path.contains(QLatin1Char('/')))
                return path;
            const QString folder = QFileInfo(at(parentOf(path))).canonicalFilePath();
            if (folder.isEmpty() || !folder.startsWith(realBase + QLatin1Char('/')))
                return path;
            return joined(folder.mid(realBase.size() + 1), lastOf(path));
        };
        const auto whereIs = [&](const QString& item) {
            for (auto it = after.cbegin(); it != after.cend(); ++it) {
                if (*it == before.value(item))
                    return it.key();
            }
            return QString();
        };
        // How deep the part of `expected` lies that a link at the top spelled:
        // the disk may spell the folder the link names otherwise.
        const auto linkedDepth = [&](const QString& shownAt) {
            const QString top = shownAt.left(shownAt.indexOf(QLatin1Char('/')));
            return shownAt.contains(QLatin1Char('/')) && links.contains(top) ? links.value(top).count(QLatin1Char('/')) + 1 : 0;
        };
        // Whether every folder of `path` and its own name are listed as spelled.
        QHash<QString, QStringList> listings;
        const auto isListedAsSpelled = [&](const QString& path, qsizetype fromDepth) {
            const QStringList names = path.split(QLatin1Char('/'));
            QString folder;
            for (qsizetype k = 0; k < names.size(); ++k) {
                if (k >= fromDepth) {
                    auto listing = listings.constFind(folder);
                    if (listing == listings.cend())
                        listing = listings.insert(folder, QDir(folder.isEmpty() ? base : at(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
                    if (!listing->contains(names[k]))
                        return false;
                }
                folder = joined(folder, names[k]);
            }
            return true;
        };
        // Whether an item is at `expected`. Where the file system folds case,
        // the disk tells which spellings are one place: every folder of the
        // path shown, and the item's own name, must be listed as shown.
        const auto isAt = [&](const QString& item, bool isFolder, const QString& expected, const QString& found, qsizetype fromDepth) {
            if (!foldersByPath)
                return found == expected;
            const QFileInfo there(at(expected));
            if (isFolder ? !there.isDir() : !there.isFile())
                return false;
            QFile file(at(expected));
            if (!isFolder && (!file.open(QIODevice::ReadOnly) || QString::fromUtf8(file.readAll()) != item))
                return false;
            return isListedAsSpelled(expected, fromDepth);
        };
        for (auto it = plan.isFolder.cbegin(); it != plan.isFolder.cend(); ++it) {
            const QString& item = it.key();
            const QString shownAt = plan.finalPath(item);
            const QString expected = onDisk(shownAt);
            const qsizetype fromDepth = expected == shownAt ? 0 : linkedDepth(shownAt);
            const bool renamed = plan.moves.contains(item);
            const QString role = renamed ? QStringLiteral("shown at %1").arg(shownAt)
                                         : QStringLiteral("%1 expected at %2").arg(plan.rows.contains(item) ? "row" : "unlisted", shownAt);
            if (!*it) {
                const QStringList at = pathsOf.value(item);
                if (at.isEmpty())
                    note("lost", QStringLiteral("%1 (%2) is nowhere").arg(item, role));
                else if (at.size() > 1)
                    note("doubled", QStringLiteral("%1 is at %2").arg(item, at.join(QLatin1Char(' '))));
                else if (!isAt(item, false, expected, at.first(), fromDepth))
                    note(renamed ? "away" : "moved", QStringLiteral("%1 %2, found at %3").arg(item, role, at.first()));
                continue;
            }
            if (foldersByPath) {
                if (!isAt(item, true, expected, QString(), fromDepth) && !plan.mayBeRemoved(item))
                    note(renamed ? "away" : "removed", QStringLiteral("folder %1 (%2) is not there").arg(item, role));
                continue;
            }
            if (after.contains(expected) && after.value(expected) == before.value(item))
                continue;
            const QString elsewhere = whereIs(item);
            if (!elsewhere.isEmpty())
                note(renamed ? "away" : "moved", QStringLiteral("folder %1 %2, found at %3").arg(item, role, elsewhere));
            else if (after.contains(expected))
                note("remade", QStringLiteral("folder %1 (%2) was removed and made anew").arg(item, role));
            else if (!plan.mayBeRemoved(item))
                note("removed", QStringLiteral("folder %1 (%2) was removed").arg(item, role));
        }
        // Folders the run made stay only while they hold something.
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (!it->isFolder || std::find(before.cbegin(), before.cend(), *it) != before.cend() || foldersByPath)
                continue;
            if (QDir(at(it.key())).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                note("extra", QStringLiteral("the run left the empty folder %1").arg(it.key()));
        }

        // A counter is against another item: a row whose name without it is
        // where its folder takes it, and free after the run, was counted
        // against its own entry.
        for (const ShownRow& row : std::as_const(shown)) {
            if (row.uncounted.isEmpty())
                continue;
            const QString ownPlace = parentOf(row.source).isEmpty() ? row.source : joined(plan.finalPath(parentOf(row.source)), lastOf(row.source));
            const auto same = [&](const QString& a, const QString& b) { return foldersByPath ? a.toCaseFolded() == b.toCaseFolded() : a == b; };
            if (same(row.uncounted, ownPlace) && !identityAt(at(row.uncounted)))
                note("counted", QStringLiteral("row %1 shown at %2, counted against itself at %3").arg(row.source, row.target, row.uncounted));
        }

        // No folder the run made stands beside a look-alike afterwards: one
        // spelled otherwise (composed, or in compatibility characters) but
        // canonically equal. Its look-alike may have left in the run.
        QStringList foldersAfter;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            if (it->isFolder)
                foldersAfter << it.key();
        }
        for (const auto& [made, beside] : plan.twins(foldersAfter)) {
            QString row;
            for (auto move = plan.moves.cbegin(); move != plan.moves.cend() && row.isEmpty(); ++move) {
                if (isInside(*move, made))
                    row = QStringLiteral("row %1 shown at %2, ").arg(move.key(), *move);
            }
            note("twin", QStringLiteral("%1the run made the folder %2 beside %3").arg(row, quoted(made), quoted(beside)));
        }

        // Each row names where its item is, and a row the preview showed
        // renamed has no error.
        for (const File& file : fileDataSource->getAllFiles()) {
            const ShownRow row = shown.value(file.source.id);
            const QString now = relative(file.source.fileInfo->fullPath);
            if (now != plan.finalPath(row.source) && outcome.findings.empty())
                note("row", QStringLiteral("row %1 names %2, expected %3").arg(row.source, now, plan.finalPath(row.source)));
            if (row.renamed && !file.validation.errors.isEmpty())
                note("failed", QStringLiteral("row %1 → %2: %3").arg(row.source, row.target, file.validation.errors.values().join(QStringLiteral("; "))));
        }
        for (const auto& question : delegate->questions)
            note("failed", QStringLiteral("the run asked: %1 %2").arg(QString(question.messageText).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                   question.error.message));
        const std::vector<QString> completion = toRename >= 1 ? std::vector<QString> { toRename == 1 ? QStringLiteral("Renamed 1 file.") : QStringLiteral("Renamed %1 files.").arg(toRename) }
                                                              : std::vector<QString> {};
        if (delegate->completions != completion || !delegate->partialCompletions.empty()) {
            QStringList said;
            for (const QString& text : delegate->completions)
                said << text;
            for (const auto& [message, informative] : delegate->partialCompletions)
                said << message + QStringLiteral(": ") + QString(informative).replace(QLatin1Char('\n'), QLatin1Char(' '));
            note("count", QStringLiteral("%1 rows shown renamed, the run said: %2").arg(toRename).arg(said.join(QStringLiteral(" | "))));
        }
        return outcome;
    }

    // The row another program respelled is refused, saying its name was
    // taken, and both files stay as that program left them. Then the case is
    // put back as if the row had been left as it was: the listed file under
    // its name, and the row shown not renamed.
    template <typename Note>
    void checkRespelled(const OtherProgram& other, Plan& plan, QHash<QUuid, ShownRow>& shown, qint64& toRename, const Note& note)
    {
        const QString& listed = other.listed();
        for (const File& file : fileDataSource->getAllFiles()) {
            if (file.source.fileInfo->fullPath != listed)
                continue;
            if (!std::any_of(file.validation.errors.cbegin(), file.validation.errors.cend(),
                    [](const QString& error) { return error.contains(QStringLiteral("another item has taken its name")); }))
                note("respelled", QStringLiteral("the row of %1, respelled by another program, ends with: %2")
                                      .arg(listed, file.validation.errors.values().join(QStringLiteral("; "))));
            shown[file.source.id].renamed = false;
        }
        const auto holds = [](const QString& path, const QByteArray& content) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) && file.readAll() == content;
        };
        if (!holds(other.aside(), other.content()))
            note("respelled", QStringLiteral("the listed file is not where the other program put it, %1").arg(other.aside()));
        if (!holds(other.saved(), other.newContent()) || !QDir(parentOf(other.saved())).entryList(QDir::Files | QDir::Hidden | QDir::System).contains(lastOf(other.saved())))
            note("respelled", QStringLiteral("the other program's file is not at %1 as it saved it").arg(other.saved()));
        QFile::remove(other.saved());
        ::rename(QFile::encodeName(other.aside()).constData(), QFile::encodeName(listed).constData());
        plan.moves.remove(other.row());
        --toRename;
        std::erase_if(delegate->questions, [&](const RenameRunDelegate::Question& question) { return question.file.source.fileInfo->fullPath == listed; });
        // The run said so: the row that failed is not among the renamed.
        if (delegate->completions.empty() && delegate->partialCompletions.size() == 1) {
            const auto& [message, informative] = delegate->partialCompletions.front();
            const bool told = toRename == 0 ? message == QStringLiteral("No Files Renamed")
                                            : informative.startsWith((toRename == 1 ? QStringLiteral("Successfully renamed 1 file.") : QStringLiteral("Successfully renamed %1 files.").arg(toRename))
                                                  + QStringLiteral("\n1 file could not be renamed."));
            if (told) {
                delegate->partialCompletions.clear();
                if (toRename >= 1)
                    delegate->completions.push_back(toRename == 1 ? QStringLiteral("Renamed 1 file.") : QStringLiteral("Renamed %1 files.").arg(toRename));
            }
        }
    }

    // Drops rules, rows and items while the first finding's kind stays, and
    // the run still fails a row, or still fails none.
    RunCase shrunk(RunCase c, const Outcome& found, const std::set<Shape>& allowed)
    {
        const auto failsARow = [](const Outcome& outcome) {
            return std::any_of(outcome.findings.cbegin(), outcome.findings.cend(), [](const Finding& f) { return f.kind == QLatin1String("failed"); });
        };
        const QString kind = found.findings.front().kind;
        const bool failed = failsARow(found);
        int budget = 400;
        const auto stillFails = [&](const RunCase& candidate) {
            if (--budget < 0)
                return false;
            const Outcome outcome = run(candidate, allowed);
            return !outcome.skipped && !outcome.findings.empty() && outcome.findings.front().kind == kind && failsARow(outcome) == failed;
        };
        for (bool smaller = true; smaller && budget > 0;) {
            smaller = false;
            for (qsizetype i = 0; i < c.rules.size(); ++i) {
                RunCase candidate = c;
                candidate.rules.removeAt(i);
                if (!candidate.rules.isEmpty() && stillFails(candidate)) {
                    c = candidate;
                    smaller = true;
                    --i;
                }
            }
            for (qsizetype i = 0; i < c.rows.size(); ++i) {
                RunCase candidate = c;
                candidate.rows.removeAt(i);
                if (!candidate.rows.isEmpty() && stillFails(candidate)) {
                    c = candidate;
                    smaller = true;
                    --i;
                }
            }
            for (qsizetype i = c.tree.size() - 1; i >= 0; --i) {
                if (i >= c.tree.size())
                    continue;
                const QString entry = c.tree[i];
                const QString path = entry.endsWith(QLatin1Char('/')) ? entry.chopped(1) : entry;
                RunCase candidate = c;
                candidate.tree.removeIf([&](const QString& e) { return e == entry || e.startsWith(path + QLatin1Char('/')); });
                candidate.rows.removeIf([&](const QString& r) { return r == path || r.startsWith(path + QLatin1Char('/')); });
                if (!candidate.rows.isEmpty() && stillFails(candidate)) {
                    c = candidate;
                    smaller = true;
                }
            }
        }
        return c;
    }

    // Runs the cases of `seeds` seeds from `first` on; each that differs fails the test.
    Search search(qint64 first, qint64 seeds, const std::set<Shape>& allowed)
    {
        Search found;
        found.root = m_base;
        std::set<QString> shrunkKinds; // each kind of difference is shrunk once a search
        for (qint64 seed = first; seed < first + seeds; ++seed) {
            const RunCase made = CaseMaker(quint32(seed)).make();
            const Outcome outcome = run(made, allowed);
            if (outcome.skipped) {
                ++found.passedOver;
                continue;
            }
            ++found.ran;
            found.rowsRenamed += outcome.renamed;
            found.respelled += outcome.respelled ? 1 : 0;
            if (outcome.findings.empty())
                continue;
            ++found.failing;
            const Finding& firstFinding = outcome.findings.front();
            QString report = QStringLiteral("seed %1 [%2]: %3: %4").arg(seed).arg(shapeText(outcome.shapes), firstFinding.kind, firstFinding.text);
            std::set<QString> kinds;
            for (const Finding& finding : outcome.findings)
                kinds.insert(finding.kind);
            QString key = shapeText(outcome.shapes);
            for (const QString& kind : kinds)
                key += QLatin1Char(' ') + kind;
            if (shrunkKinds.insert(key).second) {
                const RunCase small = shrunk(made, outcome, allowed);
                const Outcome again = run(small, allowed);
                report += QStringLiteral("\nshrunk case:\n") + caseText(small);
                for (const Finding& finding : again.findings)
                    report += QStringLiteral("\n  ") + finding.kind + QStringLiteral(": ") + finding.text;
                QStringList disk;
                for (const QString& path : again.disk)
                    disk << (String::isAscii(path) ? path : quoted(path));
                report += QStringLiteral("\n  disk after: ") + disk.join(QStringLiteral(", "));
            }
            // Told at once: a long search that dies later keeps what it found.
            ADD_FAILURE() << report.toStdString();
        }
        found.summary = QStringLiteral("random runs: %1 cases run, %2 passed over for their shape, %3 differ, seeds %4 to %5, shapes %6, %7 rows shown renamed, %8 files respelled by another program during the run")
                            .arg(found.ran).arg(found.passedOver).arg(found.failing).arg(first).arg(first + seeds - 1)
                            .arg(shapeText(allowed)).arg(found.rowsRenamed).arg(found.respelled)
                            .toStdString();
        return found;
    }

    // What differs in a fixed case; empty when nothing, or when the case has
    // a shape the search leaves out.
    std::string differences(const RunCase& c)
    {
        const Outcome outcome = run(c, allowedShapes());
        if (outcome.skipped)
            std::cout << "passed over for its shape (" << shapeText(outcome.shapes).toStdString() << "): "
                      << caseText(c).toStdString() << std::endl;
        std::string text;
        for (const Finding& finding : outcome.findings)
            text += (finding.kind + QStringLiteral(": ") + finding.text + QLatin1Char('\n')).toStdString();
        return text;
    }

    // The case ends as its preview showed in every order of its rows.
    void expectInEveryListOrder(const RunCase& c)
    {
        RunCase ordered = c;
        std::sort(ordered.rows.begin(), ordered.rows.end());
        do {
            SCOPED_TRACE(caseText(ordered).toStdString());
            EXPECT_EQ(differences(ordered), "");
        } while (std::next_permutation(ordered.rows.begin(), ordered.rows.end()));
    }

    // A new folder on the exFAT card the cases mount, made once a test; none
    // where the machine cannot mount one.
    QString cardFolder()
    {
        if (!m_card)
            m_card = std::make_unique<ExfatImage>(root.path() + QStringLiteral("/card.img"), root.path() + QStringLiteral("/card"));
        if (!m_card->isMounted())
            return {};
        const QString folder = root.path() + QStringLiteral("/card/case-%1").arg(++m_cardCases);
        return QDir().mkpath(folder) ? folder : QString();
    }

    void TearDown() override
    {
        m_card.reset();
        EngineRunTest::TearDown();
    }

    QString m_base;
    qint64 m_cases = 0;
    std::unique_ptr<ExfatImage> m_card;
    qint64 m_cardCases = 0;
    // Through FUSE (exFAT): folders are known by their paths, and case folds
    // as that disk folds it (which spellings are one, the disk is asked).
    bool m_foldersByPath = false;
};

qint64 environmentNumber(const char* name, qint64 fallback)
{
    bool ok = false;
    const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
    return ok ? value : fallback;
}

} // namespace

TEST_F(RandomRunTest, EveryCaseEndsAsItsPreviewShowed)
{
    const Search found = search(environmentNumber("BF_RANDOM_RUN_FIRST_SEED", 1), environmentNumber("BF_RANDOM_RUN_SEEDS", 200), allowedShapes());
    if (const std::string why = found.whyItProvesNothing(); !why.empty())
        ADD_FAILURE() << why;
    std::cout << found.summary << std::endl;
}

// A search where every row is refused compares nothing: it fails, saying so.
TEST_F(RandomRunTest, ASearchThatShowsNoRowRenamedFails)
{
    // The temporary folder is no allowed folder (the test home is one inside it).
    const QTemporaryDir outside(QDir::tempPath() + QStringLiteral("/brackenfold-outside-XXXXXX"));
    ASSERT_TRUE(outside.isValid());
    useBase(outside.path());
    const Search found = search(1, 20, suiteShapes);
    EXPECT_EQ(found.failing, 0);
    EXPECT_EQ(found.rowsRenamed, 0);
    EXPECT_NE(found.whyItProvesNothing().find("no row shown renamed"), std::string::npos) << found.summary;
    EXPECT_NE(found.whyItProvesNothing().find(outside.path().toStdString()), std::string::npos);
}

// The twin check tells a folder the run made beside a look-alike that the
// new path had to go into from one the README keeps apart: a look-alike that
// is, or lies inside, a listed folder the rules move, and stayed; or one
// that stood beside a folder that left, where the run made that folder anew
// for a row the preview showed inside it.
TEST(RandomRunCheckTest, ATwinIsAFolderMadeBesideALookAlikeThatANewPathGoesInto)
{
    struct Case {
        const char* what;
        QStringList tree;
        QMap<QString, QString> moves;
        QMap<QString, QString> ruleTargets;
        QStringList foldersAfter;
        QList<std::pair<QString, QString>> twins;
    };
    const QString kelvin = QStringLiteral("\u212a");
    const QString composed = QStringLiteral("\u00e9");
    const QString decomposed = QStringLiteral("e\u0301");
    const QString capital = QStringLiteral("\u00c9");
    const Case cases[] = {
        { "made inside where a folder arrives, beside one it took along",
            { kelvin + "/", kelvin + "/K/", kelvin + "/K/c.md", kelvin + "/K/" + kelvin + "/" },
            { { kelvin + "/K", "K" }, { kelvin + "/K/c.md", "K/K/c 1.md" } }, { { kelvin + "/K", "K" } },
            { "K", "K/K", "K/" + kelvin }, { { "K/K", "K/" + kelvin } } },
        { "beside a listed folder the rules move, which stayed",
            { kelvin + "/", "x.txt", "g" }, { { "x.txt", "K/x.txt" } }, { { kelvin, "g" } },
            { "K", kelvin }, {} },
        { "beside a folder inside one the rules move, which stayed",
            { "a/", "a/" + kelvin + "/", "x.txt" }, { { "x.txt", "a/K/x.txt" } }, { { "a", "b" } },
            { "a", "a/K", "a/" + kelvin }, {} },
        { "beside a listed folder the rules leave where it is",
            { kelvin + "/", "x.txt" }, { { "x.txt", "K/x.txt" } }, { { kelvin, kelvin } },
            { "K", kelvin }, { { "K", kelvin } } },
        { "beside a listed folder the rules send inside itself",
            { kelvin + "/", "x.txt" }, { { "x.txt", "K/x.txt" } }, { { kelvin, kelvin + "/g" } },
            { "K", kelvin }, { { "K", kelvin } } },
        { "beside a folder not listed",
            { kelvin + "/", "x.txt" }, { { "x.txt", "K/x.txt" } }, {},
            { "K", kelvin }, { { "K", kelvin } } },
        { "two the run made",
            { "x.txt", "y.txt" }, { { "x.txt", "K/x.txt" }, { "y.txt", kelvin + "/y.txt" } }, {},
            { "K", kelvin }, { { "K", kelvin }, { kelvin, "K" } } },
        { "beside one that left",
            { kelvin + "/", "x.txt" }, { { kelvin, "g" }, { "x.txt", "K/x.txt" } }, { { kelvin, "g" } },
            { "K", "g" }, {} },
        { "made anew where a folder left, beside a look-alike that stood there and stayed",
            { composed + "/", composed + "/x.txt", decomposed + "/" }, { { composed, capital }, { composed + "/x.txt", composed + "/X.TXT" } },
            { { composed, capital } }, { decomposed, capital, composed }, {} },
        { "made anew where a folder left, with no row shown inside it",
            { composed + "/", composed + "/x.txt", decomposed + "/" }, { { composed, capital }, { composed + "/x.txt", decomposed + "/X.TXT" } },
            { { composed, capital } }, { decomposed, capital, composed }, { { composed, decomposed } } },
        { "made anew where a folder left, beside a look-alike that arrived",
            { composed + "/", composed + "/x.txt", "d/" },
            { { composed, capital }, { composed + "/x.txt", composed + "/X.TXT" }, { "d", decomposed } },
            { { composed, capital }, { "d", decomposed } }, { decomposed, capital, composed }, { { composed, decomposed } } },
        { "made anew where two look-alikes left",
            { composed + "/", composed + "/x.txt", decomposed + "/", decomposed + "/y.txt" },
            { { composed, capital }, { composed + "/x.txt", composed + "/X.TXT" }, { decomposed, "d" },
                { decomposed + "/y.txt", decomposed + "/Y.TXT" } },
            { { composed, capital }, { decomposed, "d" } }, { decomposed, capital, composed, "d" },
            { { decomposed, composed }, { composed, decomposed } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Plan plan;
        for (const QString& entry : c.tree)
            plan.isFolder.insert(entry.endsWith(QLatin1Char('/')) ? entry.chopped(1) : entry, entry.endsWith(QLatin1Char('/')));
        plan.moves = c.moves;
        plan.ruleTargets = c.ruleTargets;
        for (auto it = c.moves.cbegin(); it != c.moves.cend(); ++it)
            plan.rows.insert(it.key());
        EXPECT_EQ(plan.twins(c.foldersAfter), c.twins);
    }
}

// Moves that meet, as folded paths may, can chain into a loop that does not
// come back to where the chain began: the shapes are told all the same.
TEST(RandomRunCheckTest, MovesThatChainIntoALoopElsewhereAreTold)
{
    Plan plan;
    plan.isFolder = { { "a", false }, { "b", false }, { "c", false }, { "d", false } };
    plan.moves = { { "a", "b" }, { "b", "c" }, { "c", "d" }, { "d", "c" } };
    EXPECT_TRUE(plan.shapes(false).contains(Shape::cycle));
}

// A seed makes one case, whatever was made before it; and every later shape
// is made by some of the first seeds, its preview showing it.
TEST_F(RandomRunTest, EachSeedMakesOneCaseAndTheLaterShapesAreMade)
{
    std::map<Shape, std::vector<RunCase>> aimed;
    for (quint32 seed = 1; seed <= 3000; ++seed) {
        CaseMaker maker(seed);
        const RunCase made = maker.make();
        CaseMaker again(seed);
        ASSERT_EQ(caseText(again.make()), caseText(made)) << "seed " << seed;
        EXPECT_EQ(again.aimedAt(), maker.aimedAt()) << "seed " << seed;
        for (const Shape shape : maker.aimedAt()) {
            if (aimed[shape].size() < 8)
                aimed[shape].push_back(made);
        }
    }
    for (const Shape shape : { Shape::foldingLetters, Shape::unnormalized, Shape::refused, Shape::longName, Shape::parted, Shape::linked,
             Shape::mounted, Shape::converted, Shape::respelled }) {
        SCOPED_TRACE(shapeNames.at(shape));
        // A card is mounted only where the machine lets the test.
        if (shape == Shape::mounted && cardFolder().isEmpty())
            continue;
        // Previewed only: a case whose shape is not allowed is passed over before its run.
        const bool shown = std::any_of(aimed[shape].cbegin(), aimed[shape].cend(), [&](const RunCase& c) {
            const Outcome outcome = run(c, {});
            return outcome.shapes.contains(shape);
        });
        EXPECT_TRUE(shown);
    }
}

// Cases the search found, as it printed them, each in every order of its rows.
TEST_F(RandomRunTest, CasesTheSearchFoundEndAsTheirPreviewShowedInEveryListOrder)
{
    const RunCase cases[] = {
        // A listed folder shown unchanged, emptied by a row that moves up.
        { { "ab/", "ab/g h/" },
            { "ab/g h", "ab" },
            { { RuleSpec::swapLastTwo, "", "" } },
            true, true },
        // The same while folders are not renamed.
        { { "b/", "b/g h/", "b/g h/c/", "b/g h/c/b.txt" },
            { "b/g h/c", "b/g h/c/b.txt" },
            { { RuleSpec::swapLastTwo, "", "" } },
            false, false },
        // An unlisted folder that one row leaves and another goes into.
        { { "b/", "b/c.md", "ab/", "ab/a.txt" },
            { "b/c.md", "ab/a.txt" },
            { { RuleSpec::setPath, "ab/a.txt", "b/d/n" }, { RuleSpec::setPath, "b/c.md", "ab/a.txt" } },
            true, true },
        // A listed folder carried away by its moving folder and emptied there.
        { { "ab/", "ab/ab/", "ab/ab/a.txt" },
            { "ab", "ab/ab/a.txt", "ab/ab" },
            { { RuleSpec::suffix, "_1", "" }, { RuleSpec::setPath, "ab", "g" } },
            true, true },
        // A folder the run empties while a file goes into it; the preview
        // counts another folder's move past it.
        { { "d/", "d/x.txt", "e/", "e/inside", "f" }, { "d/x.txt", "e", "f" },
            { { RuleSpec::setPath, "d/x.txt", "x.txt" }, { RuleSpec::setPath, "e", "d" }, { RuleSpec::setPath, "f", "d/f" } },
            true, true },
        // A folder and its subfolder move by two rules; a file inside the subfolder is listed too.
        { { "a/", "a/b/", "a/b/f.txt" },
            { "a", "a/b", "a/b/f.txt" },
            { { RuleSpec::replacePath, "a", "c" }, { RuleSpec::setPath, "a/b", "a/d" } },
            true, true },
        // The same at random: the subfolder to the top, its folder renamed.
        { { "d/", "d/g/", "d/g/n" },
            { "d/g", "d", "d/g/n" },
            { { RuleSpec::setPath, "d/g", "g" }, { RuleSpec::replacePath, "d", "h" } },
            true, true },
        // Three folders, each into or out of another's tree.
        { { "g/", "g/h/", "n/" },
            { "g", "g/h", "n" },
            { { RuleSpec::setPath, "g", "g/h" }, { RuleSpec::setPath, "g/h", "n/h" }, { RuleSpec::setPath, "n", "g/n" } },
            true, true },
        // New paths under a file that stays, under the item's own old name,
        // in a folder's own tree, and inside the place another file goes.
        { { "a.txt", "f.txt" }, { "a.txt" }, { { RuleSpec::setPath, "a.txt", "f.txt/a.txt" } }, true, true },
        { { "a" }, { "a" }, { { RuleSpec::setPath, "a", "a/b" } }, true, true },
        { { "g/" }, { "g" }, { { RuleSpec::setPath, "g", "g/h/x" } }, true, true },
        { { "a.txt", "b.txt" }, { "a.txt", "b.txt" },
            { { RuleSpec::setPath, "a.txt", "n" }, { RuleSpec::setPath, "b.txt", "n/b.txt" } }, true, true },
        // A cycle no order can do.
        { { "g h/", "g h/ab.txt", "ab" }, { "g h", "ab", "g h/ab.txt" },
            { { RuleSpec::setPath, "g h", "ab" }, { RuleSpec::setPath, "ab", "g h/ab.txt" }, { RuleSpec::setPath, "g h/ab.txt", "g h" } },
            true, true },
        // A name taken by an item that a moving folder carries, with and without a counter.
        { { "a/", "a/x.txt", "y.txt" }, { "a", "y.txt" },
            { { RuleSpec::setPath, "a", "b" }, { RuleSpec::setPath, "y.txt", "b/x.txt" } }, true, true },
        { { "a/", "a/x.txt", "y.txt" }, { "a", "y.txt" },
            { { RuleSpec::setPath, "a", "b" }, { RuleSpec::setPath, "y.txt", "b/x.txt" } }, true, false },
        { { "ab/", "ab/c/", "ab/c/b.txt" },
            { "ab/c", "ab" },
            { { RuleSpec::setPath, "ab", "ab/c/b.txt" }, { RuleSpec::replacePath, "ab", "AB" } },
            true, true },
        // A folder row refused where a moving folder carries a folder in:
        // what that folder holds takes the names of the rows under the refused one.
        { { "k/", "k/a/", "k/a/x", "p/", "p/r" }, { "k", "p", "p/r" },
            { { RuleSpec::setPath, "k", "n" }, { RuleSpec::replacePath, "p", "n/a" }, { RuleSpec::replaceName, "r", "x" } }, true, true },
        { { "k/", "k/a/", "k/a/x", "p/", "p/r" }, { "k", "p", "p/r" },
            { { RuleSpec::setPath, "k", "n" }, { RuleSpec::replacePath, "p", "n/a" }, { RuleSpec::replaceName, "r", "x" } }, true, false },
        // A new path inside a file that a moving folder carries.
        { { "a/", "a/c/", "g h/", "g h/g h/", "g h/g h/g h/", "g h/g h/g h/b.txt", "g h/g h/b.txt" },
            { "g h/g h/g h/b.txt", "a/c", "g h" },
            { { RuleSpec::swapLastTwo, "", "" }, { RuleSpec::setPath, "a/c", "g h/g h/b.txt" }, { RuleSpec::replacePath, "g h", "h/g h" } },
            true, false },
        { { "a/", "a/c/", "g h/", "g h/g h/", "g h/g h/g h/", "g h/g h/g h/b.txt", "g h/g h/b.txt" },
            { "g h/g h/g h/b.txt", "a/c", "g h" },
            { { RuleSpec::swapLastTwo, "", "" }, { RuleSpec::setPath, "a/c", "g h/g h/b.txt" }, { RuleSpec::replacePath, "g h", "h/g h" } },
            true, true },
        // Where case folds, new paths through another spelling of a folder
        // that leaves, or of where one arrives, and two folders the run
        // makes under two spellings.
        { { "g/", "g/in", "x.txt" }, { "x.txt", "g" },
            { { RuleSpec::setPath, "x.txt", "G/a.txt" }, { RuleSpec::setPath, "g", "n" } }, true, true },
        { { "g/", "g/in", "x.txt" }, { "x.txt", "g" },
            { { RuleSpec::setPath, "x.txt", "G/h/a.txt" }, { RuleSpec::setPath, "g", "n" } }, true, true },
        { { "g h/", "d/" }, { "d", "g h" },
            { { RuleSpec::setPath, "g h", "G" }, { RuleSpec::lowerLast, "", "" }, { RuleSpec::setPath, "d", "G/d" } }, true, false },
        { { "a/", "a/x.txt", "b/", "b/x.txt" }, { "a/x.txt", "b/x.txt" },
            { { RuleSpec::setPath, "a/x.txt", "n/x.txt" }, { RuleSpec::setPath, "b/x.txt", "N/X.TXT" } }, true, true },
        { { "ab/", "ab/n/", "ab/n/g h/", "ab/g h/" }, { "ab/n/g h", "ab/g h" },
            { { RuleSpec::setPath, "ab/n/g h", "AB/g h/n" }, { RuleSpec::setPath, "ab/g h", "g h/AB" } }, true, true },
        { { "b/", "b/c/", "b/c/ab/" }, { "b/c/ab", "b/c" },
            { { RuleSpec::setPath, "b/c/ab", "b/h/c/ab/F" }, { RuleSpec::setPath, "b/c", "b/h/C" } }, true, true },
        { { "d/", "d/a/", "a/", "a/ab/", "d/a/d/", "a/ab/b/", "d/a/d/a.txt" }, { "d", "a/ab/b", "d/a/d" },
            { { RuleSpec::upperLast, "", "" }, { RuleSpec::setPath, "d", "a/ab/b" }, { RuleSpec::setPath, "a/ab/b", "d/a/d/a.txt" } },
            true, false },
        // Where case folds, a file whose new path, as the disk spells its
        // folder, is its own place stays, and a row wanting its name is
        // counted; a new path through a folder respelled in place, or through
        // a folder made anew where one left, is shown as the disk spells it.
        { { "g h/", "g h/x.txt", "g h/b.txt" }, { "g h/x.txt", "g h/b.txt" },
            { { RuleSpec::replaceName, "x", "b" }, { RuleSpec::replacePath, "g h", "G h" } }, false, true },
        { { "c/", "a/", "c/x.txt" }, { "c/x.txt", "a" }, { { RuleSpec::replacePath, "a", "A" }, { RuleSpec::replacePath, "c", "a/c" } },
            true, true },
        { { "g/", "g/a.txt", "k/" }, { "g", "g/a.txt" }, { { RuleSpec::setPath, "g", "k" }, { RuleSpec::setPath, "g/a.txt", "G/n/a.txt" } },
            true, false },
        { { "f.txt", "a/", "a/d/", "a/d/f.txt" }, { "f.txt", "a/d/f.txt", "a" },
            { { RuleSpec::replacePath, "a", "A" }, { RuleSpec::setPath, "a", "f.txt" }, { RuleSpec::setPath, "f.txt", "c.md" },
                { RuleSpec::replacePath, "c", "a/c" } },
            true, true },
        // A folder and a file in it change only in case (where case folds, both at once).
        { { "g/", "g/x.txt" }, { "g", "g/x.txt" }, { { RuleSpec::upperLast, "", "" } }, true, true },
        { { "g/", "g/x.txt" }, { "g", "g/x.txt" }, { { RuleSpec::upperLast, "", "" } }, true, false },
        // A folder respelled with its items by one path rule: no counter
        // against the item's own entry (where case folds).
        { { "k/", "k/x.txt" }, { "k", "k/x.txt" }, { { RuleSpec::replacePath, "k", "K" }, { RuleSpec::setPath, "k/x.txt", "K/X.txt" } }, true, true },
        { { "k/", "k/ab/", "k/ab/in" }, { "k", "k/ab" }, { { RuleSpec::replacePath, "k", "K" }, { RuleSpec::setPath, "k/ab", "K/Ab" } }, true, true },
        // A folder sent to another spelling of a folder that stays (where case
        // folds, counted or refused), and a row into that folder.
        { { "K/", "K/x.txt", "a/", "a/in" }, { "a", "K/x.txt" }, { { RuleSpec::setPath, "a", "k" }, { RuleSpec::replaceName, "x", "y" } }, true, true },
        { { "K/", "K/x.txt", "a/", "a/in" }, { "a", "K/x.txt" }, { { RuleSpec::setPath, "a", "k" }, { RuleSpec::replaceName, "x", "y" } }, true, false },
        // A counter that is a folder another row goes into.
        { { "ab/", "ab/x.x", "ab/y.txt" }, { "ab/x.x", "ab/y.txt" },
            { { RuleSpec::setPath, "ab/x.x", "ab" }, { RuleSpec::setPath, "ab/y.txt", "ab 2/y.txt" } }, true, true },
        // The same for a folder, where a folding disk holds the counted name
        // and the folder another row goes into as one.
        { { "g h/", "g/" }, { "g", "g h" },
            { { RuleSpec::setPath, "g h", "g" }, { RuleSpec::setPath, "g", "g 2/c/g" }, { RuleSpec::upperLast, "", "" } }, true, true },
        // Rows below their own new names, once their folder that would have
        // taken them elsewhere stays: inside itself, or for a taken name.
        { { "g/", "g/k/", "g/k/b.txt", "g/k/d/" }, { "g", "g/k", "g/k/b.txt", "g/k/d" },
            { { RuleSpec::replacePath, "g/k/b.txt", "g/k/b.txt/x" }, { RuleSpec::replacePath, "g/k/d", "g/k/d/x" },
                { RuleSpec::setPath, "g/k", "g/k/h" }, { RuleSpec::replacePath, "g", "n" } },
            true, true },
        { { "g/", "g/h", "g/k/", "g/k/b.txt", "g/k/d/" }, { "g", "g/k", "g/k/b.txt", "g/k/d" },
            { { RuleSpec::replacePath, "g/k/b.txt", "g/k/b.txt/x" }, { RuleSpec::replacePath, "g/k/d", "g/k/d/x" },
                { RuleSpec::setPath, "g/k", "g/h" }, { RuleSpec::replacePath, "g", "n" } },
            true, false },
        // A folder its folder takes along, sent below its own place there
        // under another spelling (inside itself where case folds).
        { { "c/", "c/n/", "c/n/d/" }, { "c/n", "c/n/d" },
            { { RuleSpec::upperLast, "", "" }, { RuleSpec::swapLastTwo, "", "" }, { RuleSpec::setPath, "c/n", "c" },
                { RuleSpec::replacePath, "c", "n" } },
            true, false },
        // Two folders of 255 bytes swap through a waiting name, as files do
        // where the disk cannot exchange them.
        { { "ab" + QString(253, 'n') + "/", "ba" + QString(253, 'n') + "/", "ab" + QString(249, 'n') + ".txt", "ba" + QString(249, 'n') + ".txt" },
            { "ab" + QString(253, 'n'), "ba" + QString(253, 'n'), "ab" + QString(249, 'n') + ".txt", "ba" + QString(249, 'n') + ".txt" },
            { { RuleSpec::swapFirstTwo, "", "" } }, true, true },
        // A name a disk of FAT's kind refuses, and a row that wants its place
        // (on such a disk).
        { { "a.txt", "b.txt" }, { "a.txt", "b.txt" },
            { { RuleSpec::replaceName, "a", "a:" }, { RuleSpec::setPath, "b.txt", "a.txt" } }, true, true },
        // A folder's subfolder goes below its own place where the folder
        // takes it, and a file goes in there; the subfolder's folder leaves
        // for the file's place.
        { { "g/", "g h/", "g h/c/", "g h/c/y.txt", "g/b/", "g h/c/g h/", "g/b/d/", "g/b/d/b.txt" },
            { "g h/c/y.txt", "g h", "g h/c/g h", "g h/c", "g/b/d/b.txt" },
            { { RuleSpec::setPath, "g h/c/g h", "g h/c/g h/f.txt" }, { RuleSpec::setPath, "g/b/d/b.txt", "g h/c/g h/b.txt" },
                { RuleSpec::setPath, "g h/c", "g/b/d/b.txt" }, { RuleSpec::replacePath, "g h", "h/g h" } },
            true, true },
        // Where case folds, whatever name the folder lists first (exFAT lists
        // the last made first, and keeps ı, ß, ǅ, İ and ẞ apart from their
        // other cases): a new path through another spelling of a folder that
        // leaves, case-only renames, a folder respelled with its file.
        { { "g/", "g/in", "x.txt", "\u0131.txt" }, { "x.txt", "g" },
            { { RuleSpec::setPath, "x.txt", "G/a.txt" }, { RuleSpec::setPath, "g", "n" } }, true, true },
        { { "g/", "g/in", "x.txt", "\u1E9E" }, { "x.txt", "g" },
            { { RuleSpec::setPath, "x.txt", "G/a.txt" }, { RuleSpec::setPath, "g", "n" } }, true, true },
        { { "abc.txt", "g/", "g/x.txt", "\u00DF.txt" }, { "abc.txt", "g" }, { { RuleSpec::upperLast, "", "" } }, true, true },
        { { "abc.txt", "\u0130" }, { "abc.txt" }, { { RuleSpec::upperLast, "", "" } }, true, false },
        { { "k/", "k/x.txt", "\u01C5.txt" }, { "k", "k/x.txt" },
            { { RuleSpec::replacePath, "k", "K" }, { RuleSpec::setPath, "k/x.txt", "K/X.txt" } }, true, true },
        // Two folders want one name; what the second holds and one row in
        // the first go to one path inside it.
        { { "g/", "a.txt", "g/g h/", "g/g h/a.txt", "g/g/", "g/g/a.txt" }, { "g/g h", "g/g/a.txt", "g/g", "g/g h/a.txt" },
            { { RuleSpec::setPath, "g/g", "g/g h" }, { RuleSpec::replacePath, "g/g", "a.txt" } }, true, true },
        // A new folder spelled otherwise than a folder on disk that it
        // canonically equals (decomposed, compatibility characters) is that
        // folder, the row's own among them.
        { { "e\u0301/", "e\u0301/ab.txt" }, { "e\u0301/ab.txt" },
            { { RuleSpec::upperLast, "", "" }, { RuleSpec::regexOnPath, "e\u0301", "\u00e9" } }, true, true },
        { { "\u212a/", "\u212a/\u1e9e" }, { "\u212a/\u1e9e" }, { { RuleSpec::replacePath, "\u212a", "K" }, { RuleSpec::suffix, "_1", "" } },
            true, true },
        { { "c/", "c/g h\u0301/", "c/g h\u0301/f.txt", "c/\uf900/" }, { "c/g h\u0301/f.txt" },
            { { RuleSpec::replaceOnPath, "g h\u0301", "\u8c48" } }, true, false },
        { { "e\u0301/", "e\u0301/b.txt", "\u212a/" }, { "e\u0301/b.txt" }, { { RuleSpec::regexOnPath, "e\u0301", "K" } }, true, false },
        { { "\u212a/", "g h\u0301/", "g h\u0301/K/" }, { "g h\u0301/K" }, { { RuleSpec::swapLastTwo, "", "" } }, true, false },
        { { "a/", "a/\u00df.txt", "\uf900/" }, { "a/\u00df.txt" },
            { { RuleSpec::replaceOnPath, "\u00df.txt", "\u8c48" }, { RuleSpec::swapLastTwo, "", "" } }, true, true },
        { { "c/", "\u00e9/", "c/e\u0301/" }, { "c/e\u0301" }, { { RuleSpec::swapLastTwo, "", "" } }, true, false },
        { { "K/", "K/g/", "K/\u212a/", "K/g/K/" }, { "K/g/K" }, { { RuleSpec::swapLastTwo, "", "" } }, true, true },
        { { "\uf900/", "\uf900/\u212a/", "\uf900/\u212a/g h\u0301/", "\uf900/\u212a/\u212a/", "\uf900/\u212a/g h\u0301/x.txt" },
            { "\uf900/\u212a/g h\u0301/x.txt" }, { { RuleSpec::replacePath, "\uf900/\u212a/g h\u0301", "\uf900/\u212a/K" } }, true, true },
        { { "e\u0301/", "\u8c48/", "\u8c48/\u00e9/" }, { "\u8c48/\u00e9" }, { { RuleSpec::swapLastTwo, "", "" } }, true, true },
        { { "\uf900/", "\uf900/e\u0301/", "\uf900/e\u0301/x.txt", "\uf900/\u212a/" }, { "\uf900/e\u0301/x.txt" },
            { { RuleSpec::regexOnPath, "e\u0301", "K" } }, true, true },
        // The look-alike of a listed folder that stays is that folder too.
        { { "K/", "\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000llllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllll\u00e9/", "\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000llllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllll\u00e9/\u212a/" },
            { "K", "\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000llllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllll\u00e9/\u212a" },
            { { RuleSpec::swapLastTwo, "", "" } },
            true, false },
        { { "\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000llllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllll\u00e9/", "\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000llllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllll\u00e9/K/", "\u212a/" },
            { "\u212a", "\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000\U00020000llllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllll\u00e9/K" },
            { { RuleSpec::swapLastTwo, "", "" } },
            true, true },
        // A folder the run makes whose look-alike (the Kelvin sign, decomposed,
        // a compatibility ideograph) leaves in the run, or stands in another
        // folder: no two stand side by side afterwards.
        { { "\u212a/", "g/", "g/g/" }, { "g/g", "\u212a" }, { { RuleSpec::replaceOnPath, "g", "K" }, { RuleSpec::lowerLast, "", "" } }, true, true },
        { { "a/", "a/\u212a/", "K/" }, { "a/\u212a", "K" }, { { RuleSpec::swapLastTwo, "", "" }, { RuleSpec::lowerLast, "", "" } }, true, false },
        { { "K/", "\uf900/", "K/\uf900/", "K/\uf900/e\u0301/", "K/\uf900/e\u0301/b.txt", "\u8c48/", "\u8c48/e\u0301/" }, { "K/\uf900/e\u0301/b.txt" },
            { { RuleSpec::replacePath, "K/\uf900", "\uf900" } }, true, true },
        { { "\uf900/", "\u8c48/", "\u8c48/\u00e9/", "\u8c48/\u00e9/g/", "\u8c48/\u00e9/g/b.txt", "\uf900/c/" }, { "\u8c48/\u00e9/g/b.txt" },
            { { RuleSpec::replaceOnPath, "\u00e9", "c" } }, false, false },
        { { "\u00e9/", "\u00e9/\uf900/", "\u00e9/\uf900/ab.txt", "e\u0301/" }, { "\u00e9/\uf900/ab.txt" },
            { { RuleSpec::suffix, "n", "" }, { RuleSpec::replacePath, "e\u0301", "e\u0301" } }, true, true },
        { { "a/", "a/e\u0301/", "a/n/", "a/n/\u00e9/" }, { "a/e\u0301", "a/n/\u00e9" }, { { RuleSpec::swapLastTwo, "", "" } }, true, false },
        { { "K/", "K/c/", "K/c/\uf900/", "K/\u8c48/" }, { "K/\u8c48", "K/c/\uf900" }, { { RuleSpec::swapLastTwo, "", "" } }, true, false },
        { { "e\u0301/", "\u00e9/", "\u00e9/g/", "\u00e9/g/e\u0301/", "e\u0301/\u00e9/" }, { "\u00e9/g/e\u0301" }, { { RuleSpec::swapLastTwo, "", "" } }, true, false },
        { { "\u00e9/", "\u00e9/K/", "\u00e9/K/\u8c48/", "\u00e9/\uf900/" }, { "\u00e9/K/\u8c48", "\u00e9/\uf900" }, { { RuleSpec::swapLastTwo, "", "" } }, true, true },
        { { "\uf900/", "\uf900/\u8c48/" }, { "\uf900/\u8c48" }, { { RuleSpec::replacePath, "\uf900", "\uf900/\uf900" } }, true, true },
        { { "\u8c48/", "c/", "c/\uf900/" }, { "\u8c48", "c/\uf900" }, { { RuleSpec::swapLastTwo, "", "" }, { RuleSpec::regexOnPath, "\uf900", "h" } }, true, false },
        // Rows whose new folders are spelled otherwise, canonically equal:
        // one folder is made. And the look-alike inside a listed folder sent
        // inside itself, which stays, is the folder a new path goes into.
        { { "a/", "a/e\u0301/", "a/e\u0301/K/", "a/n/", "a/e\u0301/K/b.txt", "a/n/\u00e9/" }, { "a/e\u0301", "a/e\u0301/K/b.txt", "a/n/\u00e9" },
            { { RuleSpec::swapLastTwo, "", "" } }, true, false },
        { { "\u00e9/", "g h\u0301/", "\u00e9/K/", "g h\u0301/\u212a/" }, { "g h\u0301/\u212a", "\u00e9/K" }, { { RuleSpec::swapLastTwo, "", "" } }, true, true },
        { { "K/", "K/\uf900/", "K/\uf900/\u212a.md", "K/e\u0301/" }, { "K/\uf900/\u212a.md", "K" },
            { { RuleSpec::setPath, "K", "K/\u212a 2/K" }, { RuleSpec::regexOnPath, "\uf900", "\u00e9" } }, true, false },
    };
    for (const RunCase& c : cases)
        expectInEveryListOrder(c);
}

// Cases of the later shapes the search found, each in every order of its
// rows; passed over unless those shapes are allowed. Some differ only where
// the disk refuses characters or keeps spellings apart (exFAT through
// BF_RANDOM_RUN_ROOT).
TEST_F(RandomRunTest, CasesOfTheLaterShapesEndAsTheirPreviewShowedInEveryListOrder)
{
    const RunCase cases[] = {
        // A folder leaves the folder that moves it, while the folder inside it
        // goes below its own place as taken along, and a file goes in there.
        { { "d/", "d/a/", "d/a/d/", "g" },
            { "d/a", "d/a/d", "g", "d" },
            { { RuleSpec::setPath, "d/a/d", "d/a/d/b.txt" }, { RuleSpec::setPath, "g", "d/a/d/g" }, { RuleSpec::setPath, "d/a", "g" },
                { RuleSpec::replacePath, "d", "h/d" } },
            true, false },
        // Where case folds, a name whose other spelling the disk keeps apart
        // (ß, ı, ǅ, İ, the Kelvin sign) beside case-only renames.
        { { "\u00df.txt", "\u00e9/" }, { "\u00df.txt", "\u00e9" },
            { { RuleSpec::replacePath, "\u00e9", "\u00c9" }, { RuleSpec::suffix, "x", "" } }, true, false },
        { { "g", "\u212a.md" }, { "\u212a.md", "g" }, { { RuleSpec::upperLast, "", "" } }, true, false },
        { { "g/", "f.txt", "g/\u01c5.md" }, { "g/\u01c5.md", "f.txt" },
            { { RuleSpec::swapLastTwo, "", "" }, { RuleSpec::upperLast, "", "" } }, true, true },
        { { "d/", "\u0130" }, { "d" }, { { RuleSpec::replacePath, "d", "d/G" }, { RuleSpec::replacePath, "d", "D" } }, true, true },
        // Path rules that meet only a name, below folders named in
        // compatibility characters or decomposed.
        { { "\uf900/", "\uf900/f.txt" }, { "\uf900/f.txt" }, { { RuleSpec::replaceOnPath, "f.txt", "h" } }, false, false },
        { { "\uf900/", "\uf900/\u212a/", "\uf900/\u212a/g/" }, { "\uf900/\u212a/g" }, { { RuleSpec::swapLastTwo, "", "" } }, true, true },
        { { "a/", "a/e\u0301/", "a/e\u0301/\u212a/" }, { "a/e\u0301/\u212a" }, { { RuleSpec::regexOnPath, "\u212a", "x.txt" } }, true, true },
        // A file sent through the Kelvin sign's look-alike of where a folder
        // arrives goes into the folder it takes along there, not beside it;
        // one sent beside a listed folder that cannot leave is made beside it.
        { { "\u212a/", "\u212a/K/", "\u212a/K/c.md", "\u212a/K/\u212a/" }, { "\u212a/K", "\u212a/K/c.md" },
            { { RuleSpec::numbering, " ", "" }, { RuleSpec::setPath, "\u212a/K", "K" } }, true, true },
        { { "\u212a/", "x.txt", "g" }, { "\u212a", "x.txt" },
            { { RuleSpec::setPath, "\u212a", "g" }, { RuleSpec::setPath, "x.txt", "K/x.txt" } }, true, false },
        // Characters a disk may refuse, in a name and in a new folder.
        { { "a.txt" }, { "a.txt" }, { { RuleSpec::insert, "|", "" } }, true, false },
        { { "c/", "c/a/" }, { "c/a" }, { { RuleSpec::replacePath, "c", "c:d" } }, true, false },
        // A swap and a cycle of names of 247 to 255 bytes.
        { { lengthened("x.txt", 247), lengthened("c", 251) + "/" }, { lengthened("c", 251), lengthened("x.txt", 247) },
            { { RuleSpec::setPath, lengthened("x.txt", 247), lengthened("c", 251) }, { RuleSpec::setPath, lengthened("c", 251), lengthened("x.txt", 247) } },
            true, true },
        { { lengthened("f.txt", 255), lengthened("b.txt", 255), lengthened("g", 251) },
            { lengthened("g", 251), lengthened("b.txt", 255), lengthened("f.txt", 255) },
            { { RuleSpec::setPath, lengthened("f.txt", 255), lengthened("b.txt", 255) },
                { RuleSpec::setPath, lengthened("b.txt", 255), lengthened("g", 251) },
                { RuleSpec::setPath, lengthened("g", 251), lengthened("f.txt", 255) } },
            true, true },
        // A file sent into a folder through a link at the top, while the
        // folder's parent is renamed, or the folder itself respelled.
        { { "p/", "p/d/", "o/", "o/x.txt", "l->p/d" }, { "o/x.txt", "p" },
            { { RuleSpec::setPath, "o/x.txt", "l/x.txt" }, { RuleSpec::setPath, "p", "e" } }, true, false },
        { { "d/", "o/", "o/x.txt", "l->d" }, { "d", "o/x.txt" },
            { { RuleSpec::setPath, "o/x.txt", "l/x.txt" }, { RuleSpec::replacePath, "d", "D" } }, true, true },
        // A folder the run empties, while a file goes into it through a link
        // at the top; the file's own folder is emptied too, or it has none.
        { { "p/", "p/d/", "o/", "o/x.txt", "l->p" }, { "p/d", "o/x.txt" },
            { { RuleSpec::setPath, "o/x.txt", "l/d/x.txt" }, { RuleSpec::swapLastTwo, "", "" } }, true, true },
        { { "p/", "p/d/", "g", "l->p" }, { "p/d", "g" }, { { RuleSpec::setPath, "g", "l/d/g" }, { RuleSpec::swapLastTwo, "", "" } },
            true, true },
        // A file sent through a link at the top to where another row's new
        // path makes a folder, or the other way round: the file stays.
        { { "d/", "d/b/", "d/b/x.txt", "o/", "o/x.txt", "l->d" }, { "o/x.txt", "d/b/x.txt" },
            { { RuleSpec::swapLastTwo, "", "" }, { RuleSpec::setPath, "o/x.txt", "l/x.txt" } }, false, false },
        { { "d/", "d/b/", "d/b/x.txt", "o/", "o/x.txt", "l->d" }, { "o/x.txt", "d/b/x.txt" },
            { { RuleSpec::setPath, "o/x.txt", "d/x.txt" }, { RuleSpec::setPath, "d/b/x.txt", "l/x.txt/b" } }, true, true },
        // A folder named with İ and a file in it, capitalized and moved with it.
        { { "q/", "q/\u0130/", "q/\u0130/a.txt" }, { "q/\u0130", "q/\u0130/a.txt" },
            { { RuleSpec::capitalizeLast, "", "" }, { RuleSpec::replacePath, "q", "n" } }, true, true },
        // A card whose root holds only "2023": two spellings of one name on it.
        { { "@m/", "m/2023/", "m/2023/a.txt", "m/2023/b.txt" }, { "m/2023/a.txt", "m/2023/b.txt" },
            { { RuleSpec::setPath, "m/2023/a.txt", "m/a.txt" }, { RuleSpec::setPath, "m/2023/b.txt", "m/A.TXT" } }, true, false },
        { { "@m/", "m/2023/", "m/2023/a.txt", "m/2023/b.txt" }, { "m/2023/a.txt", "m/2023/b.txt" },
            { { RuleSpec::setPath, "m/2023/a.txt", "m/a.txt" }, { RuleSpec::setPath, "m/2023/b.txt", "m/A.TXT" } }, true, true },
        // A folder made where a file left, on the way through the Kelvin sign
        // while the folder above is respelled: through FUSE a lookup under the
        // old spelling may still find the file there.
        { { "K/", "K/\u212a/", "K/x.txt", "K/\u212a/K/", "K/\u212a/K/b.txt" }, { "K/\u212a/K/b.txt", "K", "K/x.txt", "K/\u212a/K" },
            { { RuleSpec::setPath, "K/x.txt", "K/\u212a/K/b.txt/x.txt" }, { RuleSpec::insert, " ", "" }, { RuleSpec::lowerLast, "", "" } },
            true, true },
        // A file of the card sent into new folders off it, where a file that
        // moves too stood.
        { { "a.txt", "@m/", "m/\u0424\u043e\u0442\u043e/", "m/\u0424\u043e\u0442\u043e/a.txt" }, { "a.txt", "m/\u0424\u043e\u0442\u043e/a.txt" },
            { { RuleSpec::setPath, "m/\u0424\u043e\u0442\u043e/a.txt", "m/a.txt" }, { RuleSpec::swapLastTwo, "", "" }, { RuleSpec::suffix, " ", "" },
                { RuleSpec::replacePath, "a.txt", "a.txt/a.txt" } },
            true, true },
        // Look-alike folders the card keeps apart ("é" composed and
        // decomposed, "ß" and "ss"): a file of one stays in it, beside the
        // other respelled in case.
        { { "@m/", "m/e\u0301/", "m/\u00e9/", "m/\u00e9/f", "m/e\u0301/f" }, { "m/e\u0301/f", "m/\u00e9" }, { { RuleSpec::upperLast, "", "" } },
            true, true },
        { { "@m/", "m/e\u0301/", "m/\u00e9/", "m/\u00e9/f", "m/e\u0301/f" }, { "m/e\u0301/f", "m/\u00e9" }, { { RuleSpec::upperLast, "", "" } },
            true, false },
        { { "@m/", "m/ss/", "m/\u00df/", "m/\u00df/f", "m/ss/f" }, { "m/\u00df/f", "m/ss" }, { { RuleSpec::upperLast, "", "" } }, true, true },
        // A folder sent where a folder stays, or arrives taken along, brings
        // nothing there: it is counted, and a file that goes along with that
        // folder keeps its name.
        { { "b/", "b/n/", "b/a/", "b/a/f", "b/n/f" }, { "b/n/f", "b/a", "b" }, { { RuleSpec::setPath, "b/a", "b/n" }, { RuleSpec::replacePath, "b", "B" } },
            true, true },
        { { "@m/", "m/b/", "m/b/n/", "m/b/a/", "m/b/a/f", "m/b/n/f" }, { "m/b/n/f", "m/b/a", "m/b" },
            { { RuleSpec::setPath, "m/b/a", "m/b/n" }, { RuleSpec::replacePath, "m/b", "m/B" } }, true, true },
        // A folder takes a file's place while the file waits parked to go
        // inside the folder's old place; another program respells a file
        // that moves too.
        { { "ab/", "ab/n/", "g/", "g/c/", "g/c/y.txt", "@m/", "m/a/", "m/a/g" },
            { "ab/n", "m/a/g", "g/c/y.txt" },
            { { RuleSpec::setPath, "g/c/y.txt", "ab/n/ab/y.txt" }, { RuleSpec::setPath, "ab/n", "g/c/y.txt" }, { RuleSpec::setPath, "m/a/g", "m/D/g" } },
            true, false, "m/a/g" },
    };
    for (const RunCase& c : cases)
        expectInEveryListOrder(c);
}
