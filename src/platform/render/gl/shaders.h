/*
 * Supplies the GLSL text for meshes, shadows, projectors, particles, UI and the post passes. Some
 * strings are only part of a stage: the lit, projector and particle fragments call BlendOutput and
 * need kBlendOutput ahead of them, and the two bloom fragments need kBoxSample, which also
 * declares their input and output. Vertex and fragment strings are tied together by the names of
 * their in and out variables. Attribute locations and uniform names must agree with the C++ side,
 * where a uniform name the program lacks raises no error.
 */
#pragma once
// Every GLSL source of the renderer. Written for GLSL 3.30 core and GLSL ES 3.00 alike: the
// #version and precision lines come from ShaderHeader() at compile time.
//
// Attribute locations: meshes 0 position, 1 normal, 2 uv, 3-6 instance matrix, 7 colour,
// 8 emissive, 9 texture offset (xy) and scale (zw).
// Blend outputs (kBlendOutput): uBlend 0 opaque, 1 alpha (straight), 2 additive
// (premultiplied, alpha 0 so the target's coverage stays).
#include <string_view>

namespace platform::render::gl::shaders {

// With fog from 50 to 150, uFog is (50, 0.01, 1), and at distance 100 `visible` is 0.5. Additive
// colour fades to black and not to the fog colour, since what it is added to has its own fog
// already. Mode 1 returns colour not yet multiplied by alpha, so the blend function has to do
// that.
inline constexpr std::string_view kBlendOutput = R"(
uniform vec3 uFogColor;
uniform vec3 uFog;  // start, 1 / (end - start), 1 when on
uniform int uBlend;

vec4 BlendOutput(vec3 color, float alpha, float distanceToCamera) {
    float visible = 1.0 - uFog.z * clamp((distanceToCamera - uFog.x) * uFog.y, 0.0, 1.0);
    if (uBlend == 2) return vec4(color * alpha * visible, 0.0);
    return vec4(mix(uFogColor, color, visible), uBlend == 0 ? 1.0 : alpha);
}
)";

// A mat4 attribute takes four locations, which is why aColor follows at 7. The inverse transpose
// keeps normals perpendicular under uneven scale: with scale (2, 1, 1), normal (1, 1, 0) becomes
// (0.5, 1, 0). The result is not unit length, so the fragment stage normalizes it. It needs an
// invertible matrix, so no axis may have zero scale.
inline constexpr std::string_view kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 aWorld;
layout(location = 7) in vec4 aColor;
layout(location = 8) in vec4 aEmissive;
layout(location = 9) in vec4 aUvTransform;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vEmissive;
out float vGloss;

void main() {
    vec4 world = aWorld * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = transpose(inverse(mat3(aWorld))) * aNormal;
    vUv = aUv * aUvTransform.zw + aUvTransform.xy;
    vColor = aColor;
    vEmissive = aEmissive.rgb;
    vGloss = aEmissive.a;  // gloss 0..1, plus 2 on a facade
    gl_Position = uViewProjection * world;
}
)";

inline constexpr std::string_view kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vEmissive;
in float vGloss;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform mat4 uShadowMatrix;
uniform vec4 uShadow;  // strength (0: none), texel in uv, normal offset in metres, distance
uniform vec3 uSunDirection;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
out vec4 fragColor;

float Hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }

// A facade's windows on a wall, from world position: bays 3.6 m wide, floors 3.3 m high, shop
// fronts and a door now and then on the ground floor. Edges are smoothed over a pixel's
// footprint, and far away the grid fades to its average so it never shimmers. Returns the
// window's coverage; `lit` says whether the room behind it has its light on.
float Windows(vec3 normal, out float lit) {
    vec2 along = normalize(vec2(-normal.z, normal.x));
    vec2 p = vec2(dot(vWorld.xz, along) / 3.6, vWorld.y / 3.3);
    vec2 cell = fract(p);
    vec2 id = floor(p);
    vec2 aa = fwidth(p) * 1.2 + 1e-4;
    bool ground = id.y < 0.5;
    bool door = ground && mod(id.x, 5.0) < 0.5;
    vec4 box = door ? vec4(0.3, 0.7, 0.0, 0.7) : ground ? vec4(0.06, 0.94, 0.12, 0.78) : vec4(0.2, 0.8, 0.3, 0.84);
    vec2 inside = smoothstep(box.xz - aa, box.xz + aa, cell) * (1.0 - smoothstep(box.yw - aa, box.yw + aa, cell));
    float average = (box.y - box.x) * (box.w - box.z);
    float near = 1.0 - smoothstep(0.25, 0.5, max(aa.x, aa.y));
    lit = door ? 0.0 : step(0.8, Hash(id + floor(vWorld.xz / 40.0)));
    return mix(average, inside.x * inside.y, near);
}

float SunVisibility(vec3 normal, float distanceToCamera) {
    // Pushing the lookup off the surface keeps lit faces from shadowing themselves.
    vec3 s = (uShadowMatrix * vec4(vWorld + normal * uShadow.z, 1.0)).xyz;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    // Four bilinear compares: a soft 4x4 footprint.
    float o = uShadow.y * 0.75;
    float lit = texture(uShadowMap, vec3(s.xy + vec2(-o, -o), s.z)) +
                texture(uShadowMap, vec3(s.xy + vec2(o, -o), s.z)) +
                texture(uShadowMap, vec3(s.xy + vec2(-o, o), s.z)) +
                texture(uShadowMap, vec3(s.xy + vec2(o, o), s.z));
    // Fade out towards the shadow distance instead of ending in a hard line.
    float fade = clamp((uShadow.w - distanceToCamera) / (0.1 * uShadow.w), 0.0, 1.0);
    return 1.0 - uShadow.x * fade * (1.0 - lit * 0.25);
}

void main() {
    vec4 base = vColor * texture(uTexture, vUv);
    vec3 normal = normalize(vNormal);
    float distanceToCamera = distance(vWorld, uCameraPosition);
    float sun = max(dot(normal, -uSunDirection), 0.0);
    if (sun > 0.0 && uShadow.x > 0.0) sun *= SunVisibility(normal, distanceToCamera);
    vec3 color = base.rgb * (uAmbient + uSunColor * sun) + vEmissive;
    float gloss = vGloss;
    if (gloss > 1.5) {
        gloss -= 2.0;
        if (abs(normal.y) < 0.5) {
            float lit;
            float window = Windows(normal, lit);
            vec3 glass = mix(vec3(0.09, 0.12, 0.17), uAmbient * 0.9, 0.25) + vec3(1.0, 0.82, 0.5) * 0.22 * lit;
            color = mix(color, glass, window);
        }
    }
    if (gloss > 0.0) {
        // Lacquer: a tight sun highlight, and a sheen of the sky and ground towards the
        // silhouette (Schlick's fresnel), so paint reads curved without an environment map.
        vec3 toEye = (uCameraPosition - vWorld) / max(distanceToCamera, 1e-4);
        vec3 halfway = normalize(toEye - uSunDirection);
        float highlight = pow(max(dot(normal, halfway), 0.0), 24.0 + 96.0 * gloss);
        float fresnel = 0.04 + 0.96 * pow(1.0 - max(dot(normal, toEye), 0.0), 5.0);
        vec3 reflected = reflect(-toEye, normal);
        vec3 sky = mix(uAmbient * 0.5, uAmbient * 1.3 + 0.06, clamp(reflected.y * 0.5 + 0.5, 0.0, 1.0));
        color = mix(color, sky, fresnel * gloss * 0.5) + uSunColor * highlight * gloss * sun * 0.8;
    }
    fragColor = BlendOutput(color, base.a, distanceToCamera);
}
)";

// Reads position and instance matrix from the same locations as kLitVertex, so both can draw from
// one vertex layout. The matrix set here has to agree with the uShadowMatrix used for lookups, or
// shadows shift away from their casters.
inline constexpr std::string_view kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in mat4 aWorld;
uniform mat4 uViewProjection;

void main() { gl_Position = uViewProjection * (aWorld * vec4(aPosition, 1.0)); }
)";

// Depth is written without any shader code, but an ES 3.0 program still needs a fragment stage to
// link.
inline constexpr std::string_view kShadowFragment = R"(
void main() {}
)";

// Projectors: the box is drawn by its back faces (so it works with the camera inside), and
// each covered pixel finds the surface behind it from the depth buffer.
inline constexpr std::string_view kProjectorVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uBoxToWorld;
uniform mat4 uViewProjection;

void main() { gl_Position = uViewProjection * (uBoxToWorld * vec4(aPosition, 1.0)); }
)";

// Depth 1 is empty sky with no surface to paint. Otherwise pixel and depth are scaled to -1..1,
// taken through the inverse matrix and divided by w to get the world position, so uTargetSize must
// be the size of the target being drawn. Softness 0.25 starts the fade at 0.75 of the way to the
// box's x and z sides; it must be above 0, because smoothstep is undefined for equal edges. The y
// sides cut off without a fade. Surfaces turned away from the box's up direction get nothing,
// which keeps the cookie from smearing down walls.
inline constexpr std::string_view kProjectorFragment = R"(
uniform sampler2D uDepth;
uniform sampler2D uTexture;
uniform mat4 uInverseViewProjection;
uniform mat4 uWorldToBox;  // the box becomes [-0.5, 0.5] on each axis
uniform vec2 uTargetSize;
uniform vec4 uColor;
uniform float uSoftness;
uniform vec3 uBoxUp;
uniform vec3 uCameraPosition;
out vec4 fragColor;

void main() {
    vec2 screen = gl_FragCoord.xy / uTargetSize;
    float depth = texture(uDepth, screen).r;
    if (depth >= 1.0) discard;
    vec4 world = uInverseViewProjection * vec4(vec3(screen, depth) * 2.0 - 1.0, 1.0);
    vec3 surface = world.xyz / world.w;
    vec3 box = (uWorldToBox * vec4(surface, 1.0)).xyz;
    vec3 edge = abs(box) * 2.0;
    if (max(edge.x, max(edge.y, edge.z)) > 1.0) discard;

    vec2 fade = 1.0 - smoothstep(vec2(1.0 - uSoftness), vec2(1.0), edge.xz);
    // The surface normal from neighbouring pixels, turned towards the camera.
    vec3 normal = normalize(cross(dFdx(surface), dFdy(surface)));
    if (dot(normal, uCameraPosition - surface) < 0.0) normal = -normal;
    float facing = smoothstep(0.2, 0.6, dot(normal, uBoxUp));
    vec4 cookie = texture(uTexture, vec2(box.x + 0.5, 0.5 - box.z));
    float amount = uColor.a * cookie.a * fade.x * fade.y * facing;
    fragColor = BlendOutput(uColor.rgb * cookie.rgb, amount, distance(surface, uCameraPosition));
}
)";

// The corner is added after the view transform, so the quad always lies parallel to the screen.
// aCenterSize.w is the full width: a size of 2 reaches 1 unit to each side. The v coordinate is
// flipped so that the top edge reads v = 0.
inline constexpr std::string_view kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;  // -0.5..0.5
layout(location = 1) in vec4 aCenterSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uView;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
out float vDistance;

void main() {
    vec4 view = uView * vec4(aCenterSize.xyz, 1.0);
    view.xy += aCorner * aCenterSize.w;
    vUv = vec2(aCorner.x + 0.5, 0.5 - aCorner.y);
    vColor = aColor;
    vDistance = length(view.xyz);
    gl_Position = uProjection * view;
}
)";

// Without a texture the quad becomes a soft round dot: full alpha at the centre, half of it midway
// to the edge, and zero from the edge out into the corners.
inline constexpr std::string_view kParticleFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vDistance;
uniform sampler2D uTexture;
uniform int uTextured;
out vec4 fragColor;

void main() {
    vec4 color = vColor;
    if (uTextured == 1) {
        color *= texture(uTexture, vUv);
    } else {
        color.a *= 1.0 - smoothstep(0.0, 1.0, length(vUv - 0.5) * 2.0);
    }
    fragColor = BlendOutput(color.rgb, color.a, vDistance);
}
)";

// Post passes draw one triangle that covers the target.
inline constexpr std::string_view kFullScreenVertex = R"(
out vec2 vUv;

void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Four bilinear taps one source texel apart: a 4x4 box, enough to halve without flicker.
inline constexpr std::string_view kBoxSample = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uTexel;  // one texel of uSource
out vec4 fragColor;

vec3 BoxSample() {
    return 0.25 * (texture(uSource, vUv + uTexel * vec2(-1.0, -1.0)).rgb +
                   texture(uSource, vUv + uTexel * vec2(1.0, -1.0)).rgb +
                   texture(uSource, vUv + uTexel * vec2(-1.0, 1.0)).rgb +
                   texture(uSource, vUv + uTexel * vec2(1.0, 1.0)).rgb);
}
)";

// Scales the whole colour by how far its brightest channel passes the threshold, which keeps the
// hue. With threshold 1, (2, 1, 0.5) is halved to (1, 0.5, 0.25). The 1e-4 floor avoids dividing
// by zero on black.
inline constexpr std::string_view kBloomBrightFragment = R"(
uniform float uThreshold;

void main() {
    vec3 color = BoxSample();
    float peak = max(color.r, max(color.g, color.b));
    fragColor = vec4(color * (max(peak - uThreshold, 0.0) / max(peak, 1e-4)), 1.0);
}
)";

// Down and up steps of the bloom chain share the filter; up steps are added by blending.
inline constexpr std::string_view kBloomResampleFragment = R"(
void main() { fragColor = vec4(BoxSample(), 1.0); }
)";

// The taps sit 0.75 of a depth texel off centre on each axis, and two of four on sky give 0.5.
// Scaling x by the aspect ratio makes the glow round on screen. It reaches zero at 0.75 of the
// viewport height from the sun, and squaring it makes 0.5 count as 0.25, so light gathers near the
// sun.
inline constexpr std::string_view kShaftMaskFragment = R"(
in vec2 vUv;
uniform sampler2D uDepth;
uniform vec2 uSun;
uniform float uAspect;
out vec4 fragColor;

void main() {
    // The mask is smaller than the depth it reads: four taps give each texel the share of sky
    // it covers, so skylines stay smooth instead of stepping from texel to texel.
    vec2 texel = 1.0 / vec2(textureSize(uDepth, 0));
    float sky = 0.0;
    for (int i = 0; i < 4; ++i) {
        vec2 offset = (vec2(float(i & 1), float(i >> 1)) - 0.5) * texel * 1.5;
        sky += texture(uDepth, vUv + offset).r >= 1.0 ? 0.25 : 0.0;
    }
    float glow = max(1.0 - length((vUv - uSun) * vec2(uAspect, 1.0)) / 0.75, 0.0);
    fragColor = vec4(sky * glow * glow, 0.0, 0.0, 1.0);
}
)";

// Radial blur towards the sun; the second pass, with a step a tap count smaller, fills in
// between the first pass's taps.
inline constexpr std::string_view kShaftBlurFragment = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform vec2 uSun;
uniform float uStep;
uniform int uTaps;
out vec4 fragColor;

void main() {
    vec2 delta = (uSun - vUv) * uStep;
    // Each pixel starts its march at its own fraction of a step (interleaved gradient noise):
    // regular taps would print as bands along the rays, this leaves a fine grain the next
    // pass smooths away.
    float jitter = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    vec2 uv = vUv + delta * jitter;
    float sum = 0.0;
    for (int i = 0; i < uTaps; ++i) {
        sum += texture(uSource, uv).r;
        uv += delta;
    }
    fragColor = vec4(sum / float(uTaps), 0.0, 0.0, 1.0);
}
)";

// Scene alpha passes through unchanged because the blend into the back buffer uses it to decide
// how much of earlier cameras remains. Bloom and shafts are added to colour alone, so they
// brighten even pixels with zero alpha. The clamp comes after the sum: 0.8 of scene plus 0.3 of
// bloom ends at 1.
inline constexpr std::string_view kCompositeFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform sampler2D uShafts;
uniform float uBloomStrength;
uniform vec3 uShaftColor;
out vec4 fragColor;

void main() {
    vec4 scene = texture(uScene, vUv);
    vec3 color = scene.rgb + texture(uBloom, vUv).rgb * uBloomStrength + texture(uShafts, vUv).r * uShaftColor;
    fragColor = vec4(min(color, vec3(1.0)), scene.a);
}
)";

// Positions are pixels from the top left with y downwards, so y is flipped for GL: on a 1920x1080
// target, (960, 0) becomes (0, 1), the middle of the top edge.
inline constexpr std::string_view kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aParams;
uniform vec2 uTargetSize;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec4 vParams;

void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vParams = aParams;
    gl_Position = vec4(aPosition.x / uTargetSize.x * 2.0 - 1.0, 1.0 - aPosition.y / uTargetSize.y * 2.0, 0.0, 1.0);
}
)";

// Passing x before y to atan measures the angle clockwise from the top: a point straight right of
// the centre is a quarter turn, so a fill of 0.25 keeps just the upper right quarter. The exact
// centre has no angle and is always kept, and a fill of 1 skips the test. With sdf on, the texel's
// colour becomes white, so only vColor tints it, and its alpha becomes an edge around the
// threshold. A smoothing of 0 takes the edge width from the screen-space change, keeping it about
// a pixel wide at any scale.
inline constexpr std::string_view kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec4 vParams;  // radial fill, sdf threshold, sdf smoothing, sdf on
uniform sampler2D uTexture;
uniform int uGreyAlpha;  // the texture keeps grey in red and alpha in green
out vec4 fragColor;
const float kTurn = 6.28318530718;

void main() {
    if (vParams.x < 1.0) {
        // Clockwise angle from the top of the quad.
        vec2 d = vec2(vLocal.x - 0.5, 0.5 - vLocal.y);
        float angle = atan(d.x, d.y);
        if (angle < 0.0) angle += kTurn;
        if (dot(d, d) > 1e-10 && angle > vParams.x * kTurn) discard;
    }
    vec4 texel = texture(uTexture, vUv);
    if (uGreyAlpha == 1) texel = texel.rrrg;
    if (vParams.w > 0.5) {
        float width = vParams.z > 0.0 ? vParams.z : max(fwidth(texel.a), 1e-4);
        texel = vec4(1.0, 1.0, 1.0, smoothstep(vParams.y - width, vParams.y + width, texel.a));
    }
    fragColor = texel * vColor;
}
)";

}  // namespace platform::render::gl::shaders
