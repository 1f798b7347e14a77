#include "import/wad_writer.hpp"

#include "base/big_endian.hpp"
#include "import/wad.hpp"
#include "ios/fs/es_records.hpp"

namespace sablon::import {

namespace {

using namespace sablon::nand;

void pad(std::vector<u8>& out) { out.resize((out.size() + kWadAlignment - 1) & ~std::size_t{kWadAlignment - 1}, 0); }

}  // namespace

std::vector<u8> title_tmd(const WadTitle& title, u32 signature_type) {
  const u32 header_at = tmd_header_offset(signature_type).value_or(*tmd_header_offset(kRsa2048Signature));
  std::vector<u8> tmd(header_at + kTmdHeaderSize + kTmdContentSize * title.contents.size(), 0);
  store_be32(&tmd[0], signature_type);
  u8* h = &tmd[header_at];
  store_be64(h + kTmdIosTitle, title.ios_title_id);
  store_be64(h + kTmdTitleId, title.title_id);
  store_be16(h + kTmdGroupId, title.group_id);
  store_be16(h + kTmdTitleVersion, title.title_version);
  store_be16(h + kTmdContentCount, static_cast<u16>(title.contents.size()));
  store_be16(h + kTmdBootIndex, title.boot_index);
  for (std::size_t i = 0; i < title.contents.size(); ++i) {
    const WadTitleContent& content = title.contents[i];
    u8* record = h + kTmdContents + kTmdContentSize * i;
    store_be32(record, content.id);
    store_be16(record + 4, content.index);
    store_be16(record + 6, content.shared ? 0x8001 : 0x0001);
    store_be64(record + 8, content.data.size());
    const Sha1Digest digest = sha1(content.data.data(), content.data.size());
    std::copy(digest.begin(), digest.end(), record + 16);
  }
  return tmd;
}

std::vector<u8> write_wad(const WadTitle& title, const AesKey& common_key, const AesKey& title_key) {
  std::vector<u8> ticket(kTicketBytes, 0);
  store_be32(&ticket[0], kTicketSignatureType);
  store_be64(&ticket[kTicketViewSpan], title.ticket_id);
  store_be64(&ticket[kTicketTitleId], title.title_id);
  store_be16(&ticket[0x1E6], title.title_version);
  AesBlock iv{};
  store_be64(iv.data(), title.title_id);
  aes128_cbc_encrypt(common_key, iv, title_key, std::span(ticket).subspan(kTicketTitleKey, 16));
  const std::vector<u8> tmd = title_tmd(title);

  std::vector<u8> data;
  for (const WadTitleContent& content : title.contents) {
    std::vector<u8> plain = content.data;
    plain.resize((plain.size() + 15) & ~std::size_t{15}, 0);
    AesBlock content_iv{};
    store_be16(content_iv.data(), content.index);
    const std::size_t at = data.size();
    data.resize(at + plain.size());
    aes128_cbc_encrypt(title_key, content_iv, plain, std::span(data).subspan(at));
    pad(data);
  }

  std::vector<u8> wad(kWadHeaderBytes, 0);
  BigEndianWriter header{wad};
  header.u32(kWadHeaderBytes);
  header.u16(kWadInstallable);
  header.u16(0);
  header.u32(0);  // no certificate chain
  header.u32(0);  // no revocation list
  header.u32(kTicketBytes);
  header.u32(static_cast<u32>(tmd.size()));
  header.u32(static_cast<u32>(data.size()));
  header.u32(0);  // no footer
  pad(wad);
  wad.insert(wad.end(), ticket.begin(), ticket.end());
  pad(wad);
  wad.insert(wad.end(), tmd.begin(), tmd.end());
  pad(wad);
  wad.insert(wad.end(), data.begin(), data.end());
  return wad;
}

}  // namespace sablon::import
