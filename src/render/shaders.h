// The five GLSL sources of the renderer's three programs, fixed text, one
// source line per C string. There is no version line: they compile as GLSL
// 1.10 on desktop OpenGL and as GLSL ES 1.00 on OpenGL ES, where the precision
// line applies. Included by renderer.cpp (and by tests that rebuild a program).
#pragma once

// Lines: the position as given, y stretched by 16/9, one uniform colour.
static const char SOLID_VERTEX_SOURCE[] =
    "\n"
    "\t#ifdef GL_ES\n"
    "\tprecision mediump float;\n"
    "\t#endif\n"
    "\tattribute vec4 a_position;\n"
    "\tvoid main()\n"
    "\t{\n"
    "\t    gl_Position = a_position * vec4(1.0, 16.0/ 9.0, 1.0, 1.0);\n"
    "\t}\n";

static const char SOLID_FRAGMENT_SOURCE[] = "\n"
                                            "\t#ifdef GL_ES\n"
                                            "\tprecision mediump float;\n"
                                            "\t#endif\n"
                                            "\tuniform vec4 u_color;\n"
                                            "\tvoid main()\n"
                                            "\t{\n"
                                            "\t    gl_FragColor = u_color;\n"
                                            "\t}\n";

// Ropes and sprites: the position as above plus one texture coordinate.
static const char TEXTURED_VERTEX_SOURCE[] =
    "\n"
    "\t#ifdef GL_ES\n"
    "\tprecision mediump float;\n"
    "\t#endif\n"
    "\tattribute vec4 a_position;\n"
    "\tattribute vec2 a_texcoord;\n"
    "\tvarying vec2 v_texcoord;\n"
    "\tvoid main()\n"
    "\t{\n"
    "\t    gl_Position = a_position * vec4(1.0, 16.0/ 9.0, 1.0, 1.0);\n"
    "\t\tv_texcoord = a_texcoord;\n"
    "\t}\n";

// A stroke of width 1 in (u, v) with round caps centred on u = 0.5 and
// u = u_length - 0.5: 1.5 on the centre line, 0 at the rim, negative outside.
static const char ROPE_FRAGMENT_SOURCE[] =
    " \n"
    "\t#ifdef GL_ES\n"
    "\tprecision mediump float;\n"
    "\t#endif\n"
    "\tvarying vec2 v_texcoord;\n"
    "\tuniform float u_length;\n"
    "\tuniform vec4 u_color;\n"
    "\tvoid main()\n"
    "\t{\n"
    "\t\tfloat len = 0.0;\n"
    "\n"
    "\t\tif(v_texcoord.x < 0.5) {\n"
    "\t\t\tlen = (0.5 - length(v_texcoord.xy - vec2(0.5))) * 3.0;\n"
    "\t\t} else if(v_texcoord.x > u_length-0.5) {\n"
    "\t\t\tlen = (0.5 - length(v_texcoord.xy - vec2(u_length-0.5,0.5))) * 3.0;\n"
    "\t\t} else {\n"
    "\t\t\tlen = (0.5 - abs(v_texcoord.y - 0.5)) * 3.0;\n"
    "\t\t}\n"
    "\t\tfloat d = len;\n"
    "\t\tgl_FragColor = vec4(vec3(d),len) * u_color;\n"
    "\t}\n";

// Straight-alpha texels drawn premultiplied; u_time is declared and unused
// (render_sprite_t::time says why).
static const char SPRITE_FRAGMENT_SOURCE[] = " \n"
                                             "\t#ifdef GL_ES\n"
                                             "\tprecision mediump float;\n"
                                             "\t#endif\n"
                                             "\tvarying vec2 v_texcoord;\n"
                                             "\tuniform sampler2D u_sampler;\n"
                                             "\tuniform float u_time;\n"
                                             "\tvoid main()\n"
                                             "\t{\n"
                                             "\t\tvec4 color = texture2D(u_sampler, v_texcoord);\n"
                                             "\t\tcolor.rgb = color.rgb * color.a;\n"
                                             "\t\tgl_FragColor = color;\n"
                                             "\t}\n";
