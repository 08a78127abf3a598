// The window's GL strings through glGetString, found at run time in the
// window's GL context (as raylib finds every GL function), so the program
// links no GL library of its own.
#include "app/gl_facts.h"

#include <GL/gl.h>       // Required for: GLenum, GL_RENDERER, GL_VERSION, GL_VENDOR
#include <GLFW/glfw3.h>  // Required for: glfwGetProcAddress()

namespace launcher {

namespace {

using GetString = const GLubyte* (*)(GLenum);

std::string glText(GetString getString, GLenum name) {
  const GLubyte* text = getString ? getString(name) : nullptr;
  return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

GlFacts readGlFacts() {
  const auto getString = reinterpret_cast<GetString>(glfwGetProcAddress("glGetString"));
  GlFacts facts;
  facts.renderer = glText(getString, GL_RENDERER);
  facts.version = glText(getString, GL_VERSION);
  facts.vendor = glText(getString, GL_VENDOR);
  return facts;
}

}  // namespace launcher
