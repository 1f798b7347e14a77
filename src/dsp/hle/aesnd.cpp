/*
 * Reacts to mails that name a parameter block, mix its voice into a kept frame buffer or copy that
 * buffer out. Each mix reads the block from guest memory, loads the accelerator from it, resamples
 * the voice into the buffer, then writes the block back with the new position and pushes a reply.
 * The block thus carries a voice from one mix to the next, while the buffer gathers the voices.
 * The microcode checksum selects the flag layout and the channel order.
 */
#include "dsp/hle/aesnd.hpp"

#include <algorithm>
#include <cstring>

#include "dsp/emulator_services.hpp"
#include "dsp/hle/dsp_hle.hpp"
#include "dsp/hle/field_image.hpp"
#include "dsp/hle/mail_handler.hpp"
#include "dsp/log.hpp"

namespace DSP::HLE {
namespace {

Memory::MemoryManager& memory() { return Core::System::GetInstance().GetMemory(); }

s16 Clamp16(s32 value) { return static_cast<s16>(std::clamp(value, -32768, 32767)); }

constexpr u32 kEDuke32 = 0x5AD4D933;

}  // namespace

void AESndAccelerator::OnSampleReadEndException() {
  SetYn1(GetYn1());
  SetYn2(GetYn2());
  SetPredScale(GetPredScale());
}

u8 AESndAccelerator::ReadMemory(u32 address) { return m_dsp.ReadARAM(address); }
void AESndAccelerator::WriteMemory(u32 address, u8 value) { m_dsp.WriteARAM(value, address); }

AESndUCode::AESndUCode(DSPHLE* dsphle, u32 crc)
    : UCodeInterface(dsphle, crc), m_accelerator(dsphle->GetSystem().GetDSP()) {}

// The checksums listed here use a wider format field. Flag bit 2 means unsigned samples for them
// and bit 3 means stopped; for the others, bit 2 means stopped and the format has only two bits.
bool AESndUCode::UseNewFlagMasks() const {
  return m_crc == 0x002E5E41 || m_crc == 0x2E5E4100 || m_crc == 0x5AD4D933 || m_crc == 0x84C680A9 ||
         m_crc == 0xA02A6131;
}

bool AESndUCode::SwapLeftRight() const { return UseNewFlagMasks() || m_crc == 0x078066AB; }

void AESndUCode::Initialize() { m_mail_handler.PushMail(kMailInitialised); }

void AESndUCode::Update() { RequestInterruptWhileMailWaits(); }

void AESndUCode::HandleMail(u32 mail) {
  // This runs before the switch because the mail after kBlockAddressFollows is an address and must
  // not be taken for a command.
  if (TakeHomebrewMail(mail, m_next_mail_is_parameter_block_addr, m_parameter_block_addr, "AESndUCode",
                       "Parameter block")) {
    return;
  }
  switch (mail) {
    case kMixNew:
      DMAInParameterBlock();
      // A new mix drops what earlier voices left in the buffer; kMixAdd keeps it, so a frame
      // starts with one kMixNew and adds further voices.
      m_output_buffer.fill(0);
      DoMixing();
      break;
    case kMixAdd:
      DMAInParameterBlock();
      DoMixing();
      break;
    case kBlockAddressFollows: m_next_mail_is_parameter_block_addr = true; break;
    case kCopyOut:
      // The output address comes from the block read by the latest mix; nothing is fetched from
      // guest memory here.
      StoreSamples(m_parameter_block.output_address, m_output_buffer);
      m_mail_handler.PushMail(kMailRequestDone, true);
      break;
    case kTerminate:
      LogInfo("AESndUCode - MAIL_TERMINATE: {:08x}", mail);
      if (m_crc != 0x2E5E4100 && m_crc != 0x002E5E41) {
        LogWarning(
            "AESndUCode - MAIL_TERMINATE is broken in this version of the uCode; this will hang on real hardware or "
            "with DSP LLE");
      }
      m_mail_handler.PushMail(kMailTerminated, true);
      break;
    default: LogWarning("AESndUCode - unknown command: {:08x}", mail); break;
  }
}

template <typename Field>
void AESndUCode::VisitBlock(ParameterBlock& b, Field&& field) {
  // One table of offsets serves reading, writing and snapshots, so they cannot drift apart. The
  // offsets are spelled out because the guest layout is packed: the 32-bit frequency sits at 22,
  // where a C++ struct would insert padding.
  field(0, b.output_address);
  field(4, b.buffer_start);
  field(8, b.buffer_end);
  field(12, b.current_address);
  field(16, b.yn1);
  field(18, b.yn2);
  field(20, b.pred_scale);
  field(22, b.frequency);
  field(26, b.counter);
  field(28, b.odd_sample);
  field(30, b.even_sample);
  field(32, b.odd_volume);
  field(34, b.even_volume);
  field(36, b.delay);
  field(40, b.flags);
}

void AESndUCode::DMAInParameterBlock() {
  ReadFields(memory(), m_parameter_block_addr, [&](auto&& field) { VisitBlock(m_parameter_block, field); });
}

void AESndUCode::DMAOutParameterBlock() {
  WriteFields(memory(), m_parameter_block_addr, [&](auto&& field) { VisitBlock(m_parameter_block, field); });
}

void AESndUCode::SetUpAccelerator(u16 format, u16 gain) {
  const ParameterBlock& b = m_parameter_block;
  m_accelerator.SetSampleFormat(format);
  m_accelerator.SetGain(static_cast<s16>(gain));
  m_accelerator.SetStartAddress(b.buffer_start);
  m_accelerator.SetEndAddress(b.buffer_end);
  m_accelerator.SetCurrentAddress(b.current_address);
  m_accelerator.SetYn1(static_cast<s16>(b.yn1));
  m_accelerator.SetYn2(static_cast<s16>(b.yn2));
  m_accelerator.SetPredScale(b.pred_scale);
}

void AESndUCode::DoMixing() {
  ParameterBlock& b = m_parameter_block;
  const u32 stopped = UseNewFlagMasks() ? 0x8 : 0x4;
  // A voice that is inactive, stopped or without a buffer skips the mixing but still gets its
  // block written back and its reply below.
  if ((b.flags & kActive) && !(b.flags & stopped) && b.buffer_start != 0) {
    const u32 format = b.flags & (UseNewFlagMasks() ? 7u : 3u);
    if (m_crc == kEDuke32 && format != 1 && format != 3 && format != 5 &&
        !m_has_shown_unsupported_sample_format_warning) {
      m_has_shown_unsupported_sample_format_warning = true;
      Alert("EDuke32 Wii aesndlib uCode does not correctly handle this sample format: {} (flags: {:08x})", format,
            b.flags);
    }
    const bool stereo = format & 1;
    const bool sixteen_bit = format & 2;
    const bool is_unsigned = format & 4;
    if (sixteen_bit) {
      SetUpAccelerator(0x000A, 0x0800);
    } else {
      SetUpAccelerator(0x0019, 0x0100);
    }
    static constexpr std::array<s16, 16> kNoPrediction{};

    int first_frame = 0;
    int end_frame = kFrames;
    if (b.delay != 0) {
      end_frame = 0;
      // The delay counts frames and may span several mixes. A delay of 3 reaches zero at frame 2,
      // where mixing starts; a delay of 100 mixes nothing now and leaves 4 in the block.
      for (int f = 0; f < kFrames; ++f) {
        if (--b.delay == 0) {
          first_frame = f;
          end_frame = kFrames - 1;
          break;
        }
      }
    }
    for (int f = first_frame; f < end_frame; ++f) {
      // The held sample is mixed before new ones are read, so a sample read in this frame is first
      // heard in the next. The one left at the end is kept in the block for the next mix.
      m_output_buffer[2 * f] = Clamp16(m_output_buffer[2 * f] + b.even_sample);
      m_output_buffer[2 * f + 1] = Clamp16(m_output_buffer[2 * f + 1] + b.odd_sample);
      // Frequency is a 16.16 step and counter its fraction. With frequency 0x18000 and counter
      // 0x8000 the sum is 0x20000: two reads and a counter of 0. At 0x8000 a sample is read every
      // second frame and held in between.
      const u32 sum = b.counter + b.frequency;
      b.counter = static_cast<u16>(sum);
      const u32 reads = sum >> 16;
      if (reads == 0) continue;
      s16 first = 0, second = 0;
      // When several reads are due, all are made to move the accelerator on, but only the last one
      // is heard.
      for (u32 i = 0; i < reads; ++i) {
        first = m_accelerator.ReadSample(kNoPrediction.data());
        second = stereo ? m_accelerator.ReadSample(kNoPrediction.data()) : first;
      }
      if (is_unsigned) {
        // Moves unsigned samples to a signed range: 0x8000 becomes 0 and 0x0000 becomes -32768.
        first = static_cast<s16>(static_cast<u16>(first) - 0x8000);
        second = static_cast<s16>(static_cast<u16>(second) - 0x8000);
      }
      // The first sample goes to the odd slot of each output pair, or to the even slot after this
      // exchange.
      if (!SwapLeftRight()) std::swap(first, second);
      // Volume has 8 fraction bits, so 0x100 leaves a sample unchanged. At 0x180, 20000 becomes
      // 30000; at 0x200 it would be 40000 and is clamped to 32767. Even 65535 times -32768 fits in
      // 32 bits.
      b.odd_sample = Clamp16((s32{b.odd_volume} * first) >> 8);
      b.even_sample = Clamp16((s32{second} * b.even_volume) >> 8);
    }
    // Without this copy the next mix would load the old position and history and play the same
    // stretch again.
    b.pred_scale = m_accelerator.GetPredScale();
    b.yn1 = static_cast<u16>(m_accelerator.GetYn1());
    b.yn2 = static_cast<u16>(m_accelerator.GetYn2());
    b.current_address = m_accelerator.GetCurrentAddress();
  }
  b.flags |= kMixed;
  DMAOutParameterBlock();
  m_mail_handler.PushMail(kMailRequestDone, true);
}

void AESndUCode::DoState(PointerWrap& p) {
  // The order of these calls is the snapshot layout, so moving or adding one changes which
  // snapshots can be loaded.
  DoStateShared(p);
  p.Do(m_next_mail_is_parameter_block_addr);
  p.Do(m_parameter_block_addr);
  // The block as the snapshot holds it: host order at the guest offsets, padded to 64 bytes.
  DoFieldImage<64>(p, [&](auto&& field) { VisitBlock(m_parameter_block, field); });
  p.DoArray(m_output_buffer);
  m_accelerator.DoState(p);
}

}  // namespace DSP::HLE
