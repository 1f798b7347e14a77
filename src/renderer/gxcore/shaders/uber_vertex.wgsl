
fn chan_lit(j: u32) -> bool {
    if ((kb(K_chan_captured_mask) & (1u << j)) == 0u) {
        return false;
    }
    return lc(j, LC_enablelighting) != 0u || lc(j + 2u, LC_enablelighting) != 0u ||
        lc(j, LC_matsource) == 0u || lc(j + 2u, LC_matsource) == 0u;
}

// Light i's attenuation times its diffuse factor for the channel part at key index ch.
fn light_term(i: u32, ch: u32, pos: vec3f, _normal: vec3f) -> f32 {
    let diffuse = lc(ch, LC_diffusefunc);
    let attnfunc = lc(ch, LC_attnfunc);
    var ldir: vec3f;
    var attn: f32;
    if (attnfunc == 1u) {
        ldir = normalize(vsc.lights[i].pos.xyz - pos);
        attn = select(0.0, max(0.0, dot(_normal, vsc.lights[i].dir.xyz)), dot(_normal, ldir) >= 0.0);
        let cosAttn = vsc.lights[i].cosatt.xyz;
        var distAttn = vsc.lights[i].distatt.xyz;
        if (diffuse != 0u) {
            distAttn = normalize(distAttn);
        }
        attn = max(0.0, dot(cosAttn, vec3f(1.0, attn, attn*attn))) / dot(distAttn, vec3f(1.0, attn, attn*attn));
    } else if (attnfunc == 3u) {
        ldir = vsc.lights[i].pos.xyz - pos;
        let dist2 = dot(ldir, ldir);
        let dist = sqrt(dist2);
        ldir = ldir / dist;
        attn = max(0.0, dot(ldir, vsc.lights[i].dir.xyz));
        attn = max(0.0, vsc.lights[i].cosatt.x + vsc.lights[i].cosatt.y*attn + vsc.lights[i].cosatt.z*attn*attn) / dot(vsc.lights[i].distatt.xyz, vec3f(1.0, dist, dist2));
    } else {
        ldir = normalize(vsc.lights[i].pos.xyz - pos);
        attn = 1.0;
        if (length(ldir) == 0.0) { ldir = _normal; }
    }
    if (diffuse == 1u) {
        return attn * (dot(ldir, _normal));
    }
    if (diffuse == 2u) {
        return attn * max(0.0, dot(ldir, _normal));
    }
    return attn;
}

fn calc_lighting(j: u32, base_color: vec4f, pos: vec3f, _normal: vec3f) -> vec4f {
    let col = j;
    let alp = j + 2u;
    var mat = vsc.materials[j + 2u];
    if (lc(col, LC_matsource) == 1u) {
        mat = vec4i(round(base_color * 255.0));
    }
    var lacc = vec4i(255, 255, 255, 255);
    if (lc(col, LC_enablelighting) != 0u) {
        lacc = vsc.materials[j];
        if (lc(col, LC_ambsource) == 1u) {
            lacc = vec4i(round(base_color * 255.0));
        }
    }
    if (lc(alp, LC_matsource) != lc(col, LC_matsource)) {
        mat.w = vsc.materials[j + 2u].w;
        if (lc(alp, LC_matsource) == 1u) {
            mat.w = i32(round(base_color.w * 255.0));
        }
    }
    lacc.w = 255;
    if (lc(alp, LC_enablelighting) != 0u) {
        lacc.w = vsc.materials[j].w;
        if (lc(alp, LC_ambsource) == 1u) {
            lacc.w = i32(round(base_color.w * 255.0));
        }
    }
    if (lc(col, LC_enablelighting) != 0u) {
        let mask = lc(col, LC_light_mask);
        for (var i = 0u; i < 8u; i++) {
            if ((mask & (1u << i)) != 0u) {
                let f = light_term(i, col, pos, _normal);
                lacc = lacc + vec4i(vec3i(round(f * vec3f(vsc.lights[i].color.rgb))), 0);
            }
        }
    }
    if (lc(alp, LC_enablelighting) != 0u) {
        let mask = lc(alp, LC_light_mask);
        for (var i = 0u; i < 8u; i++) {
            if ((mask & (1u << i)) != 0u) {
                let f = light_term(i, alp, pos, _normal);
                lacc.a = lacc.a + i32(round(f * f32(vsc.lights[i].color.a)));
            }
        }
    }
    lacc = clamp(lacc, vec4<i32>(0), vec4<i32>(255));
    return vec4f((mat * (lacc + (lacc >> vec4u(7)))) >> vec4u(8)) / 255.0;
}

fn normal_transform(v: vec3f, bank: bool, normidx: i32) -> vec3f {
    if (bank) {
        return vec3f(dot(vsc.normalmatrices[normidx].xyz, v), dot(vsc.normalmatrices[normidx + 1].xyz, v), dot(vsc.normalmatrices[normidx + 2].xyz, v));
    }
    return vec3f(dot(vsc.posnormalmatrix[3].xyz, v), dot(vsc.posnormalmatrix[4].xyz, v), dot(vsc.posnormalmatrix[5].xyz, v));
}

@vertex
fn vs_main(in: VertexIn) -> VertexOut {
    var o: VertexOut;
    let gens = min(kb(K_num_tex_gens), MAX_TEXGENS);
    var has_emboss = false;
    for (var i = 0u; i < gens; i++) {
        has_emboss = has_emboss || tg(i, TG_texgentype) == 1u;
    }
    let needs_normal = kb(K_lit_valid) != 0u || has_emboss;
    let needs_normal_bank = kb(K_has_pos_mtx_idx) != 0u && needs_normal;

    var p0 = vsc.posnormalmatrix[0];
    var p1 = vsc.posnormalmatrix[1];
    var p2 = vsc.posnormalmatrix[2];
    var normidx = 0;
    if (kb(K_has_pos_mtx_idx) != 0u) {
        let posidx = i32(in.posmtx);
        p0 = vsc.transformmatrices[posidx];
        p1 = vsc.transformmatrices[posidx + 1];
        p2 = vsc.transformmatrices[posidx + 2];
        normidx = posidx & 31;
    }
    let pos4 = vec4f(in.rawpos, 1.0);
    let viewpos = vec4f(dot(p0, pos4), dot(p1, pos4), dot(p2, pos4), 1.0);
    var clip = vec4f(dot(vsc.projection[0], viewpos), dot(vsc.projection[1], viewpos), dot(vsc.projection[2], viewpos), dot(vsc.projection[3], viewpos));
    clip.z = -clip.z;
    o.pos = clip;

    let c0 = kb(K_has_color0) != 0u;
    let c1 = kb(K_has_color1) != 0u;
    var colour0 = vec4f(1.0);
    var colour1 = vec4f(1.0);
    if (c0) {
        colour0 = in.rawcolor0;
        if (c1) { colour1 = in.rawcolor1; }
    } else if (c1) {
        colour0 = in.rawcolor1;
    }
    let lit0 = chan_lit(0u);
    let lit1 = chan_lit(1u);
    var _normal = vec3f(0.0, 0.0, 1.0);
    if (kb(K_lit_valid) != 0u) {
        var source = vsc.cached_normal.xyz;
        if (kb(K_has_vertex_normal) != 0u) { source = in.rawnormal; }
        _normal = normalize(normal_transform(source, needs_normal_bank, normidx));
    }
    o.color0 = colour0;
    if (lit0) { o.color0 = calc_lighting(0u, colour0, viewpos.xyz, _normal); }
    o.color1 = colour1;
    if (lit1) { o.color1 = calc_lighting(1u, colour1, viewpos.xyz, _normal); }
    if (kb(K_num_color_chans) == 0u) { o.color0 = vec4f(0.0); }
    if (kb(K_num_color_chans) < 2u) { o.color1 = vec4f(0.0); }

    var uvs: array<vec3f, 8>;
    for (var i = 0u; i < gens; i++) {
        var coord = vec4f(0.0, 0.0, 1.0, 1.0);
        let row = tg(i, TG_sourcerow);
        let raw_bit = (kb(K_uv_mask) >> (row - 5u)) & 1u;
        if (row == 0u) {
            coord = vec4f(in.rawpos, 1.0);
        } else if (row == 1u) {
            if (kb(K_has_vertex_normal) != 0u) { coord = vec4f(in.rawnormal, 1.0); }
        } else if (row >= 5u && row <= 9u) {
            if (raw_bit != 0u) { let t = rawtex(in, row - 5u); coord = vec4f(t.x, t.y, 1.0, 1.0); }
        } else if (row >= 10u && row <= 12u) {
            if (kb(K_raw_tex_hi_in_nbt) != 0u && raw_bit != 0u) {
                var t = in.rawnormal.xy;
                if (row == 11u) { t = in.rawbinormal.xy; }
                if (row == 12u) { t = in.rawtangent.xy; }
                coord = vec4f(t.x, t.y, 1.0, 1.0);
            }
        }
        if (tg(i, TG_inputform) == 0u) { coord.z = 1.0; }
        let kind = tg(i, TG_texgentype);
        if (kind == 0u) {
            var m0 = vsc.texmatrices[3u * i];
            var m1 = vsc.texmatrices[3u * i + 1u];
            var m2 = vsc.texmatrices[3u * i + 2u];
            if (kb(K_has_tex_mtx_idx) != 0u && (kb(K_tex_mtx_idx_mask) & (1u << i)) != 0u) {
                var word = in.texmtxidx;
                if (i >= 4u) { word = in.texmtxidx_hi; }
                let ti = (word >> (8u * (i & 3u))) & 0xFFu;
                m0 = vsc.transformmatrices[ti];
                m1 = vsc.transformmatrices[ti + 1u];
                m2 = vsc.transformmatrices[ti + 2u];
            }
            var uv = vec3f(dot(coord, m0), dot(coord, m1), 1.0);
            if (tg(i, TG_projection) != 0u) { uv.z = dot(coord, m2); }
            if (uv.z == 0.0) { uv = vec3f(clamp(uv.xy * 0.5, vec2f(-1.0), vec2f(1.0)), uv.z); }
            uvs[i] = uv;
        } else if (kind == 2u) {
            uvs[i] = vec3f(o.color0.x, o.color0.y, 1.0);
        } else if (kind == 3u) {
            uvs[i] = vec3f(o.color1.x, o.color1.y, 1.0);
        } else {
            var tangent = vsc.cached_tangent.xyz;
            if (kb(K_has_vertex_tangent) != 0u) { tangent = in.rawtangent; }
            var binormal = vsc.cached_binormal.xyz;
            if (kb(K_has_vertex_binormal) != 0u) { binormal = in.rawbinormal; }
            let tn = normal_transform(tangent, needs_normal_bank, normidx);
            let bn = normal_transform(binormal, needs_normal_bank, normidx);
            let ld = normalize(vsc.lights[tg(i, TG_embosslightshift) & 7u].pos.xyz - viewpos.xyz);
            uvs[i] = uvs[min(tg(i, TG_embosssourceshift), MAX_TEXGENS - 1u)] + vec3f(dot(ld, tn), dot(ld, bn), 0.0);
        }
    }
    o.uv0 = uvs[0];
    o.uv1 = uvs[1];
    o.uv2 = uvs[2];
    o.uv3 = uvs[3];
    o.uv4 = uvs[4];
    o.uv5 = uvs[5];
    o.uv6 = uvs[6];
    o.uv7 = uvs[7];
    return o;
}
