// Images between two scanout frames: a motion estimate per 8x8 tile (a symmetric transport h that matches
// prior at q - h with next at q + h), a scene-cut test over the estimates, and a per-pixel blend of the two
// frames moved along the motion, one layer per missing refresh. Where the motion is not trusted the nearer
// real frame shows through.
@group(0) @binding(0) var prior: texture_2d<f32>;
@group(0) @binding(1) var next: texture_2d<f32>;
@group(0) @binding(2) var flowOut: texture_storage_2d<rgba16float, write>;
@group(0) @binding(3) var flow: texture_2d<f32>;
@group(0) @binding(4) var output: texture_storage_2d_array<rgba8unorm, write>;
@group(0) @binding(5) var cutOut: texture_storage_2d<rgba8unorm, write>;
@group(0) @binding(6) var cut: texture_2d<f32>;
@group(0) @binding(7) var sampleFilter: sampler;
// Total phases, first phase, 0, 0.
@group(0) @binding(8) var<uniform> phases: vec4<u32>;

fn bounded(p: vec2<i32>) -> vec2<i32> {
  return clamp(p, vec2<i32>(0), vec2<i32>(textureDimensions(prior, 0)) - 1);
}

fn luma(rgb: vec3<f32>) -> f32 {
  return dot(rgb, vec3<f32>(0.2126, 0.7152, 0.0722));
}

fn largest(v: vec3<f32>) -> f32 {
  return max(v.r, max(v.g, v.b));
}

fn error_at(p: vec2<i32>, h: vec2<i32>) -> f32 {
  var sum = 0.0;
  for (var y = -1; y <= 1; y = y + 1) {
    for (var x = -1; x <= 1; x = x + 1) {
      let q = p + vec2<i32>(x, y) * 3;
      let a = textureLoad(prior, bounded(q - h), 0).rgb;
      let b = textureLoad(next, bounded(q + h), 0).rgb;
      let difference = abs(a - b);
      sum = sum + luma(difference) + 0.25 * largest(difference);
    }
  }
  return sum / 9.0;
}

fn score_of(p: vec2<i32>, h: vec2<i32>) -> f32 {
  return error_at(p, h) + 0.0025 * f32(abs(h.x) + abs(h.y));
}

@compute @workgroup_size(8, 8)
fn estimate(@builtin(global_invocation_id) id: vec3<u32>) {
  let tiles = textureDimensions(flowOut);
  if (id.x >= tiles.x || id.y >= tiles.y) {
    return;
  }
  let p = bounded(vec2<i32>(id.xy) * 8 + 4);
  let stationary = error_at(p, vec2<i32>(0));
  var best = vec2<i32>(0);
  var best_score = stationary;
  if (stationary > 0.015) {
    for (var y = -8; y <= 8; y = y + 4) {
      for (var x = -8; x <= 8; x = x + 4) {
        let h = vec2<i32>(x, y);
        let score = score_of(p, h);
        if (score < best_score) {
          best_score = score;
          best = h;
        }
      }
    }
    for (var stride = 2; stride >= 1; stride = stride - 1) {
      let centre = best;
      for (var y = -1; y <= 1; y = y + 1) {
        for (var x = -1; x <= 1; x = x + 1) {
          let h = clamp(centre + vec2<i32>(x, y) * stride, vec2<i32>(-10), vec2<i32>(10));
          let score = score_of(p, h);
          if (score < best_score) {
            best_score = score;
            best = h;
          }
        }
      }
    }
  }
  textureStore(flowOut, vec2<i32>(id.xy), vec4<f32>(f32(best.x), f32(best.y), stationary, best_score));
}

@compute @workgroup_size(1)
fn scene() {
  let size = textureDimensions(flow, 0);
  var changed = 0;
  var unmatched = 0;
  for (var j = 0u; j < 8u; j = j + 1u) {
    for (var i = 0u; i < 8u; i = i + 1u) {
      let at = (vec2<u32>(i, j) * 2u + 1u) * size / 16u;
      let estimate_here = textureLoad(flow, vec2<i32>(at), 0);
      if (estimate_here.z > 0.14) {
        changed = changed + 1;
      }
      if (estimate_here.w > 0.10) {
        unmatched = unmatched + 1;
      }
    }
  }
  let is_cut = changed >= 36 && unmatched >= 25;
  textureStore(cutOut, vec2<i32>(0), vec4<f32>(select(0.0, 1.0, is_cut), 0.0, 0.0, 1.0));
}

@compute @workgroup_size(8, 8)
fn synthesize(@builtin(global_invocation_id) id: vec3<u32>) {
  let size = textureDimensions(prior, 0);
  if (id.x >= size.x || id.y >= size.y) {
    return;
  }
  let pixel = vec2<i32>(id.xy);
  let layer = i32(id.z);
  let time = (f32(id.z) + f32(phases.y) + 1.0) / (f32(phases.x) + 1.0);
  let before = textureLoad(prior, pixel, 0);
  let after = textureLoad(next, pixel, 0);
  let nearest = select(before, after, time > 0.5);
  if (textureLoad(cut, vec2<i32>(0), 0).x > 0.5) {
    textureStore(output, pixel, layer, nearest);
    return;
  }
  let centre = vec2<f32>(id.xy) + 0.5;
  let image = vec2<f32>(size);
  let estimate_here = textureSampleLevel(flow, sampleFilter, centre / (8.0 * vec2<f32>(textureDimensions(flow, 0))), 0.0);
  let motion = estimate_here.xy;
  let moved_before = textureSampleLevel(prior, sampleFilter, (centre - 2.0 * time * motion) / image, 0.0);
  let moved_after = textureSampleLevel(next, sampleFilter, (centre + 2.0 * (1.0 - time) * motion) / image, 0.0);
  let stationary = largest(abs(before - after).rgb);
  let mismatch = luma(abs(moved_before - moved_after).rgb);
  let confidence = smoothstep(0.018, 0.055, stationary) * (1.0 - smoothstep(0.05, 0.13, estimate_here.w)) *
                   (1.0 - smoothstep(0.055, 0.20, mismatch));
  textureStore(output, pixel, layer, mix(nearest, mix(moved_before, moved_after, time), confidence));
}
