// The Zelda family of DSP audio microcodes. The guest sends commands as runs of mails, which the
// microcode keeps in a 64-word ring and runs; a render command mixes the voices of its parameter blocks
// into frames of 80 samples per channel. Fourteen variants differ in mail protocol, commands and block
// layout, each difference a flag bit.
#pragma once

#include <array>
#include <map>

#include "dsp/hle/ucode.hpp"
#include "dsp/hle/zelda_renderer.hpp"

namespace DSP::HLE {

extern const std::map<u32, u32> UCODE_FLAGS;

class ZeldaUCode final : public UCodeInterface {
 public:
  enum class MailState : u32 { Waiting = 0, Rendering = 1, ReadingCommand = 2, Halted = 3 };
  enum class CommandAck : u32 { Sync = 0, RenderingDone = 1 };
  // Voices beyond the skip words have no skip bit and are never rendered.
  static constexpr u32 kVoicesWithSkipBits = 4096;

  ZeldaUCode(DSPHLE* dsphle, u32 crc);

  void Initialize() override;
  void HandleMail(u32 mail) override;
  void Update() override;
  void DoState(PointerWrap& p) override;

  ZeldaAudioRenderer& Renderer() { return m_renderer; }

 private:
  void HandleMailDefault(u32 mail);
  void HandleMailLight(u32 mail);
  void SetMailState(MailState state) { m_mail_state = state; }
  void Write32(u32 word);
  u32 Read32();
  void RunPendingCommands();
  void SendCommandAck(CommandAck kind, u16 sync);
  void RenderAudio();
  bool RenderingInProgress() const { return m_rendering_curr_frame != m_rendering_requested_frames; }

  u32 m_flags = 0;
  MailState m_mail_state = MailState::Waiting;
  u32 m_mail_expected_cmd_mails = 0;
  u32 m_sync_max_voice_id = 0;
  std::array<u16, 256> m_sync_voice_skip_flags{};
  bool m_sync_flags_second_half = false;
  std::array<u32, 64> m_cmd_buffer{};
  u32 m_read_offset = 0;
  u32 m_write_offset = 0;
  u32 m_pending_commands_count = 0;
  bool m_cmd_can_execute = true;
  u32 m_rendering_requested_frames = 0;
  u16 m_rendering_voices_per_frame = 0;
  u32 m_rendering_curr_frame = 0;
  u32 m_rendering_curr_voice = 0;
  ZeldaAudioRenderer m_renderer;
};

}  // namespace DSP::HLE
