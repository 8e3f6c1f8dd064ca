#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The text layout's cost grows with the square of an element's nesting and
// of a word's length, on the window's thread. The view lays out a piece of
// the page in a capped form that bounds both, whatever a project holds; the
// page itself, its copy and its find are not capped. An ordinary page
// passes unchanged.

// Elements nested deeper than this lose their tags; their text stays, in
// the formatting of the depth kept.
inline constexpr std::size_t deepest_laid_out_nesting = 40;
// A run of text without white space or a line break is cut after this many
// characters; an ellipsis stands for the rest.
inline constexpr std::size_t longest_laid_out_word = 2000;

// The piece's HTML (UTF-8) with both caps applied.
std::string capped_for_layout(std::string_view html);
