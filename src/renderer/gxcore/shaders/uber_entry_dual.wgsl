
struct FragmentOut {
    @location(0) @blend_src(0) color: vec4f,
    @location(0) @blend_src(1) blend: vec4f,
}

@fragment
fn fs_main(in: VertexOut) -> FragmentOut {
    let c = shade(in);
    return FragmentOut(vec4f(c.rgb, f32(kb(K_dst_alpha)) / 255.0), vec4f(0.0, 0.0, 0.0, c.a));
}
