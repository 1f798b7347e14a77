/*
 * Mixes one guest voice at a time into a shared stereo buffer, driven by mails. One mail announces
 * that the voice record's address follows; a mixing command then loads that record, adds its sound
 * to m_output_buffer, writes the record back and replies. One command clears the buffer before
 * mixing, another adds to what is there, and a separate one copies the sum to the guest. Position,
 * delay and last sample live in the guest's record between calls, so each mix starts by reloading
 * it.
 */
#include "dsp/hle/asnd.hpp"

#include <algorithm>
#include <optional>

#include "base/big_endian.hpp"
#include "dsp/emulator_services.hpp"
#include "dsp/hle/dsp_hle.hpp"
#include "dsp/hle/field_image.hpp"
#include "dsp/hle/mail_handler.hpp"
#include "dsp/log.hpp"

namespace DSP::HLE {
namespace {

Memory::MemoryManager& memory() { return Core::System::GetInstance().GetMemory(); }

s16 Clamp16(s32 value) { return static_cast<s16>(std::clamp(value, -32768, 32767)); }

u16 Word(const std::array<u16, 32>& cache, u32 address) { return cache[(address >> 1) & 15]; }
// The 1 is added after the mask, so a stereo frame at byte 30 of a block takes index 16, a word
// FillCache never writes, and not word 0.
u16 NextWord(const std::array<u16, 32>& cache, u32 address) { return cache[((address >> 1) & 15) + 1]; }
u8 Byte(const std::array<u16, 32>& cache, u32 address) {
  const u16 word = Word(cache, address);
  // Cached words are already in host order, so the even address is the high byte: for word 0x1234,
  // even gives 0x12 and odd 0x34.
  return (address & 1) ? static_cast<u8>(word) : static_cast<u8>(word >> 8);
}
u32 Pair(u16 first, u16 second) { return first | (u32{second} << 16); }
u16 Scaled(u8 byte) { return static_cast<u16>(byte << 8); }

u32 Mono8(const std::array<u16, 32>& c, u32 a) { return Pair(Scaled(Byte(c, a)), Scaled(Byte(c, a))); }
u32 Mono16(const std::array<u16, 32>& c, u32 a) { return Pair(Word(c, a), Word(c, a)); }
u32 Stereo8(const std::array<u16, 32>& c, u32 a) {
  return Pair(Scaled(static_cast<u8>(Word(c, a) >> 8)), Scaled(static_cast<u8>(Word(c, a))));
}
u32 Stereo16(const std::array<u16, 32>& c, u32 a) { return Pair(Word(c, a), NextWord(c, a)); }
// Flipping the top bit turns unsigned into signed samples: the midpoint 0x80 becomes 0, and 0xFF
// becomes 0x7F, scaled to 0x7F00.
u32 Mono8Unsigned(const std::array<u16, 32>& c, u32 a) {
  return Pair(Scaled(Byte(c, a) ^ 0x80), Scaled(Byte(c, a) ^ 0x80));
}
u32 Mono16LittleEndian(const std::array<u16, 32>& c, u32 a) {
  return Pair(sablon::byte_swap(Word(c, a)), sablon::byte_swap(Word(c, a)));
}
u32 Stereo8Unsigned(const std::array<u16, 32>& c, u32 a) {
  const u16 word = Word(c, a) ^ 0x8080;
  return Pair(Scaled(static_cast<u8>(word >> 8)), Scaled(static_cast<u8>(word)));
}
u32 Stereo16LittleEndian(const std::array<u16, 32>& c, u32 a) {
  return Pair(sablon::byte_swap(Word(c, a)), sablon::byte_swap(NextWord(c, a)));
}

using Reader = u32 (*)(const std::array<u16, 32>&, u32);
// Indexed by the low bits of the voice flags, so the order is fixed by the guest. The older flag
// layout has two format bits and reaches just the first four.
constexpr Reader sample_selector[8] = {
    Mono8, Mono16, Stereo8, Stereo16, Mono8Unsigned, Mono16LittleEndian, Stereo8Unsigned, Stereo16LittleEndian};

}  // namespace

ASndUCode::ASndUCode(DSPHLE* dsphle, u32 crc) : UCodeInterface(dsphle, crc) {}

// Chooses between two layouts of the voice flags: format in three bits, loop 0x100 and pause 0x200
// when true; format in two bits, loop 0x4 and pause 0x20 when false.
bool ASndUCode::UseNewFlagMasks() const {
  switch (m_crc) {
    case 0x373A950E:
    case 0x5DBF8BF1:
    case 0x614DD145:
    case 0xA81582E2:
    case 0xBAD876EF:
    case 0xDBBEEB61:
    case 0xFA9C576F: return true;
    default: return false;
  }
}

bool ASndUCode::SwapLeftRight() const {
  return m_crc == 0x8D69A19B || m_crc == 0xA81582E2 || m_crc == 0xBAD876EF || m_crc == 0xCC2FD441 ||
         m_crc == 0xDBBEEB61;
}

void ASndUCode::Initialize() { m_mail_handler.PushMail(kMailInitialised); }

void ASndUCode::Update() { RequestInterruptWhileMailWaits(); }

void ASndUCode::HandleMail(u32 mail) {
  if (TakeHomebrewMail(mail, m_next_mail_is_voice_addr, m_voice_addr, "ASndUCode", "Voice data")) return;
  // Only the low half selects the command; the high half is ignored.
  switch (mail & 0xFFFF) {
    case 0x0111:
      DMAInVoiceData();
      m_output_buffer.fill(0);
      DoMixing(kMailRequestDone);
      break;
    case 0x0112: {
      LogWarning("ASndUCode - MAIL_INPUT_SAMPLES_2: {:08x} - not normally used", mail);
      DMAInVoiceData();
      // Needs the record loaded first, because the starting contents of the buffer come from its
      // output address.
      LoadSamples(m_current_voice.output_address, m_output_buffer);
      DoMixing(kMailRequestDone);
      break;
    }
    case 0x0123: m_next_mail_is_voice_addr = true; break;
    case 0x0222:
      // The buffer is not cleared here, so this voice is added to those mixed before it.
      DMAInVoiceData();
      DoMixing(kMailRequestDone);
      break;
    case 0x0666:
      // No record is loaded here: the destination is the output address of the last voice mixed.
      StoreSamples(m_current_voice.output_address, m_output_buffer);
      m_mail_handler.PushMail(kMailRequestDone, true);
      break;
    case 0x0777:
      LogWarning("ASndUCode - MAIL_ROM_DUMP_WORD: {:08x} - not normally used", mail);
      m_mail_handler.PushMail(0x00000000);
      break;
    case 0x0888:
      LogWarning("ASndUCode - MAIL_TEST: {:08x} - not normally used", mail);
      m_mail_handler.PushMail(0x22640000);
      break;
    case 0x0999:
      if (m_crc == 0x8D69A19B) {
        LogWarning("ASndUCode - MAIL_TERMINATE is not supported in this version: {:08x}", mail);
        m_mail_handler.PushMail(kMailRequestDone, true);
      } else {
        LogInfo("ASndUCode - MAIL_TERMINATE: {:08x}", mail);
        m_mail_handler.PushMail(kMailTerminated, true);
      }
      break;
    default:
      LogWarning("ASndUCode - unknown command: {:08x}", mail);
      m_mail_handler.PushMail(kMailRequestDone, true);
      break;
  }
}

// Loading, writing back and savestates all go through this one table, so a changed offset alters
// all three. The last field spans bytes 52 to 63 and completes the 64-byte record.
template <typename Field>
void ASndUCode::VisitVoice(VoiceRecord& v, Field&& field) {
  field(0, v.output_address);
  field(4, v.delay);
  field(8, v.flags);
  field(12, v.current_address);
  field(16, v.end_address);
  field(20, v.frequency);
  field(24, v.odd_sample);
  field(26, v.even_sample);
  field(28, v.counter);
  field(32, v.odd_volume);
  field(34, v.even_volume);
  field(36, v.next_start);
  field(40, v.next_end);
  field(44, v.next_odd_volume);
  field(46, v.next_even_volume);
  field(48, v.start_copy);
  field(52, v.carried);
}

void ASndUCode::DMAInVoiceData() {
  ReadFields(memory(), m_voice_addr, [&](auto&& field) { VisitVoice(m_current_voice, field); });
}

void ASndUCode::DMAOutVoiceData() {
  WriteFields(memory(), m_voice_addr, [&](auto&& field) { VisitVoice(m_current_voice, field); });
}

// If the block cannot be read, the previous contents of the cache stay and are played.
void ASndUCode::FillCache(u32 address) {
  const auto bytes = memory().GetReadSpan(address, 32);
  if (bytes.empty()) return;
  for (int i = 0; i < 16; ++i) m_input[i] = sablon::load_be16(&bytes[2 * i]);
}

// Rounds down to the block holding the address, for a position in mid-block: 0x1234 fetches from
// 0x1220.
void ASndUCode::DMAInSampleData() { FillCache(m_current_voice.current_address & ~31u); }
void ASndUCode::DMAInSampleDataAssumeAligned() { FillCache(m_current_voice.current_address); }

bool ASndUCode::ChangeBuffer() {
  VoiceRecord& v = m_current_voice;
  const bool loop = v.flags & (UseNewFlagMasks() ? 0x100u : 0x4u);
  v.current_address = v.next_start;
  v.end_address = v.next_end;
  v.odd_volume = v.next_odd_volume;
  v.even_volume = v.next_even_volume;
  v.start_copy = v.next_start;
  // Without looping the queue is emptied once taken, so the next change yields address 0, which
  // DoMixing treats as no sound. With looping the same buffer is taken again.
  if (!loop) {
    v.next_start = 0;
    v.next_end = 0;
  }
  return loop;
}

void ASndUCode::DoMixing(u32 reply) {
  VoiceRecord& v = m_current_voice;
  const bool new_masks = UseNewFlagMasks();
  const Reader read = sample_selector[v.flags & (new_masks ? 7u : 3u)];
  const bool paused = v.flags & (new_masks ? 0x200u : 0x20u);
  // Bytes to advance per source frame: flags 0x00040003 give step 4 and the Stereo16 reader.
  const u32 step = v.flags >> 16;

  const auto finish = [&] {
    // The record goes back before the reply, so the guest finds the new position in it when the
    // mail arrives.
    DMAOutVoiceData();
    m_mail_handler.PushMail(reply, true);
  };
  if (paused) return finish();
  // Address 0 means nothing is playing. The queued buffer is tried first; if that is 0 too, the
  // voice adds nothing.
  if (v.current_address == 0) ChangeBuffer();
  if (v.current_address == 0) return finish();

  if (v.delay != 0) {
    // A call takes at most 1023 off the delay and mixes nothing, even if the delay runs out: 2000
    // becomes 977, then 0, and sound starts on the third call.
    for (int f = 0; f < kFrames - 1 && v.delay != 0; ++f) --v.delay;
    v.odd_sample = v.even_sample = 0;
    DMAInSampleData();
  } else {
    // The cache is shared by all voices, so it may still hold another voice's block.
    DMAInSampleData();
    for (int f = 0; f < kFrames; ++f) {
      // The sample from the previous step is output before the position moves, so the first frame
      // plays the one saved in the record.
      m_output_buffer[2 * f] = Clamp16(m_output_buffer[2 * f] + v.even_sample);
      m_output_buffer[2 * f + 1] = Clamp16(m_output_buffer[2 * f + 1] + v.odd_sample);
      // Rate conversion by repeating or skipping frames: at 32000 the counter runs 32000, 16000
      // (after a step), 0 (after a step), so two source frames cover three outputs.
      v.counter += v.frequency;
      if (v.counter < kOutputRate) continue;
      if (v.frequency <= kOutputRate) {
        v.counter -= kOutputRate;
        v.current_address += step;
      } else {
        // Each block the address steps onto is fetched in turn; only the last one fetched is kept, so it
        // alone is read.
        std::optional<u32> last_block;
        while (v.counter >= kOutputRate) {
          v.counter -= kOutputRate;
          v.current_address += step;
          if ((v.current_address & 31) == 0) last_block = v.current_address;
        }
        if (last_block) FillCache(*last_block);
      }
      if (v.current_address >= v.end_address) {
        ChangeBuffer();
        // The end address is now 0 as well if the queue was empty, so later steps come back here
        // and the rest of the buffer stays silent.
        if (v.current_address == 0) {
          v.odd_sample = v.even_sample = 0;
          continue;
        }
        DMAInSampleData();
      }
      // Bits 1 to 4 are clear on the first word of a block, which is when the cache has to be
      // refilled; other positions read from the block already held.
      if ((v.current_address & 0x1E) == 0) DMAInSampleDataAssumeAligned();
      const u32 pair = read(m_input, v.current_address);
      const s32 first = static_cast<s16>(pair);
      const s32 second = static_cast<s16>(pair >> 16);
      if (SwapLeftRight()) {
        v.odd_sample = static_cast<s16>((s32{v.odd_volume} * second) >> 8);
        v.even_sample = static_cast<s16>((s32{v.even_volume} * first) >> 8);
      } else {
        // Volume has eight fraction bits: 256 keeps a sample as it is, and 128 turns 1000 into
        // 500.
        v.odd_sample = static_cast<s16>((s32{v.odd_volume} * first) >> 8);
        v.even_sample = static_cast<s16>((s32{v.even_volume} * second) >> 8);
      }
    }
  }
  if (v.current_address == 0) ChangeBuffer();
  finish();
}

void ASndUCode::DoState(PointerWrap& p) {
  DoStateShared(p);
  p.Do(m_next_mail_is_voice_addr);
  p.Do(m_voice_addr);
  // The voice is saved as its 64-byte guest image, so the state does not depend on the host's
  // struct layout.
  DoFieldImage<64>(p, [&](auto&& field) { VisitVoice(m_current_voice, field); });
  p.DoArray(m_input);
  p.DoArray(m_output_buffer);
}

}  // namespace DSP::HLE
