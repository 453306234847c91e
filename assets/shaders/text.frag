// The atlas holds glyph coverage in alpha; the colour comes from the vertices and _Color.
#pragma cull off

uniform sampler2D _MainTex;
uniform vec4 _Color;

in vec2 v_UV;
in vec4 v_Color;

out vec4 o_Color;

void main() {
    vec4 c = v_Color * _Color;
    o_Color = vec4(c.rgb, c.a * texture(_MainTex, v_UV).a);
}
