// The audio engine of the Zelda-family microcode. Per frame of 80 samples it fetches each admitted
// voice's parameter block from guest memory, produces the voice's input (generators, constant patterns,
// PCM or AFC from ARAM, PCM from main memory, resampled by a 4-tap filter), filters it, and mixes it into
// thirteen mixing buffers through ramped channel volumes or positional panning; reverb blocks feed
// delay lines kept in guest memory, and the two output buffers are written out at the end of the frame.
#pragma once

#include <array>
#include <span>

#include "base/types.hpp"
#include "dsp/pointer_wrap.hpp"

namespace Core {
class System;
}

namespace DSP::HLE {

// Variant flags of the Zelda family.
enum ZeldaFlag : u32 {
  WII_DAC = 0x001,
  PAN_SHIFT_15 = 0x002,
  LIGHT_PROTOCOL = 0x004,
  FOUR_CHANNELS = 0x008,
  SHORT_VPB = 0x010,
  VOLUME_STEP_GIVEN = 0x020,
  FRAME_SYNC = 0x040,
  CMD_0D_NOP = 0x080,
  CMD_0C_GBA_CRYPTO = 0x100,
  CMD_0C_TWO_PARAMS = 0x200,
  RENDER_EXTRA_PARAMS = 0x400,
};

class ZeldaAudioRenderer {
 public:
  static constexpr int kSamples = 80;
  static constexpr u32 kMaxRawSamples = 1280;
  using MixingBuffer = std::array<s16, kSamples>;

  // The voice parameter block: 192 words in host order.
  using VPB = std::array<u16, 192>;
  struct Words {
    static constexpr u8 active = 0x00, finished = 0x01, ratio = 0x02, restart = 0x04, end_reached = 0x05;
    static constexpr u8 hold_last = 0x06, channels = 0x08;
    static constexpr u8 pan_position = 0x28, pan_reverb = 0x29, pan_current = 0x2A, pan_target = 0x2B;
    static constexpr u8 pan_mode = 0x2C, fraction = 0x30, afc_cached = 0x32, last_sample = 0x33;
    static constexpr u8 position = 0x34, before_loop = 0x36, address = 0x38, remaining = 0x3A, history = 0x3C;
    static constexpr u8 filter_state = 0x54, afc_cache = 0x58, afc_yn2 = 0x66, afc_yn1 = 0x67, smooth_state = 0x68;
    static constexpr u8 source = 0x80, looping = 0x81, loop_history1 = 0x82, loop_history2 = 0x83;
    static constexpr u8 filter_flags = 0x84, release = 0x85, loop_start = 0x88, end = 0x8A, base = 0x8C;
    static constexpr u8 filter_coefs = 0xA4, smooth_coef = 0xA8;
  };

  explicit ZeldaAudioRenderer(Core::System& system) : m_system(system) {}

  void SetFlags(u32 flags) { m_flags = flags; }
  void PrepareFrame();
  void AddVoice(u16 voice_id);
  void FinalizeFrame();
  bool Prepared() const { return m_prepared; }

  void SetVPBBaseAddress(u32 address) { m_vpb_base_addr = address; }
  void SetReverbPBBaseAddress(u32 address) { m_reverb_pb_base_addr = address; }
  void SetOutputVolume(u16 volume) { m_output_volume = volume; }
  void SetOutputLeftBufferAddr(u32 address) { m_output_lbuf_addr = address; }
  void SetOutputRightBufferAddr(u32 address) { m_output_rbuf_addr = address; }
  void SetARAMBaseAddr(u32 address) { m_aram_base_addr = address; }
  std::span<s16> ResamplingCoefficients() { return m_resampling_coeffs; }
  std::span<s16> ConstPatterns() { return m_const_patterns; }
  std::span<s16> SineTable() { return m_sine_table; }
  std::span<s16> AFCCoefficients() { return m_afc_coeffs; }

  MixingBuffer* BufferForID(u16 id);
  void DoState(PointerWrap& p);

  // The voice's 80 input samples for this frame (exposed for tests).
  void LoadInputSamples(std::span<s16, kSamples> out, VPB& vpb);
  static u32 NeededRawSamplesCount(const VPB& vpb);

 private:
  bool FetchVPB(u16 voice_id, VPB& vpb);
  void StoreVPB(u16 voice_id, const VPB& vpb);

  using Working = std::array<s16, 4 + kMaxRawSamples + 15>;
  void Resample(VPB& vpb, const s16* raw, std::span<s16, kSamples> out);
  void DownloadPCMSamplesFromARAM(s16* dst, VPB& vpb, u32 count);
  void DownloadAFCSamplesFromARAM(s16* dst, VPB& vpb, u32 count);
  void DecodeAFC(VPB& vpb, s16* dst, u32 block_count);
  void DownloadRawSamplesFromMRAM(s16* dst, VPB& vpb, u32 count);
  bool ReadARAM(u32 address, std::span<u8> out);

  void ApplyLowPassFilter(std::span<s16, kSamples> samples, VPB& vpb);
  void ApplyBiquadFilter(std::span<s16, kSamples> samples, VPB& vpb);
  void MixChannels(std::span<const s16, kSamples> samples, VPB& vpb);
  void MixPositional(std::span<const s16, kSamples> samples, VPB& vpb);
  void ApplyReverb(bool post_rendering);

  u32 m_flags = 0;
  bool m_prepared = false;
  u32 m_output_lbuf_addr = 0;
  u32 m_output_rbuf_addr = 0;
  u16 m_output_volume = 0;
  // By buffer id: 0x0D00, 0x0D60, 0x0F40, 0x0CA0, 0x0E80, 0x0EE0, 0x0C00, 0x0C50, 0x0DC0, 0x0E20, 0x09A0,
  // 0x0FA0, 0x0B00.
  std::array<MixingBuffer, 13> m_buffers{};
  u32 m_vpb_base_addr = 0;
  std::array<s16, 128> m_sine_table{};
  std::array<s16, 256> m_const_patterns{};
  std::array<s16, 256> m_resampling_coeffs{};
  u32 m_aram_base_addr = 0;
  std::array<s16, 32> m_afc_coeffs{};
  std::array<u16, 4> m_reverb_pb_frames_count{};
  std::array<std::array<s16, 8>, 4> m_reverb_last_samples{};
  u32 m_reverb_pb_base_addr = 0;
  Core::System& m_system;
};

}  // namespace DSP::HLE
