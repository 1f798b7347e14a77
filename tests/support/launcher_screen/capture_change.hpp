// What changed on the screen between two captures of a window (PNG files taken with `import`), judged by
// an outside tool: pixels whose brightness differs by more than a tenth of full scale. The launcher's
// backdrop drifts slowly between frames, well below that.
#pragma once

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "display_tools.hpp"

namespace sablon::testing {

// The box round the changed pixels; an empty box when none changed.
inline ImRect changed_box(const std::string& before, const std::string& after) {
  const std::string box =
      tool_out("/usr/bin/convert", {before, after, "-compose", "difference", "-composite", "-colorspace", "Gray",
                                    "-threshold", "10%", "-format", "%@", "info:"});
  int w = 0, h = 0, x = 0, y = 0;
  if (std::sscanf(box.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y) != 4 || w <= 1 || h <= 1) return ImRect();
  return ImRect(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w), static_cast<float>(y + h));
}

// The share of the pixels in `r` that changed.
inline double changed_share(const std::string& before, const std::string& after, const ImRect& r) {
  const std::string crop = std::to_string(static_cast<int>(r.GetWidth())) + "x" +
                           std::to_string(static_cast<int>(r.GetHeight())) + "+" +
                           std::to_string(static_cast<int>(r.Min.x)) + "+" + std::to_string(static_cast<int>(r.Min.y));
  const std::string out =
      tool_out("/usr/bin/convert", {before, after, "-compose", "difference", "-composite", "-crop", crop, "+repage",
                                    "-colorspace", "Gray", "-threshold", "10%", "-format", "%[fx:mean]", "info:"});
  return std::atof(out.c_str());
}

}  // namespace sablon::testing
