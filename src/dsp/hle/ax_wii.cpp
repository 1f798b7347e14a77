/*
 * Runs one AX command list on the Wii: the words of m_cmdlist are decoded into commands that work
 * on a shared set of 32-bit mixing buffers. Setup overwrites the buffers, block processing adds
 * voices to them, the aux commands exchange them with guest memory, and the output commands turn
 * them into 16-bit samples, so the order of the list is the order of the mix. The crc picks the
 * command numbering, the parameter block layout and the filter variant. Last volumes are kept
 * between commands, so a ramp starts where the previous one ended.
 */
#include "dsp/hle/ax_wii.hpp"

#include <algorithm>

#include "base/big_endian.hpp"
#include "dsp/emulator_services.hpp"
#include "dsp/hle/dsp_hle.hpp"
#include "dsp/hle/mail_handler.hpp"
#include "dsp/log.hpp"

namespace DSP::HLE {
namespace {

constexpr u32 kBufferBytes = AXWiiUCode::kSamples * 4;

Memory::MemoryManager& memory() { return Core::System::GetInstance().GetMemory(); }

// Adds in unsigned arithmetic, where overflow wraps modulo 2^32; the same sum in s32 would be
// undefined. 0x7FFFFFFF plus 1 thus gives -2147483648 and is not saturated.
s32 WrappingAdd(s32 a, s64 b) { return static_cast<s32>(static_cast<u32>(a) + static_cast<u32>(static_cast<u64>(b))); }

// Entries are guest byte, host word and word count. This guest block has no update fields, so host
// words 53 to 57 get no data: guest byte 106 (word 53) lands in host word 58, and 97 words reach
// host word 154, the last one.
constexpr AXWiiUCode::Segment kNewLayout[] = {{0, 0, 53}, {106, 58, 97}};
// Guest words 0 to 105 keep their places, including the update counts and update address in 53 to
// 57. Guest byte 212 is word 106 and lands in host word 112, so host words 106 to 111 stay zero.
constexpr AXWiiUCode::Segment kOldLayout[] = {{0, 0, 106}, {212, 112, 43}};
constexpr AXWiiUCode::Segment kMiddleLayout[] = {{0, 0, 53}, {106, 58, 48}, {212, 112, 43}};

// Must name the same two crcs as kOldLayout in BlockLayout: ProcessPBList reads update words 53 to
// 57 when this holds, and the other layouts do not fill them.
bool IsOldFormat(u32 crc) { return crc == 0xFA450138 || crc == 0x7699AF32; }

// One command of either numbering.
enum class Command {
  Setup,
  AddToLR,
  SubToLR,
  AddSubToLR,
  SetBlockList,
  ProcessBlocks,
  ProcessBlocksAt,
  // The three MixAux values must stay consecutive and in this order, because HandleCommandList
  // subtracts MixAuxA to get the aux index 0, 1 or 2.
  MixAuxA,
  MixAuxB,
  MixAuxC,
  UploadAuxA,
  UploadAuxB,
  Compressor,
  Output,
  OutputAuxC,
  OutputRemotes,
  End,
};

// The opcode is the index. Here opcode 4 stores the list address and opcode 5 plays it; in the new
// numbering opcode 4 does both and opcode 5 is already MixAuxA.
constexpr Command kOldNumbering[] = {
    Command::Setup,        Command::AddToLR,       Command::SubToLR,       Command::AddSubToLR,
    Command::SetBlockList, Command::ProcessBlocks, Command::MixAuxA,       Command::MixAuxB,
    Command::MixAuxC,      Command::UploadAuxA,    Command::UploadAuxB,    Command::Compressor,
    Command::Output,       Command::OutputAuxC,    Command::OutputRemotes, Command::End,
};
constexpr Command kNewNumbering[] = {
    Command::Setup,      Command::AddToLR, Command::SubToLR,    Command::AddSubToLR,    Command::ProcessBlocksAt,
    Command::MixAuxA,    Command::MixAuxB, Command::MixAuxC,    Command::UploadAuxA,    Command::UploadAuxB,
    Command::Compressor, Command::Output,  Command::OutputAuxC, Command::OutputRemotes, Command::End,
};

// Must match what HandleCommandList reads for the command, since its length check relies on this
// count. An address takes two words: MixAux has a volume and two addresses, 1 + 2 * 2 = 5, and
// UploadAux a volume and six, 1 + 2 * 6 = 13.
std::size_t ArgumentWords(Command command, bool output_has_volume) {
  switch (command) {
    case Command::Setup:
    case Command::AddToLR:
    case Command::SubToLR:
    case Command::AddSubToLR:
    case Command::SetBlockList:
    case Command::ProcessBlocksAt: return 2;
    case Command::MixAuxA:
    case Command::MixAuxB:
    case Command::MixAuxC: return 5;
    case Command::UploadAuxA:
    case Command::UploadAuxB: return 13;
    case Command::Compressor: return 4;
    case Command::Output:
    case Command::OutputAuxC: return output_has_volume ? 5 : 4;
    case Command::OutputRemotes: return 8;
    default: return 0;
  }
}

}  // namespace

// The step is added before the store, so the ramp leaves out `start` and finishes at `end`, up to
// float rounding: 0 to 100 over 4 entries gives 25, 50, 75, 100. The next ramp can then start from
// `end` without repeating a value.
void GenerateVolumeRamp(u16* ramp, u16 start, u16 end, std::size_t count) {
  if (count == 0) return;
  float x = start;
  const float step = (static_cast<float>(end) - static_cast<float>(start)) / static_cast<float>(count);
  for (std::size_t k = 0; k < count; ++k) {
    x += step;
    ramp[k] = static_cast<u16>(static_cast<s32>(x));
  }
}

// An empty result marks an unknown layout, which ReadPB and WritePB test for before touching guest
// memory.
std::span<const AXWiiUCode::Segment> AXWiiUCode::BlockLayout(u32 crc) {
  switch (crc) {
    case 0x347112BA:
    case 0x4CC52064: return kNewLayout;
    case 0x7699AF32:
    case 0xFA450138: return kOldLayout;
    case 0xADBC06BD:
    case 0xD9C4BF34: return kMiddleLayout;
    default: return {};
  }
}

AXWiiUCode::AXWiiUCode(DSPHLE* dsphle, u32 crc)
    : AXUCode(dsphle, crc, true), m_old_axwii(IsOldFormat(crc)), m_new_filter(crc == 0x347112BA || crc == 0x4CC52064) {
  LogInfo("Instantiating AXWiiUCode: crc={:08x}", crc);
  m_accelerator = std::make_unique<HLEAccelerator>(dsphle->GetSystem().GetDSP(), kWiiVoice);
}

void AXWiiUCode::Initialize() { InitializeShared(); }

// Maps an AXBuffer index onto the three arrays that hold the buffers: 0 to 8, 9 to 11 for aux C,
// and 12 to 19 for the remotes. kRemote2Main, 16, becomes m_samples_wm[4].
s32* AXWiiUCode::WiiBuffer(int which) {
  if (which < kAuxCLeft) return m_samples[which].data();
  if (which < kRemote0Main) return m_samples_auxC[which - kAuxCLeft].data();
  return m_samples_wm[which - kRemote0Main].data();
}

// Not for remote buffers, which are handled as kRemoteSamples long.
std::span<s32> AXWiiUCode::Group(int first) { return {WiiBuffer(first), kSamples}; }

void AXWiiUCode::HandleCommandList() {
  const bool output_has_volume = !m_old_axwii && m_crc != 0xD9C4BF34;
  const std::span<const Command> numbering = m_old_axwii ? std::span<const Command>{kOldNumbering} : kNewNumbering;
  ListReader list{m_cmdlist};
  u32 pb_address = 0;
  while (list.Has(1)) {
    const u16 opcode = list.Next();
    // Without a table entry the argument count is unknown, so words that follow such an opcode are
    // taken as opcodes themselves.
    if (opcode >= numbering.size()) continue;  // skipped, one word at a time
    const Command command = numbering[opcode];
    // A list cut short in the middle of a command ends here, before part of its arguments is read.
    if (!list.Has(ArgumentWords(command, output_has_volume))) return;
    switch (command) {
      case Command::Setup: SetupProcessing(list.Next32()); break;
      case Command::AddToLR: AddToLR(list.Next32(), false); break;
      case Command::SubToLR: AddToLR(list.Next32(), true); break;
      case Command::AddSubToLR: AddSubToLR(list.Next32()); break;
      case Command::SetBlockList: pb_address = list.Next32(); break;
      case Command::ProcessBlocks: ProcessPBList(pb_address); break;
      case Command::ProcessBlocksAt: ProcessPBList(list.Next32()); break;
      case Command::MixAuxA:
      case Command::MixAuxB:
      case Command::MixAuxC: {
        // Arguments go into locals because C++ does not fix the order in which call arguments are
        // evaluated, and the reader must take the words in list order.
        const u16 volume = list.Next();
        const u32 write = list.Next32();
        MixAUXSamples(static_cast<int>(command) - static_cast<int>(Command::MixAuxA), write, list.Next32(), volume);
        break;
      }
      case Command::UploadAuxA:
      case Command::UploadAuxB: {
        const u16 volume = list.Next();
        std::array<u32, 6> addresses{};
        for (u32& address : addresses) address = list.Next32();
        UploadAUXMixLRSC(command == Command::UploadAuxA ? 0 : 1, addresses, volume);
        break;
      }
      case Command::Compressor: {
        const u16 threshold = list.Next(), frames = list.Next();
        RunCompressor(threshold, frames, list.Next32(), 3);
        break;
      }
      case Command::Output:
      case Command::OutputAuxC: {
        // 0x8000 is unity gain, as OutputSamples shifts the product right by 15.
        const u16 volume = output_has_volume ? list.Next() : 0x8000;
        const u32 surround = list.Next32();
        OutputSamples(list.Next32(), surround, volume, command == Command::OutputAuxC);
        break;
      }
      case Command::OutputRemotes: {
        std::array<u32, 4> addresses{};
        for (u32& address : addresses) address = list.Next32();
        OutputWMSamples(addresses);
        break;
      }
      case Command::End: return;
    }
  }
}

// Reads three words for each of the 20 buffers, a 32-bit start value and a signed step, which
// makes the 60 words. Start 100 with step -2 gives 100, 98, 96; a start of 0 clears the buffer
// whatever the step. If the range can't be read, the buffers keep their old contents.
void AXWiiUCode::SetupProcessing(u32 address) {
  const auto bytes = memory().GetReadSpan(address, 60 * 2);
  if (bytes.empty()) return;
  sablon::BigEndianReader in{bytes};
  for (int b = 0; b < kBufferCount; ++b) {
    const u32 initial = in.u32();
    const s16 delta = in.s16();
    const int count = b < kRemote0Main ? kSamples : kRemoteSamples;
    s32* buffer = WiiBuffer(b);
    for (int k = 0; k < count; ++k)
      buffer[k] = initial == 0 ? 0 : static_cast<s32>(initial + static_cast<u32>(k * delta));
  }
}

void AXWiiUCode::AddToLR(u32 address, bool subtract) {
  std::array<s32, kSamples> values;
  if (!DownloadSamples(address, values)) return;
  for (int k = 0; k < kSamples; ++k) {
    // Negating in 64 bits keeps the lowest s32 value well defined.
    const s64 v = subtract ? -s64{values[k]} : s64{values[k]};
    m_samples[kMainLeft][k] = WrappingAdd(m_samples[kMainLeft][k], v);
    m_samples[kMainRight][k] = WrappingAdd(m_samples[kMainRight][k], v);
  }
}

// The source holds two runs of kSamples back to back: the first is added to the left, the second
// subtracted from the right.
void AXWiiUCode::AddSubToLR(u32 address) {
  std::array<s32, 2 * kSamples> values;
  if (!DownloadSamples(address, values)) return;
  for (int k = 0; k < kSamples; ++k) {
    m_samples[kMainLeft][k] = WrappingAdd(m_samples[kMainLeft][k], values[k]);
    m_samples[kMainRight][k] = WrappingAdd(m_samples[kMainRight][k], -s64{values[kSamples + k]});
  }
}

// Sends the aux group out before fetching the data to mix, and a zero write address skips the
// sending. The stored volume moves on even when the download fails, so the next ramp starts from
// this call's target. Left, right and surround are adjacent in AXBuffer, so aux 2 gives group 3 +
// 3 * 2 = 9, kAuxCLeft.
void AXWiiUCode::MixAUXSamples(int aux, u32 write_address, u32 read_address, u16 volume) {
  std::array<u16, kSamples> ramp;
  GenerateVolumeRamp(ramp.data(), m_last_aux_volumes[aux], volume, kSamples);
  m_last_aux_volumes[aux] = volume;
  const int group = kAuxALeft + 3 * aux;
  if (write_address != 0) {
    for (int c = 0; c < 3; ++c) UploadSamples(write_address + c * kBufferBytes, Group(group + c));
  }
  std::array<s32, 3 * kSamples> values;
  if (!DownloadSamples(read_address, values)) return;
  for (int c = 0; c < 3; ++c) {
    for (int k = 0; k < kSamples; ++k) {
      m_samples[kMainLeft + c][k] =
          WrappingAdd(m_samples[kMainLeft + c][k], (s64{values[c * kSamples + k]} * ramp[k]) >> 15);
    }
  }
}

// Aux A and B borrow an aux C buffer as a fourth channel. The uploads must come first, because the
// loop below reuses the group's left buffer as scratch space for the four downloads a[2] to a[5].
void AXWiiUCode::UploadAUXMixLRSC(int aux, const std::array<u32, 6>& a, u16 volume) {
  const int group = aux == 0 ? kAuxALeft : kAuxBLeft;
  for (int c = 0; c < 3; ++c) UploadSamples(a[0] + c * kBufferBytes, Group(group + c));
  UploadSamples(a[1], Group(aux == 0 ? kAuxCRight : kAuxCSurround));

  std::array<u16, kSamples> ramp;
  GenerateVolumeRamp(ramp.data(), m_last_aux_volumes[aux], volume, kSamples);
  m_last_aux_volumes[aux] = volume;

  const int destinations[4] = {kMainLeft, kMainRight, kMainSurround, kAuxCLeft};
  const auto left = Group(group);
  for (int i = 0; i < 4; ++i) {
    DownloadSamples(a[2 + i], left);  // an unresolved range mixes what the buffer held
    s32* destination = WiiBuffer(destinations[i]);
    for (int k = 0; k < kSamples; ++k) destination[k] = WrappingAdd(destination[k], (s64{left[k]} * ramp[k]) >> 15);
  }
}

// Surround, and aux C left if asked for, leave as 32-bit samples without the volume. Left and
// right are scaled, clamped in place and interleaved as 16-bit big-endian pairs with right first.
// The mail goes out last, once the frames have been copied.
void AXWiiUCode::OutputSamples(u32 output_address, u32 surround_address, u16 volume, bool aux_c) {
  std::array<u16, kSamples> ramp;
  GenerateVolumeRamp(ramp.data(), m_last_main_volume, volume, kSamples);
  m_last_main_volume = volume;
  UploadSamples(surround_address, Group(kMainSurround));
  if (aux_c) UploadSamples(surround_address + kBufferBytes, Group(kAuxCLeft));

  std::array<u8, kSamples * 4> frames;
  for (int k = 0; k < kSamples; ++k) {
    for (const int side : {kMainLeft, kMainRight}) {
      // The 64-bit product can't overflow: 40000 at 0x8000 comes back as 40000 and is clamped to
      // 32767.
      m_samples[side][k] = static_cast<s32>(std::clamp<s64>((s64{m_samples[side][k]} * ramp[k]) >> 15, -32768, 32767));
    }
    sablon::store_be16(&frames[4 * k], static_cast<u16>(m_samples[kMainRight][k]));
    sablon::store_be16(&frames[4 * k + 2], static_cast<u16>(m_samples[kMainLeft][k]));
  }
  memory().CopyToEmu(output_address, frames.data(), frames.size());
  m_mail_handler.PushMail(kMailRequestDone, true);
}

void AXWiiUCode::OutputWMSamples(const std::array<u32, 4>& addresses) {
  for (int r = 0; r < 4; ++r) {
    const auto bytes = memory().GetSpanForRange(addresses[r], kRemoteSamples * 2);
    if (bytes.empty()) continue;
    // Main and aux buffers alternate, so 2 * r picks the remote's main one.
    const auto& samples = m_samples_wm[2 * r];
    for (int k = 0; k < kRemoteSamples; ++k) {
      sablon::store_be16(&bytes[2 * k], static_cast<u16>(std::clamp(samples[k], -32768, 32767)));
    }
  }
}

// Returns false when guest memory can't be reached, which ends the walk in ProcessPBList. Host
// words outside the segments stay zero from the fill.
bool AXWiiUCode::ReadPB(u32 address, std::array<u16, 155>& pb) {
  pb.fill(0);
  const auto layout = BlockLayout(m_crc);
  if (layout.empty()) {
    // These variants' guest layout is not known: the block reads as zeros, which ends the walk.
    if (!m_reported_missing_layout) {
      LogError("AXWii {:08x}: parameter block layout unknown; no voice is played", m_crc);
      m_reported_missing_layout = true;
    }
    return true;
  }
  // The last segment must also be the furthest in guest memory, since its end gives the block
  // size: 106 + 2 * 97 = 300 bytes for kNewLayout.
  const Segment& last = layout.back();
  const auto bytes = memory().GetSpanForRange(address, last.guest_byte + 2u * last.words);
  if (bytes.empty()) return false;
  for (const Segment& segment : layout)
    sablon::load_be16_run(&bytes[segment.guest_byte], &pb[segment.host_word], segment.words);
  return true;
}

// Copies back the segments ReadPB loaded, so host words without a guest source are dropped.
void AXWiiUCode::WritePB(u32 address, const std::array<u16, 155>& pb) {
  const auto layout = BlockLayout(m_crc);
  if (layout.empty()) return;
  const Segment& last = layout.back();
  const auto bytes = memory().GetSpanForRange(address, last.guest_byte + 2u * last.words);
  if (bytes.empty()) return;
  for (const Segment& segment : layout)
    sablon::store_be16_run(&bytes[segment.guest_byte], &pb[segment.host_word], segment.words);
}

// Follows the chain through words 0 and 1 until a zero address. The block limit stops a chain that
// loops back on itself.
void AXWiiUCode::ProcessPBList(u32 address) {
  std::array<u16, 155> block;
  for (int walked = 0; address != 0; ++walked) {
    if (walked == kMaxBlocks) {
      LogError("Parameter block list walks more than {} blocks; walk ended at {:08x}", kMaxBlocks, address);
      return;
    }
    if (!ReadPB(address, block)) return;
    const BlockWords pb{block};
    const AXMixControl mix = ConvertMixerControlWii(Read32(pb, 6));
    // Words 53 to 55 hold the number of update pairs due before each third of the period. With no
    // pairs due, the voice runs in one pass.
    const bool updates = m_old_axwii && (pb[53] | pb[54] | pb[55]) != 0;
    if (updates) {
      std::array<u16, 64> pairs{};
      std::size_t pair_words = 0;
      if (const auto bytes = memory().GetReadSpan(Read32(pb, 56), 128); !bytes.empty()) {
        sablon::load_be16_run(bytes.data(), pairs.data(), pairs.size());
        pair_words = 64;
      }
      u32 first = 0;
      for (int step = 0; step < 3; ++step) {
        // The counts add up to ranges: 2, 0, 3 gives pairs [0, 2), [2, 2) and [2, 5).
        const u32 last = first + pb[53 + step];
        ApplyUpdates(pb, std::span{pairs.data(), pair_words}, first, last);
        first = last;
        AXBuffers buffers{};
        // A step covers 32 main samples or 6 remote ones, so step 2 starts at 64 and 12.
        for (int b = 0; b < kBufferCount; ++b) buffers[b] = WiiBuffer(b) + (b < kRemote0Main ? 32 : 6) * step;
        // The mix word is read again because the updates just applied may have changed it.
        ProcessVoice(*m_accelerator, pb, buffers, 32, ConvertMixerControlWii(Read32(pb, 6)), Coefficients(),
                     m_new_filter);
      }
    } else {
      AXBuffers buffers{};
      for (int b = 0; b < kBufferCount; ++b) buffers[b] = WiiBuffer(b);
      ProcessVoice(*m_accelerator, pb, buffers, kSamples, mix, Coefficients(), m_new_filter);
    }
    WritePB(address, block);
    // The link comes from the host copy, so an update to words 0 or 1 redirects the walk.
    address = Read32(pb, 0);
  }
}

void AXWiiUCode::DoState(PointerWrap& p) {
  DoStateShared(p);
  DoAXState(p);
  if (p.GetMode() == PointerWrap::Mode::Refused) return;
  for (auto& buffer : m_samples_auxC) p.DoArray(buffer);
  for (auto& buffer : m_samples_wm) p.DoArray(buffer);
  // The last volumes belong to the state because the next ramps start from them; without them the
  // volume would jump after a load.
  p.Do(m_last_main_volume);
  p.DoArray(m_last_aux_volumes);
}

}  // namespace DSP::HLE
