// A processor whose memory holds the menu's channel-select page with its 36 tile panes, for the grid
// tests.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/big_endian.hpp"
#include "native/menu/menu_grid.hpp"
#include "runtime/memory.hpp"

namespace grid_test {

using namespace sablon::menu;

inline constexpr u32 kPage = 0x80600000;
inline constexpr u32 kList = 0x80610000;
inline constexpr u32 kNodes = 0x80620000;
// Tile i has its pane at kPanes + 0x100 * i and its object at the same offset from kObjects. The
// 36 panes end at offset 0x2400, well below 0x8000, where the two other panes lie.
inline constexpr u32 kPanes = 0x80700000;
inline constexpr u32 kObjects = 0x80800000;

struct GridFixture : ::testing::Test {
  CPUState cpu{};

  void SetUp() override {
    ASSERT_TRUE(cpu_init(&cpu, kGcnMem1Size, kGcnMem2Size));
    // The library, grid state and settings live outside the fixture, so they are reset before and
    // after each test to keep one from affecting the next.
    wii_menu_grid_library_attach(nullptr);
    wii_menu_grid_reset();
    grid_settings() = GridSettings{};
  }
  void TearDown() override {
    wii_menu_grid_reset();
    grid_settings() = GridSettings{};
    // Tests may raise the capacity, and it is put back here for whichever test follows.
    channel_library().capacity = kWiiMenuNativePlaces;
    cpu_free(&cpu);
  }

  // Turns a guest address into a host pointer. The size left in the region is not looked at, so
  // callers must stay inside guest memory.
  u8* at(u32 address) {
    u32 available = 0;
    return gcn_mem_resolve(&cpu, address, &available);
  }
  void put32(u32 address, u32 v) { sablon::store_be32(at(address), v); }
  void putf(u32 address, float v) { put32(address, std::bit_cast<u32>(v)); }
  void name(u32 pane, const std::string& text) { std::memcpy(at(pane + 180), text.c_str(), text.size() + 1); }
  u32 get32(u32 address) { return sablon::load_be32(at(address)); }
  u8 get8(u32 address) { return *at(address); }
  float getf(u32 address) { return std::bit_cast<float>(get32(address)); }

  // A channel-select page whose pane list holds the 36 tiles, "Picture_16" and "N_Clock1", in that order.
  void page(u32 tiles = 36) {
    put32(kPage, kChannelPageClass);
    put32(kPage + 104, 0x81234560);
    put32(kPage + 124, kList);
    put32(kList + 24, kNodes);
    u32 n = 0;
    // Appends a node whose next pointer already names the following slot. The last one is
    // therefore cut off with a zero once the list is full.
    auto node = [&](u32 pane, u32 object) {
      put32(kNodes + 16 * n, pane);
      put32(kNodes + 16 * n + 4, object);
      put32(kNodes + 16 * n + 12, kNodes + 16 * (n + 1));
      ++n;
    };
    for (u32 i = 0; i < tiles; ++i) {
      const u32 pane = kPanes + 0x100 * i, object = kObjects + 0x100 * i;
      char text[16];
      // Twelve tiles share a letter: tile 0 is N_Ch_b01, tile 13 is N_Ch_c02 and tile 35 is
      // N_Ch_d12.
      std::snprintf(text, sizeof text, "N_Ch_%c%02u", 'b' + i / 12, i % 12 + 1);
      name(pane, text);
      // Each tile gets a different value, from 10 to 45 for 36 tiles, so a mix-up between panes
      // shows.
      putf(pane + 44, 10.0f + static_cast<float>(i));
      at(pane)[207] = 1;
      put32(object + 148, pane);
      at(object)[124] = 1;
      node(pane, object);
    }
    name(kPanes + 0x8000, "Picture_16");
    node(kPanes + 0x8000, 0);
    name(kPanes + 0x8100, "N_Clock1");
    node(kPanes + 0x8100, 0);
    put32(kNodes + 16 * (n - 1) + 12, 0);
  }
};

}  // namespace grid_test
