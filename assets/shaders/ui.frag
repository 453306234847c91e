// The glyph atlas samples as (1, 1, 1, coverage) and holds white texels for plain quads; sprites as RGBA.
#pragma cull off
#pragma blend alpha
#pragma zwrite off

uniform sampler2D _MainTex;

in vec2 v_UV;
in vec4 v_Color;

out vec4 o_Color;

void main() {
    o_Color = v_Color * texture(_MainTex, v_UV);
}
