#include "launcher/screens/widgets/reading_choice.hpp"

#include <algorithm>
#include <cfloat>

namespace {

// Two items side by side: their heights overlap by more than a pixel.
bool same_row(const ReadingRect& a, const ReadingRect& b) { return std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > 1.0f; }
bool below(const ReadingRect& r, const ReadingRect& from) { return !same_row(r, from) && r.y0 >= from.y0; }
bool above(const ReadingRect& r, const ReadingRect& from) { return !same_row(r, from) && r.y1 <= from.y1; }
float x_overlap(const ReadingRect& a, const ReadingRect& b) { return std::min(a.x1, b.x1) - std::max(a.x0, b.x0); }

class Page {
 public:
  Page(std::span<const ReadingItem> items, std::size_t from) : items_(items), from_(from) {}

  bool candidate(std::size_t i) const { return i != from_ && items_[i].reachable; }
  u32 column(std::size_t i) const { return items_[i].column; }
  const ReadingRect& rect(std::size_t i) const { return items_[i].rect; }
  std::size_t size() const { return items_.size(); }

  // The first item of the row that `i` starts or lies on, within its column.
  std::size_t row_start(std::size_t i) const {
    std::size_t start = i;
    const u32 col = column(i);
    for (std::size_t k = i; k-- > 0;) {
      if (!candidate(k) || column(k) != col) continue;
      if (!same_row(rect(k), rect(i))) break;
      start = k;
    }
    return start;
  }

  // Where the row `from` lies on holds several controls of its column: the item of `to`'s row, in
  // `to`'s column, most under (or over) `from`; else `to`.
  std::size_t under(std::size_t to) const {
    const u32 col = column(from_);
    const ReadingRect& at = rect(from_);
    int beside = 0;
    for (std::size_t k = 0; k < size(); ++k)
      if (candidate(k) && column(k) == col && same_row(rect(k), at)) ++beside;
    if (beside == 0) return to;
    std::size_t best = to;
    float most = 0.0f;
    for (std::size_t k = 0; k < size(); ++k) {
      if (!candidate(k) || column(k) != column(to) || !same_row(rect(k), rect(to))) continue;
      if (const float o = x_overlap(rect(k), at); o > most) {
        most = o;
        best = k;
      }
    }
    return best;
  }

  // The item a person sees straight below (or above) the item moved from, where the move leaves its column
  // or starts outside every column: in the nearest row that way among the items that lie under (or over)
  // it, those of the columns whose region spans it and those outside every column that do themselves
  // (where none do, among those outside every column, a header's buttons, and then among all), the item
  // that overlaps it most, else the nearest beside.
  std::size_t straight(bool down) const {
    const ReadingRect& at = rect(from_);
    const ReadingRect& span = column(from_) != 0 ? items_[from_].column_rect : at;
    const auto ahead = [&](std::size_t k) {
      return candidate(k) && column(k) != column(from_) && (down ? below(rect(k), at) : above(rect(k), at));
    };
    enum Among { kSpanning, kOutsideColumns, kAll };
    const auto among = [&](std::size_t k, Among which) {
      if (!ahead(k)) return false;
      if (which == kOutsideColumns) return column(k) == 0;
      return which == kAll || x_overlap(column(k) != 0 ? items_[k].column_rect : rect(k), span) > 0.0f;
    };
    for (const Among which : {kSpanning, kOutsideColumns, kAll}) {
      std::size_t nearest = kReadingNowhere;
      for (std::size_t k = 0; k < size(); ++k) {
        if (!among(k, which)) continue;
        if (nearest == kReadingNowhere || (down ? rect(k).y0 < rect(nearest).y0 : rect(k).y1 > rect(nearest).y1))
          nearest = k;
      }
      if (nearest == kReadingNowhere) continue;
      std::size_t best = kReadingNowhere;
      float most = 0.0f, closest = FLT_MAX;
      for (std::size_t k = 0; k < size(); ++k) {
        if (!among(k, which) || !same_row(rect(k), rect(nearest))) continue;
        const float o = x_overlap(rect(k), at);
        if (o > most) {
          most = o;
          best = k;
        } else if (most <= 0.0f && -o < closest) {
          closest = -o;
          best = k;
        }
      }
      return best;
    }
    return kReadingNowhere;
  }

  std::size_t down() const {
    const u32 col = column(from_);
    const ReadingRect& at = rect(from_);
    for (std::size_t k = from_ + 1; k < size(); ++k)
      if (candidate(k) && (col == 0 || column(k) == col) && below(rect(k), at))
        return col != 0 ? under(k) : column(k) != 0 ? straight(true) : k;
    // The column's end: on to the next item Tab reaches outside it.
    if (col != 0)
      for (std::size_t k = from_ + 1; k < size(); ++k)
        if (candidate(k) && column(k) != col) return row_start(k);
    return kReadingNowhere;
  }

  std::size_t up() const {
    const u32 col = column(from_);
    const ReadingRect& at = rect(from_);
    for (std::size_t k = from_; k-- > 0;)
      if (candidate(k) && (col == 0 || column(k) == col) && above(rect(k), at))
        return col != 0 ? under(row_start(k)) : column(k) != 0 ? straight(false) : row_start(k);
    // The column's top: to what lies over it.
    return col != 0 ? straight(false) : kReadingNowhere;
  }

  std::size_t sideways(bool right) const {
    const ReadingRect& at = rect(from_);
    std::size_t best = kReadingNowhere;
    float nearest = FLT_MAX;
    for (std::size_t k = 0; k < size(); ++k) {
      if (!candidate(k)) continue;
      const ReadingRect& r = rect(k);
      if (!same_row(r, at)) continue;
      const float gap = right ? r.x0 - at.x1 : at.x0 - r.x1;
      if (gap < -1.0f || gap >= nearest) continue;
      nearest = gap;
      best = k;
    }
    if (best != kReadingNowhere) return best;
    // Nothing further on the row: the nearest item of the neighbouring column that way.
    const u32 col = column(from_);
    if (col == 0) return kReadingNowhere;
    const ReadingRect& mine = items_[from_].column_rect;
    float best_gap = FLT_MAX, best_dy = FLT_MAX;
    for (std::size_t k = 0; k < size(); ++k) {
      if (!candidate(k) || column(k) == 0 || column(k) == col) continue;
      const ReadingRect& theirs = items_[k].column_rect;
      const float gap = right ? theirs.x0 - mine.x1 : mine.x0 - theirs.x1;
      if (gap < -1.0f) continue;
      const ReadingRect& r = rect(k);
      const float dy = std::max({0.0f, r.y0 - at.y1, at.y0 - r.y1});
      if (gap < best_gap - 1.0f || (gap <= best_gap + 1.0f && dy < best_dy)) {
        best_gap = std::min(gap, best_gap);
        best_dy = dy;
        best = k;
      }
    }
    return best;
  }

 private:
  std::span<const ReadingItem> items_;
  std::size_t from_;
};

}  // namespace

std::size_t reading_order_next(std::span<const ReadingItem> items, std::size_t from, ReadingMove move) {
  if (from >= items.size()) return kReadingNowhere;
  const Page page(items, from);
  switch (move) {
    case ReadingMove::kUp: return page.up();
    case ReadingMove::kDown: return page.down();
    case ReadingMove::kLeft: return page.sideways(false);
    case ReadingMove::kRight: return page.sideways(true);
  }
  return kReadingNowhere;
}
