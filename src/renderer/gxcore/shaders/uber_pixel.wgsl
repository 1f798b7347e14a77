
fn uv_of(in: VertexOut, n: u32) -> vec3f {
    switch (n) {
        case 0u: { return in.uv0; }
        case 1u: { return in.uv1; }
        case 2u: { return in.uv2; }
        case 3u: { return in.uv3; }
        case 4u: { return in.uv4; }
        case 5u: { return in.uv5; }
        case 6u: { return in.uv6; }
        default: { return in.uv7; }
    }
}

// The swap of four key bytes at off: each names the source component of r, g, b, a.
fn swz(v: vec4i, off: u32) -> vec4i {
    return vec4i(v[kb(off) & 3u], v[kb(off + 1u) & 3u], v[kb(off + 2u) & 3u], v[kb(off + 3u) & 3u]);
}

// Konst fractions of 255; the half is 128, not 127.
fn konst_frac(sel: u32) -> i32 {
    var fractions = array<i32, 8>(255, 223, 191, 159, 128, 96, 64, 32);
    return fractions[sel & 7u];
}

fn konst_c(sel: u32) -> vec3i {
    if (sel < 8u) { return vec3i(konst_frac(sel)); }
    if (sel < 12u) { return vec3i(0); }
    let k = psc.kcolors[sel & 3u];
    if (sel < 16u) { return k.rgb; }
    return vec3i(k[((sel - 16u) >> 2u) & 3u]);
}

fn konst_a(sel: u32) -> i32 {
    if (sel < 8u) { return konst_frac(sel); }
    if (sel < 16u) { return 0; }
    return psc.kcolors[sel & 3u][((sel - 16u) >> 2u) & 3u];
}

fn cin(sel: u32, regs: array<vec4i, 4>, tex: vec4i, ras: vec4i, konst: vec4i) -> vec3i {
    switch (sel) {
        case 0u, 2u, 4u, 6u: { return regs[sel >> 1u].rgb; }
        case 1u, 3u, 5u, 7u: { return vec3i(regs[sel >> 1u].a); }
        case 8u: { return tex.rgb; }
        case 9u: { return vec3i(tex.a); }
        case 10u: { return ras.rgb; }
        case 11u: { return vec3i(ras.a); }
        case 12u: { return vec3i(255); }
        case 13u: { return vec3i(128); }
        case 14u: { return konst.rgb; }
        default: { return vec3i(0); }
    }
}

fn ain(sel: u32, regs: array<vec4i, 4>, tex: vec4i, ras: vec4i, konst: vec4i) -> i32 {
    switch (sel) {
        case 0u, 1u, 2u, 3u: { return regs[sel].a; }
        case 4u: { return tex.a; }
        case 5u: { return ras.a; }
        case 6u: { return konst.a; }
        default: { return 0; }
    }
}

fn tev_regular3(a: vec3i, b: vec3i, c: vec3i, d: vec3i, bias: u32, op: u32, scale: u32) -> vec3i {
    var lerp = (a << vec3u(8u)) + (b - a) * (c + (c >> vec3u(7u)));
    if (scale == 1u || scale == 2u) { lerp = lerp << vec3u(scale); }
    if (scale != 3u) { lerp = lerp + select(vec3i(128), vec3i(127), op == 1u); }
    lerp = lerp >> vec3u(8u);
    var dterm = d;
    if (bias == 1u) { dterm = dterm + 128; }
    if (bias == 2u) { dterm = dterm - 128; }
    if (scale == 1u || scale == 2u) { dterm = dterm << vec3u(scale); }
    var result = select(dterm + lerp, dterm - lerp, op == 1u);
    if (scale == 3u) { result = result >> vec3u(1u); }
    return result;
}

fn tev_regular1(a: i32, b: i32, c: i32, d: i32, bias: u32, op: u32, scale: u32) -> i32 {
    return tev_regular3(vec3i(a), vec3i(b), vec3i(c), vec3i(d), bias, op, scale).x;
}

// Whether a compares above (or, for op 1, equal to) b in compare mode 0-2.
fn tev_cond(a: vec3i, b: vec3i, op: u32, mode: u32) -> bool {
    var va = a.r;
    var vb = b.r;
    if (mode == 1u) { va = a.r + a.g * 256; vb = b.r + b.g * 256; }
    if (mode == 2u) { va = a.r + a.g * 256 + a.b * 65536; vb = b.r + b.g * 256 + b.b * 65536; }
    if (op == 1u) { return va == vb; }
    return va > vb;
}

fn tev_compare3(a: vec3i, b: vec3i, c: vec3i, d: vec3i, op: u32, mode: u32) -> vec3i {
    if (mode < 3u) { return d + select(vec3i(0), c, tev_cond(a, b, op, mode)); }
    if (op == 1u) { return d + (vec3i(1) - sign(abs(a - b))) * c; }
    return d + max(sign(a - b), vec3i(0)) * c;
}

// Modes 0-2 of the alpha combiner compare the colour values of a and b, as the colour combiner does; mode 3
// compares the alphas.
fn tev_compare1(a: vec4i, b: vec4i, c: i32, d: i32, op: u32, mode: u32) -> i32 {
    if (mode < 3u) { return d + select(0, c, tev_cond(a.rgb, b.rgb, op, mode)); }
    if (op == 1u) { return d + select(0, c, a.a == b.a); }
    return d + select(0, c, a.a > b.a);
}

fn alpha_cond(comp: u32, a: i32, r: i32) -> bool {
    switch (comp) {
        case 0u: { return false; }
        case 1u: { return a < r; }
        case 2u: { return a == r; }
        case 3u: { return a <= r; }
        case 4u: { return a > r; }
        case 5u: { return a != r; }
        case 6u: { return a >= r; }
        default: { return true; }
    }
}

fn ind_wrap(coord: i32, wrap: u32) -> i32 {
    if (wrap == 0u) { return coord; }
    if (wrap >= 6u) { return 0; }
    return coord & (((256 >> (wrap - 1u)) << 7u) - 1);
}

fn unit_of(texmap: u32) -> u32 {
    if (psc.extra.x != 0u) { return texmap & 7u; }
    return 0u;
}

fn tev(in: VertexOut) -> vec4i {
    var regs = array<vec4i, 4>(psc.colors[0], psc.colors[1], psc.colors[2], psc.colors[3]);
    var ras = vec4i(0);
    var rawtex = vec4i(0);
    var tex = vec4i(0);
    var konst = vec4i(0);
    var alphabump = 0;
    var tevcoord = vec2i(0);
    let col0i = vec4i(round(in.color0 * 255.0));
    let col1i = vec4i(round(in.color1 * 255.0));
    let gens = min(kb(K_num_tex_gens), MAX_TEXGENS);
    let textured = kb(K_textured) != 0u;
    let num_ind = kb(K_num_ind_stages);
    let has_ind = num_ind != 0u;
    var fix: array<vec2i, 8>;
    for (var i = 0u; i < gens; i++) {
        let uv = uv_of(in, i);
        var p = uv.xy;
        if (tg(i, TG_projection) != 0u) { p = uv.xy / max(uv.z, 1e-6); }
        fix[i] = vec2i(p * vec2f(psc.texdims[i].zw * 128));
    }
    let stages = min(kb(K_num_tev_stages), MAX_TEV);
    var last = 0u;
    for (var n = 0u; n < stages; n++) {
        let s = K_tev_stages + n * TS_SIZE;
        let ca = kb(s + TS_cc_a);
        let cb = kb(s + TS_cc_b);
        let cc = kb(s + TS_cc_c);
        let cd = kb(s + TS_cc_d);
        let aa = kb(s + TS_ac_a);
        let ab = kb(s + TS_ac_b);
        let ac = kb(s + TS_ac_c);
        let ad = kb(s + TS_ac_d);
        let raster = ca == 10u || ca == 11u || cb == 10u || cb == 11u || cc == 10u || cc == 11u || cd == 10u ||
            cd == 11u || aa == 5u || ab == 5u || ac == 5u || ad == 5u;
        let chan = kb(s + TS_tevorders_colorchan);
        let bump_chan = chan == 5u || chan == 6u;
        if (raster && !(has_ind && bump_chan)) {
            var source = vec4i(0);
            if (chan == 0u) { source = col0i; }
            if (chan == 1u) { source = col1i; }
            ras = swz(source, s + TS_ras_swap);
        }
        var t = kb(s + TS_tevorders_texcoord);
        if (t >= kb(K_num_tex_gens)) { t = 0u; }
        let samples = kb(s + TS_tevorders_enable) != 0u && gens != 0u && textured;
        let unit = unit_of(kb(s + TS_tevorders_texmap));
        var idle = vec4i(0);
        if (kb(K_num_tex_gens) != 0u) { idle = vec4i(255); }
        if (has_ind) {
            var stage_dims = vec2i(1);
            var base_coord = vec2i(0);
            if (samples) {
                stage_dims = vec2i(gx_texdims(psc.texdims[unit].xy, texmap_dims(unit)));
                base_coord = fix[t & 7u];
            }
            let ind = kb(s + TS_ind_stage);
            let matrix_index = kb(s + TS_ind_matrix_index);
            let bump = kb(s + TS_ind_bump_alpha);
            let format = kb(s + TS_ind_format) & 3u;
            var trans = vec2i(0);
            if (ind < num_ind && ind < 4u && (matrix_index != 0u || bump != 0u) && textured && gens != 0u) {
                let v = unit_of(ist(ind, IS_texmap));
                var w = ist(ind, IS_texcoord);
                if (w >= kb(K_num_tex_gens)) { w = 0u; }
                let scaled = fix[w & 7u] >> vec2u(ist(ind, IS_scale_s), ist(ind, IS_scale_t));
                let ind_uv = vec2f(scaled) / (gx_texdims(psc.texdims[v].xy, texmap_dims(v)) * 128.0);
                let ind_raw = vec3i(round(texmap_sample(v, ind_uv).abg * 255.0));
                if (bump != 0u) {
                    var ashift = array<u32, 4>(0u, 5u, 4u, 3u);
                    alphabump = (ind_raw[(bump - 1u) & 3u] << ashift[format]) & 248;
                }
                if (matrix_index != 0u && samples) {
                    var oshift = array<u32, 4>(0u, 3u, 4u, 5u);
                    var coord = ind_raw >> vec3u(oshift[format]);
                    let bias_bits = kb(s + TS_ind_bias);
                    let bias = select(1, -128, format == 0u);
                    if ((bias_bits & 1u) != 0u) { coord.x += bias; }
                    if ((bias_bits & 2u) != 0u) { coord.y += bias; }
                    if ((bias_bits & 4u) != 0u) { coord.z += bias; }
                    let m = min(2u * (matrix_index - 1u), 4u);
                    let id = kb(s + TS_ind_matrix_id);
                    if (id == 0u) {
                        let r0 = psc.indtexmtx[m];
                        let r1 = psc.indtexmtx[m + 1u];
                        trans = vec2i(r0.x * coord.x + r0.y * coord.y + r0.z * coord.z, r1.x * coord.x + r1.y * coord.y + r1.z * coord.z) >> vec2u(3u);
                    } else if (id == 1u) {
                        trans = (base_coord * vec2i(coord.x)) >> vec2u(8u);
                    } else if (id == 2u) {
                        trans = (base_coord * vec2i(coord.y)) >> vec2u(8u);
                    }
                    let shift = psc.indtexmtx[m].w;
                    if (shift >= 0) { trans = trans >> vec2u(u32(shift)); } else { trans = trans << vec2u(u32(-shift)); }
                }
            }
            if (samples) {
                let wrapped = vec2i(ind_wrap(base_coord.x, kb(s + TS_ind_wrap_s)), ind_wrap(base_coord.y, kb(s + TS_ind_wrap_t)));
                if (kb(s + TS_ind_add_prev) != 0u) { tevcoord += wrapped + trans; } else { tevcoord = wrapped + trans; }
                tevcoord = (tevcoord << vec2u(8u)) >> vec2u(8u);
                let stage_uv = vec2f(tevcoord) / (vec2f(stage_dims) * 128.0);
                rawtex = vec4i(round(texmap_sample(unit, stage_uv) * 255.0));
                tex = swz(rawtex, s + TS_tex_swap);
            } else {
                tex = idle;
            }
            if (raster && bump_chan) {
                var b = alphabump;
                if (chan == 6u) { b = alphabump | (alphabump >> 5u); }
                ras = swz(vec4i(b), s + TS_ras_swap);
            }
        } else if (samples) {
            let uv = vec2f(fix[t & 7u]) / (gx_texdims(psc.texdims[unit].xy, texmap_dims(unit)) * 128.0);
            rawtex = vec4i(round(texmap_sample(unit, uv) * 255.0));
            tex = swz(rawtex, s + TS_tex_swap);
        } else {
            tex = idle;
        }
        konst = vec4i(konst_c(kb(s + TS_ksel_kc)), konst_a(kb(s + TS_ksel_ka)));
        // a, b and c enter modulo 256; d keeps the register's full signed value.
        let a = vec4i(cin(ca, regs, tex, ras, konst), ain(aa, regs, tex, ras, konst)) & vec4i(255);
        let b = vec4i(cin(cb, regs, tex, ras, konst), ain(ab, regs, tex, ras, konst)) & vec4i(255);
        let c = vec4i(cin(cc, regs, tex, ras, konst), ain(ac, regs, tex, ras, konst)) & vec4i(255);
        let d = vec4i(cin(cd, regs, tex, ras, konst), ain(ad, regs, tex, ras, konst));
        var colour: vec3i;
        if (kb(s + TS_cc_bias) == 3u) {
            colour = tev_compare3(a.rgb, b.rgb, c.rgb, d.rgb, kb(s + TS_cc_op), kb(s + TS_cc_scale));
        } else {
            colour = tev_regular3(a.rgb, b.rgb, c.rgb, d.rgb, kb(s + TS_cc_bias), kb(s + TS_cc_op), kb(s + TS_cc_scale));
        }
        var alpha: i32;
        if (kb(s + TS_ac_bias) == 3u) {
            alpha = tev_compare1(a, b, c.a, d.a, kb(s + TS_ac_op), kb(s + TS_ac_scale));
        } else {
            alpha = tev_regular1(a.a, b.a, c.a, d.a, kb(s + TS_ac_bias), kb(s + TS_ac_op), kb(s + TS_ac_scale));
        }
        let cdest = kb(s + TS_cc_dest) & 3u;
        let adest = kb(s + TS_ac_dest) & 3u;
        if (kb(s + TS_cc_clamp) != 0u) { colour = clamp(colour, vec3i(0), vec3i(255)); } else { colour = clamp(colour, vec3i(-1024), vec3i(1023)); }
        if (kb(s + TS_ac_clamp) != 0u) { alpha = clamp(alpha, 0, 255); } else { alpha = clamp(alpha, -1024, 1023); }
        regs[cdest] = vec4i(colour, regs[cdest].a);
        regs[adest] = vec4i(regs[adest].rgb, alpha);
        last = s;
    }
    var prev = regs[0];
    if (stages != 0u) {
        prev = vec4i(regs[kb(last + TS_cc_dest) & 3u].rgb, prev.a);
        prev = vec4i(prev.rgb, regs[kb(last + TS_ac_dest) & 3u].a);
    }
    return prev;
}

fn fog(prev: vec4i, in: VertexOut) -> vec4i {
    var zCoord = i32((1.0 - in.pos.z) * 16777216.0);
    zCoord = clamp(zCoord, i32(0), i32(16777215));
    var ze: f32;
    if (kb(K_fog_proj) != 0u) {
        ze = psc.fogf.x * f32(zCoord) / 16777216.0;
    } else {
        ze = (psc.fogf.x * 16777216.0) / f32(psc.fogi.y - (zCoord >> u32(psc.fogi.w)));
    }
    if (kb(K_fog_range) != 0u) {
        let offset = (2.0 * in.pos.x / psc.fogf.w) - 1.0 - psc.fogf.z;
        let floatindex = clamp(9.0 - abs(offset) * 9.0, 0.0, 9.0);
        let indexlower = u32(floor(floatindex));
        let indexupper = indexlower + 1u;
        let klower = psc.fogrange[indexlower >> 2u][indexlower & 3u];
        let kupper = psc.fogrange[indexupper >> 2u][indexupper & 3u];
        let k = mix(klower, kupper, fract(floatindex));
        ze = ze * (sqrt(offset * offset + k * k) / k);
    }
    var fogv = clamp(ze - psc.fogf.y, 0.0, 1.0);
    switch (kb(K_fog_fsel)) {
        case 4u: { fogv = 1.0 - exp2(-8.0 * fogv); }
        case 5u: { fogv = 1.0 - exp2(-8.0 * fogv * fogv); }
        case 6u: { fogv = exp2(-8.0 * (1.0 - fogv)); }
        case 7u: { fogv = 1.0 - fogv; fogv = exp2(-8.0 * fogv * fogv); }
        default: {}
    }
    let ifog = i32(round(fogv * 256.0));
    return vec4i((prev.rgb * (256 - ifog) + psc.fogcolor.rgb * ifog) >> vec3u(8u), prev.a);
}

fn shade(in: VertexOut) -> vec4f {
    if (kb(K_tev_valid) == 0u) {
        var prev = in.color0;
        if (kb(K_textured) != 0u) {
            var uv = in.uv0.xy;
            if (kb(K_num_tex_gens) != 0u && tg(0u, TG_projection) != 0u) { uv = in.uv0.xy / max(in.uv0.z, 1e-6); }
            prev = textureSample(tex0, samp0, uv);
        }
        return prev;
    }
    var prev = tev(in);
    let pass0 = alpha_cond(kb(K_alpha_comp0), prev.a, psc.alpha_ref.x);
    let pass1 = alpha_cond(kb(K_alpha_comp1), prev.a, psc.alpha_ref.y);
    var passes = pass0 && pass1;
    switch (kb(K_alpha_logic) & 3u) {
        case 1u: { passes = pass0 || pass1; }
        case 2u: { passes = pass0 != pass1; }
        case 3u: { passes = pass0 == pass1; }
        default: {}
    }
    if (!passes) { discard; }
    if (kb(K_fog_fsel) != 0u) { prev = fog(prev, in); }
    return vec4f(prev) / 255.0;
}
