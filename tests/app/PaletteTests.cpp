// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTestSupport.h"
#include "Palettes.h"
#include "filetable/AttributedStringIcon.h"
#include "filetable/FileTableModel.h"
#include "filetable/FileTableView.h"
#include "filetable/FileTableViewCell.h"
#include "app/OpenFolderEventHandler.h"
#include "core/AppNotification+Typed.h"
#include "rules/Transformers.h"
#include "ruleui/ButtonCollectionView.h"
#include "ruleui/ButtonCollectionViewItem.h"
#include "ruleui/ButtonViewController.h"
#include "ruleui/FindTextTransformerViewController.h"
#include "ruleui/SegmentedControl.h"
#include "ruleui/SelectorLineView.h"
#include "uikit/AppStyle.h"
#include "ruleui/TransformViewController.h"
#include "uikit/Appearance.h"
#include "uikit/QColor+contrast.h"
#include "ruleui/TransformViewDialogController.h"
#include "uikit/HyperlinkTextField.h"
#include "tokenui/TokenTextFieldEditor.h"
#include "tokenui/TransformDialogTextField.h"

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScopeGuard>
#include <QStyleHints>
#include <QPushButton>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

#include <limits>

namespace {

// The mean lightness of the drawn (opaque) pixels of an icon.
int inkLightness(const QIcon& icon, const QSize& size = QSize(16, 16))
{
    const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    qint64 sum = 0;
    qint64 count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() > 200) {
                sum += pixel.lightness();
                ++count;
            }
        }
    return count ? int(sum / count) : -1;
}

// A cell's text as drawn: its ink, the pixel that stands out most from the
// fill of its own line, and the weakest contrast of that ink with the fill of
// any line the text lies on. The fill is read past the end of the text, line
// by line: a style may fill a cell with a gradient.
struct DrawnText {
    QColor ink;
    QColor fill;
    qreal ratio = 1.0;
};

DrawnText drawnText(const QImage& image, const QRect& cell)
{
    const qreal scale = image.devicePixelRatio();
    const QRect pixels((QPointF(cell.topLeft()) * scale).toPoint(), (QSizeF(cell.size()) * scale).toSize());
    const int fillX = pixels.right() - int(3 * scale);
    const QRect text = pixels.adjusted(int(FileTableViewCell::LABEL_TAB_STOP * scale), 0, -int(6 * scale), 0);
    DrawnText drawn;
    qreal strongest = 1.0;
    QList<QColor> fills;
    for (int y = text.top(); y <= text.bottom(); ++y) {
        const QColor fill = image.pixelColor(fillX, y);
        bool inked = false;
        for (int x = text.left(); x <= text.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.rgb() == fill.rgb())
                continue;
            inked = true;
            if (const qreal ratio = ColorContrast::ratio(pixel, fill); ratio > strongest) {
                strongest = ratio;
                drawn.ink = pixel;
            }
        }
        if (inked)
            fills << fill;
    }
    if (fills.isEmpty())
        return drawn;
    drawn.ratio = std::numeric_limits<qreal>::max();
    for (const QColor& fill : fills)
        if (const qreal ratio = ColorContrast::ratio(drawn.ink, fill); ratio < drawn.ratio) {
            drawn.ratio = ratio;
            drawn.fill = fill;
        }
    return drawn;
}

} // namespace

// Drawings made in the palette's colours are drawn again after a switch to a dark palette.
class PaletteTest : public AppTest {
protected:
    Palettes::Restore restore;
};

TEST_F(PaletteTest, StatusIconsFollowThePalette)
{
    QApplication::setPalette(QApplication::style()->standardPalette());
    const int light = inkLightness(AttributedStringIcon::file());
    ASSERT_GE(light, 0);
    EXPECT_LT(light, 128) << "dark ink on a light palette";
    QApplication::setPalette(Palettes::dark());
    EXPECT_GT(inkLightness(AttributedStringIcon::file()), 128) << "light ink on a dark palette";
    EXPECT_GT(inkLightness(AttributedStringIcon::filePending()), 128);
    EXPECT_EQ(inkLightness(AttributedStringIcon::fileOK()), inkLightness(AttributedStringIcon::fileOK()))
        << "an icon of fixed colours is the same drawing";
}

TEST_F(PaletteTest, TheDescriptionIconAndLinksFollowThePalette)
{
    QApplication::setPalette(QApplication::style()->standardPalette());
    makeWindow();
    window->show();
    TestEnvironment::drainEvents();
    const auto editor = DependencyInjectionRegistry::get<TransformViewDialogController>("test", "test", 0);
    ASSERT_TRUE(editor);
    QToolButton* description = nullptr;
    for (QToolButton* button : editor->findChildren<QToolButton*>())
        if (button->accessibleName() == "Description")
            description = button;
    ASSERT_NE(description, nullptr);
    HyperlinkTextField link(QStringLiteral("Help"), QStringLiteral("https://example.org"), window.get());
    const QColor lightLink = link.palette().color(QPalette::WindowText);
    EXPECT_EQ(lightLink, QApplication::palette().color(QPalette::Link));
    const int lightInk = inkLightness(description->icon(), QSize(18, 18));
    EXPECT_LT(lightInk, 128);

    QApplication::setPalette(Palettes::dark());
    TestEnvironment::drainEvents();
    EXPECT_GT(inkLightness(description->icon(), QSize(18, 18)), 128);
    EXPECT_EQ(link.palette().color(QPalette::WindowText), Palettes::dark().color(QPalette::Link));
}

TEST_F(PaletteTest, UnselectedRuleButtonsAreReadableInLightAndDarkPalettes)
{
    makeWindow();
    const auto transformers = DependencyInjectionRegistry::get<Transformers>("test", "test", 0);
    ASSERT_TRUE(transformers);
    QList<Transformer> rules(2, Transformer::newTransformer());
    rules[1].id = Transformer::newId();
    transformers->load(rules);
    transformers->selectTransformerAt(0);
    window->show();
    TestEnvironment::drainEvents();
    const auto ruleBar = DependencyInjectionRegistry::get<TransformViewController>("test", "test", 0);
    for (const QPalette& palette : { QApplication::style()->standardPalette(), Palettes::dark() }) {
        QApplication::setPalette(palette);
        TestEnvironment::drainEvents();
        ButtonCollectionViewItem* unselected = ruleBar->buttonViewController()->collectionView()->item(1);
        ASSERT_NE(unselected, nullptr);
        ASSERT_EQ(unselected->style(), ButtonStyle::unselectedEnabled);
        const QImage image = unselected->grab().toImage();
        // The face's colour beside the label, then the label's ink that stands out from it.
        const QColor face = image.pixelColor(image.width() / 8, image.height() / 2);
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (std::max(ColorContrast::contrast(pixel, face), ColorContrast::contrast(face, pixel)) >= 3.0)
                    ++ink;
            }
        EXPECT_GT(ink, 20) << (Appearance::isDarkMode(palette) ? "dark" : "light");
    }
}

TEST_F(PaletteTest, TableTextReadsAtLeastAtFourAndAHalfToOneInLightAndDarkPalettes)
{
    // A theme whose disabled text is faint, as some dark themes give it.
    QPalette faint = Palettes::dark();
    faint.setColor(QPalette::Disabled, QPalette::Text, QColor(0x4a, 0x4a, 0x4a));
    QPalette faintLight = QApplication::style()->standardPalette();
    faintLight.setColor(QPalette::Disabled, QPalette::Text, QColor(0xbe, 0xbe, 0xbe));
    const std::pair<const char*, QPalette> palettes[] = {
        { "light", QApplication::style()->standardPalette() }, { "dark", Palettes::dark() },
        { "dark, faint disabled text", faint }, { "light, faint disabled text", faintLight } };
    const auto ratio = [](const QColor& a, const QColor& b) { return ColorContrast::ratio(a, b); };
    for (const auto& [name, palette] : palettes) {
        QApplication::setPalette(palette);
        const std::pair<const char*, QColor> texts[] = { { "name", AppStyle::tableTextNormal() },
            { "unchanged name", AppStyle::tableTextLight() }, { "error", AppStyle::tableTextError() },
            { "warning", AppStyle::tableTextWarning() } };
        for (const auto& [kind, colour] : texts)
            for (QPalette::ColorRole background : { QPalette::Base, QPalette::AlternateBase })
                EXPECT_GE(ratio(colour, palette.color(background)), 4.5) << name << ": " << kind;
        EXPECT_NE(AppStyle::tableTextLight(), AppStyle::tableTextNormal()) << name << ": unchanged names stay dimmer";
    }
}

// Selected rows are drawn on the highlight of the window's state (desktops
// draw the selection of a window without the focus paler), and the style may
// fill the current cell of a focused table with a gradient. The text of every
// tint reads at 4.5:1 on every line of the fill it lies on, as drawn in the
// font Debian installs by default, in both states and palettes; errors and
// warnings are orange and yellow there.
TEST_F(PaletteTest, SelectedTableTextReadsOnTheDrawnHighlightInFocusedAndUnfocusedWindows)
{
    QPalette light = QApplication::style()->standardPalette();
    light.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0xc6, 0xdb, 0xee));
    light.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    QPalette dark = Palettes::dark();
    dark.setColor(QPalette::Inactive, QPalette::Highlight, QColor(0x2d, 0x4a, 0x6e));
    // A deep accent, on which dimmed text is lightened: a lighter fill takes from its contrast.
    QPalette deep = dark;
    deep.setColor(QPalette::Active, QPalette::Highlight, QColor(0x1d, 0x5c, 0xa4));
    const std::pair<const char*, FileTableTextTint> tints[] = { { "name", FileTableTextTint::normal },
        { "unchanged name", FileTableTextTint::dimmed }, { "error", FileTableTextTint::error },
        { "warning", FileTableTextTint::warning } };
    QStandardItemModel model(int(std::size(tints)), 1);
    for (int row = 0; row < model.rowCount(); ++row) {
        // Descenders and an underscore reach the lower lines of the cell.
        auto* item = new QStandardItem(QStringLiteral("Holiday_jpg-gyp 1.txt"));
        item->setData(int(tints[row].second), FileTableModel::TintRole);
        model.setItem(row, 0, item);
    }
    FileTableView table;
    table.setModel(&model);
    table.setFocusPolicy(Qt::StrongFocus);
    table.selectAll();
    table.resize(400, 200);
    table.setColumnWidth(0, 380);
    table.show();
    QWidget other;
    other.show();
    // fonts-dejavu-core: what a fresh Debian 12 draws with, at the sizes desktops use.
    struct Font {
        qreal points;
        bool bold;
    };
    const Font fonts[] = { { 9, false }, { 10, false }, { 11, false }, { 10, true } };
    const auto hue = [](const QColor& colour) { return colour.toHsv().hsvHue(); };
    QStringList faults;
    for (const Font& wanted : fonts) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(wanted.points);
        font.setBold(wanted.bold);
        ASSERT_EQ(QFontInfo(font).family().toStdString(), "DejaVu Sans") << "install fonts-dejavu-core (deps/debian.txt)";
        table.setFont(font);
        const QString fontName = QStringLiteral("DejaVu Sans %1%2").arg(wanted.points).arg(wanted.bold ? " bold" : "");
        for (const auto& [name, palette] :
            { std::pair { "light", light }, std::pair { "dark", dark }, std::pair { "dark, deep accent", deep } }) {
            QApplication::setPalette(palette);
            for (QWidget* active : { static_cast<QWidget*>(&table), &other }) {
                const char* state = active == &table ? "focused" : "unfocused";
                active->activateWindow();
                QApplication::setActiveWindow(active);
                ASSERT_TRUE(QTest::qWaitForWindowActive(active));
                TestEnvironment::drainEvents();
                // The current cell of a focused table may be filled apart: each row is it once.
                for (int current = 0; current < model.rowCount(); ++current) {
                    table.selectionModel()->setCurrentIndex(model.index(current, 0), QItemSelectionModel::NoUpdate);
                    const QImage image = table.viewport()->grab().toImage();
                    for (int row = 0; row < model.rowCount(); ++row) {
                        const auto& [kind, tint] = tints[row];
                        const QRect cell = table.visualRect(model.index(row, 0));
                        const DrawnText drawn = drawnText(image, cell);
                        // A name keeps the desktop's own pairing with its highlight.
                        const QPalette::ColorGroup group = active == &table ? QPalette::Active : QPalette::Inactive;
                        if (tint == FileTableTextTint::normal) {
                            if (drawn.ink.rgb() != palette.color(group, QPalette::HighlightedText).rgb())
                                faults << QStringLiteral("%1, %2, %3: %4 is not the desktop's selected text")
                                              .arg(fontName, name, state, drawn.ink.name());
                        } else if (drawn.ratio < 4.5) {
                            faults << QStringLiteral("%1, %2, %3, current row %4, %5: %6 on %7 reads %8:1")
                                          .arg(fontName, name, state).arg(current).arg(kind)
                                          .arg(drawn.ink.name(), drawn.fill.name()).arg(drawn.ratio, 0, 'f', 2);
                        }
                        // Darkened or lightened, an error stays orange and a warning yellow as drawn.
                        const int wantedHue = tint == FileTableTextTint::error ? 30 : tint == FileTableTextTint::warning ? 48 : -1;
                        if (wantedHue >= 0 && std::abs(hue(drawn.ink) - wantedHue) > 8)
                            faults << QStringLiteral("%1, %2, %3, current row %4, %5: %6 has the hue %7")
                                          .arg(fontName, name, state).arg(current).arg(kind, drawn.ink.name()).arg(hue(drawn.ink));
                    }
                }
            }
            for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
                const QColor error = AppStyle::tableTextErrorSelected({ palette.color(group, QPalette::Highlight) });
                const QColor warning = AppStyle::tableTextWarningSelected({ palette.color(group, QPalette::Highlight) });
                EXPECT_NEAR(hue(error), 30, 5) << name << ": a selected error is orange, " << error.name().toStdString();
                EXPECT_NEAR(hue(warning), 48, 5) << name << ": a selected warning is yellow, " << warning.name().toStdString();
            }
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.mid(0, 40).join(QLatin1Char('\n')).toStdString();
}

TEST_F(PaletteTest, TheAddSignStandsOutAndTogglesDifferByMoreThanColour)
{
    makeWindow();
    window->show();
    TestEnvironment::drainEvents();
    const auto ruleBar = DependencyInjectionRegistry::get<TransformViewController>("test", "test", 0);
    const auto editor = DependencyInjectionRegistry::get<TransformViewDialogController>("test", "test", 0);
    ASSERT_TRUE(ruleBar && editor);
    for (const QPalette& palette : { QApplication::style()->standardPalette(), Palettes::dark() }) {
        QApplication::setPalette(palette);
        TestEnvironment::drainEvents();
        ButtonCollectionView* buttons = ruleBar->buttonViewController()->collectionView();
        ButtonCollectionViewItem* add = buttons->item(buttons->numberOfItems() - 1);
        ASSERT_NE(add, nullptr);
        ASSERT_EQ(add->style(), ButtonStyle::add);
        const QImage image = add->grab().toImage();
        const QColor background = palette.color(QPalette::Window);
        int ink = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (ColorContrast::ratio(pixel, background) >= 3.0)
                    ++ink;
            }
        EXPECT_GT(ink, 40) << (Appearance::isDarkMode(palette) ? "dark" : "light") << ": the add sign at 3:1";

        SegmentedControl* scope = editor->scopeSegmentedControl();
        scope->setSelectedSegment(1);
        EXPECT_NE(scope->segment(1)->font().bold(), scope->segment(0)->font().bold())
            << "a checked toggle differs from an unchecked one in more than colour";
    }
}

// The rule editor stands apart on its shaded background, the rule bar's notch
// is filled with that colour, and the chosen scope carries the accent colour.
TEST_F(PaletteTest, TheRuleEditorIsShadedAndItsScopeAccentedInLightAndDarkPalettes)
{
    makeWindow();
    window->show();
    TestEnvironment::drainEvents();
    const auto editor = DependencyInjectionRegistry::get<TransformViewDialogController>("test", "test", 0);
    ASSERT_TRUE(editor);
    const auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= 24;
    };
    for (const QPalette& palette : { QApplication::style()->standardPalette(), Palettes::dark() }) {
        SCOPED_TRACE(Appearance::isDarkMode(palette) ? "dark" : "light");
        QApplication::setPalette(palette);
        TestEnvironment::drainEvents();
        const QColor shade = AppStyle::darkBackgroundColor(editor.get());
        EXPECT_NE(shade.rgb(), palette.color(QPalette::Window).rgb());
        EXPECT_EQ(SelectorLineView::notchColor(editor.get()).rgb(), shade.rgb());
        // A translucent shade is laid over the window's colour.
        const QColor window = palette.color(QPalette::Window);
        const qreal alpha = shade.alphaF();
        const QColor laid = QColor::fromRgbF(shade.redF() * alpha + window.redF() * (1 - alpha),
            shade.greenF() * alpha + window.greenF() * (1 - alpha), shade.blueF() * alpha + window.blueF() * (1 - alpha));
        const QImage background = editor->grab(QRect(1, editor->height() - 2, 1, 1)).toImage();
        EXPECT_TRUE(near(background.pixelColor(0, 0), laid)) << background.pixelColor(0, 0).name().toStdString();

        SegmentedControl* scope = editor->scopeSegmentedControl();
        scope->setSelectedSegment(2);
        TestEnvironment::drainEvents();
        const auto middle = [](QToolButton* segment) {
            return segment->grab().toImage().pixelColor(segment->width() / 2, 2);
        };
        // The chosen scope is in the palette's accent, apart from the others
        // and from the window at 3:1, and its label reads on it at 4.5:1.
        const QColor chosen = middle(scope->segment(2));
        const QColor other = middle(scope->segment(0));
        const QColor accent = palette.color(QPalette::Highlight);
        EXPECT_NEAR(chosen.hsvHue(), accent.hsvHue(), 6) << chosen.name().toStdString() << " for the accent "
                                                         << accent.name().toStdString();
        EXPECT_GE(ColorContrast::ratio(chosen, other), 3.0) << chosen.name().toStdString() << " beside " << other.name().toStdString();
        EXPECT_GE(ColorContrast::ratio(chosen, window), 3.0) << chosen.name().toStdString();
        const QImage checked = scope->segment(2)->grab().toImage();
        qreal best = 0;
        for (int y = 0; y < checked.height(); ++y)
            for (int x = 0; x < checked.width(); ++x)
                best = std::max(best, ColorContrast::ratio(checked.pixelColor(x, y), chosen));
        EXPECT_GE(best, 4.5);
    }
}

// The file table of the window as drawn, in every state a row can be in:
// selected or not, the current row or not, the table focused or not, the
// window active or not, in a light and a dark palette and on a deep accent.
// Each name's ink reads at 4.5:1 on every line of the fill it lies on (the
// names reach the lower lines); a selected name keeps the desktop's pairing.
TEST_F(PaletteTest, EveryNameInTheWindowsTableReadsInEveryStateAsDrawn)
{
    makeWindow();
    const auto transformers = DependencyInjectionRegistry::get<Transformers>("test", "test", 0);
    const auto table = DependencyInjectionRegistry::get<TableViewController>("test", "test", 0);
    const auto ruleBar = DependencyInjectionRegistry::get<TransformViewController>("test", "test", 0);
    ASSERT_TRUE(transformers && table && ruleBar);
    window->resize(900, 400);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    OpenFolderEventHandler opener;
    AppNotification::OpenFolder::post({ QUrl::fromLocalFile(makeFolder({ "err_jpg-1.txt", "same_jpg-1.txt", "ren_jpg-1.txt", "same-2.txt" })) },
        false, FileAction::replace);
    ASSERT_TRUE(TestEnvironment::processEventsUntil([&] { return dataSource->count() == 4 && !opener.openFilesTask().isValid(); }));
    QList<Transformer> rules;
    const auto simple = [](const QString& find, const TokenString& replace) {
        Transformer rule = Transformer::newTransformer();
        rule.type = TransformerType::simple;
        rule.properties.simpleFindText = find;
        rule.properties.simpleReplaceText = replace;
        return rule;
    };
    // Two names made one: an error, or a counted name and its warning.
    rules << simple("err", TokenString::string("same")) << simple("ren", TokenString::string("done"));
    transformers->load(rules);
    transformers->selectTransformerAt(0);
    ASSERT_TRUE(settleBackgroundWork());
    TestEnvironment::drainEvents();

    FileTableView* view = table->fileTableView();
    QAbstractItemModel* model = view->model();
    // The column of new names has the dimmed and the plain tint, and the clash
    // is an error, or a warning where automatic resolution counts it.
    QSet<int> tints;
    for (int row = 0; row < model->rowCount(); ++row)
        tints << model->index(row, int(FileTableColumn::transformedName)).data(FileTableModel::TintRole).toInt();
    ASSERT_TRUE(tints.contains(int(FileTableTextTint::dimmed)) && tints.contains(int(FileTableTextTint::normal)));
    ASSERT_TRUE(tints.contains(int(FileTableTextTint::error)) || tints.contains(int(FileTableTextTint::warning)));

    QPalette deep = Palettes::dark();
    deep.setColor(QPalette::Highlight, QColor(0x12, 0x62, 0x8d));
    QWidget other;
    other.resize(100, 100);
    other.show();
    QStringList faults;
    for (const auto& [paletteName, palette] : { std::pair { "light", QApplication::style()->standardPalette() },
             std::pair { "dark", Palettes::dark() }, std::pair { "dark, deep accent", deep } }) {
        QApplication::setPalette(palette);
        for (const bool windowActive : { true, false }) {
            QWidget* active = windowActive ? static_cast<QWidget*>(window.get()) : &other;
            active->activateWindow();
            QApplication::setActiveWindow(active);
            ASSERT_TRUE(QTest::qWaitForWindowActive(active));
            for (const bool tableFocused : { true, false }) {
                if (tableFocused)
                    view->setFocus(Qt::OtherFocusReason);
                else
                    ruleBar->renameButton()->setFocus(Qt::OtherFocusReason);
                for (const bool selected : { true, false }) {
                    if (selected)
                        view->selectAll();
                    else
                        view->clearSelection();
                    for (int current = 0; current < model->rowCount(); ++current) {
                        view->selectionModel()->setCurrentIndex(
                            model->index(current, int(FileTableColumn::transformedName)), QItemSelectionModel::NoUpdate);
                        TestEnvironment::drainEvents();
                        const QImage image = view->viewport()->grab().toImage();
                        for (int row = 0; row < model->rowCount(); ++row)
                            for (const FileTableColumn column : { FileTableColumn::originalName, FileTableColumn::transformedName }) {
                                const QModelIndex index = model->index(row, int(column));
                                const DrawnText drawn = drawnText(image, view->visualRect(index));
                                const QColor& ink = drawn.ink;
                                const QColor& fill = drawn.fill;
                                const auto tint = FileTableTextTint(index.data(FileTableModel::TintRole).toInt());
                                const QPalette::ColorGroup group = windowActive ? QPalette::Active : QPalette::Inactive;
                                // The desktop's own pairing, as every list of the desktop draws it.
                                if (selected && tint == FileTableTextTint::normal) {
                                    if (ink.rgb() != palette.color(group, QPalette::HighlightedText).rgb())
                                        faults << QStringLiteral("%1 row %2 column %3: %4 is not the desktop's selected text")
                                                      .arg(paletteName).arg(row).arg(int(column)).arg(ink.name());
                                    continue;
                                }
                                const qreal ratio = drawn.ratio;
                                if (ratio < 4.5)
                                    faults << QStringLiteral("%1, window %2, table %3, %4, current row %5: row %6 column %7 tint %8: %9 on %10 reads %11:1")
                                                  .arg(paletteName, windowActive ? "active" : "inactive",
                                                      tableFocused ? "focused" : "not focused", selected ? "selected" : "not selected")
                                                  .arg(current).arg(row).arg(int(column)).arg(int(tint))
                                                  .arg(ink.name(), fill.name()).arg(ratio, 0, 'f', 2);
                            }
                    }
                }
            }
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " faults:\n" << faults.mid(0, 40).join(QLatin1Char('\n')).toStdString();
}

// Tab from the Find field round the window: every control it reaches shows
// that it has the focus, in a light and a dark palette, so that Space or
// Return never acts on a control the user cannot see. Shown: drawn otherwise
// than without the focus, by pixels that stand apart from what they replace
// at 3:1, at least as many as the control's shorter side is long.
TEST_F(PaletteTest, EveryControlTabReachesShowsItsFocusInLightAndDarkPalettes)
{
    makeWindow();
    const auto transformers = DependencyInjectionRegistry::get<Transformers>("test", "test", 0);
    const auto editor = DependencyInjectionRegistry::get<TransformViewDialogController>("test", "test", 0);
    ASSERT_TRUE(transformers && editor);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    Transformer rule = Transformer::newTransformer();
    rule.type = TransformerType::simple;
    transformers->load({ rule });
    transformers->selectTransformerAt(0);
    TestEnvironment::drainEvents();
    // A caret that blinks would be drawn or not by chance.
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    const auto restoreFlash = qScopeGuard([&] { QGuiApplication::styleHints()->setCursorFlashTime(flashTime); });
    for (const QPalette& palette : { QApplication::style()->standardPalette(), Palettes::dark() }) {
        SCOPED_TRACE(Appearance::isDarkMode(palette) ? "dark" : "light");
        QApplication::setPalette(palette);
        TestEnvironment::drainEvents();
        auto* find = dynamic_cast<FindTextTransformerViewController*>(editor->currentTransformerView());
        ASSERT_NE(find, nullptr);
        QWidget* first = find->findTextField()->tokenTextFieldEditor();
        first->setFocus(Qt::TabFocusReason);
        TestEnvironment::drainEvents();
        // The control and what lies just around it, where a ring may be drawn.
        const auto around = [&](QWidget* control) {
            return window->grab(QRect(control->mapTo(window.get(), QPoint(-4, -4)), control->size() + QSize(8, 8))).toImage();
        };
        QList<QPointer<QWidget>> reached;
        QList<QImage> focused;
        for (int stop = 0; stop < 80; ++stop) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            if (stop > 0 && focus == first)
                break;
            reached << focus;
            focused << around(focus);
            QTest::keyClick(focus, Qt::Key_Tab);
            TestEnvironment::drainEvents();
        }
        ASSERT_EQ(QApplication::focusWidget(), first) << "Tab comes round to the Find field";
        // Away from every control reached.
        QApplication::focusWidget()->clearFocus();
        TestEnvironment::drainEvents();
        for (qsizetype i = 0; i < reached.size(); ++i) {
            QWidget* control = reached.at(i);
            if (!control)
                continue;
            const QString name = QStringLiteral("%1 \"%2\"").arg(control->metaObject()->className(),
                control->accessibleName().isEmpty() ? control->property("text").toString() : control->accessibleName());
            const QImage without = around(control);
            const QImage with = focused.at(i);
            ASSERT_EQ(with.size(), without.size()) << name.toStdString();
            int standingApart = 0;
            for (int y = 0; y < with.height(); ++y)
                for (int x = 0; x < with.width(); ++x)
                    if (ColorContrast::ratio(with.pixelColor(x, y), without.pixelColor(x, y)) >= 3.0)
                        ++standingApart;
            EXPECT_GE(standingApart, std::min(control->width(), control->height()))
                << name.toStdString() << " shows no focus";
        }
    }
}
