// The OpenGL 2.0 functions that the renderer calls beyond OpenGL 1.1 (24 of
// them), and their loader. Linux links them from the system's GL library, as
// declared by <GL/glext.h>. Windows' opengl32.dll exports OpenGL 1.1 alone:
// there each of the 24 is a pointer into the context's driver, fetched by
// gl_load_functions, and its name stands for that pointer in the files that
// include this header after <GL/glext.h> (renderer.cpp).
// The shell calls gl_load_functions once on the main thread, with its context
// current, before renderer_init; elsewhere it has nothing to do.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

// SDL_GL_GetProcAddress's shape: a function's address in the current context,
// or null.
typedef void* gl_lookup_fn(const char* name);

// True when every function is there; otherwise false, with the first missing
// one's name in *missing.
bool gl_load_functions(gl_lookup_fn* lookup, const char** missing);

#ifdef _WIN32
extern PFNGLATTACHSHADERPROC windows_glAttachShader;
extern PFNGLBINDBUFFERPROC windows_glBindBuffer;
extern PFNGLBUFFERDATAPROC windows_glBufferData;
extern PFNGLCOMPILESHADERPROC windows_glCompileShader;
extern PFNGLCREATEPROGRAMPROC windows_glCreateProgram;
extern PFNGLCREATESHADERPROC windows_glCreateShader;
extern PFNGLDELETEPROGRAMPROC windows_glDeleteProgram;
extern PFNGLDELETESHADERPROC windows_glDeleteShader;
extern PFNGLDISABLEVERTEXATTRIBARRAYPROC windows_glDisableVertexAttribArray;
extern PFNGLENABLEVERTEXATTRIBARRAYPROC windows_glEnableVertexAttribArray;
extern PFNGLGENBUFFERSPROC windows_glGenBuffers;
extern PFNGLGETATTRIBLOCATIONPROC windows_glGetAttribLocation;
extern PFNGLGETPROGRAMINFOLOGPROC windows_glGetProgramInfoLog;
extern PFNGLGETPROGRAMIVPROC windows_glGetProgramiv;
extern PFNGLGETSHADERINFOLOGPROC windows_glGetShaderInfoLog;
extern PFNGLGETSHADERIVPROC windows_glGetShaderiv;
extern PFNGLGETUNIFORMLOCATIONPROC windows_glGetUniformLocation;
extern PFNGLLINKPROGRAMPROC windows_glLinkProgram;
extern PFNGLSHADERSOURCEPROC windows_glShaderSource;
extern PFNGLUNIFORM1FPROC windows_glUniform1f;
extern PFNGLUNIFORM1IPROC windows_glUniform1i;
extern PFNGLUNIFORM4FPROC windows_glUniform4f;
extern PFNGLUSEPROGRAMPROC windows_glUseProgram;
extern PFNGLVERTEXATTRIBPOINTERPROC windows_glVertexAttribPointer;

#define glAttachShader windows_glAttachShader
#define glBindBuffer windows_glBindBuffer
#define glBufferData windows_glBufferData
#define glCompileShader windows_glCompileShader
#define glCreateProgram windows_glCreateProgram
#define glCreateShader windows_glCreateShader
#define glDeleteProgram windows_glDeleteProgram
#define glDeleteShader windows_glDeleteShader
#define glDisableVertexAttribArray windows_glDisableVertexAttribArray
#define glEnableVertexAttribArray windows_glEnableVertexAttribArray
#define glGenBuffers windows_glGenBuffers
#define glGetAttribLocation windows_glGetAttribLocation
#define glGetProgramInfoLog windows_glGetProgramInfoLog
#define glGetProgramiv windows_glGetProgramiv
#define glGetShaderInfoLog windows_glGetShaderInfoLog
#define glGetShaderiv windows_glGetShaderiv
#define glGetUniformLocation windows_glGetUniformLocation
#define glLinkProgram windows_glLinkProgram
#define glShaderSource windows_glShaderSource
#define glUniform1f windows_glUniform1f
#define glUniform1i windows_glUniform1i
#define glUniform4f windows_glUniform4f
#define glUseProgram windows_glUseProgram
#define glVertexAttribPointer windows_glVertexAttribPointer
#endif
