// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/NotificationRecorder.h"
#include "uikit/ScriptedAlertPresenter.h"
#include "support/TestEnvironment.h"

#include "core/AppNotification.h"
#include "platform/MainWindowLocator.h"
#include "platform/NotificationQueue.h"
#include "platform/UndoManager.h"
#include "rules/RuleBounds.h"
#include "rules/Transformers.h"
#include "tokenui/LookupTablePanelController.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QGuiApplication>
#include <QFile>
#include <QMenu>
#include <QStringEncoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

using Rows = QList<QStringList>;

// Turns editor items into [find, replace] pairs so they compare directly with stored Rows.
Rows rowsOf(const QList<LookupTableItem>& items)
{
    Rows rows;
    for (const LookupTableItem& item : items)
        rows << QStringList { item.find, item.replace };
    return rows;
}

// The editor over a rule list whose current rule is a Conversion rule.
class LookupTable : public ::testing::Test {
protected:
    // The undo manager is registered before the rule and editor exist, so the editor's changes
    // register undo steps there. The rule is selected before the controller is built, and the
    // first test shows the controller picks up that selection when constructed.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        undoManager.setGroupsByEvent(false);
        MainWindowLocator::setUndoManager(&undoManager);
        // The empty row between a and b is one the editor hides, and loading must leave it in the
        // stored table.
        ruleId = addRule(TransformerType::conversion, Rows { { "a", "1" }, { "", "" }, { "b", "" } });
        transformers.selectTransformer(ruleId);
        editor = std::make_unique<LookupTablePanelController>(&transformers);
        editor->resize(400, 300);
        editor->show();
        TestEnvironment::drainEvents();
    }
    // The editor goes first, and its destruction can save the rule, as the last test shows. Then
    // queued notifications are drained before the undo manager is unregistered. Finally the static
    // file-list export hook is cleared so the next test starts without one.
    void TearDown() override
    {
        editor.reset();
        TestEnvironment::processEventsUntil([] { return NotificationQueue::defaultQueue().pendingCount() == 0; });
        MainWindowLocator::setUndoManager(nullptr);
        LookupTablePanelController::setFileListExport({});
    }
    // Gives a rule of any type lookup conversion properties with the given table, or none for
    // nullopt. The rule is appended after the existing ones, and its id is returned.
    QString addRule(TransformerType type, const std::optional<Rows>& table)
    {
        Transformer rule = Transformer::newTransformer();
        rule.type = type;
        rule.properties.conversionType = ConversionType::lookup;
        rule.properties.conversionLookup = table;
        rule.needsInitialSave = false;
        transformers.insert(rule, transformers.count());
        return rule.id;
    }
    // A rule without a table reads as an empty Rows.
    Rows stored() const { return transformers.transformer(ruleId)->properties.conversionLookup.value_or(Rows()); }
    QString file(const QString& name) const { return folder.filePath(name); }
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile out(file(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // Opens the table's own editor over a cell.
    LookupTableTextField* openCell(int row, int column)
    {
        QTableView* table = editor->lookupTable()->tableView();
        const QModelIndex index = table->model()->index(row, column);
        EXPECT_TRUE(index.isValid());
        table->setCurrentIndex(index);
        table->edit(index);
        // The open editor over that cell (editors closed earlier may not be gone yet).
        LookupTableTextField* line = nullptr;
        // The cell editor appears only once events run, so events are pumped until a visible field
        // sits over the cell's rectangle. Matching on geometry picks this cell's editor among
        // leftover ones. line stays null if none appears.
        TestEnvironment::processEventsUntil([&] {
            for (auto* field : table->findChildren<LookupTableTextField*>())
                if (field->isVisible() && table->visualRect(index).contains(field->geometry().center()))
                    line = field;
            return line != nullptr;
        });
        return line;
    }
    // Types into a cell through the table's own editor.
    void edit(int row, int column, const QString& text)
    {
        LookupTableTextField* line = openCell(row, column);
        ASSERT_TRUE(line);
        line->setText(text);
        // Return commits the text through the table's own editor as a user would. drainEvents then
        // lets the save notification run.
        QTest::keyClick(line, Qt::Key_Return);
        TestEnvironment::drainEvents();
    }

    QTemporaryDir folder;
    Transformers transformers;
    UndoManager undoManager;
    QString ruleId;
    // Declared last so it is destroyed before transformers, which it was built over.
    std::unique_ptr<LookupTablePanelController> editor;
};

TEST_F(LookupTable, showsTheCurrentRulesTableWithoutEmptyRows)
{
    EXPECT_EQ(editor->currentTransformerId(), ruleId);
    // The empty row stored between a and b is not shown, so the view has two rows.
    EXPECT_EQ(rowsOf(editor->lookupData()), (Rows { { "a", "1" }, { "b", "" } }));
    EXPECT_EQ(editor->lookupTable()->tableView()->model()->rowCount(), 2);
    EXPECT_EQ(editor->lookupTable()->tableView()->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Replace"));
    EXPECT_EQ(stored(), (Rows { { "a", "1" }, { "", "" }, { "b", "" } })) << "loading writes nothing";
    for (QToolButton* button : { editor->addButton(), editor->removeButton(), editor->importButton(),
             editor->exportButton(), editor->closeButton() }) {
        // Each toolbar button needs both an accessible name and a tooltip.
        EXPECT_FALSE(button->accessibleName().isEmpty());
        EXPECT_FALSE(button->toolTip().isEmpty());
    }

    // A rule without a table gets one row to type into.
    const QString empty = addRule(TransformerType::conversion, std::nullopt);
    transformers.selectTransformer(empty);
    editor->load();
    // A rule with no table (nullopt) shows one blank row.
    EXPECT_EQ(rowsOf(editor->lookupData()), (Rows { { "", "" } }));

    // Another kind closes the panel.
    NotificationRecorder recorder({ NotificationName::hideLookupTable });
    // Selecting a rule of the simple type and loading it posts hideLookupTable once.
    transformers.selectTransformer(addRule(TransformerType::simple, std::nullopt));
    editor->load();
    TestEnvironment::drainEvents();
    EXPECT_EQ(recorder.count(NotificationName::hideLookupTable), 1);
}

TEST_F(LookupTable, editAddAndRemoveReachTheRule)
{
    NotificationRecorder recorder({ NotificationName::transformButtonSave });
    // One committed edit posts one transformButtonSave. The stored table then lacks the hidden
    // empty row, because the editor writes back the rows it shows.
    edit(0, 1, QStringLiteral("one"));
    EXPECT_EQ(recorder.count(NotificationName::transformButtonSave), 1);
    EXPECT_EQ(stored(), (Rows { { "a", "one" }, { "b", "" } }));
    EXPECT_EQ(editor->lookupTable()->tableView()->model()->index(0, 1).data().toString(), QStringLiteral("one"));

    // Empty rows are no change.
    editor->lookupTable()->selectField(1, 0);
    // Add inserts a blank row after the selected row 1 and selects it, row 2.
    editor->addRow();
    EXPECT_EQ(editor->lookupData().size(), 3);
    EXPECT_EQ(editor->lookupTable()->selectedRow(), 2);
    TestEnvironment::drainEvents();
    edit(2, 0, QStringLiteral("c"));
    // Once the new row has a find text "c", it is stored.
    EXPECT_EQ(stored(), (Rows { { "a", "one" }, { "b", "" }, { "c", "" } }));

    // Rows 1 and 2 selected: Add puts two rows after row 2.
    QTableView* table = editor->lookupTable()->tableView();
    // Rows 1 and 2 are selected as whole rows. Add then inserts one blank row per selected row
    // after the last of them, and selects the first new row, row 3.
    table->selectionModel()->select(QItemSelection(table->model()->index(1, 0), table->model()->index(2, 1)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    editor->addRow();
    EXPECT_EQ(rowsOf(editor->lookupData()), (Rows { { "a", "one" }, { "b", "" }, { "c", "" }, { "", "" }, { "", "" } }));
    EXPECT_EQ(editor->lookupTable()->selectedRow(), 3);

    // Removing rows 0 and 4 drops "a" and one of the blank rows, and the selection moves to row 0.
    editor->removeRows({ 0, 4 });
    EXPECT_EQ(rowsOf(editor->lookupData()), (Rows { { "b", "" }, { "c", "" }, { "", "" } }));
    EXPECT_EQ(editor->lookupTable()->selectedRow(), 0);
    editor->removeRows({ 0, 9 }); // a row past the end removes nothing
    EXPECT_EQ(editor->lookupData().size(), 3);
    // Posting the save notification by hand writes the rows as shown, trailing blank row included.
    NotificationCenter::defaultCenter().post({ NotificationName::transformButtonSave });
    EXPECT_EQ(stored(), (Rows { { "b", "" }, { "c", "" }, { "", "" } }));
}

TEST_F(LookupTable, tabAndArrowsMoveBetweenCellsAndGrowTheTable)
{
    // Tab from row 0's Find cell moves to its Replace cell, column 1.
    editor->selectNextField(0, 0);
    EXPECT_EQ(editor->lookupTable()->tableView()->currentIndex().column(), 1);
    // Row 1 is the last of the two shown rows, so Tab from its Replace cell appends a row, making
    // 3.
    editor->selectNextField(1, 1); // the last row's Replace cell
    EXPECT_EQ(editor->lookupData().size(), 3);
    editor->selectPreviousField(0, 0);
    EXPECT_EQ(editor->lookupData().size(), 3) << "Shift-Tab in the first cell does nothing";
    // Down from row 2, now the last row, appends a fourth row.
    editor->selectRowDown(2, 0);
    EXPECT_EQ(editor->lookupData().size(), 4);
    // Up only moves the selection, to row 2, and leaves the count unchanged.
    editor->selectRowUp(3, 0);
    EXPECT_EQ(editor->lookupTable()->selectedRow(), 2);
}

TEST_F(LookupTable, theKeysOfAnOpenCellCommitItAndMove)
{
    QTableView* table = editor->lookupTable()->tableView();
    auto openField = [&](int row, int column) -> LookupTableTextField* {
        const QModelIndex index = table->model()->index(row, column);
        table->setCurrentIndex(index);
        table->edit(index);
        LookupTableTextField* open = nullptr;
        TestEnvironment::processEventsUntil([&] {
            for (auto* field : table->findChildren<LookupTableTextField*>())
                if (field->isVisible() && table->visualRect(index).contains(field->geometry().center()))
                    open = field;
            return open != nullptr;
        });
        return open;
    };
    LookupTableTextField* field = openField(1, 0);
    ASSERT_TRUE(field);
    field->setText(QStringLiteral("B"));
    // Tab in an open cell editor commits its text before moving to the next cell of the row.
    QTest::keyClick(field, Qt::Key_Tab);
    TestEnvironment::drainEvents();
    EXPECT_EQ(editor->lookupData().at(1).find, QStringLiteral("B")) << "the cell is committed";
    EXPECT_EQ(table->currentIndex(), table->model()->index(1, 1));

    field = openField(1, 1);
    ASSERT_TRUE(field);
    // Down in the last row's open Replace cell commits the cell, appends a row and lands on it.
    QTest::keyClick(field, Qt::Key_Down);
    TestEnvironment::drainEvents();
    EXPECT_EQ(editor->lookupData().size(), 3) << "Down in the last row adds one";
    EXPECT_EQ(table->currentIndex().row(), 2);
}

TEST_F(LookupTable, aClickBelowTheRowsAppendsOne)
{
    // Row and column -1, the position given for a click below the rows, append one row to the two
    // shown.
    editor->onLookupTableAction(-1, -1);
    EXPECT_EQ(editor->lookupData().size(), 3);
    QTableView* table = editor->lookupTable()->tableView();
    // With every row selected, the same action adds nothing.
    table->selectAll();
    editor->onLookupTableAction(-1, -1);
    EXPECT_EQ(editor->lookupData().size(), 3) << "not while several rows are selected";
}

TEST_F(LookupTable, exportThenImportGivesTheSameTable)
{
    Transformer rule = *transformers.transformer(ruleId);
    // The cells hold the separator ";", a comma, a tab, embedded quotes and non-ASCII letters.
    rule.properties.conversionLookup = Rows { { "a;b", "x" }, { "say \"hi\"", "" }, { "c,d", "e\tf" }, { "Ünïcödé", "ok" } };
    transformers.addOrReplaceTransformer(rule);
    editor->load();
    // Fields are joined by ";" and rows by "\n", with no newline after the last row. A field is
    // quoted when it holds ";", ",", a tab or a quote, and inner quotes are doubled; "Ünïcödé" and
    // the empty field stay bare.
    EXPECT_EQ(editor->csvContent(), QStringLiteral("\"a;b\";x\n\"say \"\"hi\"\"\";\n\"c,d\";\"e\tf\"\nÜnïcödé;ok"));
    ASSERT_TRUE(editor->exportLookupTableToCsv(file(QStringLiteral("Names.csv"))));

    Transformer other = *transformers.transformer(ruleId);
    other.properties.conversionLookup = Rows { { "gone", "too" } };
    other.description = std::nullopt;
    // A different table and no description, so the import must replace both.
    transformers.addOrReplaceTransformer(other);
    editor->load();
    NotificationRecorder recorder({ NotificationName::transformButtonSave });
    ASSERT_TRUE(editor->importRows(file(QStringLiteral("Names.csv"))));
    TestEnvironment::drainEvents();
    // The import saves at once, with one transformButtonSave.
    EXPECT_EQ(recorder.count(NotificationName::transformButtonSave), 1);
    NotificationCenter::defaultCenter().post({ NotificationName::transformButtonSave });
    EXPECT_EQ(stored(), *rule.properties.conversionLookup);
    // The description becomes the file's name without ".csv".
    EXPECT_EQ(transformers.transformer(ruleId)->description, QStringLiteral("Names")) << "titled after the file";
}

// Each row alone (the first row decides the separator the reader takes) and
// all of them in one table come back from a written file as they were.
TEST_F(LookupTable, everyRowWithAFindTextComesBackFromExport)
{
    // Every row has a nonempty find text mixed with combining marks, zero-width joiners, byte
    // order marks, CR and LF inside cells, surrounding spaces, formula-like text and emoji
    // sequences.
    const Rows hostile {
        { "x", u"\u0301abc"_s },
        { u"\u0301"_s, u"\u0308"_s },
        { u"a\""_s, u"\u0301\""_s },
        { "\"quoted\"", "\"" },
        { u"\u200Dz"_s, u"\u200D"_s },
        { "a,b;c\td", "e,f" },
        { "tab\t", "\t" },
        { "line\r\nend", "cr\rlf\n" },
        { " spaced ", "  " },
        { "x;", ";" },
        { "=SUM(A1)", "+1" },
        { u"\uFEFFbom"_s, u"\uFEFF"_s },
        { u"\U0001F469\u200D\U0001F467"_s, u"\U0001F1E9\U0001F1EA"_s },
        { "a", "" },
    };
    QList<Rows> tables;
    for (const QStringList& row : hostile)
        tables << Rows { row };
    // Last, all the rows together as one table.
    tables << hostile;
    for (const Rows& table : tables) {
        // The trace names the table by its first row joined with "|".
        SCOPED_TRACE(table.first().join(QLatin1Char('|')).toStdString());
        Transformer rule = *transformers.transformer(ruleId);
        rule.properties.conversionLookup = table;
        transformers.addOrReplaceTransformer(rule);
        editor->load();
        // Each round overwrites the same file.
        ASSERT_TRUE(editor->exportLookupTableToCsv(file(QStringLiteral("rows.csv"))));
        ASSERT_TRUE(editor->importRows(file(QStringLiteral("rows.csv"))));
        EXPECT_EQ(rowsOf(editor->lookupData()), table);
    }
}

// A row without a find text is skipped; a single field is a find text with an empty replacement.
TEST_F(LookupTable, importReadsOtherEncodingsAndSkipsRowsWithoutFind)
{
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The text mixes CRLF and LF endings. It has a row with an empty find, which is skipped, a
    // single-field row, and a field with commas that stays whole because ";" separates fields.
    const QString text = QStringLiteral("Straße;Strasse\r\nGrüße;Gruesse\n;ohne\neinzeln\nÄrger, Öl und Übel;AOU\n");
    QStringEncoder latin1(QStringConverter::Latin1);
    // UTF-16 is written with a byte order mark and Latin-1 with none; all three encodings must
    // give the same rows.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    const QList<Case> cases { { "latin1.csv", latin1.encode(text) }, { "utf16.csv", utf16.encode(text) },
        { "utf8.csv", text.toUtf8() } };
    for (const Case& c : cases) {
        write(QString::fromLatin1(c.name), c.bytes);
        ASSERT_TRUE(editor->importRows(file(QString::fromLatin1(c.name)))) << c.name;
        EXPECT_EQ(rowsOf(editor->lookupData()),
            (Rows { { "Straße", "Strasse" }, { "Grüße", "Gruesse" }, { "einzeln", "" }, { "Ärger, Öl und Übel", "AOU" } }))
            << c.name;
    }
}

TEST_F(LookupTable, filesThatCannotBeReadOrWrittenAreReported)
{
    ScriptedAlertPresenter presenter;
    const Rows before = rowsOf(editor->lookupData());
    // More rows than a recipe would read back.
    QByteArray many;
    // The loop runs from 0 through MAX_LOOKUP_ROWS, one row past the limit. The alert below
    // therefore names 100001 rows against the 100000 allowed.
    for (qsizetype i = 0; i <= TransformerProperties::MAX_LOOKUP_ROWS; ++i)
        many += "r" + QByteArray::number(i) + ";x\n";
    write(QStringLiteral("many.csv"), many);
    EXPECT_FALSE(editor->importRows(file(QStringLiteral("missing.csv"))));
    EXPECT_FALSE(editor->exportLookupTableToCsv(file(QStringLiteral("no/such/folder/out.csv"))));
    EXPECT_FALSE(editor->importRows(file(QStringLiteral("many.csv"))));
    // Alerts may arrive after the calls return, so events run until all three are there, in the
    // order of the calls.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return presenter.requests.size() == 3; }));
    EXPECT_EQ(presenter.requests.at(0).messageText, QStringLiteral("Unable to read CSV file"));
    EXPECT_EQ(presenter.requests.at(1).messageText, QStringLiteral("Unable to save CSV file"));
    EXPECT_EQ(presenter.requests.at(2).messageText, QStringLiteral("Unable to read CSV file"));
    EXPECT_TRUE(presenter.requests.at(2).informativeText.endsWith(
        QStringLiteral("The file holds 100001 rows; a lookup table holds at most 100000.")))
        << presenter.requests.at(2).informativeText.toStdString();
    // None of the three failures changed the rows shown, and the failed export created no file.
    EXPECT_EQ(rowsOf(editor->lookupData()), before);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("no/such/folder/out.csv"))));
}

// Only a regular file of a table's size is read: a named pipe would hold the
// worker (and Quit, which waits for it) for good, a device never ends. Each is
// refused with an alert, the rows stay, and the worker is free at once.
TEST_F(LookupTable, anImportOfAnythingButARegularFileOfATablesSizeIsRefused)
{
    ScriptedAlertPresenter presenter;
    const Rows before = rowsOf(editor->lookupData());
    ASSERT_EQ(::mkfifo(QFile::encodeName(file(QStringLiteral("pipe.csv"))).constData(), 0600), 0);
    // A link to a device, which never reaches an end.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), file(QStringLiteral("zero.csv"))));
    {
        QFile large(file(QStringLiteral("large.csv")));
        ASSERT_TRUE(large.open(QIODevice::WriteOnly));
        ASSERT_TRUE(large.write("a;b\n") > 0);
        ASSERT_TRUE(large.resize(17 * 1024 * 1024)); // sparse: past the limit, nothing written
    }
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        { "pipe.csv", "It is not a regular file." },
        { "zero.csv", "It is not a regular file." },
        { "large.csv", "The file is larger than 16 MB." },
    };
    for (const auto& c : cases) {
        presenter.requests.clear();
        editor->importRowsInBackground(file(QString::fromLatin1(c.name)));
        // The refusal arrives as an alert from the background import, so events run until one
        // appears.
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !presenter.requests.empty(); })) << c.name;
        EXPECT_EQ(presenter.requests.at(0).messageText, QStringLiteral("Unable to read CSV file")) << c.name;
        EXPECT_EQ(presenter.requests.at(0).informativeText, file(QString::fromLatin1(c.name)) + u'\n' + QString::fromLatin1(c.reason));
        EXPECT_EQ(rowsOf(editor->lookupData()), before) << c.name;
        // What Quit waits for: it has ended.
        ASSERT_TRUE(TestEnvironment::waitForBackgroundPool()) << c.name;
    }
    EXPECT_EQ(rowsOf(editor->lookupData()), before);
}

// The menu's import reads the file on a worker: its rows land in the rule the
// file was chosen for, never in a rule selected in between.
TEST_F(LookupTable, anImportReadOnAWorkerLandsOnlyInItsOwnRule)
{
    write(QStringLiteral("rows.csv"), "p;q\nr;s\n");
    editor->importRowsInBackground(file(QStringLiteral("rows.csv")));
    // The worker's rows appear only once its result is delivered on the event loop.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return rowsOf(editor->lookupData()) == Rows { { "p", "q" }, { "r", "s" } }; }));

    const QString otherId = addRule(TransformerType::conversion, Rows { { "keep", "me" } });
    editor->importRowsInBackground(file(QStringLiteral("rows.csv")));
    // Another rule is selected and loaded before the worker answers. The answer belongs to the
    // earlier rule and must not land in the one now shown.
    transformers.selectTransformer(otherId);
    editor->load(); // the next rule is shown before the worker's answer is
    ASSERT_TRUE(TestEnvironment::waitForBackgroundPool());
    TestEnvironment::drainEvents();
    // The rule now shown keeps its own row.
    EXPECT_EQ(rowsOf(editor->lookupData()), (Rows { { "keep", "me" } }));
}

// A list the table makes is a list Save writes and Open reads back: a cell
// takes no more than a text of a rule may hold, however the text comes in,
// and says why it took none of a paste past the bound.
TEST_F(LookupTable, aCellTakesNoMoreThanAListMayHold)
{
    ScriptedAlertPresenter presenter;
    // The bound is RuleBounds::MAX_TEXT_LENGTH, which the alert text gives as 16384.
    const qsizetype bound = RuleBounds::MAX_TEXT_LENGTH;
    for (const int column : { 0, 1 }) {
        SCOPED_TRACE(column);
        presenter.notices.clear();
        LookupTableTextField* cell = openCell(0, column);
        ASSERT_TRUE(cell);
        cell->clear();
        // Filled to one below the bound, so pasting "bc" would reach bound + 1 = 16385.
        cell->insert(QString(bound - 1, QLatin1Char('a')));
        QGuiApplication::clipboard()->setText(QStringLiteral("bc"));
        QTest::keySequence(cell, QKeySequence::Paste);
        EXPECT_EQ(cell->text(), QString(bound - 1, QLatin1Char('a'))) << "a paste past the bound is refused whole";
        // Typing "d" reaches the bound exactly; the "e" after it would make 16385 and is refused.
        QTest::keyClick(cell, Qt::Key_D);
        EXPECT_EQ(cell->text().size(), bound) << "typing up to the bound";
        QTest::keyClick(cell, Qt::Key_E);
        EXPECT_EQ(cell->text().size(), bound) << "and no further";
        // Two notices, one for the paste and one for "e". Each names 16385, the length the text
        // would have had.
        EXPECT_EQ(presenter.notices.size(), 2u);
        for (const AlertRequest& notice : presenter.notices) {
            EXPECT_EQ(notice.messageText, QStringLiteral("The text was not changed"));
            EXPECT_EQ(notice.informativeText.toStdString(),
                "With it, the text holds 16385 characters; a text may hold at most 16384.");
        }
        QTest::keyClick(cell, Qt::Key_Return);
        TestEnvironment::drainEvents();
        const LookupTableItem& row = editor->lookupData().at(0);
        // Return commits the full bound-length text to the row.
        EXPECT_EQ((column == 0 ? row.find : row.replace).size(), bound);
    }
    // RuleBounds::excess finds nothing over the limits in the stored rule.
    EXPECT_FALSE(RuleBounds::excess(*transformers.transformer(ruleId)));
}

// An imported file with a text longer than a rule may hold is refused whole
// with the bound, as one with more rows than a table holds; the rows shown stay.
TEST_F(LookupTable, anImportPastTheBoundsIsRefusedWithTheBound)
{
    ScriptedAlertPresenter presenter;
    const QByteArray atBound(RuleBounds::MAX_TEXT_LENGTH, 'x');
    const QByteArray pastBound(RuleBounds::MAX_TEXT_LENGTH + 1, 'x');
    struct Case {
        const char* name;
        QByteArray contents;
        QString refusal; // empty: taken
    };
    const Case cases[] = {
        { "texts at the bound", "a;b\n" + atBound + ";" + atBound + "\n", {} },
        { "a find text past it", "a;b\n;skipped\n" + pastBound + ";y\n",
            "The find text of row 3 holds 16385 characters; a text may hold at most 16384." },
        { "a replace text past it", "a;" + pastBound + "\n",
            "The replace text of row 1 holds 16385 characters; a text may hold at most 16384." },
        { "a long third field is not kept", "a;b;" + pastBound + "\n", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presenter.requests.clear();
        // Reloading resets the shown rows to the stored table before each case, since a taken
        // import replaces them.
        editor->load();
        const Rows before = rowsOf(editor->lookupData());
        write(QStringLiteral("import.csv"), c.contents);
        const bool taken = editor->importRows(file(QStringLiteral("import.csv")));
        EXPECT_EQ(taken, c.refusal.isEmpty());
        if (taken) {
            for (const LookupTableItem& item : editor->lookupData())
                EXPECT_FALSE(RuleBounds::lengthExcess(item.find.size()) || RuleBounds::lengthExcess(item.replace.size()));
            continue;
        }
        EXPECT_EQ(rowsOf(editor->lookupData()), before);
        ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return presenter.requests.size() == 1; }));
        EXPECT_EQ(presenter.requests.at(0).messageText, QStringLiteral("Unable to read CSV file"));
        EXPECT_EQ(presenter.requests.at(0).informativeText.toStdString(),
            (file(QStringLiteral("import.csv")) + "\n" + c.refusal).toStdString());
    }
}

// Add, a Down arrow or Tab in the last row, and a click below the rows stop
// at the most rows a table holds, saying so; the rows stay.
TEST_F(LookupTable, rowsStopAtTheMostATableHolds)
{
    ScriptedAlertPresenter presenter;
    Transformer rule = *transformers.transformer(ruleId);
    // One row below the limit, so the Add below reaches it without a notice.
    rule.properties.conversionLookup
        = Rows(TransformerProperties::MAX_LOOKUP_ROWS - 1, QStringList { QStringLiteral("a"), QStringLiteral("b") });
    transformers.addOrReplaceTransformer(rule);
    editor->load();
    ASSERT_EQ(editor->lookupData().size(), TransformerProperties::MAX_LOOKUP_ROWS - 1);
    editor->lookupTable()->selectField(0, 0);
    editor->addRow();
    EXPECT_EQ(editor->lookupData().size(), TransformerProperties::MAX_LOOKUP_ROWS);
    EXPECT_TRUE(presenter.notices.empty());

    const int last = int(TransformerProperties::MAX_LOOKUP_ROWS) - 1;
    // Each way of growing the table must leave the count at the limit and post exactly one notice.
    const std::pair<const char*, std::function<void()>> roads[] = {
        { "Add", [&] { editor->addRow(); } },
        { "Down in the last row", [&] { editor->selectRowDown(last, 0); } },
        { "Tab in the last Replace cell", [&] { editor->selectNextField(last, 1); } },
        { "a click below the rows", [&] { editor->lookupTable()->selectField(0, 0); editor->onLookupTableAction(-1, -1); } },
    };
    for (const auto& [name, road] : roads) {
        SCOPED_TRACE(name);
        presenter.notices.clear();
        road();
        EXPECT_EQ(editor->lookupData().size(), TransformerProperties::MAX_LOOKUP_ROWS);
        ASSERT_EQ(presenter.notices.size(), 1u);
        EXPECT_EQ(presenter.notices[0].messageText, QStringLiteral("No row was added"));
        EXPECT_EQ(presenter.notices[0].informativeText, QStringLiteral("A lookup table holds at most 100000 rows."));
    }
}

TEST_F(LookupTable, exportMenuOffersTheFileListOnlyWhenThereIsOne)
{
    QMenu* menu = editor->exportMenu();
    // With no export hook installed, the menu has only the table export.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("Export Table to CSV"));
    EXPECT_TRUE(menu->actions().at(0)->isEnabled());

    int exported = 0;
    LookupTablePanelController::setFileListExport([&] { ++exported; });
    Transformer rule = *transformers.transformer(ruleId);
    // A path-scoped rule with a hook installed puts "Export Paths to CSV" first in the menu.
    rule.transformScope = TransformScope::path;
    rule.properties.conversionLookup = Rows { { "", "" } };
    transformers.addOrReplaceTransformer(rule);
    editor->load();
    menu = editor->exportMenu();
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("Export Paths to CSV"));
    EXPECT_FALSE(menu->actions().at(1)->isEnabled()) << "every row is empty";
    // Triggering that action calls the hook once.
    menu->actions().at(0)->trigger();
    EXPECT_EQ(exported, 1);
}

TEST_F(LookupTable, undoingTheRulesEarlierEditDoesNotLoseTableEdits)
{
    edit(0, 0, QStringLiteral("A"));
    // A committed edit registers one undo step with this name. Undo brings back the stored table
    // with its hidden empty row, and redo brings back the edited table without it.
    EXPECT_EQ(undoManager.undoActionName(), QStringLiteral("Update Lookup Table"));
    undoManager.undo();
    EXPECT_EQ(stored(), (Rows { { "a", "1" }, { "", "" }, { "b", "" } }));
    undoManager.redo();
    EXPECT_EQ(stored(), (Rows { { "A", "1" }, { "b", "" } }));
}

// A large table chosen first may be read after a small one chosen next; the
// file chosen last is the one shown, saved and named, and the other is never
// shown in between, in whichever order the workers end.
TEST_F(LookupTable, ofTwoImportsInARowTheFileChosenLastWins)
{
    QByteArray large;
    // 20000 rows, each "i;large", against the one-row small file.
    for (int i = 0; i < 20000; ++i)
        large += QByteArray::number(i) + ";large\n";
    write(QStringLiteral("large.csv"), large);
    write(QStringLiteral("small.csv"), "x;y\n");
    // A table as its first row and its size: the large one stays readable in a failure.
    const auto summary = [](const Rows& rows) {
        return rows.isEmpty() ? std::string() : QStringLiteral("%1 from %2").arg(rows.size()).arg(rows.first().join(u';')).toStdString();
    };
    const std::string small = "1 from x;y";
    std::vector<std::string> shown;
    // Each model reset records what the view holds, so if the large table was ever shown it would
    // appear in shown.
    QObject::connect(editor->lookupTable()->tableView()->model(), &QAbstractItemModel::modelReset, editor.get(),
        [&] { shown.push_back(summary(rowsOf(editor->lookupData()))); });

    editor->importRowsInBackground(file(QStringLiteral("large.csv")));
    editor->importRowsInBackground(file(QStringLiteral("small.csv")));
    // First wait until no import runs, then until queued notifications are delivered.
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !editor->isImporting(); }));
    TestEnvironment::processEventsUntil([] { return NotificationQueue::defaultQueue().pendingCount() == 0; });

    EXPECT_EQ(shown, std::vector<std::string> { small }) << "the large table never shows";
    EXPECT_EQ(summary(rowsOf(editor->lookupData())), small);
    EXPECT_EQ(summary(stored()), small);
    EXPECT_EQ(transformers.transformer(ruleId)->description, QStringLiteral("small"));
    // Only the small import reached the rule: one undo step, and the description taken from the
    // small file's name.
    EXPECT_EQ(undoManager.undoCount(), 1);

    // A table read at once is not replaced by one chosen before it either.
    editor->importRowsInBackground(file(QStringLiteral("large.csv")));
    // A synchronous import after a background one still wins over the background result that
    // arrives later.
    ASSERT_TRUE(editor->importRows(file(QStringLiteral("small.csv"))));
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return !editor->isImporting(); }));
    EXPECT_EQ(summary(rowsOf(editor->lookupData())), small);
}

TEST_F(LookupTable, hidingSavesAndLetsGoOfTheRule)
{
    // Inserted at the top of the editor only; hide is what writes it to the rule.
    editor->insertRows({ LookupTableItem(QStringLiteral("z"), QStringLiteral("9")) }, 0);
    editor->hide();
    // The stored table now lacks the hidden empty row, since the editor writes back only the rows
    // it shows.
    EXPECT_EQ(stored(), (Rows { { "z", "9" }, { "a", "1" }, { "b", "" } }));
    // After hiding, the panel holds no rule and no rows.
    EXPECT_FALSE(editor->currentTransformerId());
    EXPECT_TRUE(editor->lookupData().isEmpty());

    // A panel deleted while it shows keeps its edits too.
    editor->show();
    editor->removeRows({ 0 });
    // Destroying the controller while it shows also saves its edits.
    editor.reset();
    EXPECT_EQ(stored(), (Rows { { "a", "1" }, { "b", "" } }));
}

} // namespace
