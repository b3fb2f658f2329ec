// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/TextOffsets.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// A text in a Unicode normal form, with the way back to the spelling it was
// given in. Rules search the normal form, so a decomposed accent matches a
// composed one, but write back only what they replace: the rest keeps the
// code units it came with, and a folder a rule did not touch keeps its name
// on disk.
class CanonicalSpelling {
public:
    enum class Form { composed, decomposed };

    explicit CanonicalSpelling(const QString& text, Form form = Form::composed);

    const QString& original() const { return m_original; }
    const QString& normalized() const { return m_normalized; }

    // The original text with the replacements of ranges of normalized() made
    // (in text order, not overlapping), each written as given. Where a range
    // ends inside a sequence that normalising respells, the whole sequence is
    // replaced, written composed.
    QString replacing(const QList<RangeReplacement>& replacements) const;

    // A range of normalized() as the original spells it, where both its ends
    // have their counterparts there; else composed.
    QString spelled(TextRange range) const;
    // The same for ranges of the part of normalized() that begins at `offset`:
    // what a pattern's group puts in when the pattern ran on that part.
    std::function<QString(TextRange)> spelledFrom(qsizetype offset) const;

private:
    // A run of the original that normalises on its own, and where it starts
    // in both texts; within a run that normalising leaves alone every
    // position has its counterpart.
    struct Run {
        qsizetype original = 0;
        qsizetype normalized = 0;
        bool unchanged = false;
    };
    // An original span and its normalized counterpart.
    struct Span {
        TextRange original;
        TextRange normalized;
    };

    // Made when first asked for.
    const QList<Run>& runs() const;
    QList<Run> makeRuns() const;
    // The smallest span of whole runs' positions that holds `range` of normalized().
    static Span covering(const QList<Run>& runs, TextRange range);

    QString m_original;
    QString m_normalized;
    Form m_form;
    bool m_unchanged;
    mutable std::optional<QList<Run>> m_runs;
};
