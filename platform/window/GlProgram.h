#pragma once

#include <string>

namespace Korvel::Platform::Window {

// A linked GL shader program. Needs a current GL context for its whole life; main thread only.
class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // Compiles and links; false with the compiler's or linker's log in `error`.
    bool Build(const char* vertexSource, const char* fragmentSource, std::string& error);
    unsigned id() const { return program; }
    int Uniform(const char* name) const;

private:
    unsigned program = 0;
};

}  // namespace Korvel::Platform::Window
