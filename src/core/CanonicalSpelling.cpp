// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/CanonicalSpelling.h"

#include "core/CanonicalText.h"
#include "core/IcuString.h"

#include <unicode/normalizer2.h>

#include <algorithm>

namespace {

// ICU's shared NFC or NFD instance, or null when ICU reports an error, which makeRuns answers with
// the whole text as one run.
const icu::Normalizer2* normalizerFor(CanonicalSpelling::Form form)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = form == CanonicalSpelling::Form::composed
        ? icu::Normalizer2::getNFCInstance(status)
        : icu::Normalizer2::getNFDInstance(status);
    return U_SUCCESS(status) ? normalizer : nullptr;
}

} // namespace

CanonicalSpelling::CanonicalSpelling(const QString& text, Form form)
    : m_original(text)
    , m_normalized(form == Form::composed ? CanonicalText::nfc(text) : CanonicalText::nfd(text))
    , m_form(form)
    // A text already in its form comes back as itself, sharing its characters.
    , m_unchanged(m_normalized.constData() == m_original.constData() || m_normalized == m_original)
{
}

QList<CanonicalSpelling::Run> CanonicalSpelling::makeRuns() const
{
    // The closing run marks both sizes, so covering() can always read the run after the one a
    // range ends in.
    const Run end { m_original.size(), m_normalized.size(), false };
    // Most texts are already in their form: every position is its own counterpart.
    if (m_unchanged)
        return { { 0, 0, true }, end };
    // One respelled run over the whole text: the answer whenever the pieces do not line up with
    // the normal form.
    const QList<Run> whole { { 0, 0, false }, end };
    const icu::Normalizer2* normalizer = normalizerFor(m_form);
    if (!normalizer)
        return whole;
    // Below U+0300 nothing composes, below U+00C0 nothing decomposes.
    const char16_t plainBelow = m_form == Form::composed ? 0x300 : 0xC0;
    // Read in place: no copy of the text for ICU.
    const icu::UnicodeString source(false, reinterpret_cast<const UChar*>(m_original.utf16()), int32_t(m_original.size()));
    const int32_t length = source.length();
    const QStringView normalized(m_normalized);
    QList<Run> result;
    qsizetype normalizedAt = 0;
    int32_t start = 0;
    const ushort* units = m_original.utf16();
    while (start < length) {
        // Letters of the first blocks, before another such letter, stand for
        // themselves: no need to ask.
        if (units[start] < plainBelow && (start + 1 == length || units[start + 1] < plainBelow)) {
            // A plain unit must reappear as itself at the matching position, or the two texts
            // cannot be paired.
            if (normalizedAt >= normalized.size() || normalized[normalizedAt] != QChar(units[start]))
                return whole;
            // Neighbouring unchanged positions share one run; a new run starts only after a
            // respelled one.
            if (result.isEmpty() || !result.back().unchanged)
                result.append({ start, normalizedAt, true });
            ++normalizedAt;
            ++start;
            continue;
        }
        // A run ends before the next character that never joins what stands before it.
        int32_t next = start + U16_LENGTH(source.char32At(start));
        while (next < length && !normalizer->hasBoundaryBefore(source.char32At(next)))
            next += U16_LENGTH(source.char32At(next));
        const icu::UnicodeString piece = source.tempSubString(start, next - start);
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString normalizedPiece = normalizer->normalize(piece, status);
        if (U_FAILURE(status))
            return whole;
        // The runs must add up to the text's normal form; else the text is one run.
        const QStringView written(reinterpret_cast<const QChar*>(normalizedPiece.getBuffer()), normalizedPiece.length());
        if (normalized.mid(normalizedAt, written.size()) != written)
            return whole;
        const bool unchanged = normalizedPiece == piece;
        // An unchanged piece joins an unchanged run before it; each respelled piece is a run of
        // its own, so covering() widens a range only as far as that piece.
        if (!unchanged || result.isEmpty() || !result.back().unchanged)
            result.append({ start, normalizedAt, unchanged });
        normalizedAt += written.size();
        start = next;
    }
    // Normalised pieces that fall short of the normal form mean the pairing failed.
    if (normalizedAt != m_normalized.size())
        return whole;
    result.append(end);
    return result;
}

// Built once per object, on the first call, and kept in the mutable member.
const QList<CanonicalSpelling::Run>& CanonicalSpelling::runs() const
{
    if (!m_runs)
        m_runs = makeRuns();
    return *m_runs;
}

CanonicalSpelling::Span CanonicalSpelling::covering(const QList<Run>& runs, TextRange range)
{
    const auto runAt = [&](qsizetype position) {
        // The last run that starts at or before the position.
        const auto after = std::upper_bound(runs.cbegin(), runs.cend(), position,
            [](qsizetype p, const Run& run) { return p < run.normalized; });
        // Runs ascend in their normalized starts and the first starts at 0, so the binary search
        // finds the run holding the position; the closing run catches the text's end.
        return qsizetype(after - runs.cbegin()) - 1;
    };
    const qsizetype first = runAt(range.start);
    const Run& startRun = runs[first];
    Span span;
    // Inside an unchanged run, or at a run's start, a position maps by its offset; inside a
    // respelled run the start falls back to the run's start.
    if (startRun.unchanged || range.start == startRun.normalized) {
        span.normalized.start = range.start;
        span.original.start = startRun.original + (range.start - startRun.normalized);
    } else {
        span.normalized.start = startRun.normalized;
        span.original.start = startRun.original;
    }
    const qsizetype last = runAt(range.end);
    const Run& endRun = runs[last];
    if (endRun.unchanged || range.end == endRun.normalized) {
        span.normalized.end = range.end;
        span.original.end = endRun.original + (range.end - endRun.normalized);
    } else {
        // Inside a run that normalising respells: up to its end.
        const Run& nextRun = runs[last + 1];
        // A range within the text that ends inside a respelled run ends before the closing run, so
        // runs[last + 1] exists.
        span.normalized.end = nextRun.normalized;
        span.original.end = nextRun.original;
    }
    return span;
}

QString CanonicalSpelling::replacing(const QList<RangeReplacement>& replacements) const
{
    if (replacements.isEmpty())
        return m_original;
    if (m_unchanged)
        return withReplacements(m_original, replacements);
    const QList<Run>& runs = this->runs();
    QString result;
    result.reserve(m_original.size());
    qsizetype originalDone = 0;
    const qsizetype count = replacements.size();
    for (qsizetype i = 0; i < count;) {
        Span span = covering(runs, replacements[i].range);
        QString written;
        bool respelled = false; // the span holds more than one replacement alone
        qsizetype normalizedDone = span.normalized.start;
        const qsizetype first = i;
        // Replacements that meet one respelled sequence are written together.
        for (; i < count && (i == first || replacements[i].range.start < span.normalized.end); ++i) {
            const RangeReplacement& replacement = replacements[i];
            const Span more = covering(runs, replacement.range);
            span.normalized.end = std::max(span.normalized.end, more.normalized.end);
            span.original.end = std::max(span.original.end, more.original.end);
            // Normal-form text taken in before this replacement means the output mixes replacement
            // and surrounding text, so it is composed afterwards.
            respelled |= i != first || replacement.range.start > normalizedDone;
            written += QStringView(m_normalized).sliced(normalizedDone, replacement.range.start - normalizedDone);
            written += replacement.text;
            normalizedDone = replacement.range.end;
        }
        respelled |= span.normalized.end > normalizedDone;
        written += QStringView(m_normalized).sliced(normalizedDone, span.normalized.end - normalizedDone);
        // Original text between groups is copied as it came, untouched by normalisation.
        result += QStringView(m_original).sliced(originalDone, span.original.start - originalDone);
        result += respelled ? CanonicalText::nfc(written) : written;
        originalDone = span.original.end;
    }
    result += QStringView(m_original).sliced(originalDone);
    return result;
}

QString CanonicalSpelling::spelled(TextRange range) const
{
    if (m_unchanged)
        return m_original.mid(range.start, range.length());
    const Span span = covering(runs(), range);
    if (span.normalized == range)
        return m_original.mid(span.original.start, span.original.length());
    return CanonicalText::nfc(m_normalized.mid(range.start, range.length()));
}

std::function<QString(TextRange)> CanonicalSpelling::spelledFrom(qsizetype offset) const
{
    // The function holds this object by pointer, so it must not outlive it.
    return [this, offset](TextRange range) { return spelled({ range.start + offset, range.end + offset }); };
}
