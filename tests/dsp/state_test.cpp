/*
 * Plays a looping voice through several microcodes and checks that a restored snapshot replays the
 * same bytes, that a damaged one is refused without effect, and that handing over to another
 * microcode and back does not disturb the audio. A Stream's start function boots the machine and
 * lays out the voice; it must run once before the frame function, which sends one frame's mails
 * and returns the output bytes. The streams keep no playback state of their own, so everything
 * that changes lives in the DspMachine. The engine snapshot and the guest memory are put back
 * separately.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

#include "audio_tools.hpp"
#include "ax_harness.hpp"
#include "dsp/hle/ax_wii.hpp"
#include "zelda_harness.hpp"

namespace {

using namespace dsp_test;

// One family playing a looping voice; each call of `frame` renders one output frame and returns it.
struct Stream {
  const char* name;
  u32 selector;
  // Goes to the DspMachine constructor, so it has to match the microcode that start boots.
  bool wii;
  std::function<void(DspMachine&)> start;
  std::function<std::vector<u8>(DspMachine&)> frame;
};

Adpcm looping_sine_adpcm(double amplitude) {
  // At 32000 Hz a 500 Hz period is 64 samples, so 448 samples are seven whole periods and the loop
  // joins without a jump. They also fill exactly 32 ADPCM frames of 14 samples.
  const int count = 64 * 7;
  const auto samples = sine(500, 32000, count, amplitude);
  const double w = 2 * std::numbers::pi * 500 / 32000;
  // A sine obeys x[n] = 2cos(w) * x[n-1] - x[n-2], so with 2048 standing for 1.0 the coefficients
  // are 4076 and -2048. The last two samples serve as the starting history, which makes the first
  // pass begin just as each later loop does.
  return encode_adpcm(samples, static_cast<s16>(std::lround(2 * std::cos(w) * 2048)), -2048, samples[count - 1],
                      samples[count - 2]);
}

std::vector<u8> bytes_at(DspMachine& machine, u32 address, u32 size) {
  // Returns a copy, so a frame already collected survives when the next one overwrites the same
  // output buffer.
  return {machine.guest(address), machine.guest(address) + size};
}

Stream ax_stream() {
  return {"AX", 0x3389A79E, false,
          [](DspMachine& m) {
            AxHarness ax{m, 0x3389A79E};
            const Adpcm data = looping_sine_adpcm(12000);
            std::copy(data.bytes.begin(), data.bytes.end(), m.aram.get() + 0x40000);
            Block block{DSP::HLE::kGameCubeVoice};
            block.adpcm(data, 0x40000, true);
            block.words[6] = 0x0003;
            block.volume(DSP::HLE::kMainLeft, 0x8000);
            block.volume(DSP::HLE::kMainRight, 0x6000, 0xFFFF);
            ax.put_block(AxHarness::kBlocks, block);
          },
          [](DspMachine& m) {
            AxHarness ax{m};
            ax.run_list(AxHarness::gamecube_frame());
            return bytes_at(m, AxHarness::kOutput, 640);
          }};
}

Stream ax_wii_stream() {
  return {"AXWii", 0x4CC52064, true,
          [](DspMachine& m) {
            AxHarness ax{m, 0x4CC52064};
            const Adpcm data = looping_sine_adpcm(9000);
            // The samples go to guest memory here, not ARAM. Address 0x10300000 is offset 0x300000
            // in MEM2, inside the range GuestCopy saves.
            std::copy(data.bytes.begin(), data.bytes.end(), m.guest(0x10300000));
            Block block{DSP::HLE::kWiiVoice};
            block.adpcm(data, 0x10300000, true);
            block.set32(6, 0x3);
            block.volume(DSP::HLE::kMainLeft, 0x8000);
            block.volume(DSP::HLE::kMainRight, 0x8000);
            // The guest's voice block is ordered differently from the host's, so each run of words
            // is copied to its guest place, with the byte offset halved to index words. Words that
            // no run covers stay zero. The indexing is unchecked, so 150 words must hold the
            // furthest run.
            std::vector<u16> guest(150, 0);
            for (const auto& s : DSP::HLE::AXWiiUCode::BlockLayout(0x4CC52064)) {
              for (int i = 0; i < s.words; ++i) guest[s.guest_byte / 2 + i] = block.words[s.host_word + i];
            }
            m.put_words(AxHarness::kBlocks, guest);
          },
          [](DspMachine& m) {
            AxHarness ax{m};
            ax.run_list(CommandList{}
                            .op(0)
                            .address(AxHarness::kSetup)
                            .op(4)
                            .address(AxHarness::kBlocks)
                            .op(11)
                            .word(0x7000)
                            .address(AxHarness::kSurround)
                            .address(AxHarness::kOutput)
                            .op(14));
            return bytes_at(m, AxHarness::kOutput, 384);
          }};
}

std::vector<u8> afc_sine() {
  // 896 samples are 14 whole periods and 56 blocks of 16. The peak of 7 * 2048 keeps each scaled
  // value within -7 to 7, which fits a signed nibble.
  const auto samples = sine(500, 32000, 64 * 14, 7 * 2048);
  std::vector<u8> data;
  for (int b = 0; b < 56; ++b) {
    data.push_back(0xBF);
    for (int i = 0; i < 16; i += 2) {
      // The mask keeps the two's complement nibble, so -3 becomes 0xD.
      const auto nibble = [&](int n) { return static_cast<u8>(std::lround(samples[16 * b + n] / 2048.0) & 0xF); };
      data.push_back(static_cast<u8>(nibble(i) << 4 | nibble(i + 1)));
    }
  }
  return data;
}

Stream zelda_stream(const char* name, u32 selector, bool light) {
  return {name, selector, false,
          [selector, light](DspMachine& m) {
            ZeldaHarness zelda{m, selector, light, false};
            zelda.configure(16);
            const auto data = afc_sine();
            std::copy(data.begin(), data.end(), m.aram.get() + 0x4000);
            ZeldaVoice voice;
            voice.words[ZeldaWords::active] = 1;
            voice.words[ZeldaWords::source] = 9;
            voice.words[ZeldaWords::looping] = 1;
            // 0x1000 is one source sample per output sample, so this steps by 1.25: an 80-sample
            // frame uses 100 source samples, and the loop end at 896 falls inside a frame.
            voice.words[ZeldaWords::ratio] = 0x1400;
            voice.words[ZeldaWords::restart] = 1;
            voice.set32(ZeldaWords::base, 0x4000);
            // The end is counted in samples, not bytes: these 896 samples take up 504 bytes.
            voice.set32(ZeldaWords::end, 64 * 14);
            // Current and target volume differ, so the first frame ramps while the later ones hold
            // steady.
            voice.channel(0, 0x0D00, 0x7FFF, 0x6000);
            voice.channel(1, 0x0D60, 0x4000, 0x4000);
            zelda.put_voice(0, voice);
          },
          [light](DspMachine& m) {
            // This constructor does not boot anything; it talks to the running microcode, so the
            // voice carries on from the previous frame. The light flag must match the one used at
            // boot, as it selects the mail protocol.
            ZeldaHarness zelda{m, light};
            zelda.render(1, 16);
            auto out = bytes_at(m, ZeldaHarness::kLeft, 160);
            const auto right = bytes_at(m, ZeldaHarness::kRight, 160);
            out.insert(out.end(), right.begin(), right.end());
            return out;
          }};
}

Stream aesnd_stream() {
  return {"AESnd", 0x2E5E4100, true,
          [](DspMachine& m) {
            EXPECT_TRUE(m.boot(0x2E5E4100));
            m.drain();
            const auto samples = sine(700, 48000, 96 * 5 + 7, 10000);
            for (std::size_t i = 0; i < samples.size(); ++i)
              m.put16(0x40000 + 2 * u32(i), static_cast<u16>(samples[i]));
            m.put32(0x3000 + 0, 0x6000);
            m.put32(0x3000 + 4, 0x20000);
            // These addresses count 16-bit words, so byte address 0x40000 is written as 0x20000.
            // The end names the last of the 487 samples, index 486.
            m.put32(0x3000 + 8, 0x20000 + 96 * 5 + 6);
            m.put32(0x3000 + 12, 0x20000);
            // The fields are packed on 16-bit boundaries, which is why a 32-bit value can sit at
            // offset 22.
            m.put32(0x3000 + 22, 0x10000);
            m.put16(0x3000 + 32, 0x100);
            m.put16(0x3000 + 34, 0x80);
            m.put32(0x3000 + 40, 0x40000002);
            m.mails({0xFACE0080, 0x3000});
          },
          [](DspMachine& m) {
            m.mails({0xFACE0010});
            m.drain();
            m.mails({0xFACE0100});
            m.drain();
            return bytes_at(m, 0x6000, 384);
          }};
}

Stream asnd_stream() {
  return {"ASnd", 0xFA9C576F, true,
          [](DspMachine& m) {
            EXPECT_TRUE(m.boot(0xFA9C576F));
            m.drain();
            const auto samples = sine(750, 48000, 1000, 10000);
            for (std::size_t i = 0; i < samples.size(); ++i)
              m.put16(0x40000 + 2 * u32(i), static_cast<u16>(samples[i]));
            m.put32(0x3000 + 0, 0x6000);
            m.put32(0x3000 + 8, 0x00020001 | 0x100);  // mono 16-bit, looping
            m.put32(0x3000 + 12, 0x40000);
            // Unlike the AESnd block, this one takes byte addresses, and the end lies one past the
            // last sample.
            m.put32(0x3000 + 16, 0x40000 + 2 * 1000);
            m.put32(0x3000 + 20, 48000);
            m.put16(0x3000 + 32, 0x100);
            m.put16(0x3000 + 34, 0x100);
            m.put32(0x3000 + 36, 0x40000);
            m.put32(0x3000 + 40, 0x40000 + 2 * 1000);
            m.put16(0x3000 + 44, 0x100);
            m.put16(0x3000 + 46, 0x100);
            m.mails({0x0123, 0x3000});
          },
          [](DspMachine& m) {
            m.mails({0x0111});
            m.drain();
            m.mails({0x0666});
            m.drain();
            return bytes_at(m, 0x6000, 4096);
          }};
}

std::vector<Stream> all_streams() {
  // The order fixes each test's index. A new stream also needs the range in
  // INSTANTIATE_TEST_SUITE_P widened, or it is never run.
  return {ax_stream(),
          ax_wii_stream(),
          zelda_stream("ZeldaDefault", 0x86840740, false),
          zelda_stream("ZeldaLight", 0x6BA3B3EA, true),
          aesnd_stream(),
          asnd_stream()};
}

// Guest memory the streams use, so that a test can put it back with the DSP.
struct GuestCopy {
  // Covers the first 2 MiB of MEM1 and 64 KiB of MEM2. A stream that changes guest memory outside
  // these ranges would not replay exactly.
  explicit GuestCopy(DspMachine& m)
      : mem1(m.mem1.get(), m.mem1.get() + 0x200000), mem2(m.mem2.get() + 0x300000, m.mem2.get() + 0x310000) {}
  void restore(DspMachine& m) const {
    std::copy(mem1.begin(), mem1.end(), m.mem1.get());
    std::copy(mem2.begin(), mem2.end(), m.mem2.get() + 0x300000);
  }
  std::vector<u8> mem1, mem2;
};

class FamilyState : public ::testing::TestWithParam<int> {};

TEST_P(FamilyState, ARestoredSnapshotReplaysTheStreamExactly) {
  const Stream stream = all_streams()[GetParam()];
  DspMachine machine{stream.wii};
  stream.start(machine);
  for (int i = 0; i < 7; ++i) stream.frame(machine);
  const auto snapshot = machine.snapshot();
  // Taken at the same point as the snapshot, because rendering also writes to guest memory: the
  // Zelda voices, for example, are stored back there after a frame.
  const GuestCopy guest{machine};
  std::vector<std::vector<u8>> first;
  for (int i = 0; i < 9; ++i) first.push_back(stream.frame(machine));
  guest.restore(machine);
  ASSERT_EQ(gcn_dsp_engine_restore(machine.engine, snapshot.data(), static_cast<u32>(snapshot.size())), 1);
  for (int i = 0; i < 9; ++i) ASSERT_EQ(stream.frame(machine), first[i]) << stream.name << " frame " << i;
  // Without this check, a stream of silence or of one repeated frame would pass the replay test.
  EXPECT_NE(first[0], first[1]) << "the stream must move";
}

TEST_P(FamilyState, ADamagedSnapshotChangesNothing) {
  const Stream stream = all_streams()[GetParam()];
  DspMachine machine{stream.wii};
  stream.start(machine);
  for (int i = 0; i < 3; ++i) stream.frame(machine);
  const auto good = machine.snapshot();
  const std::size_t payload = good.size() - 8;
  // The first four of the eight header bytes hold the payload length. Rewriting it lets a cut or
  // extended block state its own true size, so the refusal has to come from the contents.
  const auto with_length = [](std::vector<u8> block) {
    const u32 length = static_cast<u32>(block.size() - 8);
    std::memcpy(block.data(), &length, 4);
    return block;
  };
  std::vector<std::vector<u8>> damaged;
  damaged.push_back(with_length({good.begin(), good.end() - 1}));  // one byte short
  auto longer = good;
  longer.push_back(0);
  damaged.push_back(with_length(longer));  // one byte long
  auto marker = good;
  marker[8 + 9] = 0;  // the DSP's own marker
  damaged.push_back(marker);
  auto selector = good;
  // The offset is a sum of field sizes after the 8-byte header and must follow any change in the
  // snapshot layout. XOR with a non-zero value is sure to alter the byte, whatever it held.
  selector[8 + 9 + 1 + 2 + 8 + 8] ^= 0x5A;  // the current microcode's selector
  damaged.push_back(selector);
  auto mails = good;
  std::memset(mails.data() + mails.size() - 4 - 1 - 4, 0xFF, 4);  // the last mail word and more
  damaged.push_back(mails);
  for (std::size_t cut : {std::size_t{1}, payload / 2, payload - 9})
    damaged.push_back(with_length({good.begin(), good.begin() + 8 + std::ptrdiff_t(cut)}));

  // The blocks are tried in turn on one machine, and comparing whole snapshots after each try
  // reveals even a partial load.
  for (std::size_t i = 0; i < damaged.size(); ++i) {
    const auto& block = damaged[i];
    EXPECT_EQ(gcn_dsp_engine_restore(machine.engine, block.data(), static_cast<u32>(block.size())), 0)
        << stream.name << " case " << i;
    EXPECT_FALSE(machine.failed()) << stream.name << " case " << i;
    EXPECT_EQ(machine.snapshot(), good) << stream.name << " case " << i;
  }
  EXPECT_EQ(machine.snapshot(), good);
}

// The range excludes its upper end, giving indices 0 to 5 for the six streams. Stream names become
// test names, so they must be unique and use only characters that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(EveryFamily, FamilyState, ::testing::Range(0, 6),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return std::string{all_streams()[param.param].name};
                         });

TEST(Handover, AnUploadedMicrocodeAndBackResumesTheAudioExactly) {
  // The reference: AX plays without interruption.
  const Stream stream = ax_stream();
  std::vector<std::vector<u8>> expected;
  {
    DspMachine reference{false};
    stream.start(reference);
    for (int i = 0; i < 8; ++i) expected.push_back(stream.frame(reference));
  }

  DspMachine machine{false};
  stream.start(machine);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(stream.frame(machine), expected[i]);
  // The last list left AX waiting for the next list; a task mail hands over to the GBA code.
  machine.put16(AxHarness::kList + 0x800, 15);
  machine.mails({0xBABE0001, AxHarness::kList + 0x800});
  machine.drain();
  machine.mails({0xCDD10001});
  machine.upload(0xDD7E72D5);
  EXPECT_EQ(machine.drain(), std::vector<u32>{0xDCD10000u});  // the GBA code greets
  machine.mails({0xABBA0000, 0x5000});
  EXPECT_EQ(machine.drain(), std::vector<u32>{0xDCD10003u});
  // The GBA code hands back to AX: the parked object resumes, not initialised again.
  machine.mails({0xCDD10001});
  machine.upload(0x3389A79E, 0x80001000);
  // A greeting like the one from the GBA code would show up here if the microcode had started
  // afresh.
  EXPECT_TRUE(machine.drain().empty());
  // The resume mail appears only once the machine runs. The second run below must add nothing, so
  // the mail is sent a single time.
  ASSERT_TRUE(machine.run());
  EXPECT_EQ(machine.drain(), std::vector<u32>{0xDCD10001u});
  ASSERT_TRUE(machine.run());
  EXPECT_TRUE(machine.drain().empty());
  // Frame 4 has to follow frame 3 as in the reference, so the detour may neither skip nor repeat
  // any audio.
  for (int i = 4; i < 8; ++i) ASSERT_EQ(stream.frame(machine), expected[i]) << i;
}

}  // namespace
