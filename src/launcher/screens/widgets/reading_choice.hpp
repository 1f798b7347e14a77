// Where Up, Down, Left or Right goes on a page read in order (reading_order.hpp), chosen over the
// items' rectangles alone: the items in the order the page drew them, each with the column it lies in.
#pragma once

#include <cstddef>
#include <span>

#include "base/types.hpp"

// A rectangle on the screen: min x, min y, max x, max y.
struct ReadingRect {
  float x0, y0, x1, y1;
};

struct ReadingItem {
  ReadingRect rect;
  u32 column;               // the column region round the item; 0 for the page itself
  ReadingRect column_rect;  // that region's rectangle
  bool reachable;           // a move from the item moved from may land on it
};

enum class ReadingMove { kUp, kDown, kLeft, kRight };

inline constexpr std::size_t kReadingNowhere = static_cast<std::size_t>(-1);

// The item a move from `items[from]` lands on, or kReadingNowhere when there is nothing that way.
std::size_t reading_order_next(std::span<const ReadingItem> items, std::size_t from, ReadingMove move);
