#pragma once
// Text helpers for messages: what reaches a terminal or a JSON file is made safe here, and
// "did you mean" suggestions are picked here.
#include <string>
#include <string_view>
#include <vector>

namespace ts {

// One problem is one line: control characters (C0, DEL, C1) become "\n", "\r", "\t" or
// "\xNN", and bytes that are not UTF-8 become "\xNN", so no input can split a message,
// forge another line or send an escape sequence to the terminal.
std::string escapeControl(std::string_view text);

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view text);
// `text` with every byte that is not part of a well-formed UTF-8 sequence replaced by
// U+FFFD; returns `text` unchanged (and copies nothing) when it is valid.
std::string toValidUtf8(std::string_view text);

// Edit distance (insertions, deletions, substitutions; letters compared without case).
size_t editDistance(std::string_view a, std::string_view b);
// The candidate nearest to `word`, when it is near enough to be a likely typing slip;
// "" otherwise. An exact match is not a suggestion.
std::string nearestName(std::string_view word, const std::vector<std::string_view>& candidates);
// "; did you mean 'X'?" for the nearest candidate, or "".
std::string didYouMean(std::string_view word, const std::vector<std::string_view>& candidates);

}  // namespace ts
