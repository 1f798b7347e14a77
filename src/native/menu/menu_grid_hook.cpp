// The channel grid's hook sites in the menu's channel-select code: answers to its questions about
// places, a few registers rewritten, single instructions stepped over, and calls of the menu's own
// functions (page refresh, place reload, arrow state) that come back to the page function's entry.
#include <algorithm>
#include <climits>
#include <cstring>

#include "base/big_endian.hpp"
#include "ios/fs/wii_side_files.hpp"
#include "native/menu/menu_grid.hpp"
#include "runtime/memory.hpp"
#include "runtime/native_hooks.hpp"

namespace sablon::menu {
namespace {

// Hook sites.
constexpr u32 kInvalidate = 0x81337C64;
constexpr u32 kLoadRecord = 0x813395B4;
// Five instructions past kLoadRecord (0x14 bytes), matching the five steps and five cycles that
// wii_menu_grid_entry stands in for.
constexpr u32 kLoadRecordResume = 0x813395C8;
constexpr u32 kPageFunction = 0x813AAA38;
constexpr u32 kFlipEnd = 0x813AC948;
constexpr u32 kPlaceOfPosition = 0x813ACE78;
constexpr u32 kReturnZero = 0x813AD39C;
constexpr u32 kPlaceVisible = 0x813AD55C;
constexpr u32 kPlaceShown = 0x813AD69C;
constexpr u32 kQuiet = 0x813AD8B8;
constexpr u32 kFlipRequest = 0x813AD8E0;
constexpr u32 kChannelChosen = 0x813ADA94;
constexpr u32 kPlacePane = 0x813ADE6C;
constexpr u32 kSelectionPaneA = 0x813ADF18;
constexpr u32 kSelectionPaneB = 0x813ADF48;
constexpr u32 kPanePosition = 0x813AE99C;
constexpr u32 kLayoutQuery = 0x813B01B8;
constexpr u32 kArrowPage = 0x813B069C;
constexpr u32 kArrowPages = 0x813B06E4;
constexpr u32 kArrowIndex = 0x813B06E8;
constexpr u32 kScrollPage = 0x813AC4A4;
constexpr u32 kScrollPages = 0x813AC4E4;
constexpr u32 kScrollIndex = 0x813AC4E8;
constexpr u32 kScrollSceneR0 = 0x813AC630;
constexpr u32 kScrollSceneR5 = 0x813AC674;
constexpr u32 kScrollLast = 0x813AC688;
constexpr u32 kScrollFirst = 0x813AC63C;

// The menu's functions the grid calls.
constexpr u32 kLayoutOf = 0x8140B138;
constexpr u32 kArrowState = 0x8139CE28;
constexpr u32 kScenePrepare = 0x813AC9D0;
// The same address as the hook site kFlipEnd, so the grid's own calls of this function pass
// through that case of site() too.
constexpr u32 kSceneShow = 0x813AC948;
constexpr u32 kObjectDetach = 0x81512270;
constexpr u32 kObjectRelease = 0x813ACBB8;
constexpr u32 kEntryRelease = 0x8133CCC4;
constexpr u32 kPlaceLoad = 0x8133955C;
constexpr u32 kPlaceFinish = 0x813ACAE0;
constexpr u32 kPageSettle = 0x813ABCC4;

constexpr u32 kLayoutHolder = 0x8108906C;
constexpr u32 kLoadingCount = 0x81698690;
constexpr u32 kLoadingFlagged = 0x81698694;

// Page, object and manager fields.
constexpr u32 kPageObjectsHead = 88;
constexpr u32 kPageScene = 104;
constexpr u32 kPagePanes = 124;
constexpr u32 kPageSecondaryA = 132;
constexpr u32 kPageSecondaryB = 156;
constexpr u32 kPageNumber = 200;
constexpr u32 kPageMode = 204;
constexpr u32 kPageHasPrevious = 256;
constexpr u32 kPageHasNext = 257;
constexpr u32 kPageFooterHolder = 308;
constexpr u32 kPageLink = 96;
constexpr u32 kChannelMode = 4;
constexpr u32 kObjectState = 24;
constexpr u32 kObjectPage = 28;
constexpr u32 kObjectIndex = 32;
constexpr u32 kObjectPicture = 40;
constexpr u32 kObjectBusy = 236;
// Offsets in a channel object of pointers to holders; the pane is read at kHolderPane of each
// holder.
constexpr u32 kObjectHolders[] = {48, 56, 64, 72, 96};
constexpr u32 kManagerPlaces = 12;
// Stride of the manager's place table; the kPlace offsets below count from the start of one such
// entry.
constexpr u32 kPlaceBytes = 112;
constexpr u32 kPlaceFlag = 24;
constexpr u32 kPlaceRecord = 56;
constexpr u32 kPlaceEntryObject = 72;
constexpr u32 kPlaceState = 76;
constexpr u32 kManagerReload = 7040;
constexpr u32 kLayoutButtons = 88;
constexpr u32 kLayoutChild = 112;
constexpr u32 kHolderPane = 20;
constexpr u32 kDayHolder = 3364;
constexpr u32 kMaxObjects = 49;
// One fewer than the 48 native places, so the wanted positions can never claim every place at
// once.
constexpr u32 kMaxCandidates = 47;
// First byte of a place's record; choose_reload never gives such a place to another position.
constexpr u8 kRecordFixed = 1;

// The four CR0 bits at the top of the PowerPC condition register, as set_cr0 writes them.
constexpr u32 kCrLess = 0x80000000, kCrGreater = 0x40000000, kCrEqual = 0x20000000, kCrSummary = 0x10000000;

constexpr char kPageSaveFailed[] = "Channel page could not be saved; native saves are unchanged.";

// Gives 0 for an address with fewer than four readable bytes, so chains of pointers can be
// followed without a test at each link. Callers therefore treat 0 as "none".
u32 word(CPUState* cpu, u32 address) {
  u32 available = 0;
  const u8* p = gcn_mem_resolve(cpu, address, &available);
  return p != nullptr && available >= 4 ? load_be32(p) : 0;
}
u8 byte(CPUState* cpu, u32 address) {
  u32 available = 0;
  const u8* p = gcn_mem_resolve(cpu, address, &available);
  return p != nullptr && available >= 1 ? *p : 0;
}
bool readable(CPUState* cpu, u32 address, u32 length) {
  u32 available = 0;
  return gcn_mem_resolve(cpu, address, &available) != nullptr && available >= length;
}
void put8(CPUState* cpu, u32 address, u8 v) {
  if (readable(cpu, address, 1)) mem_write8_legacy(cpu, address, v);
}
void put32(CPUState* cpu, u32 address, u32 v) {
  if (readable(cpu, address, 4)) mem_write32_legacy(cpu, address, v);
}

// Answers the hooked guest function without running it: the value goes in r3, the return register,
// and execution goes on at the caller. Valid at a function's entry, while lr still holds the
// return address.
u32 give(CPUState* cpu, u32 value) {
  cpu->gpr[3] = value;
  cpu->pc = cpu->lr;
  cpu->cycles += 1;
  return 1;
}
// Goes on after the hooked instruction, for sites where the caller has already put that
// instruction's result in the registers.
u32 step_over(CPUState* cpu, u32 pc) {
  cpu->pc = pc + 4;
  cpu->cycles += 1;
  return 1;
}

// Starts a guest function whose return lands on the page function's entry, where
// wii_menu_grid_entry finds the chain active and continues at state `next`. Being asynchronous, it
// must be the last thing its caller does: the result is in r3 when that state runs.
u32 call(CPUState* cpu, u32 function, u32 a, u32 b, u32 c, u32 next) {
  GridState& g = grid_state();
  // Registers are saved by the first call of a chain alone. Later calls run with lr already
  // pointing at kPageFunction, and saving that would lose the way back to the menu.
  if (!g.active) {
    g.active = 1;
    g.saved_lr = cpu->lr;
    g.saved_r1 = cpu->gpr[1];
    g.saved_r3 = cpu->gpr[3];
  }
  g.state = next;
  cpu->gpr[3] = a, cpu->gpr[4] = b, cpu->gpr[5] = c;
  cpu->lr = kPageFunction;
  cpu->pc = function;
  cpu->cycles += 1;
  return 1;
}

bool mod_on() { return grid_mod_on(); }
// True for states 0 to 3 as well as the range given: with 12 and 13, state 2 passes and state 8
// does not.
bool page_state_in(u32 low, u32 high) {
  const u32 s = grid_read32(grid_state().page + kPageState);
  return (s >= low && s <= high) || s <= 3;
}
// Positions on one grid page: 4 columns give 12, 8 columns give 24.
u32 size() { return kGridRows * grid_state().columns; }

// Remembers the position to reopen at. An unchanged position returns early, so the file is not
// rewritten for it. The value in memory changes even when the file may not be written or the write
// fails.
void store_position(u32 position) {
  ChannelLibrary& l = channel_library();
  if (l.capacity <= kWiiMenuNativePlaces || position >= l.capacity || position == l.stored_position) return;
  l.stored_position = position;
  if (l.catalog_built && l.persist && !wii_fs_menu_library_write(l.fs, l.ids.data(), l.stored_position)) {
    // The text is shorter than the buffer, and strncpy fills the remainder with zeros, so the
    // result is terminated.
    std::strncpy(l.error, kPageSaveFailed, sizeof l.error - 1);
  }
}

// Place 13, for example, is at manager + 12 + 112 * 13 = manager + 1468.
u32 place_entry(u32 place) { return channel_library().manager + kManagerPlaces + kPlaceBytes * place; }

// Keeps a footer pane's placement from the first time it is seen. A pane already listed is
// skipped, so a later layout refresh does not replace those values with ones the grid has since
// changed.
void record_footer(CPUState* cpu, u32 pane, FooterKind kind) {
  GridState& g = grid_state();
  if (pane == 0 || !readable(cpu, pane, 212) || g.footer_count >= kGridFooters) return;
  for (u32 i = 0; i < g.footer_count; ++i) {
    if (g.footer[i].pane == pane) return;
  }
  g.footer[g.footer_count++] = {pane,
                                grid_readf(pane + kPaneTranslateX),
                                grid_readf(pane + kPaneTranslateY),
                                grid_readf(pane + kPaneScaleX),
                                grid_readf(pane + kPaneScaleY),
                                grid_readf(pane + 160),
                                kind};
}

// Ends a page refresh. Returning 0 lets the page function run from its entry with the lr and r3 it
// was first called with, as if the chain had not come between.
u32 finish(CPUState* cpu) {
  GridState& g = grid_state();
  cpu->lr = g.saved_lr;
  cpu->gpr[3] = g.saved_r3;
  g.active = 0;
  // The menu's own previous and next flags follow the grid's pages, not the four native ones.
  put8(cpu, g.page + kPageHasPrevious, g.page_index != 0);
  put8(cpu, g.page + kPageHasNext, g.page_index + 1 < g.pages);
  g.scene_changed = 0;
  g.layout_dirty = 0;
  // The grid may have been switched off while the chain was under way, since continuations run
  // before the mod_on test. The tiles then get their native placement back here.
  const bool off =
      !(grid_settings().enabled && grid_settings().fit) && channel_library().capacity == kWiiMenuNativePlaces;
  if (off && grid_live_for(cpu)) grid_restore();
  return 0;
}

// Ends a step of a place reload. Unlike finish, it leaves scene_changed and layout_dirty standing,
// so a refresh that is still due is made by a later main_step.
u32 done(CPUState* cpu) {
  GridState& g = grid_state();
  cpu->lr = g.saved_lr;
  cpu->gpr[3] = g.page;
  g.active = 0;
  return 0;
}

// Runs the next step once a called guest function has returned. A refresh goes 10, 11, 12, 13, 1,
// 3, 4, 5, 6, and enters at 1 when the scenes are prepared or at 3 when just the layout is stale.
// A reload goes 20, 21, 25, 22, then, after a wait in main_step, 23 and 24.
u32 continuation(CPUState* cpu) {
  GridState& g = grid_state();
  ChannelLibrary& l = channel_library();
  const u32 page = g.page;
  switch (g.state) {
    case 0:
    case 1:
    case 2: return call(cpu, kLayoutOf, word(cpu, kLayoutHolder), 5, 0, 3);
    case 3: {
      // r3 is the result of the kLayoutOf call that led here; without a layout there is no footer
      // or arrow to update.
      const u32 layout = cpu->gpr[3];
      if (layout == 0) return finish(cpu);
      const u32 buttons = word(cpu, word(cpu, layout + kLayoutButtons) + kHolderPane);
      record_footer(cpu, grid_find_pane(buttons, "N_BtnL"), FooterKind::kButtonLeft);
      record_footer(cpu, grid_find_pane(buttons, "N_BtnR"), FooterKind::kButtonRight);
      record_footer(cpu, grid_find_pane(buttons, "N_ArwL"), FooterKind::kArrow);
      record_footer(cpu, grid_find_pane(buttons, "N_ArwR"), FooterKind::kArrow);
      record_footer(cpu, word(cpu, word(cpu, layout + kLayoutChild) + kHolderPane), FooterKind::kLayoutChild);
      const u32 footer = word(cpu, word(cpu, page + kPageFooterHolder) + kHolderPane);
      record_footer(cpu, grid_find_pane(footer, "N_WiiMenu"), FooterKind::kWiiMenu);
      // Kept in the state because r3 is overwritten by the first arrow call, and state 4 needs the
      // same layout for the second.
      g.layout = layout;
      return call(cpu, kArrowState, layout, 1, g.page_index != 0, 4);
    }
    case 4: return call(cpu, kArrowState, g.layout, 0, g.page_index + 1 < g.pages, 5);
    case 5: return call(cpu, kLayoutOf, word(cpu, kLayoutHolder), 4, 0, 6);
    case 6: {
      const u32 holder = word(cpu, cpu->gpr[3] + kDayHolder);
      record_footer(cpu, grid_find_pane(word(cpu, holder + kHolderPane), "T_Day_b"), FooterKind::kDay);
      const u32 background = grid_find_pane(word(cpu, holder + kHolderPane), "TopBack_b");
      // A different pane makes the picture captured from the old one stale.
      if (background != g.background) g.background_valid = 0;
      g.background = background;
      return finish(cpu);
    }
    case 10:
    case 11:
    // main_step prepared scene 0 before state 10, so states 10, 11 and 12 prepare scenes 1, 2 and
    // 3.
    case 12: return call(cpu, kScenePrepare, page, g.state - 9, 0, g.state + 1);
    // Marked once all four scenes are prepared, so later refreshes go straight to the show or
    // layout step.
    case 13: g.scene_applied = 1; return call(cpu, kSceneShow, page, g.scene_index, 0, 1);
    case 20: return call(cpu, kObjectRelease, page, l.load_object, 0, 21);
    case 21: {
      const u32 entry = place_entry(l.load_place);
      // The counters are stepped down for the place being emptied, and never below 0. The flag
      // byte must be read here, before state 25 clears the entry.
      if (const u32 n = word(cpu, kLoadingCount)) put32(cpu, kLoadingCount, n - 1);
      if (byte(cpu, entry + kPlaceFlag) != 0) {
        if (const u32 n = word(cpu, kLoadingFlagged)) put32(cpu, kLoadingFlagged, n - 1);
      }
      // With no object to release, the chain falls straight into the clearing step.
      if (const u32 object = word(cpu, entry + kPlaceEntryObject)) return call(cpu, kEntryRelease, object, 1, 0, 25);
      [[fallthrough]];
    }
    case 25: {
      const u32 entry = place_entry(l.load_place);
      for (u32 k = 0; k < kPlaceBytes; k += 4) put32(cpu, entry + k, 0);
      // Set before the call, because the kLoadRecord hook supplies the library's record only while
      // this is 1. Without it the loader would go on with the record it reads itself.
      l.loading = 1;
      return call(cpu, kPlaceLoad, l.manager, l.load_place / kGridRowPanes, l.load_place % kGridRowPanes, 22);
    }
    case 22:
      // The place now counts as holding the position, but pending stays 1 until main_step sees the
      // entry reach state 2 and states 23 and 24 have run.
      l.loading = 0;
      l.mapping[l.load_place] = static_cast<s32>(l.load_position);
      return done(cpu);
    case 23: return call(cpu, kPageSettle, page, 0, 0, 24);
    case 24:
      l.pending = 0;
      // Has main_step show the scene again, now with the reloaded channel.
      g.scene_changed = 1;
      return done(cpu);
    default: return finish(cpu);
  }
}

// Picks a native place for each wanted position that no place holds, and starts one reload.
u32 choose_reload(CPUState* cpu) {
  GridState& g = grid_state();
  ChannelLibrary& l = channel_library();
  const u32 n = size();
  // The window is the page before, the current page and two after. With n = 12 and first = 48 it
  // runs from 36 up to 84, cut at 0 and at the capacity.
  const u32 low = g.first >= n ? g.first - n : 0;
  const u32 last = std::min(l.capacity, g.first + 3 * n);
  u32 candidates[kMaxCandidates];
  u32 count = 0;
  auto listed = [&](s32 p) {
    return p >= 0 && std::find(candidates, candidates + count, static_cast<u32>(p)) != candidates + count;
  };
  auto add = [&](u32 p) {
    if (count < kMaxCandidates && !listed(static_cast<s32>(p))) candidates[count++] = p;
  };
  // Order is priority: visible positions first, then forward from the current page, then backward
  // from it. When the list fills at 47, the farthest earlier positions are the ones left out.
  for (u32 p = low; p < last; ++p) {
    if (grid_visible(p, true)) add(p);
  }
  for (u32 p = g.first; p < last; ++p) add(p);
  for (u32 p = g.first; p-- > low;) add(p);

  for (u32 c = 0; c < count; ++c) {
    const u32 p = candidates[c];
    if (grid_place_of(p) >= 0) continue;  // a native place holds it already
    s32 best = -1;
    u32 best_score = 0;
    for (u32 m = 0; m < kWiiMenuNativePlaces; ++m) {
      const s32 held = l.mapping[m];
      // A place whose channel is itself wanted or visible is not taken, or two positions could
      // keep evicting each other.
      if (listed(held) || (held >= 0 && grid_visible(static_cast<u32>(held), true))) continue;
      const u32 entry = place_entry(m);
      // Entries in any state but 2 are left alone, as are places whose object is not in state 3 or
      // is busy; the latter is tested just below.
      if (byte(cpu, entry + kPlaceRecord) == kRecordFixed || word(cpu, entry + kPlaceState) != 2) continue;
      const u32 object = grid_object_for(m);
      if (object != 0 && (word(cpu, object + kObjectState) != 3 || word(cpu, object + kObjectBusy) > 1)) continue;
      // Distance from the current page's first position; a place that holds nothing ranks highest.
      // With first = 48, a place holding 10 scores 38 and one holding 60 scores 12, so the first
      // is reused. Ties keep the lower place.
      const u32 score = held < 0
                            ? UINT_MAX
                            : static_cast<u32>(held > static_cast<s32>(g.first) ? held - static_cast<s32>(g.first)
                                                                                : static_cast<s32>(g.first) - held);
      if (best < 0 || score > best_score) {
        best = static_cast<s32>(m);
        best_score = score;
      }
    }
    // The tests on a place do not depend on the candidate, so when none passes for this one, none
    // would for the rest. A later page step tries again.
    if (best < 0) return 0;
    const u32 m = static_cast<u32>(best);
    u8 current[kWiiMenuChannelRecordBytes] = {};
    const u32 entry = place_entry(m);
    for (u32 k = 0; k < kWiiMenuChannelRecordBytes; ++k) current[k] = byte(cpu, entry + kPlaceRecord + k);
    // When the place already holds an identical record, nothing needs loading: it is just
    // remapped, and the search goes on to the next candidate.
    if (std::memcmp(current, l.slots[p].data(), kWiiMenuChannelRecordBytes) == 0) {
      l.mapping[m] = static_cast<s32>(p);
      continue;
    }
    l.load_position = p;
    l.pending = 1;
    l.load_place = m;
    l.load_object = grid_object_for(m);
    // Holds no position until state 22 records the new one.
    l.mapping[m] = -1;
    // A live channel object is first unlinked from the page's object list, then released in state
    // 20.
    if (l.load_object != 0) return call(cpu, kObjectDetach, g.page + kPageObjectsHead, l.load_object, 0, 20);
    // No object to detach: this aims pc at the page function's own entry, where the unchanged r1
    // makes the hook resume at state 21 without running a guest function.
    call(cpu, kPageFunction, g.page, 0, 0, 21);
    return 1;
  }
  return 0;
}

// Rebuilds the list of panes that belong to the channels rather than to the tiles, and points each
// channel object at the tile now showing it. It runs on each page step that starts no call.
void collect_secondary(CPUState* cpu) {
  GridState& g = grid_state();
  g.secondary_count = 0;
  const float page_aspect = grid_readf(g.page + kPageAspect);
  auto add = [&](u32 pane, bool check) {
    // With `check`, unreadable and repeated panes are dropped as well as null ones.
    if (pane == 0 || g.secondary_count >= kGridSecondaryPanes) return;
    if (check) {
      if (!readable(cpu, pane, 212)) return;
      for (u32 i = 0; i < g.secondary_count; ++i) {
        if (g.secondary[i].pane == pane) return;
      }
    }
    g.secondary[g.secondary_count++] = {pane, page_aspect, 1.0f};
  };
  // The low half of this word is the offset of the list link inside an object; the next pointer is
  // 4 bytes into that link.
  const u32 link = word(cpu, g.page + kPageLink) & 0xFFFF;
  u32 object = word(cpu, g.page + kPageObjectsHead);
  // The count bounds the walk, so a damaged or circular list still ends.
  for (u32 k = 0; k < kMaxObjects && object != 0; ++k, object = word(cpu, object + link + 4)) {
    const u32 page = word(cpu, object + kObjectPage), index = word(cpu, object + kObjectIndex);
    if (page >= 4 || index > 11) continue;
    const u32 tile = grid_pane_showing(grid_position_of(page * kGridRowPanes + index));
    // A channel without a tile is given the empty picture instead of keeping a pane that now shows
    // another channel.
    put32(cpu, object + kObjectPicture, tile != 0 ? tile : g.empty_picture);
    for (u32 holder : kObjectHolders) add(word(cpu, word(cpu, object + holder) + kHolderPane), true);
  }
  for (u32 holder : {kPageSecondaryA, kPageSecondaryB}) add(word(cpu, word(cpu, g.page + holder) + kHolderPane), false);
}

// The work done on entry to the page function. It returns 1 when it has started a guest call and 0
// to let the page function run; at most one chain starts per entry.
u32 main_step(CPUState* cpu) {
  GridState& g = grid_state();
  ChannelLibrary& l = channel_library();
  const u32 page = cpu->gpr[3];
  // An entry with a chain still active is a nested one, with a different stack pointer, and is
  // left to the menu.
  if (g.active || word(cpu, page) != kChannelPageClass) return 0;
  if (!(grid_live_for(cpu) && g.page == page)) {
    if (word(cpu, page + kPageMode) != kChannelMode || word(cpu, page + kPageScene) == 0 ||
        word(cpu, page + kPagePanes) == 0) {
      return 0;
    }
    if (l.pending && !l.loading) l.pending = 0;
    library_catalog(cpu);
    // Worked out before the reset and stored after it. The saved library position wins once the
    // catalog is built, then the last chosen channel; failing both, the native page number times
    // 12.
    u32 anchor = word(cpu, page + kPageNumber) * kGridRowPanes;
    if (l.catalog_built) {
      anchor = l.stored_position;
    } else if (grid_settings().return_anchor_valid && grid_settings().return_anchor >= 0 &&
               static_cast<u32>(grid_settings().return_anchor) < l.capacity) {
      anchor = static_cast<u32>(grid_settings().return_anchor);
    }
    wii_menu_grid_reset();
    g.anchor = anchor;
    grid_scan(cpu, page);
    if (!g.live) return 0;
  }
  library_catalog(cpu);
  grid_geometry();
  grid_map_slots();

  if (l.pending) {
    if (l.loading || g.active) return 0;
    // The load goes on in the menu after kPlaceLoad returns, so the page is polled until the
    // cleared entry reaches state 2. No other reload or refresh begins meanwhile.
    if (word(cpu, place_entry(l.load_place) + kPlaceState) != 2) return 0;
    return call(cpu, kPlaceFinish, page, l.load_place / kGridRowPanes, l.load_place % kGridRowPanes, 23);
  }
  if (l.catalog_built && page_state_in(12, 13)) {
    if (const u32 started = choose_reload(cpu)) return started;
  }
  const u32 state = grid_read32(page + kPageState);
  if ((state == 1 || state == 3) && (g.scene_changed || g.layout_dirty)) {
    if (g.scene_changed) {
      if (g.scene_applied) {
        // The page's number is brought in line with the scene before that scene is shown.
        put32(cpu, page + kPageNumber, g.scene_index);
        return call(cpu, kSceneShow, page, g.scene_index, 0, 1);
      }
      return call(cpu, kScenePrepare, page, 0, 0, 10);
    }
    // Here just the layout is stale, so the chain enters at the layout step and leaves the scene
    // as it is.
    if (g.scene_applied) return call(cpu, kLayoutOf, word(cpu, kLayoutHolder), 5, 0, 3);
    return call(cpu, kScenePrepare, page, 0, 0, 10);
  }
  collect_secondary(cpu);
  return 0;
}

// Mimics a PowerPC compare: it replaces the CR0 field alone and copies XER's summary overflow bit
// into it.
void set_cr0(CPUState* cpu, u32 field) {
  if (cpu->xer & 0x80000000) field |= kCrSummary;
  cpu->cr = (cpu->cr & 0x0FFFFFFF) | field;
}

// Reads the native page and index the menu passed in r4 and r5: 2 and 5 mean place 29. Gives -1
// for values outside 4 pages of 12, or when the place holds no position.
s32 place_asked(CPUState* cpu) {
  const u32 r4 = cpu->gpr[4], r5 = cpu->gpr[5];
  if (r4 > 3 || r5 > 11) return -1;
  return grid_position_of(r4 * kGridRowPanes + r5);
}

u32 site(CPUState* cpu, u32 pc) {
  GridState& g = grid_state();
  ChannelLibrary& l = channel_library();
  // True where the site's r3 is the grid's page. Sites inside a function body test r4, r30 or r31
  // instead.
  const bool page = cpu->gpr[3] == g.page;
  switch (pc) {
    case kFlipEnd:
      // The grid's own calls of this address are begun in page states 1 and 3, so the scrolling
      // and state tests pick out the end of a flip.
      if (!page || !g.scrolling ||
          !(grid_read32(g.page + kPageState) == 12 || grid_read32(g.page + kPageState) == 13)) {
        return 0;
      }
      g.page_index = g.target_page;
      g.scene_index = g.target_scene_index;
      g.anchor = g.target_page * size();
      store_position(g.anchor);
      g.scrolling = 0;
      g.layout_dirty = 1;
      grid_geometry();
      grid_map_slots();
      // The menu is about to show this scene itself, so just layout_dirty is left for main_step,
      // to update the footer and arrows.
      g.scene_changed = 0;
      return 0;
    case kPlaceOfPosition: {
      const u32 r5 = cpu->gpr[5];
      // Values of 0x10000 and up are library positions tagged by kPanePosition. 0x10064 is
      // position 100; if place 29 holds it, r4 becomes 2 and r5 becomes 5, and the menu's function
      // runs with those.
      if (!page || r5 < 0x10000 || r5 > 0x1FFFF) return 0;
      const s32 place = grid_place_of(r5 & 0xFFFF);
      if (place < 0) return give(cpu, 0);
      cpu->gpr[4] = static_cast<u32>(place) / kGridRowPanes;
      cpu->gpr[5] = static_cast<u32>(place) % kGridRowPanes;
      return 0;
    }
    case kReturnZero: return page ? give(cpu, 0) : 0;
    case kPlaceVisible: {
      if (!page) return 0;
      const s32 p = place_asked(cpu);
      return give(cpu, p >= 0 && static_cast<u32>(p) < l.capacity && grid_visible(static_cast<u32>(p)) ? 1 : 0);
    }
    case kPlaceShown: return page ? give(cpu, grid_pane_showing(place_asked(cpu)) != 0 ? 1 : 0) : 0;
    case kFlipRequest: {
      if (!page) return 0;
      // No flip starts during a reload, since the flip would move the window the reload was chosen
      // for.
      if (l.pending) return give(cpu, 0);
      // Signed and wider than the page index, so going back from page 0 gives -1 and is refused.
      // An r4 of 12 means back, anything else forward.
      const s64 target = static_cast<s64>(g.page_index) + (cpu->gpr[4] == 12 ? -1 : 1);
      if (target < 0 || target >= static_cast<s64>(g.pages)) return give(cpu, 0);
      g.scrolling = 1;
      g.direction = target > static_cast<s64>(g.page_index) ? 1 : -1;
      g.target_page = static_cast<u32>(target);
      g.fraction = 0;
      const u32 first = g.target_page * size();
      const u32 count = std::min(size(), l.capacity - first);
      // The native scene is the one holding the page's middle position: with 24 per page, page 1
      // starts at 24 and asks for 35. A short last page uses its own smaller count.
      g.target_scene_index = grid_scene_of(first + (count - 1) / 2, g.scene_index);
      return 0;
    }
    case kChannelChosen: {
      if (!page) return 0;
      const s32 p = place_asked(cpu);
      GridSettings& s = grid_settings();
      // The copy in the settings is the one main_step reads when it sets up the page again without
      // a built catalog.
      g.selection = s.return_anchor = p;
      s.return_anchor_valid = p >= 0;
      if (p >= 0) store_position(static_cast<u32>(p));
      return 0;
    }
    case kPlacePane: {
      if (!page) return 0;
      const u32 pane = grid_pane_showing(place_asked(cpu));
      return give(cpu, pane != 0 ? pane : g.empty_picture);
    }
    case kSelectionPaneA:
    case kSelectionPaneB: {
      if (!page || g.selection < 0 || grid_read32(g.page + kPageState) < 7) return 0;
      const s32 place = grid_place_of(static_cast<u32>(g.selection));
      // This question gives just an index within a native page, so it is answered only when the
      // selected channel's index matches.
      if (place < 0 || static_cast<u32>(place) % kGridRowPanes != cpu->gpr[4]) return 0;
      const u32 pane = grid_pane_showing(g.selection);
      return give(cpu, pane != 0 ? pane : g.empty_picture);
    }
    case kPanePosition: {
      if (!page) return 0;
      const GridTile* t = grid_tile_of(cpu->gpr[4]);
      if (t == nullptr) return give(cpu, 0xFFFFFFFF);
      const s32 p = t->position;
      // A pane reports a position only when it is on the current page, no flip is running and, in
      // an enlarged library, its channel is loaded. Otherwise the menu could act on a channel that
      // is not there yet.
      const bool shown = p >= 0 && static_cast<u32>(p) < l.capacity && grid_visible(static_cast<u32>(p)) &&
                         static_cast<u32>(p) / size() == g.page_index && !g.scrolling &&
                         (l.capacity <= kWiiMenuNativePlaces || channel_ready(static_cast<u32>(p)));
      return give(cpu, shown ? static_cast<u32>(p) | 0x10000 : 0xFFFFFFFF);
    }
    case kLayoutQuery: return word(cpu, cpu->gpr[3] + 12) == g.page && cpu->gpr[5] == 0 ? give(cpu, 0) : 0;
    case kArrowPage:
      if (!page) return 0;
      cpu->gpr[0] = g.page_index;
      return step_over(cpu, pc);
    case kArrowPages:
    case kArrowIndex:
      if (cpu->gpr[4] != g.page) return 0;
      cpu->gpr[pc == kArrowPages ? 3 : 4] = pc == kArrowPages ? g.pages : g.page_index;
      return step_over(cpu, pc);
    case kScrollPage:
    case kScrollPages:
    case kScrollIndex:
      if (cpu->gpr[30] != g.page) return 0;
      cpu->gpr[pc == kScrollPage ? 0 : pc == kScrollPages ? 3 : 4] = pc == kScrollPages ? g.pages : g.page_index;
      return step_over(cpu, pc);
    case kScrollSceneR0:
    case kScrollSceneR5:
      if (!g.scrolling || cpu->gpr[31] != g.page) return 0;
      // One scene short of the target in the flip's direction: target 2 gives 1 going forward and
      // 3 going back, where subtracting the wrapped -1 adds 1.
      cpu->gpr[pc == kScrollSceneR0 ? 0 : 5] = g.target_scene_index - static_cast<u32>(g.direction);
      return step_over(cpu, pc);
    case kScrollLast: {
      if (!g.scrolling || cpu->gpr[31] != g.page) return 0;
      const u32 last = g.pages - 1;
      // Stands in for the compare with the last page, using the grid's page count.
      set_cr0(cpu, g.target_page < last ? kCrLess : g.target_page > last ? kCrGreater : kCrEqual);
      return step_over(cpu, pc);
    }
    case kScrollFirst:
      if (!g.scrolling || cpu->gpr[31] != g.page) return 0;
      // The page number is unsigned, so "less" cannot occur. Returning 0 means the instruction at
      // this site still runs, with the CR0 set here.
      set_cr0(cpu, g.target_page != 0 ? kCrGreater : kCrEqual);
      return 0;
    case kQuiet:
    // This site and kLoadRecord are dealt with in wii_menu_grid_entry before site() is reached.
    case kInvalidate:
    case kLoadRecord:
    default: return 0;
  }
}

// Drops the catalog when its own manager is about to reload its places. The mapping goes back to
// each place holding its own number, and library_catalog fills the library again on a later page
// step.
void invalidate_catalog(CPUState* cpu) {
  ChannelLibrary& l = channel_library();
  if (!l.catalog_built || l.catalog_cpu != cpu || cpu->gpr[3] != l.manager) return;
  if (byte(cpu, l.manager + kManagerReload) == 0) return;
  l.catalog_built = 0;
  l.pending = 0;
  l.loading = 0;
  for (u32 i = 0; i < kWiiMenuNativePlaces; ++i) l.mapping[i] = static_cast<s32>(i);
}

}  // namespace
}  // namespace sablon::menu

using namespace sablon::menu;

// Entry for all the hook sites. 1 means the hook has set where execution goes on or is yielding; 0
// lets the guest instruction at pc run.
u32 wii_menu_grid_entry(CPUState* cpu, u32 pc) {
  GridState& g = grid_state();
  ChannelLibrary& l = channel_library();
  // Comes before the mod_on test so that a chain already begun is finished even if the grid is
  // switched off. The stack pointer must match the saved one, which tells a return from a nested
  // call of the page function.
  if (pc == kPageFunction && g.active && cpu->gpr[1] == g.saved_r1) return continuation(cpu);
  if (pc == kInvalidate) invalidate_catalog(cpu);
  // While a reload is under way, r27 to r29 must name the manager, page and index being loaded;
  // other loads read their record as usual. The 16 bytes go big-endian into r0, r10, r9 and r8,
  // with the first word also stored at r1 + 20.
  if (pc == kLoadRecord && l.loading && cpu->gpr[27] == l.manager && cpu->gpr[28] == l.load_place / kGridRowPanes &&
      cpu->gpr[29] == l.load_place % kGridRowPanes) {
    const auto& record = l.slots[l.load_position];
    cpu->gpr[0] = sablon::load_be32(record.data());
    cpu->gpr[10] = sablon::load_be32(record.data() + 4);
    cpu->gpr[9] = sablon::load_be32(record.data() + 8);
    cpu->gpr[8] = sablon::load_be32(record.data() + 12);
    put32(cpu, cpu->gpr[1] + 20, cpu->gpr[0]);
    cpu->pc = kLoadRecordResume;
    cpu->cycles += 5;
    return 1;
  }
  if (!mod_on()) return 0;
  // With the time slice used up, this yields before any grid state has changed.
  if (cpu->deadline != 0 && cpu->cycles >= cpu->deadline) return 1;
  if (pc == kPageFunction) return main_step(cpu);
  if (!grid_live_for(cpu)) return 0;
  return site(cpu, pc);
}
