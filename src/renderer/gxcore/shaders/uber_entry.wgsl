
@fragment
fn fs_main(in: VertexOut) -> @location(0) vec4f {
    return shade(in);
}
