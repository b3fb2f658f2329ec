// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TransformationUtil+renamePlan.h"

#include "engine/TransformationQueue.h"

namespace TransformationUtil {

// Builds one row for the original name, then one row per rule showing the name after that rule and
// every rule before it.
QList<RenamePlanItem> getRenamingPlanFor(const File& file, const QList<Transformer>& transformers)
{
    const QString lineBreak = QStringLiteral("/\n");
    QList<RenamePlanItem> rows;
    rows << RenamePlanItem { QStringLiteral("Original Name"),
        file.source.fileInfo->path + lineBreak + file.source.fileInfo->name + file.source.extSuffix(), true };

    FileIndex fileIndex = file.transformed.fileIndex.value_or(FileIndex {});
    // A reset copy is transformed, so the caller's file stays untouched and the rows start from
    // the source name.
    File copy = file;
    copy.resetTransformations();
    for (Transformer rule : transformers) {
        rule.transformQuick(copy, fileIndex);
        // A row is active when its rule is enabled and either the file is still selected or the
        // rule itself selects.
        const bool actsOnFile = !rule.disabled && (copy.transformed.isSelected || rule.type == TransformerType::select);
        rows << RenamePlanItem { rule.buttonLabel() + QLatin1Char(' ') + rawValue(rule.transformScope),
            copy.transformed.transformedPath.value() + lineBreak + copy.transformed.transformedName.value()
                + copy.transformed.transformedExtSuffix(),
            actsOnFile };
    }
    // The copy, not the caller's file, is queued for the later update.
    if (copy.transformed.lateUpdateRequired)
        TransformationQueue::enqueFileTransformation(copy, TransformationQueue::TransformationPriority::high);
    return rows;
}

} // namespace TransformationUtil
