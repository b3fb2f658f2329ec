// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestEnvironment.h"
#include "uikit/AppImages.h"
#include "uikit/EaseUtils.h"
#include "uikit/ImageUtil.h"
#include "uikit/Layout.h"
#include "uikit/TintedView.h"
#include "uikit/ViewTree.h"
#include "uikit/ViewUtil.h"
#include "uikit/VisualEffects.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(FillParentLayout, CoversTheParentAndFollowsItsSize)
{
    // Hidden widgets get their resize events when shown; show it to see them now.
    QWidget parent;
    // The parent is sized and shown before the view is attached, so the fill layout's geometry can
    // be checked right after applyLayout returns.
    parent.resize(300, 200);
    parent.show();
    auto* sibling = new QLabel("other", &parent);
    sibling->setGeometry(5, 5, 50, 20);
    auto* view = new QWidget(&parent);
    // After applyLayout the view takes the parent's whole rect, then tracks a resize to 420x160 at
    // once. The sibling placed at (5,5,50,20) keeps its geometry, so the layout moves only the
    // view it was applied to.
    applyLayout(view, Layout::fillParent);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 300, 200));
    parent.resize(420, 160);
    EXPECT_EQ(view->geometry(), QRect(0, 0, 420, 160));
    EXPECT_EQ(sibling->geometry(), QRect(5, 5, 50, 20));

    // Moved elsewhere, it no longer follows the old parent.
    QWidget other;
    view->setParent(&other);
    // Pending events from the reparenting are delivered before the geometry is set by hand.
    // Resizing the old parent to 500x500 must then leave the view at (1,2,3,4).
    TestEnvironment::drainEvents();
    view->setGeometry(1, 2, 3, 4);
    parent.resize(500, 500);
    EXPECT_EQ(view->geometry(), QRect(1, 2, 3, 4));
}

TEST(FillParentLayout, AViewWithoutParentIsLeftAlone)
{
    QWidget view;
    view.setGeometry(10, 20, 30, 40);
    // With no parent there is nothing to fill: the geometry is unchanged and initLayout adds no
    // child objects to the view.
    FillParentLayout().initLayout(&view);
    EXPECT_EQ(view.geometry(), QRect(10, 20, 30, 40));
    EXPECT_TRUE(view.children().isEmpty());
}

TEST(ViewUtil, PopulateSelectorFromAList)
{
    struct Case {
        QStringList items;
        std::optional<QString> value;
        int index;
    };
    // Each case fills the combo and first selects its last item, so the expected index comes from
    // populateSelector. A listed value selects its index ("b" gives 1) and an unlisted one gives 0
    // ("c"). An absent value gives 1 where the second item is empty and 0 otherwise.
    const Case cases[] = {
        { { "a", "b" }, QString("b"), 1 },
        { { "a", "b" }, QString("c"), 0 },
        { { "x", "" }, std::nullopt, 1 },
        { { "a", "b" }, std::nullopt, 0 },
    };
    for (const Case& c : cases) {
        QComboBox selector;
        selector.addItems(c.items);
        selector.setCurrentIndex(c.items.size() - 1);
        ViewUtil::populateSelector(&selector, c.items, c.value);
        EXPECT_EQ(selector.currentIndex(), c.index) << c.value.value_or("<none>").toStdString();
    }
}

TEST(ViewUtil, PopulateSelectorFromAMapKeepsTheSelectionForAnUnknownValue)
{
    // The map goes from stored key to shown title, so the value "end" selects the text "End".
    const QMap<QString, QString> titles { { "start", "Start" }, { "end", "End" } };
    QComboBox selector;
    selector.addItems({ "Start", "End" });
    ViewUtil::populateSelector(&selector, titles, QString("end"));
    EXPECT_EQ(selector.currentText(), "End");
    // An unknown key ("middle") and, next, an empty map both leave "End" selected rather than
    // resetting the index.
    ViewUtil::populateSelector(&selector, titles, QString("middle"));
    EXPECT_EQ(selector.currentText(), "End");
    ViewUtil::populateSelector(&selector, QMap<QString, QString>(), QString("start"));
    EXPECT_EQ(selector.currentText(), "End");
}

TEST(ViewUtil, PopulateControlsUseTheDefaultForAnAbsentValue)
{
    QLineEdit text;
    // An absent optional falls back to the given default: "default" for the text field, 3 for the
    // spin box within -10..10.
    ViewUtil::populateControl(&text, std::optional<QString>(), QString("default"));
    EXPECT_EQ(text.text(), "default");
    ViewUtil::populateControl(&text, std::optional<QString>("given"), QString("default"));
    EXPECT_EQ(text.text(), "given");
    QSpinBox number;
    number.setRange(-10, 10);
    ViewUtil::populateControl(&number, std::nullopt, 3);
    EXPECT_EQ(number.value(), 3);
    ViewUtil::populateControl(&number, -2, 3);
    EXPECT_EQ(number.value(), -2);
    // The check box takes no default, so an absent value unchecks it even though it was checked.
    QCheckBox box;
    box.setChecked(true);
    ViewUtil::populateControl(&box, std::nullopt);
    EXPECT_FALSE(box.isChecked());
    ViewUtil::populateControl(&box, true);
    EXPECT_TRUE(box.isChecked());
}

TEST(ViewUtil, MapByValueInverts)
{
    // Keys and values swap places: "Start" to "start" becomes "start" to "Start".
    const auto inverted = ViewUtil::mapByValue({ { "Start", "start" }, { "End", "end" } });
    EXPECT_EQ(inverted, (QMap<QString, QString> { { "start", "Start" }, { "end", "End" } }));
}

TEST(ViewTree, ControlsReachTwoLevelsAndLeaveOutLabels)
{
    // The view holds a button, a label and a group box. The group holds two line edits (one
    // read-only) and a plain widget holding a check box. Controls yields only the button and the
    // editable field, in that order. Labels, read-only fields, containers and the check box three
    // levels down are all left out.
    QWidget view;
    auto* button = new QPushButton("Go", &view);
    auto* label = new QLabel("label", &view);
    auto* group = new QGroupBox(&view);
    auto* editable = new QLineEdit(group);
    auto* readOnly = new QLineEdit(group);
    readOnly->setReadOnly(true);
    auto* inner = new QWidget(group);
    auto* deep = new QCheckBox(inner);
    const auto controls = ViewTree::controls(&view);
    EXPECT_EQ(controls, (QList<QWidget*> { button, editable }));
    EXPECT_FALSE(controls.contains(label));
    EXPECT_FALSE(controls.contains(deep));

    // allSubViews includes every descendant at every depth, in this order. child still finds the
    // check box three levels down. A superview lookup starts at the parent, so the group box does
    // not find itself.
    EXPECT_EQ(ViewTree::allSubViews(&view),
        (QList<QWidget*> { button, label, group, editable, readOnly, inner, deep }));
    EXPECT_EQ(ViewTree::child(&view, [](QWidget* w) { return qobject_cast<QCheckBox*>(w) != nullptr; }), deep);
    EXPECT_EQ(ViewTree::superview<QGroupBox>(deep), group);
    EXPECT_EQ(ViewTree::superview<QGroupBox>(group), nullptr);
}

// Nested frames: outer > middle > inner > leaf (a button). The predicate
// accepts frames by name; a lookup starts at the view itself only when asked.
TEST(ViewTree, LookupsUpTheTreeTakeTheNearestMatchAndTheViewItselfOnlyWhenAsked)
{
    QFrame outer;
    outer.setObjectName("outer");
    auto* middle = new QFrame(&outer);
    middle->setObjectName("middle");
    auto* inner = new QFrame(middle);
    inner->setObjectName("inner");
    auto* leaf = new QPushButton(inner);
    const auto named = [](const char* name) { return std::function<bool(QFrame*)>([name](QFrame* f) { return f->objectName() == name; }); };
    struct Case {
        const char* name;
        QWidget* from;
        std::function<bool(QFrame*)> where;
        QFrame* superview;
        QFrame* thisOrSuperview;
    };
    // An empty predicate accepts any frame. superview starts at the parent, thisOrSuperview at the
    // view itself. From inner, that gives middle and inner. Naming "outer" skips the nearer
    // frames. A null view gives null for both.
    const Case cases[] = {
        { "any frame, from a frame", inner, {}, middle, inner },
        { "any frame, from a button", leaf, {}, inner, inner },
        { "the frame itself by name", inner, named("inner"), nullptr, inner },
        { "a farther ancestor by name", inner, named("outer"), &outer, &outer },
        { "the top of the tree", &outer, {}, nullptr, &outer },
        { "nothing matches", leaf, named("none"), nullptr, nullptr },
        { "no view", nullptr, {}, nullptr, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ViewTree::superview<QFrame>(c.from, c.where), c.superview);
        EXPECT_EQ(ViewTree::thisOrSuperview<QFrame>(c.from, c.where), c.thisOrSuperview);
    }
    // Asked for its own kind, a button finds itself and nothing above it.
    EXPECT_EQ(ViewTree::thisOrSuperview<QPushButton>(leaf), leaf);
    EXPECT_EQ(ViewTree::superview<QPushButton>(leaf), nullptr);
}

// A view of four controls; one is disabled (as a run disables them), one
// hidden, one a spin box whose inner field is part of its stop.
TEST(ViewTree, TabStopsSkipWhatCannotTakeTheFocusNowAndTabOrderKeepsIt)
{
    QWidget view;
    auto* first = new QLineEdit(&view);
    auto* disabled = new QPushButton("Disabled", &view);
    auto* hidden = new QCheckBox("Hidden", &view);
    auto* spin = new QSpinBox(&view);
    auto* label = new QLabel("Label", &view);
    disabled->setEnabled(false);
    hidden->setVisible(false);
    // The view is shown so visibility reflects setVisible. Otherwise no child would count as
    // visible.
    view.show();
    // Only the line edit and the spin box can take focus now: the disabled button, the hidden
    // check box and the label are dropped.
    EXPECT_EQ(ViewTree::tabStops(&view), (QList<QWidget*> { first, spin }));
    // Tab order keeps the disabled and hidden controls in creation order but still omits the
    // label. A null view gives an empty list.
    EXPECT_EQ(ViewTree::tabOrder(&view), (QList<QWidget*> { first, disabled, hidden, spin }));
    EXPECT_FALSE(ViewTree::tabOrder(&view).contains(label));
    EXPECT_TRUE(ViewTree::tabOrder(nullptr).isEmpty());
}

TEST(ViewTree, AllChildrenListsChildrenBeforeGrandchildren)
{
    QObject root;
    auto* a = new QObject(&root);
    auto* b = new QObject(&root);
    auto* a1 = new QObject(a);
    auto* b1 = new QObject(b);
    // Direct children a and b come before their children a1 and b1. child searches the same tree
    // and finds b1 by its parent.
    EXPECT_EQ(ViewTree::allChildren(&root), (QList<QObject*> { a, b, a1, b1 }));
    EXPECT_EQ(ViewTree::child(&root, [&](QObject* o) { return o->parent() == b; }), b1);
}

TEST(ViewTree, FirstResponderIsTheFocusWidgetOfTheWindow)
{
    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* second = new QPushButton(&window);
    // The window is shown so setFocus takes effect and the line edit becomes its focus widget.
    window.show();
    first->setFocus();
    EXPECT_TRUE(ViewTree::isFirstResponder(first));
    // Neither has an identifier; that does not make them the same control.
    EXPECT_FALSE(ViewTree::isFirstResponder(second));
    QPushButton loose;
    // A lone button with no shown window is not first responder.
    EXPECT_FALSE(ViewTree::isFirstResponder(&loose));
}

TEST(EaseUtils, QuinticEaseInOut)
{
    struct Case {
        double t;
        double eased;
    };
    // The curve is 16t^5 below 0.5, so 0.25 gives 16/1024 = 0.015625. Above it is 1 - 16(1-t)^5,
    // so 0.75 gives 0.984375. The input is not clamped: 1.5 gives 1 + 16(0.5)^5 = 1.5.
    for (const Case& c : { Case { 0.0, 0.0 }, Case { 0.25, 0.015625 }, Case { 0.5, 0.5 }, Case { 0.75, 0.984375 },
             Case { 1.0, 1.0 }, Case { 1.5, 1.5 } })
        EXPECT_DOUBLE_EQ(EaseUtils::quinticEaseInOut(c.t), c.eased) << c.t;
}

TEST(ImageUtil, WithOpacityAndOfSize)
{
    QPixmap red(10, 10);
    red.fill(Qt::red);
    const QImage faded = ImageUtil::withOpacity(red, 0.5).toImage();
    EXPECT_EQ(faded.size(), QSize(10, 10));
    // Opacity 0.5 on solid red leaves alpha near 0.5, with 0.02 allowed for 8-bit rounding, and
    // red still at 255.
    EXPECT_NEAR(faded.pixelColor(5, 5).alphaF(), 0.5, 0.02);
    EXPECT_EQ(faded.pixelColor(5, 5).red(), 255);
    // Null pixmaps give null results from both withOpacity and ofSize.
    EXPECT_TRUE(ImageUtil::withOpacity(QPixmap(), 0.5).isNull());

    // ofSize gives exactly 4x6 even though the source is square.
    EXPECT_EQ(ImageUtil::ofSize(red, QSize(4, 6)).size(), QSize(4, 6));
    EXPECT_TRUE(ImageUtil::ofSize(QPixmap(), QSize(4, 6)).isNull());
}

TEST(AppImages, EveryCatalogueNameDrawsSomething)
{
    // The catalogue holds exactly 15 names. Each is rendered at 32x32 and scanned until the first
    // pixel with nonzero alpha, which ends both loops.
    ASSERT_EQ(AppImages::names().size(), 15);
    for (const QString& name : AppImages::names()) {
        const QImage image = AppImages::image(name).pixmap(QSize(32, 32)).toImage();
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = image.pixelColor(x, y).alpha() > 0;
        EXPECT_TRUE(drawn) << name.toStdString();
    }
    // A name outside the catalogue yields a null icon.
    EXPECT_TRUE(AppImages::image("Column_3").isNull());
    EXPECT_EQ(AppImages::column1().name(), "Column_1");
}

TEST(TintedView, MiddleStopAndGradientDirection)
{
    // middleStop gives 0.8 for heights 100 and 200 and 0.9 for 400.
    EXPECT_DOUBLE_EQ(TintedView::middleStop(100), 0.8);
    EXPECT_DOUBLE_EQ(TintedView::middleStop(200), 0.8);
    EXPECT_DOUBLE_EQ(TintedView::middleStop(400), 0.9);

    // The panel has no parent, so it is deleted by hand at the end. Its tinted view must fill the
    // full 100x300.
    VisualEffectView* panel = VisualEffects::setupVisualEffects(QColor(Qt::blue));
    panel->resize(100, 300);
    panel->show();
    EXPECT_EQ(panel->tintedView()->geometry(), QRect(0, 0, 100, 300));
    QImage image(100, 300, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Rendering into a transparent ARGB image leaves only the tint's own alpha to measure.
    panel->tintedView()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    // Tinted most strongly along the top, clear at the bottom.
    EXPECT_GT(image.pixelColor(50, 1).alpha(), image.pixelColor(50, 150).alpha());
    // The bottom row is fully transparent and the top row keeps the full blue channel of the tint.
    EXPECT_EQ(image.pixelColor(50, 299).alpha(), 0);
    EXPECT_EQ(image.pixelColor(50, 1).blue(), 255);
    delete panel;
}
