/*
 * Forwards the decoder's frame-core callbacks one for one to the `morvik_orlith_retail_*` hooks,
 * turning their integer answers into bool where the interface wants one. The sink holds no state
 * of its own, so installing and removing it just sets and clears a pointer.
 */
#include "renderer/session/retail_sink.hpp"

#include "renderer/orlith/gx/frame_core_sink.hpp"
#include "renderer/orlith/gx/retail_hooks.hpp"

namespace morvik::session {

namespace {

class RetailSink final : public orlith::gx::FrameCoreSink {
 public:
  bool retail_bp(u32 reg, u32 value) override { return morvik_orlith_retail_bp(reg, value) != 0; }
  void retail_draw() override { morvik_orlith_retail_draw(); }
  u64 retail_array(const u8* data, u32 size) override { return morvik_orlith_retail_array(data, size); }
  orlith::gfx::TextureHandle retail_owned(const u8* data, u32 size, u32 width, u32 height, u32 format,
                                          u32 levels) override {
    return morvik_orlith_retail_owned(data, size, width, height, format, levels);
  }
  void retail_observe(const u8* data, u32 size) override { morvik_orlith_retail_observe(data, size); }
  bool retail_texture(const u8* data, u32 size, u32 width, u32 height, u32 format, u32 levels, u32* id,
                      u32* generation) override {
    return morvik_orlith_retail_texture(data, size, width, height, format, levels, id, generation) != 0;
  }
};

// Static storage keeps the object alive while the decoder holds the pointer passed by
// `install_retail_sink`.
RetailSink g_sink;

}  // namespace

void install_retail_sink() { orlith::gx::set_frame_sink(&g_sink); }

void remove_retail_sink() { orlith::gx::set_frame_sink(nullptr); }

}  // namespace morvik::session
