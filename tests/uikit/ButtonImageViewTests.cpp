// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "uikit/AppStyle.h"
#include "uikit/ButtonImageView.h"

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Sets the accent for one test and restores the palette after.
class ButtonImage : public ::testing::Test {
protected:
    // Checks the view that draws a tab-shaped button: its spoken and described texts, the text
    // colour chosen against its fill, where the tab is painted, the picture handed out for
    // dragging, and when it repaints or asks for the selector line to move. The fixture saves the
    // application palette in SetUp and puts it back in TearDown, so useAccent can change the
    // global highlight within one test. painted renders into a transparent image, so any alpha
    // above zero comes from the view itself.
    void SetUp() override { m_saved = QApplication::palette(); }
    void TearDown() override { QApplication::setPalette(m_saved); }
    static void useAccent(const QColor& accent)
    {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::Highlight, accent);
        // HighlightedText is pinned to white so a test can tell the palette's selected text colour
        // apart from black picked by a contrast check.
        palette.setColor(QPalette::HighlightedText, Qt::white);
        QApplication::setPalette(palette);
    }

    // What the view paints, without any window background.
    static QImage painted(ButtonImageView& view)
    {
        // Premultiplied ARGB filled with transparent keeps a pixel's alpha at 0 unless the view
        // drew there, and the tab test reads that as outside the shape.
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren without DrawWindowBackground keeps the widget's background out of the
        // image, so only the drawn shape and texts land in it.
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

private:
    QPalette m_saved;
};

TEST_F(ButtonImage, accessibilityTextsFollowLabelAndStyle)
{
    struct Case {
        std::optional<QString> label;
        std::optional<QString> subLabel;
        std::optional<ButtonStyle> style;
        QString description;
        QString id;
        // What a screen reader says: words, not the identifier text.
        QString spoken;
    };
    // Each case sets a label, a sub-label and a style, any of which may be absent, and expects
    // three results. The description has the form label:subLabel:style, with absent parts left
    // empty, ButtonStyle::none written as nothing and an absent style written as none. The spoken
    // name is the second result. The object name changes only for the lowercase add label with the
    // add style.
    const QList<Case> cases {
        { "Insert", std::nullopt, ButtonStyle::unselectedEnabled, "Insert::unselectedEnabled", "ButtonImageView", "Insert" },
        { "Insert", std::nullopt, ButtonStyle::none, "Insert::", "ButtonImageView", "Insert" },
        { "Insert", std::nullopt, std::nullopt, "Insert::none", "ButtonImageView", "Insert" },
        { "Replace", "File", ButtonStyle::selectedEnabled, "Replace:File:selectedEnabled", "ButtonImageView",
            "Replace, File, selected" },
        { "Trim", "Path", ButtonStyle::selectedDisabled, "Trim:Path:selectedDisabled", "ButtonImageView",
            "Trim, Path, selected, disabled" },
        { "add", std::nullopt, ButtonStyle::add, "add::add", "AddButtonImageView", "Add" },
        { std::nullopt, std::nullopt, ButtonStyle::add, "::add", "ButtonImageView", "Add" },
    };
    for (const Case& c : cases) {
        ButtonImageView view;
        view.setLabel(c.label);
        view.setSubLabel(c.subLabel);
        view.setButtonStyle(c.style);
        EXPECT_EQ(view.accessibilityDescription(), c.description);
        EXPECT_EQ(view.accessibleName(), c.spoken);
        EXPECT_EQ(view.objectName(), c.id);
    }
}

TEST_F(ButtonImage, textsContrastWithTheFill)
{
    ButtonImageView view;
    useAccent(QColor(0, 100, 220));
    view.setButtonStyle(ButtonStyle::selectedEnabled);
    EXPECT_EQ(view.textColor(), QColor(Qt::white)) << "the usual accents take the selected text colour";
    view.setButtonStyle(ButtonStyle::unselectedEnabled);
    EXPECT_EQ(view.textColor(), QColor(Qt::black)) << "the accent blended 95 % with white";
    view.setButtonStyle(ButtonStyle::selectedDisabled);
    EXPECT_EQ(view.textColor(), QColor(Qt::white)) << "luminance 0.388";
    // A near-white accent makes the selected fill too light for the palette's white, so the view
    // must choose black instead.
    useAccent(QColor(250, 250, 200));
    view.setButtonStyle(ButtonStyle::selectedEnabled);
    EXPECT_EQ(view.textColor(), QColor(Qt::black)) << "a very light accent";
}

TEST_F(ButtonImage, theTabSitsBottomLeftWhateverTheSize)
{
    useAccent(QColor(0, 100, 220));
    // Two sizes show that the tab is placed from the bottom-left corner, not scaled. For 120 ×
    // 110, middle is 110 - 8 - 32 = 70, so (32, 70) is inside the tab. (32, 35) lies three rows
    // above a 64-row tab that stands 8 rows off the bottom, so it is clear.
    for (const QSize size : { QSize(68, 74), QSize(120, 110) }) {
        ButtonImageView view;
        view.resize(size);
        view.setButtonStyle(ButtonStyle::selectedEnabled);
        const QImage picture = painted(view);
        const int middle = size.height() - 8 - 32;
        EXPECT_GT(qAlpha(picture.pixel(32, middle)), 200) << "inside the tab";
        EXPECT_EQ(qAlpha(picture.pixel(3, middle)), 0) << "in the notch on the left";
        EXPECT_EQ(qAlpha(picture.pixel(32, size.height() - 8 - 64 - 3)), 0) << "above the tab";
        // Column 100 lies past a 68-wide image, so the right-hand check runs only for the wider
        // size.
        if (size.width() > 70)
            EXPECT_EQ(qAlpha(picture.pixel(100, middle)), 0) << "right of the point";

        // Without a style only a faint outline: the inside stays clear.
        view.setButtonStyle(std::nullopt);
        EXPECT_EQ(qAlpha(painted(view).pixel(32, middle)), 0);
    }
}

TEST_F(ButtonImage, aSelectedButtonPlacesTheSelectorLineWhenItsBarIsShown)
{
    // The signal is expected to carry the button's parent, so the button is made inside bar rather
    // than on its own.
    QWidget bar;
    auto* view = new ButtonImageView(&bar);
    view->resize(68, 74);
    QSignalSpy spy(view, &ButtonImageView::updateSelectorLocation);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    // repaint() paints at once, so any emission happens inside the call and the spy can be read
    // straight after; an unselected paint must emit nothing.
    view->setButtonStyle(ButtonStyle::unselectedEnabled);
    view->repaint();
    EXPECT_EQ(spy.count(), 0);
    view->setButtonStyle(ButtonStyle::selectedEnabled);
    view->repaint();
    ASSERT_GE(spy.count(), 1);
    // The argument is the button's parent widget, within which the selector line is to be placed.
    EXPECT_EQ(spy.last().at(0).value<QWidget*>(), &bar);
}

TEST_F(ButtonImage, theDragPictureLeavesTheBottomStripOut)
{
    useAccent(QColor(0, 100, 220));
    ButtonImageView view;
    view.resize(68, 74);
    view.setButtonStyle(ButtonStyle::selectedEnabled);
    // Both images are converted to plain ARGB so their pixels compare as unpremultiplied values.
    const QImage whole = painted(view).convertToFormat(QImage::Format_ARGB32);
    const QImage picture = view.image().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(picture.size(), whole.size());
    // Every seventh column of rows 0 to 8 must be clear: the picture is the view moved down nine
    // rows, so for a 74-row view its row 73 holds view row 64.
    for (int x = 0; x < 68; x += 7)
        for (int y = 0; y < 9; ++y)
            EXPECT_EQ(qAlpha(picture.pixel(x, y)), 0);
    // The picture's last row is the view 9 rows above its bottom edge.
    for (int x = 0; x < 68; x += 5)
        EXPECT_EQ(picture.pixel(x, 73), whole.pixel(x, 64)) << x;
}

} // namespace

namespace {

// One check of isInView: the view's geometry, its parent's geometry and the answer expected.
struct SightCase {
    const char* name;
    QRect view;    // in its parent
    QRect parent;  // in the window of 200 × 100
    bool inView;
};

// A button out of sight asks for no repaint; one any part of which shows does.
TEST(ButtonImageViewSight, aViewIsInViewWhenAnyOfItLiesInsideAllItsAncestors)
{
    // Worked case: a parent at x -100 puts a view at x 120 at window x 20 to 69, which is inside.
    // A view at x 20 lands at -80 to -31, wholly left of the window.
    const QList<SightCase> cases = {
        { "inside", { 10, 10, 50, 50 }, { 0, 0, 200, 100 }, true },
        { "partly past its parent's right edge", { 180, 10, 50, 50 }, { 0, 0, 200, 100 }, true },
        { "wholly past its parent's right edge", { 210, 10, 50, 50 }, { 0, 0, 200, 100 }, false },
        { "left of its parent", { -60, 10, 50, 50 }, { 0, 0, 200, 100 }, false },
        { "inside a parent that lies past the window's edge", { 10, 10, 50, 50 }, { 300, 0, 200, 100 }, false },
        { "inside a parent scrolled partly into the window", { 120, 10, 50, 50 }, { -100, 0, 400, 100 }, true },
        { "inside a parent scrolled, itself out of the window", { 20, 10, 50, 50 }, { -100, 0, 400, 100 }, false },
    };
    for (const SightCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is never shown, so the answer is expected to come from the geometries alone.
        QWidget window;
        window.resize(200, 100);
        auto* parent = new QWidget(&window);
        parent->setGeometry(c.parent);
        auto* view = new ButtonImageView(parent);
        view->setGeometry(c.view);
        EXPECT_EQ(ButtonImageView::isInView(*view), c.inView);
    }
}

// Counts the paints a widget gets.
class PaintCounter : public QObject {
public:
    // Returns false so every event, paints included, still reaches the widget; the filter only
    // counts.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// A button that shows repaints when its look changes.
TEST(ButtonImageViewSight, aShownButtonRepaintsWhenItsLookChanges)
{
    QWidget window;
    window.resize(200, 100);
    auto* view = new ButtonImageView(&window);
    // Its right edge at 220 passes the 200-wide window, yet part of it shows, so it still counts
    // as in view and must repaint.
    view->setGeometry(150, 10, 70, 80); // partly past the window's edge
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Paints from showing the window are drained before the counter is installed, so only paints
    // caused by the changes are counted.
    TestEnvironment::drainEvents();
    PaintCounter counter;
    view->installEventFilter(&counter);
    const std::function<void()> changes[] = {
        [&] { view->setButtonStyle(ButtonStyle::selectedEnabled); },
        [&] { view->setLabel(QStringLiteral("Replace")); },
        [&] { view->setSubLabel(QStringLiteral("Ext")); },
        [&] { view->setLabelColor(Qt::red); },
    };
    // Each change must add at least one paint once queued events are processed; updates may be
    // merged, so the test asks for more paints, not for an exact count.
    for (const auto& change : changes) {
        const int before = counter.paints;
        change();
        TestEnvironment::drainEvents();
        EXPECT_GT(counter.paints, before);
    }
}

} // namespace
