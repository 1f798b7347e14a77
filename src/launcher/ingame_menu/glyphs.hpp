// The software renderer's 5 x 7 font: characters 32 to 95, rows top first, bit 4 the leftmost pixel.
// Characters without a shape of their own, and all outside the table, draw the replacement glyph.
#pragma once

#include <array>

#include "base/types.hpp"

using MenuGlyph = std::array<u8, 7>;

inline constexpr MenuGlyph kReplacementGlyph = {14, 17, 2, 4, 4, 0, 4};

inline constexpr std::array<MenuGlyph, 64> kMenuGlyphs = {{
    {0, 0, 0, 0, 0, 0, 0},         // space
    {4, 4, 4, 4, 4, 0, 4},         // !
    kReplacementGlyph,             // "
    {10, 31, 10, 10, 31, 10, 0},   // #
    kReplacementGlyph,             // $
    {17, 2, 4, 4, 8, 16, 17},      // %
    kReplacementGlyph,             // &
    {4, 4, 2, 0, 0, 0, 0},         // '
    {2, 4, 8, 8, 8, 4, 2},         // (
    {8, 4, 2, 2, 2, 4, 8},         // )
    kReplacementGlyph,             // *
    {0, 4, 4, 31, 4, 4, 0},        // +
    {0, 0, 0, 0, 6, 6, 4},         // ,
    {0, 0, 0, 31, 0, 0, 0},        // -
    {0, 0, 0, 0, 0, 6, 6},         // .
    {1, 2, 2, 4, 8, 8, 16},        // /
    {14, 17, 19, 21, 25, 17, 14},  // 0
    {4, 12, 4, 4, 4, 4, 14},       // 1
    {14, 17, 1, 2, 4, 8, 31},      // 2
    {30, 1, 1, 14, 1, 1, 30},      // 3
    {2, 6, 10, 18, 31, 2, 2},      // 4
    {31, 16, 16, 30, 1, 1, 30},    // 5
    {14, 16, 16, 30, 17, 17, 14},  // 6
    {31, 1, 2, 4, 8, 8, 8},        // 7
    {14, 17, 17, 14, 17, 17, 14},  // 8
    {14, 17, 17, 15, 1, 1, 14},    // 9
    {0, 4, 4, 0, 4, 4, 0},         // :
    kReplacementGlyph,             // ;
    {2, 4, 8, 16, 8, 4, 2},        // <
    {0, 0, 31, 0, 31, 0, 0},       // =
    {8, 4, 2, 1, 2, 4, 8},         // >
    {14, 17, 1, 2, 4, 0, 4},       // ?
    kReplacementGlyph,             // @
    {14, 17, 17, 31, 17, 17, 17},  // A
    {30, 17, 17, 30, 17, 17, 30},  // B
    {14, 17, 16, 16, 16, 17, 14},  // C
    {30, 17, 17, 17, 17, 17, 30},  // D
    {31, 16, 16, 30, 16, 16, 31},  // E
    {31, 16, 16, 30, 16, 16, 16},  // F
    {14, 17, 16, 23, 17, 17, 15},  // G
    {17, 17, 17, 31, 17, 17, 17},  // H
    {14, 4, 4, 4, 4, 4, 14},       // I
    {7, 2, 2, 2, 18, 18, 12},      // J
    {17, 18, 20, 24, 20, 18, 17},  // K
    {16, 16, 16, 16, 16, 16, 31},  // L
    {17, 27, 21, 21, 17, 17, 17},  // M
    {17, 25, 21, 19, 17, 17, 17},  // N
    {14, 17, 17, 17, 17, 17, 14},  // O
    {30, 17, 17, 30, 16, 16, 16},  // P
    {14, 17, 17, 17, 21, 18, 13},  // Q
    {30, 17, 17, 30, 20, 18, 17},  // R
    {15, 16, 16, 14, 1, 1, 30},    // S
    {31, 4, 4, 4, 4, 4, 4},        // T
    {17, 17, 17, 17, 17, 17, 14},  // U
    {17, 17, 17, 17, 17, 10, 4},   // V
    {17, 17, 17, 21, 21, 21, 10},  // W
    {17, 17, 10, 4, 10, 17, 17},   // X
    {17, 17, 10, 4, 4, 4, 4},      // Y
    {31, 1, 2, 4, 8, 16, 31},      // Z
    {14, 8, 8, 8, 8, 8, 14},       // [
    kReplacementGlyph,             // backslash
    {14, 2, 2, 2, 2, 2, 14},       // ]
    kReplacementGlyph,             // ^
    {0, 0, 0, 0, 0, 0, 31},        // _
}};

// The glyph a byte below 128 draws: lower case as upper case, anything outside the table the replacement.
inline const MenuGlyph& menu_glyph(u8 c) {
  if (c >= 'a' && c <= 'z') c = static_cast<u8>(c - 'a' + 'A');
  return c >= 32 && c <= 95 ? kMenuGlyphs[c - 32] : kReplacementGlyph;
}
