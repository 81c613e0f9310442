// GLSL 330 sources of the effect passes (one source per pass, both stages).
#pragma once

namespace nivora_hal::shaders {

// Full-screen triangle: corners (-1, -1), (3, -1), (-1, 3); the scissor
// limits what is written.
#define NIVORA_FULLSCREEN_VS                                                    \
  "#ifdef PLAT_VERTEX\n"                                                        \
  "out vec2 uv;\n"                                                              \
  "void vs() {\n"                                                               \
  "  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n" \
  "  gl_Position = vec4(p, 0.0, 1.0);\n"                                        \
  "  uv = vec2((p.x + 1.0) * 0.5, (1.0 - p.y) * 0.5);\n"                        \
  "}\n"                                                                         \
  "#endif\n"

// Holds the GLSL for the pipelines that make_pass builds, with entry points vs and fs chosen by
// PLAT_VERTEX and PLAT_FRAGMENT. The std140 blocks must keep the order in which the compositors
// pack their floats. Blur and colour filter share a full-screen triangle whose uv has y flipped,
// so that v = 0 is the top; the overlay makes its own quad. The blur divides by the sum of its
// weights, which keeps brightness steady even when the radius cuts the kernel short.
inline constexpr const char* BLUR = NIVORA_FULLSCREEN_VS R"(
#ifdef PLAT_FRAGMENT
layout(std140) uniform BlurParams {
  vec2 direction;
  vec2 pixel_size;
  float sigma;
  float radius;
  vec2 _pad;
};
uniform sampler2D src;
in vec2 uv;
out vec4 colour;
void fs() {
  vec2 step_uv = direction * pixel_size;
  int r = int(radius);
  float s = 2.0 * sigma * sigma;
  vec4 sum = vec4(0.0);
  float weights = 0.0;
  for (int i = -r; i <= r; ++i) {
    float w = exp(-float(i * i) / s);
    sum += texture(src, uv + step_uv * float(i)) * w;
    weights += w;
  }
  colour = sum / weights;
}
#endif
)";

// Each output channel is a dot product over all four inputs plus its offset: a red row of (0.5, 0,
// 0, 0) with offset 0.25 turns red 0.8 into 0.65.
inline constexpr const char* COLOR_FILTER = NIVORA_FULLSCREEN_VS R"(
#ifdef PLAT_FRAGMENT
layout(std140) uniform ColorParams {
  vec4 r;
  vec4 g;
  vec4 b;
  vec4 a;
  vec4 bias;
};
uniform sampler2D src;
in vec2 uv;
out vec4 colour;
void fs() {
  vec4 c = texture(src, uv);
  colour = clamp(vec4(dot(r, c), dot(g, c), dot(b, c), dot(a, c)) + bias, 0.0, 1.0);
}
#endif
)";

// mix carries corner (0, 0) to x0, y0 and (1, 1) to x1, y1. As y0 is the upper edge, uv needs no
// flip.
inline constexpr const char* OVERLAY = R"(
// x0, y0 = esquina superior izquierda; x1, y1 = inferior derecha. En NDC.
layout(std140) uniform Uniforms {
  vec4 dst;
};
#ifdef PLAT_VERTEX
out vec2 uv;
void vs() {
  const vec2 corners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0),
                                  vec2(0.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 1.0));
  vec2 q = corners[gl_VertexID];
  gl_Position = vec4(mix(dst.x, dst.z, q.x), mix(dst.y, dst.w, q.y), 0.0, 1.0);
  uv = q;
}
#endif
#ifdef PLAT_FRAGMENT
uniform sampler2D src;
in vec2 uv;
out vec4 colour;
void fs() { colour = texture(src, uv); }
#endif
)";

#undef NIVORA_FULLSCREEN_VS

}  // namespace nivora_hal::shaders
