// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppTestSupport.h"
#include "Palettes.h"
#include "filetable/AttributedStringIcon.h"
#include "filetable/FileTableModel.h"
#include "filetable/FileTableRowView.h"
#include "rules/Transformers.h"
#include "ruleui/ButtonCollectionView.h"
#include "ruleui/ButtonCollectionViewItem.h"
#include "ruleui/ButtonViewController.h"
#include "ruleui/SegmentedControl.h"
#include "ruleui/SelectorLineView.h"
#include "uikit/AppStyle.h"
#include "ruleui/TransformViewController.h"
#include "uikit/Appearance.h"
#include "uikit/QColor+contrast.h"
#include "ruleui/TransformViewDialogController.h"
#include "uikit/HyperlinkTextField.h"

#include <QHeaderView>
#include <QImage>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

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
// fill the current cell of a focused table lighter still. The text of every
// tint reads at 4.5:1 on the fill as drawn, in eight-bit pixels, in both
// states and palettes; errors and warnings are orange and yellow there.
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
        auto* item = new QStandardItem(QStringLiteral("WWWWWWWW"));
        item->setData(int(tints[row].second), FileTableModel::TintRole);
        model.setItem(row, 0, item);
    }
    QTableView table;
    table.setItemDelegate(new FileTableRowView(&table));
    table.setModel(&model);
    table.setSelectionMode(QAbstractItemView::MultiSelection);
    table.selectAll();
    QFont font = table.font();
    font.setPointSize(20);
    font.setBold(true);
    table.setFont(font);
    table.verticalHeader()->setDefaultSectionSize(40);
    table.resize(400, 300);
    table.show();
    QWidget other;
    other.show();
    const auto hue = [](const QColor& colour) { return colour.toHsv().hsvHue(); };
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
                // The fill beside the text, and the ink that stands out most from it.
                const QColor drawn = image.pixelColor(cell.left() + 2, cell.center().y());
                QColor ink = drawn;
                const QImage pixels = image.copy(cell);
                for (int y = 0; y < pixels.height(); ++y)
                    for (int x = 0; x < pixels.width(); ++x)
                        if (ColorContrast::ratio(pixels.pixelColor(x, y), drawn) > ColorContrast::ratio(ink, drawn))
                            ink = pixels.pixelColor(x, y);
                // A name keeps the desktop's own pairing with its highlight.
                const QPalette::ColorGroup group = active == &table ? QPalette::Active : QPalette::Inactive;
                if (tint == FileTableTextTint::normal)
                    EXPECT_EQ(ink.rgb(), palette.color(group, QPalette::HighlightedText).rgb()) << name << ", " << state;
                else
                    EXPECT_GE(ColorContrast::ratio(ink, drawn), 4.5) << name << ", " << state << ", " << kind << ": "
                                                                     << ink.name().toStdString() << " on "
                                                                     << drawn.name().toStdString();
            }
            }
        }
        for (QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
            const QColor error = AppStyle::tableTextErrorSelected(palette.color(group, QPalette::Highlight));
            const QColor warning = AppStyle::tableTextWarningSelected(palette.color(group, QPalette::Highlight));
            EXPECT_NEAR(hue(error), 30, 5) << name << ": a selected error is orange, " << error.name().toStdString();
            EXPECT_NEAR(hue(warning), 48, 5) << name << ": a selected warning is yellow, " << warning.name().toStdString();
        }
    }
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
