// The GX programming interface: plain functions with the console library's names. None changes the GX
// state directly; each appends the register writes the console's library would send to the library's
// FIFO buffer, decoded when the buffer is drained. Arguments are not validated: each field is cleared
// and the argument shifted in, so callers keep values within their field widths.
#pragma once

#include "base/types.hpp"
#include "renderer/orlith/gx/enums.hpp"
#include "renderer/orlith/gx/records.hpp"
#include "renderer/orlith/gx/tex_buffer_size.hpp"

// Channels are stored r, g, b, a. GXSetCopyClear splits one value over two register writes, alpha
// with red and green with blue.
struct GXColor {
  u8 r, g, b, a;
};
struct GXColorS10 {
  s16 r, g, b, a;
};

// VIConfigure copies the whole record, so the caller may change or drop its own afterwards. The
// configured frame-buffer size is taken from frameWidth and efbLines; xfbLines and the display
// rectangle have no part in it.
struct GXRenderModeObj {
  u32 tvMode;
  u16 frameWidth;
  u16 efbLines;
  u16 xfbLines;
  u16 displayX, displayY, displayWidth, displayHeight;
  u32 xfbMode;
  u8 fieldRendering;
  u8 antiAliasing;
  u8 samplePattern[12][2];
  u8 verticalFilter[7];
};
// The 60 bytes include two runs of padding: the u16 fields end at byte 18 but xfbMode starts at
// 20, and verticalFilter ends at 57, which rounds up to 60.
static_assert(sizeof(GXRenderModeObj) == 60);
extern const GXRenderModeObj GXNtsc480IntDf;

// Four colour bytes and twelve floats, 52 bytes without padding. The GXInitLight calls work on it
// in the caller's memory, and GXLoadLightObjImm takes it through a const pointer.
struct GXLightObj_ {
  u8 color[4];
  f32 a0, a1, a2;
  f32 k0, k1, k2;
  f32 px, py, pz;
  f32 nx, ny, nz;
};
using GXLightObj = GXLightObj_;

// The calls from GXInitFifoBase to GXGetGPStatus keep at most the address of such an object and
// never touch its bytes. An object made current must outlive every use of the pointer that the
// getters hand back.
struct GXFifoObj {
  u8 opaque[128];
};

// GXSetVtxDescv receives a pointer to these and no count, so the list itself has to mark its end.
struct GXVtxDescList {
  u32 attr;
  u32 type;
};
// Entries name no vertex format: GXSetVtxAttrFmtv takes one format for the whole list, and again
// no count.
struct GXVtxAttrFmtList {
  u32 attr;
  u32 cnt;
  u32 type;
  u32 frac;
};

using GXDrawDoneCallback = void (*)();

// Core.
void GXFlush();
// Setters such as GXSetCullMode only change a mirrored word and mark its group dirty. This must
// run, directly or through GXFlush, before such a change reaches the FIFO.
void __GXSetDirtyState();
// Neither waits nor writes to the FIFO: the registered callback, if there is one, runs on the
// calling thread before this returns.
void GXDrawDone();
// The callback can run before this returns, so whatever it signals or touches must be set up
// before the call, not after it.
void GXSetDrawDone();
// Returns the callback being replaced so that a caller can put it back later; null turns the
// notification off.
GXDrawDoneCallback GXSetDrawDoneCallback(GXDrawDoneCallback callback);
void GXPixModeSync();
void GXTexModeSync();
void __GXSetGenMode();
// Writes nothing to the FIFO; it only clears the flag that the register writers set.
void __GXSendFlushPrim();
void __GXUpdateBPMask();
void __GXSetSUTexRegs();
// Both indices are cut to their low three bits, so 8 would address entry 0.
void __SetSURegs(u32 map, u32 coord);

// Vertex descriptors, formats, arrays, texture coordinate generation.
void GXSetVtxDesc(u32 attr, u32 type);
void GXSetVtxDescv(const GXVtxDescList* list);
void GXClearVtxDesc();
void GXSetVtxAttrFmt(u32 format, u32 attr, u32 cnt, u32 type, u8 frac);
void GXSetVtxAttrFmtv(u32 format, const GXVtxAttrFmtList* list);
// The stride is a u8, so consecutive elements lie at most 255 bytes apart.
void GXSetArray(u32 attr, const void* data, u32 size, u8 stride, u8 little_endian);
void GXSetTexCoordGen2(u32 coord, u32 func, u32 src, u32 mtx, bool normalize, u32 post_mtx);
void GXSetNumTexGens(u8 count);
void GXInvalidateVtxCache();
void GXSetLineWidth(u8 width, u32 tex_offset);
void GXSetPointSize(u8 size, u32 tex_offset);
void GXEnableTexOffsets(u32 coord, bool line, bool point);
// This and __GXSetVAT are run by __GXSetDirtyState when the dirty bit of their group is set.
void __GXSetVCD();
void __GXSetVAT();
void __GXSetMatrixIndex(u32 attr);

// FIFO objects and VI.
void GXInitFifoBase(GXFifoObj* fifo, void* base, u32 size);
void GXInitFifoPtrs(GXFifoObj* fifo, void* read, void* write);
void GXSaveCPUFifo(GXFifoObj* fifo);
// Stores the pointer without taking ownership; null is accepted and is also the value before the
// first call.
void GXSetCPUFifo(GXFifoObj* fifo);
void GXSetGPFifo(GXFifoObj* fifo);
GXFifoObj* GXGetCPUFifo();
GXFifoObj* GXGetGPFifo();
// Both out pointers are written without a check and receive null, so the results must not be
// dereferenced.
void GXGetFifoPtrs(GXFifoObj* fifo, void** read, void** write);
// Fills in fixed values, 1 for read_idle and 0 for the rest. All five pointers must be valid.
void GXGetGPStatus(u8* overhi, u8* underlow, u8* read_idle, u8* cmd_idle, u8* breakpoint);

// Default state.
GXFifoObj* GXInit(void* base, u32 size);

// Pixel engine.
void GXSetFog(u32 type, f32 start_z, f32 end_z, f32 near_z, f32 far_z, GXColor color);
void GXSetFogColor(GXColor color);
void GXSetFogRangeAdj(u8 enable, u16 center, const u16* table);
void GXSetBlendMode(u32 type, u32 src_factor, u32 dst_factor, u32 logic_op);
void GXSetColorUpdate(u8 enable);
void GXSetAlphaUpdate(u8 enable);
void GXSetDither(u8 enable);
void GXSetDstAlpha(u8 enable, u8 alpha);
void GXSetZMode(u8 compare, u32 func, u8 update);
void GXSetZCompLoc(u8 before_texture);
void GXSetPixelFmt(u32 pixel_format, u32 z_format);
void GXSetFieldMask(u8 odd, u8 even);
void GXSetFieldMode(u8 field_mode, u8 half_aspect);

// TEV.
void GXSetTevColorIn(u32 stage, u32 a, u32 b, u32 c, u32 d);
void GXSetTevAlphaIn(u32 stage, u32 a, u32 b, u32 c, u32 d);
void GXSetTevColorOp(u32 stage, u32 op, u32 bias, u32 scale, u8 clamp, u32 out_reg);
void GXSetTevAlphaOp(u32 stage, u32 op, u32 bias, u32 scale, u8 clamp, u32 out_reg);
void GXSetTevOp(u32 stage, u32 mode);
void GXSetTevColor(u32 reg, GXColor color);
void GXSetTevColorS10(u32 reg, GXColorS10 color);
void GXSetTevKColor(u32 reg, GXColor color);
void GXSetTevKColorSel(u32 stage, u32 sel);
void GXSetTevKAlphaSel(u32 stage, u32 sel);
void GXSetTevSwapMode(u32 stage, u32 ras_sel, u32 tex_sel);
void GXSetTevSwapModeTable(u32 table, u32 red, u32 green, u32 blue, u32 alpha);
void GXSetTevOrder(u32 stage, u32 coord, u32 map, u32 channel);
void GXSetNumTevStages(u8 count);
void GXSetAlphaCompare(u32 comp0, u8 ref0, u32 op, u32 comp1, u8 ref1);
void GXSetZTexture(u32 op, u32 format, u32 bias);

// Indirect texturing.
void GXSetNumIndStages(u8 count);
void GXSetIndTexOrder(u32 stage, u32 coord, u32 map);
void GXSetIndTexCoordScale(u32 stage, u32 scale_s, u32 scale_t);
// Here matrix runs from 1 to 3, and each selects three consecutive registers. Entries must lie
// from -1 up to 1023/1024: 1.0 becomes 1024, or 0x400, which has the same eleven bits as -1.0.
void GXSetIndTexMtx(u32 matrix, const f32 m[2][3], s8 scale_exp);
void GXSetTevIndirect(u32 stage, u32 ind_stage, u32 format, u32 bias_sel, u32 matrix_sel, u32 wrap_s, u32 wrap_t,
                      u8 add_prev, u8 use_orig_lod, u32 alpha_sel);
// Sends an indirect command whose fields are all zero, replacing whatever indirect setup the stage
// had.
void GXSetTevDirect(u32 stage);
void GXSetTevIndWarp(u32 stage, u32 ind_stage, u8 signed_offsets, u8 replace, u32 matrix_sel);
void GXSetTevIndRepeat(u32 stage);
void GXSetTevIndBumpXYZ(u32 stage, u32 ind_stage, u32 matrix_sel);
// Occupies stage, stage + 1 and stage + 2, so stage may be 13 at most, and any indirect commands
// those stages held are overwritten.
void GXSetTevIndBumpST(u32 stage, u32 ind_stage, u32 matrix);
// Besides the stage's command this rewrites the registers of the given matrix, 1 to 3, so values
// loaded there by GXSetIndTexMtx are lost.
void GXSetTevIndTile(u32 stage, u32 ind_stage, u16 tile_s, u16 tile_t, u16 spacing_s, u16 spacing_t, u32 format,
                     u32 matrix, u32 bias_sel, u32 alpha_sel);

// Culling, scissor, clipping, coplanar.
void GXSetScissor(u32 left, u32 top, u32 width, u32 height);
// Deferred: the new mode stays in the mirror until the next flush of dirty state.
void GXSetCullMode(u32 mode);
// Written to the FIFO at once, unlike the cull mode, and kept nowhere in the mirror.
void GXSetClipMode(u32 mode);
void GXSetCoPlanar(u8 enable);

// Textures and palettes.
void GXInitTexObj(GXTexObj_* obj, u64 data, u16 width, u16 height, u32 format, u32 wrap_s, u32 wrap_t, u8 mipmap);
void GXInitTexObjCI(GXTexObj_* obj, u64 data, u16 width, u16 height, u32 format, u32 wrap_s, u32 wrap_t, u8 mipmap,
                    u32 tlut_name);
void GXInitTexObjLOD(GXTexObj_* obj, u32 min_filter, u32 mag_filter, f32 min_lod, f32 max_lod, f32 lod_bias,
                     u8 bias_clamp, u8 edge_lod, u32 max_aniso);
void GXInitTexObjData(GXTexObj_* obj, u64 data);
void GXInitTexObjWrapMode(GXTexObj_* obj, u32 wrap_s, u32 wrap_t);
void GXInitTexObjTlut(GXTexObj_* obj, u32 tlut_name);
void GXInitTexObjFilter(GXTexObj_* obj, u32 min_filter, u32 mag_filter);
void GXInitTexObjMaxLOD(GXTexObj_* obj, f32 lod);
void GXInitTexObjMinLOD(GXTexObj_* obj, f32 lod);
void GXInitTexObjLODBias(GXTexObj_* obj, f32 bias);
void GXInitTexObjBiasClamp(GXTexObj_* obj, u8 clamp);
void GXInitTexObjEdgeLOD(GXTexObj_* obj, u8 edge_lod);
void GXInitTexObjMaxAniso(GXTexObj_* obj, u32 aniso);
void GXInitTexObjUserData(GXTexObj_* obj, u64 user);
u64 GXGetTexObjUserData(const GXTexObj_* obj);
void GXInitTlutObj(GXTlutObj_* tlut, u64 data, u32 format, u16 entries);
void GXInitTlutObjData(GXTlutObj_* tlut, u64 data);
void GXLoadTexObj(GXTexObj_* obj, u32 map);
void GXLoadTlut(const GXTlutObj_* tlut, u32 name);
void __GXFlushTextureState();
void GXInvalidateTexAll();
void GXSetTexCoordScaleManually(u32 coord, u8 enable, u16 s_scale, u16 t_scale);
void GXSetTexCoordCylWrap(u32 coord, u8 s_enable, u8 t_enable);
void GXSetTexCoordBias(u32 coord, u8 s_enable, u8 t_enable);

// Transform.
void GXSetProjection(const f32 m[4][4], u32 type);
void GXSetProjectionv(const f32 v[7]);
void GXLoadPosMtxImm(const f32 m[3][4], u32 id);
void GXLoadNrmMtxImm(const f32 m[3][4], u32 id);
void GXLoadTexMtxImm(const f32 m[3][4], u32 id, u32 type);
void GXSetCurrentMtx(u32 id);
void GXSetViewportJitter(f32 left, f32 top, f32 width, f32 height, f32 near_z, f32 far_z, u32 field);
void GXSetViewport(f32 left, f32 top, f32 width, f32 height, f32 near_z, f32 far_z);
void GXProject(f32 x, f32 y, f32 z, const f32 m[3][4], const f32 pm[7], const f32 vp[6], f32* sx, f32* sy, f32* sz);

// Lighting.
void GXInitLightAttn(GXLightObj_* obj, f32 a0, f32 a1, f32 a2, f32 k0, f32 k1, f32 k2);
void GXInitLightAttnA(GXLightObj_* obj, f32 a0, f32 a1, f32 a2);
void GXInitLightAttnK(GXLightObj_* obj, f32 k0, f32 k1, f32 k2);
void GXInitLightSpot(GXLightObj_* obj, f32 cutoff, u32 spot_fn);
void GXInitLightDistAttn(GXLightObj_* obj, f32 ref_dist, f32 ref_brightness, u32 dist_fn);
void GXInitLightPos(GXLightObj_* obj, f32 x, f32 y, f32 z);
void GXInitLightDir(GXLightObj_* obj, f32 nx, f32 ny, f32 nz);
void GXInitSpecularDir(GXLightObj_* obj, f32 nx, f32 ny, f32 nz);
void GXInitSpecularDirHA(GXLightObj_* obj, f32 nx, f32 ny, f32 nz, f32 hx, f32 hy, f32 hz);
void GXInitLightColor(GXLightObj_* obj, GXColor color);
void GXLoadLightObjImm(const GXLightObj_* obj, u32 light);
void GXSetChanAmbColor(u32 channel, GXColor color);
void GXSetChanMatColor(u32 channel, GXColor color);
void GXSetNumChans(u8 count);
void GXSetChanCtrl(u32 channel, u8 enable, u32 amb_src, u32 mat_src, u32 light_mask, u32 diff_fn, u32 attn_fn);

// EFB copies.
void GXSetTexCopySrc(u16 left, u16 top, u16 width, u16 height);
// Set this and GXSetTexCopySrc before GXCopyTex, which carries only the destination and the clear
// flag and relies on the rectangle and format already sent.
void GXSetTexCopyDst(u16 width, u16 height, u32 format, u8 mipmap);
// The copy is only queued here. The destination is decoded when the buffer is drained, so its
// address must still be meaningful then.
void GXCopyTex(void* destination, u8 clear);
void GXSetCopyClear(GXColor color, u32 z);
// The display copy calls, together with GXSetCopyFilter, accept their arguments and do nothing, so
// they leave neither FIFO data nor mirrored state behind.
void GXSetDispCopySrc(u16 left, u16 top, u16 width, u16 height);
void GXSetDispCopyDst(u16 width, u16 height);
void GXSetCopyFilter(u8 anti_alias, const u8 sample_pattern[12][2], u8 vertical_filter_on, const u8 vertical_filter[7]);
void GXSetDispCopyGamma(u32 gamma);
void GXCopyDisp(void* destination, u8 clear);
// Returns 0 for every scale, so the result cannot serve as a line count.
u32 GXSetDispCopyYScale(f32 scale);
// The render mode for the window: the source mode with its frame-buffer width and its EFB and XFB
// heights replaced by the window's size in pixels.
void GXAdjustForOverscan(const GXRenderModeObj* source, GXRenderModeObj* destination);

// VI.
void VIInit();
// Null drops the configured mode, and the frame-buffer size goes back to 640 by 480.
void VIConfigure(const GXRenderModeObj* mode);
void VIConfigurePan(u16 x, u16 y, u16 width, u16 height);
void VIFlush();
// Reports 0 whatever mode has been configured.
u32 VIGetTvFormat();
// Window requests, forwarded to the game window; each failure is logged there.
void VISetWindowTitle(const char* title);
void VISetWindowFullscreen(bool fullscreen);
bool VIGetWindowFullscreen();
void VISetWindowSize(u32 width, u32 height);
// The coordinates are unsigned here but are converted to signed ones on the way, so 0xFFFFFFF6
// places the window at -10.
void VISetWindowPosition(u32 x, u32 y);
void VICenterWindow();
void VISetFrameBufferScale(f32 scale);

namespace orlith::vi {

struct FrameBufferSize {
  u32 width;
  u32 height;
};
void configure(const GXRenderModeObj* mode);
// Returns the same value as render_mode_size: the size of the configured mode, or the default when
// there is none.
FrameBufferSize configured_fb_size();
FrameBufferSize render_mode_size();
// Counts the frame-buffer resize requests made so far; the window posts the request once it exists.
u32 resize_requests();

}  // namespace orlith::vi
