// A fresh GX state, a small guest memory behind the address resolver, and a frame sink that keeps every
// draw, for tests of the decoder and the programming interface.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/gx/frame_sink.hpp"
#include "renderer/orlith/gx/guest_address.hpp"
#include "renderer/orlith/gx/state.hpp"
#include "support/gx_stream_builder.hpp"

namespace sablon::test {

struct RecordedDraw {
  u32 primitive;
  u32 format;
  u32 vertexCount;
  std::vector<u8> vertices;
  std::vector<u16> indices;
  std::array<u32, kAttrCount> extents;
};

class RecordingSink : public orlith::gx::FrameSink {
 public:
  void record_draw(const orlith::gx::GxDraw& draw) override {
    draws.push_back({draw.primitive,
                     draw.vertexFormat,
                     draw.vertexCount,
                     {draw.vertices.begin(), draw.vertices.end()},
                     {draw.indices.begin(), draw.indices.end()},
                     draw.arrayExtents});
  }
  void copy_texture(u8* destination, bool clear) override { copies.push_back({destination, clear}); }

  std::vector<RecordedDraw> draws;
  std::vector<std::pair<u8*, bool>> copies;
};

class GuestMemory {
 public:
  static constexpr u32 kSize = 1 << 20;
  GuestMemory() : bytes_(kSize, 0) {}

  static bool resolve(void* context, u32 address, u32 size, orlith::gx::trelk::AddressSpace,
                      orlith::gx::trelk::ResourceKind, const u8** host, u32* available) {
    auto& memory = *static_cast<GuestMemory*>(context);
    const u32 offset = address & 0x1FFFFFFF;
    if (offset >= kSize || kSize - offset < size) return false;
    *host = memory.bytes_.data() + offset;
    *available = kSize - offset;
    return true;
  }
  void write(u32 address, std::span<const u8> data) { std::memcpy(bytes_.data() + address, data.data(), data.size()); }
  u8* at(u32 address) { return bytes_.data() + address; }

 private:
  std::vector<u8> bytes_;
};

inline void fifo_process(const GxStream& s) {
  orlith::gx::fifo::process(s.span(), orlith::gx::fifo::StreamSource::Guest);
}
// Decodes as a drain of the library's own buffer does, private commands included.
inline void own_process(const GxStream& s) {
  orlith::gx::fifo::process(s.span(), orlith::gx::fifo::StreamSource::Library);
}

class GxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orlith::gx::reset_gx_state();
    orlith::gx::fifo::discard_batch();
    morvik_orlith_retail_reset();
    orlith::gx::fifo::s_display_list_depth = 0;
    orlith::gx::set_frame_sink(&sink);
    orlith::gx::trelk::set_guest_address_resolver(&GuestMemory::resolve, &memory);
  }
  void TearDown() override {
    orlith::gx::set_frame_sink(nullptr);
    orlith::gx::trelk::clear_guest_address_resolver();
  }

  // Feeds guest bytes as the FIFO slot does and finishes the batch, as the slot does after each chunk.
  u32 feed(std::span<const u8> bytes) {
    const u32 consumed = morvik_orlith_retail_process(bytes.data(), static_cast<u32>(bytes.size()));
    morvik_orlith_retail_finish();
    return consumed;
  }

  RecordingSink sink;
  GuestMemory memory;
};

}  // namespace sablon::test
