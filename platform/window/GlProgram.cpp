/*
 * Compiles a vertex and a fragment shader and links them into one program. A failing step puts the
 * driver's log into the caller's error string and deletes the GL objects made so far, so a failed
 * build leaves no program id behind.
 */
#include "platform/window/GlProgram.h"

#include <epoxy/gl.h>

namespace Korvel::Platform::Window {

namespace {
GLuint Compile(GLenum kind, const char* source, std::string& error) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE)
        return shader;
    // A longer log is cut to 2047 characters plus the terminator.
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
    glDeleteShader(shader);
    return 0;
}
}  // namespace

GlProgram::~GlProgram() {
    if (program != 0)
        glDeleteProgram(program);
}

bool GlProgram::Build(const char* vertexSource, const char* fragmentSource, std::string& error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
    if (vs == 0)
        return false;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (fs == 0) {
        glDeleteShader(vs);
        return false;
    }
    program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion here; GL frees them once the program itself is
    // deleted.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE)
        return true;
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    error = std::string("shader link: ") + log;
    glDeleteProgram(program);
    program = 0;
    return false;
}

int GlProgram::Uniform(const char* name) const {
    // Gives -1 for a name that is not an active uniform; the glUniform calls silently ignore that
    // location.
    return glGetUniformLocation(program, name);
}

}  // namespace Korvel::Platform::Window
