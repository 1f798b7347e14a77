/*
 * Checks the interpreter's opcode dispatch for all 65,536 instruction words against a hand-listed
 * table of opcode and mask rows. A core is constructed first, then one handler pointer is fetched
 * per row, with the row's opcode as the sample word. The pointers are compared in pairs, so that
 * rows with different handler names are known to reach different functions. The last pass finds
 * the first matching row of each word and requires dispatch to return that row's pointer.
 */
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "dsp/lle/core.hpp"
#include "dsp/lle/interpreter.hpp"

namespace {

// A word belongs to a row when its bits under the mask equal the opcode, so an opcode may have no
// bit outside its mask, or the row would match nothing. For example, 0x1545 & 0xFEC0 is 0x1440,
// which picks lsr and not lsl at 0x1400.
struct Row {
  u16 opcode;
  // Clear bits do not affect the choice of handler: 0xF700 on nx ignores bit 11 and the low byte,
  // so 0x8800 and 0x80C4 both run it.
  u16 mask;
  // Compared only with the names of other rows and printed on failure. It is not looked up in the
  // interpreter, so equal spelling is what marks two rows as sharing a function.
  std::string_view handler;
};

// The main handlers as the data sheet lists them, independently of the instruction templates the
// interpreter derives its dispatch from: a word runs the handler of the first row it matches, and a word
// that matches none runs the no-operation.
constexpr std::array<Row, 125> kRows{
    {{0x0000, 0xFFFC, "nop"},    {0x0004, 0xFFFC, "dar"},     {0x0008, 0xFFFC, "iar"},     {0x000C, 0xFFFC, "subarn"},
     {0x0010, 0xFFF0, "addarn"}, {0x0021, 0xFFFF, "halt"},    {0x02D0, 0xFFF0, "ret"},     {0x02F0, 0xFFF0, "rti"},
     {0x02B0, 0xFFF0, "call"},   {0x0270, 0xFFF0, "ifcc"},    {0x0290, 0xFFF0, "jcc"},     {0x1700, 0xFF10, "jmprcc"},
     {0x1710, 0xFF10, "callr"},  {0x1200, 0xFF00, "sbclr"},   {0x1300, 0xFF00, "sbset"},   {0x1400, 0xFEC0, "lsl"},
     {0x1440, 0xFEC0, "lsr"},    {0x1480, 0xFEC0, "asl"},     {0x14C0, 0xFEC0, "asr"},     {0x02CA, 0xFFFF, "lsrn"},
     {0x02CB, 0xFFFF, "asrn"},   {0x0080, 0xFFE0, "lri"},     {0x00C0, 0xFFE0, "lr"},      {0x00E0, 0xFFE0, "sr"},
     {0x1C00, 0xFC00, "mrr"},    {0x1600, 0xFF00, "si"},      {0x0400, 0xFE00, "addis"},   {0x0600, 0xFE00, "cmpis"},
     {0x0800, 0xF800, "lris"},   {0x0200, 0xFEFF, "addi"},    {0x0220, 0xFEFF, "xori"},    {0x0240, 0xFEFF, "andi"},
     {0x0260, 0xFEFF, "ori"},    {0x0280, 0xFEFF, "cmpi"},    {0x02A0, 0xFEFF, "andf"},    {0x02C0, 0xFEFF, "andcf"},
     {0x0210, 0xFEFC, "ilrr"},   {0x0214, 0xFEFC, "ilrrd"},   {0x0218, 0xFEFC, "ilrri"},   {0x021C, 0xFEFC, "ilrrn"},
     {0x0040, 0xFFE0, "loop"},   {0x0060, 0xFFE0, "bloop"},   {0x1000, 0xFF00, "loopi"},   {0x1100, 0xFF00, "bloopi"},
     {0x1800, 0xFF80, "lrr"},    {0x1880, 0xFF80, "lrrd"},    {0x1900, 0xFF80, "lrri"},    {0x1980, 0xFF80, "lrrn"},
     {0x1A00, 0xFF80, "srr"},    {0x1A80, 0xFF80, "srrd"},    {0x1B00, 0xFF80, "srri"},    {0x1B80, 0xFF80, "srrn"},
     {0x2000, 0xF800, "lrs"},    {0x2800, 0xFE00, "srsh"},    {0x2C00, 0xFC00, "srs"},     {0x3000, 0xFC80, "xorr"},
     {0x3400, 0xFC80, "andr"},   {0x3800, 0xFC80, "orr"},     {0x3C00, 0xFE80, "andc"},    {0x3E00, 0xFE80, "orc"},
     {0x3080, 0xFE80, "xorc"},   {0x3280, 0xFE80, "notc"},    {0x3480, 0xFC80, "lsrnrx"},  {0x3880, 0xFC80, "asrnrx"},
     {0x3C80, 0xFE80, "lsrnr"},  {0x3E80, 0xFE80, "asrnr"},   {0x4000, 0xF800, "addr"},    {0x4800, 0xFC00, "addax"},
     {0x4C00, 0xFE00, "add"},    {0x4E00, 0xFE00, "addp"},    {0x5000, 0xF800, "subr"},    {0x5800, 0xFC00, "subax"},
     {0x5C00, 0xFE00, "sub"},    {0x5E00, 0xFE00, "subp"},    {0x6000, 0xF800, "movr"},    {0x6800, 0xFC00, "movax"},
     {0x6C00, 0xFE00, "mov"},    {0x6E00, 0xFE00, "movp"},    {0x7000, 0xFC00, "addaxl"},  {0x7400, 0xFE00, "incm"},
     {0x7600, 0xFE00, "inc"},    {0x7800, 0xFE00, "decm"},    {0x7A00, 0xFE00, "dec"},     {0x7C00, 0xFE00, "neg"},
     {0x7E00, 0xFE00, "movnp"},  {0x8000, 0xF700, "nx"},      {0x8100, 0xF700, "clr"},     {0x8200, 0xFF00, "cmp"},
     {0x8300, 0xFF00, "mulaxh"}, {0x8400, 0xFF00, "clrp"},    {0x8500, 0xFF00, "tstprod"}, {0x8600, 0xFE00, "tstaxh"},
     {0x8A00, 0xFF00, "srbith"}, {0x8B00, 0xFF00, "srbith"},  {0x8C00, 0xFF00, "srbith"},  {0x8D00, 0xFF00, "srbith"},
     {0x8E00, 0xFF00, "srbith"}, {0x8F00, 0xFF00, "srbith"},  {0x9000, 0xF700, "mul"},     {0x9100, 0xF700, "asr16"},
     {0x9200, 0xF600, "mulmvz"}, {0x9400, 0xF600, "mulac"},   {0x9600, 0xF600, "mulmv"},   {0xA000, 0xE700, "mulx"},
     {0xA100, 0xF700, "abs"},    {0xA200, 0xE600, "mulxmvz"}, {0xA400, 0xE600, "mulxac"},  {0xA600, 0xE600, "mulxmv"},
     {0xB100, 0xF700, "tst"},    {0xC000, 0xE700, "mulc"},    {0xC100, 0xE700, "cmpaxh"},  {0xC200, 0xE600, "mulcmvz"},
     {0xC400, 0xE600, "mulcac"}, {0xC600, 0xE600, "mulcmv"},  {0xE000, 0xFC00, "maddx"},   {0xE400, 0xFC00, "msubx"},
     {0xE800, 0xFC00, "maddc"},  {0xEC00, 0xFC00, "msubc"},   {0xF000, 0xFE00, "lsl16"},   {0xF200, 0xFE00, "madd"},
     {0xF400, 0xFE00, "lsr16"},  {0xF600, 0xFE00, "msub"},    {0xF800, 0xFC00, "addpaxz"}, {0xFC00, 0xFE00, "clrl"},
     {0xFE00, 0xFE00, "movpz"}}};

TEST(DspDispatch, EveryWordRunsTheHandlerOfItsFirstMatchingRow) {
  DSP::DSPCore core;  // builds the dispatch tables
  std::array<DSP::Interpreter::Handler, kRows.size()> by_row{};
  // The pointers come from the interpreter itself, which is why the pairwise check is needed as
  // well as the sweep: if GetOp returned one function for everything, the sweep alone would still
  // pass.
  for (std::size_t r = 0; r < kRows.size(); ++r) by_row[r] = DSP::Interpreter::GetOp(kRows[r].opcode);
  // Rows of different handlers reach different functions; the six mode rows share one.
  for (std::size_t a = 0; a < kRows.size(); ++a) {
    for (std::size_t b = a + 1; b < kRows.size(); ++b) {
      if (kRows[a].handler != kRows[b].handler) {
        ASSERT_NE(by_row[a], by_row[b]) << kRows[a].handler << " and " << kRows[b].handler;
      } else {
        ASSERT_EQ(by_row[a], by_row[b]) << kRows[a].handler;
      }
    }
  }
  // The counter is wider than a word because a u16 would wrap from 0xFFFF to 0 and the loop would
  // never end.
  for (u32 w = 0; w < 0x10000; ++w) {
    // The nop row must stay first in the table for this default to hold. 0x2A00 ends here: it
    // gives 0x2800 under the masks of lrs and srs and 0x2A00 under that of srsh, none of them the
    // row's opcode.
    std::size_t row = 0;  // no match: the no-operation of row 0
    for (std::size_t r = 0; r < kRows.size(); ++r) {
      if ((w & kRows[r].mask) == kRows[r].opcode) {
        row = r;
        break;
      }
    }
    ASSERT_EQ(DSP::Interpreter::GetOp(static_cast<u16>(w)), by_row[row]) << std::hex << w << " " << kRows[row].handler;
  }
}

}  // namespace
