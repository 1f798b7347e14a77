/*
 * Runs the mail protocols of the Zelda microcodes and drives the renderer. HandleMail sends mails
 * to the light or the default state machine, which store command words in a ring and count
 * complete commands. RunPendingCommands takes them out again, and a render command sets the frame
 * and voice counters that RenderAudio advances. Rendering pauses whenever it reaches the voice
 * limit given by the last sync mail and resumes from the same counters on the next one. While
 * frames are outstanding, further commands stay queued.
 */
#include "dsp/hle/zelda.hpp"

#include "base/big_endian.hpp"
#include "dsp/emulator_services.hpp"
#include "dsp/hle/card_gba.hpp"
#include "dsp/hle/dsp_hle.hpp"
#include "dsp/hle/mail_handler.hpp"
#include "dsp/log.hpp"

namespace DSP::HLE {

// Doubles as the list of accepted checksums for the factory. An entry with 0 is a variant on the
// default protocol with none of the special cases.
const std::map<u32, u32> UCODE_FLAGS = {
    {0x24B22038, LIGHT_PROTOCOL | FOUR_CHANNELS | SHORT_VPB | VOLUME_STEP_GIVEN | CMD_0D_NOP | CMD_0C_TWO_PARAMS},
    {0x6BA3B3EA, LIGHT_PROTOCOL | FOUR_CHANNELS | CMD_0D_NOP},
    {0xDF059F68, LIGHT_PROTOCOL | CMD_0D_NOP | CMD_0C_GBA_CRYPTO},
    {0x4BE6A5CB, LIGHT_PROTOCOL | CMD_0D_NOP | CMD_0C_GBA_CRYPTO},
    {0x42F64AC4, LIGHT_PROTOCOL | CMD_0D_NOP | CMD_0C_TWO_PARAMS},
    {0x267FD05A, FRAME_SYNC | CMD_0D_NOP},
    {0x56D36052, FRAME_SYNC | CMD_0D_NOP},
    {0x86840740, 0},
    {0x2FCDF1EC, PAN_SHIFT_15},
    {0x6CA33A6D, PAN_SHIFT_15 | RENDER_EXTRA_PARAMS},
    {0x6C3F6F94, WII_DAC | PAN_SHIFT_15 | RENDER_EXTRA_PARAMS},
    {0xD643001F, WII_DAC | PAN_SHIFT_15 | RENDER_EXTRA_PARAMS},
    {0xB7EB9A9C, WII_DAC | PAN_SHIFT_15 | RENDER_EXTRA_PARAMS},
    {0xEAEB38CC, WII_DAC | PAN_SHIFT_15 | RENDER_EXTRA_PARAMS},
};

namespace {

constexpr u32 kInitialSync = 0xF3551111;
constexpr u32 kLightGreeting = 0x88881111;
constexpr u32 kSyncDone = 0xF3550000;
constexpr u32 kFrameDone = 0xF355FF00;
constexpr u32 kLightAck = 0x80000062;

Memory::MemoryManager& memory() { return Core::System::GetInstance().GetMemory(); }

// Big-endian words from guest memory into a table; zeros when the range gives no pointer.
void LoadTable(std::span<s16> table, u32 address) {
  const auto bytes = memory().GetReadSpan(address, table.size() * 2);
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = bytes.empty() ? 0 : static_cast<s16>(sablon::load_be16(&bytes[2 * i]));
  }
}

}  // namespace

ZeldaUCode::ZeldaUCode(DSPHLE* dsphle, u32 crc) : UCodeInterface(dsphle, crc), m_renderer(dsphle->GetSystem()) {
  const auto it = UCODE_FLAGS.find(crc);
  if (it == UCODE_FLAGS.end()) {
    Alert("No flags definition found for Zelda CRC {:08x}", crc);
  } else {
    m_flags = it->second;
  }
  m_renderer.SetFlags(m_flags);
  LogInfo("Zelda UCode loaded, crc={:08x}, flags={:08x}", crc, m_flags);
}

void ZeldaUCode::Initialize() {
  if (m_flags & LIGHT_PROTOCOL) {
    m_mail_handler.PushMail(kLightGreeting);
  } else {
    m_mail_handler.PushMail(kMailInitialised, true);
    m_mail_handler.PushMail(kInitialSync);
  }
}

void ZeldaUCode::Update() {
  // The flag is cleared as it is read, so repeated updates after a return from another microcode
  // send a single resume mail.
  if (NeedsResumeMail()) m_mail_handler.PushMail(kMailResumed, true);
}

void ZeldaUCode::HandleMail(u32 mail) {
  // Upload words are raw addresses and sizes and must bypass both protocols. The tenth can replace
  // this object, hence the immediate return.
  if (m_upload_setup_in_progress) {
    PrepareBootUCode(mail);
    return;
  }
  if (m_flags & LIGHT_PROTOCOL) {
    HandleMailLight(mail);
  } else {
    HandleMailDefault(mail);
  }
}

void ZeldaUCode::HandleMailDefault(u32 mail) {
  switch (m_mail_state) {
    case MailState::Waiting:
      // A waiting mail is sorted by its bits. With the top bit set it is an end-of-rendering
      // action, as 0xCDD10003; otherwise a nonzero low half announces that many command words, so
      // 0x00000005 means five follow; a zero low half is a sync mail, valid just while frames are
      // outstanding.
      if (mail & 0x80000000) {
        if ((mail >> 16) != 0xCDD1) {
          LogWarning("Received rendering end mail without prefix CDD1: {:08x}", mail);
          mail = 0xCDD10000 | (mail & 0xFFFF);
        }
        switch (mail & 0xFFFF) {
          case 0:
            LogNotice("UCode asked to halt. Stopping any processing.");
            SetMailState(MailState::Halted);
            break;
          case 1:
            // Reopens the gate that RenderAudio closes after the last frame, so commands queued in
            // the meantime get their turn before the next mails are taken as an upload.
            m_cmd_can_execute = true;
            RunPendingCommands();
            LogNotice("UCode being replaced.");
            m_upload_setup_in_progress = true;
            SetMailState(MailState::Waiting);
            break;
          case 2:
            LogNotice("UCode being rebooted to ROM.");
            SetMailState(MailState::Halted);
            // The state is set before this call because the object may be gone after it.
            m_dsphle->SetUCode(kRomSelector);
            return;
          case 3:
            m_cmd_can_execute = true;
            RunPendingCommands();
            break;
          default:
            LogNotice("Unknown end rendering action. Halting.");
            LogNotice("UCode asked to halt. Stopping any processing.");
            SetMailState(MailState::Halted);
            break;
        }
      } else if (mail & 0xFFFF) {
        SetMailState(MailState::ReadingCommand);
        m_mail_expected_cmd_mails = mail & 0xFFFF;
      } else if (RenderingInProgress()) {
        SetMailState(MailState::Rendering);
      } else {
        LogNotice("Sync mail ({:08x}) received when rendering was not active. Halting.", mail);
        SetMailState(MailState::Halted);
      }
      break;
    case MailState::Rendering:
      if (m_flags & FRAME_SYNC) {
        // The skip words come in two mails: the first fills words 0 and 1, the second words 2 and
        // 3, together 64 voices. The voice limit is raised with the second mail; until then it is
        // still 0 from the previous frame and RenderAudio stops at the first voice.
        const int first = m_sync_flags_second_half ? 2 : 0;
        m_sync_voice_skip_flags[first] = static_cast<u16>(mail >> 16);
        m_sync_voice_skip_flags[first + 1] = static_cast<u16>(mail);
        if (m_sync_flags_second_half) m_sync_max_voice_id = 0xFFFF;
        RenderAudio();
        if (m_sync_flags_second_half) SetMailState(MailState::Waiting);
        m_sync_flags_second_half = !m_sync_flags_second_half;
      } else {
        // One mail admits voices up to the end of its group of 16. For 0x0002FFFF the flags go to
        // word 2 and the limit becomes (2 + 1) * 16 = 48. The voice counter moves only forward
        // within a frame, so flags must arrive before the limit passes their voices.
        m_sync_max_voice_id = (((mail >> 16) & 0xF) + 1) * 16;
        m_sync_voice_skip_flags[(mail >> 16) & 0xFF] = static_cast<u16>(mail);
        RenderAudio();
        SetMailState(MailState::Waiting);
      }
      break;
    case MailState::ReadingCommand:
      Write32(mail);
      if (--m_mail_expected_cmd_mails == 0) {
        ++m_pending_commands_count;
        // Set before the commands run, because a command may itself change the state to Halted,
        // and a later assignment would undo that.
        SetMailState(MailState::Waiting);
        RunPendingCommands();
      }
      break;
    case MailState::Halted: LogWarning("Received mail {:08x} while we're halted.", mail); break;
  }
}

void ZeldaUCode::HandleMailLight(u32 mail) {
  switch (m_mail_state) {
    case MailState::Waiting: {
      if (!(mail & 0x80000000)) Alert("Mail received in waiting state has MSB=0: {:08x}", mail);
      // The light protocol has no announcing mail: the command word itself goes into the ring, and
      // its command number tells how many parameter words follow.
      Write32(mail);
      const u32 command = (mail >> 24) & 0x7F;
      bool counts = true;
      switch (command) {
        case 0x00: m_mail_expected_cmd_mails = 0; break;
        case 0x01: m_mail_expected_cmd_mails = 4; break;
        case 0x02: m_mail_expected_cmd_mails = 2; break;
        case 0x0C:
          // These counts must agree with the number of Read32 calls for the command in
          // RunPendingCommands. Both places test the crypto flag first, so a variant with both
          // flags would still match.
          m_mail_expected_cmd_mails = (m_flags & CMD_0C_GBA_CRYPTO) ? 1 : (m_flags & CMD_0C_TWO_PARAMS) ? 2 : 0;
          break;
        case 0x03: counts = false; break;
        default: Alert("Received unknown command in light protocol: {:08x}", mail); break;
      }
      if (m_mail_expected_cmd_mails != 0) {
        SetMailState(MailState::ReadingCommand);
      } else if (counts) {
        ++m_pending_commands_count;
        RunPendingCommands();
      }
      break;
    }
    case MailState::ReadingCommand:
      Write32(mail);
      if (--m_mail_expected_cmd_mails == 0) {
        ++m_pending_commands_count;
        SetMailState(MailState::Waiting);
        RunPendingCommands();
      }
      break;
    case MailState::Rendering:
      if (mail != 0) Alert("Sync mail is not zero: {:08x}", mail);
      // One sync mail admits the voices of a whole frame without per-voice flags. RenderAudio
      // drops the limit to 0 when the frame ends, so the next frame waits for another mail.
      m_sync_max_voice_id = 0xFFFFFFFF;
      m_sync_voice_skip_flags.fill(0xFFFF);
      RenderAudio();
      Core::System::GetInstance().GetDSP().GenerateDSPInterruptFromDSPEmu(DSPInterruptType::INT_DSP);
      break;
    case MailState::Halted: LogWarning("Received mail {:08x} while we're halted.", mail); break;
  }
}

void ZeldaUCode::Write32(u32 word) {
  // Equal offsets mean an empty ring, so it can hold at most 63 unread words.
  m_cmd_buffer[m_write_offset % m_cmd_buffer.size()] = word;
  m_write_offset = (m_write_offset + 1) % m_cmd_buffer.size();
}

u32 ZeldaUCode::Read32() {
  // Wrapped before use as an index, since DoState can restore offsets from outside the ring's
  // range.
  m_read_offset %= m_cmd_buffer.size();
  m_write_offset %= m_cmd_buffer.size();
  if (m_read_offset == m_write_offset) {
    LogError("Reading too many command params");
    return 0;
  }
  const u32 word = m_cmd_buffer[m_read_offset];
  m_read_offset = (m_read_offset + 1) % m_cmd_buffer.size();
  return word;
}

void ZeldaUCode::RunPendingCommands() {
  // Commands remain counted and queued while a render is unfinished or the guest has not yet
  // answered the end of the last one. A later call picks them up in order.
  if (RenderingInProgress() || !m_cmd_can_execute) return;
  while (m_pending_commands_count != 0) {
    // A command that read more parameters than were sent can leave counted commands without words.
    if (m_read_offset % m_cmd_buffer.size() == m_write_offset % m_cmd_buffer.size()) {
      m_pending_commands_count = 0;
      return;
    }
    const u32 word = Read32();
    // A word without the top bit is a leftover parameter, not a command. It is dropped without
    // lowering the count, which brings the reader back to the next command word.
    if (!(word & 0x80000000)) continue;
    --m_pending_commands_count;
    const u32 command = (word >> 24) & 0x7F;
    const u16 sync = static_cast<u16>(word >> 16);
    const u16 argument = static_cast<u16>(word);
    switch (command) {
      case 0x00:
      case 0x0A:
      case 0x0B:
      case 0x0F:
        LogNotice("Received a NOP command: {}", command);
        SendCommandAck(CommandAck::Sync, sync);
        break;
      case 0x01: {
        m_rendering_voices_per_frame = argument;
        m_renderer.SetVPBBaseAddress(Read32());
        // One address serves consecutive tables: 256 resampling coefficients take 512 bytes, the
        // 256 pattern words another 512, and the sine table starts at 1024. The Read32 calls must
        // keep their order, since parameters are identified by position alone.
        const u32 tables = Read32();
        LoadTable(m_renderer.ResamplingCoefficients(), tables);
        LoadTable(m_renderer.ConstPatterns(), tables + 512);
        if (!(m_flags & LIGHT_PROTOCOL)) LoadTable(m_renderer.SineTable(), tables + 1024);
        LoadTable(m_renderer.AFCCoefficients(), Read32());
        m_renderer.SetReverbPBBaseAddress(Read32());
        SendCommandAck(CommandAck::Sync, sync);
        break;
      }
      case 0x02: {
        // The frame count is the low byte of the upper half: 0x82054000 asks for 5 frames at
        // volume 0x4000.
        m_rendering_requested_frames = (word >> 16) & 0xFF;
        m_renderer.SetOutputVolume(argument);
        m_renderer.SetOutputLeftBufferAddr(Read32());
        m_renderer.SetOutputRightBufferAddr(Read32());
        if (m_flags & RENDER_EXTRA_PARAMS) {
          // The two extra words are read and discarded so that the next read starts on a command.
          Read32();
          Read32();
        }
        m_rendering_curr_frame = 0;
        m_rendering_curr_voice = 0;
        if (m_flags & LIGHT_PROTOCOL) {
          // The light protocol acknowledges before rendering and then waits for sync mails. A
          // frame count fits in 8 bits, so the command field of this acknowledgement is 0 and the
          // mail is kLightAck itself.
          SendCommandAck(CommandAck::Sync, static_cast<u16>(m_rendering_requested_frames));
          SetMailState(MailState::Rendering);
        } else {
          RenderAudio();
        }
        return;
      }
      case 0x03:
        if (m_flags & LIGHT_PROTOCOL) {
          Alert("Received a 03 command on light protocol.");
        } else {
          SendCommandAck(CommandAck::Sync, sync);
        }
        break;
      case 0x04:
      case 0x05:
      case 0x06:
      case 0x07:
      case 0x08:
      case 0x09:
        LogNotice("Received a crashy command: {}", command);
        SetMailState(MailState::Halted);
        return;
      case 0x0C:
        if (m_flags & CMD_0C_GBA_CRYPTO) {
          ProcessGBACrypto(memory(), Read32());
        } else if (m_flags & CMD_0C_TWO_PARAMS) {
          const u32 first = Read32();
          const u32 second = Read32();
          LogNotice("Received an unhandled 0C command, params: {:08x} {:08x}", first, second);
        } else {
          LogWarning("Received a NOP 0C command. Flags={:08x}", m_flags);
        }
        SendCommandAck(CommandAck::Sync, sync);
        break;
      case 0x0D:
        if (m_flags & CMD_0D_NOP) {
          LogWarning("Received a 0D command which is NOP'd on this UCode.");
        } else {
          LogWarning("CMD0D: {:08x}", Read32());
        }
        SendCommandAck(CommandAck::Sync, sync);
        break;
      case 0x0E:
        if (!(m_flags & WII_DAC)) Alert("Setting base ARAM addr on non Wii DAC.");
        m_renderer.SetARAMBaseAddr(Read32());
        SendCommandAck(CommandAck::Sync, sync);
        break;
      default:
        LogNotice("Received a non-existing command ({}), halting.", command);
        SetMailState(MailState::Halted);
        return;
    }
  }
}

void ZeldaUCode::SendCommandAck(CommandAck kind, u16 sync) {
  if (m_flags & LIGHT_PROTOCOL) {
    // The light answer encodes the command number in steps of two: command 0x01 arrives as sync
    // 0x8100 and gives 0x80000062 + 2 = 0x80000064.
    m_mail_handler.PushMail(kLightAck + 2 * ((sync >> 8) & 0x7F));
  } else if (kind == CommandAck::Sync) {
    m_mail_handler.PushMail(kMailRequestDone, true);
    // The default answer returns the upper half of the command word, so the guest can match it to
    // its request.
    m_mail_handler.PushMail(kSyncDone | sync);
  } else {
    m_mail_handler.PushMail(kMailFramesDone, true);
  }
}

void ZeldaUCode::RenderAudio() {
  if (!RenderingInProgress()) {
    LogWarning("Trying to render audio while no rendering should be happening.");
    return;
  }
  while (m_rendering_curr_frame < m_rendering_requested_frames) {
    // A frame can be entered several times at voice 0 when the limit is still 0; the check keeps
    // it from being prepared again.
    if (m_rendering_curr_voice == 0 && !m_renderer.Prepared()) m_renderer.PrepareFrame();
    while (m_rendering_curr_voice < m_rendering_voices_per_frame) {
      // Leaves both counters untouched, so the next sync mail continues with this voice.
      if (m_rendering_curr_voice >= m_sync_max_voice_id) return;
      const u32 voice = m_rendering_curr_voice;
      // A set bit admits the voice, despite the array's name. Bits run from the top down: voice 17
      // uses word 1, bit 14.
      if (voice < kVoicesWithSkipBits && (m_sync_voice_skip_flags[voice >> 4] & (1u << (15 - (voice & 15))))) {
        m_renderer.AddVoice(static_cast<u16>(voice));
      }
      ++m_rendering_curr_voice;
    }
    if (!(m_flags & LIGHT_PROTOCOL)) {
      m_mail_handler.PushMail(kMailRequestDone, true);
      m_mail_handler.PushMail(kFrameDone | (m_rendering_curr_frame & 0xFF));
    }
    m_renderer.FinalizeFrame();
    m_rendering_curr_voice = 0;
    // Makes the next frame stop at its first voice until a new sync mail raises the limit.
    m_sync_max_voice_id = 0;
    ++m_rendering_curr_frame;
  }
  if (m_flags & LIGHT_PROTOCOL) {
    SetMailState(MailState::Waiting);
  } else {
    SendCommandAck(CommandAck::RenderingDone, 0);
    // On the default protocol, further commands wait until the guest answers with 0xCDD10003 or
    // 0xCDD10001.
    m_cmd_can_execute = false;
  }
}

void ZeldaUCode::DoState(PointerWrap& p) {
  // The ring, the sync words and the render counters are saved together, so that a snapshot taken
  // in the middle of a command or a frame resumes at the same word and voice.
  p.Do(m_flags);
  p.Do(m_mail_state);
  p.Do(m_mail_expected_cmd_mails);
  p.Do(m_sync_max_voice_id);
  p.DoArray(m_sync_voice_skip_flags);
  p.Do(m_sync_flags_second_half);
  p.DoArray(m_cmd_buffer);
  p.Do(m_read_offset);
  p.Do(m_write_offset);
  p.Do(m_pending_commands_count);
  p.Do(m_cmd_can_execute);
  p.Do(m_rendering_requested_frames);
  p.Do(m_rendering_voices_per_frame);
  p.Do(m_rendering_curr_frame);
  p.Do(m_rendering_curr_voice);
  m_renderer.DoState(p);
  DoStateShared(p);
}

}  // namespace DSP::HLE
