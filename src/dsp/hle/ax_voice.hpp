// The AX voice engine: turns one parameter block into sound. It reads the voice's samples through the
// sample accelerator, resamples them to 32 kHz, applies the envelope and filters, and adds the voice into
// the channel buffers with per-channel volumes that may ramp; on the Wii it also feeds the remote
// speakers. Both microcode families share it; their blocks differ only in where each field lies, which a
// VoiceLayout records.
#pragma once

#include <array>
#include <span>

#include "base/types.hpp"
#include "dsp/accelerator.hpp"

namespace DSP {
class DSPManager;
}

namespace DSP::HLE {

// Mix switches, one pair per channel buffer (in buffer order): the lower bit mixes, the upper ramps.
using AXMixControl = u32;
constexpr AXMixControl MixBit(int buffer) { return 1u << (2 * buffer); }
constexpr AXMixControl RampBit(int buffer) { return 2u << (2 * buffer); }

// Channel buffers in the order every table here uses.
enum AXBuffer : int {
  kMainLeft,
  kMainRight,
  kMainSurround,
  kAuxALeft,
  kAuxARight,
  kAuxASurround,
  kAuxBLeft,
  kAuxBRight,
  kAuxBSurround,
  kAuxCLeft,
  kAuxCRight,
  kAuxCSurround,
  kRemote0Main,
  kRemote0Aux,
  kRemote1Main,
  kRemote1Aux,
  kRemote2Main,
  kRemote2Aux,
  kRemote3Main,
  kRemote3Aux,
  kBufferCount
};
constexpr int kRemoteBuffers = 8;

// Buffer pointers for one call, already advanced to the call's first sample.
using AXBuffers = std::array<s32*, kBufferCount>;

// Where a channel's volume pair and tail sample lie in the block.
struct ChannelWords {
  u8 buffer;
  u8 volume;  // volume, then its delta
  u8 tail;
};

// Word indices of the fields the engine uses.
struct VoiceLayout {
  u16 word_count;
  u8 resampler, coefficient_set, active, streaming;
  u8 envelope_volume, envelope_delta;
  u8 loop_flag, sample_format, loop_address, end_address, current_address;
  u8 adpcm_coefficients, gain, pred_scale, history1, history2;
  u8 ratio, position_fraction, resampler_history;
  u8 loop_pred_scale, loop_history1, loop_history2;
  u8 lpf_on, lpf_state, lpf_input_coef, lpf_feedback_coef;
  u8 loop_count;  // 0: loops are not counted
  std::span<const ChannelWords> channels;
  bool wii;
};

extern const VoiceLayout kGameCubeVoice;
extern const VoiceLayout kWiiVoice;

// Wii-only fields.
namespace wii_words {
constexpr u8 kBiquadOn = 102, kBiquadX1 = 103, kBiquadB0 = 107;
constexpr u8 kRemoteOn = 112, kRemoteMixFlags = 113, kRemoteVolumes = 114, kRemoteTails = 130;
constexpr u8 kRemoteFraction = 138, kRemoteHistory = 139, kRemoteFilter = 143, kRemoteFilterWords = 144;
}  // namespace wii_words

// A parameter block's host copy: words in host order.
using BlockWords = std::span<u16>;

inline u32 Read32(BlockWords pb, u8 word) { return (u32{pb[word]} << 16) | pb[word + 1]; }
inline void Write32(BlockWords pb, u8 word, u32 value) {
  pb[word] = static_cast<u16>(value >> 16);
  pb[word + 1] = static_cast<u16>(value);
}

// The accelerator that plays one voice: bound to its block for one call.
class HLEAccelerator final : public Accelerator {
 public:
  HLEAccelerator(DSP::DSPManager& dsp, const VoiceLayout& layout) : m_dsp(dsp), m_layout(layout) {}

  const VoiceLayout& layout() const { return m_layout; }
  void Bind(BlockWords pb);
  // Hands the playback position and decoder state back to the block.
  void Store();

 protected:
  void OnRawReadEndException() override {}
  void OnRawWriteEndException() override {}
  void OnSampleReadEndException() override;
  u8 ReadMemory(u32 address) override;
  void WriteMemory(u32 address, u8 value) override;

 private:
  DSP::DSPManager& m_dsp;
  const VoiceLayout& m_layout;
  BlockWords m_pb;
};

// 2048 coefficients: four sets of 128 rows of four taps.
using ResamplingTable = std::array<s16, 2048>;

// Runs one voice for `count` samples (32 or 96). No-op unless the block is active.
void ProcessVoice(HLEAccelerator& accelerator, BlockWords pb, const AXBuffers& buffers, int count, AXMixControl mix,
                  const ResamplingTable* coefficients, bool new_filter);

// Fills `out` with resampled input samples, the first stage of ProcessVoice.
void GetInputSamples(HLEAccelerator& accelerator, BlockWords pb, const VoiceLayout& layout, std::span<s16> out,
                     const ResamplingTable* coefficients);

AXMixControl ConvertMixerControlGameCube(u16 guest, bool old_layout);
AXMixControl ConvertMixerControlWii(u32 guest);

// Applies update pairs [first, last) of the 32 read, each (word index, value); pairs whose index lies
// outside the block are ignored.
void ApplyUpdates(BlockWords pb, std::span<const u16> pairs, u32 first, u32 last);

}  // namespace DSP::HLE
