// What the native scene and the native draw path ask of a session and of the GX path, for tests and
// benchmarks that run them without one: a session that is up with a frame open and nothing pending, and a
// frame sink that hands the logical viewport and scissor of native draws to the recording pass.
#pragma once

#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/gx/frame_sink.hpp"
#include "renderer/session/scene/native_scene.hpp"

namespace native_test {

class RecordingPassSink : public orlith::gx::FrameSink {
 public:
  orlith::gx::RenderTargetSize render_target_size() override {
    const auto [width, height] = orlith::gfx::get_render_target_size();
    return {width, height};
  }
  void set_viewport(const orlith::webgpu::Viewport& viewport) override { orlith::gfx::set_viewport(viewport); }
  void set_scissor(const orlith::gfx::ClipRect& scissor) override { orlith::gfx::set_scissor(scissor); }
};

// A live session over `config`'s guest memory; failure reports go to `fail`.
inline morvik::SceneHost standing_session(const MorvikNativeGxConfig* config, void (*fail)(const char*)) {
  morvik::SceneHost host;
  host.config = config;
  host.initialized = [] { return true; };
  host.frame_open = [] { return true; };
  host.failed = [] { return false; };
  host.fifo_worker = [] { return false; };
  host.fifo_frontend = [] { return true; };
  host.fifo_pending_bytes = []() -> std::uint64_t { return 0; };
  host.observe_pending_memory = [](std::uint32_t, std::uint32_t) { return true; };
  host.fail = fail;
  return host;
}

}  // namespace native_test
