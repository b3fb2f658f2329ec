// SPDX-License-Identifier: GPL-3.0-or-later
#include "tokenui/TextLengthValidator.h"

#include "rules/RuleBounds.h"
#include "support/TestEnvironment.h"
#include "uikit/ScriptedAlertPresenter.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Drops `text` on the box as another widget's move would; answers whether
// the box took the drop (a source deletes moved text that was taken).
bool dropOn(QLineEdit* box, const QString& text)
{
    QMimeData mimeData;
    mimeData.setText(text);
    const QPoint point = box->rect().center();
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &mimeData, Qt::LeftButton, {});
    QApplication::sendEvent(box, &enter);
    QDropEvent drop(QPointF(point), Qt::CopyAction | Qt::MoveAction, &mimeData, Qt::LeftButton, {});
    drop.setDropAction(Qt::MoveAction);
    QApplication::sendEvent(box, &drop);
    return drop.isAccepted() && drop.dropAction() != Qt::IgnoreAction;
}

} // namespace

// Whichever way a text comes into a bounded box, a change that takes it past
// the bound is refused whole and named once; up to the bound it is taken.
// Where the box is part of a longer text, the bound holds for that text.
TEST(TextLengthValidator, everyRoadPastTheBoundIsRefusedWhole)
{
    ScriptedAlertPresenter alerts;
    const qsizetype bound = RuleBounds::MAX_TEXT_LENGTH;
    QWidget window;
    auto* box = new QLineEdit(&window);
    window.show();
    struct Road {
        const char* name;
        std::function<void(const QString&)> insert;
    };
    std::optional<bool> dropTaken;
    const Road roads[] = {
        { "typing", [&](const QString& text) { QTest::keyClicks(box, text); } },
        { "a paste", [&](const QString& text) {
             QApplication::clipboard()->setText(text);
             QTest::keySequence(box, QKeySequence::Paste);
         } },
        { "an input method", [&](const QString& text) {
             QInputMethodEvent event;
             event.setCommitString(text);
             QApplication::sendEvent(box, &event);
         } },
        { "a drop", [&](const QString& text) { dropTaken = dropOn(box, text); } },
    };
    // The box alone, and the box beside 100 units of the rest of its text.
    for (const qsizetype rest : { qsizetype(0), qsizetype(100) }) {
        auto* validator = TextLengthValidator::install(box, rest ? TextLengthValidator::TextLength(
                                                                  [rest](qsizetype length) { return rest + length; })
                                                                 : TextLengthValidator::TextLength());
        const qsizetype room = bound - rest;
        for (const Road& road : roads) {
            SCOPED_TRACE(testing::Message() << road.name << " beside " << rest);
            // One unit into the last unit of room is taken.
            box->setText(QString(room - 1, QLatin1Char('a')));
            box->end(false);
            alerts.notices.clear();
            dropTaken.reset();
            road.insert(QStringLiteral("b"));
            EXPECT_EQ(box->text().size(), room);
            EXPECT_TRUE(alerts.notices.empty());
            if (dropTaken)
                EXPECT_TRUE(*dropTaken);

            // One unit past it is not, nor is a longer text that would pass it.
            for (const QString& text : { QStringLiteral("c"), QStringLiteral("cdefg") }) {
                const QString before = box->text();
                box->end(false);
                alerts.notices.clear();
                dropTaken.reset();
                road.insert(text);
                EXPECT_EQ(box->text(), before) << text.toStdString();
                if (dropTaken)
                    EXPECT_FALSE(*dropTaken) << "a move's source keeps its text";
                // Typing refuses key by key.
                const bool typed = road.name == std::string("typing");
                EXPECT_EQ(alerts.notices.size(), typed ? size_t(text.size()) : 1u) << text.toStdString();
                for (const AlertRequest& notice : alerts.notices) {
                    EXPECT_EQ(notice.messageText, QStringLiteral("The text was not changed"));
                    EXPECT_EQ(notice.informativeText.toStdString(),
                        QStringLiteral("With it, the text holds %1 characters; a text may hold at most %2.")
                            .arg(bound + (typed ? 1 : text.size()))
                            .arg(bound)
                            .toStdString());
                }
            }
        }
        box->setValidator(nullptr);
        delete validator;
    }
}
