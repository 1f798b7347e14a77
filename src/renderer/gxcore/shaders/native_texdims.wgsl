// A texture's size as the console addresses it: the logical size when one is given, else the real one.
fn gx_texdims(logical: vec2i, actual: vec2u) -> vec2f {
    if (logical.x > 0 && logical.y > 0) {
        return vec2f(logical);
    }
    return vec2f(actual);
}
