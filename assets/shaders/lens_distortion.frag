// The radial lens correction of one eye. A screen pixel at tangent-space offset t from the lens centre shows
// the eye picture at t * (1 + k1 r^2 + k2 r^4); the eye picture spans the tangents -left..right, -bottom..top.
#pragma cull off
#pragma zwrite off

uniform sampler2D u_Source;
uniform vec2 u_Lens;
uniform float u_PixelsPerTan;
uniform vec2 u_Coefficients;
uniform vec4 u_Tan;
uniform vec4 u_Area;

out vec4 o_Color;

void main() {
    vec2 t = (gl_FragCoord.xy - u_Lens) / u_PixelsPerTan;
    float r2 = dot(t, t);
    vec2 s = t * (1.0 + u_Coefficients.x * r2 + u_Coefficients.y * r2 * r2);
    vec2 e = vec2((s.x + u_Tan.x) / (u_Tan.x + u_Tan.y), (s.y + u_Tan.z) / (u_Tan.z + u_Tan.w));
    if (e.x < 0.0 || e.y < 0.0 || e.x > 1.0 || e.y > 1.0) {
        o_Color = vec4(0.0, 0.0, 0.0, 1.0);
    } else {
        o_Color = vec4(texture(u_Source, u_Area.xy + e * u_Area.zw).rgb, 1.0);
    }
}
