// The window's GL strings through glGetString.
#include "app/gl_facts.h"

#include <GL/gl.h>  // Required for: glGetString()

namespace launcher {

namespace {

std::string glText(GLenum name) {
  const GLubyte* text = glGetString(name);
  return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

GlFacts readGlFacts() {
  GlFacts facts;
  facts.renderer = glText(GL_RENDERER);
  facts.version = glText(GL_VERSION);
  facts.vendor = glText(GL_VENDOR);
  return facts;
}

}  // namespace launcher
