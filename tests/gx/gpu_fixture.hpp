// The GX fixture on the null-backend device, with the frame core's two bind group layouts made as its
// start makes them and the GX path's shared objects initialised.
#pragma once

#include "gx_fixture.hpp"
#include "renderer/orlith/frame/caches.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/gx/gpu_objects.hpp"
#include "support/null_device.hpp"

namespace sablon::test {

class GxGpuTest : public GxTest {
 protected:
  void SetUp() override {
    GxTest::SetUp();
    ASSERT_TRUE(gpu.ready());
    // The frame core's two layouts, as its start makes them: storage buffers and one dynamic uniform block.
    wgpu::BindGroupLayoutEntry storage[2]{};
    for (u32 i = 0; i < 2; ++i) {
      storage[i].binding = i;
      storage[i].visibility = wgpu::ShaderStage::Vertex;
      storage[i].buffer.type = wgpu::BufferBindingType::ReadOnlyStorage;
    }
    wgpu::BindGroupLayoutDescriptor statics;
    statics.entryCount = 2;
    statics.entries = storage;
    orlith::gfx::g_staticBindGroupLayout = gpu.device().CreateBindGroupLayout(&statics);
    wgpu::BindGroupLayoutEntry uniform{};
    uniform.binding = 0;
    uniform.visibility = wgpu::ShaderStage::Vertex | wgpu::ShaderStage::Fragment;
    uniform.buffer.type = wgpu::BufferBindingType::Uniform;
    uniform.buffer.hasDynamicOffset = true;
    wgpu::BindGroupLayoutDescriptor uniforms;
    uniforms.entryCount = 1;
    uniforms.entries = &uniform;
    orlith::gfx::g_uniformBindGroupLayout = gpu.device().CreateBindGroupLayout(&uniforms);
    orlith::gx::initialize();
  }
  void TearDown() override {
    orlith::gx::shutdown();
    orlith::gfx::g_staticBindGroupLayout = nullptr;
    orlith::gfx::g_uniformBindGroupLayout = nullptr;
    GxTest::TearDown();
  }
  NullDevice& gpu = null_device();
};

}  // namespace sablon::test
