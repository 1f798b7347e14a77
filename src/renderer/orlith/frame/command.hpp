// The recorded command of a render pass: viewport, scissor or one draw of the three draw kinds, copied by
// value so that nothing of the caller's memory survives the call.
#pragma once

#include <cstdint>
#include <string_view>

#include "renderer/orlith/effects/clear.hpp"
#include "renderer/orlith/frame/range.hpp"
#include "renderer/orlith/gpu/viewport.hpp"
#include "renderer/orlith/gx/draw_data.hpp"
#include "renderer/orlith/native/native_draw.hpp"

namespace orlith::gfx {

enum class ShaderType : std::uint8_t {
  Clear = 0,
  Gx = 1,
  Native = 3,
};

enum class CommandType : std::uint32_t {
  SetViewport = 0,
  SetScissor = 1,
  Draw = 2,
  DebugMarker = 3,  // recorded by nothing; the encoder ignores it
};

std::string_view command_type_name(CommandType type);

struct DrawCommand {
  ShaderType type = ShaderType::Clear;
  union {
    clear::DrawData clear;
    gx::DrawData gx;
    gxcore::DrawData native;
  };
  DrawCommand() : clear{} {}
};

struct Command {
  CommandType type = CommandType::DebugMarker;
  bool flat = false;  // a screen-space draw: post effects run before the flat draws of a pass
  union Data {
    webgpu::Viewport viewport;
    ClipRect scissor;
    DrawCommand draw;
    Data() : viewport{} {}
  } data;
};

}  // namespace orlith::gfx
