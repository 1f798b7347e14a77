
struct VertexShaderConstants {
    posnormalmatrix: array<vec4f, 6>,
    projection: array<vec4f, 4>,
    texmatrices: array<vec4f, 24>,
    transformmatrices: array<vec4f, 64>,
    lights: array<Light, 8>,
    materials: array<vec4i, 4>,
    cached_normal: vec4f,
    cached_tangent: vec4f,
    cached_binormal: vec4f,
    normalmatrices: array<vec4f, 32>,
}
@group(1) @binding(0) var<uniform> vsc: VertexShaderConstants;

struct PixelShaderConstants {
    colors: array<vec4i, 4>,
    kcolors: array<vec4i, 4>,
    alpha_ref: vec4i,
    fogcolor: vec4i,
    fogi: vec4i,
    fogf: vec4f,
    fogrange: array<vec4f, 3>,
    zbias: vec4i,
    texdims: array<vec4i, 8>,
    indtexmtx: array<vec4i, 6>,
    key: array<vec4u, KEY_WORDS>,
    extra: vec4u,
}
@group(2) @binding(0) var<uniform> psc: PixelShaderConstants;

@group(3) @binding(0) var tex0: texture_2d<f32>;
@group(3) @binding(1) var samp0: sampler;
@group(3) @binding(2) var tex1: texture_2d<f32>;
@group(3) @binding(3) var samp1: sampler;
@group(3) @binding(4) var tex2: texture_2d<f32>;
@group(3) @binding(5) var samp2: sampler;
@group(3) @binding(6) var tex3: texture_2d<f32>;
@group(3) @binding(7) var samp3: sampler;
@group(3) @binding(8) var tex4: texture_2d<f32>;
@group(3) @binding(9) var samp4: sampler;
@group(3) @binding(10) var tex5: texture_2d<f32>;
@group(3) @binding(11) var samp5: sampler;
@group(3) @binding(12) var tex6: texture_2d<f32>;
@group(3) @binding(13) var samp6: sampler;
@group(3) @binding(14) var tex7: texture_2d<f32>;
@group(3) @binding(15) var samp7: sampler;

struct VertexIn {
    @location(0) rawpos: vec3f,
    @location(1) posmtx: u32,
    @location(2) rawcolor0: vec4f,
    @location(3) rawcolor1: vec4f,
    @location(4) rawtex0: vec2f,
    @location(5) rawtex1: vec2f,
    @location(6) rawtex2: vec2f,
    @location(7) rawtex3: vec2f,
    @location(8) rawnormal: vec3f,
    @location(9) texmtxidx: u32,
    @location(10) rawbinormal: vec3f,
    @location(11) rawtangent: vec3f,
    @location(12) rawtex4: vec2f,
    @location(13) texmtxidx_hi: u32,
}

struct VertexOut {
    @builtin(position) pos: vec4f,
    @location(0) color0: vec4f,
    @location(1) color1: vec4f,
    @location(2) uv0: vec3f,
    @location(3) uv1: vec3f,
    @location(4) uv2: vec3f,
    @location(5) uv3: vec3f,
    @location(6) uv4: vec3f,
    @location(7) uv5: vec3f,
    @location(8) uv6: vec3f,
    @location(9) uv7: vec3f,
}

// One key byte: the key is uploaded as little-endian words.
fn kb(off: u32) -> u32 {
    return (psc.key[off >> 4u][(off >> 2u) & 3u] >> ((off & 3u) * 8u)) & 0xFFu;
}
fn lc(j: u32, field: u32) -> u32 { return kb(K_litchan + j * LC_SIZE + field); }
fn tg(i: u32, field: u32) -> u32 { return kb(K_tex_gens + i * TG_SIZE + field); }
fn ist(k: u32, field: u32) -> u32 { return kb(K_ind_stages + k * IS_SIZE + field); }
fn ts(n: u32, field: u32) -> u32 { return kb(K_tev_stages + n * TS_SIZE + field); }

fn texmap_sample(unit: u32, uv: vec2f) -> vec4f {
    switch (unit) {
        case 0u: { return textureSample(tex0, samp0, uv); }
        case 1u: { return textureSample(tex1, samp1, uv); }
        case 2u: { return textureSample(tex2, samp2, uv); }
        case 3u: { return textureSample(tex3, samp3, uv); }
        case 4u: { return textureSample(tex4, samp4, uv); }
        case 5u: { return textureSample(tex5, samp5, uv); }
        case 6u: { return textureSample(tex6, samp6, uv); }
        default: { return textureSample(tex7, samp7, uv); }
    }
}

fn texmap_dims(unit: u32) -> vec2u {
    switch (unit) {
        case 0u: { return textureDimensions(tex0); }
        case 1u: { return textureDimensions(tex1); }
        case 2u: { return textureDimensions(tex2); }
        case 3u: { return textureDimensions(tex3); }
        case 4u: { return textureDimensions(tex4); }
        case 5u: { return textureDimensions(tex5); }
        case 6u: { return textureDimensions(tex6); }
        default: { return textureDimensions(tex7); }
    }
}

fn rawtex(in: VertexIn, n: u32) -> vec2f {
    switch (n) {
        case 0u: { return in.rawtex0; }
        case 1u: { return in.rawtex1; }
        case 2u: { return in.rawtex2; }
        case 3u: { return in.rawtex3; }
        default: { return in.rawtex4; }
    }
}
