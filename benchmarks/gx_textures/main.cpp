// Each texture decoder against a memcpy of its output measured in the same run: the conversions of the
// upload path (all formats, with mips) and the native path's bounded decoders.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <span>
#include <vector>

#include "renderer/orlith/gx/tex_buffer_size.hpp"
#include "renderer/orlith/textures/texture_convert.hpp"
#include "renderer/orlith/textures/texture_decode.hpp"
#include "report.hpp"

namespace {

template <typename F>
double best_ms(int runs, F&& body) {
  double best = 1e9;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    body();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

struct Named {
  u32 format;
  const char* name;
};

}  // namespace

int main(int argc, char** argv) {
  const bool brief = sablon::bench::brief_run(argc, argv);
  const int runs = brief ? 2 : 20;
  constexpr u32 kSide = 512;
  std::mt19937 rng(1);
  std::vector<u8> input(kSide * kSide * 4 * 2);
  for (auto& b : input) b = static_cast<u8>(rng());
  // The GX formats, then the host formats a device without their texture formats gets in RGBA8.
  const Named formats[] = {{0, "I4"},     {1, "I8"},       {2, "IA4"},       {3, "IA8"},      {4, "RGB565"},
                           {5, "RGB5A3"}, {6, "RGBA8"},    {8, "C4"},        {9, "C8"},       {10, "C14X2"},
                           {14, "CMPR"},  {65, "R8 host"}, {67, "RG8 host"}, {78, "BC1 host"}};
  // One level, then the whole chain of ten, which also judges whether the smaller levels are plain reductions.
  for (const u32 mips : {1u, 10u}) {
    for (const Named& f : formats) {
      const auto sample = orlith::gfx::convert_texture(f.format, kSide, kSide, mips, input, {});
      std::vector<u8> copy_src(sample.data.size(), 1), copy_dst(sample.data.size());
      const double memcpy_ms = best_ms(runs, [&] { std::memcpy(copy_dst.data(), copy_src.data(), copy_src.size()); });
      const double decode_ms =
          best_ms(runs, [&] { (void)orlith::gfx::convert_texture(f.format, kSide, kSide, mips, input, {}); });
      sablon::bench::report(fmt::format("convert {} {}x{}{}", f.name, kSide, kSide, mips > 1 ? " with mips" : ""),
                            fmt::format("{:.3f} ms", decode_ms),
                            fmt::format("within 10x memcpy of output ({:.3f} ms)", memcpy_ms),
                            10 * memcpy_ms / decode_ms);
    }
  }
  // The palette formats expanded to RGBA8 on the CPU, through a full 8-bit palette of RGB5A3 entries.
  const std::span<const u8> palette{input.data(), 512};
  for (const Named& f : formats) {
    if (f.format < 8 || f.format > 10) continue;
    std::vector<u8> copy_src(u64{kSide} * kSide * 4, 1), copy_dst(copy_src.size());
    const double memcpy_ms = best_ms(runs, [&] { std::memcpy(copy_dst.data(), copy_src.data(), copy_src.size()); });
    const double decode_ms = best_ms(
        runs, [&] { (void)orlith::gfx::convert_texture_palette(f.format, kSide, kSide, 1, input, 2, 256, palette); });
    sablon::bench::report(
        fmt::format("convert {} with its palette {}x{}", f.name, kSide, kSide), fmt::format("{:.3f} ms", decode_ms),
        fmt::format("within 10x memcpy of output ({:.3f} ms)", memcpy_ms), 10 * memcpy_ms / decode_ms);
  }
  for (const Named& f : formats) {
    if ((f.format >= 8 && f.format <= 10) || f.format > 14) continue;
    const u64 readable = orlith::gx::tex_buffer_size(kSide, kSide, f.format, false, 0);
    std::vector<u8> copy_src(u64{kSide} * kSide * 4, 1), copy_dst(copy_src.size());
    const double memcpy_ms = best_ms(runs, [&] { std::memcpy(copy_dst.data(), copy_src.data(), copy_src.size()); });
    const double decode_ms =
        best_ms(runs, [&] { (void)gxnative::gxcore::decode_texture(f.format, kSide, kSide, input.data(), readable); });
    sablon::bench::report(
        fmt::format("native decode {} {}x{}", f.name, kSide, kSide), fmt::format("{:.3f} ms", decode_ms),
        fmt::format("within 10x memcpy of output ({:.3f} ms)", memcpy_ms), 10 * memcpy_ms / decode_ms);
  }
  return 0;
}
