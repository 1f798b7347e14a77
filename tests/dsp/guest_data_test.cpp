// Guest data that the microcodes' own arithmetic does not bound: each case must stay inside the
// engine's buffers and sound as the engine decided.
#include <gtest/gtest.h>

#include "ax_harness.hpp"
#include "dsp/hle/zelda_renderer.hpp"
#include "zelda_harness.hpp"

namespace {

using namespace dsp_test;
using W = ZeldaWords;

constexpr u32 kZelda = 0x86840740;

ZeldaVoice pcm_voice(u32 base, u32 end, bool looping) {
  ZeldaVoice voice;
  voice.words[W::active] = 1;
  voice.words[W::source] = 16;
  voice.words[W::ratio] = 0x1000;
  voice.words[W::restart] = 1;
  voice.words[W::looping] = looping ? 1 : 0;
  voice.set32(W::base, base);
  voice.set32(W::end, end);
  voice.channel(0, 0x0D00, 0x7FFF, 0x7FFF);
  return voice;
}

TEST(ZeldaGuestData, RawSampleCountsStopAtTheWorkingBuffer) {
  DSP::HLE::ZeldaAudioRenderer::VPB vpb{};
  vpb[W::ratio] = 0xFFFF;
  vpb[W::fraction] = 0xFFFF;  // a fraction past 12 bits would ask for 1295
  EXPECT_EQ(DSP::HLE::ZeldaAudioRenderer::NeededRawSamplesCount(vpb), 1280u);
  vpb[W::fraction] = 0;
  EXPECT_EQ(DSP::HLE::ZeldaAudioRenderer::NeededRawSamplesCount(vpb), (0xFFFFu * 80) >> 12);
}

TEST(ZeldaGuestData, SamplesOutsideAramAndEmptyLoopsAreSilent) {
  DspMachine machine{false};
  ZeldaHarness zelda{machine, kZelda, false, false};
  zelda.configure(16);
  for (int i = 0; i < 200; ++i) sablon::store_be16(machine.aram.get() + 0x1000 + 2 * i, 5000);
  // Voice 0 reads past the end of ARAM; voice 1 loops over no samples at all (end = loop start).
  zelda.put_voice(0, pcm_voice(0xFFFFF0, 100, false));
  ZeldaVoice empty_loop = pcm_voice(0x1000, 40, true);
  empty_loop.set32(W::loop_start, 40);
  empty_loop.channel(0, 0x0D60, 0x7FFF, 0x7FFF);
  zelda.put_voice(1, empty_loop);
  zelda.render(1, 16);
  for (int k = 0; k < 80; ++k) ASSERT_EQ(zelda.left(k), 0) << k;
  // The looping voice plays its 40 samples once, then silence.
  const s16 through = static_cast<s16>((32767 * ((5000 * 32767) >> 15)) >> 16);
  for (int k = 0; k < 80; ++k) ASSERT_EQ(zelda.right(k), (k >= 3 && k < 43) ? through : 0) << k;
  zelda.render(1, 16);  // the loop keeps supplying nothing: silence, and no endless restart
  for (int k = 0; k < 80; ++k) ASSERT_EQ(zelda.right(k), 0) << k;
}

TEST(ZeldaGuestData, AnOversizedAfcCacheCountReadsAsAFullCache) {
  DspMachine machine{false};
  ZeldaHarness zelda{machine, kZelda, false, false};
  zelda.configure(16);
  ZeldaVoice voice;
  voice.words[W::active] = 1;
  voice.words[W::source] = 9;
  voice.words[W::ratio] = 0x1000;
  voice.words[W::afc_cached] = 40;
  for (int i = 0; i < 16; ++i) voice.words[W::afc_cache + i] = static_cast<u16>(100 * (i + 1));
  voice.set32(W::base, 0x2000);
  voice.set32(W::remaining, 0);  // nothing left to decode after the cache
  voice.channel(0, 0x0D00, 0x7FFF, 0x7FFF);
  zelda.put_voice(0, voice);
  zelda.render(1, 16);
  // The sixteen cached samples play (after the three of history), then the voice runs out.
  EXPECT_EQ(zelda.left(3), static_cast<s16>((32767 * ((100 * 32767) >> 15)) >> 16));
  EXPECT_EQ(zelda.left(18), static_cast<s16>((32767 * ((1600 * 32767) >> 15)) >> 16));
  EXPECT_EQ(zelda.left(19), 0);
  EXPECT_EQ(zelda.voice_word(0, W::finished), 1);
}

TEST(ZeldaGuestData, ReverbBlocksWithoutFramesAreSkipped) {
  DspMachine machine{false};
  ZeldaHarness zelda{machine, kZelda, false, false};
  machine.put_words(ZeldaHarness::kReverb, {0x0003, 0, 0x0013, 0x0000, 0x0D00, 0x7FFF});
  zelda.configure(16, ZeldaHarness::kReverb);
  zelda.render(2, 16);
  EXPECT_FALSE(machine.failed());
  EXPECT_EQ(machine.get16(0x130000), 0);  // its delay line is never written
}

TEST(ZeldaGuestData, VoicesBeyondTheSkipWordsAreNotRendered) {
  DspMachine machine{false};
  ZeldaHarness zelda{machine, 0x6BA3B3EA, true, false};  // light: every skip bit set
  zelda.configure(4097);
  ZeldaVoice voice;
  voice.words[W::active] = 1;
  voice.words[W::source] = 1;
  voice.words[W::ratio] = 2;
  zelda.put_voice(4095, voice);
  zelda.put_voice(4096, voice);
  zelda.render(1, 4097);
  EXPECT_EQ(zelda.voice_word(4095, W::fraction), 80);
  EXPECT_EQ(zelda.voice_word(4096, W::fraction), 0);
}

TEST(AxGuestData, ACoefficientSetPastTheTableResamplesLinearly) {
  std::vector<u8> coefficients(4096, 0x11);
  std::vector<s16> outputs[2];
  for (const u16 set : {u16{4}, u16{0xFFFF}}) {
    for (const u16 resampler : {u16{0}, u16{1}}) {
      DspMachine machine{false, &coefficients};
      AxHarness ax{machine, 0x3389A79E};
      for (int i = 0; i < 400; ++i) sablon::store_be16(machine.aram.get() + 2 * (0x2000 + i), static_cast<u16>(i * 50));
      Block block{DSP::HLE::kGameCubeVoice};
      block.pcm16(0x2000, 0x2000 + 399, false);
      block.words[DSP::HLE::kGameCubeVoice.resampler] = resampler;
      block.words[DSP::HLE::kGameCubeVoice.coefficient_set] = set;
      block.set32(DSP::HLE::kGameCubeVoice.ratio, 0x14000);
      block.words[6] = 0x0001;
      block.volume(DSP::HLE::kMainLeft, 0x8000);
      ax.put_block(AxHarness::kBlocks, block);
      ax.run_list(AxHarness::gamecube_frame());
      outputs[resampler] = channel({machine.guest(AxHarness::kOutput), machine.guest(AxHarness::kOutput) + 640}, 1);
    }
    EXPECT_EQ(outputs[0], outputs[1]) << set;
    EXPECT_NE(outputs[0][100], 0);
  }
}

}  // namespace
