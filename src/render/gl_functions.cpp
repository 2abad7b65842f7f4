// The loader of render/gl_functions.h. Main thread, once, with the context
// current.
#include "render/gl_functions.h"

#ifdef _WIN32

// On Windows the system GL library exports only the old core functions, so these are looked up at
// run time. They are null until gl_load_functions fills them, and a GL call through one before
// that would jump to null. A new function needs a row in the loader's table too: without it the
// pointer stays null while loading still reports success.
PFNGLATTACHSHADERPROC windows_glAttachShader;
PFNGLBINDBUFFERPROC windows_glBindBuffer;
PFNGLBUFFERDATAPROC windows_glBufferData;
PFNGLCOMPILESHADERPROC windows_glCompileShader;
PFNGLCREATEPROGRAMPROC windows_glCreateProgram;
PFNGLCREATESHADERPROC windows_glCreateShader;
PFNGLDELETEPROGRAMPROC windows_glDeleteProgram;
PFNGLDELETESHADERPROC windows_glDeleteShader;
PFNGLDISABLEVERTEXATTRIBARRAYPROC windows_glDisableVertexAttribArray;
PFNGLENABLEVERTEXATTRIBARRAYPROC windows_glEnableVertexAttribArray;
PFNGLGENBUFFERSPROC windows_glGenBuffers;
PFNGLGETATTRIBLOCATIONPROC windows_glGetAttribLocation;
PFNGLGETPROGRAMINFOLOGPROC windows_glGetProgramInfoLog;
PFNGLGETPROGRAMIVPROC windows_glGetProgramiv;
PFNGLGETSHADERINFOLOGPROC windows_glGetShaderInfoLog;
PFNGLGETSHADERIVPROC windows_glGetShaderiv;
PFNGLGETUNIFORMLOCATIONPROC windows_glGetUniformLocation;
PFNGLLINKPROGRAMPROC windows_glLinkProgram;
PFNGLSHADERSOURCEPROC windows_glShaderSource;
PFNGLUNIFORM1FPROC windows_glUniform1f;
PFNGLUNIFORM1IPROC windows_glUniform1i;
PFNGLUNIFORM4FPROC windows_glUniform4f;
PFNGLUSEPROGRAMPROC windows_glUseProgram;
PFNGLVERTEXATTRIBPOINTERPROC windows_glVertexAttribPointer;

// Each pointer beside its name, as the driver knows it.
struct gl_function_slot_t {
    const char* name;
    // The address of the global itself, viewed as void**, so one loop can fill pointers of
    // different function types.
    void** pointer;
};

// Stops at the first name the lookup cannot find. `missing` is written only on failure, without a
// null check, so the caller must pass a valid address. The name stored there is a string literal
// and outlives the local table.
bool gl_load_functions(gl_lookup_fn* lookup, const char** missing)
{
    // The macros of the header stand for the pointers here too: the names
    // are spelt out as strings.
    const gl_function_slot_t slots[] = {
        {"glAttachShader", (void**)&windows_glAttachShader},
        {"glBindBuffer", (void**)&windows_glBindBuffer},
        {"glBufferData", (void**)&windows_glBufferData},
        {"glCompileShader", (void**)&windows_glCompileShader},
        {"glCreateProgram", (void**)&windows_glCreateProgram},
        {"glCreateShader", (void**)&windows_glCreateShader},
        {"glDeleteProgram", (void**)&windows_glDeleteProgram},
        {"glDeleteShader", (void**)&windows_glDeleteShader},
        {"glDisableVertexAttribArray", (void**)&windows_glDisableVertexAttribArray},
        {"glEnableVertexAttribArray", (void**)&windows_glEnableVertexAttribArray},
        {"glGenBuffers", (void**)&windows_glGenBuffers},
        {"glGetAttribLocation", (void**)&windows_glGetAttribLocation},
        {"glGetProgramInfoLog", (void**)&windows_glGetProgramInfoLog},
        {"glGetProgramiv", (void**)&windows_glGetProgramiv},
        {"glGetShaderInfoLog", (void**)&windows_glGetShaderInfoLog},
        {"glGetShaderiv", (void**)&windows_glGetShaderiv},
        {"glGetUniformLocation", (void**)&windows_glGetUniformLocation},
        {"glLinkProgram", (void**)&windows_glLinkProgram},
        {"glShaderSource", (void**)&windows_glShaderSource},
        {"glUniform1f", (void**)&windows_glUniform1f},
        {"glUniform1i", (void**)&windows_glUniform1i},
        {"glUniform4f", (void**)&windows_glUniform4f},
        {"glUseProgram", (void**)&windows_glUseProgram},
        {"glVertexAttribPointer", (void**)&windows_glVertexAttribPointer},
    };
    for (const gl_function_slot_t& slot : slots) {
        *slot.pointer = lookup(slot.name);
        if (*slot.pointer == nullptr) {
            *missing = slot.name;
            // Pointers loaded before the failure keep their values: if glBufferData is not found,
            // the two rows above it are set, it is null, and the rows below are untouched. The set
            // is usable only after a true result.
            return false;
        }
    }
    return true;
}

#else

// Same signature as the Windows loader, so callers need no platform branch. The lookup is never
// called and the second argument is left unwritten.
bool gl_load_functions(gl_lookup_fn*, const char**)
{
    return true; // linked from the system's GL library
}

#endif
