/*
 * Compiles a vertex and a fragment source, links them and lists the active uniforms, so that a
 * draw can set them by stored location without asking the driver. Build does the work through
 * Compile; uniforms named in the builtin table go to a fixed array, the others to a list of
 * material properties. The GL context must be current for Build and for the destructor, which
 * deletes the program.
 */
#include "platform/gl/gl_program.h"

#include "platform/gl/gl_api.h"

#include <array>
#include <string>

namespace platform {

namespace {

// The order must match BuiltinUniform: Build stores a location at the index of the matching name
// and Builtin reads it by enum value, so "u_Time" at index 6 answers for Time.
constexpr std::array<std::string_view, static_cast<size_t>(BuiltinUniform::Count)> BUILTIN_NAMES = {
    "u_ObjectToWorld",  "u_WorldToObject", "u_MatrixVP", "u_CameraPosition",
    "u_LightDirection", "u_LightColor",    "u_Time"};

std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the terminating zero. An empty log still gets one byte, and
    // returning through c_str() cuts the text at the first zero.
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log.c_str();
}

std::string ProgramLog(GLuint id) {
    GLint length = 0;
    glGetProgramiv(id, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(id, static_cast<GLsizei>(log.size()), nullptr, log.data());
    return log.c_str();
}

GLuint Compile(GLenum kind, std::string_view source, std::string& error) {
    const GLuint shader = glCreateShader(kind);
    const GLchar* text = source.data();
    // A string_view need not end in a zero, so the length is passed along.
    const auto length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = (kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + ShaderLog(shader);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool IsSampler(GLenum type) {
    return type == GL_SAMPLER_2D;
}

}  // namespace

GlProgram::~GlProgram() {
    if (program != 0) {
        glDeleteProgram(program);
    }
}

bool GlProgram::Build(std::string_view vertexSource, std::string_view fragmentSource, std::string& error) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
    if (vs == 0) {
        return false;
    }
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (fs == 0) {
        glDeleteShader(vs);
        return false;
    }
    const GLuint id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    // Attached shaders are only flagged here and go when the program goes, so the link failure
    // below has just the program to delete.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        error = "link: " + ProgramLog(id);
        glDeleteProgram(id);
        return false;
    }
    // Set only after a successful link, so a new object whose Build failed keeps Id() at zero.
    program = id;

    GLint count = 0;
    glGetProgramiv(id, GL_ACTIVE_UNIFORMS, &count);
    // glUniform1i writes to the program in use, so the sampler units below need this one bound.
    glUseProgram(id);
    int nextUnit = 0;
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(id, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
        std::string_view view(name, static_cast<size_t>(length));
        // Arrays report their first element; the property is the array's name.
        if (const size_t bracket = view.find('['); bracket != std::string_view::npos) {
            view = view.substr(0, bracket);
        }
        const GLint location = glGetUniformLocation(id, name);
        if (location < 0) {
            continue;  // a member of a uniform block
        }
        bool builtin = false;
        for (size_t b = 0; b < BUILTIN_NAMES.size(); ++b) {
            if (view == BUILTIN_NAMES[b]) {
                builtins[b] = location;
                builtin = true;
            }
        }
        if (builtin) {
            continue;
        }
        MaterialUniform u{Shader::PropertyToID(view), location, type, -1};
        if (IsSampler(type)) {
            // Units follow the order in which the driver lists the samplers: two samplers get
            // units 0 and 1, whatever other uniforms lie between them.
            u.TextureUnit = nextUnit++;
            glUniform1i(location, u.TextureUnit);
        }
        uniforms.push_back(u);
    }
    glUseProgram(0);
    return true;
}

}  // namespace platform
