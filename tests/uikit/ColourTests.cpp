// SPDX-License-Identifier: GPL-3.0-or-later
#include "uikit/AppStyle.h"
#include "uikit/AppTextStyle.h"
#include "uikit/Appearance.h"
#include "uikit/AppearanceColor.h"
#include "uikit/QColor+contrast.h"

#include <QApplication>
#include <algorithm>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Checks the colour helpers. It covers when a palette counts as dark and how an AppearanceColor
// picks its light or dark variant from the palette current at each read. It also covers the
// contrast and luminance helpers, colours derived from the accent, table text colours and fixed
// text styles. paletteWith starts from the application palette and replaces only Window, Base and
// Highlight. The Colours fixture switches between a light and a dark palette built this way, and
// restores the saved palette after each test.
QPalette paletteWith(const QColor& window, const QColor& base, const QColor& accent = QColor(0, 100, 220))
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Highlight, accent);
    return palette;
}

// Switches the application palette for one test and restores it after.
class Colours : public ::testing::Test {
protected:
    void SetUp() override { m_saved = QApplication::palette(); }
    void TearDown() override { QApplication::setPalette(m_saved); }

    static void useLight(const QColor& accent = QColor(0, 100, 220))
    {
        QApplication::setPalette(paletteWith(QColor(236, 236, 236), Qt::white, accent));
    }
    static void useDark(const QColor& accent = QColor(0, 100, 220))
    {
        QApplication::setPalette(paletteWith(QColor(40, 40, 40), QColor(30, 30, 30), accent));
    }

private:
    QPalette m_saved;
};

// A red and a blue far apart, so any mix-up between the two variants fails an equality check.
const QColor LIGHT(250, 10, 10);
const QColor DARK(10, 10, 250);

} // namespace

TEST_F(Colours, DarkIsDecidedByWindowAndBaseLightness)
{
    EXPECT_FALSE(Appearance::isDarkMode(paletteWith(QColor(236, 236, 236), Qt::white)));
    EXPECT_TRUE(Appearance::isDarkMode(paletteWith(QColor(40, 40, 40), QColor(30, 30, 30))));
    // A light text area in a dark frame is not a dark appearance.
    EXPECT_FALSE(Appearance::isDarkMode(paletteWith(QColor(40, 40, 40), Qt::white)));
}

TEST_F(Colours, AppearanceColorFollowsThePaletteBetweenReads)
{
    const AppearanceColor both(LIGHT, DARK);
    useLight();
    EXPECT_EQ(both.appearanceColor(), LIGHT);
    // redF on the AppearanceColor itself resolves too, so a read after a palette switch gives the
    // other variant without building a new object.
    EXPECT_DOUBLE_EQ(both.redF(), LIGHT.redF());
    useDark();
    EXPECT_EQ(both.appearanceColor(), DARK);
    EXPECT_DOUBLE_EQ(both.redF(), DARK.redF());
}

TEST_F(Colours, AMissingVariantFallsBackToTheOtherAndNoneToBlack)
{
    struct Case {
        std::optional<QColor> light;
        std::optional<QColor> dark;
        QColor inLight;
        QColor inDark;
    };
    // A single variant serves both appearances; with neither, black is the answer in both.
    const Case cases[] = {
        { LIGHT, std::nullopt, LIGHT, LIGHT },
        { std::nullopt, DARK, DARK, DARK },
        { std::nullopt, std::nullopt, Qt::black, Qt::black },
    };
    for (const Case& c : cases) {
        const AppearanceColor color(c.light, c.dark);
        useLight();
        EXPECT_EQ(color.appearanceColor(), c.inLight);
        useDark();
        EXPECT_EQ(color.appearanceColor(), c.inDark);
    }
}

TEST_F(Colours, WithAlphaComponentKeepsBothVariants)
{
    const AppearanceColor faded = AppearanceColor(LIGHT, DARK).withAlphaComponent(0.5);
    useLight();
    EXPECT_EQ(faded.appearanceColor().rgb(), LIGHT.rgb());
    // An 8-bit alpha cannot hold 0.5 exactly (128/255 is about 0.502), hence the 0.01 tolerance.
    EXPECT_NEAR(faded.alphaF(), 0.5, 0.01);
    useDark();
    EXPECT_EQ(faded.appearanceColor().rgb(), DARK.rgb());
    EXPECT_NEAR(faded.alphaF(), 0.5, 0.01);
    // A missing dark variant stays missing after fading instead of being filled from the light
    // one.
    EXPECT_FALSE(AppearanceColor(LIGHT, std::nullopt).withAlphaComponent(0.5).dark().has_value());
}

TEST_F(Colours, AWidgetResolvesAgainstItsOwnPalette)
{
    useLight();
    QWidget view;
    view.setPalette(paletteWith(QColor(40, 40, 40), QColor(30, 30, 30)));
    // The application palette is light but the widget's own palette is dark, and the widget's
    // palette decides.
    EXPECT_EQ(AppearanceColor(LIGHT, DARK).appearanceColor(&view), DARK);
    EXPECT_TRUE(Appearance::isDarkMode(&view));
    // A null widget resolves against the light application palette, so its result must differ from
    // the dark widget's.
    EXPECT_NE(AppStyle::darkBackgroundColor(&view), AppStyle::darkBackgroundColor(nullptr));
}

TEST(ColorContrast, ContrastColorSwitchesToBlackAboveHalfLuminance)
{
    EXPECT_EQ(ColorContrast::contrastColor(Qt::white), QColor(Qt::black));
    EXPECT_EQ(ColorContrast::contrastColor(Qt::black), QColor(Qt::white));
    // 0.99 x 0.5 = 0.495: not above 0.5.
    EXPECT_EQ(ColorContrast::contrastColor(QColor::fromRgbF(0.5f, 0.5f, 0.5f)), QColor(Qt::white));
    EXPECT_NEAR(ColorContrast::luminance(QColor::fromRgbF(1.0f, 0.0f, 0.0f)), 0.33, 1e-6);
    EXPECT_NEAR(ColorContrast::luminance(QColor::fromRgbF(0.0f, 0.0f, 1.0f)), 0.16, 1e-6);
    // The ratio is (lighter + 0.05) / (darker + 0.05), with white at 0.99 and black at 0.
    EXPECT_NEAR(ColorContrast::contrast(Qt::white, Qt::black), (0.99 + 0.05) / 0.05, 1e-6);
}

TEST_F(Colours, AccentDerivedColoursFollowTheAccent)
{
    // With a black accent, a blend towards white shows its share of white directly as the channel
    // value.
    useLight(QColor(0, 0, 0));
    EXPECT_EQ(AppStyle::accentColor(), QColor(0, 0, 0));
    // 60 per cent white over black.
    EXPECT_NEAR(AppStyle::tokenBackgroundColor().redF(), 0.6, 0.01);
    EXPECT_EQ(AppStyle::tokenFontColor(), QColor(Qt::black));
    // 0.95 matches an unselected fill made from the accent mixed 95 % with white.
    EXPECT_NEAR(AppStyle::controlUnselectedColor().greenF(), 0.95, 0.01);

    useLight(QColor(0, 0, 180));
    // The selected token background is the accent itself, unchanged.
    EXPECT_EQ(AppStyle::tokenSelectedBackgroundColor(), QColor(0, 0, 180));
}

TEST_F(Colours, SelectedTokenTextContrastsAVeryLightAccent)
{
    // A near-white accent cannot carry the palette's white selected text, so black is chosen; the
    // darker blue below keeps HighlightedText as set.
    useLight(QColor(250, 250, 250));
    EXPECT_EQ(AppStyle::tokenSelectedFontColor(), QColor(Qt::black));
    useLight(QColor(0, 60, 200));
    EXPECT_EQ(AppStyle::tokenSelectedFontColor(), QApplication::palette().color(QPalette::HighlightedText));
}

TEST_F(Colours, HighlightedAccentAndDisabledRedDependOnTheAppearance)
{
    useLight(QColor(0, 0, 0));
    EXPECT_NEAR(AppStyle::controlHighlightedAccentColor().redF(), 0.1, 0.01);
    // disabled is kept as an AppearanceColor and converted twice, once under each palette, so the
    // conversion, not the construction, picks the variant.
    const AppearanceColor disabled = AppStyle::controlUnselectedDisabledColor();
    const QColor lightRed = disabled;
    useDark(QColor(0, 0, 0));
    // The same black accent is lifted to 0.1 in light mode but to 0.3 in dark mode.
    EXPECT_NEAR(AppStyle::controlHighlightedAccentColor().redF(), 0.3, 0.01);
    const QColor darkRed = disabled;
    EXPECT_NE(lightRed, darkRed);
    EXPECT_GT(lightRed.greenF(), darkRed.greenF()); // lifted further towards white
}

TEST_F(Colours, TableTextFollowsThePalette)
{
    useLight();
    QPalette palette = QApplication::palette();
    // Only the Active group's Text is set, and tableTextNormal is expected to read that group.
    palette.setColor(QPalette::Active, QPalette::Text, QColor(1, 2, 3));
    QApplication::setPalette(palette);
    EXPECT_EQ(AppStyle::tableTextNormal(), QColor(1, 2, 3));
    // Red, darkened as far as the rows' background needs for text.
    const QColor error = AppStyle::tableTextError();
    EXPECT_EQ(error.hue(), 0);
    // Hue 0 keeps it red, and 4.5:1 against the rows' Base is the floor for normal text.
    EXPECT_GE(ColorContrast::ratio(error, palette.color(QPalette::Base)), 4.5);
}

TEST(AppTextStyle, FontsAndFormats)
{
    // Fixed sizes and weights: 13 points bold for a bold row; the monospaced and sub-title fonts
    // use largeFontSize.
    EXPECT_EQ(AppTextStyle::tableRowBold().font().pointSizeF(), 13.0);
    EXPECT_EQ(AppTextStyle::tableRowBold().font().weight(), QFont::Bold);
    EXPECT_TRUE(AppTextStyle::strikethrough().fontStrikeOut());
    EXPECT_TRUE(AppTextStyle::hyperlink().fontUnderline());
    EXPECT_EQ(AppTextStyle::compactParagraph().bottomMargin(), 4.0);
    EXPECT_EQ(AppTextStyle::monoSpacedFont().pointSizeF(), AppTextStyle::largeFontSize());
    EXPECT_EQ(AppTextStyle::tableSubTitleFont().pointSizeF(), AppTextStyle::largeFontSize());
    EXPECT_EQ(AppTextStyle::tableSubTitleFont().weight(), QFont::DemiBold);
}

// Text drawn in eight bits with smoothed edges comes out a level or two
// nearer its fill than the colour asked for: the colours made for a fill
// still read at 4.5:1 then. The first two fills are the highlights on which
// an error and a dimmed name read 4.45 and 4.44 as drawn.
TEST(TableTextOnAFill, ReadsAtFourAndAHalfAfterDrawingTakesTwoLevels)
{
    const QColor fills[] = { QColor(0x30, 0x8c, 0xc6), QColor(0x12, 0x62, 0x8d), QColor(0x35, 0x84, 0xe4),
        QColor(0xc6, 0xdb, 0xee), QColor(0x2d, 0x4a, 0x6e), QColor(0xe0, 0xeb, 0xf2), QColor(0x3a, 0x3f, 0x45),
        QColor(0x76, 0x76, 0x76).lighter(130), Qt::white, Qt::black };
    // nearer moves each channel at most levels steps towards the fill. For example, with two
    // levels, 100 over a fill of 200 becomes 102, and 201 over 200 becomes 200.
    const auto nearer = [](const QColor& colour, const QColor& fill, int levels) {
        const auto step = [levels](int from, int to) { return from + std::clamp(to - from, -levels, levels); };
        return QColor(step(colour.red(), fill.red()), step(colour.green(), fill.green()), step(colour.blue(), fill.blue()));
    };
    for (const QColor& fill : fills) {
        // Each colour is made for this fill, then checked after losing two levels towards it.
        const std::pair<const char*, QColor> made[] = { { "error", AppStyle::tableTextErrorSelected({ fill }) },
            { "warning", AppStyle::tableTextWarningSelected({ fill }) }, { "dimmed", AppStyle::tableTextLightSelected({ fill }) },
            { "dimmed on a fill", AppStyle::readableOnFill(QColor(0x97, 0x97, 0x97), { fill }) } };
        for (const auto& [name, colour] : made)
            EXPECT_GE(ColorContrast::ratio(nearer(colour, fill, 2), fill), 4.5)
                << name << " " << colour.name().toStdString() << " on " << fill.name().toStdString();
    }
}
