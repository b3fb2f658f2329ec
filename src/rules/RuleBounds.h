// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tokens/DecodingError.h"
#include "tokens/TokenString.h"
#include "tokens/TransformError.h"

#include <QString>

#include <optional>

struct Transformer;

// What a rule list may hold, and what building one name may take. A recipe
// beyond the first three is refused whole; a name that grows past the last is
// refused for its file, and no longer built.
struct RuleBounds {
    // A stored rule list beyond the bounds; the message says which and how far.
    class Excess : public DecodingError {
    public:
        using DecodingError::DecodingError;
    };

    // Rules of one list. Hand-made lists hold tens; many replacements belong
    // in one lookup table. Every rule runs on every file and has a button.
    static constexpr qsizetype MAX_RULES = 1000;
    // UTF-16 units of any one text of a rule (a find text, a replacement with
    // its tokens' settings, a description, a lookup cell): far past a path of
    // 4,096 bytes, yet small to show, to keep and to insert into every name.
    static constexpr qsizetype MAX_TEXT_LENGTH = 16384;
    // Tokens (plain texts included) of one token text. A name of 255 bytes
    // has room for fewer than 256 tokens that give anything.
    static constexpr qsizetype MAX_TOKENS = 1000;
    // UTF-16 units of a new name, extension or path while the rules build it.
    // Four times what a path may hold in bytes, so a later rule may still cut
    // a long text back; a text beyond it can only be refused.
    static constexpr qsizetype MAX_BUILT_LENGTH = 16384;

    // Why a rule holds more than it may ("its prefixText holds 20000 tokens;
    // a text may hold at most 1000"); none when it is within the bounds.
    static std::optional<QString> excess(const Transformer& rule);
    // The same for one token text.
    static std::optional<QString> excess(const TokenString& text);
    // The same for a text of `length` UTF-16 units ("holds 16385 characters;
    // a text may hold at most 16384").
    static std::optional<QString> lengthExcess(qsizetype length);
    // The units of a token text that count against MAX_TEXT_LENGTH: its plain
    // texts and the texts around its tokens' values.
    static qsizetype textLength(const TokenString& text);

    // The failure of a file whose name grew past MAX_BUILT_LENGTH.
    static TransformError builtTooLong();
    // Throws builtTooLong() when `length` is past MAX_BUILT_LENGTH.
    static void checkBuilt(qsizetype length)
    {
        if (length > MAX_BUILT_LENGTH)
            throw builtTooLong();
    }
};
