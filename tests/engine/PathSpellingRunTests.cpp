// SPDX-License-Identifier: GPL-3.0-or-later
#include "CodeUnits.h"
#include "RunTestSupport.h"

#include <QDir>

// A folder whose name another system spelled in no normal form: a path rule
// that meets only the file's name shows the file in that folder, and the run
// leaves it there beside its siblings, with no second folder that looks the
// same.
TEST_F(EngineRunTest, APathRuleThatMeetsOnlyTheNameKeepsTheFileInItsFolder)
{
    const QString folders[] = { QStringLiteral("Cafe\u0301"), QStringLiteral("\u212Aelvin"),
        QStringLiteral("\uF900\uF901") };
    Transformer replace = replaceRule(QStringLiteral("a.txt"), QStringLiteral("b.txt"));
    replace.transformScope = TransformScope::fullPath;
    Transformer regex = Transformer::newTransformer();
    regex.type = TransformerType::regex;
    regex.transformScope = TransformScope::fullPath;
    regex.properties.regexFindText = TokenString::string(QStringLiteral("^(.*)/a\\.txt$"));
    regex.properties.regexReplaceText = TokenString::string(QStringLiteral("$1/b.txt"));
    for (const QString& folder : folders) {
        for (const Transformer& rule : { replace, regex }) {
            SCOPED_TRACE(codeUnits({ folder }) + ", " + rule.buttonLabel().toStdString());
            QDir(root.path()).removeRecursively();
            QDir().mkpath(root.path());
            touch(folder + QStringLiteral("/sibling.txt"));
            listFiles({ folder + QStringLiteral("/a.txt") });
            setRules({ rule });
            TestEnvironment::drainEvents();
            runPreview();
            const File shown = fileDataSource->getAllFiles().first();
            EXPECT_EQ(codeUnits({ shown.transformed.transformedFullPath() }), codeUnits({ path(folder + QStringLiteral("/b.txt")) }));

            runRename();
            TestEnvironment::drainEvents();
            EXPECT_EQ(codeUnits(entries()), codeUnits({ folder }));
            EXPECT_EQ(codeUnits(entries(folder)), codeUnits({ QStringLiteral("b.txt"), QStringLiteral("sibling.txt") }));
            EXPECT_TRUE(delegate->partialCompletions.empty());
            delegate->partialCompletions.clear();
        }
    }
}
